// What the registration nodes share: the registration interface that the op,
// the inspectors and the save into drawings use, the naming of inputs through
// the nodes upstream, the placement of an input's source, and the warning on
// writing a registration that is not saved into its drawings.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "DArray.h"
#include "DWNode.h"
#include "Matrix.h"
#include "ReggingLinks.h"

class CNodeConnection;
class RegInfoUpdate;
using RegInfoUpdates = std::vector<std::unique_ptr<RegInfoUpdate>>;
class CNodeRegMatte;
class QOROrdering;

class CNodeRegBase : public DWNode {
public:
    CNodeRegBase() = default;
    CNodeRegBase(const CNodeRegBase& other) : DWNode(other) {}
    explicit CNodeRegBase(QORIStream& in) : DWNode(in) {}
    ~CNodeRegBase() override;
    // Warns (once per node written) when the registration is not saved.
    void storer(QOROStream& out) const override;

    static ClassDescriptor* descriptor();
    const char* class_name() const override { return "CNodeRegBase"; }
    ClassDescriptor* class_descriptor() const override { return descriptor(); }

    virtual bool is_not_saved_mark() const = 0;
    // Links whose ends are not inputs go; the key at the frame is re-timed.
    virtual void prune_links(ReggingLinks& links, int frame) = 0;
    // The op reads these at each frame its last reading does not hold for:
    // they are the node's or its tracks' own, valid until the node, its
    // inputs or its tracks next change.
    virtual const QOROrdering& ordering_at(int frame) = 0;
    virtual const ReggingLinks& links_at(int frame) = 0;
    virtual const std::vector<int>& input_types() const = 0;
    virtual const std::vector<bool>& composite_flags() const = 0;
    // The four above at one frame, in one call: what the op reads per frame.
    struct FrameReading {
        const QOROrdering* ordering;
        const ReggingLinks* links;
        const std::vector<int>* input_types;
        const std::vector<bool>* composite_flags;
        // Equal between two readings only when the types and flags are the
        // same; 0 when the node cannot tell (read them again).
        std::uint64_t arrays_stamp = 0;
        // The frames around the one read that read the same until the sheet
        // is next edited (SheetEdits); first > last when the node cannot tell.
        int first = 1;
        int last = 0;
    };
    virtual FrameReading read_frame(int frame);
    virtual int drawing_input_count() const = 0;
    virtual void set_names(const QORStringDArray& names) = 0;
    virtual void set_modified_mark(bool flag) = 0;
    // The number of key cells that lost links.
    virtual int change_input_type(int i, int type) = 0;
    virtual void change_composite(int i, bool flag) = 0;
    virtual bool is_reg_to_node() const = 0;
    virtual const QORStringDArray& names() const = 0;
    virtual bool not_saved() const = 0;
    virtual void set_not_saved(bool flag) = 0;
    virtual void check_not_saved() = 0;

    // Connections over all channels, channel 0 first.
    int input_connection_count() const;
    CNodeConnection* input_connection(int i) const;
    int channel_connection_count(int channel) const;
    // The leaf found first upstream of connection i (the direct node when the
    // search finds none, null without one), with its display name and the
    // matte node met on the way.
    CNode* input_source(int i, QORString* name, CNodeRegMatte** matte) const;
    // The placement of input i's source relative to the node, inverted on request.
    Matrix44 chain_transform(int i, int frame, bool invert) const;
    // Frames changed upstream: the registration may be out of date.
    void frames_changed(int first, int last) override;
    // At least one input and one output connection.
    bool is_fully_connected() const override;

    bool saving() const { return saving_; }
    void set_saving(bool s) { saving_ = s; }

    // Per input, per drawing of its level, the registration variants the
    // frames of the order track need, in the order first needed (no drawings
    // for inputs that are not ink-and-paint levels); false after reporting
    // why the registration cannot be saved.
    bool compute_registration_updates(std::vector<std::vector<RegInfoUpdates>>& out);
    // "Save Reg into Drawings": the registrations written into the drawings
    // and their numbered copies, after asking when ask is set and something
    // changes. False when nothing was written or a drawing failed (reported).
    bool save_registration(bool ask);
    // The Reg Matte node's matte at the frame, placed by the transform on a
    // width x height drawing, written beside the drawing as a new
    // "regmatte<n>.tiff" (black where the matte image is not): its path;
    // empty without a node, or after reporting why it could not be written.
    static QORString render_reg_matte(int frame, CNodeRegMatte* matte, const QORString& drawing_path,
                                      const Matrix44& transform, int width, int height);
    // The 4x4 placement as the 2D transform of a registration entry.
    static Matrix33 entry_matrix(const Matrix44& m);

    // The tables of the last computation: per frame f (row f - 1) and input,
    // the drawing's index in its level (-1 for none) and the variant used.
    int variant_count() const { return static_cast<int>(variant_index_.size()); }
    int variant_index(int frame, int input) const;
    int variant_choice(int frame, int input) const;

protected:
    // The display names of inputs first to first + count - 1.
    QORStringDArray input_names(int first, int count) const;

private:
    bool saving_ = false;
    std::vector<std::vector<int>> variant_index_;
    std::vector<std::vector<int>> variant_choice_;
};

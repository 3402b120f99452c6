// The "Register To" node: registers the drawing level on channel 0 to the
// levels on channel 1 (and overlays on channel 2) at the frames where each
// input's on/off track (sub-column k + 1 for input k) shows a cell. Its level
// list is "Reg level" then the inputs, each with an input type; its "Order"
// track orders the levels. It owns the watchers of its on/off tracks.
#pragma once
#include <memory>
#include <vector>

#include "CNodeLibraryClass.h"
#include "CNodeRegBase.h"
#include "SubColumnWatcher.h"

class OrderSubColumn;
class CNodeReg2;

// Marks the node's registration out of date on any change of its on/off track.
class Reg2LevelWatcher : public SubColumnWatcher {
public:
    Reg2LevelWatcher(SubColumn* sub, int id, CNodeReg2* node) : SubColumnWatcher(sub, id, nullptr), node_(node) {}
    ~Reg2LevelWatcher() override;
    void frames_changed(int first, int last) override;

private:
    CNodeReg2* node_;
};

// Told when the node's level list was rebuilt with undo, with the levels and
// their types as they were; the registration interface installs it to add or
// remove the on/off tracks.
class RegNamesChangedHook {
public:
    virtual ~RegNamesChangedHook() = default;
    virtual void names_changed(CNodeReg2& node, const QORStringDArray& old_layer_names,
                               const std::vector<int>& old_layer_types) = 0;
    static void install(RegNamesChangedHook* hook);
    static RegNamesChangedHook* installed();
};

class CNodeReg2 : public CNodeRegBase {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeReg2)
public:
    static constexpr int kVersion = 145;

    CNodeReg2();
    CNodeReg2(const CNodeReg2& other);
    explicit CNodeReg2(QORIStream& in);
    // Its watchers leave their tracks first.
    ~CNodeReg2() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return new CNodeReg2(*this); }

    CNodeOp* make_op(int output_index) override;
    void inputs_changed() override { update_names(true); }
    void upstream_changed() override { update_names(false); }
    // Types normalised to the input sides, then the names again.
    void refresh() override;
    void owner_bound() override;
    // One drawing on channel 0; several on the others.
    bool accepts_input_connection(int input_index) const override;
    MessageText input_channel_label(int input_index) const override;

    bool is_not_saved_mark() const override { return not_saved_; }
    void prune_links(ReggingLinks&, int) override {}
    const QOROrdering& ordering_at(int frame) override;
    // Built afresh at each call from the on/off tracks.
    const ReggingLinks& links_at(int frame) override;
    const std::vector<int>& input_types() const override { return layer_types_; }
    // Input 0 composited, the others not; one per layer.
    const std::vector<bool>& composite_flags() const override;
    int drawing_input_count() const override;
    void set_names(const QORStringDArray& names) override;
    void set_modified_mark(bool) override { set_not_saved(true); }
    // Recorded with the sheet; level 0 is always an ink-and-paint drawing.
    // Links live in no key cell of this node: always 0.
    int change_input_type(int level, int type) override;
    void change_composite(int, bool) override {}
    bool is_reg_to_node() const override { return true; }
    const QORStringDArray& names() const override { return *layer_names_; }
    bool not_saved() const override { return not_saved_; }
    // Recorded with the sheet when it changes; colours the column.
    void set_not_saved(bool flag) override;
    void check_not_saved() override;

    // Stores the level's type (0 for level 0); a change invalidates the order track.
    void set_input_type(int level, int type);
    void set_not_saved_raw(bool flag);
    void level_frames_changed(int first, int last);
    void set_reg_dirty(bool flag) { set_not_saved(flag); }
    void update_names(bool record);
    OrderSubColumn* order_track() const;
    // The watchers of the existing on/off tracks 2 .. inputs + 1, made afresh.
    void rebuild_level_watchers();
    int level_watcher_count() const { return static_cast<int>(watchers_.size()); }

protected:
    // The node's own part of a stream of that version: types from 143 on, the
    // not-saved flag from 145 on (set before).
    void read_fields(QORIStream& in, int version);

private:
    void rebuild_layer_names();
    void colour_column();

    std::unique_ptr<QORStringDArray> names_;
    std::unique_ptr<QORStringDArray> layer_names_;
    std::vector<int> layer_types_;
    // What links_at and composite_flags hand out.
    ReggingLinks frame_links_;
    mutable std::vector<bool> composite_;
    bool not_saved_ = false;
    std::vector<std::unique_ptr<Reg2LevelWatcher>> watchers_;
};

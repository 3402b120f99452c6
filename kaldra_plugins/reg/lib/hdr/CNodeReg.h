// The "Reg" node: composites drawings and backgrounds (channel 0) with overlays
// and effects (channel 1); its "Reg" track keeps per-frame links and per-input
// types and composite flags, its "Order" track the stacking order.
#pragma once
#include <memory>

#include "CNodeLibraryClass.h"
#include "CNodeRegBase.h"
#include "SubColumnWatcher.h"

class OrderSubColumn;
class RegSubColumn;

class CNodeReg : public CNodeRegBase {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeReg)
public:
    CNodeReg();
    CNodeReg(const CNodeReg& other);
    explicit CNodeReg(QORIStream& in);
    ~CNodeReg() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return new CNodeReg(*this); }

    CNodeOp* make_op(int output_index) override;
    void inputs_changed() override { update_names(true); }
    void upstream_changed() override { update_names(false); }
    void refresh() override { update_names(false); }
    void owner_bound() override;
    bool accepts_input_connection(int input_index) const override { return input_channel(input_index) != nullptr; }
    MessageText input_channel_label(int input_index) const override;

    bool is_not_saved_mark() const override;
    void prune_links(ReggingLinks& links, int frame) override;
    const QOROrdering& ordering_at(int frame) override;
    const ReggingLinks& links_at(int frame) override;
    const std::vector<int>& input_types() const override;
    const std::vector<bool>& composite_flags() const override;
    // Looks both tracks up in one walk of the column.
    FrameReading read_frame(int frame) override;
    int drawing_input_count() const override { return channel_connection_count(0); }
    void set_names(const QORStringDArray& names) override;
    void set_modified_mark(bool flag) override;
    int change_input_type(int i, int type) override;
    void change_composite(int i, bool flag) override;
    bool is_reg_to_node() const override { return false; }
    const QORStringDArray& names() const override { return *names_; }
    bool not_saved() const override { return not_saved_; }
    void set_not_saved(bool flag) override { not_saved_ = flag; }
    void check_not_saved() override { set_not_saved(true); }

    // The track was edited: not saved, and marked.
    void registration_edited();
    void update_names(bool record);
    RegSubColumn* reg_track() const;
    OrderSubColumn* order_track() const;

private:
    void attach_watcher();

    std::unique_ptr<QORStringDArray> names_;
    bool not_saved_ = false;
    std::unique_ptr<SubColumnWatcher> watcher_;
};

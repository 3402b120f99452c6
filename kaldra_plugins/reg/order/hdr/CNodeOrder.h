// The order node: takes any number of connections on its one input and hands
// them on in the stacking order its "Order" track gives at each frame. It keeps
// a display name per connection; when connections change, every key's
// ordering is remapped so that each input keeps its place by name.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "CNodeLibraryClass.h"
#include "CNodeOp.h"
#include "DArray.h"
#include "DWNode.h"

class OrderSubColumn;
class QOROrdering;

class CNodeOrder : public DWNode {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeOrder)
public:
    CNodeOrder();
    CNodeOrder(const CNodeOrder& other);
    explicit CNodeOrder(QORIStream& in);
    ~CNodeOrder() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return new CNodeOrder(*this); }

    CNodeOp* make_op(int output_index) override;
    // Connected or disconnected with recording on: names with undo and remap.
    void inputs_changed() override;
    // Upstream changed: names again, without undo.
    void upstream_changed() override;
    // After reading: the track points at the names again.
    void owner_bound() override;
    // The type check passes its inputs' type through.
    bool is_structural() const override { return true; }

    // The display names of the connections, with record as one recorded change
    // and a remap of the keys; otherwise set directly.
    void update_names(bool record);
    void set_names(const QORStringDArray& names);
    const QORStringDArray& names() const { return *names_; }
    // The "Order" track; null without a column.
    OrderSubColumn* order_track() const { return column() != nullptr ? track_ : nullptr; }

    static constexpr int kVersion = -1;

private:
    void find_track();

    std::unique_ptr<QORStringDArray> names_;
    // Looked up once per binding: the op asks for it at each reading.
    OrderSubColumn* track_ = nullptr;
};

class CNodeOrderOp : public CNodeOp {
public:
    explicit CNodeOrderOp(CNodeOrder* node) : CNodeOp(node), order_(node) {}
    ~CNodeOrderOp() override;
    // Puts input 0's connections in the order of the track at the frame asked for.
    void reset(CNode& node) override;
    bool default_true_op_query() const override { return true; }

private:
    CNodeOrder* order_;
    // The ordering the track last gave (the track's own) with a copy of its
    // entries, the sheet's edit count then (0: none kept) and the frames it
    // holds over.
    const QOROrdering* read_ordering_ = nullptr;
    std::vector<int> read_entries_;
    std::uint64_t read_edits_ = 0;
    int read_first_ = 1;
    int read_last_ = 0;
};

// The name shown for the source of one connection: the node reached by
// following single connections upstream; "(no node?)" without one.
QORString order_input_name(const CNode* source);

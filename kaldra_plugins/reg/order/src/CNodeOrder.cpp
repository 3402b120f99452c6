/*
 * Orders the connections of input 0 by an ordering read from the node's track. When connections
 * change, the node gathers fresh display names, swaps them in as a recorded change and has the
 * track remap its keys from the old names to the new. The node owns the name list and the track
 * only points at it, so replacing the list must be followed by handing the track the new pointer.
 * At evaluation the op keeps its own copy of the last ordering, reused until the sheet's edit
 * count moves or the frame leaves the range.
 */
#include "CNodeOrder.h"

#include <new>

#include "CNodeChannel.h"
#include "Change.h"
#include "OrderColumn.h"
#include "OrderPlugin.h"
#include "QORClass.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "SheetChanges.h"
#include "SheetEdits.h"

CNODE_DEFINE_LIBRARY_CLASS(CNodeOrder, order_plugin_start_up)

namespace {

// Keeps full copies of both lists, so that undo and redo do not depend on what the node holds by
// then. The node itself is not owned and must outlive the change.
class NamesChange : public Change {
public:
    NamesChange(CNodeOrder* node, const QORStringDArray& before, const QORStringDArray& after)
        : Change(false), node_(node), before_(before), after_(after) {}
    void apply() override { node_->set_names(after_); }
    void revert() override { node_->set_names(before_); }

private:
    CNodeOrder* node_;
    QORStringDArray before_, after_;
};

const CNode* source_of(const CNodeConnection* c) {
    return c != nullptr && c->source() != nullptr ? c->source()->node() : nullptr;
}

}  // namespace

QORString order_input_name(const CNode* node) {
    if (node == nullptr) return QORString("(no node?)");
    // The cap ends the walk should the connections form a loop. For A feeding B by B's only
    // connection, starting at B gives A's name; with two connections on B the walk stops there and
    // gives B's name.
    for (int hops = 0; hops < 100000; ++hops) {
        const CNodeChannel* in = node->input_channel(0);
        if (in == nullptr || in->connection_count() != 1) break;
        const CNode* up = source_of(in->connection(0));
        if (up == nullptr) break;
        node = up;
    }
    return node->name();
}

CNodeOrder::CNodeOrder() : names_(std::make_unique<QORStringDArray>(0)) {
    add_sub_column(1, new OrderSubColumn(), QORString("Order"));
    find_track();
    // Needs track_ to be set already, since the names reach the track through it.
    update_names(false);
}

void CNodeOrder::find_track() {
    track_ = dynamic_cast<OrderSubColumn*>(first_sub_column());
    // Ops holding what the track gave look again.
    SheetEdits::note();
}

CNodeOrder::CNodeOrder(const CNodeOrder& other)
    : DWNode(other), names_(std::make_unique<QORStringDArray>(*other.names_)) {
    find_track();
    // A copied track still points at the names of the node it was copied from, so it is given this
    // node's own list.
    if (OrderSubColumn* track = order_track()) track->set_names(names_.get());
}

CNodeOrder::CNodeOrder(QORIStream& in) : DWNode(in) {
    auto* read = dynamic_cast<QORStringDArray*>(in.read_object(QORStringDArray::descriptor()));
    // A back reference means the object was read earlier and has another holder; taking ownership
    // of it would delete it twice, so it is copied instead.
    if (read != nullptr && !in.last_read_was_back_reference()) {
        names_.reset(read);
    } else {
        names_ = read != nullptr ? std::make_unique<QORStringDArray>(*read) : std::make_unique<QORStringDArray>(0);
    }
}

CNodeOrder::~CNodeOrder() = default;

void CNodeOrder::storer(QOROStream& out) const {
    DWNode::storer(out);
    out << static_cast<const QORObject*>(names_.get());
}

CNodeOp* CNodeOrder::make_op(int) { return new (std::nothrow) CNodeOrderOp(this); }

void CNodeOrder::inputs_changed() { update_names(true); }
void CNodeOrder::upstream_changed() { update_names(false); }

void CNodeOrder::owner_bound() {
    DWNode::owner_bound();
    find_track();
    if (OrderSubColumn* track = order_track()) {
        // The names go in first, because repair_keys measures each ordering against their count.
        track->set_names(names_.get());
        // Orderings stored for other inputs than the names say become the identity.
        track->repair_keys();
    }
}

void CNodeOrder::set_names(const QORStringDArray& names) {
    // A caller may pass the node's own list back; it is then kept, and only the track is told
    // again.
    if (&names != names_.get()) names_ = std::make_unique<QORStringDArray>(names);
    if (OrderSubColumn* track = order_track()) track->set_names(names_.get());
}

void CNodeOrder::update_names(bool record) {
    const CNodeChannel* in = input_channel(0);
    const int n = in != nullptr ? in->connection_count() : 0;
    QORStringDArray fresh(n);
    for (int i = 0; i < n; ++i) fresh.elements[i] = order_input_name(source_of(in->connection(i)));
    if (!record) {
        set_names(fresh);
        return;
    }
    const QORStringDArray before(*names_);
    auto* change = new NamesChange(this, before, fresh);
    // The change is applied before it is filed, as file_track_change expects, and must not be used
    // afterwards because that call may delete it.
    change->toggle();
    OrderSubColumn* track = order_track();
    file_track_change(track, change);
    if (track != nullptr) track->remap_keys(before, fresh);
}

CNodeOrderOp::~CNodeOrderOp() = default;

void CNodeOrderOp::reset(CNode& node) {
    CNodeOrder* order = &node == order_ ? order_ : dynamic_cast<CNodeOrder*>(&node);
    // The op's input lists one source per connection of channel 0.
    OpInput* in0 = input(0);
    // Fewer than two inputs have only one possible order.
    if (order == nullptr || in0 == nullptr || in0->count() < 2) return;
    const CData* request = own_data() != nullptr ? own_data() : data();
    if (request == nullptr) return;
    const int frame = request->frame();
    // The track (the node's until the sheet is edited) is looked up again only
    // after an edit or past the frames the last look-up holds for; held frames
    // compare with the op's own copy and touch no sheet memory.
    const std::uint64_t edits = SheetEdits::count();
    // The starting range of 1 to 0 contains no frame, so the first reading does a look-up.
    if (order != order_ || edits != read_edits_ || frame < read_first_ || frame > read_last_) {
        OrderSubColumn* track = order->order_track();
        // Cleared first, so that a look-up that ends early or serves another node does not pass
        // for this node's kept ordering.
        read_edits_ = 0;
        if (track == nullptr) return;
        read_ordering_ = &track->ordering_at(frame, read_first_, read_last_);
        const intDArray& entries = read_ordering_->order();
        read_entries_.assign(entries.elements, entries.elements + entries.size);
        if (order == order_) read_edits_ = edits;
    }
    // Most frames keep the order in force: compare before building the list.
    const IntBuffer* current = in0->order();
    const int n = static_cast<int>(read_entries_.size());
    // No list yet reads as the identity.
    bool same = current == nullptr || static_cast<int>(current->length) == n;
    if (current != nullptr)
        for (int p = 0; same && p < n; ++p) same = current->data[p] == read_entries_[static_cast<size_t>(p)];
    else
        for (int p = 0; same && p < n; ++p) same = p == read_entries_[static_cast<size_t>(p)];
    if (same) return;
    // The pointer is still good here: set_names and set_ordering, which replace the object behind
    // it, both note an edit and so force a new look-up above.
    in0->set_order(*read_ordering_->indexes_in_order(), false);
}

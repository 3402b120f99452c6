/*
 * Implements the base of the graph's nodes: reading and storing, channel sets, grouping, box
 * geometry and walks along the wires. A node owns its two channel sets and its resolved types,
 * while the graph, the group node and the outer node are plain references. Walks go from a node's
 * channels to their connections and on to the node at the other end; some collect into lists the
 * caller deletes, others mark nodes with flag bits. In the geometry, channels lie side by side
 * along x, where the box measures box_height_, and their stubs stick out along y, past box_width_.
 */
#include "CNode.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <unordered_set>

#include "CNodeChannel.h"
#include "CNodeGraph.h"
#include "CdataTDArray.h"
#include "GraphReadArena.h"
#include "InlinePointers.h"
#include "QORClass.h"
#include "TypeCheck.h"

namespace {
std::atomic<int> serial_counter{0};
// Tells the stream constructor whether records of version 138 and older hold a drawing window tag.
// It must be set before such a stream is read, as a wrong answer shifts all the fields that
// follow.
std::atomic<bool> tags_present{true};

// Counts up before returning, so the first node gets 1; the counter is atomic, so nodes built on
// different threads get different serials.
int next_serial() { return ++serial_counter; }

bool has_channels(const CNodeChannelSet* set) { return set != nullptr && set->count() > 0; }
}  // namespace

bool drawing_window_tags_present() { return tags_present.load(); }
void set_drawing_window_tags_present(bool present) { tags_present.store(present); }

// CNode is abstract: only its subclasses are read from streams.
QORObject* CNode::read_function(QORIStream&) { return nullptr; }
ClassDescriptor* CNode::descriptor() {
    static CNodeDescriptor* d = new CNodeDescriptor("CNode", "QORObject", nullptr, 156, ClassManager::instance(),
                                                    "", 0, true, 0, 0, 0, nullptr);
    return d;
}
const char* CNode::class_name() const { return "CNode"; }
void CNode::store_class_name(QOROStream& out) const { qor_write_plain(out, "CNode"); }
namespace {
// Initialising this at start-up registers the class before anything asks for its descriptor by
// name.
[[maybe_unused]] ClassDescriptor* const qor_registered_CNode = CNode::descriptor();
}

CNode::CNode() : serial_(next_serial()) {}

// Copies settings and geometry but not the wiring: the channel sets are new ones of the same size,
// without connections. The graph, the group node and the resolved types are not carried over, and
// the copy gets a serial of its own.
CNode::CNode(const CNode& other)
    : QORObject(other),
      disabled_(other.disabled_),
      view_disabled_(other.view_disabled_),
      inputs_hidden_(other.inputs_hidden_),
      position_(other.position_),
      box_height_(other.box_height_),
      box_width_(other.box_width_),
      in_group_(other.in_group_),
      outer_node_(other.outer_node_),
      flags_(other.flags_),
      outputs_shown_(other.outputs_shown_),
      drawing_window_tag_(other.drawing_window_tag_),
      serial_(next_serial()) {
    if (other.inputs_ != nullptr) inputs_ = new CNodeChannelSet(this, other.inputs_->count());
    if (other.outputs_ != nullptr) outputs_ = new CNodeChannelSet(this, other.outputs_->count());
}

// Reads the fields in the order storer() writes them, with the stream version deciding which are
// present. After an error the remaining parts are skipped and the members read so far stay valid
// for the destructor.
CNode::CNode(QORIStream& in) : QORObject(in), box_height_(-1.0), serial_(next_serial()) {
    GraphReadArena::enter(this);
    const int v = in.version();
    if (v > 145) in >> box_height_;
    if (v > 155) {
        in >> flags_;
        // Cleared on reading as well as on writing, so a stream that has these bits set cannot
        // bring them in.
        flags_ &= ~kNodeUnstoredFlags;
    }
    int disabled = 0;
    in >> disabled;
    // The number is consumed for every version, to keep the stream in step, but counts from
    // version 136 on: a 1 in a version 130 record leaves the node enabled.
    disabled_ = disabled != 0 && v >= 136;
    if (v < 92) {
        QORObject* g = in.read_object(CNodeGraph::descriptor());
        // Only the graph being read may stand here.
        if (g != nullptr && !in.last_read_was_back_reference()) {
            delete g;
            g = nullptr;
            in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        }
        graph_ = dynamic_cast<CNodeGraph*>(g);
    }
    // A set belongs to the one node whose record holds it.
    auto read_set = [&](CNodeChannelSet*& slot) {
        if (in.error() != 0) return;
        QORObject* ob = in.read_object(CNodeChannelSet::descriptor());
        if (ob == nullptr) return;
        auto* set = dynamic_cast<CNodeChannelSet*>(ob);
        // The destructor deletes both sets, so a set shared with another node, or named twice,
        // would be deleted twice. The owner can be compared here because a set reads its owner
        // before its channels.
        if (set == nullptr || in.last_read_was_back_reference() || set->owner() != this) {
            in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
            return;
        }
        slot = set;
    };
    read_set(inputs_);
    read_set(outputs_);
    if (in.error() != 0) return;
    // The position is written with store(), as an object of its own, and so is registered as one
    // here before its coordinates are read.
    in.register_object(&position_);
    in >> position_.x >> position_.y;
    if (v > 101) {
        int flag = 0;
        in >> flag;
        in_group_ = flag != 0;
        in >> flag;
        inputs_hidden_ = flag != 0;
        auto read_node = [&]() -> CNode* {
            if (in.error() != 0) return nullptr;
            QORObject* ob = in.read_object(CNode::descriptor());
            auto* n = dynamic_cast<CNode*>(ob);
            // Unlike a channel set, the node read here may be a back reference, since this node
            // does not own it. A null is accepted as well.
            if (ob != nullptr && n == nullptr) in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
            return n;
        };
        group_node_ = read_node();
        if (v >= 144) outer_node_ = read_node();
    }
    if (v > 138 || drawing_window_tags_present()) in >> drawing_window_tag_;
    // Read alone (a clipboard payload, say), the node has no graph to hold
    // another node or a wire its record brings: nothing would ever free them.
    if (in.error() == 0 && GraphReadArena::current() == nullptr && !holds_only_itself())
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
}

// True when the group and outer nodes are null or this node itself and no channel has a
// connection. Null channels, which a failed read can leave in a set, are passed over.
bool CNode::holds_only_itself() const {
    for (const CNode* n : {group_node_, outer_node_}) {
        if (n != nullptr && n != this) return false;
    }
    for (const CNodeChannelSet* set : {inputs_, outputs_}) {
        if (set == nullptr) continue;
        for (int i = 0; i < set->count(); ++i) {
            const CNodeChannel* c = set->channel(i);
            if (c != nullptr && c->connection_count() != 0) return false;
        }
    }
    return true;
}

// Deletes what the node owns. The group node, the outer node and the graph are left alone.
CNode::~CNode() {
    GraphReadArena::leave(this);
    delete inputs_;
    delete outputs_;
    delete resolved_types_;
}

// The order here is the contract with the stream constructor: a field added or moved must be
// matched there behind a version test.
void CNode::storer(QOROStream& out) const {
    QORObject::storer(out);
    // What a reader drops is not written, so a graph read back stores the same bytes.
    out << box_height_ << (flags_ & ~kNodeUnstoredFlags) << (disabled_ ? 1 : 0);
    out << static_cast<const QORObject*>(inputs_) << static_cast<const QORObject*>(outputs_);
    out.store(position_);
    out << (in_group_ ? 1 : 0) << (inputs_hidden_ ? 1 : 0);
    out << static_cast<const QORObject*>(group_node_) << static_cast<const QORObject*>(outer_node_);
    out << drawing_window_tag_;
}

CNodeDescriptor* CNode::node_class_descriptor() const { return dynamic_cast<CNodeDescriptor*>(class_descriptor()); }

void CNode::frames_changed(int, int) {}

// Sizes the sets from the class descriptor. A count of 0 leaves the set on that side as it is;
// otherwise the old set and its channels are deleted, so pointers to them must not be kept across
// this call.
void CNode::create_channels() {
    const CNodeDescriptor* d = node_class_descriptor();
    if (d == nullptr) return;
    if (d->input_count() > 0) {
        delete inputs_;
        inputs_ = new CNodeChannelSet(this, d->input_count());
        inputs_->layout(box_height_);
    }
    if (d->output_count() > 0) {
        delete outputs_;
        outputs_ = new CNodeChannelSet(this, d->output_count());
        // Must follow the assignment above: layout() tells an output set by comparing it with the
        // owner's outputs(), and a set not yet stored there would be placed on the input side.
        outputs_->layout(box_height_);
    }
}

void CNode::owner_bound() {}

bool CNode::bind_to_owner() {
    owner_bound();
    return false;
}

void CNode::refresh() {}
void CNode::create_parameters() {}
void CNode::update_parameters() {}
void CNode::added_to_graph() {}
void CNode::removed_from_graph() {}

// The number of inputs on show, 0 while they are hidden. Code that must reach hidden channels too,
// such as the connection walks below, asks the set itself for its count.
int CNode::input_count() const { return inputs_hidden_ || inputs_ == nullptr ? 0 : inputs_->count(); }

int CNode::output_count() const { return outputs_shown_ && outputs_ != nullptr ? outputs_->count() : 0; }

bool CNode::default_true_query() const { return true; }

QORString CNode::type_label() const {
    const CNodeDescriptor* d = node_class_descriptor();
    return d != nullptr ? d->menu_name() : QORString();
}

void CNode::add_to_graph(CNodeGraph* graph) {
    if (graph != nullptr) graph->add_node(this);
}

void CNode::remove_from_graph() {
    if (graph_ != nullptr) graph_->remove_node(this);
}

void CNode::inputs_changed() {}
void CNode::upstream_changed() { inputs_changed(); }
QORString CNode::path() const { return QORString(); }
void CNode::outputs_changed() {}

// Looks at hidden channels too. A node without channels counts as fully connected.
bool CNode::is_fully_connected() const {
    for (const CNodeChannelSet* set : {inputs_, outputs_}) {
        if (set == nullptr) continue;
        for (int i = 0; i < set->count(); ++i) {
            const CNodeChannel* c = set->channel(i);
            if (c == nullptr || c->connection_count() == 0) return false;
        }
    }
    return true;
}

// A free channel takes a connection whatever its type. An occupied one takes another only if its
// data type is registered and allows several.
bool CNode::accepts_input_connection(int input_index) const {
    const CNodeChannel* c = input_channel(input_index);
    if (c == nullptr) return false;
    if (c->connection_count() == 0) return true;
    const CDataTypeInfo* info = find_data_type(c->data_type());
    return info != nullptr && info->several_connections();
}

bool CNode::is_joint() const { return false; }
namespace {
// One counter for all graphs. It may wrap around, so a remembered value should be tested for being
// different, not for being smaller.
std::atomic<unsigned> group_generation_counter{0};
}

unsigned CNode::group_generation() { return group_generation_counter.load(std::memory_order_acquire); }
// The release here pairs with the acquire in group_generation(): a thread that sees the new number
// also sees the group changes written before it.
void CNode::group_membership_changed() { group_generation_counter.fetch_add(1, std::memory_order_acq_rel); }

void CNode::set_group_node(CNode* node) {
    group_node_ = node;
    group_membership_changed();
}
void CNode::clear_group_node() {
    group_node_ = nullptr;
    group_membership_changed();
}
CNode* CNode::get_group_node() const { return group_node_; }

// Passes the call outwards through nested groups and stops at the first node that is not in a
// group.
void CNode::refresh_group() {
    if (in_group_ && group_node_ != nullptr) group_node_->refresh_group();
}

void CNode::set_outer_node(CNode* node) { outer_node_ = node; }
void CNode::clear_outer_node() { outer_node_ = nullptr; }
CNode* CNode::get_outer_node() const { return outer_node_; }

// Checks hidden channels as well, unlike has_marked_channel().
bool CNode::has_flagged_channel() const {
    for (const CNodeChannelSet* set : {inputs_, outputs_}) {
        if (set == nullptr) continue;
        for (int i = 0; i < set->count(); ++i) {
            if (set->channel(i) != nullptr && set->channel(i)->flagged()) return true;
        }
    }
    return false;
}

QORString CNode::description() const { return QORString(""); }
QORString CNode::source_description() const { return QORString(""); }
bool CNode::is_selected() const { return (flags_ & kNodeSelected) != 0; }

void CNode::set_selected(bool selected) {
    if (selected) {
        flags_ |= kNodeSelected;
    } else {
        flags_ &= ~kNodeSelected;
    }
}

double CNode::channel_pitch() const { return 25.0; }
double CNode::stub_length() const { return 8.0; }
MessageText CNode::output_channel_label(int) const { return MessageText(); }
MessageText CNode::input_channel_label(int) const { return MessageText(); }

namespace {
// Depth first through the direct inputs, each node once: the set answers
// whether a node is listed, so a large or much-shared graph stays linear.
void collect_upstream_nodes(const CNode& node, bool include_grouped, bool through_hidden, QORLinkedList& list,
                            std::unordered_set<const CNode*>& listed) {
    std::unique_ptr<QORLinkedList> direct(node.upstream_direct());
    ListWalker w(*direct);
    while (w.next() != nullptr) {
        auto* u = static_cast<CNode*>(w.current());
        if (listed.count(u) != 0) continue;
        // A grouped node that is left out is not entered either, so what feeds it is listed only
        // if another route leads there.
        if (u->in_group() && !include_grouped) continue;
        list.append(u);
        // Entered before the recursion, so that a loop in the wiring ends here. If B and C feed
        // this node and D feeds both, the list becomes B, D, C.
        listed.insert(u);
        // A node with hidden inputs is itself listed; just the nodes behind it are left out.
        if (u->inputs_hidden() && !through_hidden) continue;
        collect_upstream_nodes(*u, include_grouped, through_hidden, list, listed);
    }
}
}  // namespace

QORLinkedList* CNode::upstream_nodes(bool include_grouped, bool through_hidden) const {
    auto* list = new QORLinkedList(false);
    std::unordered_set<const CNode*> listed;
    collect_upstream_nodes(*this, include_grouped, through_hidden, *list, listed);
    return list;
}

bool CNode::is_structural() const { return false; }
bool CNode::follows_input_type() const { return false; }
bool CNode::is_terminal() const { return false; }
bool CNode::is_camera() const { return false; }
int CNode::kind_code() const { return 0; }

void CNode::input_connections(QORLinkedList& list) const {
    for (int i = 0; inputs_ != nullptr && i < inputs_->count(); ++i) {
        ListWalker w(inputs_->channel(i)->connections());
        while (w.next() != nullptr) list.append(w.current());
    }
}

void CNode::output_connections(QORLinkedList& list) const {
    for (int i = 0; outputs_ != nullptr && i < outputs_->count(); ++i) {
        ListWalker w(outputs_->channel(i)->connections());
        while (w.next() != nullptr) list.append(w.current());
    }
}

// Lists a node once per wire, so a source joined to two inputs appears twice. Connections without
// a source, or whose source channel has no node, are skipped. The caller deletes the list, which
// does not own the nodes.
QORLinkedList* CNode::upstream_direct() const {
    auto* list = new QORLinkedList(false);
    QORLinkedList connections(false);
    input_connections(connections);
    ListWalker w(connections);
    while (w.next() != nullptr) {
        auto* c = static_cast<CNodeConnection*>(w.current());
        if (c->source() != nullptr && c->source()->node() != nullptr) list->append(c->source()->node());
    }
    return list;
}

// Calls visit while the connection lists are being walked, so visit must not add or remove
// connections. A node reached by two wires is visited twice.
template <class Visit>
void CNode::each_downstream(Visit&& visit) const {
    for (int i = 0; outputs_ != nullptr && i < outputs_->count(); ++i) {
        ListWalker w(outputs_->channel(i)->connections());
        while (w.next() != nullptr) {
            auto* c = static_cast<CNodeConnection*>(w.current());
            if (c->target() != nullptr && c->target()->node() != nullptr) visit(c->target()->node());
        }
    }
}

QORLinkedList* CNode::downstream_direct() const {
    auto* list = new QORLinkedList(false);
    each_downstream([list](CNode* n) { list->append(n); });
    return list;
}

// Picks an input by x alone, so a point above or below the channels still finds one. Points beyond
// either end go to the nearest end channel, and a shared edge goes to the lower index. With the
// node at x 100 and inputs spanning -25 to 0 and 0 to 25, a point at x 110 gives 1 and one at 100
// gives 0.
int CNode::input_index_at(const Vector2& point) const {
    if (!has_channels(inputs_)) return -1;
    const double x = point.x - position_.x;
    const int last = inputs_->count() - 1;
    if (x < inputs_->channel(0)->rect().min_x()) return 0;
    if (x > inputs_->channel(last)->rect().max_x()) return last;
    for (int i = 0; i <= last; ++i) {
        const QORRectangle& r = inputs_->channel(i)->rect();
        if (r.min_x() <= x && x <= r.max_x()) return i;
    }
    return last;
}

void CNode::set_width(double w) {
    // Set before the relayouts, which ask the node for its width to place the stubs.
    box_width_ = w + 2.0;
    if (inputs_ != nullptr) inputs_->relayout();
    if (outputs_ != nullptr) outputs_->relayout();
}

// Fits the extent along x to the inputs on show, or to the outputs if there is no input set. Three
// inputs of length 25 with a minimum of 60 give 77; with a minimum of 100 the result is 102.
// Hidden inputs add nothing, which leaves the minimum.
void CNode::update_height(double minimum) {
    double sum = 0.0;
    if (inputs_ != nullptr) {
        for (int i = 0; i < input_count() && i < inputs_->count(); ++i) sum += inputs_->channel(i)->length_x();
    } else if (outputs_ != nullptr) {
        for (int i = 0; i < output_count() && i < outputs_->count(); ++i) sum += outputs_->channel(i)->length_x();
    }
    box_height_ = std::max(sum + 2.0, minimum + 2.0);
}

// Converts the position between graph coordinates and coordinates relative to the group node. With
// the group at (100, 30), a node at (120, 40) becomes (20, 10) on entering and (120, 40) again on
// leaving. The shift is made on every call, so call this only when the state really changes, and
// while group_node_ is set.
void CNode::set_in_group(bool in_group) {
    in_group_ = in_group;
    group_membership_changed();
    if (group_node_ == nullptr) return;
    if (in_group) {
        position_ = position_ - group_node_->position_;
    } else {
        position_ = position_ + group_node_->position_;
    }
}

// Centred on the origin, so relative to the node's position.
QORRectangle CNode::box_rect() const {
    return QORRectangle(-box_width_ / 2, -box_height_ / 2, box_width_ / 2, box_height_ / 2);
}

QORRectangle CNode::bounds_rect() const {
    QORRectangle r = box_rect();
    // Makes room for the channel stubs; 8.0 is also what the base stub_length() returns. Hidden
    // channels need no room, as their count is 0.
    if (input_count() > 0) r.set_min_y(r.min_y() - 8.0);
    if (output_count() > 0) r.set_max_y(r.max_y() + 8.0);
    return r;
}

// The flag is changed in any case. The result says whether the graph was told, which takes notify,
// a graph, and a node that lies upstream of the output.
bool CNode::set_modified(bool modified, bool notify) {
    if (modified) {
        flags_ |= kNodeModified;
    } else {
        flags_ &= ~kNodeModified;
    }
    if (!notify || graph_ == nullptr) return false;
    if (!graph_->is_upstream_of_output(this)) return false;
    graph_->set_last_changed_node(this);
    return true;
}

// Tells this node first and then those below it. A node reached along two paths is told twice, and
// nothing here stops at a node already told, so the graph must be free of loops.
void CNode::frames_changed_downstream(int first, int last) {
    frames_changed(first, last);
    // Taken before any is told, as a node told may change the connections;
    // inline, as this runs on every changed key during a drag.
    InlinePointers<CNode> down;
    each_downstream([&down](CNode* n) { down.push_back(n); });
    for (std::size_t i = 0; i < down.size(); ++i) down[i]->frames_changed_downstream(first, last);
}

// Gathers the wires leaving the upstream nodes, including those that lead to side branches and not
// towards this node. Since upstream_nodes() lists a node once, no wire is gathered twice.
QORLinkedList* CNode::upstream_connections() const {
    auto* list = new QORLinkedList(false);
    QORLinkedList* up = upstream_nodes(true, true);
    ListWalker w(*up);
    while (w.next() != nullptr) static_cast<CNode*>(w.current())->output_connections(*list);
    delete up;
    return list;
}

// Takes ownership of the set. Null is refused and leaves the old set in place, and passing the
// current set again does not delete it.
bool CNode::set_inputs(CNodeChannelSet* set) {
    if (set == nullptr) return false;
    if (set != inputs_) delete inputs_;
    inputs_ = set;
    set->set_owner(this);
    return true;
}

bool CNode::set_outputs(CNodeChannelSet* set) {
    if (set == nullptr) return false;
    if (set != outputs_) delete outputs_;
    outputs_ = set;
    set->set_owner(this);
    return true;
}

CNodeChannel* CNode::input_channel(int i) const { return inputs_ != nullptr ? inputs_->channel(i) : nullptr; }
CNodeChannel* CNode::output_channel(int i) const { return outputs_ != nullptr ? outputs_->channel(i) : nullptr; }

bool CNode::has_marked_channel() const {
    for (int i = 0; input_count() > 0 && i < inputs_->count(); ++i) {
        if (inputs_->channel(i)->marked()) return true;
    }
    for (int i = 0; output_count() > 0 && i < outputs_->count(); ++i) {
        if (outputs_->channel(i)->marked()) return true;
    }
    return false;
}

// Follows the wires up to the nodes without input channels and joins their names: sources A and B
// give "A, B". A source reached along two paths is named twice. A node that has inputs but no
// wires yields an empty text, which add() drops without leaving a separator.
QORString CNode::source_names() const {
    QORString joined;
    auto add = [&](const QORString& name) {
        if (name.is_empty()) return;
        if (!joined.is_empty()) joined.append(", ");
        joined += name;
    };
    if (!has_channels(inputs_)) {
        add(name());
        return joined;
    }
    for (int i = 0; i < inputs_->count(); ++i) {
        ListWalker w(inputs_->channel(i)->connections());
        while (w.next() != nullptr) {
            auto* c = static_cast<CNodeConnection*>(w.current());
            if (c->source() != nullptr && c->source()->node() != nullptr) add(c->source()->node()->source_names());
        }
    }
    return joined;
}

DAGOpParticipant* CNode::type_participant(const QORString& key) const {
    if (key != "type_checker") return nullptr;
    // Tested first, so a node that is both structural and follows its input type gets the
    // participant that does not restrict.
    if (is_structural()) return new TypeCheckPassThroughParticipant(false);
    if (follows_input_type()) return new TypeCheckPassThroughParticipant(true);
    return new TypeCheckOrdinaryParticipant;
}

DAGOpParticipant* CNode::type_participant(const QORObject*) const { return nullptr; }

// Takes ownership of the array. Null clears the types, and setting the same array again keeps it.
void CNode::set_resolved_types(cdata_tDArray* types) {
    if (types != resolved_types_) delete resolved_types_;
    resolved_types_ = types;
}

// Undoes collect_upstream(), whose marks stay set until this runs. It goes on only to nodes still
// marked and clears its own mark first, so loops end; an unmarked node stops the walk.
void CNode::clear_collected_upstream() {
    flags_ &= ~kNodeCollected;
    QORLinkedList* up = upstream_direct();
    ListWalker w(*up);
    while (w.next() != nullptr) {
        auto* u = static_cast<CNode*>(w.current());
        if ((u->flags_ & kNodeCollected) != 0) u->clear_collected_upstream();
    }
    delete up;
}

// Lists this node and all above it that are not yet marked. Several calls on one list therefore
// add a shared node once, but a later collection needs clear_collected_upstream() first or it
// finds nothing.
void CNode::collect_upstream(QORLinkedList& list) {
    if ((flags_ & kNodeCollected) != 0) return;
    flags_ |= kNodeCollected;
    list.append(this);
    QORLinkedList* up = upstream_direct();
    ListWalker w(*up);
    while (w.next() != nullptr) static_cast<CNode*>(w.current())->collect_upstream(list);
    delete up;
}

// Returns false if the walk upstream meets a node that is already on the current path. With A fed
// by B and B fed by A, the second visit to A finds its bit set.
bool CNode::walk_without_loop() {
    if ((flags_ & kNodeOnPath) != 0) return false;
    flags_ |= kNodeOnPath;
    bool clear = true;
    QORLinkedList* up = upstream_direct();
    ListWalker w(*up);
    while (clear && w.next() != nullptr) clear = static_cast<CNode*>(w.current())->walk_without_loop();
    delete up;
    // Taken off on the way back, also when a loop was found. Two branches that meet in one source
    // are thus no loop, and no bits are left for the next check.
    flags_ &= ~kNodeOnPath;
    return clear;
}

// Marks this node and all below it. Stopping at a marked node ends loops, and assumes that the
// nodes below it were marked along with it.
void CNode::mark_incomplete_downstream() {
    if ((flags_ & kNodeIncomplete) != 0) return;
    flags_ |= kNodeIncomplete;
    QORLinkedList* down = downstream_direct();
    ListWalker w(*down);
    while (w.next() != nullptr) static_cast<CNode*>(w.current())->mark_incomplete_downstream();
    delete down;
}

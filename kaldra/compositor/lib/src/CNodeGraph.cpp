/*
 * Holds the nodes of a graph and the wires between them, edits and checks that structure, and
 * tells watchers and nodes about changes. An edit takes the evaluation lock, has the types checked
 * where checking is on, warns the watchers, alters the lists and then invalidates what lies
 * downstream. Type checks run as DAG passes, which can try an edit without touching the graph. A
 * graph read from a stream is accepted only if all its parts fit together, and is otherwise
 * emptied. NodeRefList remembers nodes by serial, so that it can tell later whether they are still
 * there.
 */
#include "CNodeGraph.h"

#include <functional>
#include <unordered_set>
#include <vector>

#include "CNode.h"
#include "CNodeChannel.h"
#include "ChangeRecorder.h"
#include "DAGPass.h"
#include "EvaluationLock.h"
#include "GraphReadArena.h"
#include "QORClass.h"
#include "QORMessage.h"
#include "ReadLists.h"

namespace {
constexpr const char* kSource = "kaldra/compositor/lib/src/CNodeGraph";

template <class F>
void for_each_node(const QORLinkedList& nodes, F f) {
    ListWalker w(nodes);
    while (w.next() != nullptr) f(static_cast<CNode*>(w.current()));
}

template <class F>
void for_each_channel(const CNode* node, F f) {
    for (const CNodeChannelSet* set : {node->inputs(), node->outputs()}) {
        for (int i = 0; set != nullptr && i < set->count(); ++i) f(set->channel(i));
    }
}
}  // namespace

QOR_DEFINE_CLASS(CNodeGraph, "QORObject", 92)

// The code of a type check of the graph as edited; with resolve, a check that
// passes runs once more to leave the resolved types in the nodes, so that a
// check that fails part-way changes nothing.
namespace {
int run_check(const CNodeGraph& graph, const std::function<void(DAG&)>& edit, bool resolve) {
    int code = 0;
    // With resolve false only the trial round runs. With resolve true, a code of 0 leads to a
    // second round that applies; any other code ends the loop. Each round has its own pass, so the
    // edit is made again.
    for (bool apply : {false, true}) {
        if (apply && (!resolve || code != 0)) break;
        DAGPass pass(graph, "type_checker", new DAGDefaultParticipant);
        DAGCodeCollector collector;
        pass.set_collector(&collector);
        if (edit) edit(pass.dag());
        pass.prepare();
        pass.set_apply(apply);
        // An edit or prepare may already have reported a code, and the run is then skipped.
        if (collector.code() == 0) pass.run();
        code = collector.code();
    }
    return code;
}
}  // namespace

// CNodeGraphWatcher

CNodeGraphWatcher::CNodeGraphWatcher(CNodeGraph* graph) : graph_(graph) {
    if (graph_ != nullptr) graph_->add_watcher(this);
}

CNodeGraphWatcher::~CNodeGraphWatcher() {
    if (graph_ != nullptr) graph_->remove_watcher(this);
}

void CNodeGraphWatcher::soundtrack_changed() {}

CNodeSelectionListener::~CNodeSelectionListener() = default;

// CNodeGraph

CNodeGraph::CNodeGraph(QORObject* owner) : owner_(owner), nodes_(new QORLinkedList(false)) {}

CNodeGraph::CNodeGraph(QORIStream& in) : QORObject(in), nodes_(nullptr) {
    // Collects the nodes, sets, channels and connections made while reading, both to compare them
    // with the finished graph and to destroy them if the read fails.
    GraphReadArena arena;
    const int v = in.version();
    // Streams before version 92 carry a number, three objects and a position ahead of the node
    // list. They must be read to reach the list.
    if (v < 92) {
        int ignored = 0;
        in >> ignored;
        for (ClassDescriptor* d : {CNodeGraph::descriptor(), CNodeChannelSet::descriptor(), CNodeChannelSet::descriptor()}) {
            if (in.error() != 0) break;
            QORObject* ob = in.read_object(d);
            // Only objects first read here are taken over. One that is a back reference was read
            // earlier, and holding it here too would give it a second owner.
            if (ob == nullptr || ob == this || in.last_read_was_back_reference()) continue;
            legacy_.emplace_back(ob);
            // The old sets are no part of the graph any more.
            if (auto* set = dynamic_cast<CNodeChannelSet*>(ob)) {
                // The set and its channels leave the arena because read_parts_fit compares the
                // arena's totals with what hangs on the listed nodes.
                arena.sets.erase(set);
                for (int i = 0; i < set->count(); ++i) {
                    CNodeChannel* c = set->channel(i);
                    if (c == nullptr) continue;
                    arena.channels.erase(c);
                    // A wire on an old set would tie the graph to a channel outside it, so the
                    // stream is rejected.
                    if (c->connection_count() > 0) in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
                }
                set->set_owner(nullptr);
            }
        }
        in.register_object(&legacy_position_);
        in >> legacy_position_.x >> legacy_position_.y;
    }
    if (in.error() == 0) {
        QORObject* ob = in.read_object(QORLinkedList::descriptor());
        auto* list = dynamic_cast<QORLinkedList*>(ob);
        if (list != nullptr && !in.last_read_was_back_reference()) {
            // The list is taken over before its contents are checked, so that the failure path
            // below empties it.
            nodes_ = list;
            if (!holds_only<CNode>(*list)) in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        } else if (ob != nullptr) {
            in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        }
    }
    // Other methods use nodes_ without a null test, so even a failed read leaves an empty list.
    if (nodes_ == nullptr) nodes_ = new QORLinkedList(false);
    if (in.error() == 0) {
        QORObject* ob = in.read_object(CNode::descriptor());
        output_node_ = dynamic_cast<CNode*>(ob);
        // A null output node is valid; an object of another class is not.
        if (ob != nullptr && output_node_ == nullptr) in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
    }
    if (in.error() == 0 && !read_parts_fit(arena)) in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
    if (in.error() != 0) {
        // No half-built graph: everything read for it goes.
        nodes_->clear();
        // The list and this pointer let go of the nodes before the arena destroys them.
        output_node_ = nullptr;
        arena.destroy_all();
        return;
    }
    // Nodes are tied to the graph only after the checks, so a rejected read leaves none pointing
    // at it.
    for_each_node(*nodes_, [&](CNode* n) { n->set_graph(this); });
    CNode::group_membership_changed();
}

// Checks that what was read forms a closed whole: owners, groups and wire ends lie among the
// listed nodes, and nothing in the arena is left over. Without this, a damaged stream could leave
// pointers to parts the graph does not own.
bool CNodeGraph::read_parts_fit(GraphReadArena& arena) const {
    std::unordered_set<const CNode*> listed;
    ListWalker w(*nodes_);
    while (w.next() != nullptr) {
        auto* n = dynamic_cast<CNode*>(w.current());
        // The insert fails for a node listed twice, which the destructor would otherwise delete
        // twice.
        if (n == nullptr || !listed.insert(n).second || arena.nodes.count(n) == 0) return false;
    }
    // Each listed node is known to be in the arena, so equal sizes mean that no node was read
    // without being listed.
    if (listed.size() != arena.nodes.size()) return false;
    if (output_node_ != nullptr && listed.count(output_node_) == 0) return false;
    size_t sets = 0;
    size_t channels = 0;
    std::unordered_set<const CNodeConnection*> wires;
    for (const CNode* n : listed) {
        if (n->get_group_node() != nullptr && listed.count(n->get_group_node()) == 0) return false;
        if (n->get_outer_node() != nullptr && listed.count(n->get_outer_node()) == 0) return false;
        for (const CNodeChannelSet* set : {n->inputs(), n->outputs()}) {
            if (set == nullptr) continue;
            if (set->owner() != n) return false;
            ++sets;
            for (int i = 0; i < set->count(); ++i) {
                const CNodeChannel* c = set->channel(i);
                if (c == nullptr || c->set() != set) return false;
                ++channels;
                ListWalker cw(c->connections());
                while (cw.next() != nullptr) {
                    auto* wire = static_cast<const CNodeConnection*>(cw.current());
                    if (arena.connections.count(const_cast<CNodeConnection*>(wire)) == 0) return false;
                    const CNodeChannel* src = wire->source();
                    const CNodeChannel* dst = wire->target();
                    if (src == nullptr || dst == nullptr) return false;
                    // A wire in a channel's list must have that channel as one of its ends.
                    if (src != c && dst != c) return false;
                    if (!src->set() || !src->set()->is_output_set() || listed.count(src->node()) == 0) return false;
                    if (!dst->set() || !dst->set()->is_input_set() || listed.count(dst->node()) == 0) return false;
                    // Listed once by each end.
                    int at_source = 0;
                    // A wire missing from one end counts 0 there and a repeated one 2. Either
                    // would leave a dangling pointer once the wire is removed and deleted.
                    int at_target = 0;
                    ListWalker sw(src->connections());
                    while (sw.next() != nullptr) at_source += sw.current() == wire ? 1 : 0;
                    ListWalker tw(dst->connections());
                    while (tw.next() != nullptr) at_target += tw.current() == wire ? 1 : 0;
                    if (at_source != 1 || at_target != 1) return false;
                    // A wire is met from both ends but counted once by the set: 3 wires give 6
                    // visits and a size of 3.
                    wires.insert(wire);
                }
            }
        }
    }
    // Smaller totals than the arena's mean that some part was read but belongs to no listed node,
    // so nobody would free it.
    return sets == arena.sets.size() && channels == arena.channels.size() &&
           wires.size() == arena.connections.size();
}

CNodeGraph::~CNodeGraph() {
    // A later graph may take this address.
    CNode::group_membership_changed();
    // Wires go while the nodes at both ends still exist, because delete_connection reaches into
    // both channels.
    break_all_connections();
    nodes_->clear_and_delete();
    delete nodes_;
    // A watcher may outlive the graph, and its destructor calls back into any graph it still
    // points to, so the link is cut here.
    ListWalker w(watchers_);
    while (w.next() != nullptr) static_cast<CNodeGraphWatcher*>(w.current())->detach();
    watchers_.clear();
    delete default_message_;
}

void CNodeGraph::storer(QOROStream& out) const {
    QORObject::storer(out);
    // The reading constructor expects the list first and the output node second.
    out << static_cast<const QORObject*>(nodes_) << static_cast<const QORObject*>(output_node_);
}

void CNodeGraph::refresh() {
    for_each_node(*nodes_, [](CNode* n) { n->refresh(); });
}

void CNodeGraph::add_node(CNode* node) {
    if (node == nullptr) return;
    EvaluationLockHold hold;
    nodes_->append(node);
    if (node->in_group()) CNode::group_membership_changed();
    // The graph is set before the hook runs, so that the node can already reach it from there.
    node->set_graph(this);
    node->added_to_graph();
    node->set_modified(true, false);
    structure_changed();
}

CNode* CNodeGraph::remove_node(CNode* node) {
    CNode* removed = nullptr;
    EvaluationLockHold hold;
    if (QORLinkOb* link = nodes_->find_link(node)) {
        structure_changing();
        // Only the link is deleted. The node itself goes back to the caller, who now owns it; a
        // node that is not in the graph gives null.
        delete nodes_->unlink(link);
        if (node->in_group()) CNode::group_membership_changed();
        node->set_graph(nullptr);
        node->removed_from_graph();
        // The graph must not keep pointers to a node whose lifetime it no longer controls.
        if (output_node_ == node) output_node_ = nullptr;
        if (last_changed_ == node) last_changed_ = nullptr;
        removed = node;
    }
    structure_changed();
    return removed;
}

bool CNodeGraph::contains_serial(int serial) const { return node_by_serial(serial) != nullptr; }

CNode* CNodeGraph::node_by_serial(int serial) const {
    ListWalker w(*nodes_);
    while (w.next() != nullptr) {
        auto* n = static_cast<CNode*>(w.current());
        if (n->serial() == serial) return n;
    }
    return nullptr;
}

CNodeConnection* CNodeGraph::connect(CNodeChannel* source, CNodeChannel* target, bool notify) {
    return connect_at(source, -1, target, -1, notify);
}

CNodeConnection* CNodeGraph::connect_at(CNodeChannel* source, int source_position, CNodeChannel* target,
                                        int target_position, bool notify) {
    if (source == nullptr || target == nullptr) return nullptr;
    EvaluationLockHold hold;
    // The wire is tried on the pass's DAG only, so a refusal returns before watchers hear anything
    // and before a channel changes. A check that passes also leaves the resolved types in the
    // nodes.
    if (type_checking_ && run_check(*this, [&](DAG& dag) { dag.add_connection(source, target); }, true) != 0) {
        return nullptr;
    }
    structure_changing();
    auto* c = new CNodeConnection(source, target);
    // Both channels list the wire, so it has to leave both lists before it may be deleted.
    source->add_connection(c, source_position);
    target->add_connection(c, target_position);
    // The flag covers only the hooks of the two end nodes; invalidation and the watchers' call
    // follow in either case.
    if (notify) {
        if (target->node() != nullptr) target->node()->inputs_changed();
        if (source->node() != nullptr) source->node()->outputs_changed();
    }
    invalidate_downstream(target->node());
    // The target decides: a new wire affects the picture only if its target is the output node or
    // leads to it.
    frames_changed(is_upstream_of_output(target->node()));
    return c;
}

// Takes the wire out of both ends, renews the types and then frees it, so the caller's pointer is
// dead afterwards. Either end may be null.
void CNodeGraph::disconnect(CNodeConnection* connection, bool notify) {
    if (connection == nullptr) return;
    EvaluationLockHold hold;
    structure_changing();
    CNodeChannel* source = connection->source();
    CNodeChannel* target = connection->target();
    if (source != nullptr) {
        source->remove_connection(connection);
        if (notify && source->node() != nullptr) source->node()->outputs_changed();
    }
    if (target != nullptr) {
        target->remove_connection(connection);
        if (notify && target->node() != nullptr) target->node()->inputs_changed();
    }
    // Types are resolved again without the wire. The result is not used, since a removal is not
    // refused.
    if (type_checking_) check_graph(*this);
    if (target != nullptr) invalidate_downstream(target->node());
    delete connection;
}

// The bare removal, with no lock, hooks, type check or watcher calls; break_all_connections uses
// it for teardown.
void CNodeGraph::delete_connection(CNodeConnection* connection) {
    if (connection == nullptr) return;
    if (connection->source() != nullptr) connection->source()->remove_connection(connection);
    if (connection->target() != nullptr) connection->target()->remove_connection(connection);
    delete connection;
}

bool CNodeGraph::check_connection(CNodeChannel* source, CNodeChannel* target) const {
    // A trial round only, so the nodes keep the types they have.
    return run_check(*this, [&](DAG& dag) { dag.add_connection(source, target); }, false) == 0;
}

bool CNodeGraph::connects_without_loop(CNodeChannel* source, CNodeChannel* target) const {
    if (source == nullptr || target == nullptr || source->node() == nullptr || target->node() == nullptr) return false;
    // The wire would close a loop if the target already feeds the source: after A to B to C, a
    // wire from C to A does. Marks left from an earlier walk would be taken for this path, so they
    // are cleared first, and again afterwards.
    clear_marks(kNodeOnPath);
    target->node()->set_flag_bits(kNodeOnPath);
    const bool clear = source->node()->walk_without_loop();
    clear_marks(kNodeOnPath);
    return clear;
}

bool CNodeGraph::neither_is_joint(CNodeChannel* source, CNodeChannel* target) const {
    // A missing channel, or one without a node, counts as no joint.
    return !(source != nullptr && source->node() != nullptr && source->node()->is_joint()) &&
           !(target != nullptr && target->node() != nullptr && target->node()->is_joint());
}

bool CNodeGraph::check_all_types() {
    // Checking stays on after this call, so that connect_at and disconnect check types from then
    // on.
    type_checking_ = true;
    return check_graph(*this);
}

bool CNodeGraph::bind_to_scene(QORObject* scene) {
    scene_ = scene;
    ListWalker w(*nodes_);
    while (w.next() != nullptr) {
        // True means that a node's bind_to_owner returned true; the remaining nodes, the type pass
        // and the refresh are then skipped.
        if (static_cast<CNode*>(w.current())->bind_to_owner()) return true;
    }
    DAGPass pass(*this, "type_checker", new DAGDefaultParticipant);
    pass.prepare();
    pass.set_apply(true);
    pass.run();
    for (int i = 0; i < 2; ++i) refresh();
    return false;
}

bool CNodeGraph::is_upstream_of_output(const CNode* node) const {
    if (node == nullptr || output_node_ == nullptr) return false;
    // The output node counts as upstream of itself, so a change to it is reported as reaching the
    // output.
    if (node == output_node_) return true;
    // Walk downstream, each node once.
    std::unordered_set<const CNode*> seen{node};
    std::vector<const CNode*> todo{node};
    while (!todo.empty()) {
        const CNode* n = todo.back();
        todo.pop_back();
        // The list is made for this call and has to be deleted here, which is why a hit only sets
        // a flag and returns after the delete.
        QORLinkedList* down = n->downstream_direct();
        ListWalker w(*down);
        bool found = false;
        while (!found && w.next() != nullptr) {
            auto* d = static_cast<const CNode*>(w.current());
            if (d == output_node_) found = true;
            // A node reached by two branches is queued once, which also ends the walk if the wires
            // form a loop.
            if (seen.insert(d).second) todo.push_back(d);
        }
        delete down;
        if (found) return true;
    }
    return false;
}

void CNodeGraph::clear_marks(int bits) const {
    for_each_node(*nodes_, [bits](CNode* n) { n->clear_flag_bits(bits); });
}

// The caller owns the returned list, which is empty rather than null when there is no output node.
// Marks are cleared before the walk so that no node counts as collected already, and afterwards so
// that none remain.
QORLinkedList* CNodeGraph::nodes_feeding_output() const {
    auto* list = new QORLinkedList(false);
    if (output_node_ == nullptr) return list;
    clear_marks(kNodeCollected);
    output_node_->collect_upstream(*list);
    clear_marks(kNodeCollected);
    return list;
}

QORLinkedList* CNodeGraph::source_nodes() const {
    auto* list = new QORLinkedList(false);
    for_each_node(*nodes_, [&](CNode* n) {
        bool connected = false;
        for (int i = 0; n->inputs() != nullptr && i < n->inputs()->count(); ++i) {
            if (n->inputs()->channel(i)->connection_count() > 0) connected = true;
        }
        // A node without input channels counts as a source too. The caller deletes the list.
        if (!connected) list->append(n);
    });
    return list;
}

QORLinkedList* CNodeGraph::connections_of(const QORLinkedList& nodes) const {
    auto* list = new QORLinkedList(false);
    std::unordered_set<const QORObject*> seen;
    for_each_node(nodes, [&](CNode* n) {
        QORLinkedList all(false);
        n->input_connections(all);
        n->output_connections(all);
        ListWalker w(all);
        while (w.next() != nullptr) {
            // A wire between two of the given nodes turns up as an output of one and an input of
            // the other, and is listed once. The caller deletes the list, not the wires.
            if (seen.insert(w.current()).second) list->append(w.current());
        }
    });
    return list;
}

bool CNodeGraph::has_marked_channel() const {
    ListWalker w(*nodes_);
    while (w.next() != nullptr) {
        const auto* n = static_cast<const CNode*>(w.current());
        bool marked = false;
        for (const CNodeChannelSet* set : {n->inputs(), n->outputs()}) {
            for (int i = 0; !marked && set != nullptr && i < set->count(); ++i) marked = set->channel(i)->marked();
            if (marked) return true;
        }
    }
    return false;
}

CNodeChannel* CNodeGraph::channel_at(const Vector2& point) const {
    ListWalker w(*nodes_);
    while (w.next() != nullptr) {
        const auto* n = static_cast<const CNode*>(w.current());
        QORRectangle bounds = n->bounds_rect();
        bounds.translate(n->position());
        // The node's bounds are moved to its position before the test, so a channel is found only
        // where the point also lies within its node. Of overlapping nodes, the first in the list
        // with a channel there wins.
        if (!bounds.contains(point)) continue;
        for (const CNodeChannelSet* set : {n->inputs(), n->outputs()}) {
            if (set == nullptr) continue;
            if (CNodeChannel* c = set->channel_at(point)) return c;
        }
    }
    return nullptr;
}

CNodeChannel* CNodeGraph::channel_at_shifted(const Vector2& point, const Vector2& shift) const {
    ListWalker w(*nodes_);
    while (w.next() != nullptr) {
        const auto* n = static_cast<const CNode*>(w.current());
        // Nodes inside a group are passed over. Inputs are tried before outputs, and unlike
        // channel_at there is no test of the node's bounds.
        if (n->in_group()) continue;
        CNodeChannel* hit = nullptr;
        if (n->input_count() > 0) hit = n->inputs()->channel_at_shifted(point, shift);
        if (hit == nullptr && n->output_count() > 0) hit = n->outputs()->channel_at_shifted(point, shift);
        if (hit != nullptr) return hit;
    }
    return nullptr;
}

void CNodeGraph::recompute_incomplete_marks() {
    // Built up from nothing each time, as a node whose missing input has since been connected
    // would otherwise keep its mark.
    clear_marks(kNodeIncomplete);
    for_each_node(*nodes_, [](CNode* n) {
        if (!n->is_fully_connected()) n->mark_incomplete_downstream();
    });
}

void CNodeGraph::frames_changed(bool reaches_output) {
    // The marks are renewed before the watchers are called, so that they read the state after the
    // change.
    recompute_incomplete_marks();
    QORLinkedList copy(watchers_);
    ListWalker w(copy);
    while (w.next() != nullptr) static_cast<CNodeGraphWatcher*>(w.current())->frames_changed(reaches_output);
}

void CNodeGraph::notify_frames_changed(bool reaches_output) {
    // Unlike frames_changed, this leaves the marks alone and stays silent when the change does not
    // reach the output.
    if (!reaches_output) return;
    QORLinkedList copy(watchers_);
    ListWalker w(copy);
    while (w.next() != nullptr) static_cast<CNodeGraphWatcher*>(w.current())->frames_changed(true);
}

void CNodeGraph::structure_changing() {
    QORLinkedList copy(watchers_);
    ListWalker w(copy);
    while (w.next() != nullptr) static_cast<CNodeGraphWatcher*>(w.current())->structure_changing();
}

void CNodeGraph::structure_changed() {
    // A watcher may remove itself.
    QORLinkedList copy(watchers_);
    ListWalker w(copy);
    while (w.next() != nullptr) static_cast<CNodeGraphWatcher*>(w.current())->structure_changed();
}

void CNodeGraph::soundtrack_changed() {
    QORLinkedList copy(watchers_);
    ListWalker w(copy);
    while (w.next() != nullptr) static_cast<CNodeGraphWatcher*>(w.current())->soundtrack_changed();
}

void CNodeGraph::selection_changed() {
    // The loop runs over a copy, so a listener may add or remove listeners during the call.
    const std::vector<CNodeSelectionListener*> copy = selection_listeners_;
    for (CNodeSelectionListener* l : copy) l->selection_changed();
}

void CNodeGraph::add_watcher(CNodeGraphWatcher* w) { watchers_.append(w); }
void CNodeGraph::remove_watcher(CNodeGraphWatcher* w) { watchers_.remove(w); }
void CNodeGraph::add_selection_listener(CNodeSelectionListener* l) { selection_listeners_.push_back(l); }

void CNodeGraph::remove_selection_listener(CNodeSelectionListener* l) {
    std::erase(selection_listeners_, l);
}

void CNodeGraph::invalidate_downstream(CNode* node) {
    if (node == nullptr) return;
    // Each node once, in the order of a depth-first walk: a walk of every
    // path grows as 2^depth on a ladder of diamonds.
    std::unordered_set<CNode*> seen;
    std::vector<CNode*> todo{node};
    while (!todo.empty()) {
        CNode* n = todo.back();
        todo.pop_back();
        // Tested when a node is taken off the stack, not when it is put on. A node may wait there
        // twice, and the visit nearest in depth-first order counts.
        if (!seen.insert(n).second) continue;
        n->upstream_changed();
        // The output node is told of the change, but nothing beyond it is.
        if (n == output_node_) continue;
        QORLinkedList* down = n->downstream_direct();
        std::vector<CNode*> next;
        ListWalker w(*down);
        while (w.next() != nullptr) next.push_back(static_cast<CNode*>(w.current()));
        delete down;
        // Pushed in reverse so that the first is popped first: with x and y downstream, x and what
        // lies below it come before y.
        todo.insert(todo.end(), next.rbegin(), next.rend());
    }
}

// Takes ownership of the change: it goes to the recorder or, without one, is deleted at once.
void CNodeGraph::add_change(Change* change) {
    EvaluationLockHold hold;
    if (recorder_ != nullptr) {
        recorder_->add_change(change);
    } else {
        delete change;
    }
}

void CNodeGraph::record_change(Change* change) {
    if (change == nullptr) return;
    EvaluationLockHold hold;
    // The toggle has to come first, because add_change may delete the change.
    change->toggle();
    add_change(change);
}

void CNodeGraph::commit_changes(const MessageText& message) {
    if (recorder_ == nullptr) return;
    EvaluationLockHold hold;
    const MessageText* name = &message;
    // An empty message falls back to the default one; if that is missing or empty too, the commit
    // goes through without a name.
    if (message.is_empty()) name = default_message_;
    if (name == nullptr || name->is_empty()) {
        recorder_->commit_unnamed();
        return;
    }
    QORMessage m(nullptr);
    m.text = name->text;
    recorder_->commit(m);
}

void CNodeGraph::set_default_message(const MessageText& message) {
    delete default_message_;
    default_message_ = new MessageText(message);
}

void CNodeGraph::break_all_connections() {
    ListWalker w(*nodes_);
    while (w.next() != nullptr) {
        auto* n = static_cast<CNode*>(w.current());
        for (CNodeChannelSet* set : {n->outputs(), n->inputs()}) {
            for (int i = 0; set != nullptr && i < set->count(); ++i) {
                CNodeChannel* channel = set->channel(i);
                const CNodeConnection* previous = nullptr;
                int passes = 0;
                // The first wire is taken each time, because delete_connection shortens the list
                // that is being emptied.
                while (channel->connection_count() > 0) {
                    CNodeConnection* c = channel->connection(0);
                    // If the wire just removed is still first, the list is not shrinking and the
                    // loop would not end. The pass limit below catches any other list that does
                    // not run empty; both go on to the next channel.
                    if (c == previous) {
                        program_error_stream(kSource, 691) << "Program error (repeated value).\n";
                        break;
                    }
                    if (++passes >= 1000000) {
                        program_error_stream(kSource, 696) << "Program error (timeout).\n";
                        break;
                    }
                    previous = c;
                    delete_connection(c);
                }
            }
        }
    }
}

// The editor checks.

bool CNodeGraph::check_graph(CNodeGraph& graph) {
    DAGPass pass(graph, "type_checker", new DAGDefaultParticipant);
    pass.prepare();
    // A pass stopped in prepare fails here, before applying is switched on.
    if (pass.stopped()) return false;
    pass.set_apply(true);
    return pass.run();
}

int CNodeGraph::check_connect(CNodeGraph& graph, CNodeChannel* source, CNodeChannel* target,
                              CNodeConnection* moved) {
    if (source == nullptr || target == nullptr) return kDAGFailure;
    // A target that already has its one wire is refused without a pass if its data type is known
    // and its node takes no further connection at that index.
    if (target->connection_count() == 1 && find_data_type(target->data_type()) != nullptr &&
        target->node() != nullptr && !target->node()->accepts_input_connection(target->index())) {
        return kDAGMultipleConnections;
    }
    // A source limited to one wire may still be used if the moved wire is its own. Dragging the
    // only wire of a source to another target is allowed; adding a second wire is not.
    if (graph.single_output_connection_ && source->connection_count() > 0 &&
        (moved == nullptr || moved->source() != source)) {
        return kDAGSingleOutputConnection;
    }
    return run_check(
        graph,
        [&](DAG& dag) {
            // The moved wire leaves the trial DAG first, or the check would see the old and the
            // new connection together.
            if (moved != nullptr) dag.remove_connection(*moved);
            dag.add_connection(source, target);
        },
        true);
}

// A trial that does not apply: it returns the code for replacing the given wire with one between
// source and target, and 0 means accepted.
int CNodeGraph::check_reconnect(CNodeGraph& graph, CNodeConnection* connection, CNodeChannel* source,
                                CNodeChannel* target) {
    if (source == nullptr || target == nullptr) return kDAGFailure;
    if (graph.single_output_connection_ && source->connection_count() > 0 &&
        (connection == nullptr || connection->source() != source)) {
        return kDAGSingleOutputConnection;
    }
    DAGPass pass(graph, "type_checker", new DAGDefaultParticipant);
    DAGCodeCollector collector;
    pass.set_collector(&collector);
    pass.set_apply(false);
    // The DAG is prepared after the removal and again after the addition. A code from either step
    // skips what follows and is what the caller gets.
    if (connection != nullptr) {
        pass.dag().remove_connection(*connection);
        pass.prepare();
    }
    if (collector.code() == 0) {
        pass.dag().add_connection(source, target);
        pass.prepare();
    }
    if (collector.code() == 0) pass.run();
    return collector.code();
}

// NodeRefList

void NodeRefList::start(CNode* node) {
    // Drops any earlier list and starts with one entry of index -1. The node's graph is remembered
    // here because all_present searches it.
    release();
    list_ = new QORLinkedList(true);
    graph_ = node != nullptr ? node->graph() : nullptr;
    list_->append(new NodeRef(node, -1, node != nullptr ? node->serial() : 0));
}

void NodeRefList::add(CNode* node, int index) {
    // A list is made if there is none, but graph_ is not set, so all_present needs a start call
    // with a node that is in a graph.
    if (list_ == nullptr) list_ = new QORLinkedList(true);
    list_->append(new NodeRef(node, index, node != nullptr ? node->serial() : 0));
}

bool NodeRefList::all_present() const {
    if (list_ == nullptr || graph_ == nullptr) return false;
    ListWalker w(*list_);
    while (w.next() != nullptr) {
        // The search goes by serial and does not follow the stored node pointer, which may belong
        // to a node already deleted.
        if (!graph_->contains_serial(static_cast<NodeRef*>(w.current())->serial)) return false;
    }
    return true;
}

bool NodeRefList::same_as(const NodeRefList* other) const {
    if (other == nullptr) return false;
    // A missing list compares equal to an empty one.
    const int n = list_ != nullptr ? list_->count() : 0;
    const int m = other->list_ != nullptr ? other->list_->count() : 0;
    if (n != m) return false;
    for (int i = 0; i < n; ++i) {
        auto* a = static_cast<NodeRef*>(list_->at(i));
        auto* b = static_cast<NodeRef*>(other->list_->at(i));
        // The order counts, and nodes are compared by address and index without being looked into.
        if (a->node != b->node || a->index != b->index) return false;
    }
    return true;
}

void NodeRefList::release() {
    // Deleting a null list does nothing, so start can call this on an object that holds none.
    delete list_;
    list_ = nullptr;
    graph_ = nullptr;
}

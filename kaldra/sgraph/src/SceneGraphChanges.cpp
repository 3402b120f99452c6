/*
 * Carries out edits to the node graph so that they can be undone and redone: adding, moving and
 * resizing nodes, making and moving wires, and hiding group members. In the paired changes, revert
 * puts a node or wire in and apply takes it out; for visibility, revert hides and apply shows. The
 * others have one exchange step that swaps the stored values with the live ones, so running it
 * twice restores the start. Nodes outlive their glyphs, so glyphs are looked up through the node
 * at each run. The changes also record the area they touch as a union for repainting.
 */
#include "SceneGraphChanges.h"

#include "ConnectionGlyph.h"

#include "CNode.h"
#include "CNodeChannel.h"
#include "CNodeGraph.h"
#include "GraphicCanvas.h"
#include "NodeGlyph.h"
#include "NodeGlyphRegistry.h"
#include "NodeQueries.h"
#include "SceneGraphGlyphManager.h"

namespace {

NodeGlyph* glyph_of(const CNode* n) { return n != nullptr ? static_cast<NodeGlyph*>(n->graph_glyph()) : nullptr; }

// A node without a glyph, such as a hidden one, gives an empty rectangle.
BoundRect bounds_of(const CNode* n) {
    NodeGlyph* g = glyph_of(n);
    return g != nullptr ? BoundRect(g->bounds()) : BoundRect();
}

Vector2 channel_position(const CNodeChannel* c) {
    const CNode* n = c != nullptr ? c->node() : nullptr;
    if (n == nullptr) return {};
    // A channel's rectangle is relative to its node, so the node's position is added.
    return c->rect().centre() + n->position();
}

BoundRect span(std::initializer_list<const CNodeChannel*> channels) {
    BoundRect r;
    for (const CNodeChannel* c : channels) r.include_point(channel_position(c));
    return r;
}

// The glyph's bounds and its node's box at the other position.
BoundRect moved_area(NodeGlyph& g, const Vector2& position) {
    QORRectangle moved = g.node()->box_rect();
    moved.translate(position);
    return BoundRect(g.bounds().united(moved));
}

void damage(SceneGraphGlyphManager* m) {
    if (m != nullptr && m->canvas() != nullptr) m->canvas()->damage();
}

void refresh(SceneGraphGlyphManager* m, const CNodeChannel* c) {
    if (m != nullptr && c != nullptr) m->refresh_node(c->node());
}

}  // namespace

// NodeInsertChange

NodeInsertChange::NodeInsertChange(SceneGraphGlyphManager* manager, CNode* node, bool done)
    : Change(done), manager_(manager), node_(node) {
    // The node may have no glyph yet; revert widens this area once one is made.
    set_union(new RectChangeUnion(bounds_of(node)));
}

NodeInsertChange::~NodeInsertChange() {
    // After apply the node is out of the graph and held by this change alone; while it is in the
    // graph, it must not be deleted here.
    if (owns_node_) delete node_;
}

void NodeInsertChange::revert() {
    if (manager_->graph() == nullptr) return;
    manager_->graph()->add_node(node_);
    node_->set_graph_glyph(nullptr);
    GraphicCanvas* canvas = manager_->canvas();
    // A node inside a collapsed group goes back into the graph without a glyph;
    // NodeVisibilityChange makes one when the group is opened.
    if (!sgraph::is_hidden(*node_) && canvas != nullptr) {
        if (NodeGlyph* g = make_node_glyph(QORString(node_->class_name()), node_, manager_)) {
            // Where the manager gives an order, the glyph goes in ahead of the trailing graphics
            // instead of at the end of the list.
            if (SceneGraphGlyphManager::Trails trails = manager_->glyph_order())
                canvas->inq_display_list().insert_before_trailing(g, trails);
            else
                canvas->add_graphic(g);
            // The layout has to come before the bounds are read, or the recorded area would miss
            // the final size.
            g->relayout();
            RectChangeUnion grown(BoundRect(g->bounds()));
            if (const auto* u = dynamic_cast<const RectChangeUnion*>(change_union())) grown.set_union(*u);
            set_union(new RectChangeUnion(grown.bound_rect()));
            g->damage();
        }
    }
    owns_node_ = false;
}

void NodeInsertChange::apply() {
    if (NodeGlyph* g = glyph_of(node_)) {
        g->set_keep_selected(false);
        g->set_selected(false);
        GraphicCanvas* canvas = g->inq_canvas();
        // The node lets go of the glyph before it is removed, so that no lookup through the node
        // finds a dead glyph.
        node_->set_graph_glyph(nullptr);
        if (canvas != nullptr) {
            canvas->remove_graphic(g);
            canvas->damage();
        } else {
            delete g;
        }
    }
    if (manager_->graph() != nullptr) manager_->graph()->remove_node(node_);
    // From here the node waits in this change for revert to put it back.
    owns_node_ = true;
}

// NodeMoveChange

NodeMoveChange::NodeMoveChange(NodeGlyph* glyph, const Vector2& position)
    : Change(true), node_(glyph->node()), position_(position) {
    set_union(new RectChangeUnion(moved_area(*glyph, position)));
}

// Swaps the stored position with the node's: a node at 10 with 30 stored goes to 30 and leaves 10
// for the next run. A node without a glyph is still moved.
void NodeMoveChange::exchange() {
    const Vector2 was = node_->position();
    node_->set_position(position_);
    position_ = was;
    if (NodeGlyph* g = glyph_of(node_)) {
        const QORRectangle before = g->inq_bounds_rect();
        g->sync_position();
        g->relayout();
        g->after_move();
        // Both the old and the new bounds are repainted, or the box would leave a trace where it
        // was.
        g->damage_rect(before.united(g->inq_bounds_rect()));
    }
}

// NodeResizeChange

NodeResizeChange::NodeResizeChange(NodeGlyph* glyph, const Vector2& position, double extent)
    : Change(true), node_(glyph->node()), position_(position), extent_(extent) {
    set_union(new RectChangeUnion(moved_area(*glyph, position)));
}

void NodeResizeChange::exchange() {
    const Vector2 was = node_->position();
    node_->set_position(position_);
    position_ = was;
    NodeGlyph* g = glyph_of(node_);
    // Without a glyph just the position is swapped; the stored extent is kept for a run that has
    // one.
    if (g == nullptr) return;
    const QORRectangle before = g->inq_bounds_rect();
    // The extent the layout gives now is the one to restore next time.
    const double previous = g->body_extent();
    g->sync_position();
    g->set_requested_extent(extent_);
    extent_ = previous;
    g->relayout();
    g->damage_rect(before.united(g->inq_bounds_rect()));
}

// ConnectionChange

ConnectionChange::ConnectionChange(SceneGraphGlyphManager* manager, CNodeChannel* output, int output_index,
                                   CNodeChannel* input, int input_index, bool done, bool new_connection)
    : Change(done),
      manager_(manager),
      output_(output),
      output_index_(output_index),
      input_(input),
      input_index_(input_index),
      new_connection_(new_connection) {
    set_union(new RectChangeUnion(span({output, input})));
}

// Makes the wire at the stored places. If the graph refuses the connection, nothing is drawn or
// refreshed.
void ConnectionChange::revert() {
    if (skipped_break_) {
        // The break before did nothing: undoing it must not make a wire.
        skipped_break_ = false;
        return;
    }
    CNodeGraph* graph = manager_->graph();
    if (graph == nullptr) return;
    connection_ = graph->connect_at(output_, output_index_, input_, input_index_, new_connection_);
    // The flag goes to the first connect or disconnect; later undo and redo runs pass false.
    new_connection_ = false;
    if (connection_ == nullptr) return;
    // A negative index leaves the place open. The place the connection got is stored, since apply
    // finds the wire again by its index.
    if (output_index_ < 0) output_index_ = output_->index_of_connection(connection_);
    if (input_index_ < 0) input_index_ = input_->index_of_connection(connection_);
    manager_->add_wire_glyph(connection_);
    reevaluate_input_side();
    damage(manager_);
    refresh(manager_, output_);
    refresh(manager_, input_);
}

// Finds the wire by its index at both channels. If one end has nothing at its index, the other
// end's wire is taken; if neither has one, or they are two different wires, the break is skipped
// and remembered for revert.
void ConnectionChange::apply() {
    CNodeConnection* at_output = output_->connection(output_index_);
    CNodeConnection* at_input = input_->connection(input_index_);
    if (at_output == nullptr) at_output = at_input;
    if (at_input == nullptr) at_input = at_output;
    CNodeGraph* graph = manager_->graph();
    if (at_output == nullptr || at_output != at_input || graph == nullptr) {
        skipped_break_ = true;
        return;
    }
    // The wire's glyph is removed while the connection still exists, as it is looked up by it.
    manager_->remove_wire_glyph(at_output);
    damage(manager_);
    graph->disconnect(at_output, new_connection_);
    new_connection_ = false;
    connection_ = nullptr;
    reevaluate_input_side();
    refresh(manager_, output_);
    refresh(manager_, input_);
}

// The node at the input end has new data to work from, so it is marked as modified; frames_changed
// is told whether that node feeds the output.
void ConnectionChange::reevaluate_input_side() {
    CNode* n = input_->node();
    CNodeGraph* graph = manager_->graph();
    if (n == nullptr || graph == nullptr) return;
    n->set_modified(true, false);
    graph->frames_changed(graph->is_upstream_of_output(n));
    manager_->refresh_node(n);
}

// ConnectionRerouteChange

ConnectionRerouteChange::ConnectionRerouteChange(SceneGraphGlyphManager* manager, CNodeChannel* from, int from_index,
                                                 CNodeChannel* to, int to_index, bool reevaluate)
    : Change(false),
      manager_(manager),
      from_(from),
      from_index_(from_index),
      to_(to),
      to_index_(from == to && from_index < to_index ? to_index - 1 : to_index),
      reevaluate_(reevaluate) {
    // Places in to_index count the wire before it is taken out. In one channel, removing it moves
    // later wires down, so a move from 1 to 3 is stored as 2. The area takes in both channels and
    // both ends of the wire.
    BoundRect area = span({from, to});
    if (CNodeConnection* c = from != nullptr ? from->connection(from_index) : nullptr)
        area.unite(span({c->source(), c->target()}));
    set_union(new RectChangeUnion(area));
}

// Takes the wire off from_ and puts it on to_, then swaps the two so that the next run moves it
// back. If the wire, channel or graph is lacking, nothing changes, the stored places included.
void ConnectionRerouteChange::exchange() {
    CNodeConnection* c = from_ != nullptr ? from_->connection(from_index_) : nullptr;
    CNodeGraph* graph = manager_->graph();
    if (c == nullptr || to_ == nullptr || graph == nullptr) return;
    // Wires cannot change their ends in place: the moved wire is a new
    // connection object that takes over the old one's glyph.
    const bool target_moves = to_->is_input();
    CNodeChannel* other = target_moves ? c->source() : c->target();
    // Read before the removal, so that the new connection takes the old one's place at the end
    // that stays.
    const int other_index = other->index_of_connection(c);
    CNode* old_node = from_->node();
    void* glyph = c->graph_glyph();
    from_->remove_connection(c);
    other->remove_connection(c);
    delete c;
    auto* moved = target_moves ? new CNodeConnection(other, to_) : new CNodeConnection(to_, other);
    moved->set_graph_glyph(glyph);
    // The glyph still refers to the deleted connection until it is given the new one.
    if (auto* wire = dynamic_cast<ConnectionGlyph*>(static_cast<DisplayGraphic*>(glyph))) wire->set_connection(moved);
    // Added after both removals, as to_index_ counts places without the old wire.
    to_->add_connection(moved, to_index_);
    other->add_connection(moved, other_index);
    CNode* new_source = moved->source()->node();
    CNode* new_target = moved->target()->node();
    // Nodes are marked as modified in the first run alone; undo and redo still invalidate what
    // lies downstream.
    if (reevaluate_) {
        if (target_moves) {
            if (old_node != nullptr) old_node->set_modified(true, false);
            new_target->set_modified(true, false);
        } else {
            new_source->set_modified(true, false);
        }
        reevaluate_ = false;
    }
    graph->invalidate_downstream(new_target);
    // When the target end moves, the node that lost its input has a changed result too.
    if (target_moves && old_node != nullptr) graph->invalidate_downstream(old_node);
    graph->check_all_types();
    graph->frames_changed(graph->is_upstream_of_output(new_target));
    if (auto* g = dynamic_cast<SceneGraphGlyph*>(static_cast<DisplayGraphic*>(glyph))) g->after_move();
    manager_->refresh_node(old_node);
    manager_->refresh_node(to_->node());
    std::swap(from_, to_);
    std::swap(from_index_, to_index_);
}

// GroupCollapseChange

void GroupCollapseChange::refresh() {
    if (NodeGlyph* g = glyph_of(node_)) {
        const QORRectangle before = g->inq_bounds_rect();
        g->relayout();
        g->damage_rect(before.united(g->inq_bounds_rect()));
    }
}

// NodeVisibilityChange

NodeVisibilityChange::NodeVisibilityChange(SceneGraphGlyphManager* manager, GraphicCanvas* canvas, CNode* node,
                                           CNode* group, bool hide)
    : Change(hide), node_(node), group_(group), canvas_(canvas), manager_(manager) {
    // Starts empty and grows as the node is hidden or shown, since a hidden node has no glyph to
    // measure.
    set_union(new RectChangeUnion(BoundRect()));
}

// Joins the new area to the recorded one, so the union covers earlier runs as well.
void NodeVisibilityChange::grow_union(const BoundRect& r) {
    BoundRect grown = r;
    if (const auto* u = dynamic_cast<const RectChangeUnion*>(change_union())) grown.unite(u->bound_rect());
    set_union(new RectChangeUnion(grown));
}

// Hides the node: it is tied to its group, its area is recorded while the glyph still exists, and
// the glyph is then removed.
void NodeVisibilityChange::revert() {
    node_->set_group_node(group_);
    if (NodeGlyph* g = glyph_of(node_)) {
        grow_union(BoundRect(g->inq_bounds_rect()));
        g->set_keep_selected(false);
        g->set_selected(false);
        node_->set_graph_glyph(nullptr);
        if (GraphicCanvas* c = g->inq_canvas()) {
            c->remove_graphic(g);
            c->damage();
        } else {
            delete g;
        }
    }
    node_->set_in_group(true);
}

void NodeVisibilityChange::apply() {
    // The group is noted before it is cleared below, so that revert can tie the node to it again.
    group_ = node_->get_group_node();
    node_->set_in_group(false);
    node_->clear_group_node();
    // The node still leaves its group when there is no canvas or it already has a glyph; there is
    // just no glyph to make.
    if (canvas_ == nullptr || glyph_of(node_) != nullptr) return;
    NodeGlyph* g = make_node_glyph(QORString(node_->class_name()), node_, manager_);
    if (g == nullptr) return;
    // The node may have been moved while hidden, so the new glyph takes its position from the
    // node.
    g->sync_position();
    if (SceneGraphGlyphManager::Trails trails = manager_ != nullptr ? manager_->glyph_order() : nullptr)
        canvas_->inq_display_list().insert_before_trailing(g, trails);
    else
        canvas_->add_graphic(g);
    g->attached();
    grow_union(BoundRect(g->inq_bounds_rect()));
    g->damage();
}

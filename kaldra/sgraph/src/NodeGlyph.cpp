/*
 * Shows one node on the canvas and turns presses on it into channel marks, new wires, resizes,
 * moves and splices into existing wires. mouse_down settles what was hit, drag_start builds the
 * matching drag object, drag feeds it, and drop looks at which object exists to choose the change
 * to make. The glyph keeps its own position, which runs ahead of the node's during a move until a
 * NodeMoveChange is applied on release. The bounds follow from that position and the body's
 * extents, so they have to be recomputed after either changes and before wires or damage rely on
 * them. Edits are toggled first and then filed with the graph, which commits them as undo steps.
 */
#include "NodeGlyph.h"

#include <cmath>

#include "AlertHandler.h"
#include "CNode.h"
#include "CNodeChannel.h"
#include "CNodeGraph.h"
#include "ConnectionDrag.h"
#include "ConnectionGlyph.h"
#include "DAGMessage.h"
#include "DisplayMarker.h"
#include "GraphicCanvas.h"
#include "GraphicCanvasPainter.h"
#include "GraphicEvent.h"
#include "NodeGlyphBody.h"
#include "NodeGlyphRegistry.h"
#include "NodeQueries.h"
#include "SceneGraphChanges.h"
#include "SceneGraphGlyphManager.h"
#include "SceneGraphSelectTool.h"
#include "Settings.h"

namespace {

class PlainNodeGlyphFactory : public NodeGlyphFactory {
public:
    NodeGlyph* make(CNode* node, SceneGraphGlyphManager* manager) override { return new NodeGlyph(node, manager); }
};

class PlainNodeBodyFactory : public NodeGlyphBodyFactory {
public:
    NodeGlyphBody* make(NodeGlyph* glyph) override { return new NodeGlyphBody(glyph); }
};

// Runs while static objects are initialised, so the plain glyph and body are registered under
// "CNode" before main. The factories are function statics because the registry is handed their
// addresses and they must outlive this call.
[[maybe_unused]] const bool registered = [] {
    static PlainNodeGlyphFactory glyphs;
    static PlainNodeBodyFactory bodies;
    register_node_glyph_factory(QORString("CNode"), &glyphs);
    register_node_body_factory(QORString("CNode"), &bodies);
    return true;
}();

// Wire glyphs are display graphics kept in the connection.
DisplayGraphic* wire_glyph(const CNodeConnection* c) {
    return c != nullptr ? static_cast<DisplayGraphic*>(c->graph_glyph()) : nullptr;
}

NodeGlyph* glyph_of(const CNode* n) { return n != nullptr ? static_cast<NodeGlyph*>(n->graph_glyph()) : nullptr; }

// Adds the wires of the node and also the nodes at their other ends, since a change at one end can
// alter how both are drawn.
void unite_wires_of(const CNode& n, QORRectangle& r) {
    QORLinkedList list(false);
    n.input_connections(list);
    n.output_connections(list);
    ListWalker w(list);
    while (w.next() != nullptr) {
        auto* c = static_cast<CNodeConnection*>(w.current());
        if (DisplayGraphic* g = wire_glyph(c)) r.unite(g->bounds());
        // The far channel is the target when this node is the source, and otherwise the source.
        const CNodeChannel* far = c->source() != nullptr && c->source()->node() == &n ? c->target() : c->source();
        if (NodeGlyph* g = glyph_of(far != nullptr ? far->node() : nullptr)) r.unite(g->bounds());
    }
}

}  // namespace

int NodeGlyph::static_kind_id() { return scene_graph_kind_id<NodeGlyph>(); }

NodeGlyph* NodeGlyph::of(const CNode* n) { return glyph_of(n); }

// The node must not be null. The link and position are set before the body is made, because the
// body factory is given this glyph.
NodeGlyph::NodeGlyph(CNode* node, SceneGraphGlyphManager* manager) : SceneGraphGlyph(manager), node_(node) {
    node_->set_graph_glyph(this);
    sync_position();
    body_ = make_node_body(QORString(node_->class_name()), this);
    // A class without a body of its own gets the plain one, so body_ is set from here on.
    if (body_ == nullptr) body_ = new NodeGlyphBody(this);
}

NodeGlyph::~NodeGlyph() {
    // Another glyph may have taken over the node, and its link must stay.
    if (node_->graph_glyph() == this) node_->set_graph_glyph(nullptr);
    delete connection_drag_;
    delete resize_drag_;
    delete body_;
}

void NodeGlyph::sync_position() { position_ = node_->position(); }

// The canvas keeps the squared tolerance. Off a canvas the radius is 0, so a point has to meet a
// channel exactly.
double NodeGlyph::pick_radius() const {
    const GraphicCanvas* c = inq_canvas();
    return c != nullptr ? std::sqrt(c->inq_pick_tolerance_squared()) : 0.0;
}

// Starts from the box with its channels, adds 5 around a collapsed group, moves it to the glyph's
// position and adds room for wire end markers when there is a canvas to size them.
void NodeGlyph::recompute_bounds() {
    QORRectangle r = sgraph::channel_box_rect(*node_);
    if (sgraph::is_collapsed_group(*node_)) r.inflate(5.0);
    r.translate(position_);
    if (const GraphicCanvas* c = inq_canvas()) r.inflate(display_marker_for_type(3).inq_size(*c));
    bounds() = r;
}

void NodeGlyph::attached() { relayout(); }

void NodeGlyph::relayout() {
    body_->attach(inq_canvas());
    // The layout sets the box's extents, which the bounds follow.
    recompute_bounds();
    after_move();
}

// For a node whose position was changed elsewhere. Wires are updated last because they read this
// glyph's position.
void NodeGlyph::follow_node() {
    sync_position();
    body_->follow_glyph();
    recompute_bounds();
    after_move();
}

// The area to repaint after an edit: this node, the wires of its direct neighbours, and the nodes
// at the ends of those. Its own wires come in through the neighbours.
QORRectangle NodeGlyph::inq_bounds_rect() const {
    QORRectangle r = const_cast<NodeGlyph*>(this)->bounds();
    QORLinkedList* up = node_->upstream_direct();
    QORLinkedList* down = node_->downstream_direct();
    for (QORLinkedList* list : {up, down}) {
        ListWalker w(*list);
        while (w.next() != nullptr) unite_wires_of(*static_cast<CNode*>(w.current()), r);
    }
    // The node hands out freshly made lists, which have to be deleted here.
    delete up;
    delete down;
    return r;
}

void NodeGlyph::draw_on(GraphicCanvasPainter& painter) {
    clear_moved();
    // A position read from a file may not be a number: nothing to draw then.
    const bool placed = std::isfinite(position_.x) && std::isfinite(position_.y);
    if (placed && painter.drawing_area().overlaps(bounds())) body_->draw(painter, highlighted());
    // The wire being pulled is drawn even when the node itself is outside the painted area, since
    // it may reach far from the box.
    if (connection_drag_ != nullptr && !highlighted()) connection_drag_->draw(painter);
}

bool NodeGlyph::editable() const {
    const CNodeGraph* g = node_->graph();
    return g != nullptr && !g->read_only() && (manager() == nullptr || !manager()->graph_locked());
}

// False means no channel was hit. True with pending_channel_ still null means the press belongs to
// a wire; true with it set means a new wire may start here.
bool NodeGlyph::press_channel(CNodeChannelSet* set, const Vector2& local) {
    const int i = channel_at(set, local);
    if (i < 0) return false;
    // Near the end of a wire on the channel the press is the wire's: it
    // pulls that wire rather than starting one.
    const CNodeChannel* c = set->channel(i);
    const double r = pick_radius();
    for (int a = 0; a < c->connection_count(); ++a)
        if ((c->wire_end(a, false) - local).length_squared() <= r * r) return true;
    pending_channel_ = set->channel(i);
    // An input takes the new wire at the gap under the pointer, an output after its last one: with
    // two wires already there the index is 2.
    pending_index_ = pending_channel_->is_input() ? pending_channel_->insert_index_at(local)
                                                  : pending_channel_->connection_count();
    return true;
}

int NodeGlyph::mouse_down(const GraphicEvent& e) {
    // Left-over state from an earlier press would make drag_start and drop act on the wrong
    // channel.
    pending_channel_ = nullptr;
    pending_index_ = 0;
    click_pending_ = false;
    const Vector2 local = e.position - position_;
    const CNodeGraph* g = node_->graph();
    if (editable()) {
        const CNodeChannel* out0 = node_->output_channel(0);
        // In a tree an output takes one wire: a connected one starts none.
        const bool output_free = g != nullptr && (!g->single_output_connection() || out0 == nullptr ||
                                                  out0->connection_count() == 0);
        // Outputs are tried before inputs, and inputs just when no output was hit.
        bool hit = sgraph::visible_output_count(*node_) > 0 && output_free && press_channel(node_->outputs(), local);
        if (!hit && sgraph::visible_input_count(*node_) > 0 && !sgraph::is_class(*node_, "CNodeUniversalReceiver"))
            hit = press_channel(node_->inputs(), local);
        // A channel hit near a wire end leaves the press to the wire.
        if (hit && pending_channel_ == nullptr) return kPressMissed;
    }
    if (pending_channel_ != nullptr) {
        // Until the release says whether it was a click, the node keeps its selection.
        click_pending_ = true;
        return kPressChannel;
    }
    // Handles are tried after the channels and before the box. In a graph that cannot be edited
    // the press falls through to the box, so the node can still be selected.
    const int handle = editable() ? body_->resize_handle_at(local) : 0;
    if (handle == 1 || handle == 2) {
        body_->set_resize_mode(handle);
        return kPressResize;
    }
    QORRectangle box = node_->box_rect();
    box.translate(position_);
    return box.contains(e.position) ? kPressBox : kPressMissed;
}

// Builds the drag object for the press that mouse_down recorded. For a plain move there is none,
// and drag and drop take that absence as the sign of a move.
Vector2 NodeGlyph::drag_start(const Vector2& p) {
    if (pending_channel_ != nullptr) {
        click_pending_ = true;
        // The index refers to a wire that does not exist yet, so wire_end is asked with true,
        // unlike the calls for existing wires.
        const Vector2 start = pending_channel_->wire_end(pending_index_, true) + node_->position();
        delete connection_drag_;
        // Both ends start at the same point, and the null connection marks a new wire, where
        // pulling an existing one passes that connection.
        connection_drag_ = new ConnectionDrag(manager(), pending_channel_, start, start, nullptr);
        return start;
    }
    if (body_->is_resizing()) {
        delete resize_drag_;
        resize_drag_ = new NodeResizeDrag(manager(), body_);
        return p;
    }
    // A move: where the node sits in nested graphs, when it is not the top one.
    const QORString path = node_->path();
    if (!path.is_empty() && manager() != nullptr) manager()->show_status(QORMessage("scenegraph/Path", path));
    return p;
}

// Read from the user's settings, with 10 when nothing is set.
double NodeGlyph::channel_select_tolerance() {
    return defaults_double(QORString("ChannelSelectTolerance"), 10.0);
}

void NodeGlyph::drag(SceneGraphSelectTool& tool) {
    if (connection_drag_ != nullptr) {
        const double t = channel_select_tolerance();
        // Until the pointer has gone farther than the tolerance, the press is still a click. With
        // 10, an offset of (6, 7) gives 85 and stays one, while (8, 7) gives 113 and starts the
        // pull. Coming back inside does not make it a click again.
        if (tool.drag_offset().length_squared() > t * t) click_pending_ = false;
        if (!click_pending_) {
            connection_drag_->drag(tool);
            damage();
        }
    } else if (resize_drag_ != nullptr) {
        resize_drag_->drag(tool);
        tool.set_cursor_state(kCursorResize);
    } else {
        const QORRectangle before = bounds();
        // Snapping starts from the node's position, which does not change during the drag, so
        // rounding does not add up from step to step.
        move_to(tool.snapped_drag_position(node_->position()));
        // connection_under also puts its reason for a refusal in the status line, so the user sees
        // it while still dragging.
        tool.set_cursor_state(connection_under(position_) != nullptr ? kCursorEmpty : kCursorArrow);
        if (manager() != nullptr) manager()->update_window();
        after_move();
        damage_rect(before.united(bounds()));
    }
    after_move();
}

// Extending flips the one channel. A plain click marks it alone, and on a channel already marked
// changes nothing. Needs pending_channel_ to be set.
void NodeGlyph::toggle_mark(bool extend) {
    CNodeChannel* c = pending_channel_;
    const bool was = c->marked();
    if (extend) {
        c->set_marked(!was);
    } else if (!was) {
        // The window's only marked channel: every node glyph of the canvas
        // clears its marks first.
        if (GraphicCanvas* canvas = inq_canvas())
            for (DisplayGraphic* d = canvas->inq_display_list().first(); d != nullptr; d = d->next())
                if (auto* g = dynamic_cast<NodeGlyph*>(d)) g->clear_channel_marks();
        // Set after the sweep, which reaches this glyph too and would wipe the mark.
        c->set_marked(true);
    }
    if (c->marked() != was) {
        CNodeGraph* g = node_->graph();
        // Frames are reported as changed just when the mark really changed and the node feeds the
        // output.
        if (g != nullptr && g->is_upstream_of_output(node_)) g->notify_frames_changed(true);
    }
    damage();
}

// Makes the wire if the pull ended on an accepted channel, and otherwise returns an empty area.
BoundRect NodeGlyph::make_dragged_connection() {
    BoundRect r;
    CNodeChannel* t = connection_drag_->target_channel();
    if (t == nullptr || !connection_drag_->accepted()) return r;
    // Asked before the change is built, so a refusal leaves no wire behind.
    for (CNodeChannel* c : {pending_channel_, t})
        if (sgraph::is_macro_channel(*c) && !confirm_split_macro(c)) return r;
    const int slot = connection_drag_->target_slot();
    // A wire can be pulled from either side, so the two channels are sorted here. Pulling from
    // input slot 1 to output slot 0 gives output slot 0 and input slot 1.
    CNodeChannel* output = t->is_input() ? pending_channel_ : t;
    CNodeChannel* input = t->is_input() ? t : pending_channel_;
    const int output_slot = t->is_input() ? pending_index_ : slot;
    const int input_slot = t->is_input() ? slot : pending_index_;
    auto* change = new ConnectionChange(manager(), output, output_slot, input, input_slot, true, true);
    change->toggle();
    CNodeGraph* g = node_->graph();
    if (g == nullptr) {
        delete change;
        return r;
    }
    g->add_change(change);
    // Measured after the toggle, so that the new wire can be included.
    r.unite(BoundRect(inq_bounds_rect()));
    if (NodeGlyph* other = glyph_of(t->node())) r.unite(BoundRect(other->inq_bounds_rect()));
    if (auto_layout_enabled()) manager()->auto_layout();
    g->commit_changes(QORMessage("scenegraph/UndoMakeConnection").text);
    return r;
}

// Finishes the press in a fixed order: a click toggles the mark, then a wire, a resize, a splice
// or a move is handled, the first that applies. The returned area unites the surroundings from
// before and after the edit.
BoundRect NodeGlyph::drop(SceneGraphSelectTool& tool) {
    BoundRect area(inq_bounds_rect());
    CNodeGraph* g = node_->graph();
    if (click_pending_ && pending_channel_ != nullptr) toggle_mark(tool.extend_selection());
    click_pending_ = false;
    if (connection_drag_ != nullptr) {
        area.unite(make_dragged_connection());
        delete connection_drag_;
        connection_drag_ = nullptr;
        damage();
    } else if (resize_drag_ != nullptr) {
        const double extent = body_->x_extent();
        const double start = resize_drag_->start_extent();
        delete resize_drag_;
        resize_drag_ = nullptr;
        // The change records the extent before the drag for its undo.
        const Vector2 at = position_;
        set_requested_extent(start);
        position_ = at;
        auto* change = new NodeResizeChange(this, at, extent);
        change->toggle();
        if (g != nullptr) {
            g->add_change(change);
            g->commit_changes(QORMessage("scenegraph/UndoResizeNode").text);
        } else {
            delete change;
        }
    } else if (CNodeConnection* w = connection_under(position_)) {
        area.unite(insert_into_connection(w));
        if (g != nullptr) g->commit_changes(QORMessage("scenegraph/UndoInsertNode").text);
    } else if ((position_ - node_->position()).length_squared() > 1e-40) {
        auto* change = new NodeMoveChange(this, position_);
        change->toggle();
        if (g != nullptr) {
            g->add_change(change);
            // The select tool commits the moves of all dragged nodes under this name.
            g->set_default_message(QORMessage("scenegraph/UndoMoveNodes").text);
        } else {
            delete change;
        }
        recompute_bounds();
    }
    // The pending channel is cleared after make_dragged_connection and toggle_mark have used it.
    pending_channel_ = nullptr;
    pending_index_ = 0;
    area.unite(BoundRect(inq_bounds_rect()));
    return area;
}

namespace {

bool has_any_connection(const CNode& n) {
    QORLinkedList list(false);
    n.input_connections(list);
    n.output_connections(list);
    return list.count() > 0;
}

// Whether the node's output 0 and input 0 may be spliced into the wire:
// 0, or the graph's refusal code.
int check_insertion(CNodeGraph& g, CNodeConnection* w, CNodeChannel* in0, CNodeChannel* out0) {
    // The wire is passed along as the one to be replaced. The second half, from the node's output
    // to the old target, is checked just if the first passes.
    const int first = CNodeGraph::check_connect(g, w->source(), in0, w);
    return first != 0 ? first : CNodeGraph::check_reconnect(g, w, out0, w->target());
}

}  // namespace

// Going through outputs meets each wire once, at its source. The first wire within the tolerance
// is returned, which need not be the nearest.
CNodeConnection* NodeGlyph::find_wire_near(const CNodeGraph& graph, const Vector2& p, double tolerance) {
    ListWalker n(graph.nodes());
    while (n.next() != nullptr) {
        const CNode* node = static_cast<CNode*>(n.current());
        const CNodeChannelSet* outs = node->outputs();
        for (int i = 0; outs != nullptr && i < outs->count(); ++i) {
            ListWalker w(outs->channel(i)->connections());
            while (w.next() != nullptr) {
                auto* c = static_cast<CNodeConnection*>(w.current());
                auto* wire = dynamic_cast<ConnectionGlyph*>(static_cast<DisplayGraphic*>(c->graph_glyph()));
                if (wire == nullptr || wire->is_hidden() || !wire->near(p, tolerance)) continue;
                const NodeGlyph* a = glyph_of(c->source()->node());
                const NodeGlyph* b = glyph_of(c->target()->node());
                // A point over the node at either end counts as being on that node, so dropping
                // there does not splice the wire.
                if ((a != nullptr && const_cast<NodeGlyph*>(a)->bounds().contains(p)) ||
                    (b != nullptr && const_cast<NodeGlyph*>(b)->bounds().contains(p)))
                    continue;
                return c;
            }
        }
    }
    return nullptr;
}

// A wire may come back together with a non-zero code, meaning that it was found but the graph
// refuses the splice; callers must look at both. The code stays -1 when no check was made.
CNodeConnection* NodeGlyph::insertable_wire(const CNode& node, const Vector2& p, double pick_radius, int& code) {
    code = -1;
    CNodeGraph* g = node.graph();
    // A node that has any wire is not spliced in again, so moving a connected node across a wire
    // leaves that wire alone.
    if (g == nullptr || has_any_connection(node)) return nullptr;
    // The reach is five times the normal pick radius: a radius of 5 finds wires up to 25 away.
    CNodeConnection* w = find_wire_near(*g, p, 5 * pick_radius);
    if (w == nullptr) return nullptr;
    CNodeChannel* in0 = sgraph::visible_input_count(node) > 0 ? node.input_channel(0) : nullptr;
    CNodeChannel* out0 = sgraph::visible_output_count(node) > 0 ? node.output_channel(0) : nullptr;
    // A splice needs a visible input and a visible output, since both halves of the wire end on
    // this node.
    if (in0 == nullptr || out0 == nullptr) return nullptr;
    const CNode* target = w->target() != nullptr ? w->target()->node() : nullptr;
    if (target != nullptr && sgraph::is_class(*target, "CNodeUniversalReceiver")) return nullptr;
    code = check_insertion(*g, w, in0, out0);
    return w;
}

// Returns the wire just when the splice is allowed. As a side effect it shows the reason for a
// refusal, or a notice that a macro would be split; other codes are refused without a message.
CNodeConnection* NodeGlyph::connection_under(const Vector2& p) {
    int code = -1;
    CNodeConnection* w = insertable_wire(*node_, p, pick_radius(), code);
    if (w == nullptr) return nullptr;
    const char* refusal = nullptr;
    switch (code) {
    case 0: {
        const bool macro = (w->source() != nullptr && sgraph::is_macro_channel(*w->source())) ||
                           (w->target() != nullptr && sgraph::is_macro_channel(*w->target()));
        if (macro && manager() != nullptr) manager()->show_status(QORMessage("scenegraph/SplitMacro"));
        return w;
    }
    case kDAGLoop: refusal = "scenegraph/NoLoops"; break;
    case kDAGMultipleConnections: refusal = "scenegraph/NoMultipleCons"; break;
    case kDAGIncompatibleTypes: refusal = "scenegraph/IncompatibleDataTypes"; break;
    case kDAGSingleOutputConnection: refusal = "scenegraph/NotATree"; break;
    default: break;
    }
    if (refusal != nullptr && manager() != nullptr) manager()->show_status(QORMessage(refusal));
    return nullptr;
}

// The same test without a glyph and without status messages, with the reach taken from the given
// canvas.
CNodeConnection* NodeGlyph::find_insertable_connection(const CNode& node, const Vector2& p, const GraphicCanvas& canvas) {
    int code = -1;
    CNodeConnection* w = insertable_wire(node, p, std::sqrt(canvas.inq_pick_tolerance_squared()), code);
    return code == 0 ? w : nullptr;
}

// Replaces one wire by two and files the node's move with them. With the wire running from slot 2
// to slot 1, it is broken, slot 2 is joined to this node's input, and this node's output to slot
// 1, so neighbouring wires keep their order. Nothing is committed here; the caller names the undo
// step.
BoundRect NodeGlyph::insert_into_connection(CNodeConnection* w) {
    BoundRect r;
    CNodeGraph* g = node_->graph();
    if (g == nullptr || w == nullptr) return r;
    CNodeChannel* s = w->source();
    CNodeChannel* t = w->target();
    // Both slots are read before the first change, which takes the wire out of its channels; w is
    // not used after that.
    const int si = s->index_of_connection(w);
    const int ti = t->index_of_connection(w);
    auto file = [&](Change* c) {
        c->toggle();
        g->add_change(c);
    };
    file(new ConnectionChange(manager(), s, si, t, ti, false, false));
    r.unite(ConnectionGlyph::channel_wires_extent(t));
    file(new ConnectionChange(manager(), s, si, node_->input_channel(0), 0, true, true));
    r.unite(ConnectionGlyph::channel_wires_extent(s));
    file(new ConnectionChange(manager(), node_->output_channel(0), 0, t, ti, true, false));
    r.unite(ConnectionGlyph::channel_wires_extent(t));
    file(new NodeMoveChange(this, position_));
    if (auto_layout_enabled()) manager()->auto_layout();
    recompute_bounds();
    r.unite(BoundRect(inq_bounds_rect()));
    return r;
}

bool NodeGlyph::confirm_split_macro(CNodeChannel* channel) {
    // Only answer 1 goes ahead; any other leaves the macro whole. On going ahead the macro is
    // split at once, before the caller files its wire change.
    if (alert_choice3(QORMessage("scenegraph/SplitMacro"), QORMessage("base/Alert"), QORMessage("base/OK"),
                      QORMessage("base/Cancel")) != 1)
        return false;
    if (NodeGlyph* g = channel != nullptr ? glyph_of(channel->node()) : nullptr) g->split_macro();
    return true;
}

// The band must enclose the whole box, while channels and markers outside it do not count.
bool NodeGlyph::hit(const QORRectangle& band) const {
    QORRectangle box = node_->box_rect();
    box.translate(position_);
    return band.contains_rect(box);
}

bool NodeGlyph::is_selected() const { return node_->is_selected(); }

void NodeGlyph::set_selected(bool s) {
    // keep_selected_ blocks deselecting alone, whereas a pending channel click blocks changes both
    // ways until drop has settled it.
    if (!s && keep_selected_) return;
    if (s == is_selected() || click_pending_) return;
    // The node is updated first, so that the canvas, the hooks and the graph's listeners find the
    // new state when they ask.
    node_->set_selected(s);
    if (s) {
        select_on(inq_canvas(), this);
        on_selected();
    } else {
        deselect_on(inq_canvas(), this);
        on_deselected();
    }
    damage();
    if (CNodeGraph* g = node_->graph()) g->selection_changed();
}

void NodeGlyph::set_selected_with_upstream(bool s) {
    set_selected(s);
    QORLinkedList* up = node_->upstream_nodes(false, true);
    ListWalker w(*up);
    while (w.next() != nullptr) {
        if (NodeGlyph* g = glyph_of(static_cast<CNode*>(w.current()))) g->set_selected(s);
    }
    delete up;
    recompute_bounds();
}

BoundRect NodeGlyph::toggle_selection_with_upstream() {
    // The whole upstream takes the opposite of this node's state; nodes in it that differed are
    // brought into line, not flipped one by one.
    set_selected_with_upstream(!is_selected());
    return BoundRect();
}

// The index of the first channel within pick radius, or -1. The box itself comes first, so a point
// inside it selects the node even where a widened channel overlaps. With a radius of 5, a channel
// from x 10 to 20 is hit from 5 to 25.
int NodeGlyph::channel_at(const CNodeChannelSet* set, const Vector2& local) const {
    if (node_->box_rect().contains(local)) return -1;
    if (set == nullptr || set->count() == 0 || set->owner() == nullptr || sgraph::is_hidden(*set->owner())) return -1;
    const double r = pick_radius();
    for (int i = 0; i < set->count(); ++i) {
        QORRectangle c = set->channel(i)->rect();
        c.inflate(r);
        if (c.contains(local)) return i;
    }
    return -1;
}

int NodeGlyph::cursor_for(const GraphicEvent& e) {
    int code = kCursorArrow;
    if (e.kind == GraphicEvent::kMove) {
        const Vector2 local = e.position - position_;
        if ((sgraph::visible_input_count(*node_) > 0 && channel_at(node_->inputs(), local) >= 0) ||
            (sgraph::visible_output_count(*node_) > 0 && channel_at(node_->outputs(), local) >= 0)) {
            code = kCursorChannel;
        }
        // A resize handle takes precedence over a channel at the same spot, and a running resize
        // keeps its cursor for events other than moves.
        if (body_->resize_handle_at(local) != 0) code = kCursorResize;
    }
    if (resize_drag_ != nullptr) code = kCursorResize;
    return code;
}

QORMessage NodeGlyph::tooltip(const GraphicEvent& e) {
    const Vector2 local = e.position - position_;
    // Returned as it is when neither a channel nor the box lies under the pointer.
    QORMessage m(nullptr);
    bool channel = false;
    auto channel_message = [&](const MessageText& name) {
        channel = true;
        m = name.is_empty() ? QORMessage("scenegraph/Channel") : QORMessage("scenegraph/ChannelNamed", name);
    };
    if (sgraph::visible_input_count(*node_) > 0) {
        const int c = channel_at(node_->inputs(), local);
        if (c >= 0) channel_message(node_->input_channel_label(c));
    }
    if (node_->outputs() != nullptr && node_->outputs()->count() > 0) {
        const int c = channel_at(node_->outputs(), local);
        // Outputs are looked at last, so an output's label replaces an input's where both are in
        // reach.
        if (c >= 0) channel_message(node_->output_channel_label(c));
    }
    if (channel || !node_->box_rect().contains(local)) return m;
    const QORString title = body_->display_title();
    const QORString name = node_->name();
    const bool macro = sgraph::has_macro_channel(*node_);
    // A node still called by its class's menu name shows the title alone, since the name would add
    // nothing.
    if (name == sgraph::class_menu_name(*node_)) {
        return QORMessage(macro ? "scenegraph/MacroNode" : "scenegraph/Node", MessageText(title));
    }
    return QORMessage(macro ? "scenegraph/MacroNodeNamed" : "scenegraph/NodeNamed", MessageText(title),
                      MessageText(name));
}

void NodeGlyph::after_move() {
    // While a wire is being pulled from this node, the node stays in place and its wires need no
    // update.
    if (connection_drag_ == nullptr) {
        QORLinkedList list(false);
        node_->input_connections(list);
        node_->output_connections(list);
        ListWalker w(list);
        while (w.next() != nullptr) {
            if (auto* g = dynamic_cast<SceneGraphGlyph*>(wire_glyph(static_cast<CNodeConnection*>(w.current()))))
                g->after_move();
        }
    }
    SceneGraphGlyph::after_move();
}

void NodeGlyph::set_highlight(GraphicCanvasPainter& painter, bool h) {
    // Set before drawing, because draw_on reads the flag for the body and to leave out the pulled
    // wire.
    set_highlighted(h);
    draw_on(painter);
}

bool NodeGlyph::is_hidden() const { return sgraph::is_hidden(*node_); }

// Acts on a changed name alone, by comparing it with the one last shown.
void NodeGlyph::update() {
    const QORString name = node_->name();
    if (name == shown_name_) return;
    recompute_bounds();
    damage();
    if (auto_layout_enabled()) {
        manager()->auto_layout();
        // Auto layout can move other nodes as well, so the whole canvas is repainted.
        if (GraphicCanvas* c = inq_canvas()) c->damage();
    }
    shown_name_ = name;
}

void NodeGlyph::clear_channel_marks() {
    bool any = false;
    for (CNodeChannelSet* set : {node_->inputs(), node_->outputs()}) {
        if (set == nullptr) continue;
        for (int i = 0; i < set->count(); ++i) {
            // Each mark is noted before it is cleared; with none set there is no repaint and no
            // frame notice.
            any = any || set->channel(i)->marked();
            set->channel(i)->set_marked(false);
        }
    }
    if (!any) return;
    damage();
    if (CNodeGraph* g = node_->graph(); g != nullptr && g->is_upstream_of_output(node_)) g->notify_frames_changed(true);
}

bool NodeGlyph::auto_layout_enabled() const { return manager() != nullptr && manager()->auto_layout_enabled(); }

double NodeGlyph::body_extent() const { return body_->x_extent(); }

void NodeGlyph::set_requested_extent(double x) {
    body_->set_requested_x_extent(x);
    // The body is laid out again with the requested extent first, since the bounds are computed
    // from the result.
    body_->attach(inq_canvas());
    recompute_bounds();
}

// Moves the glyph alone; the node keeps its old position, which drop compares against to tell
// whether a move took place.
void NodeGlyph::move_to(const Vector2& p) {
    position_ = p;
    recompute_bounds();
}

// Scrolls each axis separately, and leaves an axis alone where the node's position is already in
// the window.
void NodeGlyph::bring_into_view() {
    GraphicCanvas* c = inq_canvas();
    if (c == nullptr) return;
    const QORRectangle w = c->inq_world_rect();
    const Vector2 centre = w.centre();
    QORRectangle a = manager() != nullptr ? manager()->graph_extent().rect() : bounds();
    a.inflate(body_extent());
    auto shift = [](double centre_shift, double p, double wmin, double wmax, double amin, double amax) {
        // Chooses the smaller of two shifts: bringing the graph's edge to the window's edge, or
        // centring the node. With a window from 0 to 100 and the node at 130, a graph ending at
        // 150 gives -50 against -80, so -50 is used. Ending at 400 it gives -300, and the node is
        // centred.
        const double e = p < wmin ? wmin - amin : p > wmax ? wmax - amax : 0.0;
        return e * e < centre_shift * centre_shift ? e : centre_shift;
    };
    const double dx = shift(centre.x - position_.x, position_.x, w.min_x(), w.max_x(), a.min_x(), a.max_x());
    const double dy = shift(centre.y - position_.y, position_.y, w.min_y(), w.max_y(), a.min_y(), a.max_y());
    const Vector2 o = c->inq_origin();
    // The origin moves against the shift, so a shift of -50 adds 50 to it.
    c->set_origin(o.x - dx, o.y - dy);
    damage();
}

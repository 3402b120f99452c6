#include "NodeGlyph.h"

#include <cmath>

#include "CNode.h"
#include "CNodeChannel.h"
#include "CNodeGraph.h"
#include "ConnectionDrag.h"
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

namespace {

class PlainNodeGlyphFactory : public NodeGlyphFactory {
public:
    NodeGlyph* make(CNode* node, SceneGraphGlyphManager* manager) override { return new NodeGlyph(node, manager); }
};

class PlainNodeBodyFactory : public NodeGlyphBodyFactory {
public:
    NodeGlyphBody* make(NodeGlyph* glyph) override { return new NodeGlyphBody(glyph); }
};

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

void unite_wires_of(const CNode& n, QORRectangle& r) {
    QORLinkedList list(false);
    n.input_connections(list);
    n.output_connections(list);
    ListWalker w(list);
    while (w.next() != nullptr) {
        auto* c = static_cast<CNodeConnection*>(w.current());
        if (DisplayGraphic* g = wire_glyph(c)) r.unite(g->bounds());
        const CNodeChannel* far = c->source() != nullptr && c->source()->node() == &n ? c->target() : c->source();
        if (NodeGlyph* g = glyph_of(far != nullptr ? far->node() : nullptr)) r.unite(g->bounds());
    }
}

}  // namespace

int NodeGlyph::static_kind_id() { return scene_graph_kind_id<NodeGlyph>(); }

NodeGlyph::NodeGlyph(CNode* node, SceneGraphGlyphManager* manager) : SceneGraphGlyph(manager), node_(node) {
    node_->set_graph_glyph(this);
    sync_position();
    body_ = make_node_body(QORString(node_->class_name()), this);
    if (body_ == nullptr) body_ = new NodeGlyphBody(this);
}

NodeGlyph::~NodeGlyph() {
    if (node_->graph_glyph() == this) node_->set_graph_glyph(nullptr);
    delete connection_drag_;
    delete resize_drag_;
    delete body_;
}

void NodeGlyph::sync_position() { position_ = node_->position(); }

double NodeGlyph::pick_radius() const {
    const GraphicCanvas* c = inq_canvas();
    return c != nullptr ? std::sqrt(c->inq_pick_tolerance_squared()) : 0.0;
}

void NodeGlyph::recompute_bounds() {
    QORRectangle r = sgraph::channel_box_rect(*node_);
    if (sgraph::is_collapsed_group(*node_)) r.inflate(5.0);
    r.translate(position_);
    if (const GraphicCanvas* c = inq_canvas()) r.inflate(display_marker_for_type(3).inq_size(*c));
    bounds() = r;
}

void NodeGlyph::attached() {
    recompute_bounds();
    relayout();
}

void NodeGlyph::relayout() {
    body_->attach(inq_canvas());
    // The layout sets the box's extents, which the bounds follow.
    recompute_bounds();
    after_move();
}

QORRectangle NodeGlyph::inq_bounds_rect() const {
    QORRectangle r = const_cast<NodeGlyph*>(this)->bounds();
    QORLinkedList* up = node_->upstream_direct();
    QORLinkedList* down = node_->downstream_direct();
    for (QORLinkedList* list : {up, down}) {
        ListWalker w(*list);
        while (w.next() != nullptr) unite_wires_of(*static_cast<CNode*>(w.current()), r);
    }
    delete up;
    delete down;
    return r;
}

void NodeGlyph::draw_on(GraphicCanvasPainter& painter) {
    clear_moved();
    // A position read from a file may not be a number: nothing to draw then.
    const bool placed = std::isfinite(position_.x) && std::isfinite(position_.y);
    if (placed && painter.drawing_area().overlaps(bounds())) body_->draw(painter, highlighted());
    if (connection_drag_ != nullptr && !highlighted()) connection_drag_->draw(painter);
}

int NodeGlyph::mouse_down(const GraphicEvent& e) {
    pending_channel_ = nullptr;
    click_pending_ = false;
    const Vector2 local = e.position - position_;
    // No wire starts at a channel of a graph that cannot be edited.
    const bool editable = manager() == nullptr || !manager()->graph_locked();
    for (CNodeChannelSet* set : {node_->inputs(), node_->outputs()}) {
        if (!editable) break;
        const int i = channel_at(set, local);
        if (i >= 0) {
            pending_channel_ = set->channel(i);
            pending_index_ = pending_channel_->insert_index_at(local);
            click_pending_ = true;
            return 2;
        }
    }
    QORRectangle box = node_->box_rect();
    box.translate(position_);
    return box.contains(e.position) ? 1 : 0;
}

Vector2 NodeGlyph::drag_start(const Vector2& p) {
    click_pending_ = false;
    return p;
}

void NodeGlyph::drag(SceneGraphSelectTool& tool) {
    const QORRectangle before = bounds();
    move_to(tool.snapped_drag_position(node_->position()));
    after_move();
    damage_rect(before.united(bounds()));
}

BoundRect NodeGlyph::drop(SceneGraphSelectTool&) {
    BoundRect area(inq_bounds_rect());
    if ((position_ - node_->position()).length_squared() > 0.0) {
        auto* change = new NodeMoveChange(this, position_);
        change->toggle();
        if (CNodeGraph* g = node_->graph()) {
            g->add_change(change);
            // The select tool commits the moves of all dragged nodes under this name.
            g->set_default_message(QORMessage("scenegraph/UndoMoveNodes").text);
        } else {
            delete change;
        }
    }
    area.unite(BoundRect(inq_bounds_rect()));
    return area;
}

bool NodeGlyph::hit(const QORRectangle& band) const {
    QORRectangle box = node_->box_rect();
    box.translate(position_);
    return band.contains_rect(box);
}

bool NodeGlyph::is_selected() const { return node_->is_selected(); }

void NodeGlyph::set_selected(bool s) {
    if (!s && keep_selected_) return;
    if (s == is_selected() || click_pending_) return;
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
    set_selected_with_upstream(!is_selected());
    return BoundRect();
}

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
        if (body_->resize_handle_at(local) != 0) code = kCursorResize;
    }
    if (resize_drag_ != nullptr) code = kCursorResize;
    return code;
}

QORMessage NodeGlyph::tooltip(const GraphicEvent& e) {
    const Vector2 local = e.position - position_;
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
        if (c >= 0) channel_message(node_->output_channel_label(c));
    }
    if (channel || !node_->box_rect().contains(local)) return m;
    const QORString title = body_->display_title();
    const QORString name = node_->name();
    const bool macro = sgraph::has_macro_channel(*node_);
    if (name == sgraph::class_menu_name(*node_)) {
        return QORMessage(macro ? "scenegraph/MacroNode" : "scenegraph/Node", MessageText(title));
    }
    return QORMessage(macro ? "scenegraph/MacroNodeNamed" : "scenegraph/NodeNamed", MessageText(title),
                      MessageText(name));
}

void NodeGlyph::after_move() {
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
    set_highlighted(h);
    draw_on(painter);
}

bool NodeGlyph::is_hidden() const { return sgraph::is_hidden(*node_); }

void NodeGlyph::update() {
    const QORString name = node_->name();
    if (name == shown_name_) return;
    recompute_bounds();
    damage();
    if (auto_layout_enabled()) {
        manager()->auto_layout();
        if (GraphicCanvas* c = inq_canvas()) c->damage();
    }
    shown_name_ = name;
}

void NodeGlyph::clear_channel_marks() {
    bool any = false;
    for (CNodeChannelSet* set : {node_->inputs(), node_->outputs()}) {
        if (set == nullptr) continue;
        for (int i = 0; i < set->count(); ++i) {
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
    body_->attach(inq_canvas());
    recompute_bounds();
}

void NodeGlyph::move_to(const Vector2& p) {
    position_ = p;
    recompute_bounds();
}

void NodeGlyph::bring_into_view() {
    GraphicCanvas* c = inq_canvas();
    if (c == nullptr) return;
    const QORRectangle w = c->inq_world_rect();
    const Vector2 centre = w.centre();
    QORRectangle a = manager() != nullptr ? manager()->graph_extent().rect() : bounds();
    a.inflate(body_extent());
    auto shift = [](double centre_shift, double p, double wmin, double wmax, double amin, double amax) {
        const double e = p < wmin ? wmin - amin : p > wmax ? wmax - amax : 0.0;
        return e * e < centre_shift * centre_shift ? e : centre_shift;
    };
    const double dx = shift(centre.x - position_.x, position_.x, w.min_x(), w.max_x(), a.min_x(), a.max_x());
    const double dy = shift(centre.y - position_.y, position_.y, w.min_y(), w.max_y(), a.min_y(), a.max_y());
    const Vector2 o = c->inq_origin();
    c->set_origin(o.x - dx, o.y - dy);
    damage();
}

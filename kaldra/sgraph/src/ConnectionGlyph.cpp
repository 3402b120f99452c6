/*
 * Draws one wire between two node channels and handles picking, selecting and pulling it. A
 * ConnectionGlyph owns four style objects and derives the one to use afresh from the state of the
 * two nodes, so the style may differ from one call to the next. The styles share the glyph's two
 * end points, which update_end_points takes from the channels and which must be refreshed whenever
 * a node moves. A pull runs through mouse_down, drag_start, drag and drop: the press records which
 * end was hit, drag_start builds a ConnectionDrag, and drop turns its result into a reroute or a
 * break that is toggled, filed with the graph and committed. The static helpers refresh or measure
 * all wires of a channel for other code.
 */
#include "ConnectionGlyph.h"

#include <algorithm>
#include <cmath>

#include "CNode.h"
#include "CNodeChannel.h"
#include "CNodeGraph.h"
#include "ConnectionDrag.h"
#include "DisplayMarker.h"
#include "GraphicCanvas.h"
#include "GraphicCanvasPainter.h"
#include "GraphicEvent.h"
#include "NodeGlyph.h"
#include "NodeGlyphBody.h"
#include "NodeQueries.h"
#include "SceneGraphChanges.h"
#include "SceneGraphGlyphManager.h"
#include "SceneGraphSelectTool.h"

namespace {

constexpr double kDragGrey = 2.0 / 3.0;
// One bit of the connection's state byte; set_selected masks it in and out so that the other bits
// survive.
constexpr unsigned char kConnectionSelected = 0x01;

NodeGlyph* glyph_of(const CNode* n) { return n != nullptr ? static_cast<NodeGlyph*>(n->graph_glyph()) : nullptr; }
ConnectionGlyph* wire_of(const CNodeConnection* c) {
    return c != nullptr ? static_cast<ConnectionGlyph*>(c->graph_glyph()) : nullptr;
}
CNode* node_of(const CNodeChannel* c) { return c != nullptr ? c->node() : nullptr; }
bool channel_in_macro(const CNodeChannel* c) { return c != nullptr && sgraph::is_macro_channel(*c); }

// A rectangle flat in one direction still counts. The drawing code takes a painter area without
// any extent to mean no clipping.
bool has_area(const QORRectangle& r) { return r.width() > 0.0 || r.height() > 0.0; }

Vector2 floored(const Vector2& p) { return {std::floor(p.x), std::floor(p.y)}; }

QORRectangle span_of(const Vector2& a, const Vector2& b, const GraphicCanvas* canvas) {
    // The corners are passed y before x: ends (10, 20) and (30, 5) give 5, 10, 20, 30. Taking the
    // minimum and maximum of each coordinate makes the result independent of the wire's direction.
    QORRectangle r(std::min(a.y, b.y), std::min(a.x, b.x), std::max(a.y, b.y), std::max(a.x, b.x));
    // Room for the end markers, whose size depends on the canvas; without a canvas the bare span
    // is returned.
    if (canvas != nullptr) r.inflate(display_marker_for_type(3).inq_size(*canvas));
    return r;
}

}  // namespace

// The drawing and pointer behaviour of one wire style; the glyph forwards to
// the style its nodes call for.
class ConnectionStyle {
public:
    explicit ConnectionStyle(ConnectionGlyph* glyph) : glyph_(glyph) {}
    virtual ~ConnectionStyle() = default;

    // An end can be pulled when its node's marker is larger than 1. The same test decides whether
    // draw shows a marker there, so what is shown and what can be grabbed agree. The connection
    // must not be null.
    bool target_end_grabbable() const {
        const CNode* n = node_of(glyph_->connection()->target());
        return n != nullptr && sgraph::connection_marker_size(*n) > 1.0;
    }
    bool source_end_grabbable() const {
        const CNode* n = node_of(glyph_->connection()->source());
        return n != nullptr && sgraph::connection_marker_size(*n) > 1.0;
    }
    // The result is relative to the node; update_end_points adds the position of the visible node
    // or group.
    virtual Vector2 end_point(const CNodeChannel*) const { return {}; }
    virtual void draw(GraphicCanvasPainter&) {}
    virtual int press(const GraphicEvent&) { return 0; }
    virtual Vector2 drag_start(const Vector2& p) { return p; }
    virtual void drag(SceneGraphSelectTool&) {}
    virtual BoundRect drop(SceneGraphSelectTool&) { return BoundRect(bounds()); }
    virtual bool is_selected() const { return false; }
    virtual void set_selected(bool) {}
    virtual int cursor_for(const GraphicEvent&) { return kCursorArrow; }
    // Switching on draws the wire in grey at the stored ends, switching off draws it at its
    // current ends. The caller must have run store_end_points before switching on, because
    // update_end_points overwrites the glyph's own pair here.
    virtual void set_highlight(GraphicCanvasPainter& painter, bool on) {
        dragging_ = on;
        glyph_->update_end_points();
        draw(painter);
    }
    // OrdinaryStyle is the one style that overrides this with false, so into-group and stub wires
    // also report themselves hidden although they are drawn. The search for a wire to splice a
    // node into skips them for that reason.
    virtual bool is_hidden() const { return true; }
    virtual QORRectangle bounds() const {
        return span_of(glyph_->source_end(), glyph_->target_end(), glyph_->inq_canvas());
    }
    void store_end_points() {
        start_ = glyph_->source_end();
        end_ = glyph_->target_end();
    }
    virtual bool cancel_drag() { return false; }

protected:
    // The pair to draw: the stored one while dragging.
    bool pick_ends(Vector2& a, Vector2& b) const {
        a = dragging_ ? start_ : glyph_->source_end();
        b = dragging_ ? end_ : glyph_->target_end();
        return dragging_;
    }
    QORColour faded_wire_colour() const {
        QORColour c = glyph_->colour();
        c.fade_to_white(glyph_->fade());
        return c;
    }
    // An empty drawing area passes, so the wire is drawn in full.
    bool overlaps(GraphicCanvasPainter& painter) const {
        return !has_area(painter.drawing_area()) || painter.drawing_area().intersects(glyph_->bounds());
    }

    ConnectionGlyph* glyph_;
    bool dragging_ = false;
    // Ends saved by store_end_points, in the same coordinates as the glyph's; pick_ends reads them
    // while dragging_ is set.
    Vector2 start_, end_;
};

namespace {

// Style 0: the wire that can be selected and whose ends can be dragged.
class OrdinaryStyle : public ConnectionStyle {
public:
    using ConnectionStyle::ConnectionStyle;

    // The wire's index on the channel selects its own attachment point, so several wires on one
    // channel can end at different places.
    Vector2 end_point(const CNodeChannel* channel) const override {
        CNodeConnection* c = glyph_->connection();
        return channel->wire_end(channel->index_of_connection(c), false);
    }

    void draw(GraphicCanvasPainter& painter) override {
        if (!overlaps(painter)) return;
        Vector2 a, b;
        // pick_ends has to stay on the left of the test: it fills a and b, and a short circuit
        // would leave them unset for a selected wire.
        if (pick_ends(a, b) || is_selected())
            painter.set_grey(kDragGrey);
        else
            painter.set_colour(glyph_->colour());
        painter.move_to_point(a);
        painter.line_to_point(b);
        painter.stroke_path();
        const int level = glyph_->manager()->view_level();
        GraphicCanvas* canvas = glyph_->inq_canvas();
        // Markers need a canvas and view level 1 or 2, and an end gets one just when it can be
        // grabbed.
        if ((level == 1 || level == 2) && canvas != nullptr) {
            const DisplayMarker& m = display_marker_for_type(3);
            if (source_end_grabbable()) m.draw(*canvas, a);
            if (target_end_grabbable()) m.draw(*canvas, b);
        }
    }

    // Returns 110 for a grabbed end, 111 for an end of a wire already selected, 100 for the rest
    // of the wire and 0 for a miss. The source end is tested first, so it wins where both ends are
    // in reach.
    int press(const GraphicEvent& e) override {
        grabbed_ = 0;
        const double tol2 = tolerance_squared();
        const Vector2& p = e.position;
        const CNodeGraph* graph = glyph_->manager()->graph();
        // With a single output connection per node the source end cannot be pulled; a press there
        // falls through to the target end and then to the wire as a whole.
        const bool tree = graph != nullptr && graph->single_output_connection();
        int code = 0;
        if (!tree && near_end(p, glyph_->source_end(), tol2) && source_end_grabbable()) {
            grabbed_ = 1;
            code = 110;
        } else if (near_end(p, glyph_->target_end(), tol2) && target_end_grabbable()) {
            grabbed_ = 2;
            code = 110;
        } else {
            code = p.distance_squared_to_segment(glyph_->source_end(), glyph_->target_end()) < tol2 ? 100 : 0;
        }
        if (code == 110 && is_selected()) code = 111;
        return code;
    }

    // The ConnectionDrag is anchored at the end that was not grabbed and starts its loose end at
    // the one that was. Grabbing the source end thus passes the target channel and target point
    // first. The anchored point is returned; with no end grabbed the press point comes back and no
    // drag exists.
    Vector2 drag_start(const Vector2& p) override {
        CNodeConnection* c = glyph_->connection();
        delete drag_;
        drag_ = nullptr;
        if (grabbed_ == 1) {
            drag_ = new ConnectionDrag(glyph_->manager(), c->target(), glyph_->target_end(), glyph_->source_end(), c);
            return glyph_->target_end();
        }
        if (grabbed_ == 2) {
            drag_ = new ConnectionDrag(glyph_->manager(), c->source(), glyph_->source_end(), glyph_->target_end(), c);
            return glyph_->source_end();
        }
        return p;
    }

    void drag(SceneGraphSelectTool& tool) override {
        if (drag_ == nullptr) return;
        // At view level 3 the loose end stays put unless the tool has snapping turned off.
        if (glyph_->manager()->view_level() == 3 && !tool.no_snap()) return;
        drag_->drag(tool);
    }

    // Ends the pull. A loose end accepted by a channel becomes a reroute, one with no accepted
    // channel breaks the wire, and one put back in its old place changes nothing.
    BoundRect drop(SceneGraphSelectTool&) override {
        BoundRect r(glyph_->bounds());
        // A drag object that never began dragging came from a plain press, so it is dropped before
        // the code below could read it as a break.
        if (drag_ != nullptr && !drag_->dragging()) {
            discard_drag();
            set_selected(false);
        }
        Change* change = nullptr;
        const char* step = nullptr;
        if (drag_ != nullptr) {
            CNodeConnection* c = glyph_->connection();
            CNodeChannel* S = c->source();
            CNodeChannel* T = c->target();
            // Slots are read while the wire is still in both channels; the change needs them to
            // locate it.
            const int s = S->index_of_connection(c);
            const int t = T->index_of_connection(c);
            CNodeChannel* F = drag_->accepted() ? drag_->target_channel() : nullptr;
            const int f = drag_->target_slot();
            SceneGraphGlyphManager* m = glyph_->manager();
            if (F != nullptr && grabbed_ == 1) {
                // Slots s and s + 1 of the same channel are the gaps on either side of the wire
                // itself. A wire at slot 2 released at 2 or 3 would stay where it is, so no undo
                // step is made.
                if (!(F == S && (f == s || f == s + 1))) {
                    split_macros();
                    change = new ConnectionRerouteChange(m, S, s, F, f, true);
                    step = "scenegraph/UndoChangeConnection";
                }
            } else if (F != nullptr && grabbed_ == 2) {
                if (!(F == T && (f == t || f == t + 1))) {
                    split_macros();
                    change = new ConnectionRerouteChange(m, T, t, F, f, true);
                    step = "scenegraph/UndoChangeConnection";
                    r.unite(ConnectionGlyph::channel_wires_extent(T));
                }
            } else if (F == nullptr && s >= 0 && t >= 0) {
                split_macros();
                change = new ConnectionChange(m, S, s, T, t, false, true);
                step = "scenegraph/UndoBreakConnection";
                // The area is gathered before the toggle, while the broken wire's glyph still
                // belongs to the channel and its bounds can be read.
                r.unite(ConnectionGlyph::channel_wires_extent(T));
                if (NodeGlyph* g = glyph_of(T->node())) r.unite(BoundRect(g->bounds()));
            }
            // The drag goes before the change is applied, since its target channel and slot have
            // been copied out by now.
            discard_drag();
        }
        grabbed_ = 0;
        glyph_->after_move();
        if (change != nullptr) {
            SceneGraphGlyphManager* m = glyph_->manager();
            CNodeGraph* graph = m->graph();
            // The manager and graph are fetched beforehand because toggling can take the
            // connection apart; after this call the glyph is not touched again.
            change->toggle();
            if (graph != nullptr) {
                // Filed changes belong to the graph; without a graph the change is deleted here.
                // Auto layout runs before the commit so that the positions it alters fall under
                // the same undo step.
                graph->add_change(change);
                if (m->auto_layout_enabled()) m->auto_layout();
                graph->commit_changes(QORMessage(step).text);
            } else {
                delete change;
            }
        }
        return r;
    }

    bool is_selected() const override {
        const CNodeConnection* c = glyph_->connection();
        return c != nullptr && (c->state() & kConnectionSelected) != 0;
    }
    void set_selected(bool s) override {
        CNodeConnection* c = glyph_->connection();
        // Returning when nothing changes keeps the canvas from being told twice about the same
        // selection.
        if (c == nullptr || s == is_selected()) return;
        c->set_state(static_cast<unsigned char>(s ? c->state() | kConnectionSelected
                                                  : c->state() & ~kConnectionSelected));
        if (GraphicCanvas* canvas = glyph_->inq_canvas()) {
            if (s)
                canvas->select(glyph_);
            else
                canvas->deselect(glyph_);
        }
        glyph_->damage();
    }

    // Reuses press for the hit test and restores grabbed_ afterwards, so that hovering does not
    // alter a pull in progress.
    int cursor_for(const GraphicEvent& e) override {
        const int saved = grabbed_;
        const int code = press(e);
        grabbed_ = saved;
        return code == 110 || code == 111 ? kCursorWireEnd : kCursorArrow;
    }

    // During a pull, on shows the wire in grey at its stored ends and off shows the ConnectionDrag
    // instead. An end that is grabbed but has no drag object yet draws nothing; an ungrabbed wire
    // follows its nodes as in the base class.
    void set_highlight(GraphicCanvasPainter& painter, bool on) override {
        dragging_ = on;
        if (drag_ != nullptr) {
            if (on)
                draw(painter);
            else
                drag_->draw(painter);
        } else if (grabbed_ == 0) {
            glyph_->update_end_points();
            draw(painter);
        }
    }

    bool is_hidden() const override { return false; }
    // Clears the drag, the grabbed end and the grey state together, so a later press starts from
    // nothing. Returns whether there was a pull to cancel.
    bool cancel_drag() override {
        if (drag_ == nullptr) return false;
        discard_drag();
        grabbed_ = 0;
        dragging_ = false;
        return true;
    }

    ~OrdinaryStyle() override { delete drag_; }

private:
    double tolerance_squared() const {
        const GraphicCanvas* c = glyph_->inq_canvas();
        // Without a canvas the reach is the root of 26, about 5.1 units.
        return c != nullptr ? c->inq_pick_tolerance_squared() : 26.0;
    }
    // The point must lie close to the wire and also near the given end. Where its projection falls
    // outside the segment, the distance to the end itself is used.
    bool near_end(const Vector2& p, const Vector2& end, double tol2) const {
        const Vector2& a = glyph_->source_end();
        const Vector2& b = glyph_->target_end();
        const double t = p.param_on_segment(a, b);
        const double d2 = (t < 0.0 || t > 1.0) ? (p - end).length_squared() : p.distance_squared_to_segment(a, b);
        if (d2 >= tol2) return false;
        const GraphicCanvas* c = glyph_->inq_canvas();
        const double scale = c != nullptr ? c->inq_scale() : 1.0;
        // The zone is capped at half the wire so that short wires keep both ends reachable. At
        // scale 1 a wire of 100 has 20 at each end and 60 between them; one of 30 has 15 at each
        // end and nothing between.
        const double r = std::min(20.0 * scale, (b - a).length() / 2.0);
        return (p - end).length_squared() <= r * r;
    }
    void split_macros() {
        CNodeConnection* c = glyph_->connection();
        if (!channel_in_macro(c->source()) && !channel_in_macro(c->target())) return;
        if (auto* g = dynamic_cast<NodeGlyph*>(glyph_of(node_of(c->source())))) g->split_macro();
    }
    void discard_drag() {
        delete drag_;
        drag_ = nullptr;
    }

    // 0 for no end, 1 for the source end, 2 for the target end. Set by press, read by drag_start,
    // set_highlight and drop, and reset by drop and cancel_drag.
    int grabbed_ = 0;
    // Owned here; lives from drag_start until drop, cancel_drag or the next drag_start.
    ConnectionDrag* drag_ = nullptr;
};

// Style 1: the wire ends inside a collapsed group's box, green with end strokes.
class IntoGroupStyle : public ConnectionStyle {
public:
    using ConnectionStyle::ConnectionStyle;

    Vector2 end_point(const CNodeChannel* channel) const override {
        const NodeGlyph* g = glyph_of(sgraph::visible_representative(channel->node()));
        // Below the group's centre by 0.4 of its y extent: an extent of 20 puts the end at y = -8.
        // The channel's own place is of no use because its node is not visible.
        return g != nullptr ? Vector2{0.0, -0.4 * g->body()->y_extent()} : Vector2{};
    }
    void draw(GraphicCanvasPainter& painter) override {
        Vector2 a, b;
        if (pick_ends(a, b)) {
            painter.set_grey(kDragGrey);
        } else {
            QORColour green(0.0, 1.0, 0.0);
            green.fade_to_white(glyph_->fade());
            painter.set_colour(green);
            a = floored(a);
            b = floored(b);
        }
        painter.move_to_point(a);
        painter.line_to_point(b);
        painter.stroke_path();
        for (const Vector2& p : {a, b}) {
            painter.move_to(p.x, p.y - 3.0);
            painter.line_to(p.x, p.y + 3.0);
            painter.stroke_path();
        }
    }
};

// Style 2: between nodes hidden in the same group: not drawn and not picked.
class HiddenStyle : public ConnectionStyle {
public:
    using ConnectionStyle::ConnectionStyle;
    // A fixed unit square stands in for the span, since the end points of such a wire mean nothing
    // on the canvas.
    QORRectangle bounds() const override { return QORRectangle(0.0, 0.0, 1.0, 1.0); }
    void set_highlight(GraphicCanvasPainter&, bool) override {}
};

// Style 3: a short arrow from the source towards a node whose inputs are hidden.
class StubStyle : public ConnectionStyle {
public:
    using ConnectionStyle::ConnectionStyle;

    Vector2 end_point(const CNodeChannel* channel) const override {
        return channel->wire_end(channel->index_of_connection(glyph_->connection()), false);
    }
    void draw(GraphicCanvasPainter& painter) override {
        if (!overlaps(painter)) return;
        Vector2 a, b;
        if (pick_ends(a, b)) {
            painter.set_grey(kDragGrey);
        } else {
            painter.set_colour(faded_wire_colour());
            a = floored(a);
            b = floored(b);
        }
        Vector2 d = b - a;
        const double len = d.length();
        // A wire of no length gets a downward direction, which avoids dividing by zero.
        d = len > 0.0 ? d * (1.0 / len) : Vector2{0.0, -1.0};
        // The shaft is 50 long whatever the wire's length: from (0, 0) towards (0, 200) it stops
        // at (0, 50).
        const Vector2 p = a + d * 50.0;
        painter.move_to_point(a);
        painter.line_to_point(p);
        painter.stroke_path();
        // Two strokes of length 8 run back from the tip, turned by 0.5 to either side, to form the
        // arrowhead.
        for (double turn : {-0.5, 0.5}) {
            painter.move_to_point(p);
            painter.line_to_point(p + (d * -8.0).rotated(turn));
            painter.stroke_path();
        }
    }
};

}  // namespace

int ConnectionGlyph::static_kind_id() { return scene_graph_kind_id<ConnectionGlyph>(); }

// Neither pointer may be null. The styles are created first because update_end_points calls into
// the chosen one.
ConnectionGlyph::ConnectionGlyph(CNodeConnection* connection, SceneGraphGlyphManager* manager)
    : SceneGraphGlyph(manager), connection_(connection) {
    styles_[kOrdinary] = std::make_unique<OrdinaryStyle>(this);
    styles_[kIntoGroup] = std::make_unique<IntoGroupStyle>(this);
    styles_[kHidden] = std::make_unique<HiddenStyle>(this);
    styles_[kStub] = std::make_unique<StubStyle>(this);
    connection_->set_graph_glyph(this);
    update_end_points();
    colour_ = manager->wire_colour();
    const CNode* a = node_of(connection_->source());
    const CNode* b = node_of(connection_->target());
    // Wires from a universal transmitter to a universal receiver are blue in place of the
    // manager's wire colour.
    if (a != nullptr && b != nullptr && sgraph::is_class(*a, "CNodeUniversalTransmitter") &&
        sgraph::is_class(*b, "CNodeUniversalReceiver"))
        colour_ = QORColour(0.0, 0.0, 1.0);
}

ConnectionGlyph::~ConnectionGlyph() {
    // The connection may already point to another glyph, which must keep its link.
    if (connection_ != nullptr && connection_->graph_glyph() == this) connection_->set_graph_glyph(nullptr);
}

// With both nodes visible and the target no collapsed group the wire is ordinary. A hidden source
// gives an into-group wire when the two ends are represented by different nodes, and a hidden wire
// when both lie in the same group.
int ConnectionGlyph::choose_style() const {
    if (connection_ == nullptr) return kHidden;
    const CNode* a = node_of(connection_->source());
    const CNode* b = node_of(connection_->target());
    if (a == nullptr || b == nullptr) return kHidden;
    int style;
    if (!sgraph::is_hidden(*a))
        style = !sgraph::is_hidden(*b) && !sgraph::is_collapsed_group(*b) ? kOrdinary : kIntoGroup;
    else
        style = sgraph::visible_representative(a) != sgraph::visible_representative(b) ? kIntoGroup : kHidden;
    if (sgraph::is_hidden(*b) && sgraph::is_fixed(*b)) style = kHidden;
    // A target showing fewer inputs than it has turns the wire into a stub, unless its source node
    // is selected: selecting the source brings the full wire back.
    if (sgraph::visible_input_count(*b) != b->input_count() && !sgraph::is_collapsed_group(*b) &&
        !a->is_selected() && style != kHidden)
        style = kStub;
    return style;
}

// Sets both ends from the style's offset plus the position of the node or group that stands for
// the channel's node. An end without a channel or visible node keeps its last value.
void ConnectionGlyph::update_end_points() {
    if (connection_ == nullptr) return;
    const ConnectionStyle& s = *styles_[choose_style()];
    for (auto [channel, end] : {std::pair{connection_->source(), &source_end_}, {connection_->target(), &target_end_}}) {
        if (channel == nullptr) continue;
        const CNode* n = sgraph::visible_representative(channel->node());
        if (n == nullptr) continue;
        // The glyph's position is preferred because during a move it runs ahead of the node's, and
        // the wire has to follow what is on screen.
        const NodeGlyph* g = glyph_of(n);
        *end = s.end_point(channel) + (g != nullptr ? g->position() : n->position());
    }
    if (inq_canvas() != nullptr) bounds() = s.bounds();
}

void ConnectionGlyph::attached() {
    update_end_points();
    if (inq_canvas() != nullptr) bounds() = styles_[choose_style()]->bounds();
}

void ConnectionGlyph::draw_on(GraphicCanvasPainter& painter) {
    clear_moved();
    if (connection_ == nullptr) return;
    if (has_area(painter.drawing_area()) && !painter.drawing_area().intersects(bounds())) return;
    // Set before the style draws, since the styles read it to pale their colour.
    fade_ = channel_in_macro(connection_->source()) ? 0.5 : 1.0;
    styles_[choose_style()]->draw(painter);
}

int ConnectionGlyph::mouse_down(const GraphicEvent& e) {
    // A locked graph answers -1, which differs from the 0 of a miss.
    if (manager()->graph_locked()) return -1;
    return connection_ != nullptr ? styles_[choose_style()]->press(e) : 0;
}

Vector2 ConnectionGlyph::drag_start(const Vector2& p) { return styles_[choose_style()]->drag_start(p); }

void ConnectionGlyph::drag(SceneGraphSelectTool& tool) {
    styles_[choose_style()]->drag(tool);
    // The base class version is called on purpose of scope: this class's own after_move would also
    // recompute the end points.
    SceneGraphGlyph::after_move();
}

BoundRect ConnectionGlyph::drop(SceneGraphSelectTool& tool) { return styles_[choose_style()]->drop(tool); }

// The band must enclose the whole wire; crossing it is not enough.
bool ConnectionGlyph::hit(const QORRectangle& band) const {
    return connection_ != nullptr && band.contains_rect(styles_[choose_style()]->bounds());
}

// Only the ordinary style reads the selection bit, so a wire shown in another style reports
// unselected even while the bit is set.
bool ConnectionGlyph::is_selected() const { return connection_ != nullptr && styles_[choose_style()]->is_selected(); }

void ConnectionGlyph::set_selected(bool s) {
    if (connection_ == nullptr || s == is_selected()) return;
    styles_[choose_style()]->set_selected(s);
    damage();
}

int ConnectionGlyph::cursor_for(const GraphicEvent& e) {
    if (e.kind != GraphicEvent::kMove || connection_ == nullptr) return kCursorArrow;
    return styles_[choose_style()]->cursor_for(e);
}

void ConnectionGlyph::after_move() {
    // The old bounds are kept so that the damaged area covers both the place the wire leaves and
    // the one it takes.
    const QORRectangle before = bounds();
    update_end_points();
    SceneGraphGlyph::after_move();
    if (inq_canvas() != nullptr) damage_rect(before.united(bounds()));
}

void ConnectionGlyph::set_highlight(GraphicCanvasPainter& painter, bool h) {
    if (connection_ == nullptr) return;
    ConnectionStyle& s = *styles_[choose_style()];
    // Must come before the style's set_highlight, which refreshes the glyph's ends and would lose
    // the old ones.
    if (h) s.store_end_points();
    s.set_highlight(painter, h);
}

bool ConnectionGlyph::is_hidden() const { return connection_ == nullptr || styles_[choose_style()]->is_hidden(); }

bool ConnectionGlyph::near(const Vector2& p, double tolerance) const {
    // Clamping makes points beyond an end measure their distance to that end, not to the endless
    // line.
    const double t = std::clamp(p.param_on_segment(source_end_, target_end_), 0.0, 1.0);
    const Vector2 q = source_end_ + (target_end_ - source_end_) * t;
    return (p - q).length_squared() < tolerance * tolerance;
}

bool ConnectionGlyph::cancel_drag() {
    // Asks the ordinary style directly: it alone holds a drag, and the nodes may by now call for
    // another style.
    const bool had = styles_[kOrdinary]->cancel_drag();
    if (had) damage();
    return had;
}

void ConnectionGlyph::reroute_channel(const CNodeChannel* channel) {
    if (channel == nullptr) return;
    for (int i = 0; i < channel->connection_count(); ++i)
        if (ConnectionGlyph* g = wire_of(channel->connection(i))) g->after_move();
}

// Unites the bounds the wire glyphs have at the time of the call. A null channel, or one without
// wire glyphs, gives an empty area.
BoundRect ConnectionGlyph::channel_wires_extent(const CNodeChannel* channel) {
    BoundRect r;
    if (channel == nullptr) return r;
    for (int i = 0; i < channel->connection_count(); ++i)
        if (ConnectionGlyph* g = wire_of(channel->connection(i))) r.unite(BoundRect(g->bounds()));
    return r;
}

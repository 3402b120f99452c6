// The glyph that shows one scene-graph node: made per node class, it keeps
// the node's shown position, its bounds and damage extent, draws through its
// body, hit-tests the node's channels, selects the node (with or without its
// upstream tree) and answers cursors and tooltips.
#pragma once
#include "SceneGraphGlyph.h"
#include "QORString.h"

#include <vector>

class CNode;
class CNodeConnection;
class CNodeGraph;
class GraphicCanvas;
class CNodeChannel;
class CNodeChannelSet;
class ConnectionDrag;
class NodeGlyphBody;
class NodeResizeDrag;

class NodeGlyph : public SceneGraphGlyph {
public:
    static constexpr int kDisplayId = 29;
    // What a press hit.
    enum : int { kPressMissed = 0, kPressBox = 20, kPressChannel = 30, kPressResize = 200 };

    // Registers with the node and makes the body of the node's class.
    NodeGlyph(CNode* node, SceneGraphGlyphManager* manager);
    ~NodeGlyph() override;

    void update() override;
    void attached() override;
    int inq_id() override { return kDisplayId; }
    QORRectangle inq_bounds_rect() const override;
    bool takes_double_click() override { return connection_drag_ == nullptr; }
    // A wire pulled out of a channel or a box resized drags alone.
    bool is_dragging() const override { return connection_drag_ != nullptr || resize_drag_ != nullptr; }
    bool accepts_delete() override { return false; }

    void draw_on(GraphicCanvasPainter& painter) override;
    int kind_id() const override { return NodeGlyph::static_kind_id(); }
    int mouse_down(const GraphicEvent& e) override;
    Vector2 drag_start(const Vector2& p) override;
    void drag(SceneGraphSelectTool& tool) override;
    BoundRect drop(SceneGraphSelectTool& tool) override;
    bool hit(const QORRectangle& band) const override;
    bool is_selected() const override;
    void set_selected(bool s) override;
    void set_selected_with_upstream(bool s) override;
    bool allows_group_operations() const override { return !click_pending_; }
    BoundRect toggle_selection_with_upstream() override;
    // A double-click: a collapsed group opens (nested groups too, or not),
    // any other node collapses its upstream tree; one undo step.
    BoundRect toggle_group() override;
    BoundRect toggle_group_nested() override;
    int cursor_for(const GraphicEvent& e) override;
    QORMessage tooltip(const GraphicEvent& e) override;
    void after_move() override;
    void set_highlight(GraphicCanvasPainter& painter, bool h) override;
    bool is_hidden() const override;

    virtual void on_selected() {}
    virtual void on_deselected() {}
    // Before a wire of a macro member is rerouted or broken.
    virtual void split_macro() {}

    static int static_kind_id();
    // The glyph of a node, or null.
    static NodeGlyph* of(const CNode* n);

    // The wire the node would be spliced into if dropped at the point, or
    // null; refusals and a macro split go to the status line.
    CNodeConnection* connection_under(const Vector2& p);
    // Splices the node into the wire as undo changes; the area to repaint.
    BoundRect insert_into_connection(CNodeConnection* w);
    // Asks whether a macro may be split; true on OK.
    bool confirm_split_macro(CNodeChannel* channel);
    // The same test for a node without a glyph, without messages.
    static CNodeConnection* find_insertable_connection(const CNode& node, const Vector2& p, const GraphicCanvas& canvas);
    // The first visible wire of the graph near the point, away from both end boxes.
    static CNodeConnection* find_wire_near(const CNodeGraph& graph, const Vector2& p, double tolerance);
    // A node just added wires itself: into the wire under it, to its
    // nearest neighbours, or from the latest transmitter. The changes are
    // left for the caller to commit; the area to repaint.
    BoundRect connect_new_node();
    BoundRect connect_to_neighbours();
    BoundRect connect_to_latest_transmitter();
    // The nearest node within 72 units above (below) that this node's output
    // may feed (that may feed this node's input), or null.
    virtual CNode* find_downstream_target();
    CNode* find_upstream_source();
    // The universal transmitter with the highest serial number, or null.
    CNode* latest_transmitter() const;
    // Expands a collapsed group or collapses the node's tree, committing the step.
    BoundRect set_group_expanded(bool nested);
    // The changes of a collapse or an expansion, left for the caller to commit.
    BoundRect collapse();
    BoundRect expand(bool nested);
    // The upstream nodes whose visible outputs all stay inside the group.
    std::vector<CNode*> collapsible_nodes() const;
    virtual BoundRect hide_member(CNode* m);
    virtual BoundRect show_member(CNode* m, bool nested);
    // The "ChannelSelectTolerance" setting, read each time.
    static double channel_select_tolerance();
    CNodeChannel* pending_channel() const { return pending_channel_; }
    bool click_pending() const { return click_pending_; }

    CNode* node() const { return node_; }
    NodeGlyphBody* body() const { return body_; }
    const Vector2& position() const { return position_; }
    void sync_position();
    // The body lays itself out on the canvas, then the glyph counts as moved.
    void relayout();
    // The node moved and its box kept its size: the glyph and its body take
    // the node's position without laying the box out again.
    void follow_node();
    void bring_into_view();
    void clear_channel_marks();
    // The index of the channel at a point relative to the glyph, or -1.
    int channel_at(const CNodeChannelSet* set, const Vector2& local) const;
    bool auto_layout_enabled() const;
    double body_extent() const;
    void set_requested_extent(double x);
    void move_to(const Vector2& p);
    void recompute_bounds();
    // The canvas pick radius: the square root of its squared tolerance.
    double pick_radius() const;
    bool keep_selected() const { return keep_selected_; }
    void set_keep_selected(bool on) { keep_selected_ = on; }
    ConnectionDrag* connection_drag() const { return connection_drag_; }
    const QORString& shown_name() const { return shown_name_; }

private:
    bool editable() const;
    // Whether a channel of the set is under the point; its wire ends keep
    // the press for their wires (nothing pending then).
    bool press_channel(CNodeChannelSet* set, const Vector2& local);
    void toggle_mark(bool extend);
    BoundRect make_dragged_connection();
    BoundRect make_auto_connection(CNodeChannel* out, CNodeChannel* in);
    // The nearest node within 72 units above (below) that offers inputs
    // (outputs); the first found wins a tie.
    CNode* nearest_neighbour(bool above) const;
    // The wire near the point that a connection-free node with an input and
    // an output could be spliced into, with the graph's check code.
    static CNodeConnection* insertable_wire(const CNode& node, const Vector2& p, double pick_radius, int& code);

    CNode* node_;
    Vector2 position_;
    CNodeChannel* pending_channel_ = nullptr;
    int pending_index_ = 0;
    ConnectionDrag* connection_drag_ = nullptr;
    NodeResizeDrag* resize_drag_ = nullptr;
    bool click_pending_ = false;
    NodeGlyphBody* body_ = nullptr;
    QORString shown_name_;
    bool keep_selected_ = false;
};


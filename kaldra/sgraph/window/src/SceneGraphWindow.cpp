/*
 * Shows a node graph on a canvas and carries out the edits made there. set_graph builds a glyph
 * for each visible node and then the wires; detach_graph takes all that down and must run before
 * another graph is shown. Edits are made as Change objects passed to record, and the public
 * operations gather them into one undo step with commit_changes. The host, if there is one,
 * supplies the scene's rules and keeps its columns in step, while the toolkit and the pasteboard
 * call back into this class to add and remove nodes.
 */
#include "SceneGraphWindow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "AlertHandler.h"
#include "AutoLayout.h"
#include "CanvasHostWidget.h"
#include "CanvasRedrawQueue.h"
#include "CNode.h"
#include "CNodeChannel.h"
#include "CNodeDescriptor.h"
#include "CNodeGraph.h"
#include "ConnectionGlyph.h"
#include "DisplayGrid.h"
#include "GraphicToolkit.h"
#include "LiveViewRegistry.h"
#include "NodeDisabledChange.h"
#include "NodeGlyph.h"
#include "NodeGlyphRegistry.h"
#include "NodeGraphCanvas.h"
#include "NodeQueries.h"
#include "PageGridGlyph.h"
#include "QORMessage.h"
#include "SceneGraphChanges.h"
#include "SceneGraphDragSource.h"
#include "SceneGraphHost.h"
#include "SceneGraphPasteboard.h"
#include "SceneGraphSelectTool.h"
#include "SceneGraphDropTarget.h"
#include "SceneGraphToolkit.h"
#include "Settings.h"
#include "StandInCNode.h"

namespace {

// Node glyphs go before the run of wires at the end of the display list;
// asked of every wire of the run, so the id, not a cast.
bool is_wire_glyph(DisplayGraphic* r) { return r->inq_id() == ConnectionGlyph::kDisplayId; }

template <class F>
void for_each_node(const CNodeGraph& g, F f) {
    ListWalker w(g.nodes());
    while (w.next() != nullptr) f(static_cast<CNode*>(w.current()));
}

QORLinkedList connections_of(const CNode& n, bool inputs) {
    QORLinkedList list(false);
    if (inputs)
        n.input_connections(list);
    else
        n.output_connections(list);
    return list;
}

// Callers record changes that add and break wires while they loop, so they walk this copy and not
// the live list.
std::vector<CNodeConnection*> as_vector(const QORLinkedList& list) {
    std::vector<CNodeConnection*> v;
    ListWalker w(list);
    while (w.next() != nullptr) v.push_back(static_cast<CNodeConnection*>(w.current()));
    return v;
}

}  // namespace

// The base is built before the members, so it starts with null and gets the canvas in the body.
SceneGraphWindow::SceneGraphWindow()
    : SceneGraphGlyphManager(nullptr, nullptr),
      canvas_(std::make_unique<NodeGraphCanvas>()),
      widget_(std::make_unique<CanvasHostWidget>()),
      controller_(std::make_unique<SceneGraphToolkit>(this)),
      drop_target_(std::make_unique<SceneGraphDropTarget>(this)),
      auto_layout_(auto_layout_setting()) {
    set_canvas(canvas_.get());
    widget_->resize(800, 600);
    widget_->set_graphic_canvas(canvas_.get());
    canvas_->attach(nullptr);
    canvas_->set_manager(this);
    // From here on the canvas holds plain pointers to this window and its toolkit; the destructor
    // takes them back.
    canvas_->set_event_handler(controller_.get());
    if (DisplayGrid* grid = canvas_->inq_grid()) {
        grid->set_spacing(Vector2(8, 8));
        grid->set_major_interval(4);
    }
    reset_view(true);
    set_title(QORString("Scene Graph"));
    view_handle_ = LiveViewRegistry::instance().add(this);
    controller_->set_drag_source(std::make_unique<SceneGraphDragSource>());
}

SceneGraphWindow::~SceneGraphWindow() {
    // Leaves the registry first, so nobody finds the window while it is being taken down. The
    // canvas and the widget are then unhooked before the members they point to are destroyed.
    LiveViewRegistry::instance().remove(view_handle_);
    detach_graph();
    canvas_->set_event_handler(nullptr);
    widget_->set_graphic_canvas(nullptr);
}

void SceneGraphWindow::set_graph(SceneGraphHost* host, CNodeGraph* graph) {
    // A null graph therefore just empties the window.
    detach_graph();
    if (graph == nullptr) return;
    // The toolkit reads the host through this window, so it must be set before set_up_toolbar.
    host_ = host;
    set_shown_graph(graph);
    controller_->set_up_toolbar();
    controller_->select_default_tool();
    drop_target_->set_kind(QORString(host != nullptr ? host->kind_name() : "CNode"),
                           host == nullptr || host->accepts_macros());
    drop_target_->enable(false);
    page_grid_ = std::make_unique<PageGrid>(this);
    page_glyph_ = std::make_unique<PageGridGlyph>(page_grid_.get(), this);

    CNode* output = graph->output_node();
    for_each_node(*graph, [&](CNode* n) {
        // Hidden nodes get no glyph, except the output node, which is shown even when hidden.
        if (sgraph::is_hidden(*n) && n != output) return;
        if (NodeGlyph* g = make_node_glyph(QORString(n->class_name()), n, this)) insert_node_glyph(g);
    });
    for_each_node(*graph, [&](CNode* n) {
        // Walking outputs alone meets each wire once, as a wire has one source. The node glyphs
        // all exist by now, so both ends can be found.
        for (CNodeConnection* c : as_vector(connections_of(*n, false))) add_wire_glyph(c);
    });
    show_first_view();
    set_view_level(1);
    canvas_->damage();
}

void SceneGraphWindow::detach_graph() {
    if (graph() == nullptr) return;
    cancel_drags();
    canvas_->clear_selection();
    // The page glyph belongs to page_glyph_, so it leaves the display list before clear_graphics
    // empties that list.
    if (page_glyph_ != nullptr && page_glyph_->inq_canvas() != nullptr) canvas_->inq_display_list().unlink(page_glyph_.get());
    canvas_->set_tool(nullptr);
    // The view-level glyph is the canvas's own and on its list at levels 2
    // and 3: level 1 takes it off before the graph's glyphs are deleted.
    if (canvas_->inq_view_level(0) > 1) canvas_->set_level(1);
    canvas_->clear_graphics();
    // The glyph goes before the grid, which it points to.
    page_glyph_.reset();
    page_grid_.reset();
    show_page_borders_ = false;
    set_shown_graph(nullptr);
    host_ = nullptr;
}

void SceneGraphWindow::insert_node_glyph(NodeGlyph* g) {
    // Keeps the wires together at the end of the display list even when a node is added later;
    // glyph_order gives the base class the same rule.
    canvas_->inq_display_list().insert_before_trailing(g, is_wire_glyph);
    g->attached();
}

SceneGraphGlyphManager::Trails SceneGraphWindow::glyph_order() const { return is_wire_glyph; }

// Takes over the change, which must not have been applied yet. With no graph there is no history
// to keep it, so it is toggled once to take effect and then deleted.
void SceneGraphWindow::record(Change* change) {
    if (graph() != nullptr) {
        graph()->record_change(change);
    } else {
        change->toggle();
        delete change;
    }
}

void SceneGraphWindow::add_node_to_graph(CNode* node) {
    // The column is added before the node goes in, and only then can it be hidden for a member of
    // a collapsed group.
    if (host_ != nullptr) host_->column_node_added(graph(), node);
    record(new NodeInsertChange(this, node, true));
    if (node->get_group_node() != nullptr && sgraph::is_hidden(*node) && host_ != nullptr)
        host_->hide_grouped_column(node);
}

CNodeConnection* SceneGraphWindow::find_insertable_connection(const CNode& node, const Vector2& position) const {
    return NodeGlyph::find_insertable_connection(node, position, *canvas_);
}

CNode* SceneGraphWindow::add_node(const CNode* prototype, const Vector2& position) {
    return place_nodes(prototype, position, false);
}

CNode* SceneGraphWindow::drop_node(const CNode* prototype, const Vector2& position) {
    return place_nodes(prototype, position, true);
}

CNode* SceneGraphWindow::place_nodes(const CNode* prototype, const Vector2& position, bool connect) {
    CNodeGraph* g = graph();
    CNodeDescriptor* d = prototype != nullptr ? prototype->node_class_descriptor() : nullptr;
    // A null prototype leaves d null, so past this test the prototype can be used freely.
    if (g == nullptr || d == nullptr || graph_locked()) return nullptr;
    DisplayGrid* grid = canvas_->inq_grid();
    // The canvas grid's own spacing, whatever the view's scale.
    const Vector2 spacing = grid != nullptr ? grid->inq_spacing() : Vector2(8, 8);
    auto snap = [&](const Vector2& p) {
        // Rounds to the nearest grid point: with a spacing of 8, (13, -3) becomes (16, 0).
        return Vector2(std::round(p.x / spacing.x) * spacing.x, std::round(p.y / spacing.y) * spacing.y);
    };
    Vector2 at = snap(position);
    std::vector<CNode*> added;
    const char* step_names[] = {"scenegraph/UndoAddNode", "scenegraph/UndoAddNodes"};
    unsigned char more = 0;
    do {
        more = 0;
        // One prototype may stand for several nodes: the descriptor sets more for as long as
        // another is to follow.
        CNode* n = d->make_node(g, &more);
        if (n == nullptr) break;
        n->set_position(at);
        n->set_flag_bits(4);
        if (needs_connection(*n)) {
            // The node joins the graph just for the search and is taken out again, both without an
            // undo record. If a wire is found, add_node_to_graph puts it in properly.
            g->add_node(n);
            CNodeConnection* c = find_insertable_connection(*n, at);
            g->remove_node(n);
            if (c == nullptr) {
                // The nodes already placed by this drop stay, as their own step.
                if (!added.empty()) g->commit_changes(QORMessage(step_names[added.size() > 1]).text);
                alert(QORMessage("scenegraph/MustDropOntoConnection"));
                // This node was never recorded, so nothing else holds it.
                delete n;
                return nullptr;
            }
        }
        add_node_to_graph(n);
        added.push_back(n);
        canvas_->damage();
        at.x += n->box_rect().height() + 16.0;
        at = snap(at);
    } while (more != 0);
    if (connect) {
        for (CNode* n : added)
            if (auto* glyph = static_cast<NodeGlyph*>(n->graph_glyph())) canvas_->damage_bound_rect(glyph->connect_new_node());
        // Done before the commit below, so one undo takes back the drop and the layout together.
        if (!added.empty() && auto_layout_enabled()) auto_layout();
    }
    const bool macro =
        dynamic_cast<const StandInMacroCNode*>(prototype) != nullptr || sgraph::is_class(*prototype, "CNodeUniversalMacro");
    if (!added.empty() && macro) {
        // The macro's scene joins the node's step.
        if (host_ != nullptr) {
            // The host reaches this window only for the call.
            host_->set_window(this);
            // The host closes the undo step here, so there is no commit on this path. Only the
            // last node added becomes the macro.
            host_->add_macro(const_cast<CNode*>(prototype), g, added.back(), position);
            host_->set_window(nullptr);
        } else
            g->commit_changes(QORMessage("xsheet/UndoAddMacro").text);
    } else if (!added.empty()) {
        if (host_ != nullptr) host_->paste_done();
        // The comparison serves as the index: one node gives the singular text, two or more the
        // plural.
        g->commit_changes(QORMessage(step_names[added.size() > 1]).text);
    }
    return added.empty() ? nullptr : added.back();
}

// Closes the gap that the node leaves: what fed it is wired to what it fed. With inputs from A and
// B and an output to R at index 0, the wire to R is moved to come from A, and a new wire from B
// goes into R at index 1.
void SceneGraphWindow::remove_node(CNode* node) {
    CNodeGraph* g = graph();
    if (g == nullptr || node == nullptr || graph_locked()) return;
    if (sgraph::has_macro_channel(*node) && host_ != nullptr) host_->dissolve_macro(node);
    const std::vector<CNodeConnection*> inputs = as_vector(connections_of(*node, true));
    std::vector<CNodeConnection*> outputs;
    for (CNodeConnection* o : as_vector(connections_of(*node, false))) {
        CNode* consumer = o->target()->node();
        // Wires to this class are broken at once and take no part in the rerouting.
        if (consumer != nullptr && sgraph::is_class(*consumer, "CNodeUniversalReceiver")) {
            record(new ConnectionChange(this, o->source(), o->source()->index_of_connection(o), o->target(),
                                        o->target()->index_of_connection(o), false, false));
        } else {
            outputs.push_back(o);
        }
    }
    for (CNodeConnection* o : outputs) {
        CNodeChannel* from = o->source();
        CNodeChannel* r = o->target();
        const int a = from->index_of_connection(o);
        int b = r->index_of_connection(o);
        bool rerouted = false;
        for (CNodeConnection* i : inputs) {
            CNodeChannel* p = i->source();
            if (!rerouted) {
                // The first input source that would not close a loop takes over the existing wire.
                // If none qualifies, the wire stays on the node and the loop below breaks it.
                if (!g->connects_without_loop(p, r)) continue;
                record(new ConnectionRerouteChange(this, from, a, p, p->index_of_connection(i), true));
                rerouted = true;
            } else if (g->check_connection(p, r) && g->connects_without_loop(p, r)) {
                // Counting b up first puts each extra wire right after the previous one and keeps
                // the order of the inputs.
                record(new ConnectionChange(this, p, -1, r, ++b, true, true));
            }
        }
    }
    for (bool in : {true, false}) {
        // The lists are read afresh, because rerouted wires have left the node by now. Each index
        // is likewise taken when its wire's turn comes, as breaking one wire shifts those behind
        // it.
        for (CNodeConnection* c : as_vector(connections_of(*node, in)))
            record(new ConnectionChange(this, c->source(), c->source()->index_of_connection(c), c->target(),
                                        c->target()->index_of_connection(c), false, false));
    }
    // Recorded after the wires, so an undo running backwards has the node in the graph again
    // before its wires are restored.
    record(new NodeInsertChange(this, node, false));
}

void SceneGraphWindow::refresh_view() {
    canvas_->damage();
    CanvasRedrawQueue::instance().flush();
}

int SceneGraphWindow::set_view_level(int level) {
    // The canvas may settle on another level than the one asked for; listeners are told the level
    // it reached.
    const int reached = canvas_->set_level(level);
    canvas_->damage();
    view_level_changed(reached);
    return reached;
}

void SceneGraphWindow::show_page_borders(bool on) {
    // Remembered even when there is no page glyph to show.
    show_page_borders_ = on;
    if (page_glyph_ == nullptr) return;
    // Whether the glyph has a canvas tells if it is on the display list, so a repeated call
    // neither adds nor unlinks it twice.
    const bool shown = page_glyph_->inq_canvas() != nullptr;
    if (on && !shown) {
        page_grid_->compute();
        canvas_->inq_display_list().push_front(page_glyph_.get());
        page_glyph_->attached();
    } else if (!on && shown) {
        canvas_->inq_display_list().unlink(page_glyph_.get());
    }
    canvas_->damage();
}

void SceneGraphWindow::reset_view(bool jump) {
    const QORRectangle r = canvas_->inq_device_rect();
    const double w = r.width(), h = r.height();
    // Puts world x = 0 in the middle of the window: at 800 by 600 the home origin is (-400, -600).
    // Without jump only this home view changes and the present view stays.
    set_graphic_home_view(-w / 2, -h, 1.0);
    if (!jump) return;
    canvas_->clear_view_history();
    canvas_->set_origin(-w / 2, -h);
    canvas_->set_scale(1.0);
}

void SceneGraphWindow::show_first_view() {
    if (graph() == nullptr) return;
    // The home view puts world y = 0 at the top edge, so a graph around the
    // origin would straddle it: the whole node area is brought in instead.
    reset_view(true);
    const BoundRect extent = graph_extent();
    if (extent.is_empty()) return;
    QORRectangle all = extent.rect();
    const QORRectangle v = canvas_->inq_world_rect();
    // A grid step of room round the boxes where the window has it.
    const double mx = std::clamp((v.width() - all.width()) / 2, 0.0, 8.0);
    const double my = std::clamp((v.height() - all.height()) / 2, 0.0, 8.0);
    // The constructor takes y before x: minimum y, minimum x, maximum y, maximum x.
    all = QORRectangle(all.min_y() - my, all.min_x() - mx, all.max_y() + my, all.max_x() + mx);
    // If the graph does not fit, the view goes to the output node instead, provided it has a
    // glyph.
    if (canvas_->scroll_to_fit(all)) return;
    CNode* output = graph()->output_node();
    if (NodeGlyph* focus = output != nullptr ? static_cast<NodeGlyph*>(output->graph_glyph()) : nullptr)
        canvas_->scroll_to_show(*focus);
}

void SceneGraphWindow::set_title(const QORString& text) {
    QORString t = text;
    if (host_ != nullptr && host_->title_shows_scene()) {
        t = QORString("Scene Graph - ");
        t += text;
    }
    // Compared with the prefix already in place, so an unchanged title does not touch the widget.
    if (t == title_) return;
    title_ = t;
    widget_->setWindowTitle(QString::fromUtf8(title_.c_str()));
}

bool SceneGraphWindow::cancel_drags() {
    bool any = false;
    for (DisplayGraphic* d = canvas_->inq_display_list().first(); d != nullptr; d = d->next())
        if (auto* w = dynamic_cast<ConnectionGlyph*>(d)) any = w->cancel_drag() || any;
    return any;
}

namespace {

// The nodes of the selected node glyphs, in selection order, whose disabled
// flag is the one Enable (Disable) Selected changes.
std::vector<CNode*> nodes_to_enable(const NodeGraphCanvas& canvas, bool enable) {
    std::vector<CNode*> nodes;
    for (DisplayGraphic* d : canvas.inq_selection())
        if (auto* g = dynamic_cast<NodeGlyph*>(d); g != nullptr && g->node() != nullptr && g->node()->disabled() == enable)
            nodes.push_back(g->node());
    return nodes;
}

// The glyphs of collapsed groups that are not themselves inside a group.
std::vector<NodeGlyph*> collapsed_group_glyphs(const CNodeGraph* graph) {
    std::vector<NodeGlyph*> glyphs;
    if (graph == nullptr) return glyphs;
    for_each_node(*graph, [&](CNode* n) {
        if (!sgraph::is_collapsed_group(*n) || sgraph::is_hidden(*n)) return;
        if (auto* g = static_cast<NodeGlyph*>(n->graph_glyph())) glyphs.push_back(g);
    });
    return glyphs;
}

}  // namespace

int SceneGraphWindow::selected_nodes_to_enable(bool enable) const {
    // A locked graph reports 0, which agrees with set_selected_nodes_enabled changing nothing
    // there.
    return graph_locked() ? 0 : static_cast<int>(nodes_to_enable(*canvas_, enable).size());
}

bool SceneGraphWindow::set_selected_nodes_enabled(bool enable) {
    if (graph_locked()) return false;
    const std::vector<CNode*> nodes = nodes_to_enable(*canvas_, enable);
    if (nodes.empty()) return false;
    // One change covers all the nodes, so a single undo restores them.
    record(new NodeDisabledChange(nodes, !enable));
    if (host_ != nullptr)
        for (CNode* n : nodes) host_->invalidate_column(n);
    canvas_->damage();
    if (graph() != nullptr)
        graph()->commit_changes(QORMessage(enable ? "scenegraph/UndoEnableNodes" : "scenegraph/UndoDisableNodes").text);
    return true;
}

int SceneGraphWindow::collapsed_groups() const {
    return graph_locked() ? 0 : static_cast<int>(collapsed_group_glyphs(graph()).size());
}

void SceneGraphWindow::ungroup_all() {
    if (graph_locked()) return;
    // Listed before anything is expanded. A collapsed group inside another is hidden at this
    // point, so it is not in the list and remains collapsed.
    const std::vector<NodeGlyph*> groups = collapsed_group_glyphs(graph());
    if (groups.empty()) return;
    for (NodeGlyph* g : groups) g->expand(true);
    canvas_->damage();
    graph()->commit_changes(QORMessage("scenegraph/UndoUngroupAll").text);
}

bool SceneGraphWindow::graph_locked() const {
    // Locked by either side: the glyph manager's own lock or a host whose scene is read-only.
    return SceneGraphGlyphManager::graph_locked() || (host_ != nullptr && !host_->graph_is_editable());
}

QORColour SceneGraphWindow::wire_colour() const {
    return host_ != nullptr ? host_->highlight_colour() : QORColour(1.0, 0.0, 0.0);
}

void SceneGraphWindow::update_window() {
    if (host_ != nullptr) host_->paste_done();
}

BoundRect SceneGraphWindow::node_area() const {
    BoundRect r;
    if (graph() == nullptr) return r;
    for_each_node(*graph(), [&](CNode* n) {
        if (auto* g = static_cast<NodeGlyph*>(n->graph_glyph()))
            r.unite(BoundRect(g->bounds()));
        else
            r.unite(BoundRect(sgraph::channel_box_rect(*n)));
    });
    return r;
}

QORString SceneGraphWindow::scene_name() const { return host_ != nullptr ? host_->scene_name() : QORString(); }

SceneGraphSelectTool* SceneGraphWindow::select_tool() const {
    // Null while another tool is in use.
    return dynamic_cast<SceneGraphSelectTool*>(controller_->tool());
}

SceneGraphToolkit& SceneGraphWindow::toolkit() const { return *controller_; }

void SceneGraphWindow::reattach_graph_watcher() {
    if (graph() == nullptr) return;
    // The glyphs are made again from the graph as it stands, the view kept.
    const Vector2 origin = canvas_->inq_origin();
    const double scale = canvas_->inq_scale();
    const int level = canvas_->inq_view_level(0);
    // Both arguments are passed by value, so they outlast the detach inside set_graph that clears
    // the members they come from.
    set_graph(host_, graph());
    set_view_level(level);
    // Only level 1 gets its origin and scale back; the other levels are restored by the level
    // alone.
    if (level == 1) canvas_->set_view(origin.x, origin.y, scale, false);
    refresh_view();
}

bool SceneGraphWindow::remove_selected_nodes() {
    if (graph() == nullptr || graph_locked()) return false;
    bool any = false;
    // The output node is never deleted, so a selection of just that node counts as nothing to
    // remove.
    for (DisplayGraphic* d : canvas_->inq_selection())
        if (auto* g = dynamic_cast<NodeGlyph*>(d); g != nullptr && g->node() != nullptr && g->node() != graph()->output_node())
            any = true;
    if (!any) return false;
    SceneGraphPasteboard::instance().remove(*this);
    // Means that the deletion was asked for; the user may still have cancelled it at the macro
    // prompt.
    return true;
}

bool SceneGraphWindow::migrate_up() const { return defaults_bool(QORString("AutoLayoutMigrateUp"), false); }

void SceneGraphWindow::auto_layout() {
    if (graph() == nullptr || graph_locked()) return;
    // Moves the nodes without closing an undo step, so the caller must commit: layout_now does so
    // at once, place_nodes together with the drop.
    canvas_->damage_bound_rect(auto_layout_graph(graph(), migrate_up(), canvas_.get(), true));
}

bool SceneGraphWindow::layout_now() {
    if (graph() == nullptr || graph_locked()) return false;
    auto_layout();
    graph()->commit_changes(QORMessage("scenegraph/UndoAutoLayout").text);
    refresh_view();
    return true;
}

bool SceneGraphWindow::toggle_auto_layout() {
    // Changes the flag of this window alone and moves no nodes; it counts from the next drop on.
    auto_layout_ = !auto_layout_;
    return auto_layout_;
}

bool SceneGraphWindow::layout_selected() {
    if (graph() == nullptr || graph_locked()) return false;
    std::vector<CNode*> nodes;
    for (DisplayGraphic* d : canvas_->inq_selection())
        if (auto* g = dynamic_cast<NodeGlyph*>(d); g != nullptr && g->node() != nullptr) nodes.push_back(g->node());
    if (nodes.empty()) return false;
    // Lays out the selected nodes only and closes its own undo step, unlike auto_layout.
    canvas_->damage_bound_rect(auto_layout_nodes(nodes, migrate_up(), canvas_.get()));
    graph()->commit_changes(QORMessage("scenegraph/UndoAutoLayout").text);
    refresh_view();
    return true;
}

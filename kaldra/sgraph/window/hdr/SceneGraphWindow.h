// The scene-graph window: shows one scene's node graph as node and wire
// glyphs on a node-graph canvas in its own widget, adds nodes where they are
// dropped, removes them with their wires bridged, and shows the print page
// borders. Every edit is one named undo step in the graph's history.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "PageGrid.h"
#include "QORString.h"
#include "SceneGraphGlyphManager.h"

class CanvasHostWidget;
class Change;
class CNodeConnection;
class NodeGlyph;
class NodeGraphCanvas;
class PageGridGlyph;
class SceneGraphHost;
class SceneGraphSelectTool;
class SceneGraphDropTarget;
class SceneGraphToolkit;

class SceneGraphWindow : public SceneGraphGlyphManager, public PageGridClient {
public:
    SceneGraphWindow();
    ~SceneGraphWindow() override;

    // Shows the graph: a glyph per node not hidden in a group (and the output
    // node always), then a wire glyph per connection behind them.
    void set_graph(SceneGraphHost* host, CNodeGraph* graph);
    // Lets the graph go: no glyph of it stays on the canvas.
    void detach_graph();
    SceneGraphHost* host() const { return host_; }

    // Adds the nodes the prototype's class makes at the point (snapped to the
    // grid), one undo step; the last node made, or null.
    CNode* add_node(const CNode* prototype, const Vector2& position);
    void add_node_to_graph(CNode* node);
    // A node dropped at a world point: added, wired to its neighbours and,
    // with the auto-layout switch on, laid out, as one undo step.
    CNode* drop_node(const CNode* prototype, const Vector2& position);
    SceneGraphDropTarget& drop_target() const { return *drop_target_; }
    // Removes the node, joining its upstream to its downstream where the
    // types allow; connections into universal receivers are broken.
    void remove_node(CNode* node);
    // Whether a new node of this kind must land on a connection.
    virtual bool needs_connection(const CNode&) const { return false; }
    // A connection under the point that would take the node, or null.
    CNodeConnection* find_insertable_connection(const CNode& node, const Vector2& position) const;

    // Damages the whole canvas and redraws it now (after an undo or redo).
    void refresh_view();
    // The level reached, which view_level_changed is told.
    int set_view_level(int level);
    // Tells the listener (the frame's level list).
    virtual void view_level_changed(int level) {
        if (level_listener_) level_listener_(level);
    }
    void set_view_level_listener(std::function<void(int)> listener) { level_listener_ = std::move(listener); }
    void show_page_borders(bool on);
    bool page_borders_shown() const { return show_page_borders_; }
    PageGrid* page_grid() const { return page_grid_.get(); }
    void reset_view(bool jump);
    // The view of a newly shown graph at the canvas's present size: the home
    // view moved the least that brings every node glyph into sight; a graph
    // larger than the window shows its output node's glyph.
    void show_first_view();
    void set_title(const QORString& text);
    const QORString& title() const { return title_; }
    // Ends a wire drag in progress without a change (the window is closing).
    bool cancel_drags();

    // The Scene menu's Enable (true) and Disable (false) Selected: each
    // selected node whose disabled flag is still the old state flips, in
    // selection order; true when one did. The count is how many would.
    bool set_selected_nodes_enabled(bool enable);
    int selected_nodes_to_enable(bool enable) const;
    // Ungroup All: opens every collapsed group on the canvas, one undo step;
    // the count is how many there are.
    void ungroup_all();
    int collapsed_groups() const;

    NodeGraphCanvas& canvas_view() const { return *canvas_; }
    CanvasHostWidget* widget() const { return widget_.get(); }
    // The select tool while it is the current tool, else null.
    SceneGraphSelectTool* select_tool() const;
    SceneGraphToolkit& toolkit() const;
    // The window's handle among the views a node drag may come from.
    std::uint64_t view_handle() const { return view_handle_; }
    // Makes the glyphs again from the graph as it stands, keeping the view.
    void reattach_graph_watcher();
    // Removes the selected nodes (never the output node), one undo step.
    bool remove_selected_nodes();

    // The auto-layout switch: on, the graph lays itself out after edits.
    bool auto_layout_enabled() const override { return auto_layout_ && !graph_locked(); }
    void set_auto_layout(bool on) { auto_layout_ = on; }
    // Lays the graph out; the moves stay pending for the edit's own step.
    void auto_layout() override;
    // Lays the graph out as its own undo step.
    bool layout_now();
    // The dialog bar's buttons: the switch inverted (its new state), the
    // whole graph laid out, the selected nodes laid out; each layout one step.
    bool toggle_auto_layout();
    bool layout_all() { return layout_now(); }
    bool layout_selected();
    // The "AutoLayoutMigrateUp" setting.
    bool migrate_up() const;

    // SceneGraphGlyphManager
    bool graph_locked() const override;
    QORColour wire_colour() const override;
    Trails glyph_order() const override;
    void update_window() override;

    // PageGridClient
    BoundRect node_area() const override;
    QORString scene_name() const override;

private:
    void insert_node_glyph(NodeGlyph* g);
    CNode* place_nodes(const CNode* prototype, const Vector2& position, bool connect);
    void record(Change* change);

    std::unique_ptr<NodeGraphCanvas> canvas_;
    std::unique_ptr<CanvasHostWidget> widget_;
    std::unique_ptr<SceneGraphToolkit> controller_;
    std::unique_ptr<SceneGraphDropTarget> drop_target_;
    bool auto_layout_ = false;
    SceneGraphHost* host_ = nullptr;
    std::unique_ptr<PageGrid> page_grid_;
    std::unique_ptr<PageGridGlyph> page_glyph_;
    bool show_page_borders_ = false;
    std::function<void(int)> level_listener_;
    QORString title_;
    std::uint64_t view_handle_ = 0;
};

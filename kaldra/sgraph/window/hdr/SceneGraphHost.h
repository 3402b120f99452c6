// The scene-graph window's link to its scene: it keeps the exposure sheet,
// its window and the undo history in step with node edits, and answers the
// window's questions about the scene. The exposure-sheet window's side goes
// through XSheetServices until that window exists.
#pragma once
#include <functional>

#include "QORColour.h"
#include "QORString.h"

class CNode;
class CNodeGraph;
class SceneGraphWindow;
class SceneWindowSet;
class Vector2;
class XSNode;

// What a scene host asks of the exposure sheet and its window for one
// column node; the default does nothing.
class XSheetServices {
public:
    virtual ~XSheetServices() = default;
    // Puts the node's column into the sheet and its window, undoably.
    virtual void add_column(CNodeGraph&, XSNode&) {}
    // Hides or shows the column's view (a member of a collapsed group).
    virtual void set_column_shown(XSNode&, bool) {}
    // Removes the key cells the node's sub-columns give up, undoably.
    virtual void clear_keys(XSNode&) {}
    // Takes the column out of the sheet and its window, undoably with its cells.
    virtual void remove_column(XSNode&) {}
    virtual void mark_column_header(XSNode&) {}
    virtual void select_column(XSNode&, bool) {}
    // The column's cells and the nodes it feeds evaluate again.
    virtual void invalidate_column(XSNode&) {}
    virtual void column_pasted(XSNode&) {}
    virtual void damage_window() {}
    virtual void rebuild_column_views() {}
};

class SceneGraphHost {
public:
    // Neither is owned; services may be null (nothing to keep in step).
    SceneGraphHost(SceneWindowSet* set, XSheetServices* services);
    virtual ~SceneGraphHost() = default;
    SceneGraphHost(const SceneGraphHost&) = delete;
    SceneGraphHost& operator=(const SceneGraphHost&) = delete;

    virtual void column_node_added(CNodeGraph* graph, CNode* node);
    virtual void hide_grouped_column(CNode* node);
    virtual void clear_node_keys(CNode* node);
    virtual void column_removed(CNode* node);
    virtual void show_column_header(CNode* node);
    virtual bool column_has_modified_cells(CNode* node);
    virtual void window_activated();
    virtual void invalidate_column(CNode* node);
    virtual QORString scene_name() const;
    virtual void add_macro(CNode* prototype, CNodeGraph* graph, CNode* macro, const Vector2& position);
    virtual void dissolve_macro(CNode* node);
    virtual const char* kind_name() const { return "XSNode"; }
    virtual bool accepts_macros() const { return true; }
    virtual void paste_done() {}
    virtual bool handle_key(int) { return false; }
    virtual void begin_paste() {}
    virtual void end_paste() {}
    virtual void begin_copy() {}
    virtual void end_copy() {}
    virtual bool title_shows_scene() const { return true; }
    virtual bool graph_is_editable() const;
    virtual QORColour highlight_colour() const { return QORColour(1.0, 0.0, 0.0); }
    virtual bool auto_connect_to_output() const { return false; }
    virtual void edit_hook() {}
    virtual const char* layout_name() const { return "SceneGraphWindow"; }
    virtual void column_pasted(CNode* node);

    SceneWindowSet* window_set() const { return set_; }
    // The window a macro is dropped in, set for the drop (not owned).
    void set_window(SceneGraphWindow* window) { window_ = window; }
    SceneGraphWindow* window() const { return window_; }
    XSheetServices* services() const { return services_; }
    // Told when the window is activated: the shell makes the set current.
    void set_activation_hook(std::function<void(SceneWindowSet*)> hook) { on_activate_ = std::move(hook); }

private:
    SceneWindowSet* set_;
    XSheetServices* services_;
    SceneGraphWindow* window_ = nullptr;
    std::function<void(SceneWindowSet*)> on_activate_;
};

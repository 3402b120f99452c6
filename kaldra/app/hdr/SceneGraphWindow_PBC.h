// The platform base of the scene-graph window as the application shell sees
// it: shown for each attached scene, let go with it.
#pragma once

class QORWindow;
class SceneWindowSet;

// Made by the library that has a scene-graph window (none in programs without it).
class SceneGraphWindow_PBC {
public:
    virtual ~SceneGraphWindow_PBC() = default;
    virtual void show_scene(SceneWindowSet& set) = 0;
    // Lets the scene go; a wire drag in progress is cancelled.
    virtual void close() = 0;
    // The set's name changed (the scene was opened, saved under a new path or made read-only).
    virtual void name_changed(const SceneWindowSet& set) = 0;
    // The toolkit window that the layout manager places, once it exists.
    virtual QORWindow* layout_window() const { return nullptr; }
    // The window was placed anew: the graph's first view fits its present size.
    virtual void show_first_view() {}
    // Edits of the set were recorded, undone or redone: the window shows the graph as it is now.
    virtual void changes_applied() {}
    // Shown and brought to the front of the main frame.
    virtual void to_front() {}
    // The Scene menu: how many selected nodes would change (whose disabled
    // flag is the opposite of enable), then the change; how many collapsed
    // groups Ungroup All would open, then the change.
    virtual int selected_nodes_to_enable(bool /*enable*/) const { return 0; }
    virtual bool set_selected_nodes_enabled(bool /*enable*/) { return false; }
    virtual int collapsed_groups() const { return 0; }
    virtual void ungroup_all() {}
};
using SceneGraphWindowMaker = SceneGraphWindow_PBC* (*)();
void set_scene_graph_window_maker(SceneGraphWindowMaker maker);

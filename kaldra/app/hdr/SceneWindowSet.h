// The windows that show one open scene (exposure sheet, drawing, scene graph,
// cover sheet) with the scene's current frame and the objects that follow it.
// The windows themselves are still stand-ins that keep their title and state.
#pragma once
#include <memory>
#include <vector>

#include "QORObject.h"
#include "QORString.h"

class InspectorManager;
class QORScene;
class SceneFrameListener;

// What the set needs of one of its windows until the real windows exist.
struct SceneWindow {
    QORString title;
    bool visible = true;
    bool minimised = false;
    bool edited = false;  // the exposure sheet's " (Edited)" marker
    int raised = 0;       // times brought to the front
    double x = 0, y = 0, width = 0, height = 0;  // placement in the frame's client area
    // Placed and shown on top, without being activated.
    void place(double left, double top, double w, double h) {
        x = left, y = top, width = w, height = h;
        to_front();
    }
    void to_front() {
        visible = true;
        minimised = false;
        ++raised;
    }
};

class SceneWindowSet;

// The set's scene-graph window, made by the library that has one (none in
// programs without it): shown for each attached scene, closed with it.
class SceneGraphWindowSeam {
public:
    virtual ~SceneGraphWindowSeam() = default;
    virtual void show_scene(SceneWindowSet& set) = 0;
    // Lets the scene go; a wire drag in progress is cancelled.
    virtual void close() = 0;
    // The set's name changed (the scene was opened, saved under a new path or made read-only).
    virtual void name_changed(const SceneWindowSet& set) = 0;
};
using SceneGraphWindowMaker = SceneGraphWindowSeam* (*)();
void set_scene_graph_window_maker(SceneGraphWindowMaker maker);

class SceneWindowSet : public QORObject {
public:
    SceneWindowSet(QORScene* scene, const char* name);
    ~SceneWindowSet() override;
    SceneWindowSet(const SceneWindowSet&) = delete;
    SceneWindowSet& operator=(const SceneWindowSet&) = delete;

    void attach_scene(QORScene* scene, const char* name);
    void detach_scene();
    // Rebuilds the four titles from the scene's path and read-only state.
    void update_titles();
    // Tells the listeners, in order, unless the frame is the current one.
    void set_current_frame(int frame, bool move_xsheet, bool move_drawing);
    int current_frame() const { return frame_; }

    QORScene* scene() const { return scene_; }
    const QORString& name() const { return name_; }
    SceneWindow& xsheet_window() { return xsheet_; }
    SceneWindow& drawing_window() { return drawing_; }
    SceneWindow& graph_window() { return graph_; }
    // Null when no maker is installed or no scene was attached.
    SceneGraphWindowSeam* graph_view() const { return graph_view_.get(); }
    // Made at the first attachment; null once detached.
    InspectorManager* inspector_manager() const { return inspector_.get(); }
    // Made on request when missing.
    SceneWindow& cover_sheet_window();
    bool has_cover_sheet_window() const { return cover_ != nullptr; }

    void minimise_windows();
    void show_hidden_windows();

    void add_frame_listener(SceneFrameListener* l);
    void remove_frame_listener(SceneFrameListener* l);
    void notify_length_changed();
    // Detaches every listener; they are not deleted.
    void release_listeners();
    int listener_count() const { return static_cast<int>(listeners_.size()); }

private:
    QORString name_;
    QORScene* scene_ = nullptr;
    SceneWindow xsheet_, drawing_, graph_;
    std::unique_ptr<SceneWindow> cover_;
    std::unique_ptr<SceneGraphWindowSeam> graph_view_;
    std::unique_ptr<InspectorManager> inspector_;
    int frame_ = 1;
    std::vector<SceneFrameListener*> listeners_;
};

// Told when the current frame or the scene's length of a window set changes.
class SceneFrameListener : public QORObject {
public:
    explicit SceneFrameListener(SceneWindowSet* set);
    ~SceneFrameListener() override;
    virtual void frame_changed(int) {}
    virtual void length_changed() {}
    // Leaves the set and forgets it.
    virtual void detach();
    SceneWindowSet* window_set() const { return set_; }

private:
    SceneWindowSet* set_;
};

// The windows that show one open scene (exposure sheet, drawing, scene graph,
// cover sheet) with the scene's current frame and the objects that follow it.
// The windows themselves are still stand-ins that keep their title and state.
#pragma once
#include <memory>
#include <vector>

#include "CoverSheetWindowSeam.h"
#include "DrawingWindowSeam.h"
#include "QORObject.h"
#include "QORString.h"
#include "SceneGraphWindow_PBC.h"
#include "XSheetWindowSeam.h"

class Change;
class ChangeManager;
class ChangeRecorder;
class QORMessage;
class InspectorManager;
class QORScene;
class QORWindow;
class SceneFrameListener;

// What the set needs of one of its windows until the real windows exist.
struct SceneWindow {
    QORString title;
    bool visible = true;
    bool minimised = false;
    bool edited = false;  // the exposure sheet's " (Edited)" marker
    int raised = 0;       // times brought to the front
    int redrawn = 0;      // times its view was asked to redraw
    double x = 0, y = 0, width = 0, height = 0;  // placement in the frame's client area
    // The toolkit window once the slot's window is real (not owned): it joins
    // the window layouts with the set, and placing the slot places it.
    QORWindow* window = nullptr;
    // Placed and shown on top, without being activated.
    void place(double left, double top, double w, double h);
    void to_front() {
        visible = true;
        minimised = false;
        ++raised;
    }
};


class SceneWindowSet : public QORObject {
public:
    // The window-layout group kind of every scene's windows; the number within
    // it tells the sets apart.
    static constexpr int kLayoutKind = 2;

    SceneWindowSet(QORScene* scene, const char* name);
    ~SceneWindowSet() override;
    SceneWindowSet(const SceneWindowSet&) = delete;
    SceneWindowSet& operator=(const SceneWindowSet&) = delete;

    void attach_scene(QORScene* scene, const char* name);
    void detach_scene();
    // Rebuilds the four titles from the scene's path and read-only state.
    void update_titles();
    // The scene's name in window titles: "Untitled" without a path, the leaf
    // name without its extension unless "FullFilePathOnWindows" is on.
    static QORString title_name(const QORScene* scene);
    // Tells the listeners, in order, unless the frame is the current one.
    void set_current_frame(int frame, bool move_xsheet, bool move_drawing);
    int current_frame() const { return frame_; }

    QORScene* scene() const { return scene_; }
    const QORString& name() const { return name_; }
    SceneWindow& xsheet_window() { return xsheet_; }
    SceneWindow& drawing_window() { return drawing_; }
    SceneWindow& graph_window() { return graph_; }
    // Null when no maker is installed or no scene was attached.
    SceneGraphWindow_PBC* graph_view() const { return graph_view_.get(); }
    // The view of the scene's sheet and the sheet window's grid: null until
    // a sheet window is made (no maker installed, or no scene attached).
    XSheetView* xsheet_view() const { return xsheet_view_ ? xsheet_view_->view() : nullptr; }
    XSheetGrid* xsheet_grid() const { return xsheet_view_ ? xsheet_view_->grid() : nullptr; }
    // The set's exposure-sheet window; null until one is made.
    XSheetWindowSeam* xsheet_seam() const { return xsheet_view_.get(); }
    // The owner of the set's drawing window; null when no maker is installed.
    DrawingWindowSeam* drawing_seam() const { return drawing_view_.get(); }
    std::vector<KeyItem> xsheet_key_selection() const {
        return xsheet_view_ ? xsheet_view_->select_key_headers() : std::vector<KeyItem>{};
    }
    // Made at the first attachment; null once detached.
    InspectorManager* inspector_manager() const { return inspector_.get(); }
    // Made on request when missing.
    SceneWindow& cover_sheet_window();
    bool has_cover_sheet_window() const { return cover_ != nullptr; }
    // The scene's cover-sheet window; null when no maker is installed or no
    // scene is attached.
    CoverSheetWindowSeam* cover_sheet_seam() const { return cover_view_.get(); }

    // The application's current set, its layout group the active one of its kind.
    void make_current();
    // -1 before the first attachment.
    int layout_group() const { return layout_group_; }

    void minimise_windows();
    void show_hidden_windows();

    // The application's history, and the recorder through which the set's
    // exposure sheet, scene graph and windows file their edits (from the
    // first attachment on; null before).
    ChangeManager* change_manager() const { return manager_; }
    ChangeRecorder* change_recorder() const { return recorder_.get(); }
    // The change's edit is in place; without a recorder it is not kept.
    void record_change(Change* change);
    // The recorded changes become one undo step under the name; the
    // exposure sheet's window shows it was edited.
    void commit_changes(const QORMessage& name);
    void refresh_drawing_window();

    void add_frame_listener(SceneFrameListener* l);
    void remove_frame_listener(SceneFrameListener* l);
    void notify_length_changed();
    // Detaches every listener; they are not deleted.
    void release_listeners();
    int listener_count() const { return static_cast<int>(listeners_.size()); }

private:
    // Each window that is real restores its stored placement and takes the
    // set's layout group, which becomes the active one.
    void join_window_layouts();
    void leave_window_layouts();
    class RecorderListener;
    // Recorded, undone or redone: the scene is modified and the windows show it.
    void changes_applied();
    // The scene's sheet and graph file through the recorder (or through none).
    void route_scene_changes(ChangeRecorder* recorder);

    QORString name_;
    QORScene* scene_ = nullptr;
    SceneWindow xsheet_, drawing_, graph_;
    std::unique_ptr<SceneWindow> cover_;
    std::unique_ptr<SceneGraphWindow_PBC> graph_view_;
    std::unique_ptr<XSheetWindowSeam> xsheet_view_;
    std::unique_ptr<DrawingWindowSeam> drawing_view_;
    std::unique_ptr<CoverSheetWindowSeam> cover_view_;
    ChangeManager* manager_ = nullptr;
    std::unique_ptr<ChangeRecorder> recorder_;
    std::unique_ptr<InspectorManager> inspector_;
    int frame_ = 1;
    std::vector<SceneFrameListener*> listeners_;
    int layout_group_ = -1;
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

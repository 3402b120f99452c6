/*
 * Ties one scene to its sheet, drawing, graph and cover sheet windows, a change recorder, an
 * inspector and the current frame. Attaching a scene routes edits of its sheet and graph into the
 * recorder, makes the views through functions registered beforehand, then joins their windows to
 * one layout group. Applied changes return through a listener on the recorder, which marks the
 * scene modified and tells the graph view. Frame listeners hold a pointer back to the set, and
 * both sides drop the link when one lets go. Teardown order matters, because the sheet and graph
 * point at a recorder that the set owns.
 */
#include "SceneWindowSet.h"

#include <algorithm>
#include <cmath>

#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "CNodeGraph.h"
#include "InspectorManager.h"
#include "QORScene.h"
#include "QORWindow.h"
#include "SceneController.h"
#include "Settings.h"
#include "WindowLayoutManager.h"
#include "XSheet.h"

namespace {
// Being a function-local static, the pointer is ready on first use, so a maker may be registered
// even during another file's static initialisation. The setter assigns through the returned
// reference. While it is null, attach_scene() makes no such view.
SceneGraphWindowMaker& graph_window_maker() {
    static SceneGraphWindowMaker maker = nullptr;
    return maker;
}
XSheetWindowMaker& xsheet_window_maker() {
    static XSheetWindowMaker maker = nullptr;
    return maker;
}
CoverSheetWindowMaker& cover_sheet_window_maker() {
    static CoverSheetWindowMaker maker = nullptr;
    return maker;
}
DrawingWindowMaker& drawing_window_maker() {
    static DrawingWindowMaker maker = nullptr;
    return maker;
}
}  // namespace

// A new maker leaves existing views alone, since attach_scene() consults it just when the set has
// no view of that kind.
void set_scene_graph_window_maker(SceneGraphWindowMaker maker) { graph_window_maker() = maker; }
void set_xsheet_window_maker(XSheetWindowMaker maker) { xsheet_window_maker() = maker; }
void set_drawing_window_maker(DrawingWindowMaker maker) { drawing_window_maker() = maker; }
void set_cover_sheet_window_maker(CoverSheetWindowMaker maker) { cover_sheet_window_maker() = maker; }

// The fields keep the exact fractional geometry, even without a real window behind them.
void SceneWindow::place(double left, double top, double w, double h) {
    x = left, y = top, width = w, height = h;
    to_front();
    if (!window) return;
    // Whole pixels down: halves of an odd client extent must not reach past it.
    const auto px = [](double v) { return static_cast<int>(std::floor(v)); };
    // Example: half of 801 is 400.5, and 400 + 400 stays inside, where rounding up would give 802.
    // Floor also takes -0.5 to -1, where a plain cast would give 0.
    window->set_placement(WindowRect{px(left), px(top), px(w), px(h)}, true);
    window->raise_no_activate();
}
// Holds a plain reference, so the set must outlive the recorder that calls this.
class SceneWindowSet::RecorderListener : public ChangeListener {
public:
    explicit RecorderListener(SceneWindowSet& set) : set_(set) {}
    void changes_applied(unsigned, ChangeRecorder&) override { set_.changes_applied(); }

private:
    SceneWindowSet& set_;
};

SceneWindowSet::SceneWindowSet(QORScene* scene, const char* name) { attach_scene(scene, name); }

SceneWindowSet::~SceneWindowSet() {
    leave_window_layouts();
    inspector_.reset();  // the Properties window loses its pages first
    cover_view_.reset();
    xsheet_view_.reset();
    drawing_view_.reset();
    if (graph_view_) graph_view_->close();
    // Changes that were never committed belong to no step: they go first.
    if (recorder_) recorder_->discard_pending();
    // The sheet and graph are unhooked before the recorder is freed, or a later edit would reach a
    // dead object. This uses scene_, so a scene still attached must be alive when the set is
    // destroyed.
    route_scene_changes(nullptr);
    recorder_.reset();
}

// A null recorder disconnects. Without a scene nothing happens, so call this before scene_ is
// cleared.
void SceneWindowSet::route_scene_changes(ChangeRecorder* recorder) {
    if (!scene_) return;
    if (XSheet* sheet = scene_->xsheet()) sheet->set_recorder(recorder);
    if (CNodeGraph* graph = scene_->graph()) graph->set_change_recorder(recorder);
}

void SceneWindowSet::attach_scene(QORScene* scene, const char* name) {
    layout_group_ = window_layout_manager().new_instance_id();
    scene_ = scene;
    name_ = (name && *name) ? name : "Untitled";
    frame_ = 0;
    manager_ = &SceneController::app_change_manager();
    // An existing recorder is kept; after detach_scene() there is none, so the next attach makes
    // one with its own listener.
    if (!recorder_) {
        recorder_ = std::make_unique<ChangeRecorder>(*manager_);
        recorder_->set_listener(new RecorderListener(*this));
    }
    route_scene_changes(recorder_.get());
    if (!cover_) cover_ = std::make_unique<SceneWindow>();
    // Unlike the drawing view, an existing sheet view is not handed the new scene here.
    // detach_scene() destroys it so that the next attach makes another.
    if (scene_ != nullptr && !xsheet_view_ && xsheet_window_maker() != nullptr)
        xsheet_view_.reset(xsheet_window_maker()(*this));
    if (xsheet_view_ && xsheet_view_->layout_window()) xsheet_.window = xsheet_view_->layout_window();
    // The drawing view survives a detach, so it is either made now or given the new scene, which
    // may be null.
    if (scene_ != nullptr && !drawing_view_ && drawing_window_maker() != nullptr)
        drawing_view_.reset(drawing_window_maker()(*this));
    else if (drawing_view_)
        drawing_view_->set_scene(scene_);
    if (drawing_view_) drawing_.window = drawing_view_->layout_window();
    // Before the graph window, which is shown last and so becomes the active child.
    if (scene_ != nullptr && !cover_view_ && cover_sheet_window_maker() != nullptr)
        cover_view_.reset(cover_sheet_window_maker()(*this));
    if (cover_view_) cover_->window = cover_view_->layout_window();
    if (scene_ != nullptr && !graph_view_ && graph_window_maker() != nullptr) graph_view_.reset(graph_window_maker()());
    // The graph maker takes no set, so the view learns of it here, on a first attach and on later
    // ones alike.
    if (scene_ != nullptr && graph_view_) graph_view_->show_scene(*this);
    graph_.window = graph_view_ ? graph_view_->layout_window() : nullptr;
    // Must follow the window assignments above, because entries without a window are skipped.
    join_window_layouts();
    if (!inspector_) inspector_ = std::make_unique<InspectorManager>(this);
}

// Empties the set but leaves it reusable. Window pointers are compared and cleared while their
// views still exist, as the comparison asks the view and the pointer would dangle afterwards.
void SceneWindowSet::detach_scene() {
    if (graph_view_) graph_view_->close();
    // The sheet window shows one scene's sheet: it goes with the scene.
    if (xsheet_view_ && xsheet_.window == xsheet_view_->layout_window()) xsheet_.window = nullptr;
    xsheet_view_.reset();
    // The cover sheet is the scene's: its window goes with it.
    if (cover_ && cover_view_ && cover_->window == cover_view_->layout_window()) cover_->window = nullptr;
    cover_view_.reset();
    // The drawing window stays with the set, empty.
    if (drawing_view_) drawing_view_->set_scene(nullptr);
    route_scene_changes(nullptr);
    recorder_.reset();
    inspector_.reset();
    name_ = "Untitled";
    scene_ = nullptr;
    leave_window_layouts();
}

void SceneWindowSet::join_window_layouts() {
    for (SceneWindow* w : {&xsheet_, &drawing_, &graph_, cover_.get()}) {
        if (!w || !w->window) continue;
        restore_layout(*w->window);
        w->window->layout_group = kLayoutKind;
        w->window->instance_id = layout_group_;
    }
    // The set joined last takes the layout kind over from whichever held it.
    window_layout_manager().set_group_instance(kLayoutKind, layout_group_);
}

void SceneWindowSet::leave_window_layouts() {
    WindowLayoutManager& manager = window_layout_manager();
    // Another set may have become current since; its claim must stay.
    if (layout_group_ >= 0 && manager.group_instance(kLayoutKind) == layout_group_)
        manager.clear_group_instance(kLayoutKind);
}

void SceneWindowSet::make_current() {
    if (auto* app = dynamic_cast<SceneController*>(QORApp_PBC::instance())) {
        // A set being made or closed is not the application's to make current.
        const std::vector<SceneWindowSet*>& sets = app->window_sets();
        // Returning here also leaves the layout group with its present holder.
        if (std::find(sets.begin(), sets.end(), this) == sets.end()) return;
        if (app->scene_window_set() != this) app->set_current_window_set(this);
    }
    window_layout_manager().set_group_instance(kLayoutKind, layout_group_);
}

// The caller gives the change up: with no recorder it is deleted at once, so don't use it after
// this call.
void SceneWindowSet::record_change(Change* change) {
    if (recorder_)
        recorder_->add_change(change);
    else
        delete change;
}

void SceneWindowSet::commit_changes(const QORMessage& name) {
    if (recorder_) recorder_->commit(name);
    xsheet_.edited = true;
}

void SceneWindowSet::refresh_drawing_window() {
    ++drawing_.redrawn;
    if (drawing_view_) drawing_view_->refresh();
}

void SceneWindowSet::changes_applied() {
    if (scene_ && !scene_->read_only()) scene_->mark_modified();
    xsheet_.edited = true;
    if (inspector_) inspector_->forget_columns_out_of_sheet();
    if (graph_view_) graph_view_->changes_applied();
}

SceneWindow& SceneWindowSet::cover_sheet_window() {
    if (!cover_) cover_ = std::make_unique<SceneWindow>();
    return *cover_;
}

QORString SceneWindowSet::title_name(const QORScene* scene) {
    const QORString path = scene != nullptr ? scene->name() : QORString();
    if (path.text() == nullptr || *path.text() == 0) return QORString("Untitled");
    if (defaults_bool("FullFilePathOnWindows", false)) return path;
    const std::string leaf = path.leaf_name().c_str();
    // "shot.v2.scene" becomes "shot.v2". A leading dot starts a name and not an extension, so
    // ".scene" stays whole.
    const std::size_t dot = leaf.rfind('.');
    return QORString(leaf.substr(0, dot == std::string::npos || dot == 0 ? leaf.size() : dot).c_str());
}

void SceneWindowSet::update_titles() {
    if (!scene_) return;
    const QORString name = title_name(scene_);
    const std::string prefix = scene_->read_only() ? "(READ ONLY) " : "";
    // The graph window titles itself from the set's name.
    const QORString shown = (prefix + name.c_str()).c_str();
    // The prefix is part of the compared name, so a switch to or from read-only also reaches the
    // graph view.
    if (!(shown == name_)) {
        name_ = shown;
        if (graph_view_) graph_view_->name_changed(*this);
    }
    xsheet_.title = (prefix + "XSheet - " + name.c_str()).c_str();
    graph_.title = ("Scene Graph - " + prefix + name.c_str()).c_str();
    if (cover_) cover_->title = (prefix + "Cover Sheet - " + name.c_str()).c_str();
    drawing_.title = (prefix + "Drawing Window - " + name.c_str()).c_str();
    if (!scene_->read_only()) xsheet_.edited = scene_->is_modified();
}

// Storing the frame before telling anyone ends recursion when a view or listener calls back with
// the same frame. The flags hold back the two views, not the listeners.
void SceneWindowSet::set_current_frame(int frame, bool move_xsheet, bool move_drawing) {
    if (frame == frame_) return;
    frame_ = frame;
    if (move_xsheet && xsheet_view_) xsheet_view_->show_current_frame(frame);
    if (move_drawing && drawing_view_) drawing_view_->set_frame(frame);
    // Listeners may add or remove themselves while being called, which would invalidate a loop
    // over the member. One removed meanwhile is still called in this round, so it must stay alive
    // until the round ends.
    const auto copy = listeners_;
    for (SceneFrameListener* l : copy) l->frame_changed(frame);
}

void SceneWindowSet::minimise_windows() {
    for (SceneWindow* w : {&xsheet_, &drawing_, &graph_, cover_.get()})
        if (w && w->visible) w->minimised = true;
}

// A window that is visible but minimised stays minimised.
void SceneWindowSet::show_hidden_windows() {
    for (SceneWindow* w : {&xsheet_, &drawing_, &graph_, cover_.get()})
        if (w && !w->visible) {
            w->visible = true;
            w->minimised = false;
        }
}

void SceneWindowSet::add_frame_listener(SceneFrameListener* l) {
    // Duplicates are ignored, so a listener is called once per change.
    if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
}

void SceneWindowSet::remove_frame_listener(SceneFrameListener* l) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

void SceneWindowSet::notify_length_changed() {
    const auto copy = listeners_;
    for (SceneFrameListener* l : copy) l->length_changed();
}

void SceneWindowSet::release_listeners() {
    // detach() removes the listener from listeners_, hence the copy.
    const auto copy = listeners_;
    for (SceneFrameListener* l : copy) l->detach();
    listeners_.clear();
}

SceneFrameListener::SceneFrameListener(SceneWindowSet* set) : set_(set) {
    if (set_) set_->add_frame_listener(this);
}

SceneFrameListener::~SceneFrameListener() {
    if (set_) set_->remove_frame_listener(this);
}

void SceneFrameListener::detach() {
    if (set_) set_->remove_frame_listener(this);
    // With the pointer cleared, the destructor no longer reaches for a set that may be gone.
    set_ = nullptr;
}

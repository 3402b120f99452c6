#include "SceneWindowSet.h"

#include <algorithm>

#include "InspectorManager.h"
#include "QORScene.h"
#include "Settings.h"

namespace {
SceneGraphWindowMaker& graph_window_maker() {
    static SceneGraphWindowMaker maker = nullptr;
    return maker;
}
}  // namespace

void set_scene_graph_window_maker(SceneGraphWindowMaker maker) { graph_window_maker() = maker; }

SceneWindowSet::SceneWindowSet(QORScene* scene, const char* name) { attach_scene(scene, name); }

SceneWindowSet::~SceneWindowSet() {
    inspector_.reset();  // the Properties window loses its pages first
    if (graph_view_) graph_view_->close();
}

void SceneWindowSet::attach_scene(QORScene* scene, const char* name) {
    scene_ = scene;
    name_ = (name && *name) ? name : "Untitled";
    frame_ = 0;
    if (!cover_) cover_ = std::make_unique<SceneWindow>();
    if (scene_ != nullptr && !graph_view_ && graph_window_maker() != nullptr) graph_view_.reset(graph_window_maker()());
    if (scene_ != nullptr && graph_view_) graph_view_->show_scene(*this);
    if (!inspector_) inspector_ = std::make_unique<InspectorManager>(this);
}

void SceneWindowSet::detach_scene() {
    if (graph_view_) graph_view_->close();
    inspector_.reset();
    name_ = "Untitled";
    scene_ = nullptr;
}

SceneWindow& SceneWindowSet::cover_sheet_window() {
    if (!cover_) cover_ = std::make_unique<SceneWindow>();
    return *cover_;
}

void SceneWindowSet::update_titles() {
    if (!scene_) return;
    QORString path = scene_->name();
    QORString name;
    if (path.text() == nullptr || *path.text() == 0) {
        name = "Untitled";
    } else if (defaults_bool("FullFilePathOnWindows", false)) {
        name = path;
    } else {
        const std::string leaf = path.leaf_name().c_str();
        const std::size_t dot = leaf.rfind('.');
        name = leaf.substr(0, dot == std::string::npos || dot == 0 ? leaf.size() : dot).c_str();
    }
    const std::string prefix = scene_->read_only() ? "(READ ONLY) " : "";
    // The graph window titles itself from the set's name.
    const QORString shown = (prefix + name.c_str()).c_str();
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

void SceneWindowSet::set_current_frame(int frame, bool, bool) {
    if (frame == frame_) return;
    frame_ = frame;
    const auto copy = listeners_;
    for (SceneFrameListener* l : copy) l->frame_changed(frame);
}

void SceneWindowSet::minimise_windows() {
    for (SceneWindow* w : {&xsheet_, &drawing_, &graph_, cover_.get()})
        if (w && w->visible) w->minimised = true;
}

void SceneWindowSet::show_hidden_windows() {
    for (SceneWindow* w : {&xsheet_, &drawing_, &graph_, cover_.get()})
        if (w && !w->visible) {
            w->visible = true;
            w->minimised = false;
        }
}

void SceneWindowSet::add_frame_listener(SceneFrameListener* l) {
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
    set_ = nullptr;
}

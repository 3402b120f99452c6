/*
 * Ties a scene to its drawing window: it keeps the shown frame, the display mode, the view and
 * chart paths and the selection, and turns changes of them into renders. Setters such as
 * set_frame() and set_display_mode() only raise flags, which update() consumes in a fixed order:
 * selection, frame, rebuild, restart. Glyph scenes are disposable: rebuild_scenes() destroys and
 * remakes them, so paths are remembered as nodes and applied again afterwards. Between updates a
 * timer polls the main scene's render and draws what has arrived. Watchers on the graph, camera,
 * field chart and canvas feed outside changes in.
 */
#include "DWView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "AlertHandler.h"
#include "CNode.h"
#include "CNodeGraph.h"
#include "CoverSheet.h"
#include "DWCanvas.h"
#include "DWGlyph.h"
#include "DWGlyphScene.h"
#include "DWNode.h"
#include "DWRenderedImageGlyph.h"
#include "DWUpdateListener.h"
#include "DWViewGlyph.h"
#include "DWViewHost.h"
#include "DWWorldBounds.h"
#include "GlyphCanvas.h"
#include "GlyphCanvasRoot.h"
#include "GlyphOffset.h"
#include "GlyphRedrawQueue.h"
#include "GlyphToolkit.h"
#include "GlyphWatcher.h"
#include "KaldraApp.h"
#include "KaldraRenderPrefs.h"
#include "QORCamera.h"
#include "QORFieldChart.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "QORTimer.h"
#include "SceneWindowSet.h"
#include "Settings.h"
#include "TrimmedXSheetConverter.h"

// A change of the canvas's view (the root's camera) asks for an update; the
// root also reports changes of its bounds, which are not view changes.
class DWCanvasListener : public GlyphWatcher {
public:
    // The starting view is recorded here, so a first report that concerns only the bounds is not
    // taken for a view change.
    DWCanvasListener(DWView* view, GlyphCanvasRoot* root) : view_(view), root_(root) { seen_ = now(); }
    void notify() override {
        const std::array<double, 3> v = now();
        if (v == seen_) return;
        seen_ = v;
        view_->request_update(true);
    }

private:
    std::array<double, 3> now() const { return {root_->inq_origin_x(), root_->inq_origin_y(), root_->inq_zoom()}; }
    DWView* view_;
    GlyphCanvasRoot* root_;
    std::array<double, 3> seen_{};
};

// A structure change arrives as two calls: the first blocks until the renders have stopped, the
// second only marks that a new one is needed.
class DWGraphWatcher : public CNodeGraphWatcher {
public:
    DWGraphWatcher(CNodeGraph* graph, DWView* view) : CNodeGraphWatcher(graph), view_(view) {}
    void frames_changed(bool) override { view_->mark_render_needed(); }
    // A prepared render holds the graph's nodes: it stops before they change.
    void structure_changing() override { view_->cancel_renders(); }
    void structure_changed() override { view_->mark_render_needed(); }

private:
    DWView* view_;
};

class DWCameraWatcher : public CameraWatcher {
public:
    DWCameraWatcher(QORCamera* camera, DWView* view) : CameraWatcher(camera), view_(view) {}
    void camera_changed() override { view_->refresh_camera_glyphs(); }

private:
    DWView* view_;
};

// The scene's output format is its field chart's size and ratio.
class DWFormatWatcher : public FieldChartWatcher {
public:
    DWFormatWatcher(QORFieldChart* chart, DWView* view) : FieldChartWatcher(chart), view_(view) {}
    void field_chart_changed() override { view_->refresh_field_charts(); }

private:
    DWView* view_;
};

class DWSelectionObserver : public CNodeSelectionListener {
public:
    explicit DWSelectionObserver(DWView* view) : view_(view) {}
    void selection_changed() override { view_->mark_selection_changed(); }

private:
    DWView* view_;
};

// Holds the view's subscriptions to the scene, so that dropping this one object ends them
// together. A scene without a graph, camera or field chart simply gets fewer watchers.
class DWView::Watchers {
public:
    Watchers(DWView* view, QORScene* scene) : graph_(scene != nullptr ? scene->graph() : nullptr), selection_(view) {
        if (graph_ != nullptr) {
            graph_watcher_ = std::make_unique<DWGraphWatcher>(graph_, view);
            graph_->add_watcher(graph_watcher_.get());
            graph_->add_selection_listener(&selection_);
        }
        if (scene != nullptr && scene->camera() != nullptr) {
            camera_ = std::make_unique<DWCameraWatcher>(scene->camera(), view);
        }
        if (scene != nullptr && scene->field_chart() != nullptr) {
            format_ = std::make_unique<DWFormatWatcher>(scene->field_chart(), view);
        }
    }
    ~Watchers() {
        // graph_ is a bare pointer, so the watcher's own graph() is asked first; when it is null,
        // graph_ is not touched.
        if (graph_ != nullptr && graph_watcher_ != nullptr && graph_watcher_->graph() != nullptr) {
            graph_->remove_watcher(graph_watcher_.get());
            graph_->remove_selection_listener(&selection_);
        }
    }

private:
    CNodeGraph* graph_;
    std::unique_ptr<DWGraphWatcher> graph_watcher_;
    std::unique_ptr<DWCameraWatcher> camera_;
    std::unique_ptr<DWFormatWatcher> format_;
    DWSelectionObserver selection_;
};

namespace {

int poll_timer(void* view) {
    static_cast<DWView*>(view)->timer_tick();
    return 0;
}

KaldraApp* kaldra_app() { return dynamic_cast<KaldraApp*>(QORApp_PBC::instance()); }

bool is_level(CNode* node) {
    auto* n = dynamic_cast<DWNode*>(node);
    return n != nullptr && n->is_drawable();
}

void add_unique(std::vector<int>& list, int serial) {
    if (std::find(list.begin(), list.end(), serial) == list.end()) list.push_back(serial);
}

}  // namespace

DWView::DWView(QORScene* scene, DWCanvas* canvas, int frame, SceneWindowSet* set, DWViewHost* host)
    : scene_(scene), canvas_(canvas), set_(set), host_(host), frame_(frame) {
    box_display_ = defaults_int(QORString("DrawingWindowShowBoxes"), 0);
    tag_display_ = defaults_int(QORString("DrawingWindowShowTags"), 0);
    show_camera_ = defaults_bool(QORString("CameraShowAnything"), true);
    crosshair_ = defaults_bool(QORString("CameraShowCrosshair"), true);
    action_safe_ = defaults_bool(QORString("CameraShowActionSafe"), false);
    title_safe_ = defaults_bool(QORString("CameraShowTitleSafe"), false);
    rendering_enabled_ = defaults_bool(QORString("RenderEnabled"), true);
    preview_rendering_enabled_ = defaults_bool(QORString("PreviewRenderEnabled"), true);
    watchers_ = std::make_unique<Watchers>(this, scene);
    settings_ = RenderSettings{false, true, 0, false, false};
    if (canvas_ != nullptr) {
        canvas_->set_dw_view(this);
        canvas_listener_ = std::make_unique<DWCanvasListener>(this, canvas_->inq_root());
        canvas_->inq_root()->add_bounds_watcher(canvas_listener_.get());
        record_world_rect();
        canvas_->damage();
    }
    // The scenes must exist before set_view_node(), which walks them and takes the view path from
    // the main one.
    rebuild_scenes();
    set_view_node(kCamera);
    if (canvas_ != nullptr) canvas_->inq_root()->clear_view_history();
    // Made last, because update() does nothing while timer_ is null; an update during construction
    // therefore cannot touch a half-built view.
    timer_ = std::make_unique<QORTimer>(&poll_timer, this);
    retime_poll();
}

// The order matters: the watchers go first so that no scene change calls into a view being torn
// down, and the timer stops before the scenes that its tick reads are destroyed. The canvas is
// detached only if it still belongs to this view, since another view may have taken it over.
DWView::~DWView() {
    watchers_.reset();
    if (timer_ != nullptr) timer_->stop();
    timer_.reset();
    canvas_listener_.reset();
    main_ = nullptr;
    scenes_.clear();
    if (canvas_ != nullptr && canvas_->inq_dw_view() == this) canvas_->set_dw_view(nullptr);
}

CNodeGraph* DWView::graph() const { return scene_ != nullptr ? scene_->graph() : nullptr; }

CNode* DWView::output_node() const { return graph() != nullptr ? graph()->output_node() : nullptr; }

// Frame.

KaldraApp* DWView::application() { return kaldra_app(); }

// Only records the frame; update() applies it. Tiled mode needs a rebuild as well, because the
// current frame is given a tile even when it is outside the frame set.
void DWView::set_frame(int frame) {
    frame_ = frame;
    frame_changed_ = true;
    if (display_mode_ == kTiled) rebuild_ = true;
}

// This is the frame the main scene shows, which lags behind frame_ until update() has run.
int DWView::inq_frame() const { return main_ != nullptr ? main_->frame() : 1; }

void DWView::set_frame_set(const SlotList& frames) {
    frame_set_.copy_from(frames);
    frame_set_changed();
}

namespace {
// Frames count from 1, while start and end are numbers of frames trimmed off. With count 100,
// start 10 and end 5, frames 11 to 95 are inside.
struct Range {
    int count = 1, start = 0, end = 0;
    bool inside(int f) const { return f > start && f <= count - end; }
};

// Yields at least one frame and never a negative trim, so a missing scene or sheet gives the plain
// range of frame 1.
Range render_range(QORScene* scene) {
    Range r;
    r.count = scene != nullptr ? std::max(scene->frame_count(), 1) : 1;
    const CoverSheet* cover = scene != nullptr ? scene->cover_sheet() : nullptr;
    const TrimmedXSheetConverter* trims = cover != nullptr ? cover->trimmed_sheet() : nullptr;
    if (trims != nullptr) {
        r.start = std::max(trims->trim_start(), 0);
        r.end = std::max(trims->trim_end(), 0);
    }
    return r;
}

std::vector<int> frames_of(const SlotList& set) {
    std::vector<int> frames;
    SlotListIterator it(set);
    while (it.next()) frames.push_back(it.number());
    return frames;
}
}  // namespace

// Stepping to the current frame does nothing, so the window set is not told of a change that did
// not happen.
void DWView::step_frame(int to) {
    if (to == frame_) return;
    if (set_ != nullptr) {
        set_->set_current_frame(to, true, true);
    }
    set_frame(to);
}

// With two or more frames in the set it steps through them and wraps: in {3, 7, 12}, 7 goes to 3
// and 3 goes to 12. Otherwise it stays within the trimmed range if it starts there: with 100
// frames trimmed by 10 and 5, 11 wraps to 95. From outside the range it walks the whole scene, so
// 5 goes to 4 and 1 goes to 100. The search expects the set in ascending order.
void DWView::previous_frame() {
    const std::vector<int> set = frames_of(frame_set_);
    int to = frame_;
    if (set.size() > 1) {
        to = set.back();
        for (auto it = set.rbegin(); it != set.rend(); ++it) {
            if (*it < frame_) {
                to = *it;
                break;
            }
        }
    } else {
        const Range r = render_range(scene_);
        if (r.inside(frame_)) {
            to = frame_ - 1 > 0 && r.inside(frame_ - 1) ? frame_ - 1 : r.count - r.end;
        } else {
            to = frame_ - 1 < 1 ? r.count : frame_ - 1;
        }
    }
    step_frame(to);
}

// The mirror of previous_frame(): in {3, 7, 12}, 8 goes to 12 and 12 goes to 3. With 100 frames
// trimmed by 10 and 5, 95 wraps to 11, while 100, being outside, goes to 1. A frame before the
// range can walk into it, as 10 to 11.
void DWView::next_frame() {
    const std::vector<int> set = frames_of(frame_set_);
    int to = frame_;
    if (set.size() > 1) {
        to = set.front();
        for (int f : set) {
            if (f > frame_) {
                to = f;
                break;
            }
        }
    } else {
        const Range r = render_range(scene_);
        if (r.inside(frame_)) {
            to = frame_ + 1 <= r.count && r.inside(frame_ + 1) ? frame_ + 1 : r.start + 1;
        } else {
            to = frame_ + 1 > r.count ? 1 : frame_ + 1;
        }
    }
    step_frame(to);
}

// Moves the existing main scene to the new frame without a rebuild, which is enough when nothing
// but the frame has changed.
void DWView::apply_frame() {
    if (main_ == nullptr) {
        rebuild_scenes();
        return;
    }
    main_->set_frame(frame_);
    // select_path() clears the flag when the path is not found at this frame; it is put back so
    // that a frame change alone does not end the editor's state.
    const bool shown = editor_shown_;
    select_path(true);
    editor_shown_ = shown;
    main_->view_glyph()->update_view_transform();
    main_->rendered_image()->build_frame_list();
    main_->damage();
}

// Display.

void DWView::set_display_mode(int mode) {
    light_box_nodes_.clear();
    light_box_camera_ = false;
    if (mode == kSingle) {
        display_mode_ = kSingle;
    } else if (mode == kLightBox) {
        CNodeGraph* g = graph();
        if (g != nullptr) {
            ListWalker w(g->nodes());
            while (w.next() != nullptr) {
                auto* node = static_cast<CNode*>(w.current());
                if (std::find(marked_.begin(), marked_.end(), node->serial()) != marked_.end()) {
                    light_box_nodes_.push_back(node->serial());
                    if (node->is_camera()) light_box_camera_ = true;
                }
            }
        }
        // With no marked node in the graph the mode is refused: single and tiled stay as they are,
        // while a light box already open falls back to single, since its node list has just been
        // emptied.
        if (!light_box_nodes_.empty()) {
            build_light_box_lists();
            display_mode_ = kLightBox;
        } else {
            alert(QORMessage("drawwindow/CantLightBox"));
            if (display_mode_ == kLightBox) display_mode_ = kSingle;
        }
    } else if (mode == kTiled) {
        display_mode_ = kTiled;
    }
    // Only flags are raised; the scenes for the new mode are made by the next update().
    redraw_ = true;
    new_render_ = true;
    keep_previous_ = false;
}

// Splits the graph's levels in two: the first list takes tagged levels and the levels upstream of
// any tagged node, the second takes the rest. If A is tagged, B feeds it and C stands apart, the
// lists are {A, B} and {C}. The lists hold serials without duplicates, as one level can feed
// several tagged nodes.
void DWView::build_light_box_lists() {
    first_list_.clear();
    second_list_.clear();
    CNodeGraph* g = graph();
    if (g == nullptr) return;
    ListWalker w(g->nodes());
    while (w.next() != nullptr) {
        auto* node = static_cast<CNode*>(w.current());
        if (!is_tagged(node->serial())) continue;
        if (is_level(node)) add_unique(first_list_, node->serial());
        std::unique_ptr<QORLinkedList> up(node->upstream_nodes(false, false));
        if (up == nullptr) continue;
        ListWalker u(*up);
        while (u.next() != nullptr) {
            auto* n = static_cast<CNode*>(u.current());
            if (is_level(n)) add_unique(first_list_, n->serial());
        }
    }
    // A second pass is needed because a level can come in the node list before the tagged node
    // that claims it.
    w.reset();
    while (w.next() != nullptr) {
        auto* node = static_cast<CNode*>(w.current());
        if (is_level(node) && std::find(first_list_.begin(), first_list_.end(), node->serial()) == first_list_.end())
            add_unique(second_list_, node->serial());
    }
}

void DWView::set_display(int channel) {
    channel_ = channel;
    settings_.colour = channel != kLineTest;
    request_update(false);
}

void DWView::set_render_settings(const RenderSettings& settings, int quality_index) {
    // Compared before settings_ is overwritten, as the old depth is needed to see the change.
    if (settings.sixteen_bit != settings_.sixteen_bit && main_ != nullptr) main_->rendered_image()->set_purge_on_new_job();
    settings_ = settings;
    // The channel decides about colour, whatever the caller's settings say, so line test stays
    // without colour.
    settings_.colour = channel_ != kLineTest;
    new_render_ = true;
    KaldraRenderPrefs& prefs = KaldraRenderPrefs::instance();
    if (prefs.setting() != quality_index) prefs.set_setting(quality_index);
}

void DWView::set_show_boxes(int value) {
    if (value == box_display_) return;
    box_display_ = value;
    if (canvas_ != nullptr) canvas_->damage();
}

void DWView::set_show_tags(int value) {
    if (value == tag_display_) return;
    tag_display_ = value;
    if (canvas_ != nullptr) canvas_->damage();
}

namespace {
bool graph_has_selection(CNodeGraph* g) {
    if (g == nullptr) return false;
    ListWalker w(g->nodes());
    while (w.next() != nullptr) {
        if (static_cast<CNode*>(w.current())->is_selected()) return true;
    }
    return false;
}
}  // namespace

// Showing only selected and only unselected nodes exclude each other, though both may be off. With
// nothing selected neither filter takes effect, so no new render is asked for.
void DWView::set_show_selected(bool on) {
    const bool changed = on != show_selected_;
    show_selected_ = on;
    if (on) show_unselected_ = false;
    if (changed && graph_has_selection(graph())) new_render_ = true;
}

void DWView::set_show_unselected(bool on) {
    const bool changed = on != show_unselected_;
    show_unselected_ = on;
    if (on) show_selected_ = false;
    if (changed && graph_has_selection(graph())) new_render_ = true;
}

bool DWView::showing_selected() const { return show_selected_ && graph_has_selection(graph()); }
bool DWView::showing_unselected() const { return show_unselected_ && graph_has_selection(graph()); }

// Single mode shows one frame whatever the set holds, so only the other two modes need new scenes.
void DWView::frame_set_changed() {
    if (display_mode_ == kLightBox || display_mode_ == kTiled) rebuild_ = true;
}

namespace {
// Tells the caller whether the value changed; nothing is redrawn here.
bool set_switch(bool& field, bool on) {
    const bool changed = field != on;
    field = on;
    return changed;
}
}  // namespace

bool DWView::set_show_camera(bool on) { return set_switch(show_camera_, on); }
bool DWView::set_crosshair(bool on) { return set_switch(crosshair_, on); }
bool DWView::set_action_safe(bool on) { return set_switch(action_safe_, on); }
bool DWView::set_title_safe(bool on) { return set_switch(title_safe_, on); }

// View node and chart.

void DWView::set_view_node(int kind) {
    for (auto& s : scenes_) {
        s->set_view_node(kind);
        // The path is taken from the main scene alone and kept as output node and view node, so
        // that apply_view_path() can give it to scenes made later.
        if (s.get() == main_) {
            DWViewGlyph* v = s->view_glyph();
            view_path_.clear();
            has_view_path_ = v->has_view_node();
            if (has_view_path_) view_path_ = {output_node(), v->view_node()};
        }
    }
    refresh_view_node_label();
}

void DWView::view_next_node() {
    for (auto& s : scenes_) s->view_next_node();
    refresh_view_node_label();
}

QORString DWView::view_node_name() const {
    if (main_ == nullptr) return QORString("");
    const QORString name = main_->view_glyph()->view_node_name();
    if (!main_->view_glyph()->has_view_node() || name.text() == nullptr || *name.text() == 0) return QORString("Output");
    return name;
}

void DWView::refresh_view_node_label() {
    if (host_ != nullptr) host_->set_view_node_label(view_node_name());
}

void DWView::clear_view_nodes() {
    for (auto& s : scenes_) s->clear_view_path();
    view_path_.clear();
    has_view_path_ = false;
}

// Glyphs are destroyed at each rebuild, so a path is kept as its nodes. Records before the output,
// and glyphs that stand for no node, are left out.
std::vector<CNode*> DWView::nodes_of_path(GlyphCanvas* path) const {
    std::vector<CNode*> nodes;
    if (path == nullptr) return nodes;
    const auto& records = path->inq_path();
    // One glyph per node from the output down.
    for (size_t i = DWGlyphScene::kOutputRecord; i < records.size(); ++i) {
        auto* g = dynamic_cast<DWGlyph*>(records[i]->inq_glyph());
        if (g != nullptr) nodes.push_back(g->node());
    }
    return nodes;
}

void DWView::set_view_path(GlyphCanvas* path) {
    view_path_ = nodes_of_path(path);
    has_view_path_ = path != nullptr;
}

void DWView::set_chart_path(GlyphCanvas* path) {
    chart_path_ = nodes_of_path(path);
    has_chart_path_ = path != nullptr;
}

void DWView::replace_chart_path(std::vector<CNode*> nodes) {
    chart_path_ = std::move(nodes);
    has_chart_path_ = !chart_path_.empty();
}

namespace {
// Guards against remembered nodes that have since left the graph. One missing node fails the whole
// path, while an empty path passes as long as there is a graph.
bool nodes_in_graph(const std::vector<CNode*>& nodes, CNodeGraph* g) {
    if (g == nullptr) return false;
    for (CNode* n : nodes) {
        if (n == nullptr || g->nodes().find_link(n) == nullptr) return false;
    }
    return true;
}
}  // namespace

void DWView::apply_view_path() {
    // A stale path is dropped entirely rather than cut short, and the scenes then receive an empty
    // one. In the light box only the main scene gets the path.
    if (!has_view_path_ || !nodes_in_graph(view_path_, graph())) {
        view_path_.clear();
        has_view_path_ = false;
    }
    for (auto& s : scenes_) {
        if (display_mode_ == kLightBox && s.get() != main_) continue;
        s->restore_view_path(view_path_);
    }
}

void DWView::apply_chart_path() {
    if (has_chart_path_ && !nodes_in_graph(chart_path_, graph())) {
        chart_path_.clear();
        has_chart_path_ = false;
    }
    for (auto& s : scenes_) s->restore_chart_path();
}

void DWView::toggle_field_chart() {
    if (main_ == nullptr) return;
    // The main scene acts first; the others then follow from the shared chart path, except in the
    // light box, where they are left alone.
    main_->chart_selected();
    if (display_mode_ == kLightBox) return;
    for (auto& s : scenes_)
        if (s.get() != main_) s->restore_chart_path();
}

bool DWView::fit_world(bool all_frames) {
    DWWorldBounds bounds(this);
    if (!bounds.compute(all_frames, nullptr) || bounds.empty() || canvas_ == nullptr) return false;
    QORRectangle r = bounds.bounds();
    const Vector2 c = r.centre();
    // Adds a tenth to each side length about the same centre: bounds from 0 to 10 become -0.5 to
    // 10.5. Bounds still under 0.1 in width or height are refused and leave the canvas as it was.
    const double w = r.width() * 1.1, h = r.height() * 1.1;
    if (w < 0.1 || h < 0.1) return false;
    r = QORRectangle(Vector2(c.x - w / 2, c.y - h / 2), w, h);
    canvas_->inq_root()->fit_rect(r, false);
    canvas_->inq_root()->clear_view_history();
    return true;
}

Matrix44 DWView::chain_matrix(int frame) const {
    return main_ != nullptr ? main_->view_glyph()->chain_matrix(frame) : Matrix44();
}

// Selection.

void DWView::clear_selection_state() {
    selected_path_.clear();
    path_selected_ = false;
    path_camera_ = false;
    last_node_ = nullptr;
}

// Remembers the path as nodes, with its last node as the selected one. A null path, or one without
// node glyphs, leaves the selection state cleared, and the editor flag is reset in each case.
void DWView::set_selected_path(GlyphCanvas* path) {
    if (display_mode_ == kLightBox && canvas_ != nullptr) canvas_->damage();
    editor_shown_ = false;
    clear_selection_state();
    if (path == nullptr) return;
    selected_path_ = nodes_of_path(path);
    if (selected_path_.empty()) return;
    path_selected_ = true;
    last_node_ = selected_path_.back();
    path_camera_ = last_node_ != nullptr && last_node_->is_camera();
}

// Checks that the remembered path still exists in the main scene: starting at the view glyph, each
// node's glyph must have an instance in the group before it. One broken link clears the selection
// state. Without force, the last node must also still be selected in the graph; rebuilds and frame
// changes pass true to skip that test.
void DWView::select_path(bool force) {
    if (main_ == nullptr || selected_path_.empty()) return;
    Glyph* previous = main_->view_glyph();
    for (CNode* n : selected_path_) {
        DWGlyph* g = main_->glyph_of(n);
        auto* group = dynamic_cast<GlyphGroup*>(previous);
        if (g == nullptr || group == nullptr || g->find_instance_in(group) == nullptr) {
            clear_selection_state();
            editor_shown_ = false;
            return;
        }
        previous = g;
    }
    if (!force && (last_node_ == nullptr || !last_node_->is_selected())) clear_selection_state();
}

void DWView::set_editor_shown(GlyphToolkit* toolkit) {
    editor_shown_ = true;
    editor_toolkit_ = toolkit;
}

GlyphInstancePtrEDList* DWView::canvas_selection() const {
    GlyphToolkit* kit = canvas_ != nullptr ? canvas_->inq_root()->inq_toolkit() : nullptr;
    return kit != nullptr ? kit->inq_selection() : nullptr;
}

void DWView::deselect_all() {
    GlyphInstancePtrEDList* selection = canvas_selection();
    if (selection == nullptr) return;
    // Copies: each deselection changes the list.
    std::vector<std::unique_ptr<GlyphCanvas>> paths;
    for (GlyphCanvas* c : *selection) {
        if (c == nullptr) continue;
        auto copy = std::make_unique<GlyphCanvas>();
        copy->copy_from(*c);
        paths.push_back(std::move(copy));
    }
    for (auto& c : paths) c->deselect();
}

void DWView::select_default_node() {
    GlyphInstancePtrEDList* selection = canvas_selection();
    // Acts only on an empty canvas selection, so it never replaces one that is there.
    if (main_ == nullptr || (selection != nullptr && !selection->empty())) return;
    std::unique_ptr<GlyphCanvas> path(main_->path_to({}));
    main_->select_first_marked(path.get());
}

// Makes the node the graph's only selected one. The flags are all set before the single
// selection_changed() call, so listeners see the final state and not a step on the way.
void DWView::mirror_select(CNode* node) {
    CNodeGraph* g = graph();
    if (g == nullptr || node == nullptr) return;
    ListWalker w(g->nodes());
    while (w.next() != nullptr) {
        auto* n = static_cast<CNode*>(w.current());
        if (n != node && n->is_selected()) n->set_selected(false);
    }
    node->set_selected(true);
    g->selection_changed();
}

void DWView::mirror_deselect(CNode* node) {
    if (node == nullptr || !node->is_selected()) return;
    node->set_selected(false);
    if (graph() != nullptr) graph()->selection_changed();
}

// Carries the graph's selection over to the canvas: exactly one selected node is selected there
// too, while none or several leave the canvas selection empty. It stands back while an editor is
// shown, and mirroring_ keeps selection changes made here from starting it again.
void DWView::refresh_selection() {
    CNodeGraph* g = graph();
    if (!editor_shown_ && g != nullptr && !mirroring_) {
        mirroring_ = true;
        int count = 0;
        CNode* last = nullptr;
        // Stops at the second selected node, since only none, one or more than one matters; last
        // is used only when the count is 1.
        for (ListWalker w(g->nodes()); count < 2 && w.next() != nullptr;) {
            auto* n = static_cast<CNode*>(w.current());
            if (!n->is_selected()) continue;
            ++count;
            last = n;
        }
        GlyphInstancePtrEDList* selection = canvas_selection();
        const bool any = selection != nullptr && !selection->empty() && selection->front() != nullptr;
        if (count == 1) {
            auto* first = any ? dynamic_cast<DWGlyph*>(selection->front()->inq_current()) : nullptr;
            // If the canvas already has this node in front it is left alone, so an existing
            // selection is not torn down and made again.
            if (!any || first == nullptr || first->node() == nullptr || first->node()->serial() != last->serial()) {
                deselect_all();
                select_default_node();
            }
        } else if (any) {
            deselect_all();
        }
        mirroring_ = false;
    }
    if (canvas_ != nullptr) canvas_->damage();
    // Cleared at the end, so a mark made by the mirroring itself does not cause another round.
    selection_changed_ = 0;
}

// Light box.

bool DWView::is_tagged(int serial) const {
    return std::find(light_box_nodes_.begin(), light_box_nodes_.end(), serial) != light_box_nodes_.end();
}

// Updates.

bool DWView::application_drawing_update() const {
    KaldraApp* app = kaldra_app();
    return app != nullptr && app->is_drawing_update_in_progress();
}

void DWView::request_update(bool) {
    // During a partial update the request is kept apart, so that update() can restart at once
    // while keeping the previous picture. During an application drawing update no redraw is
    // flagged, but the listeners are still told. They must not add or remove listeners from
    // view_updated(), as the loop runs over the list itself.
    if (partial_update_) {
        restart_requested_ = true;
    } else if (!application_drawing_update()) {
        redraw_ = true;
    }
    for (DWUpdateListener* l : listeners_) l->view_updated();
}

// A partial node of -1 means none.
void DWView::set_partial_node(bool on, int serial) {
    partial_update_ = on;
    partial_node_ = on ? serial : -1;
}

void DWView::clear_partial_node(bool on) {
    partial_node_ = -1;
    partial_update_ = on;
}

// Null and repeated listeners are ignored, so one removal is always enough. The view does not own
// them.
void DWView::add_update_listener(DWUpdateListener* listener) {
    if (listener != nullptr && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void DWView::remove_update_listener(DWUpdateListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void DWView::rebuild_scenes() {
    const bool shown = editor_shown_;
    // main_ points into scenes_, so it is cleared first and never dangles while the scenes are
    // destroyed.
    main_ = nullptr;
    scenes_.clear();
    if (display_mode_ == kTiled) {
        std::vector<int> frames = frames_of(frame_set_);
        // The current frame is added when the set lacks it, so the main scene has a tile of its
        // own.
        if (std::find(frames.begin(), frames.end(), frame_) == frames.end()) frames.push_back(frame_);
        std::sort(frames.begin(), frames.end());
        // The smallest square grid that holds all frames: 5 frames need 3 by 3, and 9 still fit in
        // it.
        const int n = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(frames.size()))));
        auto main = std::make_unique<DWGlyphScene>(this, frame_, 0, n - 1, n, n);
        main_ = main.get();
        scenes_.push_back(std::move(main));
        // Tiles fill from column 0 rightwards, starting at row n - 1 and going down. For frames 2,
        // 4, 6, 8 and 10 the first three take row 2, and 8 and 10 take columns 0 and 1 of row 1.
        // The main scene is made before the loop, so it is first in scenes_, and moves to its tile
        // when its frame comes up.
        int c = 0, r = n - 1;
        for (int f : frames) {
            if (f == frame_) {
                main_->set_tile(n, n, c, r);
            } else {
                scenes_.push_back(std::make_unique<DWGlyphScene>(this, f, c, r, n, n));
            }
            if (++c == n) {
                c = 0;
                --r;
            }
        }
    } else {
        auto main = std::make_unique<DWGlyphScene>(this, frame_);
        main_ = main.get();
        scenes_.push_back(std::move(main));
        if (display_mode_ == kLightBox) {
            for (int f : frames_of(frame_set_)) {
                if (f != frame_) scenes_.push_back(std::make_unique<DWGlyphScene>(this, f, 0.5));
            }
        }
    }
    main_->rendered_image()->set_rendering_enabled(rendering_enabled_);
    // The new scenes start without the remembered paths, so these are applied again. The selection
    // comes last because it is checked against the new main scene.
    apply_view_path();
    apply_chart_path();
    // Restored before select_path(), which may still clear it if the path did not survive the
    // rebuild.
    editor_shown_ = shown;
    select_path(true);
}

// Brings the view up to date with the flags raised since the last call. A change of frame alone is
// applied in place; if a rebuild or new render is due as well, the frame is left to that, since
// rebuild_scenes() already builds for frame_.
void DWView::update() {
    if (timer_ == nullptr) return;
    if (selection_changed_ != 0) refresh_selection();
    if (frame_changed_ && !rebuild_ && !new_render_) {
        apply_frame();
        frame_changed_ = false;
        redraw_ = true;
    }
    if (rebuild_ || new_render_) {
        rebuild_scenes();
        if (new_render_) {
            // renew() takes the place of the restart below, so redraw_ is cleared to avoid
            // starting the render twice.
            main_->rendered_image()->renew();
            redraw_ = false;
        } else {
            redraw_ = true;
        }
        rebuild_ = new_render_ = frame_changed_ = false;
        if (canvas_ != nullptr) canvas_->damage();
    }
    // Fetched only now, because a rebuild above destroys the earlier main scene and its image.
    DWRenderedImageGlyph* image = main_ != nullptr ? main_->rendered_image() : nullptr;
    if (image == nullptr) return;
    const bool interactive = application_drawing_update() || partial_update_;
    image->set_preview(interactive);
    // A request made during a partial update is answered at once, keeping the previous picture, if
    // the work is still interactive. If that phase has ended it becomes an ordinary redraw.
    if (restart_requested_) {
        restart_requested_ = false;
        if (interactive) {
            image->restart(true);
            image->tick(false);
        } else {
            redraw_ = true;
        }
    }
    if (redraw_) {
        image->restart(keep_previous_);
        // keep_previous_ holds for one restart only.
        redraw_ = keep_previous_ = false;
    } else if (!interactive && image->tick(false)) {
        image->damage_bounds();
    }
    retime_poll();
}

// Polls quickly only while an interactive render is in flight, so that its result shows soon;
// otherwise the slow period is enough.
double DWView::poll_period() const {
    const DWRenderedImageGlyph* image = main_ != nullptr ? main_->rendered_image() : nullptr;
    const bool busy = image != nullptr && image->rendering_enabled() && image->interactive() && image->render_in_flight();
    return busy ? 0.002 : 0.25;
}

void DWView::retime_poll() {
    const double period = poll_period();
    // update() and each tick come through here, so a running timer is left alone unless its period
    // really changes.
    if (timer_ == nullptr || period == timer_period_) return;
    timer_period_ = period;
    timer_->start(period);
}

// Waits for each scene in turn, the tiled and light box ones included; on return the graph's nodes
// may be changed.
void DWView::cancel_renders() {
    for (auto& s : scenes_) s->rendered_image()->cancel_and_wait();
}

// Collects a finished render between updates and draws it at once, returning whether there was
// one.
bool DWView::timer_tick() {
    DWRenderedImageGlyph* image = main_ != nullptr ? main_->rendered_image() : nullptr;
    const bool collected = image != nullptr && image->tick(true);
    // Retimed before the early return, so that polling also speeds up or slows down on ticks that
    // collect nothing.
    retime_poll();
    if (!collected) return false;
    image->damage_bounds();
    GlyphRedrawQueue::instance().flush();
    return true;
}

void DWView::set_title(const QORString& text) {
    if (set_ != nullptr) set_->drawing_window().title = text;
    if (host_ != nullptr) host_->set_title(text);
}

// Refreshes glyphs and repaints the canvas; none of update()'s render flags is raised here.
void DWView::refresh_camera_glyphs() {
    for (auto& s : scenes_) s->refresh_camera();
    if (canvas_ != nullptr) canvas_->damage();
}

void DWView::refresh_field_charts() {
    for (auto& s : scenes_) s->update_chart_settings();
    if (canvas_ != nullptr) canvas_->damage();
}

// Remembers which part of the world is visible. The visible size is divided by the zoom, so 800 by
// 600 at zoom 2 is recorded as 400 by 300.
void DWView::record_world_rect() {
    if (canvas_ == nullptr) return;
    GlyphCanvasRoot* root = canvas_->inq_root();
    const QORRectangle v = canvas_->inq_visible_rect();
    const double s = root->inq_zoom();
    world_rect_ = QORRectangle(Vector2(root->inq_origin_x(), root->inq_origin_y()), v.width() / s, v.height() / s);
}

// Fits the area recorded before the resize into the new size, so the same part of the drawing
// stays in view. The area is then recorded again, because a window of another shape shows a
// different one.
void DWView::canvas_resized() {
    if (canvas_ == nullptr || world_rect_.width() <= 0 || world_rect_.height() <= 0) return;
    canvas_->inq_root()->fit_rect(world_rect_, false);
    record_world_rect();
}

/*
 * Shows one scene on a canvas through a view it owns, and passes choices of frame, quality,
 * overlays and view nodes on to that view. set_scene replaces the view and sets up its frame and
 * quality; calls that need a view do nothing while there is none. Whether a render is under way is
 * worked out from the view's pending changes and the state of the image's job. The Set View panel
 * is made on first use and dropped with the view when the scene changes.
 */
#include "SwatchWindow.h"

#include <algorithm>

#include "DrawingWindowFrame.h"
#include "DWCanvas.h"
#include "DWGlyphScene.h"
#include "DWRenderedImageGlyph.h"
#include "DWView.h"
#include "KaldraApp.h"
#include "KaldraRenderPrefs.h"
#include "QORScene.h"
#include "RenderSettings.h"
#include "SceneWindowSet.h"
#include "SetViewPanel.h"
#include "TrimmedXSheetConverter.h"
#include "CoverSheet.h"
#include "WindowLayoutManager.h"

namespace {
// The camera's 720 units and the margin around them, across the smaller side.
constexpr double kCameraSpan = 950.4;

// Null when there is no scene, cover sheet or trimmed sheet; frame_entered then takes the typed
// number as the full frame number.
const TrimmedXSheetConverter* trims_of(QORScene* scene) {
    CoverSheet* cover = scene ? scene->cover_sheet() : nullptr;
    return cover ? cover->trimmed_sheet() : nullptr;
}
}  // namespace

SwatchWindow::SwatchWindow(DrawingWindowFrame* frame) : frame_(frame) { name = kLayoutName; }

SwatchWindow::~SwatchWindow() {
    save_layout(*this);
    forget_layout(*this);
    if (frame_) frame_->window_gone();
}

// Each border starts with its own index as its tag, so border 2 remembers tag 2.
void SwatchWindow::reset() { tag_choices_ = {0, 1, 2}; }

GraphicCanvas* SwatchWindow::canvas() const { return canvas_; }

GlyphGraphicCanvas* SwatchWindow::glyph_canvas() const { return canvas_; }

QORScene* SwatchWindow::scene() const { return frame_ ? frame_->scene() : nullptr; }

void SwatchWindow::window_activated() {
    if (frame_ && frame_->window_set()) frame_->window_set()->make_current();
}

void SwatchWindow::update() {
    auto* app = dynamic_cast<KaldraApp*>(QORApp_PBC::instance());
    // An update outside a drawing update drops the view's partial node, while one made during it
    // leaves the node in place. An application object of another type counts as no drawing update
    // in progress.
    if (view_ && !(app && app->is_drawing_update_in_progress())) view_->clear_partial_node(false);
    GraphicWindow::update();
}

void SwatchWindow::delete_view_and_panel() {
    // The order matters: the panel goes while its window still has a view, and the canvas gives up
    // its plain pointer before the view is deleted.
    panel_.reset();
    if (canvas_) canvas_->set_dw_view(nullptr);
    view_.reset();
}

void SwatchWindow::set_scene(QORScene* scene, int frame) {
    delete_view_and_panel();
    if (scene) {
        // Frames run from 1 to the scene's count. With 24 frames, 0 and 25 both fall back to 1,
        // while 24 is kept.
        if (frame < 1 || frame > scene->frame_count()) frame = 1;
        SceneWindowSet* set = frame_ ? frame_->window_set() : nullptr;
        view_ = std::make_unique<DWView>(scene, canvas_, frame, set, this);
        // The canvas gets only a plain pointer; ownership stays with view_.
        canvas_->set_dw_view(view_.get());
        show_frame_number();
        set_quality(KaldraRenderPrefs::instance().setting());
        sync_dialog_bar();
    }
    // Runs for a null scene too, once the old view is gone.
    scene_set();
}

void SwatchWindow::set_frame(int frame) {
    if (view_) view_->set_frame(frame);
    show_frame_number();
    update();
}

void SwatchWindow::refresh() {
    if (view_) view_->request_update(false);
}

// Decides in three steps: without an enabled image that has a source node nothing renders, a
// change waiting in the view counts as rendering, and otherwise the image and its job decide.
bool SwatchWindow::rendering() const {
    DWGlyphScene* main = view_ ? view_->main_scene() : nullptr;
    DWRenderedImageGlyph* image = main ? main->rendered_image() : nullptr;
    if (!image || !image->rendering_enabled() || !image->source_node()) return false;
    // A change the view has still to act on restarts the render.
    if (view_->redraw_pending() || view_->new_render_pending() || view_->rebuild_pending() ||
        view_->restart_requested() || view_->frame_change_pending())
        return true;
    const DWRenderJob* job = image->job();
    // A missing job is treated as new, which is not one of the busy states below, so the answer
    // then rests on the image's own flags.
    const int state = job ? job->state() : Job::kNew;
    // A quick render shown while filters are on has its final one to come.
    const bool final_to_come = job && job->started_quick() && image->progressive() && view_->render_settings().filters;
    return !image->have_image() || image->new_job_pending() || image->quick_pass_pending() || final_to_come ||
           state == Job::kQueued || state == Job::kRunning || state == Job::kCancelRequested;
}

// Fills the settings for quality 0 to 4, or returns false and leaves the output untouched. A bit
// depth of 0 keeps the row's own depth, 8 forces the lower one, and other values force sixteen:
// index 4 with depth 8 is not sixteen bit, while index 0 with depth 16 is.
bool SwatchWindow::quality_settings(int index, int bit_depth, RenderSettings& out) {
    struct Row {
        bool sixteen;
        int preview_level;
        bool filters, fast;
    };
    static constexpr Row kRows[] = {
        {false, 1, false, true}, {false, 1, true, true}, {false, 0, true, true}, {false, 0, true, false},
        {true, 0, true, false},
    };
    if (index < 0 || index > 4) return false;
    const Row& r = kRows[index];
    out.sixteen_bit = bit_depth == 0 ? r.sixteen : bit_depth != 8;
    out.colour = true;
    out.preview_level = r.preview_level;
    out.filters = r.filters;
    out.fast = r.fast;
    return true;
}

void SwatchWindow::set_quality(int index) {
    RenderSettings settings;
    if (!view_ || !quality_settings(index, bit_depth_, settings)) return;
    view_->set_render_settings(settings, index);
}

double SwatchWindow::fit_camera(bool apply) {
    if (!canvas_) return 0.0;
    const QORRectangle r = canvas_->inq_device_rect();
    const double w = r.width(), h = r.height();
    // The smaller ratio keeps the whole span visible. A canvas of 1900.8 by 950.4 gives min(2, 1)
    // = 1, and the origin set below is then (-950.4, -475.2), which puts the point (0, 0) in the
    // middle.
    const double scale = std::min(w / kCameraSpan, h / kCameraSpan);
    // A canvas that has no size yet cannot be fitted, so the request is noted; the mark is cleared
    // only when a fit reaches the root. With apply false the scale is merely calculated.
    if (apply && !(scale > 0.0)) camera_fit_pending_ = true;
    if (apply && scale > 0.0 && canvas_->inq_root()) {
        camera_fit_pending_ = false;
        canvas_->inq_root()->set_view(-(w / 2.0) / scale, -(h / 2.0) / scale, scale, false);
        canvas_->inq_root()->clear_view_history();
    }
    return scale;
}

void SwatchWindow::set_camera_switch(int which, bool on) {
    if (!view_) return;
    bool changed = false;
    switch (which) {
    case 0: changed = view_->set_show_camera(on); break;
    case 1: changed = view_->set_crosshair(on); break;
    case 2: changed = view_->set_action_safe(on); break;
    case 3: changed = view_->set_title_safe(on); break;
    default: return;
    }
    // The glyphs are refreshed only if the setter reports a real change, so repeating a setting
    // costs nothing here.
    if (changed) view_->refresh_camera_glyphs();
}

void SwatchWindow::set_show_selected(bool on) {
    if (view_) view_->set_show_selected(on);
}

void SwatchWindow::set_show_unselected(bool on) {
    if (view_) view_->set_show_unselected(on);
}

void SwatchWindow::set_display_mode(int mode) {
    if (view_) view_->set_display_mode(mode);
}

void SwatchWindow::toggle_field_chart() {
    if (view_) view_->toggle_field_chart();
}

void SwatchWindow::fit_world(bool all_frames) {
    if (view_) view_->fit_world(all_frames);
}

void SwatchWindow::run_set_view_panel() {
    if (!view_) return;
    // The panel is kept between runs, so the unit chosen in it lasts until the next scene change.
    if (!panel_) panel_ = std::make_unique<SetViewPanel>(this);
    panel_->run();
}

void SwatchWindow::set_view_node(int kind) {
    if (!view_) return;
    view_->set_view_node(kind);
    // The label is read back from the view after the change, so it names the node the view ended
    // up with.
    set_view_node_label(view_->view_node_name());
}

void SwatchWindow::view_next_node() {
    if (!view_) return;
    view_->view_next_node();
    set_view_node_label(view_->view_node_name());
}

// The Set View panel also calls this after applying its entries.
void SwatchWindow::drop_view_nodes() {
    if (!view_) return;
    view_->clear_view_nodes();
    set_view_node_label(view_->view_node_name());
}

void SwatchWindow::previous_frame() {
    if (!view_) return;
    view_->previous_frame();
    show_frame_number();
}

void SwatchWindow::next_frame() {
    if (!view_) return;
    view_->next_frame();
    show_frame_number();
}

void SwatchWindow::frame_entered(int trimmed) {
    QORScene* scene = this->scene();
    if (!view_ || !scene) return;
    const TrimmedXSheetConverter* trims = trims_of(scene);
    // The entry is in trimmed numbering, so it is converted first and the range check below works
    // on the full frame number.
    const int frame = trims ? trims->to_full(trimmed) : trimmed;
    SceneWindowSet* set = frame_ ? frame_->window_set() : nullptr;
    // The frame is changed through the window set, not on this view directly; without a set the
    // entry has no effect.
    if (set && frame >= 1 && frame <= scene->frame_count()) set->set_current_frame(frame, true, true);
    // An entry out of range shows the current frame again.
    show_frame_number();
}

void SwatchWindow::set_display(int channel) {
    if (view_) view_->set_display(channel);
}

void SwatchWindow::set_show_boxes(int value) {
    if (view_) view_->set_show_boxes(value);
}

void SwatchWindow::set_show_tags(int value) {
    if (view_) view_->set_show_tags(value);
}

// A border outside 0 to 2 gives 0, and remember_tag_choice ignores such a border, so the array is
// not indexed out of range.
int SwatchWindow::remembered_tag_choice(int border) const {
    return border >= 0 && border < 3 ? tag_choices_[border] : 0;
}

void SwatchWindow::remember_tag_choice(int border, int tag) {
    if (border >= 0 && border < 3) tag_choices_[border] = tag;
}

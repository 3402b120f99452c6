/*
 * Runs background renders of the scene's nodes and puts the results on the canvas as one flat
 * image. A change sets new_job_pending_ or restart_pending_, and the next tick acts on it: a
 * finished render is collected, then a waiting one is started once the job is idle. Collected
 * pixels become image_; on a kept restart they move to previous_, which draw falls back on until
 * new pixels arrive. Light box and tiled displays repeat this cycle over a list of frames,
 * building one image from several renders. While the user interacts, quick previews take the place
 * of this sequence, and a final render follows.
 */
#include "DWRenderedImageGlyph.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "CNode.h"
#include "CNodeGraph.h"
#include "DWCanvas.h"
#include "DWGlyphScene.h"
#include "DWGlyphToolkit.h"
#include "DWView.h"
#include "DWViewGlyph.h"
#include "EvaluationLock.h"
#include "GlyphCanvasRoot.h"
#include "GlyphMatrix.h"
#include "GlyphPainter.h"
#include "ObjectProvider.h"
#include "PixOpApplyAlphaFactor.h"
#include "PixOpConvertType.h"
#include "PixOpImageOps.h"
#include "QORPixmap.h"
#include "SceneWindowSet.h"
#include "ViewChannelOps.h"

namespace {

constexpr const char* kViewInvertFailed = "DW failed to invert root to view matrix";
constexpr const char* kCreationInvertFailed = "DW rendered inage failed to invert creation matrix";
// One 60 Hz frame.
constexpr auto kFrame = std::chrono::milliseconds(16);
// A render started later than this after the newest change it shows would
// show that change more than a frame late, counting the poll that collects it.
constexpr auto kLateStart = std::chrono::milliseconds(8);

// A transparent pixmap of the size and depth; null when it cannot be made.
std::unique_ptr<QORPixmap> transparent(int w, int h, uint32_t type) {
    // Sizes below 1 are raised to 1, so an empty area still yields a one-pixel pixmap. The
    // clearing matters because the callers paste over part of the surface and rely on the rest
    // being transparent.
    auto p = std::make_unique<QORPixmap>(std::max(w, 1), std::max(h, 1), type);
    if (p->data() == nullptr) return nullptr;
    std::memset(p->data(), 0, p->data_size());
    return p;
}

// An 8-bit copy of a 16-bit pixmap with the same samples; the pixmap itself
// otherwise.
std::unique_ptr<QORPixmap> to_8_bits(std::unique_ptr<QORPixmap> p) {
    // Null passes straight through. If the conversion gives nothing, the 16-bit original is handed
    // back, so a non-null input never becomes null here.
    if (p == nullptr || p->bits_per_sample() != 16) return p;
    PixOpConvertType convert(static_cast<int>(p->samples_per_pixel()), 8, false, true);
    std::unique_ptr<QORPixmap> out(convert.apply(p.get()));
    return out != nullptr ? std::move(out) : std::move(p);
}

// Where an area's image goes in a pixmap covering the other area (rows top down).
IntVector2 offset_in(const IntRect& inner, const IntRect& outer) {
    // Areas have y pointing up while pixmap rows count down, hence the difference of the upper
    // edges. With inner x 50 to 200 and top 60, inside outer x 0 to 200 and top 80, the image goes
    // to column 50, row 20.
    return IntVector2(inner.min_x() - outer.min_x(), outer.max_y() - inner.max_y());
}

}  // namespace

DWRenderedImageGlyph::DWRenderedImageGlyph(DWGlyphScene* scene)
    : scene_(scene), progress_(std::make_unique<DWRenderProgress>()) {}

// The job was given a plain pointer to progress_, so it has to stop and be destroyed while
// progress_ still exists.
DWRenderedImageGlyph::~DWRenderedImageGlyph() {
    if (job_ != nullptr) job_->cancel_and_wait();
    job_.reset();
}

// The corners are kept in the pixel space of the render, and creation_matrix_ takes them from
// there into the scene. Code that replaces image_ therefore has to update the matrix and the
// corners before it calls update_bounds. A previous_ image adds nothing to the bounds.
void DWRenderedImageGlyph::compute_bounds() {
    if (image_ == nullptr) {
        set_bounds(BoundRect());
        return;
    }
    Vector2 mapped[4];
    for (int i = 0; i < 4; ++i) mapped[i] = project_point(creation_matrix_, corners_[i]);
    set_bounds(BoundRect(QORRectangle(4, mapped)));
}

// Nothing is rendered or cancelled here. The flag makes new_job_if_needed build a job for the new
// source on a later tick, once the old job is no longer running.
void DWRenderedImageGlyph::set_source(CNode* node, int channel) {
    if (node == source_ && channel == channel_) return;
    source_ = node;
    channel_ = channel;
    new_job_pending_ = true;
}

QORString DWRenderedImageGlyph::title_base() const {
    DWView* view = scene_ != nullptr ? scene_->view() : nullptr;
    const QORString name = SceneWindowSet::title_name(view != nullptr ? view->scene() : nullptr);
    return QORString((std::string("Drawing Window - ") + name.c_str()).c_str());
}

void DWRenderedImageGlyph::set_title(const QORString& text) {
    if (scene_ != nullptr) scene_->set_title(text);
}

// Switching off blocks until the running render has ended; after that tick returns at once, so
// nothing new starts. Switching on goes through renew, which asks for a new job and not just a
// repeat of the old one.
void DWRenderedImageGlyph::set_rendering_enabled(bool on) {
    if (on == rendering_enabled_) return;
    const QORString base = title_base();
    if (!on) {
        cancel_and_wait();
        set_title(QORString((std::string(base.c_str()) + " - Rendering disabled").c_str()));
    } else {
        renew();
        set_title(base);
    }
    rendering_enabled_ = on;
}

// Passing false to restart also drops previous_, so the old picture disappears at once and does
// not linger until the new job delivers.
void DWRenderedImageGlyph::renew() {
    new_job_pending_ = true;
    quick_pass_pending_ = progressive_;
    restart(false);
    build_frame_list();
}

void DWRenderedImageGlyph::clear_image() {
    image_.reset();
    have_image_ = false;
}

// Marks the shown image as out of date and queues another render, without starting it. With keep,
// the old pixels stay visible through previous_; without it the canvas goes blank until the next
// result.
void DWRenderedImageGlyph::restart(bool keep) {
    restart_pending_ = true;
    // request_frame measures from this moment to tell whether the render for this change began
    // late.
    restarted_ = std::chrono::steady_clock::now();
    build_frame_list();
    if (!interactive_) quick_pass_pending_ = progressive_;
    if (keep) {
        keep_as_previous();
    } else {
        previous_.reset();
    }
    have_image_ = false;
    image_.reset();
    if (job_ != nullptr) {
        // A preview that is held back runs on and is picked up by collect as a superseded result.
        // Otherwise it is cancelled, and start_next waits for the cancellation to finish.
        held_back_ = keep && lets_preview_finish();
        if (!held_back_) job_->cancel();
    }
    damage_bounds();
}

// While editing, a preview is let finish and shown, the next change waiting
// for it, so that images keep coming while changes come faster than renders.
// Only one started late for changes that waited shows an older change: a newer
// change within a frame of its start replaces it at once, having lost little.
// Any other render gives way at once.
bool DWRenderedImageGlyph::lets_preview_finish() const {
    return interactive_ && preview_job_ && job_->state() == Job::kRunning &&
           (!late_start_ || std::chrono::steady_clock::now() - submitted_ >= kFrame);
}

// A finished job still counts as in flight until its pixmap has been taken, since its result is
// not on screen yet. Pending flags count too, because the render they ask for has yet to start.
bool DWRenderedImageGlyph::render_in_flight() const {
    if (restart_pending_ || new_job_pending_) return true;
    const int s = job_ != nullptr ? job_->state() : Job::kNew;
    return s == Job::kQueued || s == Job::kRunning || s == Job::kCancelRequested ||
           (s == Job::kDone && !job_->pixmap_taken());
}

// Entering interaction just drops the quick pass, since previews are quick already. Leaving it
// queues a full render, but only if start_next started something during the interaction, which is
// what a cleared final_after_interaction_ records. A press and release without a change thus costs
// no render.
void DWRenderedImageGlyph::set_preview(bool interactive) {
    if (interactive == interactive_) return;
    interactive_ = interactive;
    if (interactive) {
        quick_pass_pending_ = false;
    } else if (!final_after_interaction_) {
        final_after_interaction_ = true;
        quick_pass_pending_ = progressive_;
        restart(true);
    }
}

bool DWRenderedImageGlyph::tick(bool animate) {
    if (!rendering_enabled_) return false;
    return interactive_ ? preview_tick() : poll(animate);
}

bool DWRenderedImageGlyph::preview_tick() {
    // A job that was just created has no result to collect, so it is started and the tick ends.
    if (new_job_if_needed()) {
        start_next();
        return false;
    }
    // Taken before the next start, which would drop it.
    const bool collected = collect();
    start_next();
    return collected;
}

// Collecting comes first and ends the tick, so a follow-up render, such as the final pass or the
// next tile, starts on the next tick. The title is left alone when no text was chosen.
bool DWRenderedImageGlyph::poll(bool animate) {
    const QORString base = title_base();
    if (collect()) {
        set_title(base);
        return true;
    }
    std::string text;
    new_job_if_needed();
    if (start_next()) text = "Rendering";
    const int state = job_ != nullptr ? job_->state() : Job::kNew;
    if (state == Job::kCancelRequested) {
        text = "Aborting render";
    } else if (state == Job::kDone && image_ == nullptr) {
        text = base.c_str();
    } else if (state == Job::kRunning && image_ == nullptr && animate) {
        // The arrow moves on every second tick. Its length grows to 9 dashes, turns, shrinks to 1
        // and turns again. A restart sets the length to 1 without touching the direction, so it
        // may reach 0 once before growing.
        if (++tick_counter_ % 2 == 0) {
            tick_counter_ = 0;
            text = std::string(progress_->last_text().c_str()) + " " + std::string(static_cast<size_t>(dots_), '-') + ">";
            dots_ += dots_rising_ ? 1 : -1;
            if (dots_ > 8) dots_rising_ = false;
            if (dots_ <= 1) dots_rising_ = true;
        }
    }
    if (!text.empty()) set_title(QORString(text.c_str()));
    return false;
}

void DWRenderedImageGlyph::cancel_and_wait() {
    if (job_ != nullptr) job_->cancel_and_wait();
}

// Must run again whenever the frame set or display mode changes, as start_next consumes the list
// by popping from it. It stays empty for a plain display. Light box takes precedence when tiling
// is also on.
void DWRenderedImageGlyph::build_frame_list() {
    frames_.clear();
    light_box_ = false;
    tiled_ = false;
    DWView* view = scene_ != nullptr ? scene_->view() : nullptr;
    if (view == nullptr) return;
    const bool lb = view->display_mode() == DWView::kLightBox;
    if (!lb && !scene_->tile_scene()) return;
    const int current = scene_->frame();
    std::vector<int> others;
    SlotListIterator it(view->inq_frame_set());
    while (it.next()) {
        if (it.number() != current) others.push_back(it.number());
    }
    // The current frame first, the others after it in descending order, so that
    // taking from the end gives them in ascending order.
    frames_.push_back(current);
    // With frames 1, 3 and 5 and current frame 3 the list is 3, 5, 1, and popping gives 1, 5, 3.
    // The current frame thus comes last, which accumulate_light_box relies on to put it on top.
    frames_.insert(frames_.end(), others.rbegin(), others.rend());
    if (lb) {
        light_box_ = true;
    } else {
        tiled_ = true;
        // The grid is square and just large enough: 4 frames give 2 per row, 5 frames give 3.
        tiles_per_row_ = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(frames_.size()))));
    }
}

// Returns true only when the old job was replaced. A job that is running or being cancelled is
// left alone and the flag stays set, so a later tick tries again without blocking the caller.
bool DWRenderedImageGlyph::new_job_if_needed() {
    if (!new_job_pending_) return false;
    if (job_ != nullptr) {
        const int s = job_->state();
        if (s == Job::kRunning || s == Job::kCancelRequested) return false;
    }
    job_.reset();
    if (source_ != nullptr) job_ = std::make_unique<DWRenderJob>(progress_.get(), source_, channel_);
    new_job_pending_ = false;
    // A new job has rendered nothing, so start_next must see a pending restart even if only the
    // source changed.
    restart_pending_ = true;
    dots_ = 1;
    if (purge_caches_) {
        // The evaluation lock is held during the flush so that no evaluation under that lock uses
        // cached objects while they are dropped.
        EvaluationLockHold hold;
        ObjectProvider::flush_all();
        purge_caches_ = false;
    }
    return true;
}

// Starts at most one render and returns whether it did. The pass flags set here tell collect how
// to treat the result, so they must match the request. The job is reused from frame to frame,
// which is why it has to be idle first.
bool DWRenderedImageGlyph::start_next() {
    if (new_job_pending_ || !restart_pending_ || job_ == nullptr) return false;
    const int s = job_->state();
    if (s == Job::kRunning || s == Job::kCancelRequested || s == Job::kQueued) return false;
    restart_pending_ = false;
    // Something is now shown at preview quality, so the end of the interaction has to ask for a
    // final render.
    if (interactive_) final_after_interaction_ = false;
    DWView* view = scene_->view();
    const int current = scene_->frame();
    preview_job_ = false;
    if (!interactive_ && light_box_ && !frames_.empty()) {
        // The light box begins with the current frame and the first node list, taken as a single
        // image. Later rounds pop frames and use the second list, laid over that image. With
        // frames 1, 3, 5 and current 3, the renders are 3, then 1, 5 and 3 again.
        if (have_image_) {
            const int f = frames_.back();
            frames_.pop_back();
            request_frame(false, f, view->second_light_box_list().data(),
                          static_cast<int>(view->second_light_box_list().size()));
            light_box_pass_ = true;
        } else {
            request_frame(interactive_, current, view->first_light_box_list().data(),
                          static_cast<int>(view->first_light_box_list().size()));
            light_box_pass_ = false;
        }
    } else if (tiled_) {
        // The first tile is the current frame and leaves the list untouched, so the user sees that
        // frame soonest. It comes up again as the last one popped.
        int f = current;
        if (have_image_ && !frames_.empty()) {
            f = frames_.back();
            frames_.pop_back();
        }
        request_frame(false, f, nullptr, 0);
        light_box_pass_ = false;
        tile_pass_ = true;
    } else {
        request_frame(interactive_, current, nullptr, 0);
        light_box_pass_ = tile_pass_ = false;
        // Only the plain, single-image case may count as a preview that outlives a newer change;
        // lets_preview_finish and collect both test this flag.
        preview_job_ = interactive_;
    }
    dots_ = 1;
    return true;
}

void DWRenderedImageGlyph::request_frame(bool quick, int frame, const int* nodes, int count) {
    prepare_request(quick, frame, nodes, count);
    submitted_ = std::chrono::steady_clock::now();
    // Late means that the change waited behind a held-back preview for more than 8 ms. A start 5
    // ms after the restart is not late, one after 12 ms is. held_back_ is used up here, so it
    // affects one start only.
    late_start_ = held_back_ && submitted_ - restarted_ > kLateStart;
    held_back_ = false;
    job_->submit_job();
    ++renders_started_;
}

// Turns the view's zoom, origin, filters and frame into a request. Zoom and origin are read now,
// so later panning does not alter a render under way; draw makes up for the difference.
void DWRenderedImageGlyph::prepare_request(bool quick, int frame, const int* nodes, int count) {
    DWView* view = scene_->view();
    DWCanvas* canvas = view->canvas();
    GlyphCanvasRoot* root = canvas != nullptr ? canvas->inq_root() : nullptr;
    const QORRectangle visible = canvas != nullptr ? canvas->inq_visible_rect() : QORRectangle();
    // Tiles share the canvas, so scale and area both shrink by the tiles per row. A canvas 800
    // wide with 3 per row renders each tile 267 pixels wide at a third of the zoom.
    const double r = tiled_ ? tiles_per_row_ : 1;
    const double s = root != nullptr ? root->inq_zoom() : 1.0;
    const double ox = root != nullptr ? root->inq_origin_x() : 0.0;
    const double oy = root != nullptr ? root->inq_origin_y() : 0.0;
    Matrix44 scale, shift;
    scale.set_scale(Vector2(s / r, s / r));
    shift.set_translation(Vector2(-ox, -oy));
    // The shift applies first, bringing the canvas origin to zero, and the scale then turns canvas
    // units into pixels.
    const Matrix44 v = multiply(scale, shift);

    RenderRequest request;
    request.frame = frame;
    request.settings = &view->render_settings();
    request.matrix = multiply(v, inverse_or_identity(scene_->view_glyph()->view_matrix(frame), kViewInvertFailed));
    request.area = IntRect(IntVector2(0, 0), static_cast<int>(std::lround(visible.width() / r)),
                           static_cast<int>(std::lround(visible.height() / r)));
    request.selection_filter = view->showing_selected()     ? RenderRequest::kOnlySelected
                               : view->showing_unselected() ? RenderRequest::kOnlyUnselected
                                                            : RenderRequest::kAllNodes;
    request.quick = quick;
    // The first of two passes is quick. With filters off the flag is cleared here, so collect
    // accepts this render as the final image and queues no second one.
    if (quick_pass_pending_) {
        if (!view->render_settings().filters) quick_pass_pending_ = false;
        request.quick = true;
    }
    request.node_list = nodes;
    request.node_count = count;
    request.partial_node = view->partial_node();
    // Other frames of a light box or tiling must not replace this matrix, as the combined image is
    // placed by the current frame. It is kept apart from creation_matrix_ because the image on
    // screen still needs its own until the new pixels are taken.
    if (frame == scene_->frame()) {
        const Matrix44 chain_inverse =
            inverse_or_identity(scene_->view_glyph()->chain_matrix(frame), kViewInvertFailed);
        next_creation_matrix_ = inverse_or_identity(multiply(v, chain_inverse), kCreationInvertFailed);
    }
    rendered_frame_ = frame;
    job_->start(request);
}

// Takes a finished render and returns true if it did. The job stays in the done state afterwards,
// so have_image_ together with the pass flags is what stops the same result from being taken again
// on the next tick.
bool DWRenderedImageGlyph::collect() {
    if (new_job_pending_ || job_ == nullptr || job_->state() != Job::kDone) return false;
    // A preview finished after a newer change shows until the change's own render replaces it.
    const bool superseded = restart_pending_ && preview_job_ && interactive_ && !job_->pixmap_taken();
    // A pending restart means that the finished pixels show an outdated state, and unless they are
    // a superseded preview they are left to be overwritten by the next start.
    if (restart_pending_ && !superseded) return false;
    if (have_image_ && !light_box_pass_ && !tile_pass_) return false;
    if (superseded) {
        take_single();
        // Moved straight to previous_, and have_image_ and restart_pending_ stay as they are, so
        // the newer change is still rendered.
        keep_as_previous();
    } else if (light_box_pass_) {
        light_box_pass_ = false;
        accumulate_light_box();
    } else if (tile_pass_) {
        tile_pass_ = false;
        paste_tile();
    } else {
        take_single();
        // Set even when take_single got no pixmap, so a failed render is not retried on each tick.
        have_image_ = true;
        if (quick_pass_pending_) {
            // The quick render stays visible as the previous image while the final one runs.
            quick_pass_pending_ = false;
            restart_pending_ = true;
            keep_as_previous();
            have_image_ = false;
        }
    }
    dots_ = 1;
    ++renders_collected_;
    collected_render_ = renders_started_;
    // Frames left in the list call for another round. When the last one has been popped and
    // collected no restart is asked for, and the cycle ends.
    if (!interactive_ && have_image_ && (light_box_ || tiled_) && !frames_.empty()) restart_pending_ = true;
    DWView* view = scene_->view();
    SceneWindowSet* set = view != nullptr ? view->window_set() : nullptr;
    if (set != nullptr) set->graph_window().redrawn++;
    return true;
}

// The corners run from top left through top right and bottom right to bottom left, with y up. draw
// builds its quad for tiles in the same order, and the image would be flipped or twisted if the
// two differed.
void DWRenderedImageGlyph::set_image_rect(const IntRect& area, bool) {
    area_ = area;
    corners_[0] = Vector2(area.min_x(), area.max_y());
    corners_[1] = Vector2(area.max_x(), area.max_y());
    corners_[2] = Vector2(area.max_x(), area.min_y());
    corners_[3] = Vector2(area.min_x(), area.min_y());
}

// Works on the pixels of image_ itself, so it must run once per image taken; a second run would
// halve the opacity again.
void DWRenderedImageGlyph::dim_if_asked() {
    DWView* view = scene_->view();
    DWCanvas* canvas = view != nullptr ? view->canvas() : nullptr;
    GlyphCanvasRoot* root = canvas != nullptr ? canvas->inq_root() : nullptr;
    if (root == nullptr || image_ == nullptr || root->inq_toolkits().is_empty()) return;
    GlyphToolkit* toolkit = root->inq_toolkits().top();
    if (toolkit != nullptr && toolkit->dimmed()) PixOpApplyAlphaFactor(0.5).apply_in_place(image_.get());
}

void DWRenderedImageGlyph::take_single() {
    // Tiles reach the image through paste_tile, so nothing is taken here while the scene is tiled.
    if (scene_->tile_scene()) return;
    // Both old images go before the result is known, so a render that yields no pixmap leaves the
    // canvas empty and does not show outdated content.
    image_.reset();
    previous_.reset();
    std::unique_ptr<QORPixmap> taken(job_->take_pixmap());
    if (taken == nullptr) {
        damage_bounds();
        return;
    }
    creation_matrix_ = next_creation_matrix_;
    const IntRect area = job_->inq_area();
    const int channel = scene_->view()->display_channel();
    if (channel == DWView::kAlpha || channel == DWView::kValue) {
        // The alpha and value displays replace the colours by a grey picture. It is laid into a
        // canvas-sized surface, so the part of the canvas outside the rendered area is covered as
        // well.
        std::unique_ptr<QORPixmap> grey(channel == DWView::kAlpha ? AlphaViewOp().apply(taken.get())
                                                                  : ValueViewOp().apply(taken.get()));
        taken.reset();
        if (grey == nullptr) {
            damage_bounds();
            return;
        }
        const QORRectangle visible = scene_->view()->canvas()->inq_visible_rect();
        const int w = static_cast<int>(std::ceil(visible.width()));
        const int h = static_cast<int>(std::ceil(visible.height()));
        auto canvas_sized = transparent(w, h, grey->bits_per_sample() == 16 ? QORPixmap::GREY16 : QORPixmap::GREY8);
        if (canvas_sized == nullptr) return;
        // The row is counted from the top: with a canvas 600 high and an area whose top is at y
        // 500, the paste starts at row 100.
        PixOpImageOps::paste(canvas_sized.get(), grey.get(), IntVector2(area.min_x(), h - area.max_y()));
        PixOpConvertType convert(4, 8, false, true);
        image_.reset(convert.apply(canvas_sized.get()));
        set_image_rect(IntRect(IntVector2(0, 0), w, h), true);
    } else {
        image_ = to_8_bits(std::move(taken));
        set_image_rect(area, false);
    }
    update_bounds();
    dim_if_asked();
}

// The old image is copied into a larger surface covering both areas, then the new frame is
// composited over it. If the surface cannot be made, the image so far is kept and this frame is
// left out.
void DWRenderedImageGlyph::accumulate_light_box() {
    std::unique_ptr<QORPixmap> taken(job_->take_pixmap());
    if (taken == nullptr) return;
    taken = to_8_bits(std::move(taken));
    // Frames other than the last are laid on at half opacity. The list is empty only for the last
    // frame popped, the current one, which keeps its full strength.
    if (!frames_.empty()) PixOpApplyAlphaFactor(0.5).apply_in_place(taken.get());
    const IntRect area = job_->inq_area();
    const IntRect both = image_ != nullptr ? area_.united(area) : area;
    auto out = transparent(both.width(), both.height(), QORPixmap::RGBA8);
    if (out == nullptr) return;
    // Damaged once with the old bounds and once after the update with the new ones, so that both
    // regions are redrawn.
    damage_bounds();
    if (image_ != nullptr) PixOpImageOps::paste(out.get(), image_.get(), offset_in(area_, both));
    PixOpImageOps::composite(out.get(), taken.get(), offset_in(area, both));
    image_ = std::move(out);
    set_image_rect(both, false);
    update_bounds();
    damage_bounds();
}

// The first digit takes 8 pixels and each further one 6, so frame 120 gives a notch 20 wide and 11
// high. The sign is ignored: -7 measures like 7.
IntVector2 DWRenderedImageGlyph::notch_size(int frame) {
    int digits = 1;
    for (int f = std::abs(frame); f >= 10; f /= 10) ++digits;
    return IntVector2(6 * (digits - 1) + 8, 11);
}

void DWRenderedImageGlyph::paste_tile() {
    std::unique_ptr<QORPixmap> taken(job_->take_pixmap());
    if (taken == nullptr) return;
    taken = to_8_bits(std::move(taken));
    const QORRectangle visible = scene_->view()->canvas()->inq_visible_rect();
    const int w = static_cast<int>(std::ceil(visible.width()));
    const int h = static_cast<int>(std::ceil(visible.height()));
    // The first tile creates the canvas-sized surface and fixes its matrix. Later tiles are drawn
    // into the same surface, so the picture fills up step by step.
    if (image_ == nullptr) {
        image_ = transparent(w, h, QORPixmap::RGBA8);
        if (image_ == nullptr) return;
        creation_matrix_ = next_creation_matrix_;
        set_image_rect(IntRect(IntVector2(0, 0), w, h), true);
        have_image_ = true;
    }
    // The tile's place among the shown frames in ascending order.
    const int current = scene_->frame();
    std::vector<int> shown;
    SlotListIterator it(scene_->view()->inq_frame_set());
    while (it.next()) shown.push_back(it.number());
    // build_frame_list also puts in the current frame when the set lacks it, so leaving it out
    // here would shift the places of the tiles.
    if (!scene_->view()->inq_frame_set().contains(current)) shown.push_back(current);
    std::sort(shown.begin(), shown.end());
    const int n = std::max(tiles_per_row_, 1);
    const int index = static_cast<int>(std::find(shown.begin(), shown.end(), rendered_frame_) - shown.begin());
    // Rows count from the bottom because y points up, while reading order starts at the top. With
    // n = 3, index 0 lands in column 0, row 2, and index 4 in column 1, row 1.
    const int column = index % n, row = n - index / n - 1;
    const IntRect job_area = job_->inq_area();
    // The tile's origin in the canvas (y up), then its rows from the top.
    const IntRect tile(IntVector2(area_.width() / n * column + job_area.min_x(), area_.height() / n * row + job_area.min_y()),
                       taken->width(), taken->height());
    const IntVector2 at = offset_in(tile, area_);
    // The current frame is marked by a white backing with its top left corner left open. The same
    // corner is cleared in the tile too, so neither covers what is already in the image there.
    if (rendered_frame_ == current) {
        const IntVector2 notch = notch_size(current);
        auto white = std::make_unique<QORPixmap>(taken->width(), taken->height(), QORPixmap::RGBA8);
        if (white->data() != nullptr) {
            std::memset(white->data(), 0xff, white->data_size());
            for (int y = 0; y < std::min(notch.y, white->height()); ++y)
                std::memset(white->row(y), 0, 4 * static_cast<size_t>(std::min(notch.x, white->width())));
            PixOpImageOps::composite(image_.get(), white.get(), at);
        }
        for (int y = 0; y < std::min(notch.y, taken->height()); ++y)
            std::memset(taken->row(y), 0, 4 * static_cast<size_t>(std::min(notch.x, taken->width())));
    }
    PixOpImageOps::composite(image_.get(), taken.get(), at);
    damage_bounds();
    update_bounds();
}

// Pixels, corners and matrix move together, since draw needs a matching set. Without an image the
// older previous_ is kept, so several restarts in a row do not blank the canvas.
void DWRenderedImageGlyph::keep_as_previous() {
    if (image_ == nullptr) return;
    previous_ = std::move(image_);
    for (int i = 0; i < 4; ++i) previous_corners_[i] = corners_[i];
    previous_matrix_ = creation_matrix_;
}

void DWRenderedImageGlyph::draw(GlyphPainter* painter) {
    QORPixmap* shown = image_ != nullptr ? image_.get() : previous_.get();
    if (painter == nullptr || shown == nullptr || painter->inq_canvas() == nullptr) return;
    const Vector2* corners = image_ != nullptr ? corners_ : previous_corners_;
    const Matrix44& creation = image_ != nullptr ? creation_matrix_ : previous_matrix_;
    Vector2 q[4];
    if (tiled_ && image_ != nullptr) {
        // A tiled image covers the visible canvas as it is.
        const QORRectangle v = painter->inq_canvas()->inq_visible_rect();
        q[0] = v.inq_min_x_max_y(), q[1] = v.inq_max(), q[2] = v.inq_max_x_min_y(), q[3] = v.inq_min();
    } else {
        // The creation matrix takes pixels back into the scene and the painter's matrix takes them
        // to the present view. An image rendered before a pan or zoom therefore moves and scales
        // with the scene until its replacement arrives.
        const Matrix44 m = multiply(painter->inq_matrix(), creation);
        for (int i = 0; i < 4; ++i) q[i] = project_point(m, corners[i]);
    }
    // Composited: what the render left transparent shows the canvas.
    painter->draw_image_into(1, q, *shown);
}

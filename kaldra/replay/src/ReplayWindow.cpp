/*
 * Keeps the replay's range, size and view settings and turns a range of scene frames into pixmaps
 * for the derived class's sink. The range is held in trimmed numbering and converted to full sheet
 * frames before the frame source or drawing window is asked for anything. Setters that affect the
 * picture end in setup_renderer, which refits the size and sets the source up again. A frame then
 * passes from the source through conversion to RGBA8, letterboxing and, outside the camera view,
 * corner marks. render_range picks the view for each step and reuses a picture while the sheet
 * stays the same.
 */
#include "ReplayWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "CoverSheet.h"
#include "PixOpImageOps.h"
#include "QORPixmap.h"
#include "QORScene.h"
#include "ReplayDrawingView.h"
#include "ReplayFrameSource.h"
#include "TrimmedXSheetConverter.h"
#include "XSheet.h"

namespace {

struct Preset {
    int width, height;
};
constexpr Preset kPresets[ReplayWindow::kCustomPreset] = {
    {768, 576}, {384, 288}, {192, 144}, {640, 480}, {320, 240}, {160, 120},
    {720, 576}, {368, 288}, {176, 144}, {720, 480}, {368, 240}, {176, 120},
};

// A size typed into the panel, truncated; out-of-range values (and NaN) are
// held to what a frame can be rather than cast past int.
int size_from(double x) {
    // The negated test also catches NaN, which compares false with everything; 384.9 gives 384.
    if (!(x > 0.0)) return 0;
    return x >= ReplayWindow::kMaxSide ? ReplayWindow::kMaxSide : static_cast<int>(x);
}

// The first and last frames at which any column has a key; (1, 1) for none.
void key_range(const XSheet& sheet, int& first, int& last) { sheet.widen_key_range(first, last); }

// Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
int round_half_away(double v) { return static_cast<int>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

// An integer line stepper over the pixels from a to b, each inside the clip drawn.
void draw_line(QORPixmap& p, int x0, int y0, int x1, int y1, const IntVector2& clip_min, const IntVector2& clip_max,
               const QORColour& colour) {
    // dy is held negative so that one error term serves both axes. From (0,0) to (3,1) err starts
    // at 2 and the pixels are (0,0), (1,0), (2,1), (3,1).
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        // The upper clip bound is exclusive. Pixels outside are skipped but still stepped over, so
        // a line may leave the clip and come back.
        if (x0 >= clip_min.x && x0 < clip_max.x && y0 >= clip_min.y && y0 < clip_max.y) p.put_pixel(x0, y0, colour);
        if (x0 == x1 && y0 == y1) return;
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
}

}  // namespace

ReplayWindow::ReplayWindow(QORScene* scene, std::unique_ptr<ReplayFrameSource> source)
    : scene_(scene), source_(std::move(source)) {
    if (source_ == nullptr) source_ = std::make_unique<SceneFrameSource>(scene_);
    // finish_ starts out far beyond a usual sheet, so this unforced reset brings it down to the
    // scene's last trimmed frame.
    reset_range(false);
    setup_renderer();
}

ReplayWindow::~ReplayWindow() = default;

int ReplayWindow::to_full(int t) const {
    // With a trim start of 10, trimmed frame 1 is full frame 11; without a cover sheet both
    // numberings agree.
    const CoverSheet* cover = scene_ != nullptr ? scene_->cover_sheet() : nullptr;
    return t + (cover != nullptr ? cover->trim_start() : 0);
}

int ReplayWindow::to_trimmed(int f) const {
    const CoverSheet* cover = scene_ != nullptr ? scene_->cover_sheet() : nullptr;
    return f - (cover != nullptr ? cover->trim_start() : 0);
}

int ReplayWindow::trimmed_frame_count() const {
    if (scene_ == nullptr || scene_->xsheet() == nullptr) return 0;
    const CoverSheet* cover = scene_->cover_sheet();
    const int trims = cover != nullptr ? cover->trim_start() + cover->trim_end() : 0;
    return std::max(0, scene_->xsheet()->frame_count() - trims);
}

void ReplayWindow::set_size_preset(int n) {
    const int index = n - 1;
    preset_index_ = index;
    custom_size_ = index == kCustomPreset;
    // Preset 2 is index 1, 384 by 288. An index outside the table, the custom one included, leaves
    // the size alone.
    if (index >= 0 && index < kCustomPreset) {
        width_ = kPresets[index].width;
        height_ = kPresets[index].height;
    }
    setup_renderer();
}

void ReplayWindow::set_width(double x) {
    width_ = size_from(x);
    setup_renderer();
}

void ReplayWindow::set_height(double x) {
    height_ = size_from(x);
    setup_renderer();
}

void ReplayWindow::set_fast(bool on) {
    fast_ = on;
    setup_renderer();
}

void ReplayWindow::set_camera_view(bool on) {
    camera_view_ = on;
    setup_renderer();
}

void ReplayWindow::set_restrict(bool on) {
    restrict_ = on;
    setup_renderer();
}

void ReplayWindow::set_bits_per_sample(int n) {
    bits_per_sample_ = n == 16 ? 16 : 8;
    setup_renderer();
}

void ReplayWindow::set_samples(int n) { samples_ = n > 0 ? std::min(n, kMaxSamples) : 1; }

bool ReplayWindow::set_start(int t) {
    const int f = to_full(t);
    if (scene_ == nullptr || f < 1 || f > scene_->xsheet()->frame_count()) return false;
    start_ = t;
    reset_range(false);
    return true;
}

bool ReplayWindow::set_finish(int t) {
    const int f = to_full(t);
    // The check is against the whole sheet, and reset_range then applies the trims. With 100
    // frames and trims of 10 and 10, finish 85 is full frame 95 and passes, but is held to 80.
    if (scene_ == nullptr || f < 0 || f > scene_->xsheet()->frame_count()) return false;
    finish_ = t;
    reset_range(false);
    return true;
}

void ReplayWindow::reset_range(bool force) {
    const int n = trimmed_frame_count();
    // A start outside the trimmed sheet goes back to 1 rather than to the nearest end. With no
    // frames the finish is at most 0, so render_range has nothing to do.
    if (start_ <= 0 || start_ > n || force) start_ = 1;
    if (finish_ > n || force) finish_ = n;
    current_ = 1;
}

void ReplayWindow::range_from_keys() {
    if (scene_ == nullptr || scene_->xsheet() == nullptr) return;
    int first = 1, last = 1;
    key_range(*scene_->xsheet(), first, last);
    // Keys are found in full numbering. With a trim start of 10, a first key at 5 becomes -5,
    // which reset_range turns into 1.
    start_ = to_trimmed(first);
    finish_ = to_trimmed(last);
    reset_range(false);
}

void ReplayWindow::setup_renderer() {
    letterbox_ = false;
    fitted_width_ = width_;
    fitted_height_ = height_;
    letterbox_offset_ = IntVector2(0, 0);
    aspect_ = static_cast<float>(camera_view_ ? source_->aspect() : view_aspect());
    // Zero, negative and NaN shapes become square, which also keeps the division below away from
    // zero.
    if (!(aspect_ > 0.0f)) aspect_ = 1.0f;
    // The side that is too long for the shape is shortened. At 640 by 480 an aspect of 2 gives 640
    // by 320 with offset (0, 80), and an aspect of 1 gives 480 by 480 with offset (80, 0).
    if (static_cast<float>(fitted_width_) >= static_cast<float>(fitted_height_) * aspect_)
        fitted_width_ = static_cast<int>(static_cast<float>(height_) * aspect_);
    else
        fitted_height_ = static_cast<int>(static_cast<float>(width_) / aspect_);
    if (fitted_width_ != width_ || fitted_height_ != height_) {
        letterbox_ = true;
        letterbox_offset_ = IntVector2((width_ - fitted_width_) / 2, (height_ - fitted_height_) / 2);
    }
    source_->set_up(fitted_width_, fitted_height_, fast_, restrict_, bits_per_sample_);
}

void ReplayWindow::set_scene(QORScene* scene) {
    scene_ = scene;
    // The source must have the new scene before setup_renderer asks it for the camera's aspect.
    source_->set_scene(scene);
    reset_range(true);
    setup_renderer();
}

void ReplayWindow::set_drawing_view(ReplayDrawingView* view) {
    drawing_view_ = view;
    const int bits = view != nullptr ? view->bits_per_sample() : 0;
    // Other depths, and the 0 used for no window, keep the depth already set.
    if (bits == 8 || bits == 16) bits_per_sample_ = bits;
    setup_renderer();
}

double ReplayWindow::view_aspect() const {
    if (drawing_view_ == nullptr) return 1.0;
    const QORRectangle area = drawing_view_->visible_area();
    return area.height() > 0.0 ? area.width() / area.height() : 1.0;
}

void ReplayWindow::use_view_at(int full_frame) {
    // Switching first means the last branch below has a window to ask; the renderer is set up
    // again because the shape now comes from the camera.
    if (drawing_view_ == nullptr && !camera_view_) {
        camera_view_ = true;
        setup_renderer();
    }
    if (camera_view_)
        source_->use_camera_view();
    else
        source_->use_view(drawing_view_->view_transform(full_frame));
}

// Uses whichever view was last selected, so a caller picks it with use_view_at first, as
// render_range does.
std::unique_ptr<QORPixmap> ReplayWindow::render_frame(int full_frame) { return rendered(full_frame, true); }

void ReplayWindow::show_frame() {
    if (scene_ == nullptr) return;
    const int f = to_full(current_);
    use_view_at(f);
    // The thumbnail is not part of a generation: no progress is polled.
    if (std::unique_ptr<QORPixmap> p = rendered(f == 0 ? 1 : f, false)) show_thumbnail(std::move(p));
}

std::unique_ptr<QORPixmap> ReplayWindow::rendered(int full_frame, bool in_range) {
    std::unique_ptr<QORPixmap> p = render_with(full_frame, in_range);
    if (p != nullptr && !camera_view_) draw_camera_marks(*p);
    return p;
}

void ReplayWindow::draw_camera_marks(QORPixmap& p) const {
    // The marks lie on the rendered picture, which letterboxing placed at the offset.
    const IntVector2 lo = letterbox_offset_;
    const IntVector2 hi(lo.x + fitted_width_, lo.y + fitted_height_);
    const QORRectangle field = source_->field_rectangle();
    const Matrix44 view = source_->view();
    const Vector2 corners[4] = {Vector2(field.min_x(), field.min_y()), Vector2(field.max_x(), field.min_y()),
                                Vector2(field.max_x(), field.max_y()), Vector2(field.min_x(), field.max_y())};
    Vector2 at[4];
    for (int i = 0; i < 4; ++i) {
        const Vector2 q = project_point(view, corners[i]);
        // The view counts y up from the bottom while pixmap rows run down. At fitted height 320, y
        // 300 becomes row 20, and a letterbox offset of 80 makes it row 100.
        at[i] = Vector2(q.x, fitted_height_ - q.y);
    }
    const QORColour colour = mark_colour();
    // Each corner gets a stroke towards both neighbours, so the middle third of every edge stays
    // open. Adding 3 modulo 4 gives the previous corner without a negative index.
    for (int i = 0; i < 4; ++i)
        for (int n : {(i + 1) % 4, (i + 3) % 4}) {
            // A third of the edge from this corner towards its neighbour.
            const Vector2 end = at[i] + (at[n] - at[i]) * (1.0 / 3.0);
            draw_line(p, round_half_away(at[i].x) + lo.x, round_half_away(at[i].y) + lo.y,
                      round_half_away(end.x) + lo.x, round_half_away(end.y) + lo.y, lo, hi, colour);
        }
}

std::unique_ptr<QORPixmap> ReplayWindow::render_with(int full_frame, bool in_range) {
    std::function<void()> wait;
    if (in_range) wait = [this] { wait_for_frame(); };
    // The source hands over a raw pointer, which this function owns from here on.
    std::unique_ptr<QORPixmap> p(source_->render(full_frame, wait));
    if (p == nullptr) return nullptr;
    if (p->type() != QORPixmap::RGBA8) {
        std::unique_ptr<QORPixmap> rgba(p->converted_to(QORPixmap::RGBA8));
        if (rgba == nullptr) return nullptr;
        p = std::move(rgba);
    }
    if (!letterbox_) return p;
    auto boxed = std::make_unique<QORPixmap>(width_, height_, QORPixmap::RGBA8);
    if (boxed->data() == nullptr) return nullptr;
    // The black ground has to be laid before the picture is composited, or it would cover it.
    boxed->set_colour(QORColour(0.0, 0.0, 0.0, 1.0, true));
    PixOpImageOps::composite(boxed.get(), p.get(), letterbox_offset_);
    return boxed;
}

void ReplayWindow::render_range() {
    // Clears a stop left from an earlier run, so stop only counts once the loop has begun.
    stop_requested_ = false;
    current_ = start_;
    std::unique_ptr<QORPixmap> held;
    while (current_ <= finish_ && !stop_requested_) {
        const int f = to_full(current_);
        use_view_at(f);
        // A picture still held from the last step is used again. After a failed render nothing is
        // added, and the next step tries afresh.
        if (held == nullptr) held = render_frame(f);
        if (held != nullptr) {
            // The frame stands for the scene frames up to the next step, and
            // for none past the finish: one movie frame per scene frame.
            const int copies = static_cast<int>(std::min<long long>(samples_, static_cast<long long>(finish_) - current_ + 1));
            // Counts from 1 because the last copy is added below, either as a duplicate or by
            // giving the held picture away.
            for (int i = 1; i < copies; ++i) add_frame(std::make_unique<QORPixmap>(*held));
            // Moving the picture out leaves held null, which is what makes the next step render.
            if (source_->frames_unchanged(f, to_full(current_ + samples_)))
                add_frame(std::make_unique<QORPixmap>(*held));
            else
                add_frame(std::move(held));
        }
        // Advances only after the step's copies are delivered, since the sink reads current to
        // tell steps apart. A stop during a step therefore still lets its remaining copies
        // through.
        current_ += samples_;
    }
}

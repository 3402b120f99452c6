/*
 * Draws one track's timing curve with axes, sample marks and labels, and adds zoom, scrolling and
 * change tracking to the mouse editing of FairingCanvas. Curve x is (frame - 1) / (frame count -
 * 1) and y the share of the track's graph range. Track edits only set stale_; the next draw swaps
 * in a fresh curve, lays out, strokes the segments and samples them for the axes. The layout sets
 * the plot rectangle, content extent and scroll that both mappings read, so it must follow a
 * change of size, zoom or options.
 */
#include "ParameterGraphCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "CoverSheet.h"
#include "DisplayMarker.h"
#include "Fairing.h"
#include "GraphicCanvasPainter.h"
#include "GraphicKeyEvent.h"
#include "KaldraColourPrefs.h"
#include "KeyCell.h"
#include "NumericKeyCell.h"
#include "NumericSubColumn.h"
#include "ParameterGraphPanel.h"
#include "QORFont.h"
#include "SheetOfTrack.h"
#include "TrimmedXSheetConverter.h"

namespace {

// The cast gives null for a point without a key and for keys of other types, so both count as not
// ratioed.
bool ratioed(const FairingCP* cp) {
    auto* key = cp != nullptr ? dynamic_cast<NumericKeyCell*>(cp->key) : nullptr;
    return key != nullptr && key->ratio_link() != nullptr;
}

Vector2 bezier(const Vector2& a, const Vector2& b, const Vector2& c, const Vector2& d, double t) {
    const double u = 1.0 - t;
    // The four weights add up to 1; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
    const double k0 = u * u * u, k1 = 3.0 * u * u * t, k2 = 3.0 * u * t * t, k3 = t * t * t;
    return {k0 * a.x + k1 * b.x + k2 * c.x + k3 * d.x, k0 * a.y + k1 * b.y + k2 * c.y + k3 * d.y};
}

constexpr double kTickLength = 16.0;
// The disc markers' radii: kind 5 (sample points) and kind 7 (handle ends).
constexpr double kSampleDisc = 1.5, kHandleDisc = 2.5;

// Disc markers at canvas points, a few pixels across: filled as the pixel
// rows of the disc (3 across for radius 1.5; 5 across, corners left out, for
// 2.5). Thousands of samples then cost a rectangle fill or two each, where a
// filled path of as many circles costs many times more.
void fill_discs(GraphicCanvasPainter& p, const std::vector<Vector2>& at, double radius) {
    const double r = std::floor(radius) + 0.5, inner = r - 1.0;
    for (const Vector2& c : at) {
        double x = c.x, y = c.y;
        p.world_to_canvas(x, y);
        // Snapping to the pixel's centre puts the rectangle edges on whole pixels: 10.3 becomes
        // 10.5, and 10.5 - 1.5 is 9.
        x = std::floor(x) + 0.5;
        y = std::floor(y) + 0.5;
        p.device_fill_rectangle(x - inner, y - r, 2 * inner, 2 * r);
        if (r > 2.0) p.device_fill_rectangle(x - r, y - inner, 2 * r, 2 * inner);
    }
}

}  // namespace

ParameterGraphWatcher::ParameterGraphWatcher(ParameterGraphCanvas* canvas, SubColumn* track)
    : SubColumnWatcher(track, 0, nullptr), canvas_(canvas) {
    if (track != nullptr) track->add_watcher(this);
}

ParameterGraphWatcher::~ParameterGraphWatcher() = default;

// The frame range is ignored because the whole curve is rebuilt.
void ParameterGraphWatcher::frames_changed(int, int) {
    if (canvas_ != nullptr) canvas_->track_changed();
}

void ParameterGraphWatcher::subcolumn_destroyed() {
    if (canvas_ != nullptr) canvas_->track_gone();
}

ParameterGraphCanvas::ParameterGraphCanvas() : label_font_(std::make_unique<QORFont>(6.0)) {}

// The watcher holds a plain pointer to this canvas, so it goes first, before the other members are
// torn down.
ParameterGraphCanvas::~ParameterGraphCanvas() { watcher_.reset(); }

// Follows the track but leaves the current curve in place and clears stale_, so the curve of a new
// track has to come through set_curve. Watching the same track again changes nothing unless its
// watcher is missing.
void ParameterGraphCanvas::watch(NumericSubColumn* track) {
    if (track == watched_ && (track == nullptr || watcher_ != nullptr)) return;
    watcher_.reset();
    watched_ = track;
    stale_ = false;
    if (track != nullptr) watcher_ = std::make_unique<ParameterGraphWatcher>(this, track);
    read_frame_rate();
}

void ParameterGraphCanvas::track_changed() {
    // One edit tells of many frames: the curve is made once, when drawn.
    stale_ = true;
    damage();
}

void ParameterGraphCanvas::refresh_curve() {
    // The canvas's own drag writes the track: the curve being dragged stays.
    if (!stale_ || dragging() || watched_ == nullptr) return;
    stale_ = false;
    // The new curve belongs to the canvas. As set_curve frees nothing, the old one is taken out
    // first and deleted once its successor is in place. During a drag stale_ stays set, so the
    // rebuild waits for a draw after the release.
    Fairing* fresh = watched_->make_timing_graph();
    Fairing* old = take_curve();
    set_curve(fresh);
    delete old;
}

void ParameterGraphCanvas::track_gone() {
    // The watcher's track is already null: it leaves no list behind.
    watched_ = nullptr;
    stale_ = false;
    delete take_curve();
    if (panel_ != nullptr) panel_->track_gone();
    // This destroys the watcher whose subcolumn_destroyed is still running, so that method must
    // not touch its members after its call to track_gone.
    watcher_.reset();
    damage();
}

void ParameterGraphCanvas::read_frame_rate() {
    CoverSheet* cover = cover_sheet_of(watched_);
    // Without a cover sheet, or with a rate of zero or less, 24 frames per second are assumed; a
    // positive rate keeps later divisions valid.
    fps_ = cover != nullptr && cover->frame_rate() > 0 ? cover->frame_rate() : 24;
}

// Turns the chosen spacing into a step in frames. With unit 0 the value is a frame count, but from
// 1000 on the excess counts seconds: at 24 frames per second 1002 gives 48. With another unit the
// value itself is in seconds, so 2 also gives 48.
void ParameterGraphCanvas::set_samples(int unit, int value) {
    samples_unit_ = unit;
    samples_value_ = value;
    read_frame_rate();
    int step = value;
    if (unit == 0) {
        if (value >= 1000) step = (value - 1000) * fps_;
    } else {
        step = value * fps_;
    }
    // sample_frames takes remainders by this step, so it must never be 0.
    sample_step_ = std::max(step, 1);
    damage();
}

void ParameterGraphCanvas::set_option(int which, bool on) {
    const unsigned char v = on ? 1 : 0;
    switch (which) {
    case kMarks: marks_ = v; break;
    case kText: text_ = v; break;
    case kLines: lines_ = v; break;
    case kPoints: points_ = v; break;
    default: return;
    }
    // The marks option changes the margins, and with them the plot and the content extent.
    lay_out();
    damage();
}

bool ParameterGraphCanvas::option(int which) const {
    switch (which) {
    case kMarks: return marks_ != 0;
    case kText: return text_ != 0;
    case kLines: return lines_ != 0;
    case kPoints: return points_ != 0;
    default: return false;
    }
}

// ---- Layout and mapping -------------------------------------------------------

void ParameterGraphCanvas::lay_out() {
    // The floors of 1 here and on the plot size below keep a collapsed window from giving an empty
    // content extent.
    const double w = std::max(inq_device_width(), 1.0), h = std::max(inq_device_height(), 1.0);
    double left = 2, bottom = 2, right = 2, top = 2;
    if (marks_) {
        left = 56;
        bottom = 42;
        // Text is drawn rightwards from its position, so the right margin leaves room for a
        // five-digit frame number at the curve's end.
        right = 2 + label_font_->inq_string_width("10000", this);
    }
    const double px = left, py = bottom;
    const double pw = std::max(w - left - right, 1.0), ph = std::max(h - bottom - top, 1.0);
    plot_ = QORRectangle(Vector2(px, py), pw, ph);
    value_axis_ = QORRectangle(Vector2(0, py), std::max(left - 2, 0.0), ph);
    // Must come before the scroll limits below, which read the new extent. A plot 400 wide at zoom
    // 2 has a content of 800 and scrolls from 0 to 400.
    set_content_extent(pw * x_zoom_, ph * y_zoom_);
    // At most the whole content shows: beyond it the scroll goes back to 0.
    double hs = std::clamp(h_scroll(), 0.0, std::max(content_width() - pw, 0.0));
    double vs = std::clamp(v_scroll(), 0.0, std::max(content_height() - ph, 0.0));
    if (visible_fraction_x() >= 1.0) hs = 0;
    if (visible_fraction_y() >= 1.0) vs = 0;
    set_scroll(hs, vs);
    scroll_bars_changed();
}

double ParameterGraphCanvas::visible_fraction_x() const {
    return std::min(plot_.width() / content_width(), 1.0);
}

double ParameterGraphCanvas::visible_fraction_y() const {
    return std::min(plot_.height() / content_height(), 1.0);
}

void ParameterGraphCanvas::scroll_bars_changed() {
    if (panel_ != nullptr) panel_->scroll_bars_changed();
}

// The inverse of curve_to_canvas, which also remembers the pointer. With the plot's left edge at
// 56, a content width of 800 and a scroll of 200, canvas x 256 gives (256 - 56 + 200) / 800 = 0.5.
Vector2 ParameterGraphCanvas::canvas_to_curve(const Vector2& p) {
    last_pointer_ = p;
    return {(p.x - plot_.min_x() + h_scroll()) / content_width(), (p.y - plot_.min_y() + v_scroll()) / content_height()};
}

Vector2 ParameterGraphCanvas::curve_to_canvas(const Vector2& c) const {
    return {content_width() * c.x + plot_.min_x() - h_scroll(), content_height() * c.y + plot_.min_y() - v_scroll()};
}

void ParameterGraphCanvas::resized(const QORRectangle& r) {
    FairingCanvas::resized(r);
    lay_out();
}

// ---- Zoom and scroll ----------------------------------------------------------

void ParameterGraphCanvas::zoom(bool horizontal, int how) {
    double& factor = horizontal ? x_zoom_ : y_zoom_;
    double hs = h_scroll(), vs = v_scroll();
    // References to the chosen axis let one body serve both, while the other axis keeps its
    // scroll.
    double& s = horizontal ? hs : vs;
    if (how == 0) {
        factor = 1.0;
        s = 0;
    } else if (how > 0) {
        s *= 2.0;
        factor *= 2.0;
    } else {
        factor /= 2.0;
        if (factor >= 1.0) {
            s /= 2.0;
        } else {
            factor = 1.0;
            s = 0;
        }
    }
    set_scroll(hs, vs);
    // Only now does the content extent take up the new factor; the layout also limits the scroll
    // to it and updates the bars.
    lay_out();
    damage();
}

void ParameterGraphCanvas::show_all_x() { zoom(true, 0); }
void ParameterGraphCanvas::zoom_in_x() { zoom(true, 1); }
void ParameterGraphCanvas::zoom_out_x() { zoom(true, -1); }
void ParameterGraphCanvas::show_all_y() { zoom(false, 0); }
void ParameterGraphCanvas::zoom_in_y() { zoom(false, 1); }
void ParameterGraphCanvas::zoom_out_y() { zoom(false, -1); }

void ParameterGraphCanvas::set_vertical_scroll_fraction(double f) {
    f = std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 0.0;
    // The fraction counts from the top, while canvas y grows upwards, hence the reversal. With 300
    // hidden, 0 gives a scroll of 300, 0.25 gives 225 and 1 gives 0.
    set_scroll(h_scroll(), (1.0 - f) * std::max(content_height() - plot_.height(), 0.0));
    damage();
}

void ParameterGraphCanvas::set_horizontal_scroll_fraction(double f) {
    f = std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 0.0;
    set_scroll(f * std::max(content_width() - plot_.width(), 0.0), v_scroll());
    damage();
}

// ---- Events ---------------------------------------------------------------------

bool ParameterGraphCanvas::mouse_down(const Vector2& p) {
    int kind = 0;
    const int i = pick(p, kind);
    // The points of a ratioed key follow their source: they cannot be dragged.
    if (i >= 0 && current_curve() != nullptr && ratioed(current_curve()->point(i))) return false;
    return FairingCanvas::mouse_down(p);
}

void ParameterGraphCanvas::mouse_drag(const Vector2& p) {
    if (!dragging()) return;
    // Past the top or bottom the view scrolls by a fortieth of its range.
    const double extra = content_height() - plot_.height();
    if (extra > 0 && (p.y < plot_.min_y() || p.y > plot_.max_y())) {
        double f = 1.0 - v_scroll() / extra;
        f += p.y < plot_.min_y() ? -0.025 : 0.025;
        set_vertical_scroll_fraction(std::clamp(f, 0.0, 1.0));
        scroll_bars_changed();
    }
    // Runs after any scrolling, so that the pointer is mapped with the new scroll.
    FairingCanvas::mouse_drag(p);
}

bool ParameterGraphCanvas::key_pressed(GraphicKeyEvent& e) {
    if ((e.modifiers & kZoomKeyFlag) != 0) {
        if (e.key_code == kZoomOutKey) {
            zoom_out_x();
            zoom_out_y();
        } else if (e.key_code == kZoomInKey) {
            zoom_in_x();
            zoom_in_y();
        }
    }
    // The base class gets the key even when it has zoomed.
    return FairingCanvas::key_pressed(e);
}

// ---- Drawing ---------------------------------------------------------------------

int ParameterGraphCanvas::to_trimmed(int f) const {
    TrimmedXSheetConverter* t = trims_of(watched_);
    return t != nullptr ? t->to_trimmed(f) : f;
}

int ParameterGraphCanvas::trimmed_count() const {
    TrimmedXSheetConverter* t = trims_of(watched_);
    // Without a converter the full count is returned, so draw_curve finds no difference and draws
    // no bands.
    return t != nullptr && t->xsheet() != nullptr ? t->frame_count() : frame_count_;
}

QORString ParameterGraphCanvas::value_text(double y) const {
    if (watched_ == nullptr) return QORString("");
    // Spreads the curve's 0 to 1 over the track's graph range: with limits 0 and 200, a height of
    // 0.25 reads 50.
    const double v = watched_->graph_min() + (watched_->graph_max() - watched_->graph_min()) * y;
    return watched_->is_vertical(0) ? watched_->units().format_y(v, true) : watched_->units().format_x(v, true);
}

std::vector<int> ParameterGraphCanvas::sample_frames() const {
    std::vector<int> out;
    const Fairing* c = current_curve();
    const int frames = watched_ != nullptr ? watched_->frame_count() : frame_count_;
    if (c == nullptr || c->count() < 2 || frames < 2) return out;
    const double span = frames - 1;
    // Undoes x = (frame - 1) / span: in a track of 101 frames, x 0.5 is frame 51. Rounding absorbs
    // small errors in the stored x.
    const int first = static_cast<int>(std::lround(c->point(0)->point.x * span)) + 1;
    const int last = static_cast<int>(std::lround(c->point(c->count() - 1)->point.x * span)) + 1;
    for (int f = std::max(first, 1); f <= std::min(last, frames); ++f) {
        const int t = to_trimmed(f);
        // Frames are chosen by their trimmed number but returned in full numbering. Trimmed
        // numbers can be negative, and % keeps their sign, hence the second step: with a step of
        // 4, -5 gives -1, then 3, and is skipped, while -4 gives 0 and is taken.
        if (((t % sample_step_) + sample_step_) % sample_step_ == 0) out.push_back(f);
    }
    return out;
}

void ParameterGraphCanvas::draw_graphics(const QORRectangle& r) {
    GraphicCanvasPainter* p = inq_painter();
    if (p == nullptr) return;
    p->set_grey(1.0);
    p->fill_rectangle_rect(r);
    draw_curve();
}

void ParameterGraphCanvas::draw_curve() {
    GraphicCanvasPainter* p = inq_painter();
    // Must precede the reads below, since it may replace the curve and delete the old one.
    refresh_curve();
    Fairing* c = current_curve();
    point_count_ = c != nullptr ? c->count() : 0;
    frame_count_ = watched_ != nullptr ? watched_->frame_count() : 0;
    first_frame_ = to_trimmed(1);
    // Laid out on each draw, as the mappings used from here on depend on it.
    lay_out();
    if (c == nullptr || point_count_ < 2) {
        // With fewer than two points no corners are worked out; draw_axes checks point_count_
        // before it labels them.
        if (marks_) draw_axes({});
        return;
    }
    // Drawn before the curve, so that the curve lies on top.
    if (trimmed_count() != frame_count_ && !dragging()) draw_frame_bands();

    const double grey_handle = active_ ? 0.7 : 0.5, grey_curve = active_ ? 0.5 : 0.0;
    const DisplayMarker& point_marker = display_marker_for_type(1);
    // Handle lines of every segment in one path, then the curve in another.
    p->set_grey(grey_handle);
    for (int i = 0; i + 1 < point_count_; ++i) {
        const FairingCP* a = c->point(i);
        // The key at the segment's start decides: if it is ratioed, the whole segment goes without
        // handles and curve here.
        if (ratioed(a)) continue;
        const FairingCP* b = c->point(i + 1);
        const Vector2 pa = curve_to_canvas(a->point), ha = curve_to_canvas(a->out_handle);
        const Vector2 hb = curve_to_canvas(b->in_handle), pb = curve_to_canvas(b->point);
        p->move_to(pa.x, pa.y);
        p->line_to(ha.x, ha.y);
        p->move_to(pb.x, pb.y);
        p->line_to(hb.x, hb.y);
    }
    p->stroke_path();
    std::vector<Vector2> handle_ends;
    handle_ends.reserve(static_cast<size_t>(2 * point_count_));
    for (int i = 0; i + 1 < point_count_; ++i) {
        const FairingCP* a = c->point(i);
        if (ratioed(a)) continue;
        handle_ends.push_back(curve_to_canvas(a->out_handle));
        handle_ends.push_back(curve_to_canvas(c->point(i + 1)->in_handle));
    }
    fill_discs(*p, handle_ends, kHandleDisc);
    p->set_grey(grey_curve);
    for (int i = 0; i + 1 < point_count_; ++i) {
        const FairingCP* a = c->point(i);
        if (ratioed(a)) continue;
        const FairingCP* b = c->point(i + 1);
        const Vector2 pa = curve_to_canvas(a->point);
        p->move_to(pa.x, pa.y);
        p->curve_to(curve_to_canvas(a->out_handle), curve_to_canvas(b->in_handle), curve_to_canvas(b->point));
    }
    p->stroke_path();
    // Only the points count, so a segment that bulges past them between two keys reaches beyond
    // these limits.
    lowest_y_ = highest_y_ = c->point(0)->point.y;
    for (int i = 0; i < point_count_; ++i) {
        const FairingCP* a = c->point(i);
        const double lighten = active_ ? 0.5 : 0.0;
        const double g = a->is_selected() ? 0.0 : 0.4;
        // Moves the grey halfway to white when active_ is set: 0.4 becomes 0.7, and a selected
        // point's 0 becomes 0.5.
        p->set_grey(g + (1.0 - g) * lighten);
        point_marker.draw(*this, curve_to_canvas(a->point));
        lowest_y_ = std::min(lowest_y_, a->point.y);
        highest_y_ = std::max(highest_y_, a->point.y);
    }
    const Vector2 first = c->point(0)->point, last = c->point(point_count_ - 1)->point;
    // The order is low left, low right, high right, high left. draw_axes takes corners 0 and 1 for
    // the frame labels and 0 and 3 for the value labels.
    corners_[0] = curve_to_canvas(Vector2(first.x, lowest_y_));
    corners_[1] = curve_to_canvas(Vector2(last.x, lowest_y_));
    corners_[2] = curve_to_canvas(Vector2(last.x, highest_y_));
    corners_[3] = curve_to_canvas(Vector2(first.x, highest_y_));
    if (!marks_ && !lines_ && !points_ && !text_) return;

    // The curve's height at each sample frame, walking the segments once.
    std::vector<std::pair<int, double>> samples;
    const std::vector<int> frames = sample_frames();
    samples.reserve(frames.size());
    const double span = frame_count_ - 1;
    // The sample frames ascend, so the segment index only moves forward. It stops at the second
    // last point, which keeps seg + 1 valid.
    int seg = 0;
    for (int f : frames) {
        const double x = (f - 1) / span;
        while (seg + 2 < point_count_ && c->point(seg + 1)->point.x < x) ++seg;
        const FairingCP* a = c->point(seg);
        const FairingCP* b = c->point(seg + 1);
        double y = a->point.y;
        const double dx = b->point.x - a->point.x;
        // A segment without width keeps its start point's height, which avoids dividing by zero.
        // Otherwise v is the share of the span covered: from 0.2 to 0.6, x 0.3 gives 0.25.
        if (dx > 1e-12) {
            const double v = std::clamp((x - a->point.x) / dx, 0.0, 1.0);
            // The segment's x normalised to its span, so the solver sees [0, 1].
            const double t = fairing_solve_x(0.0, (a->out_handle.x - a->point.x) / dx,
                                             (b->in_handle.x - a->point.x) / dx, 1.0, v);
            // The height is taken at the curve parameter where the segment reaches x. The share v
            // would serve directly only if the handles stood at a third and two thirds of the
            // span.
            y = bezier(a->point, a->out_handle, b->in_handle, b->point, std::clamp(t, 0.0, 1.0)).y;
        }
        samples.emplace_back(f, y);
    }
    draw_axes(samples);
}

void ParameterGraphCanvas::draw_frame_bands() {
    GraphicCanvasPainter* p = inq_painter();
    TrimmedXSheetConverter* t = trims_of(watched_);
    if (t == nullptr || frame_count_ < 2) return;
    p->set_colour(KaldraColourPrefs::instance().colour_at(8, false));
    const double span = frame_count_ - 1;
    const double y0 = plot_.min_y() + 1, h = plot_.height() - 2;
    auto band = [&](int from, int to) {
        // Nothing cut off at an end gives a reversed range, such as 1 to 0, and no band.
        if (to < from) return;
        const double x0 = curve_to_canvas(Vector2((from - 1) / span, 0)).x;
        const double x1 = curve_to_canvas(Vector2((to - 1) / span, 0)).x;
        // A band of one frame has no width on the axis, so it is drawn at least one unit wide.
        p->fill_rectangle(x0, y0, std::max(x1 - x0, 1.0), h);
    };
    // The two bands cover the full frames outside the trimmed range. If trimmed 0 is full frame 10
    // and the last trimmed frame is full 90 of 100, they cover 1 to 10 and 91 to 100.
    band(1, t->to_full(0));
    band(t->to_full(t->frame_count()) + 1, frame_count_);
}

void ParameterGraphCanvas::draw_axes(const std::vector<std::pair<int, double>>& samples) {
    GraphicCanvasPainter* p = inq_painter();
    const QORRectangle frame_axis(Vector2(plot_.min_x(), 0), plot_.width(), plot_.min_y());
    // The margins are painted before ticks and labels, which are drawn into the same areas and
    // would otherwise be covered.
    if (marks_) {
        p->set_colour(axis_colour_);
        p->fill_rectangle_rect(frame_axis);
        // Whatever the curve drew past the plot's left and right.
        p->fill_rectangle(0, 0, plot_.min_x(), inq_device_height());
        p->fill_rectangle(plot_.max_x(), 0, inq_device_width() - plot_.max_x(), inq_device_height());
        p->set_colour(value_axis_colour_);
        p->fill_rectangle_rect(value_axis_);
        p->set_grey(0.0);
        p->stroke_rectangle(value_axis_);
    }
    // Labels are held back during a drag; the redraw asked for on release brings them back.
    const bool text = text_ && !dragging();
    // Stays at least 1, because the axes are also drawn for a track with fewer than two frames.
    const double span = std::max(frame_count_ - 1, 1);
    if (text) p->set_font(*label_font_);
    const bool seconds = samples_unit_ == 1 && fps_ > 0;
    auto frame_label = [&](int f) {
        const int t = to_trimmed(f);
        // Seconds come from the trimmed number, so trimmed frame 48 at 24 per second reads 2. This
        // depends on unit 1 alone: a spacing in seconds set through unit 0 is still labelled in
        // frames.
        return seconds ? QORString(t / fps_, 0) : QORString(t, 0);
    };
    if (text && point_count_ >= 2) {
        const Fairing* c = current_curve();
        const int first = static_cast<int>(std::lround(c->point(0)->point.x * span)) + 1;
        const int last = static_cast<int>(std::lround(c->point(point_count_ - 1)->point.x * span)) + 1;
        p->set_grey(0.0);
        p->string_show_at(Vector2(corners_[0].x, 4), frame_label(first));
        p->string_show_at(Vector2(corners_[1].x, 4), frame_label(last));
        p->string_show_at(Vector2(4, corners_[0].y), value_text(lowest_y_));
        p->string_show_at(Vector2(4, corners_[3].y), value_text(highest_y_));
    }
    const double curve_grey = active_ ? 0.5 : 0.0;
    if (marks_) {
        p->set_grey(0.0);
        for (const auto& [f, y] : samples) {
            const Vector2 at = curve_to_canvas(Vector2((f - 1) / span, y));
            // Samples scrolled or zoomed out of view map outside the plot, where their ticks would
            // run into the rest of the margins. The two axes are tested apart, so a sample may get
            // one tick without the other.
            if (at.x >= plot_.min_x() && at.x <= plot_.max_x())
                p->fill_rectangle(at.x, plot_.min_y() - kTickLength, 1, kTickLength);
            if (at.y >= plot_.min_y() && at.y <= plot_.max_y())
                p->fill_rectangle(plot_.min_x() - kTickLength, at.y, kTickLength, 1);
        }
    }
    if (lines_ && !samples.empty()) {
        // Upright lines one pixel wide, filled as rectangles; samples denser
        // than the pixels share their column's one rectangle, which reaches
        // the highest and the lowest of them.
        p->set_grey(curve_grey);
        const double base = plot_.min_y();
        // NaN differs from any x, so the first sample always opens a column, and flush draws
        // nothing for it.
        double column = std::numeric_limits<double>::quiet_NaN(), low = base, high = base;
        auto flush = [&] {
            if (!std::isnan(column)) p->fill_rectangle(column, low, 1, std::max(high - low, 1.0));
        };
        for (const auto& [f, y] : samples) {
            const Vector2 at = curve_to_canvas(Vector2((f - 1) / span, y));
            const double x = std::floor(at.x);
            if (x != column) {
                flush();
                column = x;
                // Each column starts at the plot's bottom edge. With the base at 42, samples at
                // 120 and 150 in one column give a single rectangle from 42 to 150.
                low = high = base;
            }
            low = std::min(low, at.y);
            high = std::max(high, at.y);
        }
        // The last column has no successor to draw it.
        flush();
    }
    if (points_) {
        p->set_grey(curve_grey);
        std::vector<Vector2> at;
        at.reserve(samples.size());
        for (const auto& [f, y] : samples) at.push_back(curve_to_canvas(Vector2((f - 1) / span, y)));
        fill_discs(*p, at, kSampleDisc);
    }
    if (!text) return;
    p->set_grey(0.0);
    double next_label_x = -1e9;
    for (const auto& [f, y] : samples) {
        const Vector2 at = curve_to_canvas(Vector2((f - 1) / span, y));
        // Labels that would run into the previous one are left out.
        if (at.x < next_label_x) continue;
        const QORString label = frame_label(f);
        // With marks on, the plot's bottom is at 42, so this label sits at 42 - 16 - 10 = 16,
        // above the first and last frame labels at 4.
        p->string_show_at(Vector2(at.x, plot_.min_y() - kTickLength - 10), label);
        p->string_show_at(Vector2(at.x + 4, at.y + 4), value_text(y));
        // Only the value text's width is reserved, not the frame label's. The 8 covers its offset
        // of 4 and a gap of 4: at x 100 with a text 30 wide, the next label may start at 138.
        next_label_x = at.x + label_font_->inq_string_width(value_text(y), this) + 8;
    }
    // A track without a name, or with an empty one, gets no title, and so no unit name either.
    if (watched_ != nullptr && watched_->name() != nullptr && watched_->name()->c_str()[0] != '\0') {
        QORString title = *watched_->name();
        if (watched_->is_path(0)) title += " (Distance Along Path) ";
        else title += " ";
        title += measure_unit_name(watched_->units().type());
        p->string_show_at(Vector2(plot_.min_x() + 4, 2), title);
    }
}

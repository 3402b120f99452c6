/*
 * Draws one of three field charts, centred on the origin, as grids or nested rectangles with
 * labels. New settings or a new path damage the bounds before and after the change, so the old and
 * new areas are both repainted. Drawing chooses a routine by type, measures through the painter's
 * matrix how far apart lines land on the device, thins them where they crowd, and limits the work
 * to what can reach the clip area. Fonts, the grey and a divisor table are shared between charts.
 */
#include "DWFieldChartGlyph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "DWChartPathWatcher.h"
#include "DWGlyphScene.h"
#include "GlyphCanvas.h"
#include "GlyphFont.h"
#include "GlyphOffset.h"
#include "GlyphPainter.h"
#include "ProgramError.h"
#include "QORColour.h"
#include "QORString.h"

namespace {

constexpr double kUnitsPerInch = 60.0;
constexpr double kInchesPerMillimetre = 0.03937007874015748;
// Lines and labels closer than this on the device are left out (the chart's
// geometry stays the same; they only cannot be told apart on the screen).
constexpr double kMinSpacing = 2.0;
// Device pixels around the redrawn area in which labels of lines outside it
// may still show.
constexpr double kLabelMargin = 60.0;
// Lines at least two pixels apart in the redrawn area are far fewer; more
// means the area could not be mapped into the chart (a matrix too large to
// invert), and the drawing stops there rather than run on.
constexpr long long kMaxLinesEachWay = 1 << 14;

// The shared drawing resources, made on first use and kept for the program's life.
struct ChartResources {
    QORColour grey{0.3333, 0.3333, 0.3333};
    GlyphWindowFont standard_small{0, 6}, standard_numbers{0, 10}, standard_compass{0, 14};
    GlyphWindowFont centre_labels{0, 10}, centre_small{0, 7};
    GlyphWindowFont japanese_labels{0, 8};
    // The divisors of the field count the table was last built for, ascending.
    std::vector<long long> divisors;
    // Holds twice the field count. The starting -1 is odd and so matches no count, which forces
    // the first build.
    long long divisors_for = -1;
};

ChartResources& resources() {
    // Allocated once and not deleted, so no font destructor runs while statics are torn down at
    // exit.
    static ChartResources* shared = new ChartResources;
    return *shared;
}

// The returned reference is to the shared table, so its contents last only until a call with
// another count.
const std::vector<long long>& divisors_of(long long n) {
    ChartResources& r = resources();
    if (r.divisors_for == 2 * n) return r.divisors;
    r.divisors_for = 2 * n;
    r.divisors.clear();
    std::vector<long long> upper;
    // Divisors are found in pairs up to the square root. For 12 the loop stores 1, 2, 3 and puts
    // 12, 6, 4 in upper, which is appended backwards to keep the table ascending.
    for (long long i = 1; i * i <= n; ++i) {
        if (n % i != 0) continue;
        r.divisors.push_back(i);
        // The root of a square, such as 3 for 9, is its own partner and must be stored once.
        if (i != n / i) upper.push_back(n / i);
    }
    r.divisors.insert(r.divisors.end(), upper.rbegin(), upper.rend());
    return r.divisors;
}

QORColour faded(const QORColour& c, double factor) {
    QORColour out = c;
    out.fade_to_white(factor);
    return out;
}

// The device length of the local vector v under the painter's matrix.
double device_length(const Matrix44& m, const Vector2& v) {
    // Subtracting the projected origin removes the translation, so moving the chart does not alter
    // the measured length.
    const Vector2 d = project_point(m, v) - project_point(m, Vector2(0.0, 0.0));
    return std::hypot(d.x, d.y);
}

// The tenth-steps of the "5000 Center" height: n x 10 / aspect rounded up,
// then made even.
double centre_tenths(int n, double aspect) {
    // Evening goes downwards: 12 fields at aspect 1.33 give 90.2, then 91, then 90. An even count
    // puts a line exactly in the middle.
    const double x = std::ceil(n * 10.0 / aspect);
    return std::floor(x / 2.0) * 2.0;
}

bool usable(double v) { return std::isfinite(v) && v > 0.0; }

// The indices i of first + i x step (i from 0 to count) whose coordinate lies
// in [lo, hi], as a half-open range [from, to).
struct IndexRange {
    long long from = 0, to = 0;
    bool contains(long long i) const { return i >= from && i < to; }
};

IndexRange indices_within(double first, double step, long long count, double lo, double hi) {
    IndexRange r;
    // Both tests are written as negations so that NaN fails them too and yields the empty range.
    if (!(step > 0.0)) return r;
    const double a = std::ceil((lo - first) / step), b = std::floor((hi - first) / step);
    if (!(a <= b)) return r;
    // Clamping happens on doubles because casting an out-of-range value to an integer is
    // undefined. With first -10, step 5, count 4 and limits -3 to 6, a is 2 and b is 3, so the
    // range is 2 up to but not including 4.
    r.from = static_cast<long long>(std::clamp(a, 0.0, static_cast<double>(count) + 1.0));
    r.to = static_cast<long long>(std::clamp(b + 1.0, 0.0, static_cast<double>(count) + 1.0));
    r.to = std::min(r.to, r.from + kMaxLinesEachWay);
    return r;
}

QORString number_text(const char* format, long long v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, v);
    return QORString(buf);
}

// The area being redrawn in chart units, widened by the label margin.
QORRectangle label_area(GlyphPainter* painter) {
    QORRectangle r = painter->inq_clip_rect();
    const Matrix44 m = painter->inq_matrix();
    // Taking the smaller axis scale makes the margin wide enough in both directions. At 2 device
    // pixels per unit it is 30 units.
    const double unit = std::min(device_length(m, {1.0, 0.0}), device_length(m, {0.0, 1.0}));
    const double margin = unit > 0.0 ? kLabelMargin / unit : 0.0;
    return QORRectangle(Vector2(r.min_x() - margin, r.min_y() - margin), Vector2(r.max_x() + margin, r.max_y() + margin));
}

}  // namespace

// The Japanese size is worked out in millimetres: 100 fields are 240 millimetres wide, about 567
// units. Other types take 60 units a field, so 12 fields span 720.
double field_chart_width(int type, int n) {
    if (type == DWFieldChartGlyph::kJapanese) return kUnitsPerInch * (1.5 * n + 90.0) * kInchesPerMillimetre;
    return n * kUnitsPerInch;
}

// The Japanese height ignores the aspect. For the 5000 Center type, 90 tenths give 540 units,
// always a whole even number of tenth-steps.
double field_chart_height(int type, int n, double aspect) {
    if (type == DWFieldChartGlyph::kJapanese) return kUnitsPerInch * (1.1 * n + 65.0) * kInchesPerMillimetre;
    if (type == DWFieldChartGlyph::k5000Centre) return centre_tenths(n, aspect) * kUnitsPerInch * 0.1;
    return n * kUnitsPerInch / aspect;
}

DWFieldChartGlyph::DWFieldChartGlyph() { update_geometry(); }

DWFieldChartGlyph::~DWFieldChartGlyph() = default;

void DWFieldChartGlyph::compute_bounds() {
    const double w = field_chart_width(type_, fields_), h = field_chart_height(type_, fields_, aspect_);
    // A zero aspect makes the height infinite or NaN for the types that divide by it; the bounds
    // are then left empty.
    if (!std::isfinite(w) || !std::isfinite(h)) {
        set_bounds(BoundRect());
        return;
    }
    // The chart reaches 0.5 of its size from the centre, so 0.6 leaves room for labels outside the
    // frame: 72 units on each side of a width of 720. The absolute value keeps the minimum below
    // the maximum for negative sizes.
    const double x = std::fabs(0.6 * w), y = std::fabs(0.6 * h);
    set_bounds(BoundRect(QORRectangle(Vector2(-x, -y), Vector2(x, y))));
}

void DWFieldChartGlyph::update_geometry() { update_bounds(); }

void DWFieldChartGlyph::set_settings(int type, int fields, double aspect) {
    damage_bounds();
    type_ = type;
    fields_ = fields;
    aspect_ = aspect;
    update_geometry();
    damage_bounds();
}

// Takes ownership of the given path, also when it returns early. Giving the position already held,
// or null when there is none, toggles visibility and keeps the current path and matrix.
void DWFieldChartGlyph::set_path(GlyphCanvas* given) {
    std::unique_ptr<GlyphCanvas> path(given);
    damage_bounds();
    if ((path != nullptr && path_ != nullptr && GlyphCanvas::same_position(*path, *path_)) ||
        (path == nullptr && path_ == nullptr)) {
        visible_ = visible_ != 0 ? 0 : 1;
        return;
    }
    watcher_.reset();
    path_.reset();
    if (path != nullptr) {
        // The watched path starts below the output glyph: the chart already
        // lies inside the view glyph.
        auto watched = std::make_unique<GlyphCanvas>();
        const auto& records = path->inq_path();
        // A path that ends at or above the output record adds nothing here, so the watched path
        // stays empty.
        for (size_t i = DWGlyphScene::kOutputRecord + 1; i < records.size(); ++i) watched->push_instance(records[i]);
        watched->set_root(path->inq_current());
        watcher_ = std::make_unique<DWChartPathWatcher>(watched.release(), this);
        path_ = std::move(path);
        visible_ = 1;
    } else {
        visible_ = 0;
    }
    // Needed in both branches: without a watcher the chart falls back to a default matrix.
    update_matrix();
    update_geometry();
    damage_bounds();
}

// Hides the chart and drops the path without asking for a repaint; chart_matrix_ keeps its last
// value until update_matrix() runs.
void DWFieldChartGlyph::clear_path() {
    visible_ = 0;
    watcher_.reset();
    path_.reset();
}

void DWFieldChartGlyph::update_matrix() {
    const GlyphCanvas* cursor = watcher_ != nullptr ? watcher_->inq_cursor() : nullptr;
    chart_matrix_ = cursor != nullptr ? cursor->inq_matrix() : Matrix44();
}

void DWFieldChartGlyph::draw(GlyphPainter* painter) {
    if (painter == nullptr || visible_ == 0 || !inq_bounds().overlaps(painter->inq_clip_rect())) return;
    switch (type_) {
    case kStandard: draw_standard(painter); return;
    case k5000Centre: draw_5000_centre(painter); return;
    case kJapanese: draw_japanese(painter); return;
    default: program_error_stream("\\kaldra\\drawwindow\\src\\DWFieldChartGlyph", 314) << "Program error.\n";
    }
}

void DWFieldChartGlyph::draw_standard(GlyphPainter* painter) {
    const long long n = fields_;
    const double w = field_chart_width(kStandard, fields_) / 2, h = field_chart_height(kStandard, fields_, aspect_) / 2;
    if (n < 1 || !usable(w) || !usable(h)) return;
    ChartResources& res = resources();
    GlyphFont* small = &res.standard_small;
    GlyphFont* numbers = &res.standard_numbers;
    GlyphFont* compass = &res.standard_compass;
    const std::vector<long long>& divisors = divisors_of(n);
    const Vector2 bl(-w, -h), br(w, -h), tr(w, h), tl(-w, h);
    // Here w and h are half sizes, so a step is half a field wide and 2n steps cross the chart,
    // with step n at the centre.
    const Vector2 sx(w / n, 0.0), sy(0.0, h / n);
    const Matrix44 m = painter->inq_matrix();
    const double q = std::min(device_length(m, sx), device_length(m, sy));
    // Takes the smallest divisor that spaces lines more than 10 device units apart, or n if none
    // does. With n = 12 and q = 4, the divisors 1 and 2 give 4 and 8, and 3 gives 12, so d is 3
    // and there are 8 steps. Because d divides n, both edges and the centre always fall on a step.
    long long d = n;
    for (long long k : divisors) {
        if (k * q > 10.0) {
            d = k;
            break;
        }
    }
    painter->set_colour(res.grey);
    // Only the steps whose lines or labels can reach the redrawn area.
    const QORRectangle area = label_area(painter);
    const long long steps = 2 * n / d;
    const IndexRange across = indices_within(-w, d * w / n, steps, area.min_x(), area.max_x());
    const IndexRange up = indices_within(-h, d * h / n, steps, area.min_y(), area.max_y());
    auto step = [&](long long r) {
        const Vector2 rx = sx * static_cast<double>(r), ry = sy * static_cast<double>(r);
        painter->move_to(bl + rx);
        painter->line_to(tl + rx);
        painter->move_to(bl + ry);
        painter->line_to(br + ry);
        // Labels count outwards from the centre: with n = 12, steps 3 and 21 both read 9.
        const long long v = std::llabs(n - r);
        const double x = -w + r * w / n, y = -h + r * h / n;
        if (v > 0 && v < n) {
            const QORString text = number_text("%2lld", v);
            painter->set_font(numbers);
            painter->text_at(Vector2(x, -h), Vector2(-5.0, -10.0), text);
            painter->text_at(Vector2(x, h), Vector2(-5.0, 10.0 / 6.0), text);
            painter->text_at(Vector2(w, y), Vector2(0.0, -5.0), text);
            painter->text_at(Vector2(-w, y), Vector2(-10.0, -5.0), text);
            painter->set_font(small);
            // As x and y come from the same r, this point lies on one diagonal and its mirror
            // image on the other.
            painter->text_at(Vector2(x, y), Vector2(0.0, -6.0), text);
            painter->text_at(Vector2(x, -y), Vector2(0.0, -6.0), text);
        } else if (v == n) {
            const QORString text = number_text("%2lld", n);
            painter->set_font(numbers);
            painter->text_at(Vector2(x, -h), Vector2(-5.0, -10.0), text);
            painter->text_at(Vector2(x, h), Vector2(-5.0, 10.0 / 6.0), text);
        } else {
            // At the centre the number would be 0, so compass letters take its place at the middle
            // of each side.
            painter->set_font(compass);
            painter->text_at(Vector2(0.0, -h), Vector2(-14.0 / 3.0, -14.0), QORString("S"));
            painter->text_at(Vector2(0.0, h), Vector2(-14.0 / 3.0, 14.0 / 9.0), QORString("N"));
            painter->text_at(Vector2(w, 0.0), Vector2(14.0 / 9.0, -7.0), QORString("E"));
            painter->text_at(Vector2(-w, 0.0), Vector2(-14.0, -14.0 / 3.0), QORString("W"));
        }
    };
    for (long long i = across.from; i < across.to; ++i) step(i * d);
    // step() draws the vertical and the horizontal line of an index together, so indices done by
    // the first loop are skipped.
    for (long long i = up.from; i < up.to; ++i)
        if (!across.contains(i)) step(i * d);
    painter->move_to(bl);
    painter->line_to(tr);
    painter->move_to(br);
    painter->line_to(tl);
    // The grid lines gathered by all the steps go out here with the diagonals; the centre axes
    // follow in their own stroke so that they lie on top.
    painter->stroke_path();
    painter->set_grey(0.0);
    painter->move_to(Vector2(0.0, -h));
    painter->line_to(Vector2(0.0, h));
    painter->move_to(Vector2(-w, 0.0));
    painter->line_to(Vector2(w, 0.0));
    painter->stroke_path();
}

void DWFieldChartGlyph::draw_5000_centre(GlyphPainter* painter) {
    const double w = field_chart_width(k5000Centre, fields_) / 2, h = field_chart_height(k5000Centre, fields_, aspect_) / 2;
    if (fields_ < 1 || !usable(w) || !usable(h)) return;
    ChartResources& res = resources();
    const QORColour border = res.grey, field = faded(res.grey, 0.9), tenth = faded(res.grey, 0.5), label = res.grey;
    GlyphFont* font = &res.centre_labels;
    const double w0 = font->inq_width("0000");
    const Matrix44 m = painter->inq_matrix();
    const QORRectangle area = label_area(painter);
    painter->set_font(font);

    // One direction: count + 1 lines from start, one step apart, each across
    // the chart along `along`; the lines of one grey go out in one stroke, then
    // the labels on top.
    auto direction = [&](long long count, const Vector2& start, const Vector2& step, const Vector2& along, double lo,
                         double hi, bool vertical) {
        const long long centre = count / 2;
        const double spacing = device_length(m, step);
        // Ten tenths make a field, so the two thin out separately: a spacing of 0.5 hides the
        // tenths, while the fields, 5 apart, still show.
        const bool tenths_shown = spacing >= kMinSpacing, fields_shown = spacing * 10.0 >= kMinSpacing;
        const double first = vertical ? start.x : start.y, pitch = vertical ? step.x : step.y;
        const IndexRange range = indices_within(first, pitch, count, lo, hi);
        auto line = [&](long long i) {
            const Vector2 p = start + step * static_cast<double>(i);
            painter->move_to(p);
            painter->line_to(p + along);
        };
        // The field lines of the range: i = centre + 10 k.
        const long long first_field = centre + static_cast<long long>(std::ceil((range.from - centre) / 10.0)) * 10;
        if (tenths_shown) {
            painter->set_colour(tenth);
            // Indices 0 and count are left out here and below because the border draws them in its
            // own colour, whatever the range.
            for (long long i = std::max(range.from, 1LL); i < std::min(range.to, count); ++i)
                if ((i - centre) % 10 != 0) line(i);
            painter->stroke_path();
        }
        if (fields_shown) {
            painter->set_colour(field);
            for (long long i = first_field; i < range.to; i += 10)
                if (i > 0 && i < count) line(i);
            painter->stroke_path();
        }
        painter->set_colour(border);
        line(0);
        line(count);
        painter->stroke_path();
        if (!fields_shown) return;
        for (long long i = first_field; i < range.to; i += 10) {
            if (i <= 0 || i >= count) continue;
            const Vector2 mid = start + step * static_cast<double>(i) + along * 0.5;
            painter->set_grey(1.0);
            painter->fill_centred_box(mid, w0, 10.0);
            painter->set_colour(label);
            painter->text_at(mid, Vector2(-w0 / 2, -5.0), number_text("%4lld", 5000 + 10 * (i - centre)));
        }
    };
    const long long across = 10LL * fields_;
    const double up = centre_tenths(fields_, aspect_);
    // Also rejects NaN. Whole numbers below 9e15 are exact in a double, so the cast to a count
    // loses nothing.
    if (!(up >= 0.0 && up < 9e15)) return;
    const Vector2 bl(-w, -h);
    direction(across, bl, Vector2(2 * w / across, 0.0), Vector2(0.0, 2 * h), area.min_x(), area.max_x(), true);
    if (up >= 1.0) {
        const long long count = static_cast<long long>(up);
        direction(count, bl, Vector2(0.0, 2 * h / count), Vector2(2 * w, 0.0), area.min_y(), area.max_y(), false);
    }
}

void DWFieldChartGlyph::draw_japanese(GlyphPainter* painter) {
    const int n = fields_;
    const double full = field_chart_width(kJapanese, n);
    const double w = full / 2, h = field_chart_height(kJapanese, n, aspect_) / 2;
    if (!usable(w) || !usable(h)) return;
    ChartResources& res = resources();
    GlyphFont* font = &res.japanese_labels;
    painter->set_font(font);
    const Matrix44 m = painter->inq_matrix();
    // Corners run round the rectangle, so 0 and 2 are opposite, as are 1 and 3; the diagonals
    // below rely on this.
    const Vector2 corners[4] = {{w, h}, {w, -h}, {-w, -h}, {-w, h}};
    auto outline = [&](double f) {
        painter->move_to(corners[0] * f);
        for (int c = 1; c < 4; ++c) painter->line_to(corners[c] * f);
        painter->line_to(corners[0] * f);
    };
    // Rectangles come at every 20 fields: 110 fields give 5 of them, the largest standing for 100.
    const long long last = n / 20;
    // Consecutive rectangles lie the same device distance apart; close ones
    // are thinned to every k-th, and only those whose outline can meet the
    // redrawn area are drawn.
    const double pitch = device_length(m, Vector2(w * 30.0 / (1.5 * n + 90.0), 0.0));
    // A pitch of 0.5 gives k = 4. A zero or NaN pitch gives a huge k, which leaves at most the
    // outermost rectangle.
    const long long k =
        pitch >= kMinSpacing ? 1 : static_cast<long long>(pitch > 0.0 ? std::min(std::ceil(kMinSpacing / pitch), 9e15) : 9e15);
    const QORRectangle area = label_area(painter);
    // Gives the nearest and farthest distance from the centre as fractions of the half size: 100
    // to 300 with half 200 becomes 0.5 and 1.5, and an interval across zero starts at 0.
    auto reach = [](double lo, double hi, double half) {
        const double nearest = lo > 0 ? lo : (hi < 0 ? -hi : 0.0);
        return std::pair<double, double>(nearest / half, std::max(std::fabs(lo), std::fabs(hi)) / half);
    };
    const auto rx = reach(area.min_x(), area.max_x(), w), ry = reach(area.min_y(), area.max_y(), h);
    // On an outline scaled by f, the larger of |x| / w and |y| / h equals f everywhere, so the
    // larger value of the two axes bounds f at both ends.
    const double f_lo = std::max(rx.first, ry.first), f_hi = std::max(rx.second, ry.second);
    // f(s) = (1.5 s + 90) / (1.5 n + 90) for s = 20 j.
    auto j_of = [&](double f) { return (f * (1.5 * n + 90.0) - 90.0) / 30.0; };
    const long long j0 = std::max(1LL, static_cast<long long>(std::floor(std::clamp(j_of(f_lo), 0.0, 9e15))));
    // The test by division keeps kMaxLinesEachWay * k from overflowing when k is huge.
    const long long span = k > (1LL << 62) / kMaxLinesEachWay ? (1LL << 62) : kMaxLinesEachWay * k;
    const long long j1 =
        std::min({last, static_cast<long long>(std::ceil(std::clamp(j_of(f_hi), 0.0, 9e15))), j0 + span});
    painter->set_colour(res.grey);
    std::vector<long long> labelled;
    // Every k-th from the outermost inwards.
    for (long long j = last - (last - j0) / k * k; j0 <= j1 && j <= j1; j += k) {
        outline(field_chart_width(kJapanese, static_cast<int>(20 * j)) / full);
        labelled.push_back(j);
    }
    painter->stroke_path();
    for (long long j : labelled) {
        const QORString text = number_text("%lld", 20 * j);
        const double f = field_chart_width(kJapanese, static_cast<int>(20 * j)) / full;
        // Shifting by the text's own width makes the number end at the upper right corner.
        painter->text_at(corners[0] * f, Vector2(-font->inq_width(text), 0.8), text);
    }
    // The diagonals and axes stop at the outermost rectangle, not the chart's edge: with 110
    // fields f is 240 / 255.
    const double f = field_chart_width(kJapanese, static_cast<int>(20 * last)) / full;
    painter->set_colour(faded(res.grey, 1.775));
    painter->move_to(corners[0] * f);
    painter->line_to(corners[2] * f);
    painter->move_to(corners[1] * f);
    painter->line_to(corners[3] * f);
    painter->stroke_path();
    painter->set_colour(faded(res.grey, 1.65));
    painter->move_to(Vector2(0.0, h * f));
    painter->line_to(Vector2(0.0, -h * f));
    painter->move_to(Vector2(-w * f, 0.0));
    painter->line_to(Vector2(w * f, 0.0));
    painter->stroke_path();
}

#include "VectorDeviceBridge.h"

#include <algorithm>
#include <cstring>

#include "PSGState.h"

namespace {

// A painted path as the import's device reads it.
class PathView : public PsPath {
public:
    PathView(const PSPath& path, bool changed, bool painted)
        : path_(path), changed_(changed), painted_(painted) {}
    int element(size_t i, Vector2 points[3]) const override {
        if (i >= path_.elements.size()) return kPsPathEnd;
        const PSPathElement& e = path_.elements[i];
        const int n = e.tag == PS_PATH_CURVETO ? 3 : (e.tag == PS_PATH_MOVETO || e.tag == PS_PATH_LINETO) ? 1 : 0;
        for (int k = 0; k < n; ++k) points[k] = Vector2(e.p[2 * k], e.p[2 * k + 1]);
        return e.tag == PS_PATH_END ? int(kPsPathEnd) : int(e.tag);
    }
    bool painted() const override { return painted_; }
    bool changed() const override { return changed_; }

private:
    const PSPath& path_;
    bool changed_;
    bool painted_;
};

struct Box {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    bool empty() const { return x0 > x1 || y0 > y1; }
    bool inside(const Box& b) const { return x0 >= b.x0 && y0 >= b.y0 && x1 <= b.x1 && y1 <= b.y1; }
    bool apart(const Box& b) const { return x1 < b.x0 || b.x1 < x0 || y1 < b.y0 || b.y1 < y0; }
};

// The box of every point of the path, control points too (so it holds the
// curves), grown by margin on each side.
Box box_of(const PSPath& path, double margin) {
    Box b;
    const size_t n = path.drawn_count();
    for (size_t i = 0; i < n; ++i) {
        const PSPathElement& e = path.elements[i];
        const int k = e.tag == PS_PATH_CURVETO ? 3 : (e.tag == PS_PATH_MOVETO || e.tag == PS_PATH_LINETO) ? 1 : 0;
        for (int j = 0; j < k; ++j) {
            b.x0 = std::min(b.x0, double(e.p[2 * j]) - margin), b.x1 = std::max(b.x1, double(e.p[2 * j]) + margin);
            b.y0 = std::min(b.y0, double(e.p[2 * j + 1]) - margin), b.y1 = std::max(b.y1, double(e.p[2 * j + 1]) + margin);
        }
    }
    return b;
}

// Whether the path is one rectangle with sides along the axes: a moveto and
// lines only, each line along an axis, every point a corner of the box.
bool is_axis_rectangle(const PSPath& path, const Box& box) {
    const size_t n = path.drawn_count();
    if (n < 4 || path.elements[0].tag != PS_PATH_MOVETO) return false;
    double px = path.elements[0].p[0], py = path.elements[0].p[1];
    for (size_t i = 1; i < n; ++i) {
        const PSPathElement& e = path.elements[i];
        if (e.tag == PS_PATH_CLOSE && i == n - 1) break;
        if (e.tag != PS_PATH_LINETO) return false;
        const double x = e.p[0], y = e.p[1];
        if (x != px && y != py) return false;
        px = x, py = y;
    }
    for (size_t i = 0; i < n; ++i) {
        const PSPathElement& e = path.elements[i];
        if (e.tag == PS_PATH_CLOSE) continue;
        if ((e.p[0] != box.x0 && e.p[0] != box.x1) || (e.p[1] != box.y0 && e.p[1] != box.y1)) return false;
    }
    return true;
}

class GStateView : public PsGState {
public:
    void colour_rgb(double& red, double& green, double& blue) const override {
        double rgb[3];
        ps_gstate_colour_rgb(ps_current_gstate().colour, rgb);
        red = rgb[0], green = rgb[1], blue = rgb[2];
    }
    double line_width() const override { return ps_current_gstate().line_width; }
    float line_width_scale() const override { return static_cast<float>(ps_gstate_line_width()); }
    int line_cap() const override { return ps_current_gstate().line_cap; }
    int line_join() const override { return ps_current_gstate().line_join; }
};

class SinkBridge : public PSImageSink {
public:
    explicit SinkBridge(std::unique_ptr<PsImageSink> sink) : sink_(std::move(sink)) {}
    void write(int n, const uint8_t* const* planes, size_t length) override {
        if (sink_) sink_->data(planes, n, length);
    }
    void finish(const PSMatrix&) override {
        if (sink_) sink_->finish();
    }

private:
    std::unique_ptr<PsImageSink> sink_;
};

const GStateView& gstate_view() {
    static const GStateView view;
    return view;
}

struct Point {
    double x, y;
};

// One side of the box: keeps the points on its inner side.
struct Side {
    int axis;  // 0 x, 1 y
    double at;
    bool keep_above;
    double of(const Point& p) const { return axis == 0 ? p.x : p.y; }
    bool inside(const Point& p) const { return keep_above ? of(p) >= at : of(p) <= at; }
    Point cut(const Point& a, const Point& b) const {
        const double t = (at - of(a)) / (of(b) - of(a));
        return axis == 0 ? Point{at, a.y + t * (b.y - a.y)} : Point{a.x + t * (b.x - a.x), at};
    }
};

// Sutherland and Hodgman: a polygon cut by a convex window side by side is
// exactly the part inside it.
std::vector<Point> cut_polygon(std::vector<Point> poly, const Box& box) {
    const Side sides[4] = {{0, box.x0, true}, {0, box.x1, false}, {1, box.y0, true}, {1, box.y1, false}};
    for (const Side& side : sides) {
        std::vector<Point> out;
        for (size_t i = 0; i < poly.size(); ++i) {
            const Point& a = poly[(i + poly.size() - 1) % poly.size()];
            const Point& b = poly[i];
            if (side.inside(b)) {
                if (!side.inside(a)) out.push_back(side.cut(a, b));
                out.push_back(b);
            } else if (side.inside(a)) {
                out.push_back(side.cut(a, b));
            }
        }
        poly = std::move(out);
        if (poly.empty()) break;
    }
    return poly;
}

constexpr int kLinesPerCurve = 16;
// The most polygon points a cut makes; a longer path is drawn uncut.
constexpr size_t kMaxCutPoints = 1000000;

bool cuttable(const PSPath& path) {
    size_t points = 0;
    const size_t n = path.drawn_count();
    for (size_t i = 0; i < n; ++i) points += path.elements[i].tag == PS_PATH_CURVETO ? kLinesPerCurve : 1;
    return points <= kMaxCutPoints;
}

// The part of the path's area inside the box: each subpath made a polygon
// (curves in 16 lines) and cut by the box.
PSPath clipped_to(const PSPath& path, const Box& box) {
    PSPath out;
    std::vector<Point> poly;
    auto flush = [&] {
        poly = cut_polygon(std::move(poly), box);
        if (poly.size() >= 3) {
            out.elements.push_back(PSPathElement{PS_PATH_MOVETO, {float(poly[0].x), float(poly[0].y)}});
            for (size_t i = 1; i < poly.size(); ++i)
                out.elements.push_back(PSPathElement{PS_PATH_LINETO, {float(poly[i].x), float(poly[i].y)}});
            out.elements.push_back(PSPathElement{PS_PATH_CLOSE, {}});
        }
        poly.clear();
    };
    const size_t n = path.drawn_count();
    for (size_t i = 0; i < n; ++i) {
        const PSPathElement& e = path.elements[i];
        if (e.tag == PS_PATH_MOVETO) {
            flush();
            poly.push_back({e.p[0], e.p[1]});
        } else if (e.tag == PS_PATH_LINETO) {
            poly.push_back({e.p[0], e.p[1]});
        } else if (e.tag == PS_PATH_CURVETO && !poly.empty()) {
            const Point p0 = poly.back();
            for (int k = 1; k <= kLinesPerCurve; ++k) {
                const double t = double(k) / kLinesPerCurve, u = 1 - t;
                const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                poly.push_back({a * p0.x + b * e.p[0] + c * e.p[2] + d * e.p[4],
                                a * p0.y + b * e.p[1] + c * e.p[3] + d * e.p[5]});
            }
        }
    }
    flush();
    out.end_marker();
    return out;
}

// The box of the clip the program set; empty for the page's.
Box program_clip_box() {
    const PSGState& gs = ps_current_gstate();
    return gs.clip_set ? box_of(gs.clip, 0) : Box();
}

}  // namespace

VectorDeviceBridge::VectorDeviceBridge(VectorDevice* device) : device_(device) {
    PSMatrix m;
    set_default_matrix(m);
}

void VectorDeviceBridge::stroke(const PSPath& p) {
    if (device_ == nullptr) return;
    // A band wholly outside the clip shows nothing.
    const Box band = box_of(p, ps_gstate_line_width() * ps_current_gstate().line_width / 2);
    const Box clip_box = program_clip_box();
    if (!band.empty() && !clip_box.empty() && band.apart(clip_box)) return;
    PathView view(p, changed(p), p.changed_since_save);
    device_->stroke(view, gstate_view());
}

void VectorDeviceBridge::fill(const PSPath& p) {
    if (device_ == nullptr) return;
    // The level draws no clip, so the clip is applied to the fill's shape
    // where one of the two is a rectangle along the axes: a fill outside the
    // clip shows nothing, one inside it shows whole, a rectangle holding the
    // clip shows as the clip; otherwise the other is cut by the rectangle
    // (curves made lines). Other fills are drawn whole. A clip without
    // elements, and the page's own clip, count as none: an EPS file is placed
    // by its bounding box, not on a page.
    const PSPath& clip = ps_current_gstate().clip;
    const Box box = box_of(p, 0), clip_box = program_clip_box();
    if (!box.empty() && !clip_box.empty() && box.apart(clip_box)) return;
    const PSPath* shape = &p;
    PSPath cut;
    if (!box.empty() && !clip_box.empty()) {
        const bool clip_rectangle = is_axis_rectangle(clip, clip_box);
        if (clip_rectangle && box.inside(clip_box)) {
            // Wholly inside: drawn as it is.
        } else if (is_axis_rectangle(p, box)) {
            if (clip_box.inside(box)) shape = &clip;
            else if (cuttable(clip)) shape = &(cut = clipped_to(clip, box));
        } else if (clip_rectangle && cuttable(p)) {
            shape = &(cut = clipped_to(p, clip_box));
        }
    }
    if (shape == &p) {
        PathView view(p, changed(p), p.changed_since_save);
        device_->fill(view, gstate_view());
        return;
    }
    // A made shape is converted afresh and never reused for the next path.
    last_.clear();
    PathView view(*shape, true, true);
    device_->fill(view, gstate_view());
}

std::unique_ptr<PSImageSink> VectorDeviceBridge::image_begin(int w, int h, int bits, int components) {
    return std::make_unique<SinkBridge>(device_ ? device_->begin_image(w, h, bits, components) : nullptr);
}

// The device may reuse what it built for the last path only when this one
// holds the same elements; the flags alone cannot tell a restored path from
// the one painted inside the gsave.
bool VectorDeviceBridge::changed(const PSPath& p) {
    const size_t n = p.elements.size();
    const bool same = !p.changed_since_restore && n == last_.size() &&
                      (n == 0 || std::memcmp(p.elements.data(), last_.data(), n * sizeof(PSPathElement)) == 0);
    if (!same) last_ = p.elements;
    return !same;
}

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

}  // namespace

VectorDeviceBridge::VectorDeviceBridge(VectorDevice* device) : device_(device) {
    PSMatrix m;
    set_default_matrix(m);
}

void VectorDeviceBridge::stroke(const PSPath& p) {
    if (device_ == nullptr) return;
    // A band wholly outside the clip shows nothing.
    const Box band = box_of(p, ps_gstate_line_width() * ps_current_gstate().line_width / 2);
    const Box clip_box = box_of(ps_current_gstate().clip, 0);
    if (!band.empty() && !clip_box.empty() && band.apart(clip_box)) return;
    PathView view(p, changed(p), p.changed_since_save);
    device_->stroke(view, gstate_view());
}

void VectorDeviceBridge::fill(const PSPath& p) {
    if (device_ == nullptr) return;
    // The level draws no clip, so the clip is applied where the result is
    // exact: a fill outside the clip shows nothing, and a rectangle holding
    // the whole clip shows as the clip's shape. Other fills are drawn whole.
    // A clip without elements counts as none.
    const PSPath& clip = ps_current_gstate().clip;
    const Box box = box_of(p, 0), clip_box = box_of(clip, 0);
    if (!box.empty() && !clip_box.empty() && box.apart(clip_box)) return;
    if (box.empty() || clip_box.empty() || !clip_box.inside(box) || !is_axis_rectangle(p, box)) {
        PathView view(p, changed(p), p.changed_since_save);
        device_->fill(view, gstate_view());
        return;
    }
    // The clip itself, converted afresh and never reused for the next path.
    last_.clear();
    PathView view(clip, true, true);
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

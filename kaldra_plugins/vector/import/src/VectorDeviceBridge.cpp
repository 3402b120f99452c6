#include "VectorDeviceBridge.h"

#include <cstring>

#include "PSGState.h"

namespace {

// A painted path as the import's device reads it.
class PathView : public PsPath {
public:
    PathView(const PSPath& path, bool changed) : path_(path), changed_(changed) {}
    int element(size_t i, Vector2 points[3]) const override {
        if (i >= path_.elements.size()) return kPsPathEnd;
        const PSPathElement& e = path_.elements[i];
        const int n = e.tag == PS_PATH_CURVETO ? 3 : (e.tag == PS_PATH_MOVETO || e.tag == PS_PATH_LINETO) ? 1 : 0;
        for (int k = 0; k < n; ++k) points[k] = Vector2(e.p[2 * k], e.p[2 * k + 1]);
        return e.tag == PS_PATH_END ? int(kPsPathEnd) : int(e.tag);
    }
    bool painted() const override { return path_.changed_since_save; }
    bool changed() const override { return changed_; }

private:
    const PSPath& path_;
    bool changed_;
};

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
    PathView view(p, changed(p));
    device_->stroke(view, gstate_view());
}

void VectorDeviceBridge::fill(const PSPath& p) {
    if (device_ == nullptr) return;
    PathView view(p, changed(p));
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

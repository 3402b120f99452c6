/*
 * Carries out a warp in steps that share map_, margin_ and oversampling_. reset builds the frame's
 * map; copy_request_data_to_inputs sets its transform and turns the output's region into a larger,
 * possibly finer input request. init_data runs that sizing backwards to find the output pixels the
 * input can reach. generate_data moves the map onto the source pixmap's own pixels and renders,
 * relying on the oversampling chosen for the request.
 */
#include "CNodeWarpOp.h"

#include <algorithm>
#include <cmath>

#include "CDataImage.h"
#include "IntRect.h"
#include "Matrix.h"
#include "QORPixmap.h"
#include "Rectangle.h"
#include "RippleNodes.h"
#include "WarpMap.h"
#include "WarpRenderer.h"

namespace {

CDataImage* image_data(OpInput* in) { return in != nullptr ? dynamic_cast<CDataImage*>(in->data()) : nullptr; }

Vector2 corner(const IntVector2& p, double s) { return {p.x * s, p.y * s}; }

}  // namespace

CNodeWarpOp::~CNodeWarpOp() = default;

void CNodeWarpOp::reset(CNode& node) {
    // Dropped first, so a frame whose map cannot be made has none, not the last frame's.
    map_.reset();
    auto* warp = dynamic_cast<CNodeWarp*>(&node);
    if (warp != nullptr && own_data() != nullptr) map_.reset(warp->make_warp_map(own_data()->frame()));
}

void CNodeWarpOp::copy_request_data_to_inputs() {
    CNodeOp::copy_request_data_to_inputs();
    auto* out = dynamic_cast<CDataImageBase*>(own_data());
    if (out == nullptr || map_ == nullptr) return;
    const bool filtered = out->no_smooth() == 0;
    oversampling_ = 1.0;
    if (filtered) {
        const double f = map_->oversampling();
        // A folding wave asks for 1000; beyond 2 the input costs more than it shows.
        oversampling_ = f >= 1.0 ? std::min(f, kMaxOversampling) : 1.0;
    }
    Matrix44 m = out->transform();
    if (filtered) {
        Matrix44 s;
        s.set_scale(Vector2(oversampling_, oversampling_));
        m = multiply(s, m);
    }
    // Must come before max_displacement, whose bound is in the pixels of this transform.
    map_->set_transform(m);
    CDataImage* in = image_data(input(0));
    if (in == nullptr || out->region().is_empty()) return;
    // An extreme intensity or spacing from a track would ask for an input of
    // any size; displacements past the cap sample outside the input.
    const double d = map_->max_displacement();
    // Capped before the cast, so a huge d cannot overflow int; a NaN fails the comparison and
    // gives 0.
    margin_ = d > 0.0 ? static_cast<int>(std::min(std::ceil(d), static_cast<double>(kMaxMargin))) : 0;
    const IntRect& r = out->region().rect();
    IntRect rect = IntRect::enclosing(QORRectangle(corner(r.inq_min(), oversampling_), corner(r.inq_max(), oversampling_)));
    rect.inflate(margin_);
    in->set_region(BoundIntRect(rect));
    in->set_matrix(m);
}

void CNodeWarpOp::init_data(ProgressMonitor*) {
    auto* out = dynamic_cast<CDataImageBase*>(own_data());
    if (out == nullptr) return;
    CDataImage* in = image_data(input(0));
    if (in == nullptr || in->region().is_empty()) {
        out->set_region_and_opacity(BoundIntRect(), false);
        return;
    }
    IntRect r = in->region().rect();
    // Pixels up to margin_ outside the input can still sample it. With margin 13 and oversampling
    // 1.5, an input from 0 to 30 grows to -13 to 43, which scales back to -9 to 29 once enclosed.
    r.inflate(margin_);
    const double inv = 1.0 / oversampling_;
    const IntRect scaled = IntRect::enclosing(QORRectangle(corner(r.inq_min(), inv), corner(r.inq_max(), inv)));
    out->set_region_and_opacity(BoundIntRect(scaled).intersection(out->region()), in->opaque());
}

void CNodeWarpOp::generate_data(ProgressMonitor* progress) {
    auto* out = dynamic_cast<CDataImage*>(own_data());
    CDataImage* in = image_data(input(0));
    if (out == nullptr || in == nullptr || map_ == nullptr || out->region().is_empty()) return;
    const IntVector2 in_min = in->region().rect().inq_min();
    QORPixmap* source = in->take_image();
    if (source == nullptr) return;
    const IntRect& r = out->region().rect();
    // Area and map must move by the same shift: an output edge at 10, oversampling 1.5 and input
    // minimum 2 give 15 - 2 = 13.
    const Vector2 shift(-in_min.x, -in_min.y);
    const QORRectangle area(corner(r.inq_min(), oversampling_) + shift, corner(r.inq_max(), oversampling_) + shift);
    Matrix33 t;
    t.set_translation(shift);
    map_->set_transform(multiply(Matrix44(t), in->transform()));
    const WarpRenderer renderer(*map_, area, r.width(), r.height(), out->no_smooth() == 0, oversampling_);
    QORPixmap* result = renderer.render(*source, progress);
    delete source;
    if (result != nullptr) out->set_image(result);
}

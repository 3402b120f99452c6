/*
 * Blurs along one direction by requesting the input already turned, so that the blur runs along
 * pixel rows, then box-blurring those rows and resampling the result upright. reset fixes radius_
 * and angle_ for the frame; the request, region and pixel steps each derive length and rotation
 * from them again, so both fields and the output's matrix must not change in between. The motion
 * blur takes its radius and angle from how far the enclosing nodes' transforms move between two
 * frames.
 */
#include "DirBlurOps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "CDataImage.h"
#include "DWNode.h"
#include "FilterSettingNodes.h"
#include "FilterTracks.h"
#include "PixOpBoxBlur.h"
#include "PixOpResample.h"
#include "QORPixmap.h"
#include "SampleSubColumn.h"
#include "Vector.h"

namespace {

// Longest blur, in pixels: the input is asked for this much wider on both
// sides, so an extreme radius from a track must not size that request.
constexpr double kMaxLength = 4096.0;

int whole_pixels(double length) { return static_cast<int>(std::ceil(length)); }

Vector2 rotated(double x, double y, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return Vector2(c * x - s * y, s * x + c * y);
}

// Only x grows, because in the turned image the blur runs along rows.
void widen_rows(IntRect& r, int n) {
    r.set_min_x(r.min_x() - n);
    r.set_max_x(r.max_x() + n);
}

}  // namespace

Matrix44 QORNodeDirBlurOp::rotation(double angle) {
    Matrix44 m;
    const double c = std::cos(angle), s = std::sin(angle);
    m.elem(0, 0) = c;
    m.elem(0, 1) = -s;
    m.elem(1, 0) = s;
    m.elem(1, 1) = c;
    return m;
}

// Returns the upright box around the turned rectangle: 0 to 100 by 0 to 50 turned by 90 degrees
// spans x -50 to 0 and y 0 to 100. At slanted angles it also covers corners outside the turned
// shape.
IntRect QORNodeDirBlurOp::rotated_bounds(const IntRect& r, double angle) {
    double lo_x = std::numeric_limits<double>::max(), lo_y = lo_x, hi_x = -lo_x, hi_y = -lo_x;
    for (int cx : {r.min_x(), r.max_x()})
        for (int cy : {r.min_y(), r.max_y()}) {
            const Vector2 p = rotated(cx, cy, angle);
            lo_x = std::min(lo_x, p.x);
            hi_x = std::max(hi_x, p.x);
            lo_y = std::min(lo_y, p.y);
            hi_y = std::max(hi_y, p.y);
        }
    // Round-off must not grow an axis-aligned rectangle by a pixel.
    constexpr double e = 1e-9;
    return IntRect(static_cast<int>(std::ceil(hi_y - e)), static_cast<int>(std::floor(lo_y + e)),
                   static_cast<int>(std::floor(lo_x + e)), static_cast<int>(std::ceil(hi_x - e)));
}

double QORNodeDirBlurOp::length() const {
    auto* out = dynamic_cast<CDataImageBase*>(own_data());
    if (out == nullptr) return 0.0;
    const Matrix44& m = out->transform();
    const Vector2 a = project_point(m, Vector2(0.0, 0.0));
    const Vector2 b = project_point(m, Vector2(radius_ * std::sin(angle_), radius_ * std::cos(angle_)));
    const double l = (b - a).length();
    // A length that is not a number blurs nothing; a huge one is capped.
    return std::isfinite(l) ? std::min(l, kMaxLength) : 0.0;
}

void QORNodeDirBlurOp::reset(CNode& node) {
    radius_ = 0.0;
    angle_ = 0.0;
    auto* n = dynamic_cast<XSNode*>(&node);
    const CData* out = own_data();
    if (n == nullptr || out == nullptr) return;
    // The order of the arguments matters: with 0.0 first, std::max also turns a value that is not
    // a number into 0.
    radius_ = std::max(0.0, track_value(*n, 1, out->frame(), 0.0));
    angle_ = (track_value(*n, 2, out->frame(), 0.0) + 90.0) * std::numbers::pi / 180.0;
}

void QORNodeDirBlurOp::copy_request_data_to_inputs() {
    CNodeOp::copy_request_data_to_inputs();
    CDataImage* in = image_of(input(0));
    auto* out = dynamic_cast<CDataImageBase*>(own_data());
    if (in == nullptr || out == nullptr || out->region().is_empty()) return;
    const double l = length();
    Matrix44 view = multiply(rotation(-angle_), out->transform());
    IntRect r = rotated_bounds(out->region().rect(), -angle_);
    widen_rows(r, whole_pixels(l));
    if (one_sided_) {
        Matrix44 t;
        t.set_translation(Vector2(l, 0.0));
        // Moves the picture l pixels along the rows after turning it, so the window x - l .. x + l
        // covers what was x - 2l .. x and the blur falls to one side. The region needs no change,
        // since the shift is in the matrix.
        view = multiply(t, view);
    }
    in->set_matrix(view);
    in->set_region(BoundIntRect(r));
}

void QORNodeDirBlurOp::init_data(ProgressMonitor*) {
    auto* out = dynamic_cast<CDataImageBase*>(own_data());
    if (out == nullptr) return;
    CDataImage* in = image_of(input(0));
    if (in == nullptr || in->region().is_empty()) {
        out->set_region(BoundIntRect());
        return;
    }
    IntRect r = in->region().rect();
    widen_rows(r, whole_pixels(length()));
    // Does the request's steps in reverse: the widened rows are turned back by angle_, then
    // limited to what was asked for.
    const BoundIntRect given = BoundIntRect(rotated_bounds(r, angle_)).intersection(out->region());
    // The blurred edges fade out, so the result is never opaque.
    out->set_region_and_opacity(given, false);
}

void QORNodeDirBlurOp::generate_data(ProgressMonitor*) {
    auto* out = dynamic_cast<CDataImage*>(own_data());
    CDataImage* in = image_of(input(0));
    if (out == nullptr || in == nullptr || out->region().is_empty() || in->region().is_empty()) return;
    const IntRect o = out->region().rect();
    const IntRect source_area = in->region().rect();
    QORPixmap* pixmap = in->take_image();
    if (pixmap == nullptr) return;
    const double l = length();
    Vector2 origin(source_area.min_x(), source_area.min_y());
    // Below half a pixel the box blur's half window rounds to 0, so the pass would change nothing.
    if (l >= 0.5) {
        IntRect work = source_area;
        widen_rows(work, whole_pixels(l));
        // Blurs only the part the output will sample, first in turned coordinates, then relative
        // to the source pixmap as PixOpBoxBlur expects.
        work = BoundIntRect(work).intersection(BoundIntRect(rotated_bounds(o, -angle_))).rect();
        work.translate(IntVector2(-source_area.min_x(), -source_area.min_y()));
        QORPixmap* blurred = PixOpBoxBlur(l, work).apply(pixmap);
        delete pixmap;
        if (blurred == nullptr) return;
        pixmap = blurred;
        // work is relative by now, so the source's corner is added back: a source starting at 100
        // with work starting at -20 puts the blurred pixmap's left edge at 80.
        origin = Vector2(source_area.min_x() + work.min_x(), source_area.min_y() + work.min_y());
    }
    auto corner = [&](int x, int y) { return rotated(x, y, -angle_) - origin; };
    QORPixmap* result = PixOpResample(o.width(), o.height())
                            .apply(pixmap, corner(o.min_x(), o.max_y()), corner(o.max_x(), o.max_y()),
                                   corner(o.min_x(), o.min_y()), corner(o.max_x(), o.min_y()));
    delete pixmap;
    out->set_image(result);
}

// ---- motion blur ----

void QORNodeMotionBlurOp::reset(CNode& node) {
    radius_ = 0.0;
    angle_ = 0.0;
    auto* n = dynamic_cast<QORNodeMotionBlur*>(&node);
    const CData* out = own_data();
    if (n == nullptr || out == nullptr) return;
    auto* sample = dynamic_cast<SampleSubColumn*>(n->get_sub_column(2));
    const int f = out->frame();
    const int s = sample != nullptr ? sample->sampled_frame(f) : f;
    int k = s;
    // Sample 1 has no earlier frame to compare with, so it may borrow the next sample's motion: a
    // step of 2 gives k 3, comparing frames 2 and 3. Otherwise k stays 1 and there is no blur.
    if (s == 1 && n->first_sample_blur) k = (sample != nullptr ? sample->step_at(1) : 1) + 1;
    double dx = 0.0, dy = 0.0;
    if (k >= 2) {
        Matrix44 before, now;
        for (OpInput* in = parent_input(); in != nullptr;) {
            CNodeOp* op = in->consumer();
            if (op == nullptr) break;
            if (auto* dw = dynamic_cast<DWNode*>(op->node())) {
                // Climbs from the inside out, putting each enclosing transform on the left so that
                // it acts after the inner ones.
                before = multiply(dw->transform_at(k - 1), before);
                now = multiply(dw->transform_at(k), now);
            }
            in = op->parent_input();
        }
        dx = before.at(0, 3) - now.at(0, 3);
        dy = before.at(1, 3) - now.at(1, 3);
    }
    // The box reaches r to both sides, so half the travel makes the window span it: a move of 40
    // at factor 1 gives r 20.
    double r = track_value(*n, 1, s, 0.0) * std::sqrt(dx * dx + dy * dy) * 0.5;
    // A negative factor becomes a positive radius in the opposite direction, which matters when
    // the blur is one-sided.
    if (r < 0.0) {
        r = -r;
        dx = -dx;
        dy = -dy;
    }
    radius_ = std::isfinite(r) ? r : 0.0;
    angle_ = dx * dx + dy * dy < 1e-7 ? 0.0 : std::atan2(dy, dx);
}

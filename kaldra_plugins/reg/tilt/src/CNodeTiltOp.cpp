/*
 * Works out which source pixels a perspective image needs and resamples them through one
 * homography. The node's matrix is taken first, then joined with the output's placement and any
 * input reduction into effective_, which the later steps map by. The request is mapped back to a
 * source area, the source that arrives is mapped forward to trim the output, and a strongly shrunk
 * input is asked for again at a smaller size. Drawing comes last, as it needs the regions and the
 * matrix to agree.
 */
#include "CNodeTiltOp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "CDataImage.h"
#include "TiltNodes.h"
#include "PixmapDGImage.h"
#include "QORPixmap.h"

namespace {

constexpr double kBehind = 1e-6;
// Limits a finite but huge preimage, so that its coordinates and its width, at most 2000000, fit
// an int.
constexpr int kOpenBound = 1000000;

// The limits are tested before the cast, because converting a double beyond int's range is
// undefined. Rounding down takes -2.1 to -3, rounding up takes 2.1 to 3.
int clamp_round(double v, int lo, int hi, bool up) {
    if (v <= lo) return lo;
    if (v >= hi) return hi;
    return static_cast<int>(up ? std::ceil(v) : std::floor(v));
}

IntRect square_bound(int half) { return IntRect(IntVector2(-half, -half), IntVector2(half, half), 0); }

Matrix33 translation(double x, double y) { return Matrix33(1, 0, x, 0, 1, y, 0, 0, 1); }

}  // namespace

// Four corners are enough: w is linear over the rectangle, so if it is positive at the corners it
// is positive throughout, and the image lies within the corners' hull. On false, out is left as it
// was, which init_data relies on.
bool map_rect_through(const Matrix44& m, const IntRect& r, const IntRect& bound, IntRect& out) {
    double lo_x = 0, lo_y = 0, hi_x = 0, hi_y = 0;
    for (int corner = 0; corner < 4; ++corner) {
        // Bit 0 picks x and bit 1 picks y, so corner 2 is (min x, max y).
        const double x = (corner & 1) != 0 ? r.max_x() : r.min_x(), y = (corner & 2) != 0 ? r.max_y() : r.min_y();
        const double X = m.at(0, 0) * x + m.at(0, 1) * y + m.at(0, 3);
        const double Y = m.at(1, 0) * x + m.at(1, 1) * y + m.at(1, 3);
        const double W = m.at(3, 0) * x + m.at(3, 1) * y + m.at(3, 3);
        // Written as a negated comparison so that a NaN w is refused as well.
        if (!(W > kBehind) || !std::isfinite(X / W) || !std::isfinite(Y / W)) return false;
        const double px = X / W, py = Y / W;
        lo_x = corner == 0 ? px : std::min(lo_x, px);
        hi_x = corner == 0 ? px : std::max(hi_x, px);
        lo_y = corner == 0 ? py : std::min(lo_y, py);
        hi_y = corner == 0 ? py : std::max(hi_y, py);
    }
    // Outwards on the bounding box: a turned or mirrored map puts any corner at either side.
    out = IntRect(IntVector2(clamp_round(lo_x, bound.min_x(), bound.max_x(), false),
                             clamp_round(lo_y, bound.min_y(), bound.max_y(), false)),
                  IntVector2(clamp_round(hi_x, bound.min_x(), bound.max_x(), true),
                             clamp_round(hi_y, bound.min_y(), bound.max_y(), true)),
                  0);
    return true;
}

Matrix33 plane_homography(const Matrix44& m) {
    return Matrix33(m.at(0, 0), m.at(0, 1), m.at(0, 3), m.at(1, 0), m.at(1, 1), m.at(1, 3), m.at(3, 0), m.at(3, 1),
                    m.at(3, 3));
}

// Lets a 3x3 inverse go through map_rect_through, which reads rows and columns 0, 1 and 3 and no
// depth terms.
Matrix44 placement_of(const Matrix33& h) {
    static constexpr int kIndex[] = {0, 1, 3};
    Matrix44 m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m.elem(kIndex[i], kIndex[j]) = h.at(i, j);
    return m;
}

CNodePerspectiveOp::CNodePerspectiveOp(CNodePerspective* node) : CNodeOp(node) {}
CNodePerspectiveOp::~CNodePerspectiveOp() = default;

void CNodePerspectiveOp::reset(CNode& node) {
    auto* p = dynamic_cast<CNodePerspective*>(&node);
    const CData* d = own_data();
    if (p == nullptr || d == nullptr) return;
    node_matrix_ = p->perspective_at(d->frame());
}

// An input rendered at scale k has its pixels at k times their true position, so 1/k is applied
// first, on the right. With k = 0.5, input pixel 100 is taken back to 200 before the node's matrix
// acts. k must not be zero.
void CNodePerspectiveOp::set_scale(double k) {
    auto* out = dynamic_cast<CDataImageBase*>(own_data());
    Matrix44 s;
    s.set_scale(Vector2(1.0 / k, 1.0 / k));
    effective_ = multiply(out != nullptr ? multiply(out->transform(), node_matrix_) : node_matrix_, s);
}

void CNodePerspectiveOp::copy_request_data_to_inputs() {
    auto* out = dynamic_cast<CDataImageBase*>(own_data());
    auto* in = dynamic_cast<CDataImageBase*>(input(0) != nullptr ? input(0)->data() : nullptr);
    if (in == nullptr || out == nullptr) return;
    set_scale(1.0);
    in->copy_request_from(*out);
    if (out->region().is_empty()) return;
    // The output's placement is already part of effective_; leaving it on the input would apply it
    // twice.
    in->set_matrix(Matrix44());
    Matrix33 inverse = plane_homography(effective_);
    if (!inverse.invert()) {
        // A plane folded to a line or a point: no source area can fill the output.
        in->set_region(BoundIntRect());
        return;
    }
    IntRect area;
    if (!map_rect_through(placement_of(inverse), out->region().rect(), square_bound(kOpenBound), area)) {
        // Part of the output sees the horizon, so the source is unbounded: ask
        // for no more than the capped square around the origin.
        area = square_bound(kRequestCap);
    }
    // A spare pixel on each side gives samples at the border a neighbour to read. The capped
    // square grows from 8192 to 8194 a side.
    area.inflate(1);
    in->set_region(BoundIntRect(area));
}

void CNodePerspectiveOp::init_data(ProgressMonitor* progress) {
    auto* out = dynamic_cast<CDataImageBase*>(own_data());
    auto* in = dynamic_cast<CDataImageBase*>(input(0) != nullptr ? input(0)->data() : nullptr);
    if (out == nullptr) return;
    if (in == nullptr) {
        out->reset_request();
        return;
    }
    if (in->region().is_empty() || out->region().is_empty()) {
        out->set_region(BoundIntRect());
        return;
    }
    const IntRect asked = out->region().rect();
    IntRect area = asked;
    // Behind the projection a corner maps nowhere: the request bounds it.
    map_rect_through(effective_, in->region().rect(), asked, area);
    // A source that maps wholly beside the request has both its edges clamped to the same side:
    // 20..30 against a request of 0..10 becomes 10..10, of width 0.
    if (area.width() <= 0 || area.height() <= 0) {
        out->set_region(BoundIntRect());
        return;
    }
    out->set_region(BoundIntRect(area));

    const double limit = out->no_smooth() != 0 ? 2.0 : 3.0;
    const IntRect& source = in->region().rect();
    // Mean shrink of the two axes: a 400 x 300 source on 50 x 30 pixels gives (8 + 10) / 2 = 9, so
    // with a limit of 3 the input is rendered at k = 1/3.
    const double v = (static_cast<double>(source.width()) / area.width() +
                      static_cast<double>(source.height()) / area.height()) /
                     2.0;
    if (!(v > limit)) return;
    // Strongly shrunk: render the input smaller, so each output pixel reads
    // about `limit` source pixels.
    const double k = limit / v;
    const IntRect reduced(IntVector2(static_cast<int>(std::floor(source.min_x() * k)),
                                     static_cast<int>(std::floor(source.min_y() * k))),
                          IntVector2(static_cast<int>(std::ceil(source.max_x() * k)),
                                     static_cast<int>(std::ceil(source.max_y() * k))),
                          0);
    in->set_region(BoundIntRect(reduced));
    // This scale and the matrix given to the input below must use the same k, since they cancel
    // each other. Both, and the reduced region, have to be set before the input is requested
    // again.
    set_scale(k);
    Matrix44 s;
    s.set_scale(Vector2(k, k));
    in->set_matrix(s);
    request_input_again(0, progress);
}

void CNodePerspectiveOp::generate_data(ProgressMonitor*) {
    auto* out = dynamic_cast<CDataImage*>(own_data());
    auto* in = dynamic_cast<CDataImage*>(input(0) != nullptr ? input(0)->data() : nullptr);
    if (out == nullptr || in == nullptr || out->region().is_empty() || in->region().is_empty()) return;
    // The image taken from the input is owned here and freed on return.
    std::unique_ptr<QORPixmap> source(in->take_image());
    if (source == nullptr || source->width() <= 0 || source->height() <= 0) return;
    const IntRect& from = in->region().rect();
    const IntRect& to = out->region().rect();
    // The engine draws an affine map by the pixels' corners and a projective one
    // by their centres, which sit half a unit inside the region's grid.
    const Matrix33 h = plane_homography(effective_);
    const double c = h.at(2, 0) == 0.0 && h.at(2, 1) == 0.0 ? 0.0 : 0.5;
    // Read from the right: source raster to source region, through the map, then to target raster.
    // With from.min_x() = -1 and c = 0.5, column 0 stands for x = -0.5, the centre of the pixel
    // spanning -1 to 0.
    const Matrix33 r = multiply(multiply(translation(-to.min_x() - c, -to.min_y() - c), h),
                                translation(from.min_x() + c, from.min_y() + c));
    const uint32_t type = source->bits_per_sample() > 8 ? QORPixmap::RGBA16 : QORPixmap::RGBA8;
    std::unique_ptr<QORPixmap> target(new (std::nothrow) QORPixmap(to.width(), to.height(), type));
    if (target == nullptr || target->data() == nullptr) return;
    // Pixels the source does not reach are to stay transparent, so the target starts as zeros.
    std::memset(target->data(), 0, target->data_size());
    {
        PixmapDGImage image(source.get());
        PixmapDGImage destination(target.get());
        destination.set_flag(out->no_smooth() == 0);
        image.drawTransformed(r, destination.bitmap());
    }
    out->set_image(target.release());
}

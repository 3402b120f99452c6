#include "QORNodeGradientOp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "CDataImage.h"
#include "GradientNodes.h"
#include "IntRect.h"
#include "ProgressMonitor.h"
#include "QORPixmap.h"
#include "Rectangle.h"

namespace {

constexpr double kH = QORNodeGradientBase::kHalfSide;
// The last sample point inside the square is one step before its far edge.
constexpr double kSpan = 2.0 * kH - 1.0;

// A channel scaled to the sample range, truncated; values that are not
// numbers count as 0 and huge ones are held where the arithmetic stays exact.
double scaled_channel(float v, double max) {
    const double x = static_cast<double>(v) * max;
    if (!(x == x)) return 0.0;
    return std::trunc(std::clamp(x, -1e9, 1e9));
}

void corner_ints(const QORColour& c, double max, double out[4]) {
    out[0] = scaled_channel(c.red(), max);
    out[1] = scaled_channel(c.green(), max);
    out[2] = scaled_channel(c.blue(), max);
    out[3] = scaled_channel(c.alpha(), max);
}

template <class Sample>
struct Writer {
    double max;
    // Truncated, alpha held to the range and colour to alpha: premultiplied.
    void pack(const double ch[4], Sample out[4]) const {
        const double a = std::clamp(std::trunc(ch[3]), 0.0, max);
        for (int i = 0; i < 3; ++i) out[i] = static_cast<Sample>(std::clamp(std::trunc(ch[i]), 0.0, a));
        out[3] = static_cast<Sample>(a);
    }
};

// The columns [xa, xb) of a row whose node-space u starts at u0 and steps by
// du that fall inside the square.
void span_inside(double u0, double du, int width, int& xa, int& xb) {
    auto inside = [&](int x) {
        const double u = u0 + x * du;
        return u >= -kH && u < kH;
    };
    if (du == 0.0) {
        xa = 0;
        xb = inside(0) ? width : 0;
        return;
    }
    double a = (-kH - u0) / du, b = (kH - u0) / du;
    if (du < 0.0) std::swap(a, b);
    xa = static_cast<int>(std::clamp(std::floor(a) - 1.0, 0.0, static_cast<double>(width)));
    xb = static_cast<int>(std::clamp(std::ceil(b) + 1.0, 0.0, static_cast<double>(width)));
    while (xa < xb && !inside(xa)) ++xa;
    while (xb > xa && !inside(xb - 1)) --xb;
}

// count copies of one pixel, as whole words the compiler can store in runs.
template <class Sample>
void fill_pixels(Sample* out, const Sample px[4], int count) {
    using Word = std::conditional_t<sizeof(Sample) == 1, uint32_t, uint64_t>;
    Word word;
    std::memcpy(&word, px, sizeof word);
    for (int i = 0; i < count; ++i) std::memcpy(out + 4 * static_cast<size_t>(i), &word, sizeof word);
}

template <class Sample>
void fill_rows(QORPixmap& p, const double c[4][4], bool vertical, bool horizontal, const Matrix44& inverse,
               const IntRect& r, double max, ProgressMonitor* progress) {
    const Vector2 o = project_point(inverse, Vector2(0.0, 0.0));
    const Vector2 dx = project_point(inverse, Vector2(1.0, 0.0)) - o;
    const Vector2 dy = project_point(inverse, Vector2(0.0, 1.0)) - o;
    const Vector2 start = project_point(inverse, Vector2(r.min_x(), r.min_y()));
    const Writer<Sample> w{max};
    const int width = r.width();
    auto channels = [&](double s, double t, double ch[4]) {
        for (int i = 0; i < 4; ++i) {
            if (vertical) {
                ch[i] = c[0][i] + t * (c[2][i] - c[0][i]);
            } else if (horizontal) {
                ch[i] = c[0][i] + s * (c[1][i] - c[0][i]);
            } else {
                const double west = c[0][i] + t * (c[2][i] - c[0][i]);
                const double east = c[1][i] + t * (c[3][i] - c[1][i]);
                ch[i] = west + s * (east - west);
            }
        }
    };
    // A vertical blend whose rows keep one node-space v has one colour a row.
    const bool row_constant = vertical && dx.y == 0.0;
    const size_t row_bytes = static_cast<size_t>(width) * 4 * sizeof(Sample);
    for (int y = r.min_y(); y < r.max_y(); ++y) {
        if (progress != nullptr && progress->poll(0)) {
            // The rows not reached stay transparent.
            for (; y < r.max_y(); ++y) std::memset(p.row(r.max_y() - 1 - y), 0, row_bytes);
            return;
        }
        // Rows are cleared while in cache rather than in a pass of their own.
        auto* row = reinterpret_cast<Sample*>(p.row(r.max_y() - 1 - y));
        const double k = y - r.min_y();
        double u = start.x + k * dy.x;
        double v = start.y + k * dy.y;
        if (row_constant) {
            int xa = 0, xb = 0;
            if (v >= -kH && v < kH) span_inside(u, dx.x, width, xa, xb);
            std::memset(row, 0, static_cast<size_t>(xa) * 4 * sizeof(Sample));
            std::memset(row + 4 * static_cast<size_t>(xb), 0, static_cast<size_t>(width - xb) * 4 * sizeof(Sample));
            if (xa >= xb) continue;
            double ch[4];
            Sample px[4];
            channels(0.0, (kH - v - 1.0) / kSpan, ch);
            w.pack(ch, px);
            fill_pixels(row + 4 * static_cast<size_t>(xa), px, xb - xa);
            continue;
        }
        std::memset(row, 0, row_bytes);
        for (int x = 0; x < width; ++x, u += dx.x, v += dx.y) {
            if (!(u >= -kH && u < kH && v >= -kH && v < kH)) continue;
            double ch[4];
            channels((u + kH) / kSpan, (kH - v - 1.0) / kSpan, ch);
            w.pack(ch, row + 4 * x);
        }
    }
}

CDataImage* output(const CNodeOp& op) { return dynamic_cast<CDataImage*>(op.own_data()); }

}  // namespace

QORNodeGradientOp::~QORNodeGradientOp() = default;

void QORNodeGradientOp::reset(CNode& node) {
    auto* g = dynamic_cast<QORNodeGradientBase*>(&node);
    const CData* out = own_data();
    if (g == nullptr || out == nullptr) return;
    g->corner_colours(corners[0], corners[1], corners[2], corners[3], out->frame());
}

void QORNodeGradientOp::init_data(ProgressMonitor*) {
    CDataImage* o = output(*this);
    if (o == nullptr) return;
    const Matrix44& m = o->transform();
    const Vector2 pts[4] = {project_point(m, Vector2(kH, kH)), project_point(m, Vector2(-kH, -kH)),
                            project_point(m, Vector2(-kH, kH)), project_point(m, Vector2(kH, -kH))};
    const IntRect placed = IntRect::enclosing(QORRectangle(pts[0], pts[1], pts[2], pts[3]));
    o->set_region_and_opacity(BoundIntRect(placed).intersection(o->region()), false);
}

void QORNodeGradientOp::generate_data(ProgressMonitor* progress) {
    CDataImage* o = output(*this);
    if (o == nullptr || o->region().is_empty()) return;
    if (QORPixmap* p = render(corners, o->transform(), o->region().rect(), o->sixteen_bit(), progress))
        o->set_image(p);
}

QORPixmap* QORNodeGradientOp::render(const QORColour corners[4], const Matrix44& m, const IntRect& r, bool sixteen,
                                     ProgressMonitor* progress) {
    if (r.width() <= 0 || r.height() <= 0) return nullptr;
    auto* p = new (std::nothrow) QORPixmap(r.width(), r.height(), sixteen ? QORPixmap::RGBA16 : QORPixmap::RGBA8);
    if (p == nullptr) return nullptr;
    if (p->data() == nullptr) {
        delete p;
        return nullptr;
    }
    const bool vertical = corners[0] == corners[1] && corners[2] == corners[3];
    const bool horizontal = corners[0] == corners[2] && corners[1] == corners[3];
    if (vertical && horizontal) {
        p->set_colour(corners[0]);
        return p;
    }
    Matrix44 inverse = m;
    // An unplaceable square covers nothing.
    if (!inverse.invert()) {
        std::memset(p->data(), 0, p->data_size());
        return p;
    }
    const double max = sixteen ? 65535.0 : 255.0;
    double c[4][4];
    for (int k = 0; k < 4; ++k) corner_ints(corners[k], max, c[k]);
    if (sixteen) {
        fill_rows<uint16_t>(*p, c, vertical, horizontal, inverse, r, max, progress);
    } else {
        fill_rows<uint8_t>(*p, c, vertical, horizontal, inverse, r, max, progress);
    }
    return p;
}

// Renders primitives through an ImagerDriver into straight (not premultiplied)
// RGBA rows kept for inspection, and builds the test primitives from point lists.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "FillOutlinePrimitive.h"
#include "ImagerDriver.h"
#include "PixelRows.h"
#include "QuadPrimitive.h"

namespace imager_test {

// The rows of one render, top row first, owned here, so a Frame can be moved but not copied. The
// flag sixteen must match the depth the rows were made with, because at() picks how to read the
// bytes by it alone.
struct Frame {
    int width = 0, height = 0;
    bool sixteen = true;
    std::vector<std::unique_ptr<QORPixelRow>> rows;

    // The pixel as 16-bit values (8-bit rows widened by 257).
    RGBAPixel16 at(int x, int y) const {
        const unsigned char* p = rows[static_cast<size_t>(y)]->pixel(static_cast<uint32_t>(x));
        if (sixteen) {
            const auto* q = reinterpret_cast<const uint16_t*>(p);
            return RGBAPixel16(q[0], q[1], q[2], q[3]);
        }
        // Multiplying by 257 repeats the byte in both halves, so 255 becomes exactly 65535 and 63
        // becomes 16191, which shifted right by 8 gives 63 again.
        return RGBAPixel16(uint16_t(p[0] * 257), uint16_t(p[1] * 257), uint16_t(p[2] * 257), uint16_t(p[3] * 257));
    }
    double alpha(int x, int y) const { return at(x, y).alpha / 65535.0; }
    // Covered area in pixels, weighted by opacity: an opaque 2 by 2 square on whole pixels sums to
    // 4.
    double alpha_sum() const {
        double s = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) s += alpha(x, y);
        return s;
    }
};

// Whether two frames of one size hold the same bytes.
inline bool same_frames(const Frame& a, const Frame& b) {
    // Size and depth come from the first frame, so the second must match it in both. Rows are
    // separate allocations, hence one memcmp per row.
    for (int y = 0; y < a.height; ++y)
        if (std::memcmp(a.rows[size_t(y)]->pixel(0), b.rows[size_t(y)]->pixel(0), a.rows[size_t(y)]->pixel_size() * a.width))
            return false;
    return true;
}

// Runs add once, before the first row, then renders the rows from top to bottom. The driver dies
// on return, so a pointer to it or its imager kept by add must not be used afterwards.
inline Frame render(int w, int h, bool aa, bool sixteen, const std::function<void(ImagerDriver&)>& add,
                    double border = 0.0, RenderMonitor* monitor = nullptr) {
    ImagerSettings s(w, h, aa ? 1 : 0, 1.0, sixteen ? 1 : 0);
    s.monitor = monitor;
    ImagerDriver driver(s, border);
    add(driver);
    Frame f;
    f.width = w;
    f.height = h;
    f.sixteen = sixteen;
    for (int y = 0; y < h; ++y) {
        f.rows.emplace_back(new_rgba_pixelrow(sixteen ? 2 : 1, static_cast<uint32_t>(w)));
        f.rows.back()->set_premultiplied(false);
        // Rows that no primitive touches, or that come after a stop request, are left as handed
        // in, so clearing makes them read as alpha 0.
        f.rows.back()->clear();
        driver.render_row(*f.rows.back());
    }
    return f;
}

inline FillOutlinePrimitive* polygon(const std::vector<Vector2>& pts, bool non_zero = false,
                                     ColourValue c = ColourValue(1, 1, 1), OpacityValue o = OpacityValue(1.0)) {
    return new FillOutlinePrimitive(pts, c, o, non_zero);
}

// With x0 < x1 and y0 < y1, corners 1 and 2 form the right edge and 0 and 3 the left, so rect(2,
// 2, 8, 6) ends on the edge where rect(8, 2, 12, 6) starts.
inline std::vector<Vector2> rect(double x0, double y0, double x1, double y1) {
    return {Vector2(x0, y0), Vector2(x1, y0), Vector2(x1, y1), Vector2(x0, y1)};
}

// A star-shaped (so simple) outline of n corners about (cx, cy) at radii r * 0.3
// to r, on the 1/256 grid of the imagers' fixed point.
inline std::vector<Vector2> random_star(std::mt19937& rng, double cx, double cy, double r, int n) {
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<double> angles;
    for (int i = 0; i < n; ++i) angles.push_back(u(rng) * 2 * M_PI);
    // Corners taken in order of angle go round the centre once; unsorted, the edges could cross.
    std::sort(angles.begin(), angles.end());
    std::vector<Vector2> star;
    for (double a : angles) {
        const double rr = r * (0.3 + 0.7 * u(rng));
        // Rounds to the nearest 1/256: 3.3 * 256 = 844.8 becomes 845, giving 3.30078125.
        star.push_back(Vector2(std::round((cx + rr * std::cos(a)) * 256) / 256, std::round((cy + rr * std::sin(a)) * 256) / 256));
    }
    return star;
}

// Sub-outlines as closed point lists, each with its composition and invert flag.
struct Sub {
    std::vector<Vector2> points;
    int composition = 0;
    bool invert = false;
};

inline FillOutlinePrimitive* outline_set(const std::vector<Sub>& subs, bool non_zero,
                                         ColourValue c = ColourValue(1, 1, 1)) {
    auto* p = new FillOutlinePrimitive();
    for (const Sub& s : subs) {
        SubOutline o;
        std::vector<Vector2> closed = s.points;
        // Repeats the first point to close the outline, so four corners become five points. The
        // list given must not be empty.
        closed.push_back(s.points.front());
        o.pieces.push_back(closed);
        o.composition = s.composition;
        o.invert = s.invert;
        o.fill_rule = non_zero ? 1 : 0;
        p->add_sub_outline(o);
    }
    p->colour = c;
    p->non_zero = non_zero;
    p->finish();
    return p;
}

// The list must hold four corners, since the constructor gets just a bare pointer to them.
inline QuadPrimitive* flat_quad(const std::vector<Vector2>& c, ColourValue colour = ColourValue(1, 1, 1),
                                double opacity = 1.0) {
    ColourValue cs[4] = {colour, colour, colour, colour};
    OpacityValue os[4] = {OpacityValue(opacity), OpacityValue(opacity), OpacityValue(opacity), OpacityValue(opacity)};
    return new QuadPrimitive(kFlatQuad, c.data(), cs, os);
}

}  // namespace imager_test

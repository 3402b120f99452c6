// The "Blur" node: its radius track, the working geometry of
// its operation, and the blurred pixels against separable sums written out
// here, reduced and not.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "CNodeBlur.h"
#include "CapturedStderr.h"
#include "FiltersLibrary.h"
#include "IntRect.h"
#include "NumericSubColumn.h"
#include "QORPixmap.h"
#include "opaque_pattern.h"
#include "SincBlur.h"
#include "filter_graph.h"

namespace {

// Checks the blur in three layers: the numbers BlurGeometry derives from radius, view and render
// mode, the pixels its blur() returns, and the node itself run through a OneInputChain. Each
// geometry is given its values by set() first, since the mapping, margin and blur calls work from
// them. Unreduced results are compared sample for sample with reference(), which repeats the two
// fixed-point passes on a copy of the input. Reduced results are also resampled, so there just the
// middle of a flat picture is compared, within a tolerance.
Matrix44 scaled(double sx, double sy) {
    Matrix44 m;
    m.set_scale(Vector2(sx, sy));
    return m;
}

TEST(BlurGeometry, WorkingRadiusScaleAndMargin) {
    // The rows follow one pattern: the radius in view pixels is capped at 16, or at 4 in mode 1;
    // the scale is the capped radius over the uncapped one; the margin is the working radius plus
    // one. Radius 40 gives 16, 16 / 40 = 0.4 and 17. A view stretched by 2 along x turns radius 3
    // into 6 by 3, with separate margins of 7 and 4.
    const struct {
        double radius;
        Matrix44 view;
        int mode;
        double rx, ry, sx, sy;
        int mx, my;
    } cases[] = {
        {40.0, Matrix44(), 0, 16.0, 16.0, 0.4, 0.4, 17, 17},  // reduced
        {10.0, Matrix44(), 0, 10.0, 10.0, 1.0, 1.0, 11, 11},  // not reduced
        {10.0, Matrix44(), 1, 4.0, 4.0, 0.4, 0.4, 5, 5},      // the other render mode caps at 4
        {3.0, scaled(2.0, 1.0), 0, 6.0, 3.0, 1.0, 1.0, 7, 4},  // non-square pixels
        {200.0, Matrix44(), 0, 16.0, 16.0, 0.08, 0.08, 17, 17},
    };
    for (const auto& c : cases) {
        BlurGeometry g;
        ASSERT_TRUE(g.set(c.radius, c.view, c.mode));
        EXPECT_NEAR(g.radius_px.x, c.rx, 1e-9) << c.radius;
        EXPECT_NEAR(g.radius_px.y, c.ry, 1e-9) << c.radius;
        EXPECT_NEAR(g.scale.x, c.sx, 1e-9) << c.radius;
        EXPECT_NEAR(g.scale.y, c.sy, 1e-9) << c.radius;
        EXPECT_EQ(g.margin.x, c.mx) << c.radius;
        EXPECT_EQ(g.margin.y, c.my) << c.radius;
        // The margin in unreduced pixels is the working margin divided by the scale, and need not
        // be whole: 17 / 0.4 = 42.5 for radius 40.
        EXPECT_NEAR(g.margin_full.x, c.mx / c.sx, 1e-9) << c.radius;
        EXPECT_FALSE(g.negligible());
        // The reduction matrix is the working mapping.
        const Vector2 p = project_point(g.reduce(), Vector2(7.0, -3.0));
        // Scale first, then shift by the margin: for radius 40 the point (7, -3) goes to (2.8 +
        // 17, -1.2 + 17) = (19.8, 15.8).
        EXPECT_NEAR(p.x, c.sx * 7.0 + c.mx, 1e-9);
        EXPECT_NEAR(p.y, c.sy * -3.0 + c.my, 1e-9);
    }
}

TEST(BlurGeometry, NoBlurForZeroNegativeOrNonFiniteRadii) {
    // set() returns true for these, unlike for a singular view, so a caller has to ask
    // negligible() as well. NaN compares false with everything, and infinity would turn 16 /
    // radius into a scale of 0, so neither may reach the ordinary path.
    for (double r : {0.0, -5.0, 0.00001, std::nan(""), std::numeric_limits<double>::infinity()}) {
        BlurGeometry g;
        EXPECT_TRUE(g.set(r, Matrix44(), 0)) << r;
        EXPECT_TRUE(g.negligible()) << r;
        EXPECT_FALSE(g.reduced()) << r;
    }
}

TEST(BlurGeometry, SingularViewReportsOnceAndBlursNothing) {
    // A zero x scale leaves the matrix without an inverse. Radius 40 is blurred under a plain
    // view, so the negligible() result below comes from the view alone.
    Matrix44 flat = scaled(0.0, 1.0);
    BlurGeometry g;
    bool ok = true;
    const std::string err = stderr_of([&] { ok = g.set(40.0, flat, 0); });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(g.negligible());
    const std::string line = "Failed to invert view matrix.\n";
    ASSERT_NE(err.find(line), std::string::npos) << err;
    // The first and the last match being at the same place proves the line was printed once.
    EXPECT_EQ(err.find(line), err.rfind(line)) << err;
    EXPECT_NE(err.find("CNodeBlurOp(276)"), std::string::npos) << err;
}

TEST(BlurGeometry, RegionsMapToWorkingAndBack) {
    BlurGeometry g;
    ASSERT_TRUE(g.set(40.0, Matrix44(), 0));
    // Arguments run top, bottom, left, right. Each edge times 0.4 is whole (50, -10, -20, 30
    // become 20, -4, -8, 12), so the exact comparison doesn't depend on how fractions are rounded.
    const IntRect out(50, -10, -20, 30);
    const IntRect w = g.to_working(out);
    EXPECT_EQ(w, IntRect(20 + 17, -4 + 17, -8 + 17, 12 + 17));
    IntRect wide = w;
    wide.inflate_by_vector(g.margin);
    const IntRect back = g.to_output(wide);
    EXPECT_TRUE(back.contains_rect(out));
}

// Output pixel (x, y) (output raster, y up) of the unreduced blur, as the two
// passes of taps over the input pixmap whose bottom-left is at `in_min`.
template <typename T>
std::vector<T> reference(const QORPixmap& in, const IntVector2& in_min, const BlurGeometry& g, const IntRect& out) {
    const std::vector<uint16_t> kx = SincBlur::kernel(g.radius_px.x), ky = SincBlur::kernel(g.radius_px.y);
    const int hx = int(kx.size() / 2), hy = int(ky.size() / 2);
    auto at = [&](int x, int y, int c) -> uint32_t {  // input pixel, y up
        // Pixmap rows run downwards while y runs up, so y == in_min.y is the last row. Places
        // outside the input count as 0 in all four samples.
        const int col = x - in_min.x, row = in.height() - 1 - (y - in_min.y);
        if (col < 0 || row < 0 || col >= in.width() || row >= in.height()) return 0;
        return reinterpret_cast<const T*>(in.row(row))[col * 4 + c];
    };
    std::vector<T> px;
    // Top row first, left to right, four samples a pixel, which lets the caller index the result
    // by row * width * 4 + sample.
    for (int y = out.max_y() - 1; y >= out.min_y(); --y)
        for (int x = out.min_x(); x < out.max_x(); ++x)
            for (int c = 0; c < 4; ++c) {
                const int wx = x + g.margin.x, wy = y + g.margin.y;
                uint32_t v = 0;
                for (int l = 0; l < int(ky.size()); ++l) {
                    uint32_t h = 0;
                    for (int k = 0; k < int(kx.size()); ++k) h += kx[size_t(k)] * at(wx - hx + k, wy + hy - l, c);
                    // The horizontal sum is rounded to a whole sample before the vertical pass
                    // weighs it; 16384 is half of 1 << 15. Rounding just once at the end could
                    // differ by a step, and the comparison is exact.
                    v += ky[size_t(l)] * ((h + 16384) >> 15);
                }
                px.push_back(static_cast<T>((v + 16384) >> 15));
            }
    return px;
}

template <typename T>
void expect_unreduced_matches(double radius) {
    BlurGeometry g;
    ASSERT_TRUE(g.set(radius, Matrix44(), 0));
    ASSERT_FALSE(g.reduced());
    const IntRect out(9, -3, -4, 8);
    // For radius 6 the margin is 7: columns -4 to 8 become 3 to 15, then -4 to 22 once inflated.
    // The cut below ends them at 17, so taps on the right run into the zero border.
    IntRect in_rect = g.to_working(out);
    in_rect.inflate_by_vector(g.margin);
    in_rect.set_max_x(in_rect.max_x() - 5);  // the input need not cover the request
    auto* in = opaque_pattern<T>(in_rect.width(), in_rect.height());
    // Copied before blur() receives the raw pointer; from then on the test reads the copy and
    // leaves the input pixmap alone.
    std::unique_ptr<QORPixmap> copy(new QORPixmap(*in));
    const std::vector<T> want = reference<T>(*copy, in_rect.inq_min(), g, out);
    std::unique_ptr<QORPixmap> got(g.blur(in, in_rect, out, nullptr));
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(got->width(), out.width());
    ASSERT_EQ(got->height(), out.height());
    int bad = 0;
    for (int j = 0; j < out.height(); ++j)
        for (int i = 0; i < out.width() * 4; ++i)
            if (reinterpret_cast<const T*>(got->row(j))[i] != want[size_t(j * out.width() * 4 + i)]) ++bad;
    EXPECT_EQ(bad, 0) << radius;
}

TEST(BlurNode, UnreducedBlurMatchesSeparableSums) {
    // Each radius stays below the cap of 16, which keeps reduced() false and the comparison exact;
    // 2.5 adds a fractional radius.
    for (double r : {1.0, 2.5, 6.0}) {
        expect_unreduced_matches<uint8_t>(r);
        expect_unreduced_matches<uint16_t>(r);
    }
}

TEST(BlurNode, ReducedBlurComesBackAtTheRequestedSizeAndKeepsFlatColour) {
    for (double r : {40.0, 200.0}) {
        BlurGeometry g;
        ASSERT_TRUE(g.set(r, Matrix44(), 0));
        ASSERT_TRUE(g.reduced());
        const IntRect out(120, 0, 0, 160);
        IntRect in_rect = g.to_working(out);
        in_rect.inflate_by_vector(g.margin);
        // Flat opaque grey well beyond the request: the middle stays that grey.
        auto* in = new QORPixmap(in_rect.width() + 80, in_rect.height() + 80, QORPixmap::RGBA8);
        for (int y = 0; y < in->height(); ++y)
            for (int i = 0; i < in->width() * 4; ++i) in->row(y)[i] = i % 4 == 3 ? 255 : 120;
        // The pixmap was made 80 larger each way, so its rectangle grows by 40 on each side; size
        // and placement have to agree.
        IntRect placed = in_rect;
        placed.inflate(40);
        std::unique_ptr<QORPixmap> got(g.blur(in, placed, out, nullptr));
        ASSERT_NE(got, nullptr) << r;
        EXPECT_EQ(got->width(), 160);
        EXPECT_EQ(got->height(), 120);
        const uint8_t* mid = got->pixel_address(80, 60);
        EXPECT_NEAR(mid[0], 120, 1) << r;
        EXPECT_NEAR(mid[3], 255, 1) << r;
    }
}

// A scene image is premultiplied: a flat translucent colour comes out of the
// node as it went in, reduced and not, at both depths.
TEST(BlurNode, FlatTranslucentColourKeepsItsValue) {
    filters_plugin_start_up();
    for (bool sixteen : {false, true})
        for (double r : {1.0, 2.5, 10.0, 40.0}) {
            SCOPED_TRACE(testing::Message() << r << (sixteen ? " 16-bit" : " 8-bit"));
            unsigned char result = 1;
            auto* blur = static_cast<CNodeBlur*>(CNodeBlur::node_descriptor()->make_node(nullptr, &result));
            // The key goes in at frame 1, the frame render() uses by default.
            set_track(*blur, 1, r);
            OneInputChain chain(blur);
            std::unique_ptr<QORPixmap> in(sixteen ? flat_colour<uint16_t>(64, 64, {128, 64, 0, 128})
                                                  : flat_colour<uint8_t>(64, 64, {128, 64, 0, 128}));
            std::unique_ptr<QORPixmap> got = chain.render(*in);
            ASSERT_NE(got, nullptr);
            // Expected value and tolerance scale together: 128 within 1 at 8 bits, 128 * 257 =
            // 32896 within 257 at 16 bits.
            const int k = sixteen ? 257 : 1;
            std::vector<int> mid;
            for (int c = 0; c < 4; ++c)
                mid.push_back(sixteen ? reinterpret_cast<const uint16_t*>(got->row(32))[32 * 4 + c]
                                      : got->row(32)[32 * 4 + c]);
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(mid[size_t(c)], (std::vector<int>{128, 64, 0, 128})[size_t(c)] * k, k);
        }
}

TEST(BlurNode, RegisteredWithARadiusTrack) {
    filters_plugin_start_up();
    CNodeDescriptor* d = CNodeBlur::node_descriptor();
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->menu_name().c_str(), "Blur");
    CNodeBlur node;
    auto* track = dynamic_cast<NumericSubColumn*>(node.get_sub_column(1));
    ASSERT_NE(track, nullptr);
    EXPECT_STREQ(track->name()->c_str(), "Radius");
    EXPECT_EQ(track->measure_type(), 6);
    EXPECT_EQ(track->minimum().value(0), 0.0);
    // With no key set, the radius at frame 1 is 0, so a fresh node doesn't blur.
    EXPECT_EQ(node.radius_at(1), 0.0);
}

}  // namespace

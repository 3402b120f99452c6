// Bilinear resampling of a quadrilateral and quarter turns of pixmaps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "PixOpResample.h"
#include "PixOpRotate.h"
#include "QORPixmap.h"
#include "SimdLevel.h"
#include "Vector.h"
#include "pixmap_test_support.h"

namespace {

// A pixmap of the type with the samples given in memory order.
std::unique_ptr<QORPixmap> make(int w, int h, uint32_t type, const std::vector<int>& samples) {
    // Samples are stored one after another from the start of the buffer with no gaps between rows.
    // If fewer are given than the pixmap holds, the rest is not written here.
    auto p = std::make_unique<QORPixmap>(w, h, type);
    const bool wide = p->bits_per_sample() == 16;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (wide) {
            const uint16_t v = static_cast<uint16_t>(samples[i]);
            // memcpy stores the value in the machine's byte order and needs no alignment of the
            // byte pointer.
            std::memcpy(p->data() + 2 * i, &v, 2);
        } else {
            p->data()[i] = static_cast<unsigned char>(samples[i]);
        }
    }
    return p;
}

// The reverse of make, for 8-bit and 16-bit layouts. The 4-bit pixmaps in this file are not passed
// to it, because it takes at least one whole byte per sample.
std::vector<int> samples(const QORPixmap& p) {
    std::vector<int> out;
    const bool wide = p.bits_per_sample() == 16;
    // The first factor is widened so that the product is formed in size_t and not in int.
    const size_t n = size_t(p.width()) * p.height() * p.samples_per_pixel();
    for (size_t i = 0; i < n; ++i) {
        if (wide) {
            uint16_t v;
            std::memcpy(&v, p.data() + 2 * i, 2);
            out.push_back(v);
        } else {
            out.push_back(p.data()[i]);
        }
    }
    return out;
}

// A linear congruential generator with a fixed start, so a failure can be repeated with the same
// samples. The unsigned arithmetic wraps by definition. The lowest 8 bits are dropped because they
// repeat after short periods, and max + 1 makes max itself a possible value.
std::vector<int> pseudo_random(size_t n, int max) {
    std::vector<int> v(n);
    uint32_t x = 12345;
    for (auto& s : v) {
        x = x * 1103515245u + 12345u;
        s = int((x >> 8) % uint32_t(max + 1));
    }
    return v;
}

// Its load fails whatever the arguments, so a pixmap built on it can stand for an image whose
// pixels cannot be had.
class NoPixels : public QORPixmapLoader {
public:
    bool load(QORPixmap*, bool, int, bool, bool) override { return false; }
};

}  // namespace

// The corners are passed as upper left, upper right, lower left, lower right, with y pointing up.
// With the source's own corners and the source's own size, each sample point falls on a pixel
// centre, so nothing is blended and the result must match exactly, not just closely.
TEST(PixOpResample, OwnCornersGiveTheSourceBackAtEveryLayout) {
    struct Case {
        uint32_t type;
        int w, h, max;
    } cases[] = {{QORPixmap::GREY8, 5, 3, 255},      {QORPixmap::RGBA8, 7, 4, 255},
                 {QORPixmap::GREY_ALPHA16, 3, 6, 65535}, {QORPixmap::RGB16, 4, 4, 65535},
                 {QORPixmap::ABGR8, 2, 9, 255}};
    for (const Case& c : cases) {
        // A one-pixel pixmap, made just to learn how many samples a pixel of this layout has
        // before the source is filled.
        QORPixmap probe(1, 1, c.type);
        auto src = make(c.w, c.h, c.type, pseudo_random(size_t(c.w) * c.h * probe.samples_per_pixel(), c.max));
        std::unique_ptr<QORPixmap> out(PixOpResample(c.w, c.h).apply(
            src.get(), Vector2(0, c.h), Vector2(c.w, c.h), Vector2(0, 0), Vector2(c.w, 0)));
        ASSERT_TRUE(out) << c.type;
        EXPECT_EQ(out->type(), c.type);
        EXPECT_EQ(samples(*out), samples(*src)) << c.type;
    }
}

TEST(PixOpResample, CornersInterpolationRoundingAndFading) {
    // In the doubled row the four points give 0.75 x 1 = 0.75, 0.75 x 1 + 0.25 x 3 = 1.5, 0.25 x 1
    // + 0.75 x 3 = 2.5 and 0.75 x 3 = 2.25, rounded to 1, 2, 3 and 2. In the row half a pixel out,
    // a corner point has one source pixel among its four neighbours, 200 / 4 = 50, an edge point
    // has two, giving 100, and the middle has all four.
    struct Case {
        const char* what;
        int sw, sh;
        std::vector<int> src;
        int W, H;
        // Swapping a with b and c with d mirrors the picture; swapping a with c and b with d turns
        // it upside down.
        Vector2 a, b, c, d;
        std::vector<int> expected;
    } cases[] = {
        {"mirrored left to right", 2, 2, {1, 2, 3, 4}, 2, 2, {2, 2}, {0, 2}, {2, 0}, {0, 0}, {2, 1, 4, 3}},
        {"upside down", 2, 2, {1, 2, 3, 4}, 2, 2, {0, 0}, {2, 0}, {0, 2}, {2, 2}, {3, 4, 1, 2}},
        // Sample points 0.25, 0.75, 1.25, 1.75: outside neighbours count as 0 and
        // 1.5 and 2.5 round up.
        {"doubled width", 2, 1, {1, 3}, 4, 1, {0, 1}, {2, 1}, {0, 0}, {2, 0}, {1, 2, 3, 2}},
        // Half a pixel beyond every edge: the border fades over one pixel.
        {"half a pixel out", 2, 2, {200, 200, 200, 200}, 3, 3, {-0.5, 2.5}, {2.5, 2.5}, {-0.5, -0.5},
         {2.5, -0.5}, {50, 100, 50, 100, 200, 100, 50, 100, 50}},
        {"wholly outside", 2, 2, {9, 9, 9, 9}, 2, 1, {10, 12}, {14, 12}, {10, 10}, {14, 10}, {0, 0}},
    };
    for (const Case& c : cases) {
        auto src = make(c.sw, c.sh, QORPixmap::GREY8, c.src);
        std::unique_ptr<QORPixmap> out(PixOpResample(c.W, c.H).apply(src.get(), c.a, c.b, c.c, c.d));
        ASSERT_TRUE(out) << c.what;
        // Checked apart from the samples, since a 3 x 2 and a 2 x 3 result hold equally many.
        EXPECT_EQ(out->width(), c.W);
        EXPECT_EQ(out->height(), c.H);
        EXPECT_EQ(samples(*out), c.expected) << c.what;
    }
}

// A map that moves the source by whole pixels at scale 1 samples pixel
// centres only: each output pixel is the source pixel under it, 0 outside.
TEST(PixOpResample, WholePixelShiftsGiveSourcePixelsAndZeroOutside) {
    // The rows put the output inside the source, over its edges and right off it, so both the
    // copied area and the zero border are tested at several sample sizes.
    struct Case {
        const char* what;
        uint32_t type;
        int max;
        int W, H, dx, dy;  // output pixel (x, y), rows counted down, shows source (x + dx, y + dy)
    } cases[] = {
        {"same place", QORPixmap::RGBA8, 255, 7, 5, 0, 0},
        {"inside, smaller", QORPixmap::RGBA8, 255, 3, 2, 2, 1},
        {"hanging over every edge", QORPixmap::RGBA16, 65535, 11, 9, -2, -3},
        {"left and below", QORPixmap::GREY8, 255, 6, 4, -4, 3},
        {"right and above", QORPixmap::RGB16, 65535, 5, 6, 4, -5},
        {"wholly to the right", QORPixmap::GREY_ALPHA16, 65535, 3, 3, 7, 0},
        {"wholly above", QORPixmap::ABGR8, 255, 4, 2, 0, -2},
    };
    // Width and height differ, so that mixing them up in an index cannot go unnoticed.
    constexpr int kW = 7, kH = 5;
    for (const Case& c : cases) {
        QORPixmap probe(1, 1, c.type);
        const int spp = int(probe.samples_per_pixel());
        const std::vector<int> in = pseudo_random(size_t(kW) * kH * spp, c.max);
        auto src = make(kW, kH, c.type, in);
        // Corners y up: the output's top row shows source row dy from the top.
        const double left = c.dx, top = kH - c.dy;
        // For the row hanging over every edge, dx = -2 and dy = -3 give left = -2 and top = 5 + 3
        // = 8. The 11 x 9 output then spans x from -2 to 9 and y from -1 to 8, past the 7 x 5
        // source on all four sides.
        std::unique_ptr<QORPixmap> out(PixOpResample(c.W, c.H).apply(src.get(), Vector2(left, top),
                                                                     Vector2(left + c.W, top),
                                                                     Vector2(left, top - c.H),
                                                                     Vector2(left + c.W, top - c.H)));
        ASSERT_TRUE(out) << c.what;
        // Built in the order samples reads: rows from the top, pixels from the left, then the
        // samples of a pixel.
        std::vector<int> expected;
        for (int y = 0; y < c.H; ++y)
            for (int x = 0; x < c.W; ++x)
                for (int k = 0; k < spp; ++k) {
                    // With dx = -2 and dy = -3, output pixel (2, 3) is the first to show the
                    // source, at (0, 0).
                    const int sx = x + c.dx, sy = y + c.dy;
                    const bool inside = sx >= 0 && sx < kW && sy >= 0 && sy < kH;
                    // The index is formed only for a pixel inside the source. Outside, all samples
                    // are 0, alpha included.
                    expected.push_back(inside ? in[size_t((sy * kW + sx) * spp + k)] : 0);
                }
        EXPECT_EQ(samples(*out), expected) << c.what;
    }
}

TEST(PixOpResample, SixteenBitSamplesInterpolateAtFullWidth) {
    // Both values need more than 8 bits, and 3001 brings in quarters: 0.75 x 3001 = 2250.75 must
    // become 2251, so precision lost before the final rounding would show.
    auto src = make(2, 1, QORPixmap::GREY16, {1000, 3001});
    std::unique_ptr<QORPixmap> out(
        PixOpResample(4, 1).apply(src.get(), Vector2(0, 1), Vector2(2, 1), Vector2(0, 0), Vector2(2, 0)));
    ASSERT_TRUE(out);
    // 0.75 x 1000, 0.75 x 1000 + 0.25 x 3001, 0.25 x 1000 + 0.75 x 3001, 0.75 x 3001.
    EXPECT_EQ(samples(*out), (std::vector<int>{750, 1500, 2501, 2251}));
}

TEST(PixOpResample, FourSamplePixelsResampleLikeEachChannelAlone) {
    // Every channel of an RGBA resample equals the resample of that channel as
    // a grey image: for a warped quadrilateral and for a level scale, both
    // reaching past the source's edges. On the plain loops: the RGBA vector
    // loop blends in single precision and is held to them in SimdLevels.
    ScopedSimdLevel plain(SimdLevel::NONE);
    struct Map {
        const char* name;
        Vector2 a, b, c, d;
    };
    // In the warped map the upper and lower sides have different directions and lengths, so the
    // step from pixel to pixel changes from row to row. The level maps are plain rectangles. The
    // last one stays within the 9 x 7 source, so no neighbour there counts as 0 for lying far
    // outside.
    const Map maps[] = {
        {"warped", Vector2(-1.3, 9.7), Vector2(11.2, 7.9), Vector2(0.4, -2.1), Vector2(8.6, 1.25)},
        {"level", Vector2(-1.3, 8.2), Vector2(10.1, 8.2), Vector2(-1.3, -0.7), Vector2(10.1, -0.7)},
        {"level inside", Vector2(0.6, 6.1), Vector2(7.9, 6.1), Vector2(0.6, 0.35), Vector2(7.9, 0.35)},
    };
    for (const Map& m : maps) {
        for (uint32_t type : {uint32_t(QORPixmap::RGBA8), uint32_t(QORPixmap::RGBA16)}) {
            const bool wide = type == QORPixmap::RGBA16;
            const int w = 9, h = 7;
            const std::vector<int> all = pseudo_random(size_t(w) * h * 4, wide ? 65535 : 255);
            auto rgba = make(w, h, type, all);
            // A 13 x 11 output for a 9 x 7 source keeps the sample points off the pixel centres,
            // so the blending itself is compared.
            std::unique_ptr<QORPixmap> out(PixOpResample(13, 11).apply(rgba.get(), m.a, m.b, m.c, m.d));
            ASSERT_TRUE(out);
            const std::vector<int> got = samples(*out);
            for (int ch = 0; ch < 4; ++ch) {
                std::vector<int> one;
                // Starting at ch and stepping by 4 picks one channel out of the interleaved
                // samples and gives w x h grey values.
                for (size_t i = size_t(ch); i < all.size(); i += 4) one.push_back(all[i]);
                auto grey = make(w, h, wide ? QORPixmap::GREY16 : QORPixmap::GREY8, one);
                std::unique_ptr<QORPixmap> g(PixOpResample(13, 11).apply(grey.get(), m.a, m.b, m.c, m.d));
                ASSERT_TRUE(g);
                const std::vector<int> expected = samples(*g);
                // Pixel i of the grey result belongs to sample i * 4 + ch of the RGBA result. The
                // check is fatal, so a wrong blend reports its first bad pixel and not hundreds.
                for (size_t i = 0; i < expected.size(); ++i)
                    ASSERT_EQ(got[i * 4 + size_t(ch)], expected[i])
                        << m.name << " type " << type << " channel " << ch << " pixel " << i;
            }
        }
    }
}

TEST(PixOpResample, RefusalsAndDegenerateInput) {
    QORPixmap four(2, 2, QORPixmap::RGBA4);
    // These are the corners of the 2 x 2 source itself, so a refusal cannot be put down to the
    // geometry.
    const Vector2 a(0, 2), b(2, 2), c(0, 0), d(2, 0);
    QORPixmap* refused = nullptr;
    const std::string err = stderr_of([&] { refused = PixOpResample(2, 2).apply(&four, a, b, c, d); });
    EXPECT_EQ(refused, nullptr);
    EXPECT_TRUE(contains(err, "Unsupported type conversion.\n")) << err;

    QORPixmap lazy(new NoPixels, false, nullptr, 0, false, false);
    // Two checks in one: the inner one wants a null result, the outer one an empty stderr. Pixels
    // that cannot be loaded fail silently, while the 4-bit layout above prints a message.
    EXPECT_EQ(stderr_of([&] { EXPECT_EQ(PixOpResample(2, 2).apply(&lazy, a, b, c, d), nullptr); }), "");

    auto src = make(2, 2, QORPixmap::GREY8, {5, 6, 7, 8});
    // A negative size and a size of zero are told apart: -1 gives null, whereas 0 gives a valid
    // pixmap with no columns.
    EXPECT_EQ(PixOpResample(-1, 2).apply(src.get(), a, b, c, d), nullptr);
    std::unique_ptr<QORPixmap> empty(PixOpResample(0, 3).apply(src.get(), a, b, c, d));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->width(), 0);

    // Corners that are not numbers or lie far out sample nothing of the source:
    // every output pixel is transparent black.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // None of the source samples is 0, so a 0 in the output proves that nothing was taken from the
    // source.
    auto bright = make(2, 2, QORPixmap::GREY8, {200, 210, 220, 230});
    // Converting NaN, infinity or 1e300 to an integer type is undefined in C++, so such
    // coordinates must be sorted out while they are still floating point. The first row mixes
    // several odd corners with one ordinary one, and the other two rows are odd in x alone.
    const struct {
        const char* what;
        Vector2 a, b, c, d;
    } odd_cases[] = {
        {"not a number", Vector2(nan, 0), Vector2(inf, 1e300), Vector2(-1e300, 0), d},
        {"infinite", Vector2(inf, 2), Vector2(inf, 2), Vector2(inf, 0), Vector2(inf, 0)},
        {"far out", Vector2(1e300, 2), Vector2(1e300, 2), Vector2(1e300, 0), Vector2(1e300, 0)},
    };
    for (const auto& k : odd_cases) {
        std::unique_ptr<QORPixmap> odd(PixOpResample(3, 3).apply(bright.get(), k.a, k.b, k.c, k.d));
        ASSERT_TRUE(odd) << k.what;
        EXPECT_EQ(odd->width(), 3) << k.what;
        EXPECT_EQ(odd->height(), 3) << k.what;
        // 3 x 3 pixels of one sample each make the nine zeros. The size asked for is kept even
        // though no source pixel is hit.
        EXPECT_EQ(samples(*odd), std::vector<int>(9, 0)) << k.what;
    }
}

// A positive turn is counterclockwise: one turn makes the right column, 3 and 6, the top row. The
// count is taken modulo 4, so 4 acts like 0 and -1 like 3.
TEST(PixOpRotate, QuarterTurnsMoveWholePixels) {
    // 3 x 2: row 0 is 1 2 3, row 1 is 4 5 6.
    const std::vector<int> src{1, 2, 3, 4, 5, 6};
    struct Case {
        int turns, w, h;
        std::vector<int> expected;
    } cases[] = {
        {0, 3, 2, src},
        {1, 2, 3, {3, 6, 2, 5, 1, 4}},
        {2, 3, 2, {6, 5, 4, 3, 2, 1}},
        {3, 2, 3, {4, 1, 5, 2, 6, 3}},
        {4, 3, 2, src},
        {-1, 2, 3, {4, 1, 5, 2, 6, 3}},
    };
    auto grey = make(3, 2, QORPixmap::GREY8, src);
    for (const Case& c : cases) {
        std::unique_ptr<QORPixmap> out(PixOpRotate(c.turns).apply(grey.get()));
        ASSERT_TRUE(out) << c.turns;
        // Even with no turn at all the result must have its own buffer, so that the caller can
        // change or delete either pixmap without touching the other.
        EXPECT_NE(out->data(), grey->data());
        EXPECT_EQ(out->width(), c.w);
        EXPECT_EQ(out->height(), c.h);
        EXPECT_EQ(samples(*out), c.expected) << c.turns;
    }

    // 2 x 1 of 16-bit RGBA: a turn puts the right pixel, all four samples, in row 0.
    auto wide = make(2, 1, QORPixmap::RGBA16, {1, 2, 3, 4, 50000, 60000, 65535, 65534});
    std::unique_ptr<QORPixmap> turned(PixOpRotate(1).apply(wide.get()));
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->width(), 1);
    EXPECT_EQ(turned->height(), 2);
    EXPECT_EQ(samples(*turned), (std::vector<int>{50000, 60000, 65535, 65534, 1, 2, 3, 4}));

    // Three more turns bring an RGB pixmap back.
    auto rgb = make(5, 3, QORPixmap::RGB8, pseudo_random(45, 255));
    std::unique_ptr<QORPixmap> back(PixOpRotate(3).apply(rgb.get()));
    ASSERT_TRUE(back);
    std::unique_ptr<QORPixmap> again(PixOpRotate(1).apply(back.get()));
    ASSERT_TRUE(again);
    EXPECT_EQ(samples(*again), samples(*rgb));
}

// An odd number of turns swaps width and height and so has to change resolution, aspect and origin
// as well; an even number leaves all of them alone. The samples are all 1 because they play no
// part here.
TEST(PixOpRotate, GeometryOfOddAndEvenTurnsAndRefusals) {
    auto src = make(6, 2, QORPixmap::GREY8, std::vector<int>(12, 1));
    src->set_dpi_and_aspect(100.0, 2.0);
    src->set_origin(Vector2(10.0, 20.0));

    std::unique_ptr<QORPixmap> half(PixOpRotate(2).apply(src.get()));
    ASSERT_TRUE(half);
    EXPECT_DOUBLE_EQ(half->dpi(), 100.0);
    EXPECT_DOUBLE_EQ(half->pixel_aspect_ratio(), 2.0);
    EXPECT_DOUBLE_EQ(half->origin().x, 10.0);
    EXPECT_DOUBLE_EQ(half->origin().y, 20.0);

    // Aspect 1/2, dpi 100 x 1/2 = 50, m = (6 / 50 - 2 / 25) / 2 = 0.02.
    std::unique_ptr<QORPixmap> quarter(PixOpRotate(1).apply(src.get()));
    ASSERT_TRUE(quarter);
    EXPECT_DOUBLE_EQ(quarter->pixel_aspect_ratio(), 0.5);
    EXPECT_DOUBLE_EQ(quarter->dpi(), 50.0);
    // The centre stays in place: a box of 0.12 by 0.08 at (10, 20) has its centre at (10.06,
    // 20.04), and so has one of 0.08 by 0.12 at (10.02, 19.98). The tolerance is there because
    // these decimals have no exact binary form.
    EXPECT_NEAR(quarter->origin().x, 10.02, 1e-12);
    EXPECT_NEAR(quarter->origin().y, 19.98, 1e-12);

    QORPixmap four(2, 2, QORPixmap::RGB4);
    QORPixmap* refused = nullptr;
    // The layout must be refused with a message and a null result. The pixmap without pixels below
    // is checked for the null result alone.
    const std::string err = stderr_of([&] { refused = PixOpRotate(1).apply(&four); });
    EXPECT_EQ(refused, nullptr);
    EXPECT_TRUE(contains(err, "Unsupported type\n")) << err;
    QORPixmap lazy(new NoPixels, false, nullptr, 0, false, false);
    EXPECT_EQ(PixOpRotate(1).apply(&lazy), nullptr);
}

// The horizontal box blur against a window sum written out directly, and the
// layouts it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "IntRect.h"
#include "PixOpBoxBlur.h"
#include "QORPixmap.h"
#include "SimdLevel.h"

namespace {

// Runs PixOpBoxBlur on small generated pixmaps and compares each result with a mean computed the
// slow way, or with its own plain loop when vector levels are tested. pattern() supplies the input
// and expect_reference() checks a whole rectangle against reference(), sample by sample, with
// exact equality. Rectangles reach past the source on purpose, since samples out there count as 0.
// The remaining tests cover the rounding of the radius, full-scale sums and the inputs that give
// null.
template <typename T>
QORPixmap* pattern(int w, int h, uint32_t type) {
    auto* p = new QORPixmap(w, h, type);
    const unsigned max = sizeof(T) == 2 ? 65535 : 255;
    const int spp = int(p->samples_per_pixel());
    for (int y = 0; y < h; ++y) {
        T* r = reinterpret_cast<T*>(p->row(y));
        // Neighbouring samples differ strongly, so a window off by one column shows up: at 8 bits,
        // row 0 starts 0, 7919 % 256 = 239.
        for (int i = 0; i < w * spp; ++i) r[i] = static_cast<T>((i * 7919 + y * 104729) % (max + 1));
    }
    return p;
}

// Output sample (x, j) of the rectangle: the window mean, outside counting 0.
template <typename T>
T reference(const QORPixmap& src, int r, const IntRect& rect, int i, int j, int c) {
    const int spp = int(src.samples_per_pixel());
    // Row j counts down from the rectangle's top, while the source spans y = 0 to its height. With
    // height 6 and top 8, rows 0 and 1 give -2 and -1, which lie above the source and are 0.
    const int sy = src.height() - rect.max_y() + j;
    if (sy < 0 || sy >= src.height()) return 0;
    const int x = rect.min_x() + i;
    double sum = 0;
    for (int k = x - r; k <= x + r; ++k)
        if (k >= 0 && k < src.width()) sum += reinterpret_cast<const T*>(src.row(sy))[k * spp + c];
    // The divisor is the full window even where part of it lies outside, so edges darken: with r =
    // 1, samples 10 and 20 at the left border give (0 + 10 + 20) / 3 = 10. The divisor is odd, so
    // an exact half can't occur.
    return static_cast<T>(std::floor(sum / (2 * r + 1) + 0.5));
}

// The half window r is passed separately from the radius, so the reference doesn't rely on the
// rounding that is being tested.
template <typename T>
void expect_reference(uint32_t type, double radius, int r, const IntRect& rect) {
    std::unique_ptr<QORPixmap> src(pattern<T>(11, 6, type));
    std::unique_ptr<QORPixmap> got(PixOpBoxBlur(radius, rect).apply(src.get()));
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(got->width(), rect.width());
    ASSERT_EQ(got->height(), rect.height());
    ASSERT_EQ(got->type(), type);
    const int spp = int(src->samples_per_pixel());
    int bad = 0;
    for (int j = 0; j < rect.height(); ++j)
        for (int i = 0; i < rect.width(); ++i)
            for (int c = 0; c < spp; ++c)
                if (reinterpret_cast<const T*>(got->row(j))[i * spp + c] != reference<T>(*src, r, rect, i, j, c)) ++bad;
    EXPECT_EQ(bad, 0) << "radius " << radius << " type " << type;
}

TEST(PixOpBoxBlur, HalfWindowRoundsHalvesUp) {
    const struct {
        // Whole radii stay, 0.5 goes up to 1 and 2.5 to 3, while negative values and NaN give 0, a
        // window of one pixel.
        double radius;
        int half;
    } cases[] = {{0.0, 0}, {0.49, 0}, {0.5, 1}, {2.5, 3}, {-3.0, 0}, {std::nan(""), 0}, {100.2, 100}};
    for (const auto& c : cases) EXPECT_EQ(PixOpBoxBlur::half_window(c.radius), c.half) << c.radius;
}

TEST(PixOpBoxBlur, MatchesWindowSumInsideAndBeyondTheSource) {
    // Inside; 10 columns beyond both sides; rows off the top and bottom.
    const IntRect rects[] = {IntRect(6, 0, 0, 11), IntRect(6, 0, -10, 21), IntRect(8, -2, 3, 7)};
    // From 40 on, the window is wider than the whole 11-pixel source. 128 and 129 lie on either
    // side of a limit: 257 * 255 = 65535 is the largest full-scale 8-bit sum that fits in 16 bits.
    const struct {
        double radius;
        int r;
    } radii[] = {{0.0, 0}, {1.0, 1}, {2.5, 3}, {7.0, 7}, {40.0, 40}, {128.0, 128}, {129.0, 129}, {300.0, 300}};
    for (const IntRect& rect : rects)
        for (const auto& rad : radii) {
            expect_reference<uint8_t>(QORPixmap::RGBA8, rad.radius, rad.r, rect);
            expect_reference<uint16_t>(QORPixmap::RGBA16, rad.radius, rad.r, rect);
            expect_reference<uint8_t>(QORPixmap::GREY8, rad.radius, rad.r, rect);
            expect_reference<uint16_t>(QORPixmap::RGB16, rad.radius, rad.r, rect);
        }
}

// 16-bit means by window width, up to full-scale sums: a row at 65535, one
// of random samples and one of small steps, whose sums cross every rounding
// boundary of the narrow windows.
TEST(PixOpBoxBlur, SixteenBitMeansAtEveryScale) {
    constexpr int kW = 700;
    std::unique_ptr<QORPixmap> src(new QORPixmap(kW, 3, QORPixmap::GREY16));
    uint32_t x = 99;
    for (int i = 0; i < kW; ++i) {
        // Unsigned arithmetic wraps, so the sequence is the same on each run. The samples come
        // from bits 12 and up, as the low bits of such a generator repeat quickly.
        x = x * 1103515245u + 12345u;
        reinterpret_cast<uint16_t*>(src->row(0))[i] = 65535;
        reinterpret_cast<uint16_t*>(src->row(1))[i] = static_cast<uint16_t>(x >> 12);
        reinterpret_cast<uint16_t*>(src->row(2))[i] = static_cast<uint16_t>(i % 7);
    }
    // Five columns beyond each side. Even the widest window, 2 * 333 + 1 = 667, fits inside the
    // 700 columns for some pixels, so both full and clipped sums occur.
    const IntRect rect(3, 0, -5, kW + 5);
    for (int r : {1, 2, 10, 100, 333}) {
        std::unique_ptr<QORPixmap> got(PixOpBoxBlur(double(r), rect).apply(src.get()));
        ASSERT_NE(got, nullptr);
        int bad = 0;
        for (int j = 0; j < rect.height(); ++j)
            for (int i = 0; i < rect.width(); ++i)
                if (reinterpret_cast<const uint16_t*>(got->row(j))[i] != reference<uint16_t>(*src, r, rect, i, j, 0))
                    ++bad;
        EXPECT_EQ(bad, 0) << "radius " << r;
    }
}

// The vector loop for 16-bit RGBA against the plain loop, byte for byte:
// full-scale rows (the widest multiplied window's sums come near 2^32), random
// samples and small steps, with the rectangle inside, beyond both sides and
// off the rows.
TEST(PixOpBoxBlur, SixteenBitRgbaVectorLoopEqualsThePlainLoop) {
    struct Case {
        const char* what;
        int w;
        IntRect rect;
        int r;
    } cases[] = {
        {"narrow, inside", 64, IntRect(3, 0, 0, 64), 1},
        {"beyond both sides", 64, IntRect(3, 0, -20, 84), 10},
        {"window wider than the row", 64, IntRect(5, -2, -3, 70), 100},
        {"no window", 33, IntRect(3, 0, 0, 33), 0},
        {"widest multiplied window", 41000, IntRect(3, 0, 20000, 20100), 19999},
        {"divided window", 41000, IntRect(3, 0, 20000, 20020), 20000},
    };
    for (const Case& c : cases) {
        QORPixmap src(c.w, 3, QORPixmap::RGBA16);
        uint32_t x = 7;
        for (int i = 0; i < c.w * 4; ++i) {
            x = x * 1103515245u + 12345u;
            reinterpret_cast<uint16_t*>(src.row(0))[i] = 65535;
            reinterpret_cast<uint16_t*>(src.row(1))[i] = static_cast<uint16_t>(x >> 12);
            reinterpret_cast<uint16_t*>(src.row(2))[i] = static_cast<uint16_t>(i % 11);
        }
        std::vector<uint8_t> plain;
        // The plain level has to come first, because its bytes are what the other two are compared
        // with.
        for (SimdLevel level : {SimdLevel::NONE, SimdLevel::SSE2, SimdLevel::AVX2}) {
            const ScopedSimdLevel use(level);
            std::unique_ptr<QORPixmap> got(PixOpBoxBlur(double(c.r), c.rect).apply(&src));
            ASSERT_NE(got, nullptr) << c.what;
            // Copied out because the pixmap goes at the end of the iteration, while the plain
            // bytes are needed in the next ones.
            std::vector<uint8_t> bytes(got->data(), got->data() + got->data_size());
            if (level == SimdLevel::NONE)
                plain = bytes;
            else
                EXPECT_EQ(bytes, plain) << c.what << ", level " << int(level);
        }
        // Full-scale samples average to full scale wherever the window lies inside.
        if (c.rect.min_x() - c.r >= 0 && c.rect.max_x() + c.r <= c.w) {
            // The rectangle's top equals the source height of 3, so the first output row comes
            // from the row filled with 65535. Where the window sticks out, zeros lower the mean,
            // and the check is skipped.
            EXPECT_EQ(reinterpret_cast<const uint16_t*>(plain.data())[0], 65535) << c.what;
        }
    }
}

TEST(PixOpBoxBlur, RefusesOtherDepthsAndEmptyRects) {
    std::unique_ptr<QORPixmap> four(new QORPixmap(4, 4, QORPixmap::RGBA4));
    EXPECT_EQ(PixOpBoxBlur(1.0, IntRect(4, 0, 0, 4)).apply(four.get()), nullptr);
    EXPECT_EQ(PixOpBoxBlur(1.0, IntRect(4, 0, 0, 4)).apply(nullptr), nullptr);
    std::unique_ptr<QORPixmap> eight(pattern<uint8_t>(4, 4, QORPixmap::RGBA8));
    // Top and bottom are both 4, so the rectangle has width but no height.
    EXPECT_EQ(PixOpBoxBlur(1.0, IntRect(4, 4, 0, 4)).apply(eight.get()), nullptr);
    // The original is a temporary that ends with this statement, so the copy has to carry the
    // radius and rectangle itself.
    std::unique_ptr<PixOp> copy(PixOpBoxBlur(2.5, IntRect(4, 0, 0, 4)).copy());
    std::unique_ptr<QORPixmap> a(copy->apply(eight.get()));
    std::unique_ptr<QORPixmap> b(PixOpBoxBlur(2.5, IntRect(4, 0, 0, 4)).apply(eight.get()));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(a->data(), a->data() + a->data_size()),
              std::vector<uint8_t>(b->data(), b->data() + b->data_size()));
}

}  // namespace

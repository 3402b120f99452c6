// The sinc blur: its taps, its output against a plain separable convolution
// with the same integer taps and a zero border, and a translucent source
// against OpenCV's separable filter on the stored samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

#include "IntRect.h"
#include "ProgressMonitor.h"
#include "QORPixmap.h"
#include "opaque_pattern.h"
#include "SimdLevel.h"
#include "SincBlur.h"
#include "cv_blur.h"

namespace {

TEST(SincBlur, Taps) {
    struct Case {
        double radius;
        size_t taps;
    } cases[] = {{0.0, 1}, {0.5, 1}, {1.0, 3}, {3.0, 7}, {7.9, 15}, {16.0, 33}};
    for (const Case& c : cases) {
        const std::vector<uint16_t> k = SincBlur::kernel(c.radius);
        ASSERT_EQ(k.size(), c.taps) << c.radius;
        EXPECT_EQ(std::accumulate(k.begin(), k.end(), 0u), 32768u) << c.radius;
        for (size_t i = 0; i < k.size(); ++i) EXPECT_EQ(k[i], k[k.size() - 1 - i]) << c.radius;
    }
    EXPECT_EQ(SincBlur::kernel(0.5)[0], 32768);
    EXPECT_EQ(SincBlur::kernel(3.0)[0], 0);  // sin(pi) at distance 3
}

// The two passes written out directly: source rows top-down, rect y up.
template <typename T>
std::vector<T> reference(const QORPixmap& src, double rx, double ry, const IntRect& rect) {
    const std::vector<uint16_t> kx = SincBlur::kernel(rx), ky = SincBlur::kernel(ry);
    const int hx = int(kx.size() / 2), hy = int(ky.size() / 2), w = rect.width(), h = rect.height();
    auto at = [&](int x, int y, int c) -> uint32_t {
        if (x < 0 || y < 0 || x >= src.width() || y >= src.height()) return 0;
        return reinterpret_cast<const T*>(src.row(y))[x * 4 + c];
    };
    auto horizontal = [&](int sy, int x, int c) -> uint32_t {
        uint32_t s = 0;
        for (int k = 0; k < int(kx.size()); ++k) s += kx[size_t(k)] * at(rect.min_x() + x - hx + k, sy, c);
        return (s + 16384) >> 15;
    };
    std::vector<T> out(size_t(w * h * 4));
    for (int j = 0; j < h; ++j) {
        const int sy = src.height() - rect.max_y() + j;
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                uint32_t s = 0;
                for (int k = 0; k < int(ky.size()); ++k) {
                    const int y = sy - hy + k;
                    if (y >= 0 && y < src.height()) s += ky[size_t(k)] * horizontal(y, x, c);
                }
                out[size_t((j * w + x) * 4 + c)] = static_cast<T>((s + 16384) >> 15);
            }
    }
    return out;
}

template <typename T>
void expect_matches_reference(double rx, double ry, const IntRect& rect, QORPixmap* given = nullptr) {
    std::unique_ptr<QORPixmap> src(given != nullptr ? new QORPixmap(*given) : opaque_pattern<T>(12, 9));
    const std::vector<T> want = reference<T>(*src, rx, ry, rect);
    SincBlur blur(src.get(), rx, ry, rect);
    std::unique_ptr<QORPixmap> got(blur.run(nullptr));
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(got->width(), rect.width());
    ASSERT_EQ(got->height(), rect.height());
    ASSERT_EQ(got->bits_per_sample(), int(sizeof(T) * 8));
    int bad = 0;
    for (int j = 0; j < rect.height(); ++j)
        for (int i = 0; i < rect.width() * 4; ++i)
            if (reinterpret_cast<const T*>(got->row(j))[i] != want[size_t(j * rect.width() * 4 + i)]) ++bad;
    EXPECT_EQ(bad, 0) << rx << " " << ry;
}

TEST(SincBlur, MatchesSeparableReference) {
    // Inside, beyond every edge by 10 columns, and off the top and bottom.
    const IntRect rects[] = {IntRect(9, 0, 0, 12), IntRect(9, 0, -10, 22), IntRect(12, -3, 2, 5)};
    const double radii[][2] = {{0.5, 0.5}, {1.0, 3.0}, {3.0, 1.0}, {4.7, 2.2}};
    for (const IntRect& r : rects)
        for (const auto& rad : radii) {
            expect_matches_reference<uint8_t>(rad[0], rad[1], r);
            expect_matches_reference<uint16_t>(rad[0], rad[1], r);
        }
}

// The row loops at every vector level, over widths that leave every kind of
// tail, with samples up to the maximum in every lane.
template <typename T>
void rows_match_reference_at_every_level() {
    QORPixmap src(83, 40, sizeof(T) == 1 ? QORPixmap::RGBA8 : QORPixmap::RGBA16);
    constexpr T kMax = T(~T(0));
    uint32_t x = 7;
    for (int y = 0; y < src.height(); ++y)
        for (int i = 0; i < src.width() * 4; ++i) {
            x = x * 1103515245u + 12345u;
            const T v = i % 4 == 3 ? kMax : ((x >> 9) % 3 == 0 ? kMax : T(x >> (sizeof(T) == 1 ? 16 : 12)));
            reinterpret_cast<T*>(src.row(y))[i] = v;
        }
    // The whole source, beyond its edges, inside it, and inside by just the
    // reach of radius 3's nonzero taps (its outermost ones are zero).
    const IntRect rects[] = {IntRect(40, 0, 0, 83), IntRect(45, -6, -20, 70), IntRect(30, 11, 3, 11),
                             IntRect(38, 2, 2, 81), IntRect(38, 2, 1, 81), IntRect(38, 2, 2, 82)};
    const double radii[][2] = {{1.0, 1.0}, {4.0, 2.5}, {8.0, 16.0}, {16.0, 8.0}, {0.5, 4.0}, {3.0, 3.0}, {3.0, 1.0}};
    for (SimdLevel level : {SimdLevel::NONE, SimdLevel::SSE2, SimdLevel::AVX2}) {
        const ScopedSimdLevel use(level);
        for (const IntRect& r : rects)
            for (const auto& rad : radii) {
                SCOPED_TRACE(testing::Message() << "level " << int(simd_level()) << " rect x " << r.min_x());
                expect_matches_reference<T>(rad[0], rad[1], r, &src);
            }
    }
}

TEST(SincBlur, EightBitRowsMatchReferenceAtEveryLevel) { rows_match_reference_at_every_level<uint8_t>(); }

TEST(SincBlur, SixteenBitRowsMatchReferenceAtEveryLevel) { rows_match_reference_at_every_level<uint16_t>(); }

class CancelAfter : public ProgressMonitor {
public:
    explicit CancelAfter(int n) : left_(n) {}
    bool poll(int) override { return left_-- <= 0; }

private:
    int left_;
};

TEST(SincBlur, CancelledRunGivesThePartlyFilledResult) {
    std::unique_ptr<QORPixmap> src(opaque_pattern<uint8_t>(4, 4));
    SincBlur blur(src.get(), 1.5, 1.5, IntRect(4, 0, 0, 4));
    CancelAfter cancel(2);
    std::unique_ptr<QORPixmap> got(blur.run(&cancel));
    ASSERT_NE(got, nullptr);
    EXPECT_NE(got->row(1)[3], 0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(got->row(2)[i], 0) << i;
}

// A translucent source (premultiplied, as every image of a scene) is left as
// it is and blurred as stored: OpenCV's separable filter on the same samples,
// within the rounding of the two integer passes. A flat colour keeps its value
// wherever the kernel lies inside the source.
template <typename T>
void translucent_source_blurred_as_stored() {
    if (!cv_blur::available()) GTEST_SKIP() << "OpenCV is not available";
    constexpr int kScale = sizeof(T) == 2 ? 257 : 1;
    struct Case {
        IntRect rect;
        double radius;
        int cancel_after;  // -1: not cancelled
    } cases[] = {
        {IntRect(9, 0, 0, 12), 1.0, -1},  {IntRect(6, 3, 2, 9), 3.0, -1},  {IntRect(4, 2, 0, 12), 1.0, -1},
        {IntRect(20, 12, 0, 12), 2.0, -1}, {IntRect(-2, -8, 0, 12), 2.0, -1}, {IntRect(9, 0, 0, 12), 4.7, 3},
        {IntRect(9, 0, 0, 12), 0.5, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rect y " << c.rect.min_y() << ".." << c.rect.max_y() << " r " << c.radius);
        std::unique_ptr<QORPixmap> src(opaque_pattern<T>(12, 9));
        for (int y = 0; y < src->height(); ++y)
            for (int x = 0; x < src->width(); ++x) {
                T* p = reinterpret_cast<T*>(src->row(y)) + x * 4;
                p[3] = static_cast<T>((40 + 23 * ((x + 3 * y) % 9)) * kScale);
                for (int k = 0; k < 3; ++k) p[k] = std::min(p[k], p[3]);
            }
        const QORPixmap stored(*src);
        SincBlur blur(src.get(), c.radius, c.radius, c.rect);
        CancelAfter cancel(c.cancel_after);
        std::unique_ptr<QORPixmap> got(blur.run(c.cancel_after >= 0 ? &cancel : nullptr));
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(cv_blur::largest_difference(*src, stored), 0) << "the source was changed";
        if (c.cancel_after >= 0) continue;
        const std::unique_ptr<QORPixmap> want = cv_blur::blurred(stored, c.radius, c.radius, c.rect);
        EXPECT_LE(cv_blur::largest_difference(*got, *want), 1);
        EXPECT_GE(cv_blur::largest_difference(*got, *want), 0);
    }
    // (128, 64, 0, 128) everywhere: the middle comes out the same at every radius.
    for (double r : {0.5, 1.0, 2.5, 4.0}) {
        std::unique_ptr<QORPixmap> flat(flat_colour<T>(21, 21, {128, 64, 0, 128}));
        SincBlur blur(flat.get(), r, r, IntRect(21, 0, 0, 21));
        std::unique_ptr<QORPixmap> got(blur.run(nullptr));
        ASSERT_NE(got, nullptr);
        const T* mid = reinterpret_cast<const T*>(got->row(10)) + 10 * 4;
        EXPECT_EQ(std::vector<int>(mid, mid + 4), (std::vector<int>{128 * kScale, 64 * kScale, 0, 128 * kScale})) << r;
    }
}

TEST(SincBlur, TranslucentEightBitSourceIsBlurredAsStored) { translucent_source_blurred_as_stored<uint8_t>(); }

TEST(SincBlur, TranslucentSixteenBitSourceIsBlurredAsStored) { translucent_source_blurred_as_stored<uint16_t>(); }

}  // namespace

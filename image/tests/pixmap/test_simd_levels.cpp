// The pixmap layer's vector loops against its plain loops: with SIMD forced to
// each level the processor has, rows composite and pixmaps resample to the
// same bytes as with none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PixOpResample.h"
#include "PixelRows.h"
#include "QORPixelRow.h"
#include "QORPixmap.h"
#include "SimdLevel.h"
#include "Vector.h"

namespace {

std::vector<SimdLevel> levels_here() {
    std::vector<SimdLevel> out;
    for (SimdLevel l : {SimdLevel::NONE, SimdLevel::SSE2, SimdLevel::AVX2})
        if (static_cast<int>(l) <= static_cast<int>(simd_machine_level())) out.push_back(l);
    return out;
}

// Premultiplied RGBA samples of the given maximum, alpha 0 and full among them.
template <class T>
std::vector<T> premultiplied(size_t pixels, uint32_t max, uint32_t seed) {
    std::vector<T> p(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        seed = seed * 1103515245u + 12345u;
        uint32_t a = (seed >> 8) % (max + 1);
        if (i % 5 == 0) a = 0;
        if (i % 5 == 1) a = max;
        for (int c = 0; c < 3; ++c) p[4 * i + c] = T(a == 0 ? 0 : (seed >> (3 * c)) % (a + 1));
        p[4 * i + 3] = T(a);
    }
    return p;
}

// Over of one premultiplied RGBA row onto another at the current level.
template <class T>
std::vector<T> composited(std::vector<T> dst, std::vector<T> src, uint32_t n) {
    std::unique_ptr<QORPixelRow> d(new_pixelrow(int(sizeof(T)), 4, n, reinterpret_cast<unsigned char*>(dst.data())));
    std::unique_ptr<QORPixelRow> s(new_pixelrow(int(sizeof(T)), 4, n, reinterpret_cast<unsigned char*>(src.data())));
    d->composite(*s);
    return dst;
}

}  // namespace

// The rows composited at every level the processor has, each compared with
// the plain loop's; the plain loop's 8-bit result.
std::vector<uint8_t> composited_alike_at_every_level(const std::vector<uint8_t>& d8, const std::vector<uint8_t>& s8,
                                                     const std::vector<uint16_t>& d16,
                                                     const std::vector<uint16_t>& s16, uint32_t n) {
    std::vector<uint8_t> e8;
    std::vector<uint16_t> e16;
    for (SimdLevel level : levels_here()) {
        ScopedSimdLevel forced(level);
        const auto g8 = composited(d8, s8, n);
        const auto g16 = composited(d16, s16, n);
        if (level == SimdLevel::NONE) {
            e8 = g8;
            e16 = g16;
            continue;
        }
        EXPECT_EQ(g8, e8) << "level " << int(level) << " width " << n;
        EXPECT_EQ(g16, e16) << "level " << int(level) << " width " << n;
    }
    return e8;
}

TEST(SimdLevels, RowOverMatchesThePlainLoopAtEveryLevel) {
    for (uint32_t n : {1u, 3u, 4u, 5u, 7u, 8u, 9u, 17u, 33u, 100u}) {
        const auto s8 = premultiplied<uint8_t>(n, 255, n), d8 = premultiplied<uint8_t>(n, 255, n + 99);
        const auto s16 = premultiplied<uint16_t>(n, 65535, n), d16 = premultiplied<uint16_t>(n, 65535, n + 99);
        composited_alike_at_every_level(d8, s8, d16, s16, n);
    }
}

// Samples above their alpha are not premultiplied colour, but rows may hold
// them: every level saturates the sum at the maximum as the plain loop does.
TEST(SimdLevels, RowOverSaturatesSamplesAboveTheirAlphaAtEveryLevel) {
    for (uint32_t n : {8u, 13u, 40u}) {
        std::vector<uint8_t> s8(n * 4), d8(n * 4);
        std::vector<uint16_t> s16(n * 4), d16(n * 4);
        for (uint32_t i = 0; i < n * 4; ++i) {
            const bool alpha = i % 4 == 3;
            s8[i] = uint8_t(alpha ? 1 + i % 3 * 60 : 250 - i % 7);
            d8[i] = uint8_t(alpha ? (i % 8 == 7 ? 0 : 255) : 200 + i % 50);
            s16[i] = uint16_t(s8[i] * 257);
            d16[i] = uint16_t(d8[i] * 257);
        }
        const std::vector<uint8_t> e8 = composited_alike_at_every_level(d8, s8, d16, s16, n);
        EXPECT_EQ(e8[0], 255) << "width " << n;  // 250 + 200 (255 - 1) / 255, saturated
    }
}

namespace {

// A random premultiplied RGBA pixmap of the type.
QORPixmap random_rgba(int w, int h, uint32_t type, uint32_t seed) {
    QORPixmap p(w, h, type);
    const size_t pixels = size_t(w) * h;
    if (type == QORPixmap::RGBA16) {
        const auto v = premultiplied<uint16_t>(pixels, 65535, seed);
        for (int y = 0; y < h; ++y) std::memcpy(p.row(y), v.data() + size_t(y) * w * 4, size_t(w) * 8);
    } else {
        const auto v = premultiplied<uint8_t>(pixels, 255, seed);
        for (int y = 0; y < h; ++y) std::memcpy(p.row(y), v.data() + size_t(y) * w * 4, size_t(w) * 4);
    }
    return p;
}

std::vector<int> samples_of(const QORPixmap& p) {
    std::vector<int> out;
    const size_t n = size_t(p.width()) * p.height() * 4;
    for (size_t i = 0; i < n; ++i) {
        if (p.bits_per_sample() == 16) {
            uint16_t v;
            std::memcpy(&v, p.data() + 2 * i, 2);
            out.push_back(v);
        } else {
            out.push_back(p.data()[i]);
        }
    }
    return out;
}

}  // namespace

// The vector loops blend in single precision: against the plain double loop
// every sample stays within 1, and only a few differ (next to rounding ties);
// where every weight is a multiple of 2^-8 nothing may differ. Plain scaling
// takes the level-row loop, a turned map the general row loop; both reach the
// border rule at the edges.
TEST(SimdLevels, ResampleStaysWithinOneOfThePlainLoopAtEveryLevel) {
    struct Map {
        const char* what;
        int w, h, W, H;
        Vector2 a, b, c, d;  // the corners as fractions of the source's size
        bool exact;          // weights are multiples of 2^-8
    };
    const Map maps[] = {
        {"reduced by 3:2", 96, 54, 64, 36, {0, 1}, {1, 1}, {0, 0}, {1, 0}, true},
        {"doubled", 40, 30, 80, 60, {0, 1}, {1, 1}, {0, 0}, {1, 0}, true},
        {"odd reduction", 97, 61, 41, 29, {0, 1}, {1, 1}, {0, 0}, {1, 0}, false},
        {"odd enlargement", 13, 9, 71, 37, {0, 1}, {1, 1}, {0, 0}, {1, 0}, false},
        {"moved by a fraction", 50, 40, 50, 40, {0.013, 0.991}, {1.007, 0.991}, {0.013, -0.004}, {1.007, -0.004},
         false},
        {"partly outside", 33, 21, 47, 30, {-0.2, 1.15}, {1.1, 1.15}, {-0.2, -0.1}, {1.1, -0.1}, false},
        {"turned", 64, 48, 57, 43, {0.15, 1.05}, {1.02, 0.8}, {-0.05, 0.1}, {0.85, -0.12}, false},
        {"one column wide", 1, 20, 3, 30, {0, 1}, {1, 1}, {0, 0}, {1, 0}, false},
    };
    for (uint32_t type : {uint32_t(QORPixmap::RGBA8), uint32_t(QORPixmap::RGBA16)}) {
        for (const Map& m : maps) {
            for (uint32_t seed : {5u, 77u}) {
                QORPixmap source = random_rgba(m.w, m.h, type, seed);
                auto at = [&](const Vector2& f) { return Vector2(f.x * m.w, f.y * m.h); };
                std::vector<int> expected;
                for (SimdLevel level : levels_here()) {
                    ScopedSimdLevel forced(level);
                    std::unique_ptr<QORPixmap> out(
                        PixOpResample(m.W, m.H).apply(&source, at(m.a), at(m.b), at(m.c), at(m.d)));
                    ASSERT_NE(out, nullptr);
                    const std::vector<int> got = samples_of(*out);
                    if (level == SimdLevel::NONE) {
                        expected = got;
                        continue;
                    }
                    size_t differing = 0;
                    int largest = 0;
                    for (size_t i = 0; i < got.size(); ++i) {
                        const int e = std::abs(got[i] - expected[i]);
                        largest = std::max(largest, e);
                        differing += e != 0;
                    }
                    const std::string where = std::string(m.what) + (type == QORPixmap::RGBA16 ? " 16" : " 8") +
                                              " bits, level " + std::to_string(int(level));
                    EXPECT_LE(largest, 1) << where;
                    if (m.exact) {
                        EXPECT_EQ(differing, 0u) << where;
                    }
                    EXPECT_LE(double(differing), 0.005 * double(got.size())) << where << ": " << differing << " of "
                                                                              << got.size();
                }
            }
        }
    }
}

// Rows of an enlargement share source rows, whose blends across the vector
// loop keeps from row to row; each output row must still be what the row loop
// gives for that row alone (a one-row map two source rows tall). Steps and
// offsets are multiples of 2^-8, so both reach the same row centres exactly.
TEST(SimdLevels, EnlargedRowsEqualEachRowResampledAlone) {
    struct Map {
        const char* what;
        int w, h, W, H;
        double left, right;  // columns, in source pixels
        double top, step;    // the first output row's top and the step down, in source rows
    };
    const Map maps[] = {
        {"by four", 24, 16, 96, 64, 0, 24, 0, 0.25},
        {"by eight, odd across", 13, 9, 71, 72, 0, 13, 0, 0.125},
        {"by 8/3 from inside", 40, 30, 50, 48, 3.3, 31.7, 2.375, 0.375},
        {"past every edge", 20, 12, 45, 40, -2.5, 22.25, -1.5, 0.4375},
        {"upside down", 30, 20, 33, 64, 0.5, 29.5, 19.75, -0.25},
        {"one source row", 16, 1, 40, 8, 0, 16, 0, 0.125},
    };
    for (uint32_t type : {uint32_t(QORPixmap::RGBA8), uint32_t(QORPixmap::RGBA16)}) {
        for (const Map& m : maps) {
            QORPixmap source = random_rgba(m.w, m.h, type, 31u);
            // Corners from row coordinates (y down) to the pixmap's (y up).
            auto corner = [&](double x, double row) { return Vector2(x, m.h - row); };
            for (SimdLevel level : levels_here()) {
                ScopedSimdLevel forced(level);
                const double bottom = m.top + m.H * m.step;
                std::unique_ptr<QORPixmap> all(PixOpResample(m.W, m.H).apply(
                    &source, corner(m.left, m.top), corner(m.right, m.top), corner(m.left, bottom),
                    corner(m.right, bottom)));
                ASSERT_NE(all, nullptr);
                const size_t row_bytes = size_t(m.W) * 4 * (type == QORPixmap::RGBA16 ? 2 : 1);
                for (int y = 0; y < m.H; ++y) {
                    const double centre = m.top + (y + 0.5) * m.step;
                    std::unique_ptr<QORPixmap> one(PixOpResample(m.W, 1).apply(
                        &source, corner(m.left, centre - 1), corner(m.right, centre - 1), corner(m.left, centre + 1),
                        corner(m.right, centre + 1)));
                    ASSERT_NE(one, nullptr);
                    EXPECT_EQ(std::memcmp(all->row(y), one->row(0), row_bytes), 0)
                        << m.what << (type == QORPixmap::RGBA16 ? " 16" : " 8") << " bits, level " << int(level)
                        << ", row " << y;
                }
            }
        }
    }
}

namespace {

// A straight RGBA row of n pixels premultiplied at the current level, in the
// middle of a buffer whose pixels on either side must come back untouched.
template <class T>
std::vector<T> premultiplied_row(std::vector<T> pixels, size_t at, uint32_t n) {
    std::unique_ptr<QORPixelRow> row(
        new_pixelrow(int(sizeof(T)), 4, n, reinterpret_cast<unsigned char*>(pixels.data() + 4 * at)));
    row->set_premultiplied(false);
    row->premultiply();
    return pixels;
}

// Straight pixels in runs of the kinds the block tests tell apart: opaque,
// all zero, alpha 0 over colour (still cleared), partly transparent, and
// opaque runs broken by one partial pixel.
template <class T>
std::vector<T> straight_runs(size_t pixels, uint32_t max) {
    std::vector<T> p;
    uint32_t seed = 7;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int kind = 0; p.size() < 4 * pixels; kind = (kind + 1) % 5) {
        const uint32_t len = 1 + next() % 11;
        for (uint32_t i = 0; i < len; ++i) {
            uint32_t a = kind == 0 || kind == 4 ? max : kind == 1 || kind == 2 ? 0 : 1 + next() % (max - 1);
            if (kind == 4 && i == len / 2) a = 1 + next() % (max - 1);
            for (int c = 0; c < 3; ++c) p.push_back(T(kind == 1 ? 0 : next() % (max + 1)));
            p.push_back(T(a));
        }
    }
    p.resize(4 * pixels);
    return p;
}

}  // namespace

// Every width from 1 to 67 starting anywhere along the runs, so each block
// test meets every mix of kinds and the rows end at every point of a block:
// every level gives the plain loop's bytes and leaves the pixels past the row.
TEST(SimdLevels, RowPremultiplyMatchesThePlainLoopAtEveryLevel) {
    const auto s8 = straight_runs<uint8_t>(200, 255);
    const auto s16 = straight_runs<uint16_t>(200, 65535);
    for (uint32_t n = 1; n <= 67; ++n) {
        for (size_t at = 1; at <= 33; ++at) {
            std::vector<uint8_t> e8;
            std::vector<uint16_t> e16;
            for (SimdLevel level : levels_here()) {
                ScopedSimdLevel forced(level);
                const auto g8 = premultiplied_row(s8, at, n);
                const auto g16 = premultiplied_row(s16, at, n);
                if (level == SimdLevel::NONE) {
                    e8 = g8;
                    e16 = g16;
                    ASSERT_TRUE(std::equal(s8.begin() + 4 * (at + n), s8.end(), g8.begin() + 4 * (at + n)));
                    ASSERT_TRUE(std::equal(s8.begin(), s8.begin() + 4 * at, g8.begin()));
                    continue;
                }
                ASSERT_EQ(g8, e8) << "level " << int(level) << " width " << n << " at " << at;
                ASSERT_EQ(g16, e16) << "level " << int(level) << " width " << n << " at " << at;
            }
        }
    }
}

// The vector products against the exact quotients: every 8-bit colour at
// every alpha, round(c a / 255); every 16-bit colour at alphas spread over the
// range and about its ends and middle, floor(c a / 65535).
TEST(SimdLevels, RowPremultiplyIsTheExactProductAtEveryLevel) {
    std::vector<uint8_t> p8;
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t c = 0; c < 256; ++c) p8.insert(p8.end(), {uint8_t(c), uint8_t(255 - c), uint8_t(c ^ a), uint8_t(a)});
    std::vector<uint32_t> alphas = {0, 1, 2, 255, 256, 257, 32767, 32768, 32769, 65533, 65534, 65535};
    for (uint32_t a = 3; a < 65535; a += 1021) alphas.push_back(a);
    std::vector<uint16_t> p16;
    for (uint32_t a : alphas)
        for (uint32_t c = 0; c < 65536; ++c)
            p16.insert(p16.end(), {uint16_t(c), uint16_t(65535 - c), uint16_t(c ^ a), uint16_t(a)});
    for (SimdLevel level : levels_here()) {
        ScopedSimdLevel forced(level);
        const auto g8 = premultiplied_row(p8, 0, uint32_t(p8.size() / 4));
        for (size_t i = 0; i < g8.size(); ++i) {
            const uint32_t a = p8[i | 3];
            const uint32_t want = i % 4 == 3 ? a : (p8[i] * a + 127) / 255;
            ASSERT_EQ(g8[i], want) << "level " << int(level) << " sample " << int(p8[i]) << " alpha " << a;
        }
        const auto g16 = premultiplied_row(p16, 0, uint32_t(p16.size() / 4));
        for (size_t i = 0; i < g16.size(); ++i) {
            const uint32_t a = p16[i | 3];
            const uint32_t want = i % 4 == 3 ? a : p16[i] * a / 65535;
            ASSERT_EQ(g16[i], want) << "level " << int(level) << " sample " << p16[i] << " alpha " << a;
        }
    }
}

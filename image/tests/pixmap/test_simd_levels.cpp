// The pixmap layer's vector loops against its plain loops: with SIMD forced to
// each level the processor has, rows composite and pixmaps resample to the
// same bytes as with none.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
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

std::vector<unsigned char> bytes_of(const QORPixmap& p) {
    return std::vector<unsigned char>(p.data(), p.data() + p.data_size());
}

}  // namespace

TEST(SimdLevels, RowOverMatchesThePlainLoopAtEveryLevel) {
    for (uint32_t n : {1u, 3u, 4u, 5u, 7u, 8u, 9u, 17u, 33u, 100u}) {
        const auto s8 = premultiplied<uint8_t>(n, 255, n), d8 = premultiplied<uint8_t>(n, 255, n + 99);
        const auto s16 = premultiplied<uint16_t>(n, 65535, n), d16 = premultiplied<uint16_t>(n, 65535, n + 99);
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
    }
}

// Plain scaling takes the level-row loop, a turned map the general row loop;
// both reach the border rule at the edges.
TEST(SimdLevels, ResampleMatchesThePlainLoopAtEveryLevel) {
    struct Map {
        const char* what;
        Vector2 a, b, c, d;
    };
    const Map maps[] = {
        {"scaled", Vector2(0, 9), Vector2(13, 9), Vector2(0, 0), Vector2(13, 0)},
        {"moved by a fraction", Vector2(0.3, 8.6), Vector2(12.7, 8.6), Vector2(0.3, 0.2), Vector2(12.7, 0.2)},
        {"turned", Vector2(2, 9), Vector2(13, 6), Vector2(-1, 1), Vector2(10, -2)},
    };
    for (uint32_t type : {uint32_t(QORPixmap::RGBA8), uint32_t(QORPixmap::RGBA16)}) {
        QORPixmap source(13, 9, type);
        const bool wide = type == QORPixmap::RGBA16;
        const size_t pixels = 13 * 9;
        if (wide) {
            const auto v = premultiplied<uint16_t>(pixels, 65535, 5);
            for (int y = 0; y < 9; ++y) std::memcpy(source.row(y), v.data() + size_t(y) * 13 * 4, 13 * 8);
        } else {
            const auto v = premultiplied<uint8_t>(pixels, 255, 5);
            for (int y = 0; y < 9; ++y) std::memcpy(source.row(y), v.data() + size_t(y) * 13 * 4, 13 * 4);
        }
        for (const Map& m : maps) {
            std::vector<unsigned char> expected;
            for (SimdLevel level : levels_here()) {
                ScopedSimdLevel forced(level);
                std::unique_ptr<QORPixmap> out(PixOpResample(21, 17).apply(&source, m.a, m.b, m.c, m.d));
                ASSERT_NE(out, nullptr);
                if (level == SimdLevel::NONE) expected = bytes_of(*out);
                else EXPECT_EQ(bytes_of(*out), expected) << m.what << " type " << type << " level " << int(level);
            }
        }
    }
}

// The filtered warp's RGBA8 rows, plain and AVX2, against the general read
// pixel by pixel: footprints on every level, between levels and beyond the
// last, points inside, astride the edges, outside and not numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "PixmapMipmap.h"
#include "QORPixmap.h"
#include "SimdLevel.h"
#include "WarpRows.h"

namespace {

TEST(WarpRows, RgbaRowsEqualTheGeneralRead) {
    QORPixmap src(37, 22, QORPixmap::RGBA8);
    for (int r = 0; r < src.height(); ++r) {
        for (int x = 0; x < 4 * src.width(); ++x) src.row(r)[x] = static_cast<unsigned char>((x * 71 + r * 43) % 256);
    }
    PixmapMipmap mipmap(&src, false);
    std::vector<const QORPixmap*> pixmaps;
    std::vector<warp_rows::LevelReader> readers;
    std::vector<double> scales;
    for (int k = 0; k < mipmap.level_count(); ++k) {
        const QORPixmap* p = k == 0 ? &src : mipmap.level(k);
        ASSERT_NE(p, nullptr);
        pixmaps.push_back(p);
        readers.push_back({p, 4, false});
        scales.push_back(std::ldexp(1.0, -k));
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double x, y, stretch;
    } points[] = {
        {10.3, 7.8, 0.5},    {10.3, 7.8, 1.0},    {10.3, 7.8, 1.5},     {20.7, 3.1, 2.0},   {5.5, 19.25, 3.7},
        {30.2, 11.9, 7.9},   {18.0, 11.0, 40.0},  {18.0, 11.0, 1e6},    {0.2, 5.0, 1.2},    {36.9, 21.7, 1.3},
        {-0.4, -0.3, 0.9},   {37.6, 10.0, 2.5},   {12.0, 22.4, 5.0},    {-50.0, 8.0, 1.0},  {8.0, 1e12, 1.0},
        {nan, 4.0, 1.0},     {4.0, 4.0, nan},     {4.0, 4.0, -2.0},     {0.5, 0.5, 1.0},    {36.5, 21.5, 1.0},
    };
    const int n = static_cast<int>(std::size(points));
    std::vector<double> mapped, stretch;
    for (const auto& p : points) {
        mapped.push_back(p.x);
        mapped.push_back(p.y);
        stretch.push_back(p.stretch);
    }
    for (double oversampling : {1.0, 1.76, 1000.0}) {
        for (int levels : {1, 2, mipmap.level_count()}) {
            const warp_rows::Levels lv{pixmaps.data(), scales.data(), levels};
            std::vector<uint8_t> general(4 * size_t(n));
            for (int i = 0; i < n; ++i) {
                double acc[4] = {0.0, 0.0, 0.0, 0.0};
                warp_rows::read_footprint(lv, mapped[2 * i], mapped[2 * i + 1],
                                          warp_rows::footprint(stretch[i] * oversampling),
                                          [&](int level, double x, double y, double weight) {
                                              readers[size_t(level)].add(x, y, weight, acc);
                                          });
                for (int c = 0; c < 4; ++c)
                    general[4 * size_t(i) + c] = static_cast<uint8_t>(std::clamp(acc[c] + 0.5, 0.0, 255.0));
            }
            std::vector<uint8_t> plain(4 * size_t(n)), avx2(4 * size_t(n));
            warp_rows::filter_row_rgba8<warp_rows::PlainKernel>(lv, mapped.data(), stretch.data(), oversampling, n,
                                                                 plain.data());
            for (int i = 0; i < n; ++i) {
                for (int c = 0; c < 4; ++c) {
                    EXPECT_EQ(int(plain[4 * size_t(i) + c]), int(general[4 * size_t(i) + c]))
                        << "plain, point " << i << " channel " << c << " oversampling " << oversampling << " levels "
                        << levels;
                }
            }
            if (simd_machine_level() < SimdLevel::AVX2) continue;
            warp_rows::filter_row_rgba8_avx2(pixmaps.data(), scales.data(), levels, mapped.data(), stretch.data(),
                                             oversampling, n, avx2.data());
            EXPECT_EQ(avx2, general) << "AVX2, oversampling " << oversampling << " levels " << levels;
        }
    }
}

}  // namespace

// The filtered warp's RGBA8 rows, plain and AVX2, against the general read
// pixel by pixel: footprints on every level, between levels and beyond the
// last, points inside, astride the edges, outside and not numbers; and the
// AVX2 row's groups of four, each kind beside the others.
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

// A source with its mipmap's levels as the rows read them.
struct Source {
    QORPixmap src;
    PixmapMipmap mipmap;
    std::vector<const QORPixmap*> pixmaps;
    std::vector<warp_rows::LevelReader> readers;
    std::vector<double> scales;

    Source(int width, int height) : src(width, height, QORPixmap::RGBA8), mipmap(&src, false) {
        for (int r = 0; r < src.height(); ++r) {
            for (int x = 0; x < 4 * src.width(); ++x)
                src.row(r)[x] = static_cast<unsigned char>((x * 71 + r * 43) % 256);
        }
        for (int k = 0; k < mipmap.level_count(); ++k) {
            const QORPixmap* p = k == 0 ? &src : mipmap.level(k);
            pixmaps.push_back(p);
            readers.push_back({p, 4, false});
            scales.push_back(std::ldexp(1.0, -k));
        }
    }
    int count() const { return static_cast<int>(pixmaps.size()); }

    // The row through the general read, pixel by pixel.
    std::vector<uint8_t> general(int levels, const std::vector<double>& mapped, const std::vector<double>& stretch,
                                 double oversampling) const {
        const warp_rows::Levels lv{pixmaps.data(), scales.data(), levels};
        std::vector<uint8_t> out(4 * stretch.size());
        for (size_t i = 0; i < stretch.size(); ++i) {
            double acc[4] = {0.0, 0.0, 0.0, 0.0};
            warp_rows::read_footprint(lv, mapped[2 * i], mapped[2 * i + 1],
                                      warp_rows::footprint(stretch[i] * oversampling),
                                      [&](int level, double x, double y, double weight) {
                                          readers[size_t(level)].add(x, y, weight, acc);
                                      });
            for (int c = 0; c < 4; ++c)
                out[4 * i + c] = static_cast<uint8_t>(std::clamp(acc[c] + 0.5, 0.0, 255.0));
        }
        return out;
    }
};

TEST(WarpRows, RgbaRowsEqualTheGeneralRead) {
    const Source lvs(37, 22);
    for (const QORPixmap* p : lvs.pixmaps) ASSERT_NE(p, nullptr);
    const std::vector<const QORPixmap*>& pixmaps = lvs.pixmaps;
    const std::vector<double>& scales = lvs.scales;
    const PixmapMipmap& mipmap = lvs.mipmap;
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
            const std::vector<uint8_t> general = lvs.general(levels, mapped, stretch, oversampling);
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

// Rows long enough for the AVX2 row's groups of four: every lane on level
// 0 alone, every lane between levels f and f + 1, the two mixed, and groups
// that must take the general row (levels differing between lanes, beyond the
// last level, blocks astride an edge, not numbers), each beside the others.
TEST(WarpRows, GroupsOfFourEqualTheGeneralRead) {
    if (simd_machine_level() < SimdLevel::AVX2) GTEST_SKIP() << "no AVX2";
    const Source lvs(61, 45);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Per row: a footprint per lane (repeating), and where the points lie.
    const struct {
        const char* name;
        std::vector<double> stretch;
        double x0, y0, dx, dy;
    } rows[] = {
        {"level 0", {0.5, 1.0, 0.8, 0.3}, 3.3, 4.1, 0.61, 0.37},
        {"levels 0 and 1", {1.2, 1.9, 1.01, 1.5}, 4.7, 6.2, 0.53, 0.41},
        {"level 0 with 0 and 1", {1.0, 1.7, 0.4, 1.3, 1.9, 1.1, 1.5, 0.9}, 5.1, 3.9, 0.47, 0.29},
        {"levels 1 and 2", {2.0, 3.9, 2.7, 3.1}, 6.3, 5.7, 0.57, 0.33},
        {"levels 2 and 3", {4.5, 7.5, 6.1, 5.0}, 8.9, 9.1, 0.44, 0.31},
        {"level 0 with 1 and 2", {0.8, 2.5, 1.0, 3.0}, 4.2, 4.4, 0.51, 0.39},
        {"differing levels", {1.5, 2.5, 1.2, 1.4}, 4.2, 4.4, 0.51, 0.39},
        {"beyond the last", {1.5, 1.2, 1e5, 1.4}, 4.2, 4.4, 0.51, 0.39},
        {"astride the edges", {1.5, 0.7, 1.2, 2.2}, -2.0, -1.5, 1.13, 0.83},
        {"not numbers", {1.5, nan, 0.7, -1.0}, 4.2, 4.4, 0.51, 0.39},
    };
    for (const auto& row : rows) {
        // Lengths across whole groups, a tail, and a row shorter than a group.
        for (int n : {3, 40, 43}) {
            std::vector<double> mapped, stretch;
            for (int i = 0; i < n; ++i) {
                mapped.push_back(row.x0 + i * row.dx);
                mapped.push_back(row.y0 + i * row.dy);
                stretch.push_back(row.stretch[size_t(i) % row.stretch.size()]);
            }
            for (double oversampling : {1.0, 1.25}) {
                for (int levels : {1, 2, lvs.count()}) {
                    std::vector<uint8_t> avx2(4 * size_t(n));
                    warp_rows::filter_row_rgba8_avx2(lvs.pixmaps.data(), lvs.scales.data(), levels, mapped.data(),
                                                     stretch.data(), oversampling, n, avx2.data());
                    EXPECT_EQ(avx2, lvs.general(levels, mapped, stretch, oversampling))
                        << row.name << ", " << n << " pixels, oversampling " << oversampling << ", levels " << levels;
                }
            }
        }
    }
}

}  // namespace

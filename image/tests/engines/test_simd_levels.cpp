// The engine's vector loops against its plain loops: with SIMD forced to each
// level the processor has, the same operation gives the same bytes as with
// none. Rows are long enough for the wide loops and odd enough for the tails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "DGFormatEngines.h"
#include "DGImage.h"
#include "SimdLevel.h"
#include "dg_test_support.h"
#include "test_run_length_builders.h"

namespace {

std::vector<SimdLevel> levels_here() {
    std::vector<SimdLevel> out;
    for (SimdLevel l : {SimdLevel::NONE, SimdLevel::SSE2, SimdLevel::AVX2})
        if (static_cast<int>(l) <= static_cast<int>(simd_machine_level())) out.push_back(l);
    return out;
}

// Premultiplied RGBA8 pixels in blocks of eight that take every branch of the
// loops: all transparent, all opaque, and mixed alphas (0 and 255 among them).
// The blocks start at pixel `first` (earlier pixels are clear).
std::vector<uint8_t> premultiplied_pixels(int n, uint32_t seed, int first = 0) {
    std::vector<uint8_t> p(size_t(n) * 4);
    for (int i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int block = i < first ? 0 : ((i - first) / 8) % 4;
        uint32_t a = block == 0 ? 0 : block == 1 ? 255 : (seed >> 16) & 255;
        if (block == 3 && i % 5 == 0) a = i % 10 == 0 ? 0 : 255;
        for (int c = 0; c < 3; ++c) p[size_t(i) * 4 + c] = uint8_t(a == 0 ? 0 : ((seed >> (2 * c)) % (a + 1)));
        p[size_t(i) * 4 + 3] = uint8_t(a);
    }
    return p;
}

}  // namespace

TEST(SimdLevels, ForcingIsCappedByTheProcessorAndTheSwitchTurnsTheLoopsOff) {
    const char* off = std::getenv("KALDRA_NO_SIMD");
    if (off != nullptr && std::strcmp(off, "1") == 0) EXPECT_EQ(simd_level(), SimdLevel::NONE);
    else EXPECT_EQ(simd_level(), simd_machine_level());
    {
        ScopedSimdLevel all(SimdLevel::AVX2);
        EXPECT_EQ(simd_level(), simd_machine_level());
        ScopedSimdLevel none(SimdLevel::NONE);
        EXPECT_EQ(simd_level(), SimdLevel::NONE);
    }
    EXPECT_TRUE(off != nullptr && std::strcmp(off, "1") == 0 ? simd_level() == SimdLevel::NONE
                                                             : simd_level() == simd_machine_level());
}

TEST(SimdLevels, OverRowsMatchThePlainLoopAtEveryLevel) {
    for (bool swap : {false, true}) {
        for (int n : {1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 64, 67}) {
            // One pixel in front, so that the rows start off any alignment;
            // the source's blocks of eight are those of the row.
            const std::vector<uint8_t> src = premultiplied_pixels(n + 1, uint32_t(n), 1);
            const std::vector<uint8_t> dst = premultiplied_pixels(n + 1, uint32_t(n) * 7 + 1);
            std::vector<uint8_t> expected = dst;
            {
                ScopedSimdLevel plain(SimdLevel::NONE);
                dg_over_row_rgba8(expected.data() + 4, src.data() + 4, n, swap);
            }
            for (SimdLevel level : levels_here()) {
                ScopedSimdLevel forced(level);
                std::vector<uint8_t> got = dst;
                dg_over_row_rgba8(got.data() + 4, src.data() + 4, n, swap);
                EXPECT_EQ(got, expected) << "level " << int(level) << " width " << n << " swap " << swap;
            }
        }
    }
}

// RGBA placed over three-byte RGB rows: every branch of the wide loop (blocks
// clear, opaque and mixed), tails, placements off any alignment and clipped on
// every side give the same bytes at every level.
TEST(SimdLevels, OverIntoRgbRowsMatchesThePlainLoopAtEveryLevel) {
    struct Place {
        int x, y;
    };
    for (int w : {1, 7, 8, 9, 16, 17, 31, 33, 67}) {
        const int h = 3;
        DGImage src(DG_RGBA8, nullptr, w, h);
        const std::vector<uint8_t> pixels = premultiplied_pixels(w * h, uint32_t(w));
        for (int row = 0; row < h; ++row)
            std::memcpy(dgt::at(src, 0, row), &pixels[size_t(row) * w * 4], size_t(w) * 4);
        for (const Place at : {Place{0, 0}, Place{1, 1}, Place{-3, -1}, Place{5, 2}}) {
            std::vector<uint8_t> expected;
            for (SimdLevel level : levels_here()) {
                ScopedSimdLevel forced(level);
                DGImage dst(DG_RGB8, nullptr, w + 4, h + 1);
                dgt::fill_bytes(dst, uint32_t(w) * 3 + 1);
                ASSERT_EQ(src.compositeAt(at.x, at.y, dst.bitmap()), 1);
                const std::vector<uint8_t> got = dgt::bytes_of(dst);
                if (level == SimdLevel::NONE) expected = got;
                else EXPECT_EQ(got, expected) << "level " << int(level) << " width " << w << " at " << at.x << ", "
                                              << at.y;
            }
        }
    }
}

// RGBA laid over a solid colour into a row it never reads gives, at every
// level, the bytes of filling the row with the colour and laying the RGBA
// over it: blocks clear, opaque and mixed, tails, and colours dark, light and
// with unequal channels.
TEST(SimdLevels, OverASolidColourIsFillingThenOverAtEveryLevel) {
    const uint8_t colours[][3] = {{0, 0, 0}, {255, 255, 255}, {64, 128, 191}, {7, 250, 33}};
    for (const auto& solid : colours) {
        for (int n : {1, 7, 8, 9, 16, 17, 31, 33, 67}) {
            const std::vector<uint8_t> src = premultiplied_pixels(n, uint32_t(n) * 3 + solid[2]);
            std::vector<uint8_t> expected(size_t(n) * 3 + 1);
            for (int i = 0; i < n; ++i) std::memcpy(&expected[size_t(i) * 3], solid, 3);
            {
                ScopedSimdLevel plain(SimdLevel::NONE);
                dg_over_row_rgba8_rgb8(expected.data(), src.data(), n);
            }
            for (SimdLevel level : levels_here()) {
                ScopedSimdLevel forced(level);
                // Leftovers from another row in the bytes, and one past the row kept.
                std::vector<uint8_t> got(size_t(n) * 3 + 1, 0x5a);
                got.back() = expected.back() = 0xa5;
                dg_over_solid_row_rgba8_rgb8(got.data(), src.data(), n, solid);
                EXPECT_EQ(got, expected) << "level " << int(level) << " width " << n << " colour " << int(solid[0])
                                         << "," << int(solid[1]) << "," << int(solid[2]);
            }
        }
    }
}

TEST(SimdLevels, ReduceByTwoMatchesThePlainLoopAtEveryLevel) {
    for (int w : {8, 9, 16, 19, 33, 70}) {
        const int h = 5, dw = (w + 1) / 2, dh = (h + 1) / 2;
        DGImage src(DG_RGBA8, nullptr, w, h);
        dgt::fill_bytes(src, uint32_t(w));
        std::vector<uint8_t> expected;
        for (SimdLevel level : levels_here()) {
            ScopedSimdLevel forced(level);
            DGImage dst(DG_RGBA8, nullptr, dw, dh);
            ASSERT_EQ(src.reduceBy(1, dst.bitmap(), 0), 1);
            const uint8_t* b = dst.record().data;
            const std::vector<uint8_t> got(b, b + dst.record().size_bytes);
            if (level == SimdLevel::NONE) expected = got;
            else EXPECT_EQ(got, expected) << "level " << int(level) << " width " << w;
        }
    }
}

// The smooth affine loops draw each row's inside span with the wide loop and
// the edges and the footprint's fringe with the plain sampler: maps turned,
// mirrored, reaching past every edge and lying wholly inside or outside give
// the same bytes at every level, drawn and composited.
TEST(SimdLevels, SmoothAffineMatchesThePlainLoopAtEveryLevel) {
    struct Map {
        const char* what;
        double p[6];  // lower-left, upper-left, upper-right corners of the source
    };
    const Map maps[] = {
        {"turned and shrunk", {9.3, 2.1, 4.2, 25.7, 31.8, 30.1}},
        {"enlarged past every edge", {-12.5, -9.25, -12.5, 51.5, 63.75, 51.5}},
        {"mirrored", {44.6, 3.3, 44.6, 33.9, 2.2, 33.9}},
        {"upside down and turned", {40.1, 36.2, 45.3, 1.7, 3.9, -4.4}},
        {"steep", {20.0, -5.0, 2.0, 44.0, 28.0, 47.0}},
        {"wholly inside", {-60.0, -50.0, -60.0, 90.0, 110.0, 90.0}},
        {"wholly outside", {70.0, 60.0, 70.0, 80.0, 90.0, 80.0}},
        // Shifts by fractions of a pixel (every sample of a row shares its
        // weights), among them no fraction across or none down.
        {"shifted by fractions", {5.3, 4.6, 5.3, 27.6, 42.3, 27.6}},
        {"shifted by a fraction down", {5.0, 4.7, 5.0, 27.7, 42.0, 27.7}},
        {"shifted by a fraction across", {5.8, 4.0, 5.8, 27.0, 42.8, 27.0}},
        {"shifted by fractions past the edges", {-3.45, -2.2, -3.45, 20.8, 33.55, 20.8}},
        {"shifted by fractions and mirrored", {42.3, 4.6, 42.3, 27.6, 5.3, 27.6}},
    };
    for (int sw : {1, 2, 37}) {
        const int sh = sw == 37 ? 23 : 3;
        DGImage src(DG_RGBA8, nullptr, sw, sh);
        dgt::fill_premultiplied(src, uint32_t(sw));
        for (const Map& m : maps) {
            for (bool composite : {false, true}) {
                std::vector<uint8_t> expected;
                for (SimdLevel level : levels_here()) {
                    ScopedSimdLevel forced(level);
                    DGImage dst(DG_RGBA8, nullptr, 50, 40);
                    dgt::fill_premultiplied(dst, 99);
                    dst.bitmap().set_filtered(true);
                    const double* p = m.p;
                    if (composite) src.compositeAffine(p[0], p[1], p[2], p[3], p[4], p[5], dst.bitmap());
                    else src.drawAffine(p[0], p[1], p[2], p[3], p[4], p[5], dst.bitmap());
                    const std::vector<uint8_t> got = dgt::bytes_of(dst);
                    if (level == SimdLevel::NONE) expected = got;
                    else EXPECT_EQ(got, expected) << m.what << " source " << sw << " level " << int(level)
                                                  << (composite ? " composited" : " drawn");
                }
            }
        }
    }
}

// Line rasters composited with their literal runs laid over by the wide loops:
// tables of any words (0, transparent with colour, opaque, anything; some blocks
// all 0 or all opaque) whose last block is cut short so that some literal runs
// reach colours the table lacks, literal runs long and short, cut by source
// windows and clips, over any destination bytes. Every placed form gives the
// same bytes at every level.
TEST(SimdLevels, RunLengthLinesMatchThePlainLoopAtEveryLevel) {
    dgt::Bytes rnd(2024);
    for (int trial = 0; trial < 120; ++trial) {
        const int w = 1 + rnd.below(90), h = 1 + rnd.below(5);
        rlt::Block block;
        const int colours = 256 + rnd.below(600);  // index 256 on; the block of 512 or 768 may be short
        // Some blocks of one kind, so that whole vectors of a run are clear or opaque.
        int block_kind[4];
        for (int& k : block_kind) k = rnd.below(3) == 0 ? 2 * rnd.below(2) : -1;
        for (int i = 0; i < colours; ++i) {
            const uint32_t r = rnd.next();
            const int kind = block_kind[(i + 1) >> 8] >= 0 ? block_kind[(i + 1) >> 8] : rnd.below(6);
            block.colours.push_back(kind == 0   ? 0u
                                    : kind == 1 ? r & 0x00FFFFFFu
                                    : kind == 2 ? r | 0xFF000000u
                                    : kind == 3 ? rlt::premultiplied_word(r)
                                                : r);
        }
        block.bgra = rnd.below(2) == 0;
        for (int row = 0; row < h; ++row) {
            std::vector<uint32_t> words;
            for (int x = 0; x < w;) {
                const int n = std::min(w - x, 1 + rnd.below(rnd.below(3) == 0 ? 70 : 12));
                const uint32_t high = static_cast<uint32_t>(rnd.below(colours / 256 + 2)) << 8;
                if (rnd.below(3) != 0) {
                    std::vector<uint32_t> indices;
                    for (int k = 0; k < n; ++k) indices.push_back(high | static_cast<uint32_t>(rnd.below(256)));
                    const std::vector<uint32_t> run = rlt::line_literal(indices);
                    words.insert(words.end(), run.begin(), run.end());
                } else {
                    words.push_back(rlt::line_fill(static_cast<uint32_t>(n), high | static_cast<uint32_t>(rnd.below(256))));
                }
                x += n;
            }
            block.rows.push_back(words);
        }
        const bool window = rnd.below(2) == 0;
        const int sx = rnd.below(w), sw = 1 + rnd.below(w - sx);
        const int dw = 1 + rnd.below(100), dh = 1 + rnd.below(7);
        const int x = rnd.below(dw + w) - w + 1, y = rnd.below(dh + h) - h + 1;
        const int dst_type = rnd.below(2) == 0 ? DG_RGBA8 : DG_BGRA8;
        const int kind = rnd.below(3);  // drawAt, compositeAt, compositeAt replace
        const uint32_t background = rnd.next();
        std::vector<uint8_t> expected;
        for (SimdLevel level : levels_here()) {
            ScopedSimdLevel forced(level);
            rlt::RunImage runs(DG_RUNS_LINE, w, h, block.words());  // afresh: drawing converts the table
            if (window) runs.image->set_source_rect(sx, 0, sw, h);
            DGImage dst(dst_type, nullptr, dw, dh);
            dgt::fill_bytes(dst, background);
            if (kind == 0) runs.image->drawAt(x, y, dst.bitmap());
            else runs.image->compositeAt(x, y, dst.bitmap(), kind == 2);
            const std::vector<uint8_t> got = dgt::bytes_of(dst);
            if (level == SimdLevel::NONE) expected = got;
            else ASSERT_EQ(got, expected) << "trial " << trial << " level " << int(level) << " kind " << kind;
        }
    }
}

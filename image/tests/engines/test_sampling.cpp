#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "DGImage.h"
#include "DGOpEngine.h"
#include "DGSampling.h"
#include "DGTables.h"
#include "dg_test_support.h"

namespace {

constexpr int64_t kOne = 65536;

int64_t fixed(double pixels) { return static_cast<int64_t>(std::llround(pixels * 65536.0)); }

std::unique_ptr<DGOpEngine> prepared(DGImage& image) {
    std::unique_ptr<DGOpEngine> e = image.make_pixel_engine();
    e->prepare();
    return e;
}

// A 4 x 4 RGBA8 image whose pixel (x, row) is (10 x + row, 0, 0, 200).
void fill_ramp(DGImage& image) {
    for (int row = 0; row < image.height(); ++row)
        for (int x = 0; x < image.width(); ++x) dgt::set_rgba(image, x, row, uint8_t(10 * x + row), 0, 0, 200);
}

}  // namespace

TEST(DGFilterTables, WeightsAreBilinearAreasThatSumToOne) {
    const DGFilterWeights* f = dg_filter_weights();
    const DGIntFilterWeights* i = dg_int_filter_weights();
    const DGFilterWeights& centre = f[64 * 128 + 64];
    EXPECT_EQ(centre.self, 1.0f);
    EXPECT_EQ(centre.x, 0.0f);
    EXPECT_EQ(centre.y, 0.0f);
    EXPECT_EQ(centre.diagonal, 0.0f);
    EXPECT_EQ(i[64 * 128 + 64].self, 32768);
    const DGFilterWeights& corner = f[0];
    EXPECT_EQ(corner.self, 0.25f);
    EXPECT_EQ(corner.x, 0.25f);
    EXPECT_EQ(corner.y, 0.25f);
    EXPECT_EQ(corner.diagonal, 0.25f);
    EXPECT_EQ(i[0].self, 8192);
    // A quarter of a pixel left of the centre: three quarters self, a quarter towards the left.
    EXPECT_FLOAT_EQ(f[64 * 128 + 32].self, 0.75f);
    EXPECT_FLOAT_EQ(f[64 * 128 + 32].x, 0.25f);
    for (int k = 0; k < 128 * 128; ++k) {
        ASSERT_NEAR(f[k].self + f[k].x + f[k].y + f[k].diagonal, 1.0f, 1e-6f) << k;
        ASSERT_NEAR(i[k].self + i[k].x + i[k].y + i[k].diagonal, 32768, 2) << k;
    }
    // The neighbours lie towards the sample: left and up in the first half, right and down in the second.
    const auto& signs = dg_sign_table();
    EXPECT_EQ(signs[0][0].dx, -1);
    EXPECT_EQ(signs[0][0].dy, -1);
    EXPECT_EQ(signs[1][1].dx, 1);
    EXPECT_EQ(signs[1][1].dy, 1);
}

TEST(DGDitherTables, LevelsFollowTheThresholdMatrix) {
    const uint32_t* D = dg_dither_table();
    const uint32_t* S = dg_scaled_dither_table();
    for (int q = 0; q < 8; ++q)
        for (int p = 0; p < 8; ++p) {
            const int threshold = dg_dither_thresholds[q & 3][p & 3];
            SCOPED_TRACE(testing::Message() << q << "," << p);
            EXPECT_EQ(dg_dither(D, q, p, 0), 0);
            EXPECT_EQ(D[(q * 8 + p) * 256 + 255], 31u);
            EXPECT_EQ(D[(q * 8 + p) * 256 + 4], threshold < 8 ? 1u : 0u);
            EXPECT_EQ(D[(q * 8 + p) * 256 + 132], threshold < 8 ? 17u : 16u);
            for (int v = 248; v < 256; ++v) EXPECT_EQ(D[(q * 8 + p) * 256 + v], 31u);
            // Phases 4 to 7 repeat 0 to 3.
            for (int v = 0; v < 256; ++v) ASSERT_EQ(D[(q * 8 + p) * 256 + v], D[((q & 3) * 8 + (p & 3)) * 256 + v]);
            EXPECT_EQ(S[(q * 8 + p) * 256 + 0], 0u);
            EXPECT_EQ(S[(q * 8 + p) * 256 + 8], 1u);
            EXPECT_EQ(S[(q * 8 + p) * 256 + 9], threshold == 0 ? 2u : 1u);
            EXPECT_EQ(S[(q * 8 + p) * 256 + 255], 31u);
        }
    const uint32_t* grey = dg_grey_table();
    EXPECT_EQ(grey[0], 0xFF000000u);
    EXPECT_EQ(grey[0x80], 0xFF808080u);
    EXPECT_EQ(grey[255], 0xFFFFFFFFu);
}

TEST(DGAffineSetup, StepsAndStartOfTheInverseMap) {
    struct Case {
        const char* what;
        double p[6];
        int W, H, x_start, y_start, cw, ch;
        bool valid, inside;
        int64_t u, v, du, dv, dur, dvr;
    } cases[] = {
        {"identity", {0, 0, 0, 8, 16, 8}, 16, 8, 0, 0, 16, 8, true, true, 32768, 32768, kOne, 0, 0, kOne},
        {"scaled by two", {0, 0, 0, 16, 32, 16}, 16, 8, 0, 0, 32, 16, true, true, 16384, 16384, 32768, 0, 0, 32768},
        {"area larger than the image", {0, 0, 0, 8, 16, 8}, 16, 8, -1, -1, 18, 10, true, false, -32768, -32768,
         kOne, 0, 0, kOne},
        // Flipped upside down: one row down is one source row up.
        {"flipped", {0, 8, 0, 0, 8, 0}, 8, 8, 0, 0, 8, 8, true, true, 32768, 7 * kOne + 32768, kOne, 0, 0, -kOne},
        // Turned a quarter (x, y) -> (8 - y, x): a destination column is a source row.
        {"quarter turn", {8, 0, 0, 0, 0, 8}, 8, 8, 0, 0, 8, 8, true, true, 7 * kOne, 0, 0, kOne, -kOne, 0},
        {"collinear corners", {0, 0, 1, 1, 2, 2}, 8, 8, 0, 0, 8, 8, false, false, 0, 0, 0, 0, 0, 0},
        {"empty source", {0, 0, 0, 8, 16, 8}, 0, 8, 0, 0, 16, 8, false, false, 0, 0, 0, 0, 0, 0},
        {"far too small to step", {0, 0, 0, 1e-9, 1e-9, 1e-9}, 16, 8, 0, 0, 1, 1, false, false, 0, 0, 0, 0, 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DGAffineSetup s =
            dg_affine_setup(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], c.W, c.H, c.x_start, c.y_start, c.cw, c.ch);
        EXPECT_EQ(s.valid, c.valid);
        if (!c.valid) continue;
        EXPECT_EQ(s.all_inside, c.inside);
        EXPECT_EQ(s.du, c.du);
        EXPECT_EQ(s.dv, c.dv);
        EXPECT_EQ(s.dur, c.dur);
        EXPECT_EQ(s.dvr, c.dvr);
        EXPECT_EQ(s.u, c.u);
        EXPECT_EQ(s.v, c.v);
    }
}

TEST(DGScaledSetup, NearestSourceColumnsAndRows) {
    struct Case {
        double x, w;
        int source, offset, count;
        std::vector<int> expected;
    } cases[] = {
        {0, 8, 4, 0, 8, {0, 0, 1, 1, 2, 2, 3, 3}},  // twice the size: 2 x 2 blocks
        {0, 4, 8, 0, 4, {1, 3, 5, 7}},              // half the size: every other column, from 1
        {0, 8, 4, 3, 3, {1, 2, 2}},                 // cut at the left: the offset shifts the columns
        // x + w exactly halfway: the last column would be one past the source; kept at its edge.
        {0.5, 20, 10, 0, 20, {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        const DGScaledSetup s = dg_scaled_setup(c.x, 0, c.w, c.w, c.source, c.source);
        EXPECT_EQ(dg_scaled_columns(s, c.offset, c.count, 0, c.source - 1), c.expected);
    }
    // Rows count from the top: fy = (y + h) - R(y + h).
    const DGScaledSetup s = dg_scaled_setup(0, 0, 8, 8, 4, 4);
    EXPECT_EQ(dg_scaled_rows(s, 0, 8, 0, 3), (std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3}));
    // A source rectangle of columns 2 to 5, drawn at half size: its offset (1) scaled in.
    const DGScaledSetup r = dg_scaled_setup(0, 0, 2, 2, 4, 4);
    EXPECT_EQ(dg_scaled_columns(r, 1, 2, 2, 5), (std::vector<int>{3, 5}));
    EXPECT_EQ(dg_scaled_columns(r, 0, 2, 2, 5), (std::vector<int>{2, 3}));  // held inside the rectangle
}

TEST(DGFloatSampler, InteriorBorderAndOutside) {
    DGImage image(DG_RGBA8, nullptr, 4, 4);
    fill_ramp(image);
    std::unique_ptr<DGOpEngine> e = prepared(image);
    DGPixelF out;
    // At a pixel centre the sample is the pixel.
    ASSERT_TRUE(dg_sample_bilinear_f(*e, fixed(2.5), fixed(1.5), out));
    EXPECT_EQ(out, (DGPixelF{21, 0, 0, 200}));
    // Half a pixel off: the average of two columns.
    ASSERT_TRUE(dg_sample_bilinear_f(*e, fixed(2.0), fixed(1.5), out));
    EXPECT_FLOAT_EQ(out.r, 16.0f);
    EXPECT_FLOAT_EQ(out.a, 200.0f);
    // Half the footprint outside (left edge of column 0): half the alpha, colour faded alike.
    ASSERT_TRUE(dg_sample_bilinear_f(*e, 0, fixed(1.5), out));
    EXPECT_FLOAT_EQ(out.a, 100.0f);
    EXPECT_FLOAT_EQ(out.r, 0.5f);
    // Just beyond the right edge, on a row boundary: a quarter of the footprint inside.
    ASSERT_TRUE(dg_sample_bilinear_f(*e, fixed(4.0), fixed(2.0), out));
    EXPECT_FLOAT_EQ(out.a, 50.0f);
    // At the outer corner only the diagonal pixel is inside, and it is not counted.
    ASSERT_TRUE(dg_sample_bilinear_f(*e, fixed(4.0), fixed(4.0), out));
    EXPECT_EQ(out.a, 0.0f);
    // A pixel beyond the ring around the image gives nothing.
    EXPECT_FALSE(dg_sample_bilinear_f(*e, fixed(-1.5), fixed(1.5), out));
    EXPECT_FALSE(dg_sample_bilinear_f(*e, fixed(1.5), fixed(5.5), out));
    // Wildly far positions neither crash nor produce a value.
    EXPECT_FALSE(dg_sample_bilinear_f(*e, INT64_MAX / 4, INT64_MIN / 4, out));
}

TEST(DGIntegerSampler, BorderRenormalisesInteriorUsesFixedWeights) {
    DGImage image(DG_RGBA8, nullptr, 4, 4);
    fill_ramp(image);
    dgt::set_rgba(image, 0, 1, 200, 0, 0, 200);
    dgt::set_rgba(image, 0, 0, 100, 0, 0, 200);
    std::unique_ptr<DGOpEngine> e = prepared(image);
    uint8_t out[4] = {};
    // A quarter into the first column, a quarter into row 1: the x-neighbour lies
    // outside, so self (9/16) and the y-neighbour (3/16) are divided by their sum.
    ASSERT_TRUE(dg_bilinear_sample_8(*e, fixed(0.25), fixed(1.25), out));
    EXPECT_EQ(out[0], 175);  // 0.75 * 200 + 0.25 * 100
    EXPECT_EQ(out[3], 200);  // edges keep their alpha
    // The float sampler fades the same footprint instead.
    DGPixelF f;
    ASSERT_TRUE(dg_sample_bilinear_f(*e, fixed(0.25), fixed(1.25), f));
    EXPECT_FLOAT_EQ(f.a, 150.0f);
    // Interior: a half-pixel shift averages the pair.
    ASSERT_TRUE(dg_bilinear_sample_8(*e, fixed(2.0), fixed(2.5), out));
    EXPECT_EQ(out[0], 17);  // (12 + 22) / 2
    EXPECT_FALSE(dg_bilinear_sample_8(*e, fixed(-2.0), fixed(2.5), out));

    // Composite: the filtered value over the destination by its alpha.
    uint8_t dst[4] = {255, 255, 255, 255};
    dg_bilinear_composite_8(*e, fixed(2.5), fixed(2.5), dst);
    const uint8_t* T = dg_product_table();
    EXPECT_EQ(dst[0], 22 + dg_product(T, 200, 255));
    EXPECT_EQ(dst[3], 200 + dg_product(T, 200, 255));
    // Fully outside the footprint: the destination stays.
    uint8_t keep[4] = {1, 2, 3, 4};
    dg_bilinear_composite_8(*e, fixed(-5), fixed(-5), keep);
    EXPECT_EQ(keep[0], 1);
    EXPECT_EQ(keep[3], 4);
}

TEST(DGIntegerSampler, CompositeOfAnOpaqueTypeBlendsTheBorderByCoverage) {
    DGImage image(DG_GREY8, nullptr, 4, 4);
    std::memset(image.record().data, 200, 16);
    std::unique_ptr<DGOpEngine> e = prepared(image);
    uint8_t dst = 100;
    // Left edge of column 0: half the footprint inside.
    dg_bilinear_composite_8(*e, 0, fixed(1.5), &dst);
    EXPECT_EQ(dst, dg_product(dg_product_table(), 127, 100) + 100);
}

TEST(DGBoxAverage, DividesByTheWholeBlock) {
    DGImage image(DG_RGBA8, nullptr, 6, 6);
    for (int row = 0; row < 6; ++row)
        for (int x = 0; x < 6; ++x) dgt::set_rgba(image, x, row, 90, 9, 0, 180);
    std::unique_ptr<DGOpEngine> e = prepared(image);
    DGPixel p;
    ASSERT_TRUE(dg_box_average(*e, 2, 2, 3, p));
    EXPECT_EQ(p, (DGPixel{90, 9, 0, 180}));
    // One column of the 3 x 3 block outside: six pixels, still divided by 9.
    ASSERT_TRUE(dg_box_average(*e, 0, 2, 3, p));
    EXPECT_EQ(p, (DGPixel{60, 6, 0, 120}));
    EXPECT_FALSE(dg_box_average(*e, -5, 2, 3, p));
    // Sides above 9 are taken as 9 (at the corner: 5 x 5 of 81 inside).
    ASSERT_TRUE(dg_box_average(*e, 0, 0, 20, p));
    EXPECT_EQ(p.a, 180 * 25 / 81);
    uint8_t bytes[4];
    ASSERT_TRUE(dg_box_average_8(*e, 0, 2, 3, bytes));
    EXPECT_EQ(bytes[0], 60);
    EXPECT_EQ(bytes[3], 120);
}

TEST(DGReductionKernels, BandsAndRows) {
    // reduceBy 1 of a 3 x 3 grey image: a full band (rows 0-1) and a short band (row 2).
    const uint8_t src[9] = {10, 20, 30, 40, 50, 60, 70, 80, 91};
    uint8_t band[2], shortband[2];
    dg_reduce_band(src, 3, 3, 1, 1, band);
    EXPECT_EQ(band[0], (10 + 20 + 40 + 50) >> 2);
    EXPECT_EQ(band[1], (30 + 60) >> 1);  // odd last column: its two vertical samples
    dg_reduce_short_band(src + 6, 3, 3, 1, 1, 1, shortband);
    EXPECT_EQ(shortband[0], (70 + 80) >> 1);
    EXPECT_EQ(shortband[1], 91);  // odd last pixel copied
    // By 4 with two channels and a partial last block of 1 column.
    std::vector<uint8_t> wide(4 * 5 * 2);
    for (size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<uint8_t>(i % 2 ? 100 : 4 * (i / 2 % 5));
    uint8_t out[4];
    dg_reduce_band(wide.data(), 5, 10, 2, 2, out);
    EXPECT_EQ(out[0], (4 * (0 + 4 + 8 + 12)) >> 4);  // the sum of 16 samples >> 4
    EXPECT_EQ(out[1], 100);
    EXPECT_EQ(out[2], 16);  // the last column averaged over its 4 rows
    EXPECT_EQ(out[3], 100);

    const uint8_t rows3[6] = {0, 100, 200, 10, 20, 30};  // 3 rows of 2 bytes
    uint8_t halved[4];
    dg_halve_rows(rows3, 3, 2, halved);
    EXPECT_EQ(halved[0], 100);
    EXPECT_EQ(halved[1], 55);
    EXPECT_EQ(halved[2], 20);  // odd last row copied
    EXPECT_EQ(halved[3], 30);
    // Smoothing: each byte with its right neighbour; the last pixel has none and takes itself.
    const uint8_t two_rows[8] = {0, 40, 80, 120, 4, 44, 84, 124};
    uint8_t smooth[4];
    dg_smooth_rows_by_two(two_rows, 2, 4, 1, smooth);
    EXPECT_EQ(smooth[0], (0 + 40 + 4 + 44) >> 2);
    EXPECT_EQ(smooth[3], (120 + 120 + 124 + 124) >> 2);
    const uint8_t one_row[4] = {0, 40, 80, 120};
    dg_smooth_rows_by_two(one_row, 1, 4, 1, smooth);
    EXPECT_EQ(smooth[0], 20);
    EXPECT_EQ(smooth[3], 120);
}

// Bands of random bytes against each block's sum worked out directly: blocks
// of every size the column sums take and the largest, partial last blocks,
// rows wider than one chunk of columns, padded strides.
TEST(DGReductionKernels, BandsMatchTheirBlockSums) {
    std::mt19937 rng(7);
    struct Case {
        int pixels, channels, k;
    };
    const Case cases[] = {{1, 4, 1}, {7, 4, 1}, {1100, 4, 1}, {1027, 4, 2}, {33, 3, 2}, {301, 4, 3},
                          {9, 1, 3}, {37, 2, 4}, {260, 4, 4}, {300, 4, 8}, {5, 4, 8}, {3, 1, 9}};
    for (const Case& c : cases) {
        const int B = 1 << c.k, stride = c.pixels * c.channels + 5;
        std::vector<uint8_t> src(static_cast<size_t>(stride) * B);
        for (uint8_t& b : src) b = static_cast<uint8_t>(rng() % 3 == 0 ? 255 : rng() % 256);
        const int blocks = (c.pixels + B - 1) / B;
        std::vector<uint8_t> want(static_cast<size_t>(blocks) * c.channels), got(want.size() + 1, 0xAB);
        for (int b = 0; b < blocks; ++b) {
            const int columns = std::min(B, c.pixels - b * B);
            for (int ch = 0; ch < c.channels; ++ch) {
                int64_t sum = 0;
                for (int r = 0; r < B; ++r)
                    for (int i = 0; i < columns; ++i)
                        sum += src[static_cast<size_t>(r) * stride + (b * B + i) * c.channels + ch];
                want[static_cast<size_t>(b * c.channels + ch)] =
                    static_cast<uint8_t>(columns == B ? sum >> (2 * c.k) : (sum >> c.k) / columns);
            }
        }
        dg_reduce_band(src.data(), c.pixels, stride, c.channels, c.k, got.data());
        EXPECT_EQ(got.back(), 0xAB) << c.pixels << " pixels by 2^" << c.k;
        got.pop_back();
        EXPECT_EQ(got, want) << c.pixels << " pixels of " << c.channels << " channels by 2^" << c.k;
    }
}

TEST(DGColourTableSwap, ExchangesRedAndBlueOnceAndRecordsTheOrder) {
    uint32_t table[4] = {3u, 0x44332211u, 0x88776655u, 0xDEADBEEFu};
    EXPECT_TRUE(dg_swap_colour_table(table, 4, true));
    EXPECT_EQ(table[0], 0x80000003u);
    EXPECT_EQ(table[1], 0x44112233u);
    EXPECT_EQ(table[2], 0x88556677u);
    EXPECT_EQ(table[3], 0xDEADBEEFu);  // beyond the count
    EXPECT_TRUE(dg_swap_colour_table(table, 4, true));  // already in that order
    EXPECT_EQ(table[1], 0x44112233u);
    EXPECT_FALSE(dg_swap_colour_table(table, 4, false));
    EXPECT_EQ(table[0], 3u);
    EXPECT_EQ(table[1], 0x44332211u);
    // A count larger than the table is held to the words available.
    uint32_t short_table[2] = {1000u, 0x00FF0000u};
    dg_swap_colour_table(short_table, 2, true);
    EXPECT_EQ(short_table[1], 0x000000FFu);
}

TEST(DGColourTableSwap, TheTableIsFoundByItsByteOffsetInsideTheBlock) {
    // Two rows, the offset word, then a table of three words.
    alignas(4) uint8_t block[32] = {};
    const uint32_t words[8] = {0, 0, 12, 3u, 0x11u, 0x22u, 0, 0};
    std::memcpy(block, words, sizeof words);
    DGImageRecord r;
    r.data = block;
    r.height = 2;
    r.size_bytes = 32;
    size_t available = 0;
    uint32_t* table = dg_run_colour_table(r, available);
    ASSERT_EQ(table, reinterpret_cast<uint32_t*>(block + 12));
    EXPECT_EQ(available, 5u);
    EXPECT_EQ(table[1], 0x11u);
    for (uint32_t bad : {30u, 13u, 1000u}) {
        std::memcpy(block + 8, &bad, 4);
        EXPECT_EQ(dg_run_colour_table(r, available), nullptr) << bad;
        EXPECT_EQ(available, 0u);
    }
    r.height = 8;  // the offset word itself beyond the block
    EXPECT_EQ(dg_run_colour_table(r, available), nullptr);
}

// Mixing, matte effects, edge blending and difference mattes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PixOpDifferenceMatte.h"
#include "PixOpEdgeBlend.h"
#include "PixOpMatteEffects.h"
#include "PixOpMix.h"
#include "QORPixmap.h"
#include "pixmap_samples.h"
#include "pixmap_test_support.h"

namespace {

using pixsamples::fill;
using pixsamples::get;
using pixsamples::make;
using pixsamples::put;
using pixsamples::samples;

class NoPixels : public QORPixmapLoader {
public:
    bool load(QORPixmap*, bool, int, bool, bool) override { return false; }
};

}  // namespace

TEST(PixOpMix, FactorsAtBothDepths) {
    struct Case {
        uint32_t type;
        double t;
        int d, s, expected;
    } cases[] = {
        {QORPixmap::RGBA8, 0.0, 100, 200, 100},   {QORPixmap::RGBA8, 1.0, 100, 200, 200},
        // c = ceil(127.5) = 128: round(128 x 100 / 255) + round(127 x 200 / 255).
        {QORPixmap::RGBA8, 0.5, 100, 200, 150},
        {QORPixmap::RGBA16, 0.0, 1000, 3000, 1000}, {QORPixmap::RGBA16, 1.0, 1000, 3000, 3000},
        // c = 32768: 32767 x 3000 / 65535 + 32768 x 1000 / 65535, each truncated.
        {QORPixmap::RGBA16, 0.5, 1000, 3000, 1999},
        // Outside 0..1 the factor is held to the range.
        {QORPixmap::RGBA8, 2.0, 100, 200, 200},   {QORPixmap::RGBA16, -3.0, 1000, 3000, 1000},
    };
    for (const Case& c : cases) {
        auto dst = make(3, 2, c.type, std::vector<int>(24, c.d));
        auto operand = make(3, 2, c.type, std::vector<int>(24, c.s));
        PixOpMix mix(c.t, operand.get());
        ASSERT_TRUE(mix.apply_in_place(dst.get())) << c.type << " t " << c.t;
        EXPECT_EQ(samples(*dst), std::vector<int>(24, c.expected)) << c.type << " t " << c.t;
    }
    EXPECT_EQ(PixOpMix::destination_weight(0.5, 65535), 32768u);
}

TEST(PixOpMix, RefusesOtherTypesAndSmallerOperands) {
    auto dst = make(3, 2, QORPixmap::RGBA8, std::vector<int>(24, 10));
    auto rgb = make(3, 2, QORPixmap::RGB8, std::vector<int>(18, 20));
    auto small = make(3, 1, QORPixmap::RGBA8, std::vector<int>(12, 20));
    auto wide = make(3, 2, QORPixmap::RGBA16, std::vector<int>(24, 20));
    std::string err = stderr_of([&] { EXPECT_FALSE(PixOpMix(0.5, rgb.get()).apply_in_place(dst.get())); });
    EXPECT_TRUE(contains(err, "Unsupported image type.\n")) << err;
    stderr_of([&] {
        EXPECT_FALSE(PixOpMix(0.5, wide.get()).apply_in_place(dst.get()));
        EXPECT_FALSE(PixOpMix(0.5, small.get()).apply_in_place(dst.get()));
    });
    EXPECT_EQ(samples(*dst), std::vector<int>(24, 10));
    // The copy default of apply leaves the pixmap and returns the mixed copy.
    std::unique_ptr<QORPixmap> mixed(PixOpMix(1.0, wide.get()).apply(wide.get()));
    ASSERT_TRUE(mixed);
    EXPECT_EQ(samples(*mixed), std::vector<int>(24, 20));
}

TEST(PixOpMatteEffects, MatteLaidInsideTheDestinationsShape) {
    // Pixels: both opaque -> the matte's colour; destination clear -> unchanged;
    // matte clear -> unchanged; destination alpha 128 with matte alpha 255:
    // (m x 128 + d x 0) / 255.
    auto dst = make(4, 1, QORPixmap::RGBA8, {10, 20, 30, 255, 0, 0, 0, 0, 40, 50, 60, 255, 64, 64, 64, 128});
    auto matte = make(4, 1, QORPixmap::RGBA8, {200, 100, 50, 255, 9, 9, 9, 255, 7, 7, 7, 0, 255, 0, 100, 255});
    ASSERT_TRUE(PixOpMatteEffects(matte.get()).apply(dst.get()));
    EXPECT_EQ(samples(*dst),
              (std::vector<int>{200, 100, 50, 255, 0, 0, 0, 0, 40, 50, 60, 255, 128, 0, 50, 128}));

    // 16 bits: half-covered matte over an opaque destination.
    auto d16 = make(1, 1, QORPixmap::RGBA16, {10000, 20000, 30000, 65535});
    auto m16 = make(1, 1, QORPixmap::RGBA16, {30000, 0, 15000, 32768});
    ASSERT_TRUE(PixOpMatteEffects(m16.get()).apply(d16.get()));
    // (m x 65535 + d x 32767) / 65535.
    EXPECT_EQ(samples(*d16), (std::vector<int>{34999, 9999, 29999, 65535}));

    // An 8-bit matte over a 16-bit destination: as the matte widened first (each sample x 257).
    const std::vector<int> under16 = {10000, 20000, 30000, 65535, 0, 0, 0, 0, 5000, 6000, 7000, 40000,
                                      65535, 1, 2, 65535, 9, 8, 7, 6};
    const std::vector<int> matte8 = {200, 100, 50, 255, 9, 9, 9, 255, 255, 0, 100, 128, 3, 2, 1, 0, 7, 7, 7, 1};
    std::vector<int> widened;
    for (int v : matte8) widened.push_back(v * 257);
    auto direct = make(5, 1, QORPixmap::RGBA16, under16), converted = make(5, 1, QORPixmap::RGBA16, under16);
    auto narrow = make(5, 1, QORPixmap::RGBA8, matte8), wide_matte = make(5, 1, QORPixmap::RGBA16, widened);
    ASSERT_TRUE(PixOpMatteEffects(narrow.get()).apply(direct.get()));
    ASSERT_TRUE(PixOpMatteEffects(wide_matte.get()).apply(converted.get()));
    EXPECT_EQ(samples(*direct), samples(*converted));
    EXPECT_NE(samples(*direct), under16);

    auto other_size = make(3, 1, QORPixmap::RGBA8, std::vector<int>(12, 1));
    auto rgb = make(4, 1, QORPixmap::RGB8, std::vector<int>(12, 1));
    auto sixteen = make(4, 1, QORPixmap::RGBA16, std::vector<int>(16, 1));
    const std::string err = stderr_of([&] {
        EXPECT_FALSE(PixOpMatteEffects(other_size.get()).apply(dst.get()));
        EXPECT_FALSE(PixOpMatteEffects(rgb.get()).apply(dst.get()));
        EXPECT_FALSE(PixOpMatteEffects(nullptr).apply(dst.get()));
        EXPECT_FALSE(PixOpMatteEffects(sixteen.get()).apply(dst.get())) << "a 16-bit matte over 8 bits";
    });
    EXPECT_TRUE(contains(err, "Invalid image types.\n")) << err;
}

// A long row, with runs of clear matte of every length about the four pixels
// looked at together, gives what each pixel laid alone gives.
TEST(PixOpMatteEffects, ARowGivesWhatItsPixelsGiveAlone) {
    const int w = 23;
    std::vector<int> under, over;
    for (int x = 0; x < w; ++x) {
        under.insert(under.end(), {x * 11 % 256, 200 - x, x * 3, x % 5 == 0 ? 0 : 255 - x});
        const bool clear = (x >= 1 && x < 6) || (x >= 9 && x < 13) || x >= 19;
        over.insert(over.end(), {255 - x, x * 7, 100, clear ? 0 : 128 + x});
    }
    auto dst = make(w, 1, QORPixmap::RGBA8, under);
    auto matte = make(w, 1, QORPixmap::RGBA8, over);
    ASSERT_TRUE(PixOpMatteEffects(matte.get()).apply(dst.get()));
    std::vector<int> alone;
    for (int x = 0; x < w; ++x) {
        auto d = make(1, 1, QORPixmap::RGBA8, std::vector<int>(under.begin() + 4 * x, under.begin() + 4 * x + 4));
        auto m = make(1, 1, QORPixmap::RGBA8, std::vector<int>(over.begin() + 4 * x, over.begin() + 4 * x + 4));
        ASSERT_TRUE(PixOpMatteEffects(m.get()).apply(d.get()));
        for (int v : samples(*d)) alone.push_back(v);
    }
    EXPECT_EQ(samples(*dst), alone);
    EXPECT_NE(samples(*dst), under);
}

TEST(PixOpEdgeBlend, BlendsOnlyTwoColourCornerAndDiagonalPatterns) {
    const int C = 10, O = 250, X = 90;
    struct Case {
        const char* what;
        std::vector<int> grey;  // 3 x 3, every byte of a pixel the same value
        int centre;
    } cases[] = {
        {"single colour", {C, C, C, C, C, C, C, C, C}, C},
        // Up-left, up and left differ: pattern 47, weight 512: (512 x 250 + 3584 x 10) >> 12.
        {"corner", {O, O, C, O, C, C, C, C, C}, 40},
        // The whole row above and the left differ: pattern 15, weight 1024.
        {"row and side", {O, O, O, O, C, C, C, C, C}, 70},
        {"three colours", {O, X, C, O, C, C, C, C, C}, C},
        {"other pattern", {O, C, C, C, C, C, C, C, C}, C},
    };
    for (const Case& c : cases) {
        std::vector<int> bytes;
        for (int v : c.grey) bytes.insert(bytes.end(), 4, v);
        auto img = make(3, 3, QORPixmap::RGBA8, bytes);
        PixOpEdgeBlend op;
        ASSERT_TRUE(op.apply_in_place(img.get())) << c.what;
        std::vector<int> expected = bytes;
        for (int k = 0; k < 4; ++k) expected[16 + k] = c.centre;
        EXPECT_EQ(samples(*img), expected) << c.what;  // border pixels never change
    }

    auto grey = make(3, 3, QORPixmap::GREY8, std::vector<int>(9, 1));
    const std::string err = stderr_of([&] { EXPECT_FALSE(PixOpEdgeBlend().apply_in_place(grey.get())); });
    EXPECT_TRUE(contains(err, "Program error - unsupported image type.\n")) << err;
}

// Over a larger picture (flat areas, staircase and diagonal edges between two
// colours, a speckled patch) each pixel becomes what its own 3 x 3
// neighbourhood, blended alone, makes of its centre: blends across the
// picture never see each other's results.
TEST(PixOpEdgeBlend, EachPixelIsDecidedOnItsUntouchedNeighbours) {
    constexpr int W = 37, H = 19;
    const int A = 20, B = 200, D = 120;
    auto colour = [&](int x, int y) {
        if (x > 26 && y > 10) return (x * 7 + y * 13) % 3 == 0 ? D : A;  // speckled
        if (y < 4) return A;                                               // flat
        return x + 2 * y < 30 ? B : (x - y) % 9 == 0 ? D : A;             // staircase and lines
    };
    std::vector<int> bytes;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int k = 0; k < 4; ++k) bytes.push_back((colour(x, y) + 11 * k) & 255);
    auto img = make(W, H, QORPixmap::RGBA8, bytes);
    ASSERT_TRUE(PixOpEdgeBlend().apply_in_place(img.get()));
    const std::vector<int> got = samples(*img);
    int changed = 0;
    for (int y = 1; y < H - 1; ++y)
        for (int x = 1; x < W - 1; ++x) {
            std::vector<int> window;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    for (int k = 0; k < 4; ++k) window.push_back(bytes[(size_t(y + dy) * W + x + dx) * 4 + k]);
            auto alone = make(3, 3, QORPixmap::RGBA8, window);
            ASSERT_TRUE(PixOpEdgeBlend().apply_in_place(alone.get()));
            const std::vector<int> want = samples(*alone);
            for (int k = 0; k < 4; ++k) {
                const int at = (y * W + x) * 4 + k;
                ASSERT_EQ(got[size_t(at)], want[size_t(16 + k)]) << x << "," << y;
                changed += got[size_t(at)] != bytes[size_t(at)];
            }
        }
    EXPECT_GT(changed, 20);
    for (int x = 0; x < W; ++x)
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(got[size_t(x * 4 + k)], bytes[size_t(x * 4 + k)]);
            EXPECT_EQ(got[size_t(((H - 1) * W + x) * 4 + k)], bytes[size_t(((H - 1) * W + x) * 4 + k)]);
        }
}

TEST(PixOpEdgeBlend, PatternClassesHoldTheirMirrorImages) {
    // Bits from the top: up-left, up, up-right, left, right, down-left, down, down-right.
    auto mirror_lr = [](unsigned p) {
        const int map[8] = {2, 1, 0, 4, 3, 7, 6, 5};
        unsigned out = 0;
        for (int i = 0; i < 8; ++i)
            if (p & (0x80u >> i)) out |= 0x80u >> map[i];
        return out;
    };
    auto mirror_tb = [](unsigned p) {
        const int map[8] = {5, 6, 7, 3, 4, 0, 1, 2};
        unsigned out = 0;
        for (int i = 0; i < 8; ++i)
            if (p & (0x80u >> i)) out |= 0x80u >> map[i];
        return out;
    };
    int blended = 0;
    for (unsigned p = 0; p < 256; ++p) {
        const int cls = PixOpEdgeBlend::pattern_class(uint8_t(p));
        blended += cls != 0;
        EXPECT_EQ(PixOpEdgeBlend::pattern_class(uint8_t(mirror_lr(p))), cls) << p;
        EXPECT_EQ(PixOpEdgeBlend::pattern_class(uint8_t(mirror_tb(p))), cls) << p;
    }
    EXPECT_EQ(blended, 12);
}

TEST(PixOpDifferenceMatte, ThresholdRulesAtBothDepths) {
    auto first = make(2, 1, QORPixmap::RGBA8, {100, 110, 120, 200, 50, 60, 70, 255});
    // Identical images: a lower threshold of 1 copies the first with its alpha;
    // 0 takes the middle rule: opaque, average colour.
    for (int lower : {1, 0}) {
        auto out = make(2, 1, QORPixmap::RGBA8, std::vector<int>(8, 7));
        ASSERT_TRUE(PixOpDifferenceMatte(lower, 10).apply(out.get(), first.get(), first.get()));
        EXPECT_EQ(samples(*out), lower ? samples(*first)
                                       : (std::vector<int>{100, 110, 120, 255, 50, 60, 70, 255}))
            << lower;
    }

    // d = 2 x 4^2 + 0 + 0 = 32 with L = 6, U = 600 (thresholds 1 and 10):
    // v = 255 - (32 x 255 - 6 x 255) / 594 = 244; colour (a + b) x v / 510.
    // The second pixel differs by 100 in red: transparent.
    auto second = make(2, 1, QORPixmap::RGB8, {104, 110, 120, 150, 60, 70});
    auto out = make(2, 1, QORPixmap::RGBA8, std::vector<int>(8, 7));
    ASSERT_TRUE(PixOpDifferenceMatte(1, 10).apply(out.get(), first.get(), second.get()));
    EXPECT_EQ(samples(*out), (std::vector<int>{97, 105, 114, 244, 0, 0, 0, 0}));

    // 16 bits, grey and alpha: difference 2048 -> (2048^2 >> 8) >> 8 = 64; L = 1, U = 100;
    // v = 65535 - ((63 >> 3) x 65535 / 99) x 8 = 28471; colour (a + b) x v / 131070.
    auto g1 = make(1, 1, QORPixmap::GREY_ALPHA16, {10000, 65535});
    auto g2 = make(1, 1, QORPixmap::GREY16, {12048});
    auto g_out = make(1, 1, QORPixmap::GREY_ALPHA16, {1, 1});
    ASSERT_TRUE(PixOpDifferenceMatte(1, 10).apply(g_out.get(), g1.get(), g2.get()));
    EXPECT_EQ(samples(*g_out), (std::vector<int>{4789, 28471}));
}

TEST(PixOpDifferenceMatte, RefusesWhatItCannotRead) {
    auto rgba = make(2, 2, QORPixmap::RGBA8, std::vector<int>(16, 1));
    auto small = make(1, 2, QORPixmap::RGBA8, std::vector<int>(8, 1));
    auto grey = make(2, 2, QORPixmap::GREY8, std::vector<int>(4, 1));
    auto rgb_out = make(2, 2, QORPixmap::RGB8, std::vector<int>(12, 1));
    auto wide = make(2, 2, QORPixmap::RGBA16, std::vector<int>(16, 1));
    QORPixmap lazy(new NoPixels, false, nullptr, 0, false, false);
    struct Case {
        const char* what;
        int lower, upper;
        QORPixmap *out, *a, *b;
    } cases[] = {
        {"lower not below upper", 5, 5, rgba.get(), rgba.get(), rgba.get()},
        {"three-sample output", 1, 5, rgb_out.get(), rgba.get(), rgba.get()},
        {"second smaller", 1, 5, rgba.get(), rgba.get(), small.get()},
        {"grey into colour output", 1, 5, rgba.get(), grey.get(), rgba.get()},
        {"other depth", 1, 5, rgba.get(), wide.get(), rgba.get()},
        {"not loaded", 1, 5, rgba.get(), &lazy, rgba.get()},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(PixOpDifferenceMatte(c.lower, c.upper).apply(c.out, c.a, c.b)) << c.what;
        EXPECT_EQ(samples(*c.out), std::vector<int>(size_t(4) * c.out->samples_per_pixel(), 1)) << c.what;
    }
}

// The typed pixel rows: the product table, fills, the compositing rules,
// masks, blends, thresholds, the factories and the kind checks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "PixelRows.h"
#include "pixmap_test_support.h"

namespace {

using Row = std::unique_ptr<QORPixelRow>;

// The row is a view on the caller's vector: it does not own the samples, so the vector must
// outlive it and must not be resized meanwhile. The width is the element count over samples, so 8
// values of 4 samples make 2 pixels.
Row row16(int samples, std::vector<uint16_t>& buffer, bool premultiplied = true) {
    Row r(new_pixelrow(2, samples, static_cast<uint32_t>(buffer.size() / samples),
                       reinterpret_cast<unsigned char*>(buffer.data())));
    // Only the layouts of 2 and 4 samples have alpha, and the premultiplied flag means something
    // just for them.
    if (samples == 2 || samples == 4) r->set_premultiplied(premultiplied);
    return r;
}

// Same as row16 for bytes. The premultiplied argument has no effect for 1 and 3 samples.
Row row8(int samples, std::vector<uint8_t>& buffer, bool premultiplied = true) {
    Row r(new_pixelrow(1, samples, static_cast<uint32_t>(buffer.size() / samples), buffer.data()));
    if (samples == 2 || samples == 4) r->set_premultiplied(premultiplied);
    return r;
}

TEST(ProductTable, EveryEntryIsTheRoundedProduct) {
    const uint8_t* t = product_table();
    // Two calls must give the same address, so callers may keep the pointer.
    ASSERT_EQ(t, product_table());
    // Index is x in the high byte, y in the low one. Adding 127 before dividing rounds to the
    // nearest: 128 * 117 = 14976, plus 127 is 15103, and / 255 gives 59 where plain truncation
    // would give 58.
    for (uint32_t x = 0; x < 256; ++x)
        for (uint32_t y = 0; y < 256; ++y) ASSERT_EQ(t[x << 8 | y], (x * y + 127) / 255) << x << " " << y;
    // Full and zero factors must be exact, or an opaque or transparent pixel would drift a little
    // at each compositing.
    for (uint32_t y = 0; y < 256; ++y) {
        EXPECT_EQ(t[255 << 8 | y], y);
        EXPECT_EQ(t[y], 0);
    }
}

// Premultiplied over of every source alpha onto every destination sample, the
// source colour and the destination alpha varied with them: d' = c + P(d, 255 - a).
TEST(PixelRowOver8, EveryAlphaAndSampleFollowsTheProductTable) {
    const uint8_t* t = product_table();
    std::vector<uint8_t> dst(65536 * 4), src(65536 * 4), expected(65536 * 4);
    // The pixel number itself carries the pair under test: source alpha in the high byte,
    // destination sample in the low one, so 65536 pixels cover all pairs.
    for (uint32_t i = 0; i < 65536; ++i) {
        const uint32_t a = i >> 8, d = i & 255;
        // For a = 128, d = 10 this is 4746 % 129 = 102. A colour no larger than its alpha keeps c
        // + P(d, 255 - a) within 255, so the expected value never wraps when narrowed to a byte.
        const uint32_t c = (a * 37 + d) % (a + 1);  // any colour up to alpha
        // Runs from 255 down to 128. Past d = 170 the first destination sample is larger than its
        // alpha; the rule is still expected to hold sample by sample.
        const uint32_t A = 255 - d / 2;
        const uint8_t s[4] = {uint8_t(c), uint8_t(a - c), uint8_t(a / 2), uint8_t(a)};
        const uint8_t p[4] = {uint8_t(d), uint8_t(d / 3), uint8_t(std::min(d, A)), uint8_t(A)};
        for (int k = 0; k < 4; ++k) {
            src[i * 4 + k] = s[k];
            dst[i * 4 + k] = p[k];
            uint32_t r = s[k] + t[p[k] << 8 | (255 - a)];
            // The formula agrees here: with a = 0 the source samples are all 0 and P(d, 255) is d.
            if (a == 0) r = p[k];
            expected[i * 4 + k] = static_cast<uint8_t>(r);
        }
    }
    // Whole, and in spans of 7 so that every pixel also goes through the tail loop.
    std::vector<uint8_t> pieces = dst;
    Row d = row8(4, dst), s = row8(4, src), q = row8(4, pieces);
    d->composite(*s);
    // Source and destination are read at the same position, so s is not shifted with the span.
    // 65536 is 7 * 9362 + 2, so the last span runs 5 pixels past the end and relies on being
    // clipped.
    for (uint32_t from = 0; from < 65536; from += 7) q->composite(from, from + 7, *s);
    for (uint32_t i = 0; i < 65536 * 4; ++i) ASSERT_EQ(dst[i], expected[i]) << "pixel " << i / 4 << " sample " << i % 4;
    for (uint32_t i = 0; i < 65536 * 4; ++i) ASSERT_EQ(pieces[i], expected[i]) << "pixel " << i / 4 << " sample " << i % 4;
}

// Unlike the 8-bit rows, which round through the table, the 16-bit rule truncates its division, so
// the expected values must truncate as well.
TEST(PixelRowOver16, PremultipliedOverFollowsTheFormula) {
    // The fixed seed gives the same pixels in each run, so a failure can be repeated.
    std::mt19937 rng(7);
    const uint32_t n = 4096;
    std::vector<uint16_t> dst(n * 4), src(n * 4), expected(n * 4);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t a = rng() % 65536, A = rng() % 65536;
        // Random 16-bit alphas would seldom hit the ends, so they are forced. The order matters
        // where the steps meet: pixel 77 is a multiple of 7 and 11 and ends up opaque.
        if (i % 7 == 0) a = 0;
        if (i % 11 == 0) a = 65535;
        if (i % 13 == 0) A = 0;
        for (int k = 0; k < 4; ++k) {
            // The colours are drawn from 0 to their alpha, which makes both pixels properly
            // premultiplied and keeps the sum below within 65535.
            const uint32_t s = k == 3 ? a : rng() % (a + 1);
            const uint32_t d = k == 3 ? A : rng() % (A + 1);
            src[i * 4 + k] = uint16_t(s);
            dst[i * 4 + k] = uint16_t(d);
            // The largest product, 65535 * 65535, still fits in 32 unsigned bits.
            uint32_t r = s + d * (65535 - a) / 65535;
            if (A == 0) r = s;
            if (a == 0) r = d;
            expected[i * 4 + k] = uint16_t(r);
        }
    }
    std::vector<uint16_t> pieces = dst;
    Row d = row16(4, dst), s = row16(4, src), q = row16(4, pieces);
    d->composite(*s);
    // Short spans must give the same result as the whole row. 4096 is 3 * 1365 + 1, so the last
    // span also reaches 2 pixels past the end.
    for (uint32_t from = 0; from < n; from += 3) q->composite(from, from + 3, *s);
    EXPECT_EQ(dst, expected);
    EXPECT_EQ(pieces, expected);
}

TEST(PixelRowClear, WhiteWithoutAlphaTransparentWithIt) {
    for (int bytes : {1, 2}) {
        for (int samples = 1; samples <= 4; ++samples) {
            // 0x5A is neither of the wanted values, so a byte that clear() skips shows up.
            std::vector<uint8_t> buffer(5 * samples * bytes, 0x5A);
            Row r(new_pixelrow(bytes, samples, 5, buffer.data()));
            r->clear();
            const uint8_t want = (samples == 2 || samples == 4) ? 0x00 : 0xFF;
            for (uint8_t b : buffer) ASSERT_EQ(b, want) << bytes << " " << samples;
        }
    }
}

TEST(PixelRowFill, LayoutsTakeHighBytesAndGrey) {
    // 0x12FF tells the two ways of narrowing apart: taking the high byte gives 0x12, rounding
    // would give 0x13.
    const RGBAPixel16 colour(0x12FF, 0x3456, 0x789A, 0xBCDE);
    std::vector<uint8_t> rgba8(8), rgb8(6), xa8(4), x8(2);
    row8(4, rgba8)->fill(colour);
    row8(3, rgb8)->fill(colour);
    row8(2, xa8)->fill(colour);
    row8(1, x8)->fill(colour);
    EXPECT_EQ(rgba8, (std::vector<uint8_t>{0x12, 0x34, 0x78, 0xBC, 0x12, 0x34, 0x78, 0xBC}));
    EXPECT_EQ(rgb8, (std::vector<uint8_t>{0x12, 0x34, 0x78, 0x12, 0x34, 0x78}));
    // The grey is worked out from the full 16-bit colour and narrowed afterwards, while alpha is
    // carried over beside it unmixed.
    const uint32_t grey16 = grey16_of(0x12FF, 0x3456, 0x789A);
    EXPECT_EQ(xa8, (std::vector<uint8_t>{uint8_t(grey16 >> 8), 0xBC, uint8_t(grey16 >> 8), 0xBC}));
    EXPECT_EQ(x8[1], grey16 >> 8);

    std::vector<uint16_t> rgba16(8), xa16(4);
    row16(4, rgba16)->fill(colour);
    row16(2, xa16)->fill(colour);
    // Indices 4 and 7 are red and alpha of the second pixel, so the pattern is shown to repeat.
    EXPECT_EQ(rgba16[4], 0x12FF);
    EXPECT_EQ(rgba16[7], 0xBCDE);
    EXPECT_EQ(xa16, (std::vector<uint16_t>{uint16_t(grey16), 0xBCDE, uint16_t(grey16), 0xBCDE}));

    // A pattern of equal bytes (one byte fill) and one of unequal words.
    std::vector<uint16_t> same(9);
    // The colour's alpha is 0 and the row is filled all the same: fill stores samples and does no
    // mixing.
    row16(3, same)->fill(RGBAPixel16(0x0101, 0x0101, 0x0101, 0));
    EXPECT_EQ(same, std::vector<uint16_t>(9, 0x0101));
}

// The weights are 5, 9 and 2 sixteenths, truncated: 65535 * 5 / 16 = 20479 for red. The 8-bit grey
// is the high byte of that, 20479 >> 8 = 79.
TEST(PixelRowGrey, PureColoursGiveTheirWeights) {
    struct Case {
        RGBAPixel16 colour;
        uint16_t grey16;
        uint8_t grey8;
    };
    const Case cases[] = {
        {{65535, 0, 0, 65535}, 20479, 79},
        {{0, 65535, 0, 65535}, 36863, 143},
        {{0, 0, 65535, 65535}, 8191, 31},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> g16(1);
        std::vector<uint8_t> g8(1);
        row16(1, g16)->fill(c.colour);
        row8(1, g8)->fill(c.colour);
        EXPECT_EQ(g16[0], c.grey16);
        EXPECT_EQ(g8[0], c.grey8);
    }
}

TEST(PixelRowComposite, ColourAtOnePixelByTheStraightRule) {
    struct Case {
        std::vector<uint16_t> before;
        RGBAPixel16 colour;
        std::vector<uint16_t> after;
    };
    // Half red on opaque green: red 65535 * 32768 / 65535 = 32768, green 65535 * 32767 / 65535 =
    // 32767. White at 32768 on black at 32768: alpha is 32768 + 16383 = 49151, and the colour
    // 65535 * 32768 / 49151 = 43690, since the sum is divided by the new alpha.
    const Case cases[] = {
        // Alpha 0 changes nothing; alpha M replaces whatever was there.
        {{1, 2, 3, 400}, {65535, 0, 0, 0}, {1, 2, 3, 400}},
        {{1, 2, 3, 400}, {9, 8, 7, 65535}, {9, 8, 7, 65535}},
        // Transparent destination takes the colour; opaque mixes by alpha.
        {{1, 2, 3, 0}, {9, 8, 7, 100}, {9, 8, 7, 100}},
        {{0, 65535, 0, 65535}, {65535, 0, 0, 32768}, {32768, 32767, 0, 65535}},
        // Straight over: alpha a + A (M - a) / M, colour weighted.
        {{0, 0, 0, 32768}, {65535, 65535, 65535, 32768}, {43690, 43690, 43690, 49151}},
        // White over white stays white even where truncation pushes past M.
        {{65535, 65535, 65535, 2}, {65535, 65535, 65535, 1}, {65535, 65535, 65535, 2}},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> px = c.before;
        // The row is marked straight, which selects the rule under test; px is a copy because the
        // row writes into its buffer.
        row16(4, px, false)->composite(0, c.colour);
        EXPECT_EQ(px, c.after) << px[0] << " " << px[1] << " " << px[2] << " " << px[3];
    }
    // Only the given pixel, and never one past the end.
    std::vector<uint16_t> two(8, 0);
    // The row is 1 pixel wide over memory for 2, so a write past its end would land in the second
    // pixel and be seen.
    Row r(new_pixelrow(2, 4, 1, reinterpret_cast<unsigned char*>(two.data())));
    r->composite(1, RGBAPixel16(5, 5, 5, 65535));
    r->composite(0, RGBAPixel16(5, 5, 5, 65535));
    EXPECT_EQ(two, (std::vector<uint16_t>{5, 5, 5, 65535, 0, 0, 0, 0}));
}

TEST(PixelRowComposite, ColourOverASpanWithoutAlpha) {
    std::vector<uint8_t> rgb = {0, 0, 0, 200, 200, 200, 10, 20, 30};
    Row r = row8(3, rgb);
    // The end of a span is exclusive, so the third pixel stays. Alpha 0x8000 counts as 128: red
    // 200 moves to 255 by P(128, 55) = 28 and becomes 228, green 200 moves to 0 by P(128, 200) =
    // 100 and becomes 100.
    r->composite(0, 2, RGBAPixel16(0xFF00, 0, 0, 0x8000));  // mix by 128
    EXPECT_EQ(rgb, (std::vector<uint8_t>{128, 0, 0, 228, 100, 100, 10, 20, 30}));
    // Full alpha replaces the pixels with the high bytes 1, 2, 3 without mixing.
    r->composite(1, 3, RGBAPixel16(0x0100, 0x0200, 0x0300, 0xFFFF));
    EXPECT_EQ(rgb, (std::vector<uint8_t>{128, 0, 0, 1, 2, 3, 1, 2, 3}));
}

TEST(PixelRowComposite, RampStepsAfterEveryPixel) {
    std::vector<uint16_t> px(4 * 4, 0);
    // Over 4 steps red grows by 100 and alpha by 65535 / 4 = 16383, so pixel k is drawn with k
    // times these.
    RGBARamp16 ramp(RGBAPixel16(0, 0, 0, 0), RGBAPixel16(400, 0, 0, 65535 * 4 / 4), 4);
    row16(4, px)->composite(0, 4, ramp);
    // The first pixel had alpha 0 and was left, but the ramp still stepped.
    EXPECT_EQ(px[0], 0);
    // Alpha of the first pixel, which stays transparent.
    EXPECT_EQ(px[3], 0);
    // The transparent destination takes the ramp's red as it is, 100, not scaled by its alpha of
    // 16383.
    EXPECT_EQ(px[4], 100);
    EXPECT_EQ(px[7], 16383);
    EXPECT_EQ(px[12], 300);
    // The caller's own ramp is advanced, once per pixel, so a following span could go on from
    // where this one stopped.
    EXPECT_EQ(ramp.current.red, 400);
}

TEST(PixelRowComposite, StraightDestinationUnpremultipliesTheSource) {
    std::vector<uint8_t> dst = {10, 10, 10, 255, 0, 0, 0, 0, 9, 9, 9, 99};
    std::vector<uint8_t> src = {64, 0, 0, 128, 64, 0, 0, 128, 1, 1, 1, 0};
    // The source's 64 at alpha 128 is the straight colour 64 * 255 / 128 = 127. The first pixel
    // becomes 10 + 59 = 69, the transparent second takes 127 with alpha 128, and the third has
    // source alpha 0 and is left alone, whatever its colour samples hold. The temporary source row
    // lives until the end of the statement, long enough for the call.
    row8(4, dst, false)->composite(*row8(4, src));
    // Opaque destination mixes towards the straight colour 127 by 128.
    EXPECT_EQ(dst[0], 10 + product_table()[128 << 8 | 117]);
    EXPECT_EQ(dst[3], 255);
    EXPECT_EQ((std::vector<uint8_t>(dst.begin() + 4, dst.begin() + 8)), (std::vector<uint8_t>{127, 0, 0, 128}));
    EXPECT_EQ((std::vector<uint8_t>(dst.begin() + 8, dst.end())), (std::vector<uint8_t>{9, 9, 9, 99}));
}

TEST(PixelRowComposite, GreyAndRGBDestinationsTakeThePremultipliedSource) {
    std::vector<uint16_t> src = {65535, 0, 0, 65535, 0, 32768, 0, 32768};
    std::vector<uint16_t> grey = {1000, 1000};
    row16(1, grey)->composite(*row16(4, src));
    EXPECT_EQ(grey[0], 20479);
    // The premultiplied green already carries its alpha, so it is only weighted: 9 * 32768 >> 4 =
    // 18432. The old grey adds 1000 * 32767 / 65535 = 499, in all 18931.
    EXPECT_EQ(grey[1], (9u * 32768 >> 4) + 1000u * 32767 / 65535);
    std::vector<uint16_t> rgb = {7, 7, 7, 65535, 65535, 65535};
    row16(3, rgb)->composite(*row16(4, src));
    // In the second pixel green is 32768 + 32767 = 65535, while red and blue keep just the
    // destination's share, 32767.
    EXPECT_EQ(rgb, (std::vector<uint16_t>{65535, 0, 0, 32767, 65535, 32767}));
}

TEST(PixelRowPremultiply, MultipliesOnceAndSetsTheFlag) {
    std::vector<uint16_t> px = {65535, 32768, 0, 32768, 100, 100, 100, 65535};
    std::vector<uint8_t> p8 = {200, 100, 51, 128};
    Row r = row16(4, px, false), r8 = row8(4, p8, false);
    r->premultiply();
    // The second call must see the flag and do nothing; multiplying again would turn the 8-bit
    // 200, already 100, into 50.
    r->premultiply();
    r8->premultiply();
    r8->premultiply();
    EXPECT_TRUE(r->is_premultiplied());
    EXPECT_EQ(px, (std::vector<uint16_t>{32768, 16384, 0, 32768, 100, 100, 100, 65535}));
    // The 8-bit row rounds: 51 * 128 / 255 = 25.6 gives 26. The 16-bit row truncates: 32768 *
    // 32768 / 65535 = 16384.25 gives 16384.
    EXPECT_EQ(p8, (std::vector<uint8_t>{100, 50, 26, 128}));
}

TEST(PixelRowMasked, MaskExtremesAndEffectiveAlpha) {
    const RGBAPixel16 colour(65535, 0, 0, 65535);
    std::vector<uint16_t> base = {0, 65535, 0, 65535, 0, 65535, 0, 65535};
    std::vector<uint16_t> zeros(2, 0), full(2, 65535), half = {32768, 0};
    struct Case {
        // A pointer, because the cases are const while row16 needs a vector it may write to.
        std::vector<uint16_t>* mask;
        bool invert;
        std::vector<uint16_t> after;
    };
    // The mask scales the colour's alpha: 65535 * 32768 / 65535 = 32768 gives red 32768 over green
    // 32767. Inverted, the mask is 65535 - 32768 = 32767 and the two swap; the second pixel's 0
    // then counts as full and the colour replaces it.
    const Case cases[] = {
        {&zeros, false, base},
        {&full, true, base},
        {&full, false, {65535, 0, 0, 65535, 65535, 0, 0, 65535}},
        {&half, false, {32768, 32767, 0, 65535, 0, 65535, 0, 65535}},
        {&half, true, {32767, 32768, 0, 65535, 65535, 0, 0, 65535}},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> px = base;
        row16(4, px)->composite_masked(0, 2, colour, *row16(1, *c.mask), c.invert);
        EXPECT_EQ(px, c.after) << px[0] << " " << px[1] << " " << px[4] << " " << px[5];
    }
}

TEST(PixelRowMasked, FullMaskOfARowActsAsCompositeOnStraightRows) {
    std::mt19937 rng(3);
    const uint32_t n = 512;
    std::vector<uint8_t> src(n * 4), dst(n * 3), mask(n, 255);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t a = static_cast<uint8_t>(i % 5 == 0 ? 255 : rng() % 256);
        // Colours up to the alpha keep the source a valid premultiplied row.
        for (int k = 0; k < 3; ++k) src[i * 4 + k] = static_cast<uint8_t>(rng() % (a + 1));
        src[i * 4 + 3] = a;
        for (int k = 0; k < 3; ++k) dst[i * 3 + k] = static_cast<uint8_t>(rng());
    }
    std::vector<uint8_t> plain = dst, masked = dst;
    row8(3, plain)->composite(*row8(4, src));
    row8(3, masked)->composite_masked(0, n, *row8(4, src), *row8(1, mask), false);
    EXPECT_EQ(plain, masked);

    std::vector<uint8_t> straight(n * 4), straight_masked;
    // Straight colours need no bound by their alpha, so any bytes will do.
    for (uint32_t i = 0; i < n * 4; ++i) straight[i] = static_cast<uint8_t>(rng());
    straight_masked = straight;
    row8(4, straight, false)->composite(*row8(4, src));
    // This row is marked premultiplied, the one above straight, and the results must match:
    // compositing a row through a mask uses the straight rule whatever the destination's flag
    // says.
    row8(4, straight_masked, true)->composite_masked(0, n, *row8(4, src), *row8(1, mask), false);
    EXPECT_EQ(straight, straight_masked);
}

TEST(PixelRowMasked, SourceRowThroughAPartMaskTreatsTheDestinationAsStraight) {
    struct Case {
        std::vector<uint16_t> dst, src;
        uint16_t mask;
        std::vector<uint16_t> after;
    };
    // First case: grey 32768 at alpha 32768 is straight 65535, the masked alpha is 32768 * 32768 /
    // 65535 = 16384, and over opaque black that gives 16384. In the second the transparent
    // destination takes the straight 65535 next to alpha 32768.
    const Case cases[] = {
        {{0, 65535}, {32768, 32768}, 32768, {16384, 65535}},  // unpremultiplied white, alpha a m / M
        {{100, 0}, {65535, 65535}, 32768, {65535, 32768}},    // opaque source: alpha m
        {{100, 200}, {65535, 65535}, 0, {100, 200}},
        {{100, 200}, {0, 0}, 65535, {100, 200}},
        {{100, 200}, {500, 65535}, 65535, {500, 65535}},      // full mask, opaque source: copied
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> dst = c.dst, src = c.src, mask = {c.mask};
        row16(2, dst, true)->composite_masked(0, 1, *row16(2, src), *row16(1, mask), false);
        EXPECT_EQ(dst, c.after) << dst[0] << " " << dst[1];
    }
    // Unmasked, a premultiplied grey-and-alpha row takes premultiplied over.
    std::vector<uint16_t> dst = {1000, 40000}, src = {20000, 30000};
    row16(2, dst, true)->composite(*row16(2, src));
    // Grey 20000 + 1000 * 35535 / 65535 = 20542, alpha 30000 + 40000 * 35535 / 65535 = 51689.
    EXPECT_EQ(dst, (std::vector<uint16_t>{20542, 51689}));
}

TEST(PixelRowMasked, RampAdvancesOverMaskedOutPixels) {
    std::vector<uint8_t> px(3 * 4, 0), mask = {0, 255, 0, 255};
    // Red grows by 0x0100 a pixel, so its high byte equals the pixel's index.
    RGBARamp16 ramp(RGBAPixel16(0, 0, 0, 65535), RGBAPixel16(0x0400, 0, 0, 65535), 4);
    row8(3, px)->composite_masked(0, 4, ramp, *row8(1, mask), false);
    // Pixel 3 shows 3. Had the ramp waited on the masked-out pixels 0 and 2, pixel 3 would show 1.
    EXPECT_EQ(px, (std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 0, 0, 0, 3, 0, 0}));
}

TEST(PixelRowMatte, PremultipliedRowsScaleEverySampleStraightOnlyAlpha) {
    std::vector<uint8_t> pre = {200, 100, 50, 200}, straight = pre, mask = {128};
    // With a mask of 128 the premultiplied samples 200, 100, 50, 200 become 100, 50, 25, 100.
    // Colour must shrink along with alpha there, or it would no longer match it.
    row8(4, pre, true)->apply_matte(*row8(1, mask), false);
    row8(4, straight, false)->apply_matte(*row8(1, mask), false);
    const uint8_t* t = product_table();
    EXPECT_EQ(pre, (std::vector<uint8_t>{t[200 << 8 | 128], t[100 << 8 | 128], t[50 << 8 | 128], t[200 << 8 | 128]}));
    EXPECT_EQ(straight, (std::vector<uint8_t>{200, 100, 50, t[200 << 8 | 128]}));
    std::vector<uint8_t> kept = {1, 2, 3, 4};
    // The assignment yields the mask vector itself, now holding 0, so the row is built on the new
    // value.
    row8(4, kept)->apply_matte(*row8(1, mask = {0}), true);  // inverted 0 is M: no change
    EXPECT_EQ(kept, (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(PixelRowBlend, ModesOnStraightAndPremultipliedRows) {
    struct Case {
        int mode;
        double power;
        std::vector<uint8_t> src;  // RGBA
        std::vector<uint8_t> dst;  // RGB
        std::vector<uint8_t> after;
    };
    const Case cases[] = {
        {2, 1.0, {0, 0, 0, 0}, {100, 150, 200}, {100, 150, 200}},       // transparent source
        {4, 1.0, {100, 200, 0, 255}, {100, 100, 100}, {200, 255, 100}},  // add, clamped at M
        {1, 1.0, {255, 0, 0, 255}, {100, 100, 100}, {255, 100, 100}},    // screen
        {2, 1.0, {0, 255, 0, 255}, {100, 100, 100}, {0, 100, 0}},        // multiply
        {3, 1.0, {255, 0, 0, 255}, {100, 100, 100}, {200, 100, 100}},    // brighten
        {4, 0.0, {100, 100, 100, 255}, {1, 2, 3}, {1, 2, 3}},            // no power: nothing
        {7, 1.0, {100, 100, 100, 255}, {1, 2, 3}, {1, 2, 3}},            // no such mode
    };
    for (const Case& c : cases) {
        // Copies, since the rows write into their buffers and the cases are const.
        std::vector<uint8_t> src = c.src, dst = c.dst;
        // The power scales the effect, and 0 turns it off. Adding 200 to 100 stops at 255 instead
        // of wrapping; brighten adds the destination times the source, 100 + 100 * 255 / 255 =
        // 200.
        row8(3, dst)->blend(0, 1, *row8(4, src), c.mode, c.power);
        EXPECT_EQ(dst, c.after) << "mode " << c.mode;
    }
    // A premultiplied destination works on its straight colour: 50 at alpha 0.5
    // is 100, plus 100 is 200, back to 100 at alpha 0.5.
    std::vector<uint16_t> dst = {50 * 257, 0, 0, 32768}, src = {100 * 257, 0, 0, 65535};
    row16(4, dst, true)->blend(0, 1, *row16(4, src), 4, 1.0);
    // The tolerance covers the truncation in going to the straight colour and back.
    EXPECT_NEAR(dst[0], 100 * 257, 2.0);
    // Blending changes colour alone: the opaque source does not raise the destination's alpha.
    EXPECT_EQ(dst[3], 32768);
}

TEST(PixelRowThreshold, LevelRoundsAndClearsOrFillsAlpha) {
    std::vector<uint16_t> px = {100, 100, 100, 32767, 16384, 0, 0, 32768, 5, 5, 5, 65535};
    // 0.5 * 65535 = 32767.5 rounds to 32768, so alpha 32767 is cleared, its colour left in place,
    // while 32768 itself passes. A pixel that passes becomes opaque and its premultiplied colour
    // is made straight: 16384 * 65535 / 32768 = 32767.
    row16(4, px, true)->threshold_alpha(0.5);
    EXPECT_EQ(px, (std::vector<uint16_t>{100, 100, 100, 0, 32767, 0, 0, 65535, 5, 5, 5, 65535}));
    std::vector<uint8_t> p8 = {9, 10, 9, 9};
    row8(2, p8, false)->threshold_alpha(0.04);  // t = 10: 10 stays and becomes 255, straight colour kept
    EXPECT_EQ(p8, (std::vector<uint8_t>{9, 255, 9, 0}));
    std::vector<uint8_t> odd = {1, 2};
    row8(2, odd, false)->threshold_alpha(std::nan(""));  // no threshold rather than undefined
    EXPECT_EQ(odd, (std::vector<uint8_t>{1, 255}));
}

TEST(PixelRowKinds, WrongSourcesAndUnsupportedOperationsReportAndChangeNothing) {
    // Each buffer holds 4 pixels of its layout, so the widths agree and it is the kind of row that
    // is refused.
    std::vector<uint8_t> rgba(16, 7), grey(4, 7), xa(8, 7), rgb(12, 7);
    std::vector<uint16_t> rgba16(16, 7);
    const std::vector<uint8_t> rgba_before = rgba, grey_before = grey, rgb_before = rgb;
    Row r = row8(4, rgba), g = row8(1, grey), a = row8(2, xa), c = row8(3, rgb), w = row16(4, rgba16);
    const struct {
        const char* what;
        std::function<void()> call;
    } calls[] = {
        {"RGBA8 from grey-alpha", [&] { r->composite(0, 4, *a); }},
        {"RGBA8 from RGBA16", [&] { r->composite(0, 4, *w); }},
        {"RGB8 masked from RGBA16", [&] { c->composite_masked(0, 4, *w, *g, false); }},
        {"RGBA8 with an RGBA mask", [&] { r->composite_masked(0, 4, RGBAPixel16(1, 1, 1, 1), *r, false); }},
        {"grey-alpha from RGBA", [&] { a->composite(0, 4, *r); }},
        {"blend from grey-alpha", [&] { r->blend(0, 4, *a, 4, 1.0); }},
        {"grey masked", [&] { g->composite_masked(0, 4, RGBAPixel16(1, 1, 1, 1), *g, false); }},
        {"grey premultiply", [&] { g->premultiply(); }},
        {"RGB threshold", [&] { c->threshold_alpha(0.5); }},
        {"RGB matte", [&] { c->apply_matte(*g, false); }},
        {"grey blend", [&] { g->blend(0, 4, *r, 1, 1.0); }},
        {"copy between layouts", [&] { c->copy(*r); }},
    };
    // The operations are kept as functions so that each runs inside stderr_of and its own message
    // is checked.
    for (const auto& k : calls) {
        const std::string err = stderr_of(k.call);
        EXPECT_TRUE(contains(err, "Program error.\n")) << k.what;
    }
    // Starts true, so the false below can only have come from the call.
    bool flag = true;
    EXPECT_TRUE(contains(stderr_of([&] { flag = c->is_premultiplied(); }), "Program error.\n"));
    EXPECT_FALSE(flag);
    // Compared once after all the calls: a refused operation must stop before its first write.
    EXPECT_EQ(rgba, rgba_before);
    EXPECT_EQ(grey, grey_before);
    EXPECT_EQ(rgb, rgb_before);
}

TEST(PixelRowSpans, ClippedToTheRowsTheyTouch) {
    std::vector<uint8_t> buffer(4 * 6, 0xEE);  // a row of 4 pixels, then guard bytes
    // Source and mask are 8 pixels long, so it is the 4-pixel destination that has to limit the
    // spans.
    std::vector<uint8_t> src(4 * 8, 255), mask(8, 255);
    Row r(new_pixelrow(1, 4, 4, buffer.data()));
    r->composite(0, 8, RGBAPixel16(0, 0, 0, 65535));
    // Starts inside the row and ends far outside: pixels 2 and 3 are written.
    r->composite(2, 100, *row8(4, src));
    r->composite_masked(0, 8, RGBAPixel16(1, 1, 1, 65535), *row8(1, mask), false);
    r->apply_matte(0, 8, *row8(1, mask), true);
    RGBARamp16 ramp(RGBAPixel16(0, 0, 0, 65535), RGBAPixel16(0, 0, 0, 65535), 8);
    // The span begins at the row's last pixel, so one pixel is drawn and the rest of the ramp's
    // range falls outside.
    r->composite(3, 8, ramp);
    r->composite(9, 2, RGBAPixel16(1, 1, 1, 65535));  // reversed: nothing
    for (size_t i = 16; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << i;
    // A source shorter than the span limits it too.
    std::vector<uint8_t> short_src(4 * 2, 255), dst(4 * 4, 0);
    // The source has 2 pixels, so byte 4, in pixel 1, is written and byte 8, the start of pixel 2,
    // is not.
    row8(4, dst)->composite(0, 4, *row8(4, short_src));
    EXPECT_EQ(dst[8], 0);
    EXPECT_EQ(dst[4], 255);
}

TEST(PixelRowCopy, SpanCopiesRawBytes) {
    std::vector<uint8_t> src(6 * 4), dst(6 * 4, 0);
    // Counting from 1 keeps 0 out of the source, so a copied byte cannot be mistaken for an
    // untouched one.
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i + 1);
    row8(4, dst)->copy_span(2, 5, *row8(4, src));
    // Pixels 2 to 4 of 4 bytes are bytes 8 to 19, read from the same place in the source.
    for (size_t i = 0; i < dst.size(); ++i) EXPECT_EQ(dst[i], (i >= 8 && i < 20) ? src[i] : 0) << i;
}

TEST(PixelRowFactory, ClassesOwnershipAndPremultipliedFlag) {
    struct Case {
        int bytes, samples;
        int row_type;
    };
    // The type is samples - 1, plus 4 for 2-byte samples. The last two cases show that the byte
    // counts 3 and 0 fall back to the 8-bit classes.
    const Case cases[] = {{1, 1, 0}, {1, 2, 1}, {1, 3, 2}, {1, 4, 3}, {2, 1, 4}, {2, 2, 5}, {2, 3, 6},
                          {2, 4, 7}, {3, 4, 3}, {0, 1, 0}};
    // Room for the largest view below, 8 pixels of 4 two-byte samples.
    unsigned char memory[64] = {};
    for (const Case& c : cases) {
        // With no memory given the row allocates and owns its own; with memory it is a view and
        // leaves the freeing to the caller.
        Row owned(new_pixelrow(c.bytes, c.samples, 4, nullptr));
        Row view(new_pixelrow(c.bytes, c.samples, 4, memory));
        ASSERT_TRUE(owned && view);
        EXPECT_EQ(owned->row_type(), c.row_type);
        EXPECT_EQ(view->row_type(), c.row_type);
        EXPECT_TRUE(owned->owns_data());
        EXPECT_FALSE(view->owns_data());
        EXPECT_EQ(view->pixel(1), memory + owned->pixel_size());
        const bool alpha = c.samples == 2 || c.samples == 4;
        if (alpha) {
            EXPECT_TRUE(owned->is_premultiplied());
            EXPECT_TRUE(view->is_premultiplied());
        }
    }
    // Rows made this way start out straight, the opposite of new_pixelrow with the same layout, so
    // code that swaps one for the other must set the flag.
    Row plain(new_rgba_pixelrow(2, 3));
    EXPECT_EQ(plain->row_type(), 7);
    EXPECT_FALSE(plain->is_premultiplied());
    EXPECT_EQ(Row(new_rgba_pixelrow(1, 3))->row_type(), 3);
    EXPECT_FALSE(RGBAPixelRow8(3).is_premultiplied());

    QORPixelRow* none = nullptr;
    // Five samples match no layout: the factory reports it and returns null, so a caller with an
    // unchecked sample count must test the result.
    EXPECT_TRUE(contains(stderr_of([&] { none = new_pixelrow(1, 5, 4, nullptr); }), "Program error.\n"));
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(new_pixelrow(2, 0, 4, memory), nullptr);

    // The parent row is gone at the end of this statement, but the span points into memory, which
    // outlives both. Pixel 2 of 8 bytes each starts at byte 16.
    Row span(new_pixelrow_span(*Row(new_pixelrow(2, 4, 8, memory)), 2, 6));
    EXPECT_EQ(span->width(), 4u);
    EXPECT_EQ(span->pixel(0), memory + 16);
    // The span carries the parent's flag, which new_pixelrow had set.
    EXPECT_TRUE(span->is_premultiplied());
    Row past(new_pixelrow_span(*Row(new_pixelrow(2, 4, 8, memory)), 6, 20));
    // The end 20 is cut to the parent's width of 8, leaving pixels 6 and 7.
    EXPECT_EQ(past->width(), 2u);
}

}  // namespace

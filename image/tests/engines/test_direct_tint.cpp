// Tint-mask operation engines: the shade table in both orders, blending and
// replacing by the shades' alpha, and the scaled forms against the same
// operation from an RGBA8 picture of the shades.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "DGTables.h"
#include "direct_test_support.h"

namespace {

using dtest::Guarded;
using Pixel = std::array<uint8_t, 4>;

// Red sits in the low byte and alpha in the top one, so the word is 0xFF0280FF. Alpha 255 makes
// the alpha of a shade simply 255 minus the mask byte, which is what the fourth entry of the
// expected shades shows.
constexpr uint32_t kColour = 255u | 128u << 8 | 2u << 16 | 255u << 24;  // R 255, G 128, B 2, A 255

// Overwrites the start of the raster with the given bytes in one copy, with no regard for row
// ends, so it suits the one-row masks used here. The list must not be longer than the raster. The
// returned reference is the argument itself.
DGImage& mask_of(DGImage& mask, const std::vector<uint8_t>& bytes) {
    std::memcpy(mask.record().data, bytes.data(), bytes.size());
    return mask;
}

// Byte 128 leaves 127/255 of the colour: green 128 becomes 63.75 and rounds to 64, blue 2 becomes
// 0.996 and rounds to 1. Byte 254 leaves 1/255, where green 0.502 still rounds up to 1 and blue
// drops to 0. Bytes 0 and 255 are the two ends, the colour itself and nothing.
TEST(TintEngine, ShadeTableInBothOrders) {
    // Source byte -> shade (R, G, B, A) of the colour (255, 128, 2, 255).
    const std::vector<std::pair<uint8_t, Pixel>> shades = {
        {0, {255, 128, 2, 255}}, {1, {254, 127, 2, 254}}, {128, {127, 64, 1, 127}},
        {254, {1, 1, 0, 1}},     {255, {0, 0, 0, 0}},
    };
    for (const int type : {DG_RGBA8, DG_BGRA8}) {
        SCOPED_TRACE(type);
        DGImage mask(DG_TINT_MASK8, nullptr, int(shades.size()), 1);
        for (size_t i = 0; i < shades.size(); ++i) mask.record().data[i] = shades[i].first;
        mask.bitmap().set_fill_colour(kColour);
        Guarded dst(type, int(shades.size()), 1);
        ASSERT_TRUE(mask.drawAt(0, 0, dst.bitmap()));
        for (size_t i = 0; i < shades.size(); ++i) {
            Pixel want = shades[i].second;
            // The expected shades are written in RGBA order, while a BGRA destination holds blue
            // first, so bytes 0 and 2 change places before the comparison.
            if (type == DG_BGRA8) std::swap(want[0], want[2]);
            EXPECT_EQ(dgt::rgba(dst.image(), int(i), 0), want) << "byte " << int(shades[i].first);
        }
        EXPECT_TRUE(dst.guards_intact());
    }
}

// A later call with another fill colour uses that colour's shades.
TEST(TintEngine, FollowsTheFillColour) {
    // One mask serves both colours. A shade table kept from the first draw would therefore show up
    // in the second pass of the loop.
    DGImage mask(DG_TINT_MASK8, nullptr, 2, 1);
    mask_of(mask, {0, 128});
    DGImage dst(DG_RGBA8, nullptr, 2, 1);
    for (const uint32_t colour : {kColour, 0x80402010u}) {
        mask.bitmap().set_fill_colour(colour);
        mask.drawAt(0, 0, dst.bitmap());
        EXPECT_EQ(dgt::rgba(dst, 0, 0),
                  (Pixel{uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), uint8_t(colour >> 24)}));
    }
    // The destination still holds the last colour, bytes (16, 32, 64, 128). Mask byte 128 scales
    // them by 127/255 to 7.97, 15.9, 31.9 and 63.7, which round to the values expected here.
    EXPECT_EQ(dgt::rgba(dst, 1, 0), (Pixel{8, 16, 32, 64}));
}

TEST(TintEngine, CompositeAndReplaceFollowTheShadeAlpha) {
    const uint8_t* P = dg_product_table();
    // Half-transparent premultiplied colour (100, 60, 20, 128); destination grey 200.
    const uint32_t colour = 100u | 60u << 8 | 20u << 16 | 128u << 24;
    const Pixel d{200, 200, 200, 200};
    // Expected result of blending a premultiplied shade: the shade's byte plus the table entry in
    // the row of the shade's alpha and the column of the destination byte. Alpha 0 returns the
    // destination untouched.
    auto over = [&](const Pixel& s) {
        if (s[3] == 0) return d;
        Pixel r;
        for (int k = 0; k < 4; ++k) r[k] = uint8_t(s[k] + P[s[3] * 256 + d[k]]);
        return r;
    };
    const Pixel full{100, 60, 20, 128}, nothing{0, 0, 0, 0};
    // 127/255 of (100, 60, 20, 128) is (49.8, 29.9, 9.96, 63.7), rounded per byte.
    const Pixel mid{50, 30, 10, 64};  // byte 128 of this colour
    const Pixel opaque{9, 8, 7, 255};
    struct Case {
        const char* what;
        uint32_t colour;
        uint8_t byte;
        Pixel shade;
    } cases[] = {
        {"full colour", colour, 0, full},
        {"faded", colour, 128, mid},
        {"nothing", colour, 255, nothing},
        {"opaque", 9u | 8u << 8 | 7u << 16 | 255u << 24, 0, opaque},
    };
    for (const Case& c : cases)
        for (const bool replace : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (replace ? " replace" : " over"));
            DGImage mask(DG_TINT_MASK8, nullptr, 1, 1);
            mask_of(mask, {c.byte});
            mask.bitmap().set_fill_colour(c.colour);
            DGImage dst(DG_RGBA8, nullptr, 1, 1);
            dgt::set_rgba(dst, 0, 0, d[0], d[1], d[2], d[3]);
            mask.compositeAt(0, 0, dst.bitmap(), replace);
            // Replacing writes the shade as it is, even at partial alpha, but a shade of alpha 0
            // leaves the grey 200 in place. The "nothing" case thus expects the old pixel in both
            // modes.
            const Pixel want = replace ? (c.shade[3] ? c.shade : d) : over(c.shade);
            EXPECT_EQ(dgt::rgba(dst, 0, 0), want);
        }
}

// drawIn, compositeIn and its replace form sample the mask as the generic path
// samples an RGBA8 picture of its shades, at every clipping edge.
TEST(TintEngine, ScaledFormsSampleLikeTheGenericPath) {
    using Op = std::function<void(DGImage&, DGBitmap&, int, int)>;
    // The offsets and sizes are fractional on purpose, so that the choice of source pixel depends
    // on the rounding. The source rectangle is 7 by 4, so 21.7 by 6.2 enlarges it and 4.5 by 3.5
    // shrinks it.
    const std::vector<std::pair<std::string, Op>> ops = {
        {"drawIn", [](DGImage& s, DGBitmap& d, int x, int y) { s.drawIn(x + 0.3, y - 0.4, 21.7, 6.2, d); }},
        {"drawIn down", [](DGImage& s, DGBitmap& d, int x, int y) { s.drawIn(x, y, 4.5, 3.5, d); }},
        {"compositeIn", [](DGImage& s, DGBitmap& d, int x, int y) { s.compositeIn(x - 0.5, y + 0.5, 13, 17, d); }},
        {"compositeInReplace",
         [](DGImage& s, DGBitmap& d, int x, int y) { s.compositeIn(x + 0.5, y + 0.5, 10.2, 5.1, d, true); }},
        {"drawAt", [](DGImage& s, DGBitmap& d, int x, int y) { s.drawAt(x, y, d); }},
        {"compositeAt", [](DGImage& s, DGBitmap& d, int x, int y) { s.compositeAt(x, y, d); }},
    };
    const int W = 9, H = 7;
    for (const int type : {DG_RGBA8, DG_BGRA8})
        for (const auto& [name, op] : ops)
            for (const dtest::Place& at : dtest::edge_placements(19, 13, W, H)) {
                SCOPED_TRACE(name + " into " + std::to_string(type) + " at " + std::to_string(at.x) + "," +
                             std::to_string(at.y));
                DGImage mask(DG_TINT_MASK8, nullptr, W, H);
                dgt::fill_bytes(mask, 3);
                mask.bitmap().set_fill_colour(0xC0806040u);
                mask.set_source_rect(1, 2, 7, 4);
                DGImage picture(DG_RGBA8, nullptr, W, H);
                // The picture needs a shade for all 63 mask pixels, so the mask is drawn whole
                // first. Only then do mask and picture get the same 7 by 4 source rectangle.
                mask.set_source_rect(0, 0, W, H);
                mask.drawAt(0, 0, picture.bitmap());
                mask.set_source_rect(1, 2, 7, 4);
                picture.set_source_rect(1, 2, 7, 4);

                Guarded a(type, 19, 13), b(type, 19, 13);
                dtest::fill_destination(a.image(), 9);
                // Both destinations start from identical bytes, so a later difference can come
                // only from the two draws.
                b.set_bytes(a.bytes());
                op(mask, a.bitmap(), at.x, at.y);
                {
                    // The bypass lasts for this inner block. The mask draw above it has already
                    // gone through the engine, and the next round of the loop finds the engines
                    // active again.
                    DGOpEngineBypass bypass;
                    op(picture, b.bitmap(), at.x, at.y);
                }
                ASSERT_EQ(dtest::first_difference(a.bytes(), b.bytes()), -1);
                ASSERT_TRUE(a.guards_intact());
            }
}

}  // namespace

// Solid-colour operation engines: blending of the colour, the solid grey, the
// dithered 16-bit fills with their phases, agreement with the generic path
// wherever no rule of their own applies, and degenerate affine maps.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "DGOpEngine.h"
#include "DGTables.h"
#include "direct_test_support.h"

namespace {

using dtest::Guarded;

// Checks what solid fills write, against three kinds of expectation: pixels worked out by hand,
// values rebuilt from the luma, product and dither tables, and the output of the generic path. A
// colour is packed with red in the lowest byte and alpha in the highest, and becomes the fill
// colour of a DG_SOLID image before it is drawn. Most tests draw into a guarded destination,
// compare its pixels with the expected ones and then look at the guards. Placement counts y
// upwards while memory rows run downwards, so the expected rows are converted. The last test feeds
// affine maps that must leave the destination as it was, through the image calls and through the
// engine slots.
uint32_t word(int r, int g, int b, int a) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24; }

// The two vectors hold one pixel in the memory order of the destination type, so their length is
// its bytes per pixel: 4, 3 or 1.
struct BlendCase {
    const char* what;
    int type;
    uint32_t colour;
    std::vector<uint8_t> before;  // one destination pixel
    std::vector<uint8_t> after;
};

// Colours are premultiplied: the result is the colour channel plus the part of the destination
// that the alpha leaves. For word(64, 0, 0, 128) over 255 that part is 127, so red gives 64 + 127
// = 191, green and blue 127, and alpha 128 + 127 = 255. The other byte orders show the same
// numbers rearranged. For grey, 64 * 0.2989 = 19.13 is cut to 19, and 127 + 19 = 146.
TEST(SolidEngine, CompositeAtBlendsTheColourInTheDestinationOrder) {
    const BlendCase cases[] = {
        {"alpha 0 leaves RGBA8", DG_RGBA8, word(0, 0, 0, 0), {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"alpha 0 leaves GREY8", DG_GREY8, word(0, 0, 0, 0), {77}, {77}},
        {"alpha 0 leaves RGB8", DG_RGB8, word(0, 0, 0, 0), {9, 8, 7}, {9, 8, 7}},
        {"alpha 255 replaces", DG_RGBA8, word(10, 20, 30, 255), {200, 200, 200, 200}, {10, 20, 30, 255}},
        {"alpha 255 replaces BGRA8", DG_BGRA8, word(10, 20, 30, 255), {200, 200, 200, 200}, {30, 20, 10, 255}},
        {"half red over white", DG_RGBA8, word(64, 0, 0, 128), {255, 255, 255, 255}, {191, 127, 127, 255}},
        {"half red over white BGRA8", DG_BGRA8, word(64, 0, 0, 128), {255, 255, 255, 255}, {127, 127, 191, 255}},
        {"half red over white ABGR8_ALT", DG_ABGR8_ALT, word(64, 0, 0, 128), {255, 255, 255, 255},
         {255, 127, 127, 191}},
        {"half red over white RGB8", DG_RGB8, word(64, 0, 0, 128), {255, 255, 255}, {191, 127, 127}},
        // P[128][255] + trunc(64 * 0.2989)
        {"half red over white GREY8", DG_GREY8, word(64, 0, 0, 128), {255}, {146}},
    };
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(c.what);
        dtest::PlainEngineOnly plain(c.type, DG_SOLID);
        DGImage solid(DG_SOLID, nullptr, 3, 2);
        solid.bitmap().set_fill_colour(c.colour);
        Guarded dst(c.type, 3, 2);
        // Repeating the pixel by modulus lines up only while rows follow each other without
        // padding: three DG_RGB8 pixels take 9 bytes, and the second row must start at byte 9.
        for (size_t i = 0; i < dst.size(); ++i) dst.data()[i] = c.before[i % c.before.size()];
        // The 3 x 2 solid covers the whole destination, so each byte must show the blended value.
        ASSERT_TRUE(solid.compositeAt(0, 0, dst.bitmap()));
        const std::vector<uint8_t> got = dst.bytes();
        for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], c.after[i % c.after.size()]) << "byte " << i;
        EXPECT_TRUE(dst.guards_intact());
    }
}

// Solid grey has no rounding term: white gives 254; blending gives P[A][d] + g.
TEST(SolidEngine, GreyIsTruncatedAndBlendsWithTheProductTable) {
    const DGLumaTables& L = dg_luma_tables();
    const uint8_t* P = dg_product_table();
    // No channel exceeds its alpha, which keeps the product entry plus the grey within a byte. The
    // last colour is black with alpha 1: its grey is 0, so only the product table acts.
    const uint32_t colours[] = {word(255, 255, 255, 255), word(90, 60, 30, 200), word(3, 2, 1, 7), word(0, 0, 0, 1)};
    for (uint32_t colour : colours) {
        SCOPED_TRACE(colour);
        const int a = int(colour >> 24);
        // The three shares are added as doubles and cut once at the end; cutting each share
        // separately could lose more than one level.
        const int g = int(double(L.red[colour & 255]) + L.green[(colour >> 8) & 255] + L.blue[(colour >> 16) & 255]);
        DGImage solid(DG_SOLID, nullptr, 9, 7);
        solid.bitmap().set_fill_colour(colour);
        for (const bool composite : {false, true}) {
            Guarded dst(DG_GREY8, 11, 9);
            dtest::fill_destination(dst.image(), 5);
            const std::vector<uint8_t> before = dst.bytes();
            if (composite) solid.compositeAt(-2, 3, dst.bitmap());
            else solid.drawAt(-2, 3, dst.bitmap());
            const std::vector<uint8_t> after = dst.bytes();
            for (int row = 0; row < 9; ++row)
                for (int x = 0; x < 11; ++x) {
                    const size_t i = size_t(row) * 11 + size_t(x);
                    // Placed at (-2, 3), the 9 x 7 solid loses two columns at the left and one row
                    // at the top: columns 0 to 6 and memory rows 0 to 5 remain. The lower row
                    // bound works out as -1, so it excludes nothing here.
                    const bool in = x < 7 && row < 9 - 3 && row >= 9 - 3 - 7;
                    // drawAt stores the plain grey whatever the alpha is; only compositeAt below
                    // alpha 255 mixes in the old value.
                    const int want = !in ? before[i] : !composite || a == 255 ? g : P[a * 256 + before[i]] + g;
                    ASSERT_EQ(after[i], want) << "x " << x << " row " << row << " composite " << composite;
                }
            EXPECT_TRUE(dst.guards_intact());
        }
    }
    // The DG_RGB8 to DG_GREY8 draw rounds and gives 255 for white, so the two sources differ by
    // one level on the same colour.
    DGImage white(DG_SOLID, nullptr, 1, 1);
    white.bitmap().set_fill_colour(0xFFFFFFFFu);
    DGImage grey(DG_GREY8, nullptr, 1, 1);
    white.drawAt(0, 0, grey.bitmap());
    EXPECT_EQ(grey.record().data[0], 254);
}

// Every form except the grey ones gives the generic path's pixels, at every
// clipping edge, for colours of alpha 0, 255 and between.
TEST(SolidEngine, MatchesGenericPathForColourDestinations) {
    using Op = std::function<void(DGImage&, DGBitmap&, double, double)>;
    // Each form takes the placement as doubles and adds its own offsets, mostly fractional, so
    // that edges fall between pixel borders; the two At forms cut the placement to whole pixels.
    const std::vector<std::pair<std::string, Op>> ops = {
        {"drawAt", [](DGImage& s, DGBitmap& d, double x, double y) { s.drawAt(int(x), int(y), d); }},
        {"drawIn", [](DGImage& s, DGBitmap& d, double x, double y) { s.drawIn(x + 0.4, y - 0.6, 13.3, 4.2, d); }},
        {"drawAffine rotated",
         [](DGImage& s, DGBitmap& d, double x, double y) { s.drawAffine(x + 3, y - 2, x - 1, y + 6.5, x + 12, y + 11, d); }},
        {"drawAffine sheared", [](DGImage& s, DGBitmap& d, double x, double y) {
             // Nearly the solid's own 7 x 5 size, with each edge slanted by a tenth of a pixel.
             s.drawAffine(x + 0.2, y + 0.1, x + 0.3, y + 5.1, x + 7.3, y + 5.2, d);
         }},
        {"compositeAt", [](DGImage& s, DGBitmap& d, double x, double y) { s.compositeAt(int(x), int(y), d); }},
        {"compositeIn",
         [](DGImage& s, DGBitmap& d, double x, double y) { s.compositeIn(x - 3.5, y + 2.5, 30.1, 9.9, d); }},
        {"compositeAffine", [](DGImage& s, DGBitmap& d, double x, double y) {
             s.compositeAffine(x + 3, y - 2, x - 1, y + 6.5, x + 12, y + 11, d);
         }},
        {"compositeAtReplace",
         [](DGImage& s, DGBitmap& d, double x, double y) { s.compositeAt(int(x), int(y), d, true); }},
        {"compositeInReplace",
         [](DGImage& s, DGBitmap& d, double x, double y) { s.compositeIn(x + 1.5, y + 1.5, 4.6, 20.2, d, true); }},
        {"compositeAffineReplace", [](DGImage& s, DGBitmap& d, double x, double y) {
             s.compositeAffine(x + 20, y + 2, x + 12, y + 9, x + 18, y + 17, d, true);
         }},
    };
    // Grey and the 16-bit types are absent because they follow rules of their own, tested
    // separately.
    const int types[] = {DG_RGBA8, DG_BGRA8, DG_ABGR8_ALT, DG_RGB8};
    // The second colour has non-zero channels under alpha 0, so both paths must also agree on
    // whether such a colour adds anything.
    const uint32_t colours[] = {word(40, 30, 20, 100), word(1, 2, 3, 0), word(250, 128, 0, 255)};
    int changed = 0;
    for (int type : types)
        for (uint32_t colour : colours)
            for (const auto& [name, op] : ops)
                for (const dtest::Place& at : dtest::edge_placements(17, 12, 7, 5)) {
                    SCOPED_TRACE(name + " type " + std::to_string(type) + " colour " + std::to_string(colour) +
                                 " at " + std::to_string(at.x) + "," + std::to_string(at.y));
                    dtest::PlainEngineOnly plain(type, DG_SOLID);
                    DGImage solid(DG_SOLID, nullptr, 7, 5);
                    solid.bitmap().set_fill_colour(colour);
                    // The lambda captures op through an initialiser because C++17 does not let a
                    // lambda capture a structured binding by name.
                    const dtest::Outcome o = dtest::run_both(
                        solid, type, 17, 12, [&, &op = op](DGImage& s, DGBitmap& d) { op(s, d, at.x, at.y); }, 11);
                    ASSERT_EQ(dtest::first_difference(o.engine, o.generic), -1);
                    ASSERT_TRUE(o.guards);
                    // Equal results would also come from two paths that draw nothing, so cases
                    // that alter the destination are counted.
                    if (o.engine != o.before) ++changed;
                }
    EXPECT_GT(changed, 600);  // most cases draw something
}

// Levels of the scaled dither table at row phase r and column phase c.
int level(int r, int c, int v) { return dg_dither(dg_scaled_dither_table(), r, c, v); }

// Each channel is a 5-bit level from 0 to 31, moved up by its shift; white is the word with level
// 31 in all three.
struct DitherType {
    int type;
    int red_shift, green_shift, blue_shift;
    int white;
};

// For shifts 11, 6 and 0, white is 0xF800 + 0x07C0 + 0x001F = 0xFFDF: green takes five of its six
// bits and bit 5 stays clear. Shifts 10, 5 and 0 give 0x7FFF, and 11, 6 and 1 give 0xFFFE.
const DitherType kDitherTypes[] = {
    {DG_RGB565_5, 11, 6, 0, 0xFFDF},
    {DG_RGB555, 10, 5, 0, 0x7FFF},
    {DG_RGB555_LOW, 11, 6, 1, 0xFFFE},
    {DG_RGB16_MASKED, 11, 6, 0, 0xFFDF},  // record masks of a 565 surface
};

// The masked type takes its layout from the record, so this has to run before the draw. The green
// mask spans six bits from bit 5, but shift 6 and expand 3 (8 bits down to 5) keep green at five
// bits, as in DG_RGB565_5.
void set_masks(const DitherType& t, DGImageRecord& r) {
    if (t.type != DG_RGB16_MASKED) return;
    r.red_mask = 0xF800, r.green_mask = 0x07E0, r.blue_mask = 0x001F;
    r.red_shift = 11, r.green_shift = 6, r.blue_shift = 0;
    r.red_expand = r.green_expand = r.blue_expand = 3;
}

TEST(SolidEngine, DitheredFillsOfWhite) {
    for (const DitherType& t : kDitherTypes) {
        SCOPED_TRACE(t.type);
        DGImage solid(DG_SOLID, nullptr, 5, 5);
        solid.bitmap().set_fill_colour(0xFFFFFFFFu);
        DGImage d(t.type, nullptr, 6, 6);
        set_masks(t, d.record());
        solid.drawAt(0, 0, d.bitmap());
        // The 5 x 5 solid sits at the lower left of the 6 x 6 image, so memory row 0 and column 5
        // lie outside it.
        for (int row = 1; row < 6; ++row)
            for (int x = 0; x < 5; ++x) ASSERT_EQ(dgt::word16(d, x, row), t.white) << x << "," << row;
        EXPECT_EQ(dgt::word16(d, 5, 0), 0);  // outside the area
    }
}

// Values 0, 8, 9 and 255 in each channel: levels 0, 1, 2 where the threshold is 0
// (else 1), and 31; phases from the destination's x_start (stepping back per
// pixel, green and blue one and two phases on) and y_start plus the row.
TEST(SolidEngine, DitheredFillPhasesAndLevels) {
    // The first four values have levels known in advance; 100 is compared with the table alone,
    // which the -1 below stands for.
    const int values[] = {0, 8, 9, 255, 100};
    for (const DitherType& t : kDitherTypes)
        for (int v : values)
            for (int channel = 0; channel < 3; ++channel) {
                SCOPED_TRACE(std::to_string(t.type) + " value " + std::to_string(v) + " channel " +
                             std::to_string(channel));
                // The other two channels are 0 and dither to level 0 at every phase, so the whole
                // word equals the one shifted level.
                uint32_t colour = 0xFF000000u | uint32_t(v) << (8 * channel);
                DGImage solid(DG_SOLID, nullptr, 9, 6);
                solid.bitmap().set_fill_colour(colour);
                const int W = 16, H = 11, X = 5, Y = 2;
                Guarded dst(t.type, W, H);
                set_masks(t, dst.image().record());
                std::memset(dst.data(), 0, dst.size());
                solid.drawAt(X, Y, dst.bitmap());
                const int shift = channel == 0 ? t.red_shift : channel == 1 ? t.green_shift : t.blue_shift;
                for (int i = 0; i < 6; ++i)
                    for (int j = 0; j < 9; ++j) {
                        // With X = 5 the column phase runs 1, 0, 3, 2, 1 and so on; the mask also
                        // wraps the negative values reached from j = 6, where -1 becomes 3. The
                        // row phase comes from Y + i, not from the memory row: i = 0 has phase 2
                        // but lies in row 3.
                        const int r = (Y + i) & 3, c = ((X - j) & 3) + channel;
                        // The area covers y 2 to 7, whose top line is memory row 11 - 8 = 3, and i
                        // counts down from there.
                        const int row = H - (Y + 6) + i;
                        const int want = level(r, c & 3, v) << shift;
                        ASSERT_EQ(dgt::word16(dst.image(), X + j, row), want) << "i " << i << " j " << j;
                        // The levels the scaled table gives these values.
                        const int expected_level = v == 0 ? 0 : v == 8 ? 1 : v == 255 ? 31
                                                 : v == 9 ? (dg_dither_thresholds[r][c & 3] == 0 ? 2 : 1) : -1;
                        if (expected_level >= 0) {
                            ASSERT_EQ(level(r, c, v), expected_level);
                        }
                    }
                EXPECT_TRUE(dst.guards_intact());
            }
}

// Affine maps without an inverse, or with steps beyond any raster, draw nothing.
TEST(SolidEngine, DegenerateAffineMapsDrawNothing) {
    // Three corners as x, y pairs, in the order drawAffine takes them: lower left, upper left,
    // upper right.
    struct Corners {
        double p[6];
    };
    // In each row the two edges span no area. For (1,0), (2,1), (3,2) both edges are (1,1), and 1
    // * 1 - 1 * 1 = 0, so no inverse exists.
    const Corners through_dg[] = {
        {{0, 0, 0, 0, 0, 0}},        // all at the origin
        {{1, 1, 2, 2, 3, 3}},        // collinear through the origin
        {{1, 0, 2, 1, 3, 2}},        // collinear, not through the origin
        {{5, 5, 5, 5, 9, 9}},        // two corners the same
    };
    for (int type : {DG_RGBA8, DG_RGB8, DG_GREY8, DG_BGRA8}) {
        dtest::PlainEngineOnly plain(type, DG_SOLID);
        DGImage solid(DG_SOLID, nullptr, 4, 4);
        solid.bitmap().set_fill_colour(word(9, 9, 9, 200));
        for (const Corners& c : through_dg) {
            Guarded dst(type, 12, 12);
            const std::vector<uint8_t> before = dst.bytes();
            solid.drawAffine(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], dst.bitmap());
            solid.compositeAffine(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], dst.bitmap());
            solid.compositeAffine(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], dst.bitmap(), true);
            EXPECT_EQ(dst.bytes(), before);
        }
        // The engine's own slots, called on a placed area with maps whose set-up
        // has no inverse or no usable step.
        const Corners direct[] = {{{0, 0, 0, 0, 0, 0}}, {{1, 0, 2, 1, 3, 2}}, {{0, 0, 1e-12, 10, 1e-12, 10}},
                                  {{0, 0, 0, 1e-9, 1e-9, 1e-9}}};
        // The last of these maps does have an inverse, but squeezes 4 source pixels into 1e-9 of a
        // destination pixel: a step of 4e9 source pixels, more than a 32-bit int holds.
        for (const Corners& c : direct) {
            Guarded dst(type, 12, 12);
            DGImage placing(DG_SOLID, nullptr, 4, 4);
            placing.bitmap().set_fill_colour(word(1, 1, 1, 1));
            // Leaves a 4 x 4 area in the record, so that an unchanged destination is due to the
            // map and not to an empty area.
            placing.drawAt(2, 2, dst.bitmap());  // places the area
            // Taken after the placing draw, whose own pixels would otherwise count as a change.
            const std::vector<uint8_t> before = dst.bytes();
            // A colour unlike the one just placed, so that a stray write on the area would show.
            placing.bitmap().set_fill_colour(word(200, 100, 50, 255));
            std::unique_ptr<DGOpEngine> engine = placing.find_op_engine(type, false);
            ASSERT_TRUE(engine);
            engine->drawAffine(dst.bitmap().record(), c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5]);
            // The registry table lists no compositeAffine slot for DG_RGB8 and DG_GREY8; there the
            // engine declines the call, which leaves the pixels alone as well.
            engine->compositeAffine(dst.bitmap().record(), c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5]);
            engine->compositeAffineReplace(dst.bitmap().record(), c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5]);
            EXPECT_EQ(dst.bytes(), before);
            EXPECT_TRUE(dst.guards_intact());
        }
    }
}

}  // namespace

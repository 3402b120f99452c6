// Drawing images: the layers they encode (read back by an independent
// decoder), the colour tables, the pixels they draw against a reference
// rasteriser, reduction through strips and affine placement.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "DrawOneBitRLERunArray.h"
#include "ImageOp.h"
#include "OneBitDrawingImage.h"
#include "image_fixture.h"

namespace {
using namespace fixture;

// Builds drawing images from literal rows and checks them in two ways: by decoding the layer
// buffers, or by drawing into small targets and comparing pixels. Layer 0 holds the paint and
// layer 1 the ink of grayscale entry 0; further entries follow as extra layers. The fixture's
// image() makes an image and binds its colour tables before a test draws with it. Expected pixels
// come from packed colours, a small reference compositor or the same drawing made by another
// route. Memory rows count from the top and drawing rows from the bottom, so row checks are
// flipped.
class DrawingImageTest : public ::testing::Test {
protected:
    // Switching paint off does not renumber the layers: the ink is still layer 1, and tests that
    // want it alone pass paint as false and ask for layer 1.
    std::unique_ptr<DrawingImage> image(ImageSource& s, int n = 1, bool paint = true, bool lines = true,
                                        bool extra = false, bool no_regions = false) {
        auto set = palettes.set(n);
        auto im = std::make_unique<DrawingImage>(s, *set, nullptr, paint, lines, extra, no_regions);
        im->bind_colour_tables();
        return im;
    }
    Palettes palettes;
};

// One row of ink over one region of `colour` in fill layer 1.
ImageSource ink_row(int w, std::vector<std::uint8_t> grey, int colour, bool literal = false) {
    ImageSource s(w, 1);
    s.set_grey(0, {std::move(grey)}, {}, literal);
    // A run's length is stored in 16 bits, so w must stay below 65536.
    s.set_fill(1, {{{static_cast<std::uint16_t>(w), 0}}}, {{0, colour}});
    return s;
}

TEST_F(DrawingImageTest, LineWordsFollowTheGreyRunsAndRegionColours) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> grey;
        int colour;
        std::vector<std::pair<bool, int>> words;  // (literal, length)
        bool colour_zero;                         // every run word carries index 1
        bool literal = true;                      // grey coded as literal packets
    };
    std::vector<std::uint8_t> varied = {0, 40, 80, 120, 160, 200, 10};
    // A run word has 12 bits for its length, so 5000 equal pixels need 4095 + 905. The varied
    // tones have no equal neighbours and stay one literal word of 7. In the last three cases the
    // region's colour draws no ink, so the tones no longer matter and the 7 pixels collapse into
    // one run. Its index 1 lies in the block of colour number 0, whose shades are clear.
    const Case cases[] = {
        {"5000 equal pixels", std::vector<std::uint8_t>(5000, 0), kRed, {{false, 4095}, {false, 905}}, false, false},
        {"literal tones", varied, kRed, {{true, 7}}, false},
        {"transparent region", varied, SysTransparent, {{false, 7}}, true},
        {"blend attribute", varied, kBlend, {{false, 7}}, true},
        {"alpha 0", varied, kClear, {{false, 7}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageSource s = ink_row(static_cast<int>(c.grey.size()), c.grey, c.colour, c.literal);
        // Paint is off so that only the line layer is encoded.
        auto im = image(s, 1, false);
        ASSERT_TRUE(im->layer_built(1));
        DecodedLayer d = decode_layer(*im->layer_image(1));
        ASSERT_TRUE(d.sound);
        // The word count must be asserted before the loop, which indexes the decoded words by the
        // expected ones.
        ASSERT_EQ(d.rows[0].size(), c.words.size());
        for (std::size_t i = 0; i < c.words.size(); ++i) {
            EXPECT_EQ(d.rows[0][i].literal, c.words[i].first);
            EXPECT_EQ(d.rows[0][i].length, c.words[i].second);
            if (c.colour_zero) {
                EXPECT_EQ(d.rows[0][i].index, 1u);
            }
        }
        if (!c.colour_zero && c.words[0].first) {
            // Tones are the complemented grey; the colour's shades sit at its number x 256.
            const LayerWord& w = d.rows[0][0];
            for (std::size_t k = 0; k < varied.size(); ++k) EXPECT_EQ(w.tones[k], 255 - varied[k]);
            // Entry 255 of a colour's block is the colour at full tone: for colour number 1 that
            // is word 256 + 255 = 511.
            EXPECT_EQ(d.table[static_cast<std::size_t>(w.colour) * 256 + 255], packed(1, 0, 0));
        }
    }
}

TEST_F(DrawingImageTest, LiteralBytesArePaddedAndTheTableLivesInTheBuffer) {
    // Widths 2 to 6 give 1 to 5 extra bytes: padded to 4 or 8.
    for (int w = 2; w <= 6; ++w) {
        std::vector<std::uint8_t> g;
        for (int x = 0; x < w; ++x) g.push_back(static_cast<std::uint8_t>(x * 30));
        ImageSource s = ink_row(w, g, kRed, true);
        auto im = image(s, 1, false);
        DGImage& layer = *im->layer_image(1);
        const DecodedLayer d = decode_layer(layer);
        ASSERT_TRUE(d.sound) << w;
        const std::uint32_t row0 = d.row_table[0];
        // One word carries the length, the colour and the first tone, and the remaining w - 1
        // tones fill whole words. Width 6 leaves 5 bytes, so (5 + 3) / 4 = 2 more words, 3 in all.
        const std::uint32_t words = 1 + static_cast<std::uint32_t>((w - 1 + 3) / 4);
        EXPECT_EQ(d.row_table[1], row0 + 4 * words) << "table right after the row, width " << w;
        EXPECT_EQ(d.row_table.size(), 2u);
        // Word 0 of the table counts itself, so it equals the number of words read.
        EXPECT_EQ(d.table.size(), d.table[0]);
        // The table is the last thing in the buffer, and the recorded size ends exactly behind it,
        // with no unused tail.
        EXPECT_EQ(static_cast<std::int64_t>(d.row_table[1] + 4 * d.table.size()), d.size);
    }
}

TEST_F(DrawingImageTest, PaintWordsAreLengthAndColourNumber) {
    ImageSource s(10, 2);
    // Drawing row 0 has 3 red pixels and 7 transparent ones; drawing row 1 is half blue over its
    // whole width.
    s.set_fill(0, {{{3, 0}, {7, 1}}, {{10, 2}}}, {{0, kRed}, {1, SysTransparent}, {2, kHalfBlue}});
    auto im = image(s, 1, true, false);
    ASSERT_TRUE(im->layer_built(0));
    const DecodedLayer d = decode_layer(*im->layer_image(0));
    ASSERT_TRUE(d.sound);
    ASSERT_EQ(d.type, DG_RUNS_FILL);
    ASSERT_EQ(d.row_table.size(), 3u);
    // Memory row 0 (the top) holds drawing row 1.
    const std::vector<LayerWord>& row0 = d.rows[1];
    ASSERT_EQ(row0.size(), 2u);
    EXPECT_EQ(row0[0].length, 3);
    // A clear paint run has index 0, while a clear run in a line layer may carry index 1.
    EXPECT_EQ(row0[1].index, 0u) << "Transparent";
    EXPECT_EQ(d.table[row0[0].index], packed(1, 0, 0));
    EXPECT_EQ(d.table[d.rows[0][0].index], packed(0.2, 0.4, 1.0, 0.5));
    // Colours are stored multiplied by their alpha, with red in the lowest byte: 0.2 x 0.5 x 255 =
    // 25.5 -> 26, 0.4 x 0.5 x 255 = 51, and 1.0 x 0.5 x 255 = 127.5 -> 128, as for the alpha
    // itself.
    EXPECT_EQ(packed(0.2, 0.4, 1.0, 0.5), 26u | (51u << 8) | (128u << 16) | (128u << 24)) << "halves round up";
}

TEST_F(DrawingImageTest, LayersBuiltByFlagsAndEntries) {
    ImageSource s(4, 1);
    // The three entries have no ink regions in fill layer 1, yet their layers are expected to be
    // built.
    for (int k = 0; k < 3; ++k) s.set_grey(k, {{0, 0, 0, 0}});
    s.set_fill(0, {{{4, 0}}}, {{0, kRed}});
    struct Case {
        const char* name;
        bool paint, lines, extra;
        int count;
        std::vector<bool> built;
    };
    // Three grayscale entries and the paint make 4 layers. Leaving out the extra layers or the
    // paint keeps the count and the numbers and only leaves those slots unbuilt; leaving out the
    // lines shrinks the count to 1.
    const Case cases[] = {
        {"everything", true, true, true, 4, {true, true, true, true}},
        {"no extra", true, true, false, 4, {true, true, false, false}},
        {"paint only", true, false, true, 1, {true}},
        {"lines only", false, true, false, 4, {false, true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto im = image(s, 3, c.paint, c.lines, c.extra);
        // The count is asserted first because the loop below asks for layers up to it.
        ASSERT_EQ(im->layer_count(), c.count);
        for (int i = 0; i < c.count; ++i) EXPECT_EQ(im->layer_built(i), c.built[static_cast<std::size_t>(i)]) << i;
    }
    // An all-unpainted paint layer is not built.
    ImageSource u(4, 1);
    u.set_fill(0, {{{4, 0}}}, {{0, SysUnpainted}});
    // Unpainted paint has nothing to show, so the layer stays unbuilt although the paint flag is
    // set and a fill layer exists.
    EXPECT_FALSE(image(u, 1, true, false)->layer_built(0));
}

// The reference: every pixel composed by the engine's rules from the literal rows.
std::uint8_t over(std::uint8_t s, std::uint8_t d, std::uint8_t a) {
    // Both colours are already multiplied by alpha, so the source is added as it is and only the
    // destination is scaled by 1 - a / 255. With s 128, d 85 and a 128, 85 x 0.498 = 42.3 rounds
    // to 42 and the result is 170.
    const double f = 1.0 - static_cast<double>(static_cast<float>(a) * 0.003921569f);
    return static_cast<std::uint8_t>(s + static_cast<int>(d * f + 0.5));
}

// Works out each pixel from the literal rows alone, without the encoded layers, so that a fault in
// encoding or in drawing shows up as a difference.
TEST_F(DrawingImageTest, DrawAtMatchesAReferenceRasteriser) {
    const int W = 9, H = 4;
    ImageSource s(W, H);
    // Paint: several regions, one Transparent, one half blue.
    s.set_fill(0, {{{4, 0}, {5, 1}}, {{9, 1}}, {{2, 2}, {7, 0}}, {{9, 3}}},
               {{0, kRed}, {1, kHalfBlue}, {2, SysTransparent}, {3, kRed}});
    // Ink regions: ink colour, Transparent and a blend.
    s.set_fill(1, {{{9, 0}}, {{5, 0}, {4, 1}}, {{9, 2}}, {{3, 1}, {6, 0}}}, {{0, kInk}, {1, SysTransparent}, {2, kBlend}});
    std::vector<std::vector<std::uint8_t>> grey = {{0, 0, 0, 0, 128, 255, 255, 20, 60},
                                                   {255, 255, 10, 10, 10, 10, 10, 200, 100},
                                                   {0, 50, 100, 150, 200, 250, 0, 0, 0},
                                                   {90, 91, 92, 255, 255, 255, 0, 7, 7}};
    std::vector<std::uint8_t> clamps(256);
    // Greys below 40 get full tone and the others their complement: 10 gives 255, 200 gives 55.
    // Skipping the clamps would give 245 for grey 10.
    for (int g = 0; g < 256; ++g) clamps[static_cast<std::size_t>(g)] = static_cast<std::uint8_t>(g < 40 ? 255 : 255 - g);
    s.set_grey(0, grey, clamps);
    auto im = image(s);
    // The target starts filled with 0x55, yet clear paint is expected to read 0: drawAt replaces
    // what was there instead of blending with it.
    auto t = target(W, H, 0x55);
    im->drawAt(0, 0, t->bitmap());

    // Transparent is left out of this map on purpose, so that the lookup below falls back to 0 for
    // it.
    const std::map<int, std::uint32_t> paint = {{kRed, packed(1, 0, 0)}, {kHalfBlue, packed(0.2, 0.4, 1.0, 0.5)}};
    const std::uint32_t ink = packed(0, 0, 0.5);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const auto region_at = [&](int k) {
                // Walks the runs with a running start: in the row {4, 0}, {5, 1} pixel 3 is below
                // 4 and lies in region 0, while pixel 4 lies in region 1.
                int at = 0;
                for (const RegionRun& r : s.fill(k)->rows[static_cast<std::size_t>(y)]) {
                    if (x < at + r.length) return static_cast<int>(r.region);
                    at += r.length;
                }
                return -1;
            };
            const int pc = s.fill(0)->map->colour_of(region_at(0));
            std::uint32_t want = paint.count(pc) ? paint.at(pc) : 0;
            const int lc = s.fill(1)->map->colour_of(region_at(1));
            const int g = grey[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            // White means no ink whatever the clamps say.
            const int tone = g == 255 ? 0 : clamps[static_cast<std::size_t>(g)];
            // The Transparent and blend regions add no ink, so the paint below them shows
            // unchanged.
            if (lc == kInk && tone > 0) {
                const std::uint32_t sh = ColourTablePool::shade(ink, tone);
                const std::uint8_t a = static_cast<std::uint8_t>(sh >> 24);
                std::uint32_t o = 0;
                // The four channels, alpha included, are composed one byte at a time with the same
                // alpha.
                for (int b = 0; b < 32; b += 8)
                    o |= static_cast<std::uint32_t>(over((sh >> b) & 255, (want >> b) & 255, a)) << b;
                // A fully opaque shade replaces the paint without passing through the rounding of
                // over().
                want = a == 255 ? sh : o;
            }
            // Drawing row 0 is compared with memory row H - 1, here 3.
            EXPECT_EQ(pixel(*t, x, H - 1 - y), want) << "x " << x << " drawing row " << y;
        }
}

TEST_F(DrawingImageTest, ShadedTablesAreSizedBeforeShadingAndColourNumbersCapped) {
    // 300 line colours: blocks reach past the first 65535 words.
    ColourTablePool lines(true);
    // Numbers are handed out from 1, since block 0 is kept for clear.
    for (int i = 1; i <= 300; ++i) EXPECT_EQ(lines.append(0xFF000000u | static_cast<std::uint32_t>(i)), i);
    const auto& t = lines.finalise();
    ASSERT_EQ(t.size(), 301u * 256);
    // Block 0 also holds the table's size in its first word: 301 x 256 = 77056 words, which no
    // longer fits in 16 bits.
    EXPECT_EQ(t[0], 301u * 256);
    // The block of colour n starts at n x 256 and is indexed by tone, from clear at 0 to the full
    // colour at 255.
    EXPECT_EQ(t[300 * 256 + 255], 0xFF000000u | 300u);
    EXPECT_EQ(t[300 * 256 + 128], ColourTablePool::shade(0xFF000000u | 300u, 128));
    EXPECT_EQ(t[300 * 256], 0u);
    EXPECT_EQ(t[1], 0u);

    struct Case {
        bool shaded;
        int cap;
    };
    for (const Case c : {Case{true, ColourTablePool::kMaxLineColour}, Case{false, ColourTablePool::kMaxPaintColour}}) {
        ColourTablePool pool(c.shaded);
        // Fills the pool exactly to its limit with distinct colours; the last one allowed still
        // gets its own number.
        for (int i = 1; i <= c.cap; ++i) ASSERT_EQ(pool.append(0xFF000000u | static_cast<std::uint32_t>(i)), i);
        const std::string err = stderr_of([&] {
            // A colour beyond the limit gets number 0 and so draws clear. Two are tried, to show
            // that the message comes only once.
            EXPECT_EQ(pool.append(0xFF123456u), 0);
            EXPECT_EQ(pool.append(0xFF654321u), 0);
        });
        EXPECT_NE(err.find("Colour table full"), std::string::npos);
        // The first and the last occurrence are at the same place only if there is just one.
        EXPECT_EQ(err.find("Colour table full"), err.rfind("Colour table full")) << "reported once";
        // The refused colours take no room: the table has the blocks of the accepted colours and
        // block 0.
        EXPECT_EQ(pool.finalise().size(), static_cast<std::size_t>(c.cap + 1) * (c.shaded ? 256 : 1));
    }
}

// Each byte is shaded by itself: 0xFF0101FF at tone 1 turns its bytes of 255 into 1 and its bytes
// of 1 into 0, which gives 0x01000001.
TEST_F(DrawingImageTest, ShadesRoundHalvesUp) {
    // 255 x 1 / 255 = 1; 1 x 128 / 255 = 0.502 -> 1; 1 x 127 / 255 = 0.498 -> 0.
    EXPECT_EQ(ColourTablePool::shade(0xFF0101FFu, 1), 0x01000001u);
    EXPECT_EQ(ColourTablePool::shade(0x00000001u, 128), 1u);
    EXPECT_EQ(ColourTablePool::shade(0x00000001u, 127), 0u);
}

void* failing(std::size_t) { return nullptr; }
// An allocator receives only the size, so the limit for refusing() is passed through this global
// and must be set before an image is built with it.
std::size_t g_refuse_above = 0;
void* refusing(std::size_t n) { return n > g_refuse_above ? nullptr : std::malloc(n); }

TEST_F(DrawingImageTest, OutOfMemoryRetriesStopAtTheSmallestBuffer) {
    ImageSource s(2048, 2048);  // asks for the largest buffer, 4194304 bytes
    s.set_grey(0, std::vector<std::vector<std::uint8_t>>(2048, std::vector<std::uint8_t>(2048, 0)));
    struct Case {
        const char* name;
        DrawingImage::Allocator allocator;
        std::size_t refuse_above;
        bool built;
        int messages;
    };
    // Each refused size is halved. With nothing to be had, the seven sizes from 4194304 to 65536
    // are reported and the last try fails without this message. With a limit of 524288 the sizes
    // 4194304, 2097152 and 1048576 are refused, and the fourth try fits exactly.
    const Case cases[] = {
        {"nothing to be had", &failing, 0, false, 7},  // 4194304 down to 65536 reported, 40960 the last try
        {"half a megabyte", &refusing, 524288, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_refuse_above = c.refuse_above;
        DrawingImage::set_allocator(c.allocator);
        std::unique_ptr<DrawingImage> im;
        const std::string err = stderr_of([&] { im = image(s, 1, false); });
        // The allocator is shared by all drawing images, so it is reset at once, before a check
        // can end the test and leave it in place for the next one.
        DrawingImage::set_allocator(nullptr);
        EXPECT_EQ(im->layer_built(1), c.built);
        int n = 0;
        // The first search uses the whole phrase, and the later ones start one character on, so
        // that the same message is not found again.
        for (std::size_t at = err.find("Out of memory: couldn't allocate "); at != std::string::npos;
             at = err.find("Out of memory", at + 1))
            ++n;
        EXPECT_EQ(n, c.messages);
        EXPECT_NE(err.find("couldn't allocate 4194304 bytes. Trying a smaller amount.\n"), std::string::npos);
        // The smallest size must not appear among the reports, even in the case where it fails
        // too.
        EXPECT_EQ(err.find("couldn't allocate 40960 bytes"), std::string::npos);
    }
}

TEST_F(DrawingImageTest, TallNarrowLayersHoldTheirRowTable) {
    // 1 x 20000: the smallest buffer (40960 bytes) is less than the row table.
    ImageSource s(1, 20000);
    // The row table needs 20001 offsets of 4 bytes, 80004 bytes, before a single pixel word is
    // stored.
    s.set_grey(0, std::vector<std::vector<std::uint8_t>>(20000, std::vector<std::uint8_t>(1, 0)));
    auto im = image(s, 1, false);
    ASSERT_TRUE(im->layer_built(1));
    const DecodedLayer d = decode_layer(*im->layer_image(1));
    ASSERT_TRUE(d.sound);
    EXPECT_EQ(d.row_table.size(), 20001u);
    // Checks the last memory row, whose word lies furthest from the start. The value is colour
    // number 1 at tone 255.
    EXPECT_EQ(d.index[19999][0], 256u + 255u) << "the no-region black at full tone";
}

TEST_F(DrawingImageTest, GrayRenderingTakesTheLineColour) {
    ImageSource s(3, 1);
    s.set_grey(0, {{0, 0, 255}});
    auto im = image(s, 1, false, true, false, true);
    auto t = target(3, 1);
    im->drawAt(0, 0, t->bitmap());
    EXPECT_EQ(pixel(*t, 0, 0), 0xFF000000u) << "no-region black";
    // The same image is drawn again after this call, without being rebuilt or having its tables
    // bound again by the test.
    EXPECT_TRUE(im->set_line_colour(QORColour(0, 1, 0)));
    im->drawAt(0, 0, t->bitmap());
    EXPECT_EQ(pixel(*t, 0, 0), packed(0, 1, 0));
    // The white pixel stays clear; the new colour reaches only pixels that have ink.
    EXPECT_EQ(pixel(*t, 2, 0), 0u);
}

TEST_F(DrawingImageTest, RowsAreInTheEngineOrder) {
    // Drawing rows count up from the bottom: drawing row 0 is the target's
    // last memory row, for the line and the paint layer, whole or bounded.
    ImageSource s(2, 3);
    // Only drawing row 0 has ink, and its paint also differs from the rows above, so a flipped row
    // order shows in either layer.
    s.set_grey(0, {{0, 0}, {255, 255}, {255, 255}});
    s.set_fill(1, {{{2, 0}}, {{2, 0}}, {{2, 0}}}, {{0, kInk}});
    s.set_fill(0, {{{2, 0}}, {{2, 1}}, {{2, 1}}}, {{0, kRed}, {1, kHalfBlue}});
    auto im = image(s);
    auto t = target(2, 3);
    im->drawAt(0, 0, t->bitmap());
    EXPECT_EQ(pixel(*t, 0, 2), packed(0, 0, 0.5)) << "ink of drawing row 0";
    // Memory row 0 is drawing row 2, which has no ink, so the paint shows through.
    EXPECT_EQ(pixel(*t, 0, 0), packed(0.2, 0.4, 1.0, 0.5));
    const DecodedLayer lines = decode_layer(*im->layer_image(1));
    ASSERT_TRUE(lines.sound);
    EXPECT_EQ(lines.index[2][0], 256u + 255u) << "full tone in the last memory row";
    // White pixels are expected as index 0 here.
    EXPECT_EQ(lines.index[0][0], 0u);
    auto paint = image(s, 1, true, false);
    auto p = target(2, 3);
    paint->drawAt(0, 0, p->bitmap());
    EXPECT_EQ(pixel(*p, 1, 2), packed(1, 0, 0));
    EXPECT_EQ(pixel(*p, 1, 1), packed(0.2, 0.4, 1.0, 0.5));
    EXPECT_EQ(pixel(*p, 1, 0), packed(0.2, 0.4, 1.0, 0.5));

    // Bounds of drawing rows 0 and 1 of a 2 x 4 drawing: the last two memory rows.
    ImageSource b(2, 4);
    b.set_fill(0, {{{2, 0}}, {{2, 1}}, {{2, 2}}, {{2, 2}}}, {{0, kRed}, {1, kHalfBlue}, {2, kClear}});
    // The bounds come from these runs and not from the region rows given to set_fill, so both have
    // to describe the same two rows.
    FixtureDrawing::Rows shown;  // the renderer's view, which gives the bounds
    shown[0] = {FixtureRun(0, 1, kRed)};
    shown[1] = {FixtureRun(0, 1, kHalfBlue)};
    b.fixture().fills = {shown};
    auto bounded = image(b, 1, true, false);
    ASSERT_EQ(bounded->bounds().min_y(), 0);
    // The upper bound is exclusive: drawing rows 0 and 1 give 0 to 2.
    ASSERT_EQ(bounded->bounds().max_y(), 2);
    // With bounds in use, placing the image at 0, 0 puts the bounded area there, so a target of 2
    // x 2 holds all of it.
    bounded->use_bounds(true);
    auto q = target(2, 2);
    bounded->drawAt(0, 0, q->bitmap());
    EXPECT_EQ(pixel(*q, 0, 1), packed(1, 0, 0)) << "drawing row 0";
    EXPECT_EQ(pixel(*q, 0, 0), packed(0.2, 0.4, 1.0, 0.5)) << "drawing row 1";
}

// A 64 x 48 drawing with paint and varied ink.
ImageSource busy(int W = 64, int H = 48) {
    ImageSource s(W, H);
    std::vector<std::vector<RegionRun>> paint, ink;
    std::vector<std::vector<std::uint8_t>> grey;
    for (int y = 0; y < H; ++y) {
        // The left third is red; the rest changes every 8 rows between half blue and the ink
        // colour. At W 64 that is 21 and 43 pixels, and rows 0 to 7 have region 1, rows 8 to 15
        // region 2.
        paint.push_back({{static_cast<std::uint16_t>(W / 3), 0}, {static_cast<std::uint16_t>(W - W / 3), static_cast<std::uint16_t>(1 + (y / 8) % 2)}});
        ink.push_back({{static_cast<std::uint16_t>(W), 0}});
        std::vector<std::uint8_t> row(static_cast<std::size_t>(W));
        // Ink lies on diagonal stripes 4 pixels wide, repeated every 16, with greys that vary
        // along them; the rest is white. This mixes long runs with short literals in each row.
        for (int x = 0; x < W; ++x) row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>((x + y) % 16 < 4 ? (x * 37 + y * 11) % 256 : 255);
        grey.push_back(row);
    }
    s.set_fill(0, paint, {{0, kRed}, {1, kHalfBlue}, {2, kInk}});
    s.set_fill(1, ink, {{0, kInk}});
    s.set_grey(0, grey);
    return s;
}

TEST_F(DrawingImageTest, ReducedDrawingMatchesTheFullDrawingHalved) {
    ImageSource s = busy();
    auto im = image(s);
    auto full = target(64, 48);
    im->drawAt(0, 0, full->bitmap());
    // What the engine's halving makes of the full-size drawing.
    auto halved = target(16, 12);
    // The first argument counts halvings, so 2 takes 64 x 48 to 16 x 12.
    full->reduceBy(2, halved->bitmap(), 0);
    struct Case {
        const char* name;
        int type;
        bool filtered;
    };
    for (const Case c : {Case{"filtered", DG_RGBA8, true}, Case{"old type code", 100, true}}) {
        SCOPED_TRACE(c.name);
        auto t = target(16, 12, 0x33);
        DGBitmap& b = t->bitmap();
        b.set_filtered(c.filtered);
        // The second case changes only the type code of the target's record; the same pixels are
        // expected as for DG_RGBA8.
        b.record().type = c.type;
        EXPECT_NE(im->drawIn(0, 0, 16, 12, b), 0);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                for (int k = 0; k < 32; k += 8)
                    EXPECT_NEAR((pixel(*t, x, y) >> k) & 255, (pixel(*halved, x, y) >> k) & 255, 1) << x << "," << y;
    }
    // Strips: a drawing taller than one strip (131072 / (4 x 700) = 46 rows, 44 at s = 2).
    ImageSource tall = busy(700, 300);
    auto im2 = image(tall);
    auto f2 = target(700, 300);
    // The full-size target takes the whole drawing at once and serves as the reference for the
    // reduction through strips.
    im2->drawAt(0, 0, f2->bitmap());
    auto h2 = target(175, 75);
    f2->reduceBy(2, h2->bitmap(), 0);
    auto t2 = target(175, 75);
    t2->bitmap().set_filtered(true);
    im2->drawIn(0, 0, 175, 75, t2->bitmap());
    // Differences are counted and checked once, since 175 x 75 pixels of 4 channels would
    // otherwise make 52500 separate checks.
    int off = 0;
    for (int y = 0; y < 75; ++y)
        for (int x = 0; x < 175; ++x)
            for (int k = 0; k < 32; k += 8)
                off += std::abs(int((pixel(*t2, x, y) >> k) & 255) - int((pixel(*h2, x, y) >> k) & 255)) > 1;
    EXPECT_EQ(off, 0);
}

// Strips of a reduction go through one band that the first layer draws
// over whole: every strip, the last short one too, comes out as the area
// drawn at full size and then halved, for whole and offset areas.
TEST_F(DrawingImageTest, ReducedStripsMatchTheAreaDrawnWholeAndHalved) {
    ImageSource tall = busy(700, 300);
    struct Case {
        const char* name;
        int x, y, w, h, s;
    };
    // The last number of each case is the count of halvings. The offsets and sizes are chosen so
    // that some areas do not divide evenly, such as 250 rows by 4.
    for (const Case c : {Case{"whole, by 4", 0, 0, 700, 300, 2}, Case{"whole, by 2", 0, 0, 700, 300, 1},
                         Case{"offset area, by 4", 13, 7, 604, 250, 2}, Case{"offset area, by 8", 40, 21, 640, 275, 3}}) {
        SCOPED_TRACE(c.name);
        // The source rectangle stays set in the image, so each case starts with a new one.
        auto im = image(tall);
        im->set_source_rect(c.x, c.y, c.w, c.h);
        auto full = target(c.w, c.h);
        im->drawAt(0, 0, full->bitmap());
        // Rounds up so that a partial last row or column is kept: 250 rows by 4 give (250 + 3) >>
        // 2 = 63, and 275 by 8 give (275 + 7) >> 3 = 35.
        const int rw = (c.w + (1 << c.s) - 1) >> c.s, rh = (c.h + (1 << c.s) - 1) >> c.s;
        auto halved = target(rw, rh);
        full->reduceBy(c.s, halved->bitmap(), 0);
        // The fill of 0x33 makes a row that no strip reached stand out against the reference.
        auto t = target(rw, rh, 0x33);
        t->bitmap().set_filtered(true);
        EXPECT_NE(im->drawIn(0, 0, rw, rh, t->bitmap()), 0);
        int off = 0;
        for (int y = 0; y < rh; ++y)
            for (int x = 0; x < rw; ++x)
                for (int k = 0; k < 32; k += 8)
                    off += std::abs(int((pixel(*t, x, y) >> k) & 255) - int((pixel(*halved, x, y) >> k) & 255)) > 1;
        EXPECT_EQ(off, 0);
    }
}

// A target wider and taller than one band of rows is drawn band by band: the
// same bytes as the layers drawn whole one after the other, at any placement
// and clip, and the target's clip is left as it was.
TEST_F(DrawingImageTest, BandedDrawingMatchesTheLayersDrawnWhole) {
    ImageSource s = busy(2100, 45);
    auto im = image(s);
    // The reference below draws both layers one by one, so it is only comparable if the image has
    // both of them enabled.
    ASSERT_TRUE(im->layer_enabled(0) && im->layer_enabled(1));
    struct Case {
        const char* name;
        int type;
        int op;  // 0 drawAt, 1 compositeAt, 2 compositeAt replace
        int x, y;
        bool clipped;
    };
    const Case cases[] = {
        {"drawn whole", DG_RGBA8, 0, 0, 0, false},       {"drawn shifted", DG_RGBA8, 0, -30, 7, false},
        {"drawn clipped", DG_BGRA8, 0, 25, -12, true},   {"composited", DG_RGBA8, 1, 0, 0, false},
        {"composited clipped", DG_BGRA8, 1, -5, 3, true}, {"replaced shifted", DG_RGBA8, 2, 11, -20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DGImage banded(c.type, nullptr, 2100, 45), whole(c.type, nullptr, 2100, 45);
        for (DGImage* t : {&banded, &whole}) {
            // The background varies from byte to byte and shifts every 4000 bytes. A band blended
            // twice, skipped or placed in the wrong row then leaves different bytes, which an even
            // fill could hide.
            for (std::int64_t i = 0; i < t->record().size_bytes; ++i)
                t->record().data[i] = static_cast<std::uint8_t>(i * 7 + i / 4000);
            if (c.clipped) t->bitmap().set_clip(50, 3, 2040, 40);
        }
        if (c.op == 0) EXPECT_NE(im->drawAt(c.x, c.y, banded.bitmap()), 0);
        else EXPECT_NE(im->compositeAt(c.x, c.y, banded.bitmap(), c.op == 2), 0);
        // Only the first layer follows the case's operation. The ink is composited without replace
        // in every case; replacing with it would wipe out the paint just drawn.
        if (c.op == 0) im->layer_image(0)->drawAt(c.x, c.y, whole.bitmap());
        else im->layer_image(0)->compositeAt(c.x, c.y, whole.bitmap(), c.op == 2);
        im->layer_image(1)->compositeAt(c.x, c.y, whole.bitmap(), false);
        const DGBitmap& b = banded.bitmap();
        // Without a clip of its own, the target is expected to report its whole area again after
        // the drawing.
        EXPECT_EQ(std::vector<int>({b.clip_x(), b.clip_y(), b.clip_width(), b.clip_height()}),
                  c.clipped ? std::vector<int>({50, 3, 2040, 40}) : std::vector<int>({0, 0, 2100, 45}));
        // The comparison is exact, without the tolerance the reductions get: banding changes the
        // order of work but not the arithmetic for a pixel.
        EXPECT_EQ(0, std::memcmp(banded.record().data, whole.record().data, static_cast<std::size_t>(whole.record().size_bytes)));
    }
}

TEST_F(DrawingImageTest, AffinePlacements) {
    ImageSource s = busy();
    auto im = image(s);
    struct Case {
        const char* name;
        double p[6];
        bool draws;
    };
    // The six numbers are three points. Points on one line span no area, so nothing can be drawn.
    // The line away from the origin matters because a product of its raw coordinates is not zero,
    // 5 x 10 - 15 x 0 = 50, while its two steps are both (10, 10).
    const Case cases[] = {
        {"on one line through the origin", {0, 0, 10, 10, 20, 20}, false},
        {"on one line away from the origin", {5, 0, 15, 10, 25, 20}, false},
        {"two points equal", {10, 30, 10, 30, 40, 30}, false},
        {"rotated", {20, 0, 0, 20, 20, 40}, true},
        {"enlarged and sheared", {0, 0, 10, 90, 100, 95}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = target(64, 64, 0x11);
        const int answer = im->drawAffine(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], t->bitmap());
        int changed = 0;
        // Counts the pixels that no longer hold the fill, so a refused placement must also leave
        // the target untouched.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) changed += pixel(*t, x, y) != 0x11111111u;
        EXPECT_EQ(answer != 0, c.draws);
        EXPECT_EQ(changed > 0, c.draws);
    }
    // An upright rectangle is the scaled drawing.
    auto a = target(64, 48), b = target(64, 48);
    // The points are given in the order (0, 0), (0, 48), (64, 48), and the result must equal
    // drawIn byte for byte.
    im->drawAffine(0, 0, 0, 48, 64, 48, a->bitmap());
    im->drawIn(0, 0, 64, 48, b->bitmap());
    EXPECT_EQ(std::memcmp(a->record().data, b->record().data, 64 * 48 * 4), 0);
}

TEST_F(DrawingImageTest, EnabledLayersAndBounds) {
    ImageSource s = busy();
    auto im = image(s);
    auto paint_only = target(64, 48), all = target(64, 48);
    im->drawAt(0, 0, all->bitmap());
    // This choice stays in force for later drawing with the same image, so the picture of all
    // layers is taken before it.
    im->enable_only(0);
    im->drawAt(0, 0, paint_only->bitmap());
    EXPECT_EQ(pixel(*paint_only, 0, 0), packed(1, 0, 0));
    EXPECT_NE(std::memcmp(paint_only->record().data, all->record().data, 64 * 48 * 4), 0);
    // One byte per layer, with 0 switching it off.
    const unsigned char none[2] = {0, 0};
    im->enable_layers(none);
    auto t = target(64, 48, 7);
    // With no layer enabled, drawAt answers 0 and does not even clear the target, which keeps its
    // fill of 7.
    EXPECT_EQ(im->drawAt(0, 0, t->bitmap()), 0);
    EXPECT_EQ(pixel(*t, 0, 0), 0x07070707u);
    // The sum for -1 and the size of each layer do not depend on which layers are enabled; both
    // are switched off here.
    EXPECT_EQ(im->memory_size(-1), im->memory_size(0) + im->memory_size(1));
    EXPECT_GT(im->memory_size(1), 0);
}
}  // namespace

namespace {
using namespace fixture;

TEST(OneBitDrawingImages, LineRunsBecomeBitsAndBothKindsConvertToBitmaps) {
    DrawOneBitRLERunArray layer(12, 3, 0);
    // Spans include both ends: {0, 2} sets bits 0, 1 and 2. Row 1 is given no spans and must come
    // out as zeros.
    layer.line_row(0)->set_spans({{0, 2}, {9, 11}});
    layer.line_row(2)->set_spans({{7, 8}});
    OneBitDrawingImage image(layer);
    ASSERT_TRUE(image.is_valid());
    // By memory row: layer row 0 is the last.
    const std::vector<std::vector<int>> want = {{0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0},
                                                {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                                {1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 12; ++x) EXPECT_EQ(image.bit_at(x, y), want[y][x]) << x << "," << y;

    // The converters must be registered before find_converter can answer; the second call must do
    // no harm.
    register_drawing_image_converters();
    register_drawing_image_converters();  // once only
    const QORImageDescriptor plain(QORImageDescriptor::KIND_BITMAP, QORImageDescriptor::RGB, 8, true, true);
    std::unique_ptr<ImageOpImp> from_mask(find_converter(image.image_descriptor(), plain));
    ASSERT_TRUE(from_mask);
    // The copy made by the converter belongs to the caller, as does the converter itself, so both
    // are held in unique_ptr.
    std::unique_ptr<QORImage_VBC> bitmap(from_mask->apply_to_copy(&image));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width(), 12);

    Palettes pal;
    ImageSource s(3, 1);
    s.set_grey(0, {{0, 0, 255}});
    s.set_fill(1, {{{3, 0}}}, {{0, kRed}});
    // The palettes and the set are declared before the image, so they outlive it.
    auto set = pal.set(1);
    DrawingImage im(s, *set, nullptr, false, true, false, false);
    // This test does not use the fixture's image(), so it binds the colour tables itself before
    // the conversion.
    im.bind_colour_tables();
    std::unique_ptr<ImageOpImp> from_drawing(find_converter(im.image_descriptor(), plain));
    ASSERT_TRUE(from_drawing);
    std::unique_ptr<QORImage_VBC> drawn(from_drawing->apply_to_copy(&im));
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->width(), 3);
}
}  // namespace

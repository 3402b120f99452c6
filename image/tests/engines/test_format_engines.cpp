// The format operation engines: their pixel rules (over, cover, dithering,
// luma, grey words), the scaled, affine and projective loops, mattes, the
// power-of-two reduction and the solid-colour fills, each through the DGImage
// operations that dispatch to them.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "DGFormatEngines.h"
#include "dg_test_support.h"
#include "DGImage.h"
#include "DGRegistry.h"
#include "DGTables.h"
#include "Matrix.h"

namespace {

// Marks bytes that a draw has not reached. The tests that rely on it draw colours made of other
// bytes, so a written pixel cannot pass for an untouched one.
constexpr uint8_t kSentinel = 0xA5;

// Covers the record's whole size_bytes, so a later whole-buffer comparison with a vector of
// kSentinel also notices a write that misses the expected pixels.
void fill_sentinel(DGImage& image) {
    std::memset(image.record().data, kSentinel, static_cast<size_t>(image.record().size_bytes));
}

// True only while every byte of the pixel still holds the sentinel; a single changed byte makes it
// false. The row counts in memory order from the top, not upwards like the y of the draw calls.
bool untouched(DGImage& image, int x, int row) {
    const uint8_t* p = dgt::at(image, x, row);
    for (int i = 0; i < image.record().bytes_per_pixel; ++i)
        if (p[i] != kSentinel) return false;
    return true;
}

void fill_solid(DGImage& image, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    for (int row = 0; row < image.height(); ++row)
        for (int x = 0; x < image.width(); ++x) dgt::set_rgba(image, x, row, r, g, b, a);
}

// Capturing starts at construction and ends in text(), so build it just before the call under test
// and call text() exactly once. Googletest allows one stderr capture at a time: a second Capture
// made before text() has run on the first aborts the test program.
struct Capture {
    Capture() { testing::internal::CaptureStderr(); }
    std::string text() { return testing::internal::GetCapturedStderr(); }
};

// An image over memory with guard bytes on both sides.
struct Guarded {
    // Wide enough to catch an overrun of up to eight 4-byte pixels on either side; a write landing
    // further away would go unseen.
    static constexpr size_t kGuard = 32;
    std::vector<uint8_t> memory;
    std::unique_ptr<DGImage> image;
    size_t size = 0;
    // The probe exists only to learn size_bytes for this type and size, because the buffer must
    // have its final length before the image is given a pointer into it. Resizing memory
    // afterwards would leave the image pointing at freed storage.
    Guarded(int type, int w, int h) {
        DGImage probe(type, nullptr, w, h);
        size = static_cast<size_t>(probe.record().size_bytes);
        memory.assign(size + 2 * kGuard, 0x5C);
        image = std::make_unique<DGImage>(type, memory.data() + kGuard, w, h);
    }
    // Checks both guards in one pass: byte i before the image and byte i after it, the second
    // starting at kGuard + size.
    bool guards_intact() const {
        for (size_t i = 0; i < kGuard; ++i)
            if (memory[i] != 0x5C || memory[kGuard + size + i] != 0x5C) return false;
        return true;
    }
    // Copies the image's part of the buffer without the guards, so two Guarded images of equal
    // type and size can be compared directly.
    std::vector<uint8_t> bytes() const { return {memory.begin() + kGuard, memory.begin() + kGuard + long(size)}; }
};

// ---- The over rule ------------------------------------------------------------------------------

TEST(FormatOverRule, ClosedFormEqualsTheProductTableForEveryPair) {
    // The table is addressed as a * 256 + c, so a = 2, c = 3 reads entry 515. The two loops cover
    // all 65536 entries, which lets the other tests take the table as the reference for the
    // engines.
    const uint8_t* T = dg_product_table();
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t c = 0; c < 256; ++c) ASSERT_EQ(dg_format::over_product(a, c), T[a * 256 + c]) << a << " " << c;
}

// Every row width (vector body and tail), premultiplied, arbitrary bytes and
// whole blocks of transparent or opaque pixels, into DG_RGBA8 and into DG_BGRA8
// (red and blue swapped): alpha 0 leaves the pixel, alpha 255 copies, otherwise
// s + T[A][d] per byte.
TEST(FormatOverRule, CompositeAtFollowsThePerByteRule) {
    const uint8_t* T = dg_product_table();
    struct Case {
        int type;
        std::array<int, 4> from;  // the source byte of each destination byte
    };
    const Case cases[] = {{DG_RGBA8, {0, 1, 2, 3}}, {DG_BGRA8, {2, 1, 0, 3}}};
    // The three fills reach different branches. With kBytes a colour can exceed its alpha, so s +
    // T can pass 255 and the expected byte wraps: a sum of 300 becomes 44. kBlocks gives runs
    // where a whole group of pixels is transparent or opaque.
    enum Fill { kPremultiplied, kBytes, kBlocks };
    for (const Case& k : cases)
        for (int fill : {kPremultiplied, kBytes, kBlocks})
            for (int w = 1; w <= 21; ++w) {
                DGImage src(DG_RGBA8, nullptr, w, 3), dst(k.type, nullptr, w, 3);
                if (fill == kBytes) dgt::fill_bytes(src, 7 + w);
                else dgt::fill_premultiplied(src, 7 + w);
                if (fill == kBlocks)
                    for (int row = 0; row < 3; ++row)
                        for (int x = 0; x < w; ++x) {
                            uint8_t* p = dgt::at(src, x, row);
                            // Groups of four pixels cycle through transparent, opaque and
                            // unchanged, and each row starts one step later. In row 0, x 0-3 is
                            // transparent, x 4-7 opaque and x 8-11 left premultiplied; in row 1, x
                            // 0-3 is opaque.
                            const int block = (x / 4 + row) % 3;
                            if (block == 0) std::memset(p, 0, 4);
                            if (block == 1) p[3] = 255;
                        }
                dgt::fill_premultiplied(dst, 99 + w);
                // Taken before compositing because the rule needs the old destination byte, which
                // the call overwrites in place.
                const std::vector<uint8_t> before = dgt::bytes_of(dst);
                ASSERT_EQ(src.compositeAt(0, 0, dst.bitmap()), 1);
                // Walks all three rows with one flat index, which counts on rows of exactly 4 * w
                // bytes that adjoin in memory.
                for (int i = 0; i < w * 3; ++i) {
                    const uint8_t* s = src.record().data + 4 * i;
                    const uint8_t* d0 = before.data() + 4 * i;
                    const uint8_t* d = dst.record().data + 4 * i;
                    const int a = s[3];
                    for (int c = 0; c < 4; ++c) {
                        const uint8_t sc = s[k.from[static_cast<size_t>(c)]];
                        // Alpha goes through the same rule as the colours. For alpha 0 the old
                        // byte is kept even when the source's colour bytes are not zero, which the
                        // kBytes fill can produce.
                        const uint8_t want = a == 0 ? d0[c] : a == 255 ? sc : uint8_t(sc + T[a * 256 + d0[c]]);
                        ASSERT_EQ(d[c], want) << "type " << k.type << " fill " << fill << " width " << w << " pixel "
                                              << i << " channel " << c;
                    }
                }
            }
}

// Over and cover of a transparent, an opaque and an alpha-1 pixel, into every
// destination of the RGBA8 source engines: transparent leaves, opaque replaces
// (as drawAt would write), alpha 1 in cover mode replaces entirely.
TEST(FormatDirectRules, TransparentLeavesOpaqueAndCoverReplace) {
    const int types[] = {DG_RGBA8, DG_RGB8, DG_BGR8, DG_GREY8, DG_RGB555_LOW, DG_RGB555};
    // The changes flag says which result is expected: the bytes of a plain drawAt, or the
    // destination as it was.
    struct Case {
        uint8_t r, g, b, a;
        bool replace;
        bool changes;
    };
    const Case cases[] = {{0, 0, 0, 0, false, false}, {0, 0, 0, 0, true, false}, {200, 100, 50, 255, false, true},
                          {200, 100, 50, 255, true, true}, {1, 0, 1, 1, true, true}};
    for (int t : types)
        for (const Case& c : cases) {
            DGImage src(DG_RGBA8, nullptr, 3, 2);
            fill_solid(src, c.r, c.g, c.b, c.a);
            // The drawn image is the reference. It starts from the same seeded bytes as dst, so
            // bytes that neither call writes still agree, and it is drawn at the same origin, so
            // the dithered 16-bit types use the same thresholds.
            DGImage dst(t, nullptr, 3, 2), drawn(t, nullptr, 3, 2);
            dgt::fill_bytes(dst, 5);
            dgt::fill_bytes(drawn, 5);
            const std::vector<uint8_t> before = dgt::bytes_of(dst);
            src.compositeAt(0, 0, dst.bitmap(), c.replace);
            src.drawAt(0, 0, drawn.bitmap());
            EXPECT_EQ(dgt::bytes_of(dst), c.changes ? dgt::bytes_of(drawn) : before)
                << "type " << t << " alpha " << int(c.a) << " replace " << c.replace;
        }
}

TEST(FormatDirectRules, RgbaToBgrWritesBlueGreenRed) {
    DGImage src(DG_RGBA8, nullptr, 1, 1), dst(DG_BGR8, nullptr, 1, 1);
    // Alpha 0x80 is half cover, yet drawAt is expected to copy the colours unscaled: it drops
    // alpha for a destination that has none.
    dgt::set_rgba(src, 0, 0, 0x30, 0x20, 0x10, 0x80);
    src.drawAt(0, 0, dst.bitmap());
    const uint8_t* p = dst.record().data;
    EXPECT_EQ(std::vector<int>({p[0], p[1], p[2]}), std::vector<int>({0x10, 0x20, 0x30}));
}

// A grey value is repeated into each colour channel and alpha becomes 0xFF, in whatever position
// the destination keeps it. DG_ABGR8 therefore starts with 0xFF.
TEST(FormatDirectRules, GreySourcesWriteGreyWordsAndBytes) {
    DGImage src(DG_GREY8, nullptr, 1, 1);
    src.record().data[0] = 0x40;
    struct Case {
        int type;
        std::vector<int> bytes;
    };
    const Case cases[] = {{DG_RGBA8, {0x40, 0x40, 0x40, 0xFF}},
                          {DG_BGRA8, {0x40, 0x40, 0x40, 0xFF}},
                          {DG_ABGR8, {0xFF, 0x40, 0x40, 0x40}},
                          {DG_RGB8, {0x40, 0x40, 0x40}},
                          {DG_GREY8, {0x40}}};
    for (const Case& c : cases) {
        DGImage dst(c.type, nullptr, 1, 1);
        src.drawAt(0, 0, dst.bitmap());
        // The length comes from the record's bytes_per_pixel, so the comparison also fails if the
        // pixel size differs from the expected byte list.
        std::vector<int> got(dst.record().data, dst.record().data + dst.record().bytes_per_pixel);
        EXPECT_EQ(got, c.bytes) << c.type;
    }
}

// ---- Dithering ----------------------------------------------------------------------------------

// Level of a constant value at each pixel of a 4 x 4 DG_RGB555 destination drawn
// at the origin: column phase c (0, 3, 2, 1 along a row), green and blue one and
// two phases on, row phase the row from the top.
TEST(FormatDither, ConstantValuesGiveTheirLevelsAtEveryPhase) {
    struct Case {
        uint8_t v;
        int below8, other;  // level where the phase's threshold is below 8, and elsewhere
    };
    // The level is v >> 3, plus one where twice the low three bits exceeds the threshold. For 132
    // that is 16 with remainder 4, and 8 > t holds only for t below 8, hence 17 or 16. For 251 and
    // 255 the base is already 31, so the result must stay there, since 32 does not fit five bits.
    const Case cases[] = {{132, 17, 16}, {248, 31, 31}, {251, 31, 31}, {255, 31, 31}, {0, 0, 0}};
    for (const Case& c : cases) {
        DGImage src(DG_RGBA8, nullptr, 4, 4), dst(DG_RGB555, nullptr, 4, 4);
        fill_solid(src, c.v, c.v, c.v, 255);
        src.drawAt(0, 0, dst.bitmap());
        for (int row = 0; row < 4; ++row)
            for (int x = 0; x < 4; ++x) {
                const int w = dgt::word16(dst, x, row);
                // Gives the phases 0, 3, 2, 1 for x 0 to 3. Green and blue then add one and two,
                // wrapping at four, so at x = 1 red uses column 3, green column 0 and blue column
                // 1.
                const int phase = (3 * x) & 3;
                // DG_RGB555 keeps red in bits 14-10, green in 9-5 and blue in 4-0. The top bit is
                // unused and must come out clear, as checked below.
                const int levels[3] = {(w >> 10) & 31, (w >> 5) & 31, w & 31};
                for (int ch = 0; ch < 3; ++ch) {
                    const int t = dg_dither_thresholds[row & 3][(phase + ch) & 3];
                    EXPECT_EQ(levels[ch], t < 8 ? c.below8 : c.other)
                        << "value " << int(c.v) << " x " << x << " row " << row << " channel " << ch;
                }
                EXPECT_EQ(w & 0x8000, 0);
            }
    }
}

// Over a DG_RGB555_LOW pixel of 0xFFFE each channel widens to 248 (not 255).
TEST(FormatDither, CompositeWidensFiveBitChannelsByThree) {
    DGImage src(DG_RGBA8, nullptr, 1, 1), dst(DG_RGB555_LOW, nullptr, 1, 1);
    // Black at alpha 128 adds nothing of its own, so the value that gets dithered is exactly the
    // table's product for the widened destination channel.
    dgt::set_rgba(src, 0, 0, 0, 0, 0, 128);
    // In this layout 0xFFFE sets all three five-bit channels to 31 and leaves the unused lowest
    // bit clear. Widening by a shift of three gives 31 * 8 = 248.
    dgt::set_word16(dst, 0, 0, 0, 0xFFFE);
    src.compositeAt(0, 0, dst.bitmap());
    const uint8_t* T = dg_product_table();
    const int v = T[128 * 256 + 248];
    const int w = dgt::word16(dst, 0, 0);
    // Repeats the dither step for the pixel at the origin: threshold row 0, with red, green and
    // blue at phases 0, 1 and 2. Widening to 255 instead would read another table entry and could
    // change the levels.
    auto level = [&](int phase) { return (v >> 3) + ((2 * (v & 7)) > dg_dither_thresholds[0][phase] ? 1 : 0); };
    // DG_RGB555_LOW places red in bits 15-11, green in 10-6 and blue in 5-1, one bit higher than
    // DG_RGB555, so the shifts differ from the test above.
    EXPECT_EQ((w >> 11) & 31, level(0));
    EXPECT_EQ((w >> 6) & 31, level(1));
    EXPECT_EQ((w >> 1) & 31, level(2));
    EXPECT_EQ(w & 1, 0);
}

// ---- Scaled loop --------------------------------------------------------------------------------

class FormatScaled : public testing::TestWithParam<std::tuple<int, int>> {};

// Doubling repeats each source pixel in a 2 x 2 block; halving takes columns and
// rows 1, 3, 5, 7.
TEST_P(FormatScaled, DoublesAndHalvesByWholePixels) {
    const auto [src_type, dst_type] = GetParam();
    for (int up = 0; up < 2; ++up) {
        // The source is 4 pixels square when doubling to 8, and 8 pixels square when halving to 4.
        const int sw = up ? 4 : 8, dw = up ? 8 : 4;
        DGImage src(src_type, nullptr, sw, sw), dst(dst_type, nullptr, dw, dw), ref(dst_type, nullptr, 1, 1);
        if (src_type == DG_GREY8) dgt::fill_bytes(src, 3);
        else dgt::fill_premultiplied(src, 3);
        ASSERT_EQ(src.drawIn(0, 0, dw, dw, dst.bitmap()), 1);
        const int bpp = dst.record().bytes_per_pixel;
        for (int row = 0; row < dw; ++row)
            for (int x = 0; x < dw; ++x) {
                // Column 5 of the doubled image comes from source column 2. When halving, the
                // centre of column 0 is 0.5, which scales to 1, so the odd columns are taken:
                // column 3 reads source column 7.
                const int sx = up ? x / 2 : 2 * x + 1, srow = up ? row / 2 : 2 * row + 1;
                // Narrows the source to the one expected pixel and draws it unscaled into the 1 x
                // 1 reference. The format conversion thus comes from the direct draw, and the
                // comparison isolates which pixel the scaled loop picked.
                src.set_source_rect(sx, srow, 1, 1);
                src.drawAt(0, 0, ref.bitmap());
                // Opens the window to the whole source again; -1 stands for the full remaining
                // width or height.
                src.set_source_rect(0, 0, -1, -1);
                EXPECT_EQ(0, std::memcmp(dgt::at(dst, x, row), ref.record().data, bpp)) << x << " " << row;
            }
    }
}

// Only destinations without dithering fit this check. The reference is always drawn at pixel 0,0,
// so for a five-bit type its dither phase would not match that of other positions.
INSTANTIATE_TEST_SUITE_P(Pairs, FormatScaled,
                         testing::Values(std::make_tuple(DG_RGBA8, DG_RGBA8), std::make_tuple(DG_RGBA8, DG_GREY8),
                                         std::make_tuple(DG_RGBA8, DG_BGR8), std::make_tuple(DG_GREY8, DG_GREY8),
                                         std::make_tuple(DG_GREY8, DG_RGBA8)));

// x + w exactly halfway: the last column index would be the source width; it
// is kept on the last source column.
TEST(FormatScaledEdges, HalfwayRightEdgeStaysInsideTheSource) {
    for (int type : {DG_RGBA8, DG_GREY8}) {
        DGImage src(type, nullptr, 4, 4), dst(type, nullptr, 8, 8), ref(type, nullptr, 1, 1);
        dgt::fill_bytes(src, 11);
        // The centre of destination column 7 is 7.5, which scales by 4 / 7.5 to exactly 4, one
        // past the last source column.
        ASSERT_EQ(src.drawIn(0, 0, 7.5, 7.5, dst.bitmap()), 1);
        const int bpp = dst.record().bytes_per_pixel;
        // Column 3 is where the index must be held. Memory row 7 is y 0, the bottom of the
        // destination, so its source row is simply the bottom one, row 3.
        src.set_source_rect(3, 3, 1, 1);
        src.drawAt(0, 0, ref.bitmap());
        EXPECT_EQ(0, std::memcmp(dgt::at(dst, 7, 7), ref.record().data, bpp));
    }
}

// ---- Affine and projective loops ------------------------------------------------------------------

// A 45-degree rotation of an 8 x 8 source about the centre of a 12 x 12
// destination: its corners map outside the source and keep their bytes.
TEST(FormatAffine, RotationLeavesTheCornersUnchanged) {
    const std::tuple<int, int> pairs[] = {{DG_RGBA8, DG_RGBA8}, {DG_RGBA8, DG_RGB8},  {DG_RGBA8, DG_RGB555_LOW},
                                          {DG_RGBA8, DG_GREY8}, {DG_GREY8, DG_GREY8}, {DG_GREY8, DG_RGBA8}};
    // Half the diagonal of the 8 x 8 source, about 5.66. Turned by 45 degrees, the source becomes
    // a diamond reaching that far from the centre along each axis.
    const double h = 4.0 * std::sqrt(2.0);
    for (const auto& [st, dt] : pairs) {
        DGImage src(st, nullptr, 8, 8), dst(dt, nullptr, 12, 12);
        dgt::fill_bytes(src, 1);
        if (st == DG_RGBA8) fill_solid(src, 10, 20, 30, 255);
        fill_sentinel(dst);
        // The three points are where the source's lower-left, upper-left and upper-right corners
        // land: about (6, 0.34), (0.34, 6) and (6, 11.66). The centre of a corner pixel is 5.5 +
        // 5.5 = 11 away from the middle, counted along both axes, well beyond the diamond's 5.66.
        ASSERT_EQ(src.drawAffine(6, 6 - h, 6 - h, 6, 6, 6 + h, dst.bitmap()), 1);
        for (int x : {0, 11})
            for (int row : {0, 11}) EXPECT_TRUE(untouched(dst, x, row)) << st << "->" << dt << " " << x << "," << row;
        // Proves that something was drawn; without it a draw that did nothing would pass the
        // corner checks.
        EXPECT_FALSE(untouched(dst, 6, 6)) << st << "->" << dt;
    }
}

TEST(FormatProjective, SingularMatrixDrawsNothing) {
    DGImage src(DG_RGBA8, nullptr, 4, 4), dst(DG_RGBA8, nullptr, 8, 8);
    fill_solid(src, 1, 2, 3, 255);
    for (int smooth = 0; smooth < 2; ++smooth) {
        fill_sentinel(dst);
        dst.bitmap().set_filtered(smooth != 0);
        // The second row is twice the first, so the determinant is zero and no inverse exists to
        // map destination pixels back. The non-zero entries in the bottom row make it a projective
        // case rather than an affine one.
        const Matrix33 singular(1, 2, 0, 2, 4, 0, 0.001, 0.002, 1);
        // Drawing nothing still counts as success: the call returns 1 and the destination keeps
        // every byte, filtered or not.
        EXPECT_EQ(src.drawTransformed(singular, dst.bitmap()), 1);
        EXPECT_EQ(dgt::bytes_of(dst), std::vector<uint8_t>(dst.record().size_bytes, kSentinel));
    }
}

// Inverse bottom row (0.1, 0, -1): w is negative left of x = 10, and those
// pixels keep their bytes; far right the source is drawn again.
TEST(FormatProjective, NegativeWLeavesThePixel) {
    DGImage src(DG_RGBA8, nullptr, 16, 4), dst(DG_RGBA8, nullptr, 40, 8);
    fill_solid(src, 9, 8, 7, 255);
    fill_sentinel(dst);
    // This matrix is its own inverse: 0.1 times the first row minus the third gives (0, 0, 1). For
    // a destination x the divisor is therefore 0.1 * x - 1, which is negative below 10 and zero at
    // 10.
    const Matrix33 m(1, 0, 0, 0, 1, 0, 0.1, 0, -1);
    ASSERT_EQ(src.drawTransformed(m, dst.bitmap()), 1);
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 10; ++x) EXPECT_TRUE(untouched(dst, x, row)) << x << " " << row;
    // At x = 35 the divisor is 2.5 and the source column 35 / 2.5 = 14, inside the 16 columns.
    // Memory row 7 is y 0, which also maps into the source.
    EXPECT_EQ(dgt::rgba(dst, 35, 7), (std::array<uint8_t, 4>{9, 8, 7, 255}));
}

// A strong minification (3 source pixels per destination pixel) with smooth
// drawing averages the 3 x 3 block around the nearest source pixel.
TEST(FormatProjective, SmoothMinificationAveragesBlocks) {
    DGImage src(DG_RGBA8, nullptr, 27, 27), dst(DG_RGBA8, nullptr, 9, 9);
    dgt::fill_premultiplied(src, 17);
    dst.bitmap().set_filtered(true);
    // The 1e-12 keeps the bottom row from being (0, 0, 1), so the matrix is not affine, while
    // changing the divisor far too little to move a sample.
    const Matrix33 m(1.0 / 3, 0, 0, 0, 1.0 / 3, 0, 1e-12, 0, 1);
    ASSERT_EQ(src.drawTransformed(m, dst.bitmap()), 1);
    // Column 0 and row 0 are left out because their blocks would reach source column -1 and source
    // row 27, outside the 27 x 27 image.
    for (int Y = 1; Y < 8; ++Y)
        for (int X = 1; X < 8; ++X) {
            // Y counts upwards and memory rows downwards, hence 26 - 3 * Y. For X = 2, Y = 1 the
            // centre is column 6, row 23, and the block covers columns 5-7 and rows 22-24.
            const int cx = 3 * X, crow = 26 - 3 * Y;
            int sum[4] = {0, 0, 0, 0};
            for (int r = crow - 1; r <= crow + 1; ++r)
                for (int x = cx - 1; x <= cx + 1; ++x)
                    for (int c = 0; c < 4; ++c) sum[c] += dgt::at(src, x, r)[c];
            // The mean is truncated, not rounded: a sum of 1000 gives 111. Alpha is averaged like
            // the colours.
            const std::array<uint8_t, 4> want{uint8_t(sum[0] / 9), uint8_t(sum[1] / 9), uint8_t(sum[2] / 9),
                                              uint8_t(sum[3] / 9)};
            EXPECT_EQ(dgt::rgba(dst, X, 8 - Y), want) << X << " " << Y;
        }
}

// Smooth affine samples are safe at any position: positions far outside the
// source (a huge scale, corners far away) leave the destination and read nothing
// outside the source.
TEST(FormatSmooth, AffineAnywhereStaysInside) {
    // Each line holds the x and y of the lower-left, upper-left and upper-right corners, in that
    // order. They cover a huge enlargement, a source across the lower-left corner, one running off
    // the upper right, and two skewed placements.
    const double placements[][6] = {{-1e6, -1e6, -1e6, 1e6, 1e6, 1e6}, {-3, -3, -3, 2, 2, 2}, {5, 5, 5, 40, 40, 40},
                                    {0.3, 0.2, -2.1, 6.8, 7.2, 9.1}, {10, -5, -5, 3, 2, 14}};
    for (int type : {DG_RGBA8, DG_GREY8})
        for (int composite = 0; composite < 2; ++composite)
            for (const auto& p : placements) {
                Guarded dst(type, 9, 7);
                // With only 3 x 2 pixels, most samples that need a neighbour lie at or near an
                // edge of the source, which is where a wrong bound would matter.
                DGImage src(type, nullptr, 3, 2);
                dgt::fill_bytes(src, 4);
                dst.image->bitmap().set_filtered(true);
                if (composite) src.compositeAffine(p[0], p[1], p[2], p[3], p[4], p[5], dst.image->bitmap());
                else src.drawAffine(p[0], p[1], p[2], p[3], p[4], p[5], dst.image->bitmap());
                EXPECT_TRUE(dst.guards_intact());
            }
}

// A smooth draw shifted by whole pixels samples pixel centres only: each pixel
// is its source pixel, as the unfiltered placement gives (and, compositing, the
// generic path), across every edge of a clipped destination.
TEST(FormatSmooth, WholePixelShiftsGiveTheSourcePixels) {
    struct Case {
        int type;
        bool composite;
    } cases[] = {{DG_RGBA8, true}, {DG_RGBA8, false}, {DG_GREY8, false}};
    // The source is 5 x 4, so -6 and 11 put it wholly off the 9 x 8 destination, -2 crosses the
    // left or bottom edge, 0 crosses the clip edge and 3 fits inside.
    const int offsets[] = {-6, -2, 0, 3, 8, 11};
    for (const Case& c : cases)
        for (int ox : offsets)
            for (int oy : offsets) {
                SCOPED_TRACE(testing::Message() << c.type << (c.composite ? " composite" : " draw") << " at " << ox
                                                << "," << oy);
                DGImage src(c.type, nullptr, 5, 4);
                if (c.type == DG_RGBA8) dgt::fill_premultiplied(src, uint32_t(ox * 31 + oy));
                else dgt::fill_bytes(src, uint32_t(ox * 31 + oy));
                // The same placement is drawn three ways: by the smooth engine, by the generic
                // path with the engines bypassed, and by an unfiltered whole-pixel call.
                Guarded smooth(c.type, 9, 8), generic(c.type, 9, 8), placed(c.type, 9, 8);
                for (Guarded* g : {&smooth, &generic, &placed}) {
                    // All three start from the same bytes, so pixels outside the drawn area
                    // compare equal unless one path writes there.
                    dgt::fill_bytes(*g->image, 77);
                    g->image->bitmap().set_clip(1, 1, 7, 6);
                }
                smooth.image->bitmap().set_filtered(true);
                generic.image->bitmap().set_filtered(true);
                // The corners span exactly the source's own 5 x 4 size, so the scale is one and
                // only a whole-pixel shift remains.
                auto affine = [&](DGBitmap& d) {
                    if (c.composite) src.compositeAffine(ox, oy, ox, oy + 4, ox + 5, oy + 4, d);
                    else src.drawAffine(ox, oy, ox, oy + 4, ox + 5, oy + 4, d);
                };
                affine(smooth.image->bitmap());
                {
                    // The bypass lasts as long as this object. The inner braces end it before the
                    // placed image is drawn, which should go through the engines.
                    DGOpEngineBypass bypass;
                    affine(generic.image->bitmap());
                }
                if (c.composite) src.compositeAt(ox, oy, placed.image->bitmap());
                else src.drawAt(ox, oy, placed.image->bitmap());
                ASSERT_TRUE(smooth.guards_intact());
                // Returns the index of the first differing byte, or -1 when equal, so a failure
                // reports a position instead of two whole buffers. Both buffers must have the same
                // length, which equal type and size ensure here.
                auto first_difference = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
                    for (size_t i = 0; i < a.size(); ++i)
                        if (a[i] != b[i]) return static_cast<int>(i);
                    return -1;
                };
                EXPECT_EQ(first_difference(smooth.bytes(), placed.bytes()), -1);
                // Drawing, the generic path also writes the ring just off the
                // source, where the engines leave the destination.
                if (c.composite) {
                    EXPECT_EQ(first_difference(smooth.bytes(), generic.bytes()), -1);
                }
            }
}

// ---- Clipping ---------------------------------------------------------------------------------

// Every kind-0 engine of these pairs against the generic path, placed across
// every edge of a clipped destination: the same bytes, nothing outside written.
TEST(FormatClipping, EveryEdgeMatchesTheGenericPath) {
    // Eleven pairs, six operations and 36 positions make 2376 comparisons. The five-bit
    // destinations also show that clipping at the left or top does not shift the dither pattern.
    const std::tuple<int, int> pairs[] = {
        {DG_RGBA8, DG_RGB555_LOW}, {DG_RGBA8, DG_RGB555}, {DG_RGBA8, DG_BGR8},  {DG_RGBA8, DG_GREY8},
        {DG_RGBA8, DG_RGBA8},      {DG_RGBA8, DG_RGB8},   {DG_GREY8, DG_ABGR8}, {DG_GREY8, DG_RGB8},
        {DG_GREY8, DG_RGBA8},      {DG_GREY8, DG_BGRA8},  {DG_GREY8, DG_GREY8}};
    const int offsets[] = {-6, -2, 0, 3, 8, 11};
    for (const auto& [st, dt] : pairs)
        for (int op = 0; op < 6; ++op)
            for (int ox : offsets)
                for (int oy : offsets) {
                    DGImage src(st, nullptr, 5, 4);
                    if (st == DG_RGBA8) dgt::fill_premultiplied(src, uint32_t(ox * 31 + oy));
                    else dgt::fill_bytes(src, uint32_t(ox * 31 + oy));
                    Guarded a(dt, 9, 8), b(dt, 9, 8);
                    dgt::fill_bytes(*a.image, 77);
                    dgt::fill_bytes(*b.image, 77);
                    a.image->bitmap().set_clip(1, 1, 7, 6);
                    b.image->bitmap().set_clip(1, 1, 7, 6);
                    // One lambda serves both destinations so that the two runs cannot differ in
                    // their arguments. The fractional positions and sizes make edges fall inside
                    // pixels; case 3 enlarges the 5 x 4 source, case 4 shrinks it and the default
                    // skews it.
                    auto run = [&](DGBitmap& d) {
                        switch (op) {
                            case 0: src.drawAt(ox, oy, d); break;
                            case 1: src.compositeAt(ox, oy, d); break;
                            case 2: src.compositeAt(ox, oy, d, true); break;
                            case 3: src.drawIn(ox + 0.3, oy - 0.2, 7.4, 5.1, d); break;
                            case 4: src.compositeIn(ox - 0.4, oy + 0.1, 3.2, 2.7, d); break;
                            default: src.drawAffine(ox, oy, ox - 2.2, oy + 4.1, ox + 4.9, oy + 6.3, d); break;
                        }
                    };
                    run(a.image->bitmap());
                    {
                        // Only the second run is bypassed, since the object goes out of scope at
                        // the closing brace; the next iteration starts with the engines active
                        // again.
                        DGOpEngineBypass generic;
                        run(b.image->bitmap());
                    }
                    ASSERT_TRUE(a.guards_intact());
                    // Compares the whole images, including the pixels beyond the clip, so an
                    // engine that writes past the clip fails even when its guards are intact.
                    ASSERT_EQ(a.bytes(), b.bytes()) << st << "->" << dt << " op " << op << " at " << ox << "," << oy;
                }
}

// ---- Mattes ---------------------------------------------------------------------------------------

TEST(FormatMatte, ScalesTheDestinationByTheMatte) {
    struct Case {
        int src_type, dst_type;
        int matte;  // the source's matte value
        bool keep;
        int dst_value, expected;  // every destination channel before and after
    };
    // With keep the destination is scaled by the matte, otherwise by its complement: 255 under
    // matte 51 without keep gives 255 * 204 / 255 = 204. In 16 bits the results truncate: 65535 *
    // 32768 / 65536 is 32767.5, giving 32767. A full share leaves the value exact, so 4000 stays
    // 4000 rather than dropping to 3999.
    const Case cases[] = {
        {DG_RGBA8, DG_RGBA8, 0, false, 200, 200},     {DG_RGBA8, DG_RGBA8, 0, true, 200, 0},
        {DG_RGBA8, DG_RGBA8, 128, true, 200, 100},    {DG_RGBA8, DG_RGBA8, 255, true, 77, 77},
        {DG_GREY8, DG_RGBA8, 0, true, 90, 0},         {DG_GREY8, DG_BGRA8, 51, false, 255, 204},
        {DG_GREY8, DG_ABGR8, 0, true, 13, 0},         {DG_RGBA16, DG_RGBA16, 32768, true, 65535, 32767},
        {DG_RGBA16, DG_RGBA16, 32768, true, 1001, 500}, {DG_GREY16, DG_RGBA16, 65535, false, 4000, 0},
        {DG_GREY16, DG_RGBA16, 0, false, 4000, 4000}, {DG_GREY8, DG_RGBA8, 128, true, 0, 0}};
    for (const Case& c : cases) {
        DGImage src(c.src_type, nullptr, 3, 2), dst(c.dst_type, nullptr, 3, 2);
        const int sb = src.record().bytes_per_pixel, db = dst.record().bytes_per_pixel;
        const bool wide = c.dst_type == DG_RGBA16;
        for (int i = 0; i < 6; ++i) {
            uint8_t* s = src.record().data + i * sb;
            // The matte is the alpha of an RGBA source and the grey value itself of a grey one.
            // That is why the 16-bit branch writes word 3 for DG_RGBA16 and word 0 for DG_GREY16.
            if (c.src_type == DG_RGBA8) s[3] = uint8_t(c.matte);
            else if (c.src_type == DG_GREY8) s[0] = uint8_t(c.matte);
            else dgt::set_word16(src, i % 3, i / 3, c.src_type == DG_RGBA16 ? 3 : 0, c.matte);
            // Every destination type in the table has four channels, and alpha is expected to be
            // scaled exactly like the colours.
            for (int ch = 0; ch < 4; ++ch)
                if (wide) dgt::set_word16(dst, i % 3, i / 3, ch, c.dst_value);
                else dst.record().data[i * db + ch] = uint8_t(c.dst_value);
        }
        src.matteAt(0, 0, dst.bitmap(), c.keep);
        for (int i = 0; i < 6; ++i)
            for (int ch = 0; ch < 4; ++ch) {
                const int got = wide ? dgt::word16(dst, i % 3, i / 3, ch) : dst.record().data[i * db + ch];
                ASSERT_EQ(got, c.expected) << c.src_type << "->" << c.dst_type << " matte " << c.matte;
            }
    }
}

// A grey matte over a long row, with runs of full cover of every length about
// the eight pixels looked at together, gives what each pixel matted alone gives.
TEST(FormatMatte, ARowGivesWhatItsPixelsGiveAlone) {
    const int w = 29;
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        DGImage src(DG_GREY8, nullptr, w, 1), dst(DG_RGBA8, nullptr, w, 1);
        for (int x = 0; x < w; ++x) {
            // Marks runs of 9, 7 and 8 pixels: x 2-10, 12-18 and 21-28. These lie just above, just
            // below and at the group size of eight, and they start at different offsets.
            const bool full = (x >= 2 && x < 11) || (x >= 12 && x < 19) || x >= 21;
            // With keep the runs hold 255 and the gaps a varying value, such as 407 mod 256 = 151
            // at x = 11. Without keep the roles swap: the gaps hold 255, which clears the
            // destination, and the runs vary.
            src.record().data[x] = uint8_t(full == keep ? 255 : (x * 37) % 256);
            // Every fourth pixel is zero and the others differ by position and channel, so a
            // result taken from a neighbour shows. The largest value is 228, at x = 27, so nothing
            // wraps.
            for (int ch = 0; ch < 4; ++ch) dst.record().data[4 * x + ch] = uint8_t(x % 4 == 0 ? 0 : 90 + 5 * x + ch);
        }
        // Must be built before the row is matted, because matteAt changes dst in place and each
        // single pixel needs the original bytes.
        std::vector<uint8_t> alone;
        for (int x = 0; x < w; ++x) {
            DGImage s1(DG_GREY8, nullptr, 1, 1), d1(DG_RGBA8, nullptr, 1, 1);
            s1.record().data[0] = src.record().data[x];
            std::memcpy(d1.record().data, dst.record().data + 4 * x, 4);
            s1.matteAt(0, 0, d1.bitmap(), keep);
            alone.insert(alone.end(), d1.record().data, d1.record().data + 4);
        }
        const std::vector<uint8_t> before = dgt::bytes_of(dst);
        src.matteAt(0, 0, dst.bitmap(), keep);
        EXPECT_EQ(dgt::bytes_of(dst), alone);
        // Guards against an empty pass in which both the row and the single pixels were left
        // alone.
        EXPECT_NE(dgt::bytes_of(dst), before);
    }
}

TEST(FormatMatte, DifferentSizesLeaveTheDestination) {
    for (int type : {DG_RGBA8, DG_GREY8}) {
        // The source is 3 x 3 and the destination 4 x 3. One differing dimension is enough for the
        // matte to be skipped, and no overlapping part is processed either.
        DGImage src(type, nullptr, 3, 3), dst(DG_RGBA8, nullptr, 4, 3);
        fill_sentinel(dst);
        src.matteAt(0, 0, dst.bitmap(), true);
        EXPECT_EQ(dgt::bytes_of(dst), std::vector<uint8_t>(dst.record().size_bytes, kSentinel));
    }
}

// ---- Reduction ------------------------------------------------------------------------------------

TEST(FormatReduce, ByTwoOfThreeByThree) {
    DGImage src(DG_RGBA8, nullptr, 3, 3), dst(DG_RGBA8, nullptr, 2, 2);
    dgt::fill_bytes(src, 21);
    // The first argument is a power of two, so 1 halves each dimension; the last is the
    // destination memory row to start from. Three pixels reduce to two because a partial block
    // still gets a pixel.
    ASSERT_EQ(src.reduceBy(1, dst.bitmap(), 0), 1);
    auto s = [&](int x, int row, int c) { return int(dgt::at(src, x, row)[c]); };
    for (int c = 0; c < 4; ++c) {
        // Each block is divided by the samples it really has, by truncating shifts: four in the
        // corner, two along the right and bottom edges and one in the last pixel. Four values
        // summing to 47 give 11.
        EXPECT_EQ(dgt::at(dst, 0, 0)[c], (s(0, 0, c) + s(1, 0, c) + s(0, 1, c) + s(1, 1, c)) >> 2);
        EXPECT_EQ(dgt::at(dst, 1, 0)[c], (s(2, 0, c) + s(2, 1, c)) >> 1);
        EXPECT_EQ(dgt::at(dst, 0, 1)[c], (s(0, 2, c) + s(1, 2, c)) >> 1);
        EXPECT_EQ(dgt::at(dst, 1, 1)[c], s(2, 2, c));
    }
}

// Wide rows (the vector body) against the 2 x 2 rule with an odd last column and row.
TEST(FormatReduce, ByTwoOfWideOddSources) {
    // Width 8 splits evenly into pairs, while 19 and 33 leave a single last column. The height of
    // 7 always leaves a single last row.
    for (int w : {8, 19, 33}) {
        const int h = 7, dw = (w + 1) / 2, dh = (h + 1) / 2;
        DGImage src(DG_RGBA8, nullptr, w, h), dst(DG_RGBA8, nullptr, dw, dh);
        dgt::fill_bytes(src, uint32_t(w));
        ASSERT_EQ(src.reduceBy(1, dst.bitmap(), 0), 1);
        for (int row = 0; row < dh; ++row)
            for (int x = 0; x < dw; ++x)
                for (int c = 0; c < 4; ++c) {
                    // Limits the block to what remains of the source. At width 19 the last
                    // destination column is x = 9, and min(2, 19 - 18) leaves one column.
                    const int cols = std::min(2, w - 2 * x), rows = std::min(2, h - 2 * row);
                    int sum = 0;
                    for (int r = 0; r < rows; ++r)
                        for (int q = 0; q < cols; ++q) sum += dgt::at(src, 2 * x + q, 2 * row + r)[c];
                    ASSERT_EQ(dgt::at(dst, x, row)[c], sum / (rows * cols)) << w << ": " << x << "," << row;
                }
    }
}

// By 4 with partial blocks at the right and bottom divided by their sample count,
// written from destination memory row 1.
TEST(FormatReduce, ByFourWithPartialBlocksFromARow) {
    // A 6 x 5 source reduced by four needs 2 x 2 pixels; the third destination row is there so
    // that writing can start at row 1 and leave row 0 alone.
    DGImage src(DG_RGBA8, nullptr, 6, 5), dst(DG_RGBA8, nullptr, 2, 3);
    dgt::fill_bytes(src, 5);
    fill_sentinel(dst);
    ASSERT_EQ(src.reduceBy(2, dst.bitmap(), 1), 1);
    // Truncated mean over the samples inside the given rectangle. The four blocks checked below
    // hold 16, 8, 4 and 2 samples.
    auto block = [&](int x0, int r0, int w, int h, int c) {
        int sum = 0;
        for (int r = r0; r < r0 + h; ++r)
            for (int x = x0; x < x0 + w; ++x) sum += dgt::at(src, x, r)[c];
        return sum / (w * h);
    };
    EXPECT_TRUE(untouched(dst, 0, 0));
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(dgt::at(dst, 0, 1)[c], block(0, 0, 4, 4, c));
        EXPECT_EQ(dgt::at(dst, 1, 1)[c], block(4, 0, 2, 4, c));
        EXPECT_EQ(dgt::at(dst, 0, 2)[c], block(0, 4, 4, 1, c));
        EXPECT_EQ(dgt::at(dst, 1, 2)[c], block(4, 4, 2, 1, c));
    }
}

// A window that does not start at the top-left or does not span the full width
// is refused, with the failure message and the destination untouched.
TEST(FormatReduce, WindowNotAtTopLeftOrNotFullWidthIsRefused) {
    // Each entry is x, y, width and height for the source window: one starts two rows down, one
    // starts two columns in, and one starts at the top left but spans only four of the eight
    // columns.
    const int windows[][4] = {{0, 2, -1, -1}, {2, 0, -1, -1}, {0, 0, 4, -1}};
    for (const auto& w : windows) {
        // The width is half the window's, rounded up: 4, 3 and 2 for the three windows. The
        // destination is thus large enough, and the refusal can only come from the window.
        DGImage src(DG_RGBA8, nullptr, 8, 8), dst(DG_RGBA8, nullptr, (w[2] > 0 ? w[2] : 8 - w[0] + 1) / 2, 4);
        dgt::fill_bytes(src, 2);
        fill_sentinel(dst);
        src.set_source_rect(w[0], w[1], w[2], w[3]);
        Capture capture;
        EXPECT_EQ(src.reduceBy(1, dst.bitmap(), 0), 0);
        // Compares all that was written to stderr during the call, so any further output fails
        // too. Reading it here also ends the capture before the next turn starts another.
        EXPECT_EQ(capture.text(), "DG Failure in reduceBy - inform QOR support\n");
        EXPECT_EQ(dgt::bytes_of(dst), std::vector<uint8_t>(dst.record().size_bytes, kSentinel));
    }
}

// ---- Solid-colour fills -------------------------------------------------------------------------

TEST(FormatSolid, FillsTheClippedAreaInTheDestinationOrder) {
    struct Case {
        int type;
        std::array<uint8_t, 4> bytes;
    };
    const Case cases[] = {{DG_RGBA8, {0x11, 0x22, 0x33, 0xFF}},
                          {DG_ABGR8_ALT, {0xFF, 0x33, 0x22, 0x11}},
                          {DG_BGRA8, {0x33, 0x22, 0x11, 0xFF}}};
    for (const Case& c : cases) {
        DGImage solid(DG_SOLID, nullptr, 4, 3), dst(c.type, nullptr, 7, 5);
        // The fill colour is one word with alpha in the top byte, then blue, green and red, red
        // being the lowest. 0xFF332211 is therefore red 0x11, green 0x22, blue 0x33 and alpha
        // 0xFF.
        solid.bitmap().set_fill_colour(0xFF332211u);
        fill_sentinel(dst);
        ASSERT_EQ(solid.drawAt(-2, 3, dst.bitmap()), 1);  // covers x 0-1, y 3-4: memory rows 0-1
        for (int row = 0; row < 5; ++row)
            for (int x = 0; x < 7; ++x) {
                if (row < 2 && x < 2) EXPECT_EQ(dgt::rgba(dst, x, row), c.bytes) << c.type << " " << x << "," << row;
                else EXPECT_TRUE(untouched(dst, x, row)) << c.type << " " << x << "," << row;
            }
        // The reordering for each destination must not be stored back into the source, or its next
        // draw would use swapped channels.
        EXPECT_EQ(solid.bitmap().fill_colour(), 0xFF332211u);
    }
}

// Whole frames (rows adjoining, one block) of several widths, on word-aligned
// memory and one byte off it: every pixel the colour, nothing written outside.
TEST(FormatSolid, FillsWholeFramesOnAlignedAndUnalignedMemory) {
    constexpr size_t kGuard = 16;
    for (int type : {DG_RGBA8, DG_BGRA8})
        for (size_t offset : {size_t(0), size_t(1)})
            for (int w : {1, 5, 16, 37}) {
                DGImage probe(type, nullptr, w, 3);
                const size_t size = static_cast<size_t>(probe.record().size_bytes);
                // Storage made of 32-bit words fixes the alignment of the start. The division
                // rounds down and one word is added, so at least kGuard bytes remain after the
                // image: width 5 with offset 1 needs 93 bytes and gets 96.
                std::vector<uint32_t> words((size + 2 * kGuard + offset) / 4 + 1, 0x5C5C5C5Cu);
                uint8_t* memory = reinterpret_cast<uint8_t*>(words.data());
                // kGuard is a multiple of four, so the offset alone decides whether the image
                // memory is word-aligned.
                DGImage dst(type, memory + kGuard + offset, w, 3), solid(DG_SOLID, nullptr, w, 3);
                // An alpha of 0xC0 shows that drawAt stores the fill colour as it is, neither
                // blending it nor forcing it opaque.
                solid.bitmap().set_fill_colour(0xC0332211u);
                ASSERT_EQ(solid.drawAt(0, 0, dst.bitmap()), 1);
                const std::array<uint8_t, 4> want =
                    type == DG_RGBA8 ? std::array<uint8_t, 4>{0x11, 0x22, 0x33, 0xC0} : std::array<uint8_t, 4>{0x33, 0x22, 0x11, 0xC0};
                for (int row = 0; row < 3; ++row)
                    for (int x = 0; x < w; ++x)
                        ASSERT_EQ(dgt::rgba(dst, x, row), want) << type << " offset " << offset << " width " << w;
                for (size_t i = 0; i < kGuard + offset; ++i) ASSERT_EQ(memory[i], 0x5C) << i;
                // Runs to the end of the word storage, so the bytes added by rounding up are
                // checked along with the guard itself.
                for (size_t i = kGuard + offset + size; i < words.size() * 4; ++i) ASSERT_EQ(memory[i], 0x5C) << i;
            }
}

// ---- Registrations ------------------------------------------------------------------------------

TEST(FormatRegistrations, PresentInTableOrderAndNotReplaced) {
    struct Key {
        int src, dst, variant;
    };
    const Key keys[] = {{1000, 1020, 0}, {1000, 1021, 0}, {1000, 1023, 0}, {1000, 1019, 0}, {1000, 1004, 0},
                        {1000, 1000, 0}, {1000, 1000, 2}, {1000, 1003, 0}, {1004, 1002, 0}, {1004, 1003, 0},
                        {1004, 1000, 0}, {1004, 1005, 0}, {1004, 1004, 0}, {1004, 1004, 2}, {1006, 1008, 0},
                        {1008, 1008, 0}, {1017, 1000, 1}, {1017, 1025, 1}, {1017, 1005, 1}};
    const std::vector<const DGOpRegistration*> log = dg_start_up_registrations();
    // The position moves only forward across all keys, so they must occur in the log in this
    // order, though other registrations may stand between them. A key registered before its
    // predecessor is never found again, and the search runs to the end and fails.
    size_t at = 0;
    for (const Key& k : keys) {
        while (at < log.size() && !(log[at]->source_type() == k.src && log[at]->destination_type() == k.dst &&
                                    log[at]->variant() == k.variant))
            ++at;
        ASSERT_LT(at, log.size()) << k.src << "->" << k.dst << " v" << k.variant << " missing or out of order";
        // Looks the key up by variant, destination, source and expects the very object found in
        // the log. A later registration that took over the same key would return a different
        // pointer.
        EXPECT_EQ(dg_op_registration(k.variant, k.dst, k.src), log[at]) << k.src << "->" << k.dst;
        // Steps past the match so that the next key has to be found in a later entry.
        ++at;
    }
}

}  // namespace

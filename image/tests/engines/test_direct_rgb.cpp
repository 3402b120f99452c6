// Operation engines of 8-bit RGB and RGBA sources and the same-type copies:
// byte orders, the rounded grey, agreement with the generic path for every
// overridden form at every clipping edge (dithered DG_RGB565_5 included), and the
// filtered bilinear affine draw of DG_RGB8.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Matrix.h"
#include "direct_test_support.h"

namespace {

using dtest::Guarded;

struct OrderCase {
    int source, destination;
    std::vector<uint8_t> in, out;
};

TEST(ColourEngines, ByteOrdersAndGrey) {
    const OrderCase cases[] = {
        {DG_RGBA8, DG_ABGR8, {1, 2, 3, 4}, {4, 3, 2, 1}},
        {DG_RGBA8, DG_BGRA8, {1, 2, 3, 4}, {3, 2, 1, 4}},
        {DG_RGB8, DG_RGBA8, {1, 2, 3}, {1, 2, 3, 255}},
        {DG_RGB8, DG_ABGR8, {1, 2, 3}, {255, 3, 2, 1}},
        {DG_RGB8, DG_BGRA8, {1, 2, 3}, {3, 2, 1, 255}},
        {DG_RGB8, DG_BGR8, {1, 2, 3}, {3, 2, 1}},
        {DG_RGB8, DG_RGB8, {1, 2, 3}, {1, 2, 3}},
        {DG_RGB8, DG_GREY8, {255, 255, 255}, {255}},  // rounded grey
        {DG_RGB8, DG_GREY8, {255, 0, 0}, {76}},
        {DG_RGB8, DG_GREY8, {0, 0, 1}, {0}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + "->" + std::to_string(c.destination));
        // Three pixels, so that the last one of a row is converted too.
        DGImage src(c.source, nullptr, 3, 1);
        for (int i = 0; i < 3; ++i) std::memcpy(src.record().data + i * c.in.size(), c.in.data(), c.in.size());
        Guarded dst(c.destination, 3, 1);
        ASSERT_TRUE(src.drawAt(0, 0, dst.bitmap()));
        const std::vector<uint8_t> got = dst.bytes();
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], c.out[i % c.out.size()]) << "byte " << i;
        EXPECT_TRUE(dst.guards_intact());
    }
}

using Op = std::function<void(DGImage&, DGBitmap&, double, double)>;

Op draw_at = [](DGImage& s, DGBitmap& d, double x, double y) { s.drawAt(int(x), int(y), d); };
Op draw_in_up = [](DGImage& s, DGBitmap& d, double x, double y) { s.drawIn(x + 0.3, y - 0.4, 23.7, 9.2, d); };
Op draw_in_down = [](DGImage& s, DGBitmap& d, double x, double y) { s.drawIn(x - 0.5, y + 0.5, 5.5, 3.4, d); };
Op draw_affine = [](DGImage& s, DGBitmap& d, double x, double y) {
    s.drawAffine(x + 3, y - 2, x - 1, y + 6.5, x + 12, y + 11, d);
};
Op draw_affine_flip = [](DGImage& s, DGBitmap& d, double x, double y) {
    s.drawAffine(x + 9.5, y + 7.2, x + 9.4, y + 0.3, x + 0.1, y + 0.2, d);
};
Op draw_projective = [](DGImage& s, DGBitmap& d, double x, double y) {
    s.drawTransformed(Matrix33(1.3, 0.2, x, -0.1, 0.9, y, 0.004, -0.01, 1), d);
};
Op draw_singular = [](DGImage& s, DGBitmap& d, double, double) {
    s.drawTransformed(Matrix33(1, 2, 3, 2, 4, 6, 0.01, 0.02, 0.03), d);
};
Op composite_at = [](DGImage& s, DGBitmap& d, double x, double y) { s.compositeAt(int(x), int(y), d); };
Op composite_in = [](DGImage& s, DGBitmap& d, double x, double y) { s.compositeIn(x - 3.5, y + 2.5, 30.1, 9.9, d); };
Op composite_affine = [](DGImage& s, DGBitmap& d, double x, double y) {
    s.compositeAffine(x + 3, y - 2, x - 1, y + 6.5, x + 12, y + 11, d);
};
Op replace_at = [](DGImage& s, DGBitmap& d, double x, double y) { s.compositeAt(int(x), int(y), d, true); };
Op replace_in = [](DGImage& s, DGBitmap& d, double x, double y) { s.compositeIn(x + 1.5, y + 1.5, 4.6, 20.2, d, true); };
Op replace_affine = [](DGImage& s, DGBitmap& d, double x, double y) {
    s.compositeAffine(x + 20, y + 2, x + 12, y + 9, x + 18, y + 17, d, true);
};

const std::vector<std::pair<std::string, Op>> kDraws = {
    {"drawAt", draw_at}, {"drawIn up", draw_in_up}, {"drawIn down", draw_in_down},
    {"drawAffine", draw_affine}, {"drawAffine flipped", draw_affine_flip},
};
const std::vector<std::pair<std::string, Op>> kComposites = {
    {"compositeAt", composite_at},    {"compositeIn", composite_in},   {"compositeAffine", composite_affine},
    {"compositeAtReplace", replace_at}, {"compositeInReplace", replace_in}, {"compositeAffineReplace", replace_affine},
};
const std::vector<std::pair<std::string, Op>> kTransformed = {
    {"drawTransformed", draw_projective}, {"drawTransformed singular", draw_singular},
};

struct Pair {
    int source, destination;
    bool composites, transformed;
};

// Every engine form gives the pixels of the generic path (these engines have no
// rounding of their own; the RGB565_5 one dithers with the 5-bit engine's table
// and phases). Source rectangles smaller than the image, every clipping edge.
TEST(ColourEngines, MatchGenericPath) {
    const Pair pairs[] = {
        {DG_RGB8, DG_RGBA8, false, false},     {DG_RGB8, DG_ABGR8, false, false},
        {DG_RGB8, DG_BGRA8, false, false},     {DG_RGB8, DG_RGB8, false, false},
        {DG_RGB8, DG_BGR8, false, false},      {DG_RGB8, DG_GREY8, false, false},
        {DG_RGBA8, DG_BGRA8, true, true},      {DG_RGBA8, DG_ABGR8, true, true},
        {DG_RGBA8, DG_RGB565_5, true, false},  {DG_GREY_ALPHA8, DG_GREY_ALPHA8, false, false},
    };
    const int W = 11, H = 7, DW = 23, DH = 16;
    int changed = 0;
    for (const Pair& p : pairs) {
        std::vector<std::pair<std::string, Op>> ops = kDraws;
        if (p.composites) ops.insert(ops.end(), kComposites.begin(), kComposites.end());
        if (p.transformed) ops.insert(ops.end(), kTransformed.begin(), kTransformed.end());
        for (const auto& [name, op] : ops)
            for (const bool sub_rect : {false, true})
                for (const dtest::Place& at : dtest::edge_placements(DW, DH, W, H)) {
                    SCOPED_TRACE(std::to_string(p.source) + "->" + std::to_string(p.destination) + " " + name +
                                 (sub_rect ? " sub-rectangle" : "") + " at " + std::to_string(at.x) + "," +
                                 std::to_string(at.y));
                    DGImage src(p.source, nullptr, W, H);
                    if (p.source == DG_RGBA8) dgt::fill_premultiplied(src, 101);
                    else dgt::fill_bytes(src, 101);
                    if (sub_rect) src.set_source_rect(2, 1, 7, 5);
                    const dtest::Outcome o = dtest::run_both(
                        src, p.destination, DW, DH, [&, &op = op](DGImage& s, DGBitmap& d) { op(s, d, at.x, at.y); }, 7);
                    ASSERT_EQ(dtest::first_difference(o.engine, o.generic), -1);
                    ASSERT_TRUE(o.guards);
                    if (o.engine != o.before) ++changed;
                }
    }
    EXPECT_GT(changed, 1000);
}

// The DG_RGB565_5 copy moves the words unchanged (the generic path would
// re-dither the 5-bit levels as 8-bit values), its last column included.
TEST(ColourEngines, CopyOfOddWidthTakesTheLastColumn) {
    DGImage src(DG_RGB565_5, nullptr, 5, 3);
    dgt::fill_bytes(src, 4);
    Guarded dst(DG_RGB565_5, 5, 3);
    src.drawAt(0, 0, dst.bitmap());
    for (int row = 0; row < 3; ++row) EXPECT_EQ(dgt::word16(dst.image(), 4, row), dgt::word16(src, 4, row));
    EXPECT_EQ(dst.bytes(), dgt::bytes_of(src));
    EXPECT_TRUE(dst.guards_intact());
}

// The filtered DG_RGB8 draw samples bilinearly: the identity map copies the
// image; half a pixel to the right averages neighbours, the first column
// keeping its colour (the sampler renormalises at the border).
TEST(ColourEngines, FilteredRgbAffineSamplesBilinearly) {
    const int W = 9, H = 6;
    DGImage src(DG_RGB8, nullptr, W, H);
    dgt::fill_bytes(src, 12);
    struct Case {
        double shift;
    } cases[] = {{0.0}, {0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shift);
        Guarded dst(DG_RGB8, W + 4, H + 4);
        dst.bitmap().set_filtered(true);
        const double x = 2 + c.shift, y = 2;
        ASSERT_TRUE(src.drawAffine(x, y, x, y + H, x + W, y + H, dst.bitmap()));
        for (int row = 0; row < H; ++row)
            for (int col = 0; col < W; ++col)
                for (int k = 0; k < 3; ++k) {
                    const int s = dgt::at(src, col, row)[k];
                    const int left = col > 0 ? dgt::at(src, col - 1, row)[k] : s;
                    const int want = c.shift == 0 ? s : (s + left) >> 1;
                    ASSERT_EQ(dgt::at(dst.image(), 2 + col, 2 + row)[k], want) << col << "," << row;
                }
        EXPECT_TRUE(dst.guards_intact());
    }
    // Rotated and scaled maps at every clipping edge stay inside the destination.
    for (const dtest::Place& at : dtest::edge_placements(20, 15, 9, 6)) {
        Guarded dst(DG_RGB8, 20, 15);
        dst.bitmap().set_filtered(true);
        src.drawAffine(at.x + 3, at.y - 2, at.x - 1, at.y + 6.5, at.x + 12, at.y + 11, dst.bitmap());
        src.drawAffine(at.x + 0.5, at.y, at.x, at.y + 30, at.x + 40, at.y + 31, dst.bitmap());
        EXPECT_TRUE(dst.guards_intact());
    }
}

}  // namespace

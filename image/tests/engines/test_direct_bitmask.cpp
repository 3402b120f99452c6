// Bit-mask operation engines: bit copies at every alignment and clipping edge,
// scaled and rotated bit copies, the whole-mask conversion into grey and the
// mattes, with destinations of another size than the mask.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "direct_test_support.h"

namespace {

using dtest::Guarded;

int bit(DGImage& m, int x, int row) {
    const DGImageRecord& r = m.record();
    return (r.data[int64_t(row) * r.bytes_per_row + x / 8] >> (7 - x % 8)) & 1;
}

int bit_of(const std::vector<uint8_t>& bytes, DGImage& m, int x, int row) {
    return (bytes[size_t(row) * size_t(m.record().bytes_per_row) + size_t(x / 8)] >> (7 - x % 8)) & 1;
}

struct CopyCase {
    int src_w, src_h;
    int rect_x, rect_y, rect_w, rect_h;  // source rectangle
    int dst_w, dst_h;
    int x, y;  // placement, y up
};

// drawAt copies the source rectangle bit for bit with its lower-left corner at
// (x, y); every other destination bit, including the bits around the area in
// the same bytes, keeps its value.
TEST(BitmaskEngine, DrawAtCopiesBitsAtEveryAlignment) {
    const CopyCase cases[] = {
        {16, 4, 0, 0, 16, 4, 16, 4, 0, 0},    // byte-aligned whole copy
        {13, 5, 0, 0, 13, 5, 29, 9, 3, 2},    // unaligned destination, partial last byte
        {21, 6, 5, 1, 11, 4, 17, 8, 6, 3},    // unaligned source rectangle
        {21, 6, 3, 0, 17, 6, 40, 8, 9, 1},    // source and destination shifted differently
        {9, 3, 0, 0, 9, 3, 24, 6, -4, 1},     // cut at the left
        {9, 3, 0, 0, 9, 3, 24, 6, 20, 1},     // cut at the right
        {9, 7, 0, 0, 9, 7, 24, 6, 2, -3},     // cut at the bottom
        {9, 7, 0, 0, 9, 7, 24, 6, 2, 3},      // cut at the top
        {9, 7, 0, 0, 9, 7, 24, 6, -30, 0},    // wholly outside
        {1, 1, 0, 0, 1, 1, 3, 1, 2, 0},       // one bit
        {64, 2, 7, 0, 50, 2, 60, 2, 1, 0},    // long runs across many bytes
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE("source " + std::to_string(c.src_w) + " at " + std::to_string(c.x) + "," + std::to_string(c.y) +
                     " rect x " + std::to_string(c.rect_x));
        DGImage src(DG_BITMASK1, nullptr, c.src_w, c.src_h);
        dgt::fill_bytes(src, 17);
        src.set_source_rect(c.rect_x, c.rect_y, c.rect_w, c.rect_h);
        Guarded dst(DG_BITMASK1, c.dst_w, c.dst_h);
        dgt::fill_bytes(dst.image(), 23);
        const std::vector<uint8_t> before = dst.bytes();
        ASSERT_TRUE(src.drawAt(c.x, c.y, dst.bitmap()));

        DGImage want(DG_BITMASK1, nullptr, c.dst_w, c.dst_h);
        std::memcpy(want.record().data, before.data(), before.size());
        for (int m = 0; m < c.rect_h; ++m)
            for (int k = 0; k < c.rect_w; ++k) {
                const int dx = c.x + k, dy = c.y + c.rect_h - 1 - m;
                if (dx < 0 || dx >= c.dst_w || dy < 0 || dy >= c.dst_h) continue;
                const int row = c.dst_h - 1 - dy;
                uint8_t& byte = want.record().data[row * want.record().bytes_per_row + dx / 8];
                const uint8_t mask = uint8_t(0x80 >> (dx % 8));
                byte = bit(src, c.rect_x + k, c.rect_y + m) ? (byte | mask) : (byte & ~mask);
            }
        EXPECT_EQ(dst.bytes(), dgt::bytes_of(want));
        EXPECT_TRUE(dst.guards_intact());
    }
}

// Doubling turns each source bit into a 2 x 2 block; halving picks the second
// of each pair (the source pixel under each destination pixel's centre edge).
TEST(BitmaskEngine, DrawInScalesBits) {
    struct Case {
        int rect_x, rect_w;
        double scale;
    } cases[] = {{0, 11, 2.0}, {8, 8, 2.0}, {0, 12, 0.5}, {3, 9, 3.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("rect x " + std::to_string(c.rect_x) + " scale " + std::to_string(c.scale));
        const int sh = 6;
        DGImage src(DG_BITMASK1, nullptr, 20, sh);
        dgt::fill_bytes(src, 5);
        src.set_source_rect(c.rect_x, 0, c.rect_w, sh);
        const int w = int(c.rect_w * c.scale), h = int(sh * c.scale);
        Guarded dst(DG_BITMASK1, w + 5, h + 2);
        ASSERT_TRUE(src.drawIn(1, 1, w, h, dst.bitmap()));
        for (int row = 0; row < h; ++row)
            for (int j = 0; j < w; ++j) {
                const int sc = c.scale >= 1 ? int(j / c.scale) : 2 * j + 1;
                const int sr = c.scale >= 1 ? int(row / c.scale) : 2 * row + 1;
                ASSERT_EQ(bit(dst.image(), 1 + j, 1 + row), bit(src, c.rect_x + sc, sr)) << j << "," << row;
            }
        EXPECT_TRUE(dst.guards_intact());
    }
    // Scales that are no whole factor, clipped at every edge, stay inside both rasters.
    DGImage src(DG_BITMASK1, nullptr, 13, 7);
    dgt::fill_bytes(src, 8);
    for (const dtest::Place& at : dtest::edge_placements(30, 20, 21, 11)) {
        Guarded dst(DG_BITMASK1, 30, 20);
        src.drawIn(at.x + 0.4, at.y - 0.3, 21.3, 11.7, dst.bitmap());
        src.drawIn(at.x - 0.5, at.y + 0.5, 4.4, 3.1, dst.bitmap());
        EXPECT_TRUE(dst.guards_intact());
    }
}

// A quarter turn: destination pixel (x, y) shows source column y of memory row x.
TEST(BitmaskEngine, DrawAffineRotatesBits) {
    const int sw = 11, sh = 6;
    DGImage src(DG_BITMASK1, nullptr, sw, sh);
    dgt::fill_bytes(src, 31);
    Guarded dst(DG_BITMASK1, sh + 3, sw + 2);
    dgt::fill_bytes(dst.image(), 2);
    const std::vector<uint8_t> before = dst.bytes();
    ASSERT_TRUE(src.drawAffine(sh, 0, 0, 0, 0, sw, dst.bitmap()));
    const int H = sw + 2;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < sh + 3; ++x) {
            const int row = H - 1 - y;
            if (x < sh && y < sw) {
                ASSERT_EQ(bit(dst.image(), x, row), bit(src, y, x)) << x << "," << y;
            } else {
                ASSERT_EQ(bit(dst.image(), x, row), bit_of(before, dst.image(), x, row)) << x << "," << y;
            }
        }
    // Rotations partly outside the source and the destination touch only the destination.
    for (const dtest::Place& at : dtest::edge_placements(20, 16, 11, 6)) {
        Guarded d(DG_BITMASK1, 20, 16);
        src.drawAffine(at.x + 3, at.y - 2, at.x - 1, at.y + 6.5, at.x + 12, at.y + 11, d.bitmap());
        EXPECT_TRUE(d.guards_intact());
    }
}

struct WholeCase {
    int mask_w, mask_h, dst_w, dst_h;
};
const WholeCase kWholeCases[] = {
    {13, 5, 13, 5},  // the mask's size, partial last byte
    {16, 3, 16, 3},
    {13, 5, 7, 3},   // destination smaller: only the common rows and columns
    {9, 4, 20, 8},   // destination larger: the rest untouched
};

// drawAt into DG_GREY8 converts the whole mask, ignoring the placement: 0 under
// set bits, 255 under clear ones.
TEST(BitmaskEngine, GreyFromWholeMask) {
    for (const WholeCase& c : kWholeCases) {
        SCOPED_TRACE(std::to_string(c.mask_w) + "x" + std::to_string(c.mask_h) + " into " + std::to_string(c.dst_w) +
                     "x" + std::to_string(c.dst_h));
        DGImage mask(DG_BITMASK1, nullptr, c.mask_w, c.mask_h);
        dgt::fill_bytes(mask, 41);
        Guarded dst(DG_GREY8, c.dst_w, c.dst_h);
        std::memset(dst.data(), 77, dst.size());
        mask.drawAt(0, 0, dst.bitmap());
        for (int row = 0; row < c.dst_h; ++row)
            for (int x = 0; x < c.dst_w; ++x) {
                const bool in = x < c.mask_w && row < c.mask_h;
                ASSERT_EQ(*dgt::at(dst.image(), x, row), in ? (bit(mask, x, row) ? 0 : 255) : 77) << x << "," << row;
            }
        EXPECT_TRUE(dst.guards_intact());
    }
}

// matteAt marks the destination under the mask's set bits (clear bits with
// invert): grey bytes become 255, RGBA8 pixels 0; the others keep their value.
TEST(BitmaskEngine, MattesOverTheWholeMask) {
    for (const WholeCase& c : kWholeCases)
        for (const int type : {DG_GREY8, DG_RGBA8})
            for (const bool invert : {false, true}) {
                SCOPED_TRACE(std::to_string(c.mask_w) + " into " + std::to_string(c.dst_w) + " type " +
                             std::to_string(type) + (invert ? " inverted" : ""));
                DGImage mask(DG_BITMASK1, nullptr, c.mask_w, c.mask_h);
                dgt::fill_bytes(mask, 43);
                Guarded dst(type, c.dst_w, c.dst_h);
                dgt::fill_bytes(dst.image(), 47);
                const std::vector<uint8_t> before = dst.bytes();
                mask.matteAt(0, 0, dst.bitmap(), invert);
                const int bpp = type == DG_GREY8 ? 1 : 4;
                const std::vector<uint8_t> after = dst.bytes();
                for (int row = 0; row < c.dst_h; ++row)
                    for (int x = 0; x < c.dst_w; ++x) {
                        const bool marked = x < c.mask_w && row < c.mask_h && (bit(mask, x, row) != 0) != invert;
                        for (int k = 0; k < bpp; ++k) {
                            const size_t i = (size_t(row) * c.dst_w + x) * bpp + k;
                            const int want = marked ? (type == DG_GREY8 ? 255 : 0) : before[i];
                            ASSERT_EQ(after[i], want) << x << "," << row;
                        }
                    }
                EXPECT_TRUE(dst.guards_intact());
            }
}

}  // namespace

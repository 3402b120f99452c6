// Drawing tile stores: lines drawn tile by tile against the same lines drawn
// from the assembled image, reads across tile borders, depth mismatches, broken
// tiles, and the tile pieces of a region.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PixTile.h"
#include "PixelRows.h"
#include "QORPixmap.h"
#include "TempFolder.h"

namespace {

QORString q(const std::string& s) { return QORString(s.c_str()); }

// Noise leaves no smooth area in which a read one pixel off would go unnoticed.
std::unique_ptr<QORPixmap> noise(int w, int h, uint32_t type, bool opaque) {
    auto p = std::make_unique<QORPixmap>(w, h, type);
    // A fixed seed makes the image the same in each run, so a failure can be repeated.
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (uint32_t i = 0; i < p->bytes_per_row(); ++i) {
            // The product wraps at 32 bits, as unsigned arithmetic does. Bits 16 to 23 are used
            // because the low bits of such a generator repeat after few steps.
            seed = seed * 1103515245u + 12345u;
            p->row(y)[i] = uint8_t(seed >> 16);
        }
    // Alpha is the fourth sample. For pixel 1 of RGBA16 it starts at byte (4 + 3) * 2 = 14, and
    // both its bytes are set.
    if (opaque && (type == QORPixmap::RGBA8 || type == QORPixmap::RGBA16)) {
        const int bytes = type == QORPixmap::RGBA8 ? 1 : 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) std::memset(p->row(y) + (size_t(x) * 4 + 3) * bytes, 0xff, bytes);
    }
    return p;
}

// Start and step are fractions of the image, with y upward from the bottom, so 1.0 is the top
// edge. Sample i lies at start + i * step, for n samples.
struct Line {
    Vector2 start, step;
    int n;
};

// Straight, slanted and backward lines through a 1000 x 600 image.
const std::vector<Line>& lines() {
    static const std::vector<Line> all = {
        {{0.0, 1.0}, {1.0 / 1000, 0.0}, 1000},           // the top row
        {{0.0, 0.5}, {1.0 / 700, 0.0}, 700},             // squeezed
        {{0.1, 0.05}, {0.8 / 300, 0.9 / 300}, 300},      // slanted upwards
        {{0.99, 0.7}, {-1.0 / 1500, -0.3 / 1500}, 1500}, // backwards, magnified
        {{0.2567, 0.9}, {0.0, -1.0 / 800}, 800},         // down a column
        {{-0.5, 0.3}, {2.0 / 900, 0.0}, 900},            // entering and leaving
    };
    return all;
}

// Two overloads with the same shape let a test send one line through the store and through the
// plain image. The result is false when nothing could be drawn.
template <class Row>
bool draw(PixTile& store, const Line& l, int filter, Row& row) {
    return store.render_line(&row, l.start, l.step, filter);
}

template <class Row>
bool draw(QORPixmap& p, const Line& l, int filter, Row& row) {
    return p.render_line(&row, l.start, l.step, filter);
}

}  // namespace

TEST(PixTileDrawing, NearestEqualsTheAssembledImage) {
    for (uint32_t type : {QORPixmap::RGBA8, QORPixmap::RGBA16, QORPixmap::GREY8, QORPixmap::RGB8}) {
        auto image = noise(1000, 600, type, false);
        // Tiles of 256 give 4 x 3 with short ones at the right and bottom, so the lines cross full
        // and cut tiles.
        PixTile store(image.get(), false, 256);
        ASSERT_TRUE(store.is_valid());
        for (size_t k = 0; k < lines().size(); ++k) {
            SCOPED_TRACE("type " + std::to_string(type) + " line " + std::to_string(k));
            const Line& l = lines()[k];
            // The row must have the depth of the image, as a mismatch is refused. A pixel then
            // takes 4 samples of 2 bytes, hence the 8 below, against 4 in the other branch.
            if (image->bits_per_sample() == 16) {
                RGBAPixelRow16 a(l.n), b(l.n);
                ASSERT_TRUE(draw(store, l, 0, a));
                ASSERT_TRUE(draw(*image, l, 0, b));
                EXPECT_EQ(std::memcmp(a.pixel(0), b.pixel(0), size_t(l.n) * 8), 0);
            } else {
                RGBAPixelRow8 a(l.n), b(l.n);
                ASSERT_TRUE(draw(store, l, 0, a));
                ASSERT_TRUE(draw(*image, l, 0, b));
                EXPECT_EQ(std::memcmp(a.pixel(0), b.pixel(0), size_t(l.n) * 4), 0);
            }
        }
    }
}

TEST(PixTileDrawing, BilinearReadsAcrossTileBorders) {
    // Away from the image's outer edges, tile borders do not show: opaque
    // layouts match exactly, and straight alpha to within its rounding.
    struct Case {
        uint32_t type;
        bool opaque;
    };
    for (const Case& c : {Case{QORPixmap::RGB8, true}, Case{QORPixmap::RGBA8, true}, Case{QORPixmap::RGBA16, true},
                          Case{QORPixmap::GREY8, true}, Case{QORPixmap::RGBA8, false}}) {
        auto image = noise(1000, 600, c.type, c.opaque);
        // Small tiles put a border every 64 pixels, so that many samples need pixels from two or
        // four tiles.
        PixTile store(image.get(), false, 64);
        for (size_t k = 1; k < 5; ++k) {
            SCOPED_TRACE("type " + std::to_string(c.type) + " line " + std::to_string(k));
            const Line& l = lines()[k];
            const bool wide = image->bits_per_sample() == 16;
            // The base class pointer lets one drawing and comparing path serve both depths.
            std::unique_ptr<QORPixelRow> a, b;
            if (wide) {
                a = std::make_unique<RGBAPixelRow16>(l.n);
                b = std::make_unique<RGBAPixelRow16>(l.n);
            } else {
                a = std::make_unique<RGBAPixelRow8>(l.n);
                b = std::make_unique<RGBAPixelRow8>(l.n);
            }
            ASSERT_TRUE(store.render_line(a.get(), l.start, l.step, 1));
            ASSERT_TRUE(image->render_line(b.get(), l.start, l.step, 1));
            int worst = 0, alpha_off = 0;
            for (int i = 0; i < l.n; ++i) {
                // Only sample points at least a pixel inside the image.
                const double u = (l.start.x + i * l.step.x) * 1000, v = (1.0 - l.start.y - i * l.step.y) * 600;
                if (u < 1.5 || v < 1.5 || u > 998.5 || v > 598.5) continue;
                for (int s = 0; s < 4; ++s) {
                    const int x = wide ? reinterpret_cast<uint16_t*>(a->pixel(i))[s] : a->pixel(i)[s];
                    const int y = wide ? reinterpret_cast<uint16_t*>(b->pixel(i))[s] : b->pixel(i)[s];
                    // Alpha is kept apart because it may be off by one for images that are not
                    // opaque, while the colours must agree exactly.
                    if (s == 3) alpha_off = std::max(alpha_off, std::abs(x - y));
                    else worst = std::max(worst, std::abs(x - y));
                }
            }
            EXPECT_EQ(worst, 0);
            EXPECT_LE(alpha_off, c.opaque ? 0 : 1);
        }
    }
}

TEST(PixTileDrawing, OuterEdgeAndMismatchedRows) {
    auto image = noise(100, 60, QORPixmap::RGB8, true);
    PixTile store(image.get(), false, 32);
    // The last sample point lies a quarter pixel from the right edge: a
    // quarter of its block is missing.
    RGBAPixelRow8 row(100);
    ASSERT_TRUE(store.render_line(&row, Vector2(0.0075, 0.5), Vector2(0.01, 0.0), 1));
    // Sample i lies at 0.75 + i pixels. Sample 50 is well inside, so its coverage is full; sample
    // 99 is at 99.75, and its block reaches from 99.25 to 100.25. Three quarters remain: 0.75 *
    // 255 = 191.25, stored as 191.
    EXPECT_EQ(row.pixel(50)[3], 255);
    EXPECT_EQ(row.pixel(99)[3], 191);
    // A line beside the image draws nothing; a filter beyond 1 draws nothing.
    EXPECT_FALSE(store.render_line(&row, Vector2(1.5, 0.5), Vector2(0.01, 0.0), 0));
    EXPECT_FALSE(store.render_line(&row, Vector2(0.0, 0.5), Vector2(0.01, 0.0), 2));

    RGBAPixelRow16 wide(10);
    testing::internal::CaptureStderr();
    // The image has 8-bit samples and the row 16-bit ones; the call reports this on stderr and
    // draws nothing.
    EXPECT_FALSE(store.render_line(&wide, Vector2(0.0, 1.0), Vector2(0.1, 0.0), 0));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Program error.\n"), std::string::npos);
}

TEST(PixTileDrawing, BrokenTileFailsNearestAndIsSkippedBilinear) {
    TempFolder dir;
    auto image = noise(64, 32, QORPixmap::RGBA8, true);
    {
        // 64 x 32 in tiles of 32 makes two tiles side by side, both written as files before one is
        // spoilt.
        PixTile store(image.get(), false, 32);
        ASSERT_TRUE(store.attach_dir(q(dir.file("s.tiled")), 1, 0.0f));
        ASSERT_TRUE(store.flush());
    }
    // Tile (1, 0) holds garbage.
    FILE* f = std::fopen(dir.file("s.tiled/0_1.tiff").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a tiff", f);
    std::fclose(f);
    // Each filter gets a fresh store, so what one failed load leaves behind cannot affect the
    // other.
    for (int filter : {0, 1}) {
        PixTile store(q(dir.file("s.tiled")), nullptr, 0, false, false);
        ASSERT_TRUE(store.is_valid());
        RGBAPixelRow8 row(64);
        // Filled with 7 so that the 255 expected below must have been drawn and cannot be left
        // over.
        std::memset(row.pixel(0), 7, 64 * 4);
        testing::internal::CaptureStderr();
        // The line crosses both tiles: samples 0 to 31 fall in the good one and 32 to 63 in the
        // broken one.
        const bool drawn = store.render_line(&row, Vector2(0.0, 0.9), Vector2(1.0 / 64, 0.0), filter);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("bad pixmap in pixtile\n"), std::string::npos) << filter;
        // Nearest gives up on the whole line, while bilinear leaves out the broken tile and still
        // reports the line as drawn. Pixel 10 lies in the good tile and is opaque.
        EXPECT_EQ(drawn, filter == 1);
        if (filter == 1) {
            EXPECT_EQ(row.pixel(10)[3], 255);
        }
    }
}

TEST(PixTileDrawing, TilePiecesOfARegion) {
    auto image = noise(1000, 600, QORPixmap::RGBA8, true);
    PixTile store(image.get(), false, 256);
    // The image drawn at half size, top-left at (10, 20), y downwards.
    const Vector2 region[4] = {{10, 20}, {510, 20}, {510, 320}, {10, 320}};
    PixmapQuadList all;
    // A width of -1 switches off the clipping: the height of 100 has no effect, and all 4 x 3
    // tiles come back although the region reaches down to 320.
    store.collect_tile_pieces(all, region, -1, 100);
    ASSERT_EQ(all.size(), 12u);
    // The last tile (3, 2): pixels 768..1000 x 512..600.
    const PixmapQuad& last = *all.back();
    EXPECT_EQ(last.pixmap->width(), 232);
    // At half size pixel 768 lies 384 to the right of the region's left side, and row 512 lies 256
    // below its top. Corner 0 is the top left and corner 2 the bottom right, where the short tile
    // ends exactly with the region.
    EXPECT_DOUBLE_EQ(last.corners[0].x, 10 + 384.0);
    EXPECT_DOUBLE_EQ(last.corners[0].y, 20 + 256.0);
    EXPECT_DOUBLE_EQ(last.corners[2].x, 510.0);
    EXPECT_DOUBLE_EQ(last.corners[2].y, 320.0);
    // A 200 x 100 destination sees only the tiles over its corner.
    PixmapQuadList some;
    store.collect_tile_pieces(some, region, 200, 100);
    // A tile covers 128 on the destination. Columns start at 10, 138 and 266, of which two lie
    // left of 200; rows start at 20 and 148, of which one lies above 100.
    EXPECT_EQ(some.size(), 2u);
}

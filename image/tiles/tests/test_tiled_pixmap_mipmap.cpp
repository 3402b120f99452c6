// The tiled mipmap: level counts, kinds of file names, drawing from tiles
// against drawing the whole image, and saving as each kind of tile store and
// reading it back at every level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "PixelRows.h"
#include "PixmapMipmap.h"
#include "QORPixmap.h"
#include "QORStringSet.h"
#include "TempFolder.h"
#include "TiledPixmapMipmap.h"
#include "tiff_test_support.h"

namespace {

QORString q(const std::string& s) { return QORString(s.c_str()); }

// The generator starts from the same seed on each call, so two calls with the same size and type
// give the same bytes. The byte is taken from bits 16 to 23 because the low bits of such a
// generator repeat after a short period. With noise as the picture, a tile or row put in the wrong
// place shows up as differing bytes.
std::unique_ptr<QORPixmap> noise(int w, int h, uint32_t type) {
    auto p = std::make_unique<QORPixmap>(w, h, type);
    uint32_t seed = 99;
    for (int y = 0; y < h; ++y)
        for (uint32_t i = 0; i < p->bytes_per_row(); ++i) {
            seed = seed * 1103515245u + 12345u;
            p->row(y)[i] = uint8_t(seed >> 16);
        }
    return p;
}

// A plain TIFF of the pixmap, to open as a mipmap.
std::string tiff_of(const TempFolder& dir, const std::string& leaf, const QORPixmap& p) {
    const std::string path = dir.file(leaf);
    // An ASSERT macro returns nothing and so can't be used in a function that returns a string. A
    // failed write is recorded as a test failure, and the path is still returned.
    EXPECT_TRUE(const_cast<QORPixmap&>(p).write_file(path.c_str(), 0, 0, 0));
    return path;
}

std::unique_ptr<TiledPixmapMipmap> open(const std::string& path) {
    return std::make_unique<TiledPixmapMipmap>(q(path), nullptr, nullptr, 0, false, false);
}

// Counts differing bytes, not pixels, so one RGBA16 pixel can add up to 8. A null pixmap or a
// mismatch in size or type gives -1, which keeps a comparison with 0 from passing when there was
// nothing to compare.
long differences(const QORPixmap* a, const QORPixmap* b) {
    if (a == nullptr || b == nullptr || a->width() != b->width() || a->height() != b->height() ||
        a->type() != b->type())
        return -1;
    long n = 0;
    for (int y = 0; y < a->height(); ++y)
        for (uint32_t i = 0; i < a->bytes_per_row(); ++i) n += a->row(y)[i] != b->row(y)[i];
    return n;
}

}  // namespace

TEST(TiledPixmapMipmap, TiledLevelCounts) {
    struct Case {
        int w, h, t, n;
    };
    // The expected counts follow from halving the longer side for as long as it is above the tile
    // size. 4000 gives 4000, 2000, 1000, 500 and 250, which is five levels, and 125 fits in one
    // tile. 100 fits from the start and gives 0, while 129 is just over and gives 1.
    for (const Case& c : {Case{4000, 3000, 128, 5}, Case{100, 100, 128, 0}, Case{129, 10, 128, 1},
                          Case{1, 5000, 128, 6}, Case{8000, 6000, 256, 5}}) {
        EXPECT_EQ(TiledPixmapMipmap::tiled_levels_for(c.w, c.h, c.t), c.n) << c.w << "x" << c.h;
    }
}

TEST(TiledPixmapMipmap, KindsOfFileNames) {
    TempFolder dir;
    auto p = noise(40, 30, QORPixmap::RGBA8);
    const std::string striped = tiff_of(dir, "striped.tif", *p);
    {
        auto m = open(tiff_of(dir, "src.tiff", *p));
        ASSERT_TRUE(m->save(q(dir.file("two.mtif")), 1, 0, nullptr));
    }
    std::filesystem::copy_file(dir.file("two.mtif"), dir.file("multi.tif"));
    // A tile size that makes two levels of the 40 x 30 image.
    dir.write("notiff.tif", "plain text");
    struct Case {
        std::string name;
        int kind;
    };
    // The answer comes from the ending for names with no file behind them: missing.tiled is 1
    // although nothing is there. Endings are matched by case, so A.TILED counts as a plain image,
    // 0. Content matters too: an existing .tif that holds plain text gives -1, while a missing
    // .tif gives 0.
    for (const Case& c : {Case{striped, 0}, Case{dir.file("missing.tiled"), 1}, Case{dir.file("a.ttif"), 2},
                          Case{dir.file("a.mtif"), 3}, Case{dir.file("A.TIFF"), 0}, Case{dir.file("A.TILED"), 0},
                          Case{dir.file("notiff.tif"), -1}, Case{dir.file("missing.tif"), 0},
                          Case{dir.file("a.png"), 0}}) {
        EXPECT_EQ(TiledPixmapMipmap::tile_store_kind(q(c.name)), c.kind) << c.name;
    }
    // The set holds the ending without its dot, and leaves out ttif and mtif although
    // tile_store_kind knows both.
    const QORStringSet& ext = TiledPixmapMipmap::tile_store_extensions();
    EXPECT_EQ(ext.count(), 1);
    EXPECT_TRUE(ext.contains("tiled"));
}

TEST(TiledPixmapMipmap, DrawsFromTilesAsFromTheWholeImage) {
    TempFolder dir;
    auto p = noise(1000, 700, QORPixmap::RGBA8);
    auto tiled = open(tiff_of(dir, "big.tiff", *p));
    ASSERT_TRUE(tiled->is_valid());
    EXPECT_EQ(tiled->tile_size(), 128);
    // 1000, 500 and 250 are above 128, so levels 0 to 2 are tiled. The footprint of 6 below
    // therefore draws from the last tiled level.
    EXPECT_EQ(tiled->tiled_levels(), 3);
    PixmapMipmap whole(new QORPixmap(*p), true);
    // Footprints of 1, 4 and 6 source pixels per destination pixel draw from
    // levels 0, 2 and 2, each equal to its level assembled.
    struct Case {
        double footprint;
        int level;
    };
    for (const Case& c : {Case{1.0, 0}, Case{4.0, 2}, Case{6.0, 2}}) {
        for (int filter : {0, 1}) {
            SCOPED_TRACE(std::to_string(c.footprint) + " filter " + std::to_string(filter));
            // Rounded down so that the line stays inside the image: a footprint of 6 gives 166
            // pixels, which cover 996 of the 1000 source columns.
            const int n = int(1000 / c.footprint);
            RGBAPixelRow8 a(n), b(n);
            // Positions and steps are fractions of the image. A footprint of 4 steps by 0.004 of
            // the width, so 250 pixels cross it once.
            const Vector2 start(0.0, 0.37), step(c.footprint / 1000, 0.0);
            ASSERT_TRUE(tiled->render_line(&a, start, step, filter));
            if (c.level == 0) {
                // Level 0 of a plain image is its pixmap.
                ASSERT_TRUE(whole.render_line(&b, start, step, filter));
            } else {
                PixTile* store = tiled->existing_level_tiles(c.level);
                ASSERT_NE(store, nullptr);
                // make_pixmap hands over a new pixmap that the test must free; the store itself
                // stays with the mipmap and is held by a plain pointer.
                std::unique_ptr<QORPixmap> level(store->make_pixmap());
                // A level whose size was rounded in halving covers slightly more or less than the
                // exact 1000 / 2^level, and these ratios turn image fractions into fractions of
                // the level. Level 2 here is 250 by 175, so both come to 1.
                const double rx = 1000.0 / (1 << c.level) / level->width();
                const double ry = 700.0 / (1 << c.level) / level->height();
                // y is scaled about 1 instead of 0, so the edge at y = 1 stays in place and a
                // rounding difference falls at the opposite edge.
                ASSERT_TRUE(level->render_line(&b, Vector2(rx * start.x, 1.0 - (1.0 - start.y) * ry),
                                               Vector2(rx * step.x, ry * step.y), filter));
            }
            if (filter == 0) {
                EXPECT_EQ(std::memcmp(a.pixel(0), b.pixel(0), size_t(n) * 4), 0);
            } else {
                // Bilinear tiles saturate alpha a little sooner, and treat the
                // outer edge as missing pixels.
                int colour = 0, alpha = 0;
                // The two pixels at each end are left out because bilinear sampling there reaches
                // past the image edge.
                for (int i = 2; i < n - 2; ++i) {
                    for (int s = 0; s < 3; ++s) colour = std::max(colour, std::abs(a.pixel(i)[s] - b.pixel(i)[s]));
                    alpha = std::max(alpha, std::abs(a.pixel(i)[3] - b.pixel(i)[3]));
                }
                EXPECT_EQ(colour, 0);
                EXPECT_LE(alpha, 1);
            }
        }
    }
    // A footprint too large for any integer still draws from the last level; one
    // that is not a number draws nothing.
    RGBAPixelRow8 last(1), huge(1);
    // A step of 1e6 image widths is 1e9 source pixels, which still fits a 32-bit integer, so this
    // line serves as the reference. The 1e30 step below fits no integer type. With one pixel per
    // line only the start point is sampled, so both must give the same colour.
    ASSERT_TRUE(tiled->render_line(&last, Vector2(0.3, 0.6), Vector2(1e6, 0.0), 0));
    ASSERT_TRUE(tiled->render_line(&huge, Vector2(0.3, 0.6), Vector2(1e30, 0.0), 0));
    EXPECT_EQ(std::memcmp(huge.pixel(0), last.pixel(0), 4), 0);
    EXPECT_FALSE(tiled->render_line(&huge, Vector2(0.3, 0.6), Vector2(std::nan(""), 0.0), 0));
    // A footprint of 4 draws from level 2, from its tiles: no level pixmap made.
    EXPECT_NE(tiled->existing_level_tiles(2), nullptr);
    EXPECT_EQ(tiled->existing_level(2), nullptr);
    // Pieces of a region drawn at half size come from the tiles of level 1.
    const Vector2 region[4] = {{0, 0}, {500, 0}, {500, 350}, {0, 350}};
    PixmapQuadList pieces = tiled->pieces_for_region(region, -1, -1);
    // At half size the 500 by 350 region needs 500 / 128, rounded up to 4 columns, and 350 / 128,
    // rounded up to 3 rows.
    EXPECT_EQ(pieces.size(), 4u * 3u);
}

TEST(TiledPixmapMipmap, SaveReportsProgressAndStops) {
    TempFolder dir;
    // 4000 wide: five tiled levels, as a 4000 x 3000 image has.
    auto p = noise(4000, 60, QORPixmap::RGBA8);
    const std::string src = tiff_of(dir, "wide.tiff", *p);
    {
        auto m = open(src);
        ASSERT_EQ(m->tiled_levels(), 5);
        std::vector<std::string> said;
        ASSERT_TRUE(m->save(q(dir.file("w.tiled")), 1, 0, [&](const QORString& s) {
            said.push_back(s.c_str());
            return true;
        }));
        // With five levels each one is worth 20%. Generating is reported before a level is made
        // and so runs from 0 to 80; Flushing is reported after a level is written and so runs from
        // 20 to 100.
        const std::vector<std::string> expected = {"Generating 0%", "Generating 20%", "Generating 40%",
                                                   "Generating 60%", "Generating 80%", "Flushing 20%",
                                                   "Flushing 40%",   "Flushing 60%",   "Flushing 80%",
                                                   "Flushing 100%"};
        EXPECT_EQ(said, expected);
        EXPECT_TRUE(std::filesystem::exists(dir.file("w.tiled/smallmip.tiff")));
        // The directory exists now: a second save there fails at once.
        EXPECT_FALSE(m->save(q(dir.file("w.tiled")), 1, 0, nullptr));
        EXPECT_FALSE(m->save(q(dir.file("w.png")), 1, 0, nullptr));
        // Saving doesn't turn the open mipmap into the store it wrote. Its kind stays -1, which
        // differs from the 0 that tile_store_kind gives for a plain image name.
        EXPECT_EQ(m->kind(), -1);
    }
    // A fresh mipmap, so that no level made by the earlier save is at hand.
    auto m = open(src);
    std::vector<std::string> said;
    EXPECT_FALSE(m->save(q(dir.file("stop.tiled")), 1, 0, [&](const QORString& s) {
        said.push_back(s.c_str());
        // Returning false cancels the save. The first two messages return true and the third, for
        // level 2, returns false.
        return said.size() < 3;
    }));
    EXPECT_EQ(said.back(), "Generating 40%");
    // The file of level 2 is already there when its message stops the save, and the unfinished
    // directory is left behind. The missing smallmip.tiff tells it from a complete store.
    EXPECT_TRUE(std::filesystem::exists(dir.file("stop.tiled/2.tile")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("stop.tiled/3.tile")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("stop.tiled/smallmip.tiff")));
}

TEST(TiledPixmapMipmap, RoundTripsOfEveryKindAtEveryLevel) {
    struct Size {
        int w, h;
    };
    for (uint32_t type : {QORPixmap::RGBA8, QORPixmap::RGBA16}) {
        // 300 x 200 gives two levels. 1 x 5000 gives six, and its width can't be halved below one
        // pixel, which tries the reduction of a side that is already 1.
        for (const Size& size : {Size{300, 200}, Size{1, 5000}}) {
            for (const char* ext : {".tiled", ".ttif", ".mtif"}) {
                SCOPED_TRACE(std::to_string(type) + " " + std::to_string(size.w) + "x" + std::to_string(size.h) + ext);
                // A new folder for each combination, because the store has the same name in each
                // size and type, and saving to a .tiled directory that exists fails.
                TempFolder dir;
                auto p = noise(size.w, size.h, type);
                auto m = open(tiff_of(dir, "src.tiff", *p));
                ASSERT_TRUE(m->is_valid());
                const std::string target = dir.file(std::string("store") + ext);
                ASSERT_TRUE(m->save(q(target), 1, 0, nullptr));
                const int n = m->tiled_levels();
                ASSERT_GT(n, 1);
                if (std::string(ext) == ".mtif" && tifftest::have_tool("tiffinfo")) {
                    // One directory per level, every tile with its data.
                    const std::string info = tifftest::run("tiffinfo -s " + target + " 2>&1");
                    // tiffinfo -s lists each tile as its index followed by offset and size in
                    // brackets. An offset of 0 means that the tile was never written, so the
                    // second pattern must find nothing.
                    static const std::regex directory("TIFF Directory at offset"), empty(R"(\d+: \[\s*0,)");
                    auto count = [&](const std::regex& r) {
                        return std::distance(std::sregex_iterator(info.begin(), info.end(), r), std::sregex_iterator());
                    };
                    EXPECT_EQ(count(directory), n) << info;
                    EXPECT_EQ(count(empty), 0) << info;
                }
                auto back = open(target);
                ASSERT_TRUE(back->is_valid());
                EXPECT_EQ(back->width(), size.w);
                EXPECT_EQ(back->height(), size.h);
                EXPECT_EQ(back->tiled_levels(), n);
                for (int l = 0; l < n; ++l) {
                    // Comparing the two stores proves only that writing and reading agree. The
                    // check after the loop ties level 0 to the source pixels as well.
                    PixTile* saved = m->existing_level_tiles(l);
                    PixTile* read = back->existing_level_tiles(l);
                    ASSERT_NE(saved, nullptr) << l;
                    ASSERT_NE(read, nullptr) << l;
                    ASSERT_TRUE(read->is_valid()) << l;
                    std::unique_ptr<QORPixmap> a(saved->make_pixmap()), b(read->make_pixmap());
                    EXPECT_EQ(differences(a.get(), b.get()), 0) << "level " << l;
                }
                std::unique_ptr<QORPixmap> first(back->existing_level_tiles(0)->make_pixmap());
                EXPECT_EQ(differences(first.get(), p.get()), 0);
            }
        }
    }
}

TEST(TiledPixmapMipmap, OpensTheOlderTiledLayout) {
    // A contents file of version 1 with the extent, and the tiles of each
    // level named "<level>_<row>_<column>.tiff" in the directory itself.
    TempFolder dir;
    const std::string d = dir.file("old.tiled");
    std::filesystem::create_directory(d);
    dir.write("old.tiled/contents", "1\n40 30 16 0\n5.5 6.5 80 60\n");
    auto p = noise(40, 30, QORPixmap::RGBA8);
    // Tiles of 16 cut the 40 x 30 image into 3 columns and 2 rows, and its 20 x 15 half into 2
    // columns and 1 row, so the loop writes eight files.
    PixTile cut(p.get(), false, 16);
    std::unique_ptr<PixTile> half(cut.reduce_by_half());
    for (int level = 0; level < 2; ++level) {
        PixTile& s = level == 0 ? cut : *half;
        for (int y = 0; y < s.rows(); ++y)
            for (int x = 0; x < s.columns(); ++x) {
                const std::string name = d + "/" + std::to_string(level) + "_" + std::to_string(y) + "_" +
                                         std::to_string(x) + ".tiff";
                // Each tile is locked for the write and released before the next one is taken.
                ASSERT_TRUE(s.lock_tile(x, y)->write_file(name.c_str(), 0, 0, 0));
                s.release_tile(x, y);
            }
    }
    auto m = open(d);
    ASSERT_TRUE(m->is_valid());
    EXPECT_EQ(m->tiled_levels(), 2);
    EXPECT_DOUBLE_EQ(m->extent().min_x(), 5.5);
    EXPECT_DOUBLE_EQ(m->extent().width(), 80.0);
    std::unique_ptr<QORPixmap> level0(m->existing_level_tiles(0)->make_pixmap());
    EXPECT_EQ(differences(level0.get(), p.get()), 0);
    std::unique_ptr<QORPixmap> level1(m->existing_level_tiles(1)->make_pixmap());
    std::unique_ptr<QORPixmap> expected(half->make_pixmap());
    EXPECT_EQ(differences(level1.get(), expected.get()), 0);
}

TEST(TiledPixmapMipmap, RegionPixmapCoversTheQuadrilateral) {
    TempFolder dir;
    auto p = noise(300, 200, QORPixmap::RGBA8);
    auto m = open(tiff_of(dir, "src.tiff", *p));
    // Corners are fractions of the image with y counted from the bottom: this box spans x 30 to
    // 150 and y 10 to 60 of the 300 x 200 pixels. The call overwrites them with the corners of the
    // region it returns.
    Vector2 quad[4] = {{0.1, 0.05}, {0.5, 0.05}, {0.5, 0.3}, {0.1, 0.3}};
    std::unique_ptr<QORPixmap> region(m->region_pixmap(quad, 300, 200));
    ASSERT_NE(region, nullptr);
    // Whole 128-pixel tiles around the box: columns 0..1 of the bottom row.
    EXPECT_EQ(region->width(), 256);
    // Tile rows are cut from the top, so the bottom row has the 200 - 128 = 72 lines that remain.
    EXPECT_EQ(region->height(), 72);
    EXPECT_DOUBLE_EQ(quad[0].x, 0.0);
    EXPECT_DOUBLE_EQ(quad[0].y, 0.0);
    EXPECT_DOUBLE_EQ(quad[2].x, 256.0 / 300);
    EXPECT_DOUBLE_EQ(quad[2].y, 72.0 / 200);
    // Pixmap rows run from the top, so the first row of the region is image row 128. The region
    // starts at column 0, which lets the bytes be compared from the start of the row.
    EXPECT_EQ(std::memcmp(region->row(0), p->row(128), region->bytes_per_row()), 0);
    // A quadrilateral without height covers no area and gives null instead of an empty pixmap.
    Vector2 flat[4] = {{0.1, 0.2}, {0.5, 0.2}, {0.5, 0.2}, {0.1, 0.2}};
    EXPECT_EQ(m->region_pixmap(flat, 300, 200), nullptr);
}

namespace {

class InvertLevels : public LevelOperation {
public:
    // Works on a copy and leaves its input as it was, which lets the test call it directly to
    // build the expected pictures. The caller owns the result. Alpha is inverted along with the
    // colours.
    QORPixmap* transform(QORPixmap* level) override {
        auto* p = new QORPixmap(*level);
        for (size_t i = 0; i < p->data_size(); ++i) p->data()[i] = uint8_t(255 - p->data()[i]);
        return p;
    }
    bool skip() override { return skip_all; }
    bool skip_all = false;
};

}  // namespace

TEST(TiledPixmapMipmap, OperationsReachLevelPixmapsAndTiles) {
    TempFolder dir;
    auto p = noise(300, 200, QORPixmap::RGBA8);
    auto m = open(tiff_of(dir, "src.tiff", *p));
    // Level 0 is asked for as a pixmap and level 1 as tiles before the operation runs, so that
    // both forms exist for it to reach.
    ASSERT_NE(m->level(0), nullptr);
    PixTile* half = m->level_tiles(1);
    ASSERT_NE(half, nullptr);
    std::unique_ptr<QORPixmap> before(half->make_pixmap());
    InvertLevels invert;
    invert.skip_all = true;
    m->apply_to_levels(invert);
    EXPECT_EQ(differences(m->level(0), p.get()), 0);
    invert.skip_all = false;
    m->apply_to_levels(invert);
    std::unique_ptr<QORPixmap> inverted(invert.transform(p.get())), inverted_half(invert.transform(before.get()));
    EXPECT_EQ(differences(m->level(0), inverted.get()), 0);
    // The tiles are asked for again and not read through the earlier pointer, so the check sees
    // what the mipmap holds after the operation.
    std::unique_ptr<QORPixmap> after(m->existing_level_tiles(1)->make_pixmap());
    EXPECT_EQ(differences(after.get(), inverted_half.get()), 0);
}

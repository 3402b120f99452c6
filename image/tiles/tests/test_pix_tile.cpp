// Tiled images: the grid and its edge tiles, directory stores with their
// contents file, reduction, tile sources, and the two tiled TIFF stores (one
// file per level, and one file of many directories) saved and read back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <type_traits>
#include <vector>

#include "IntRect.h"
#include "MtifPixTile.h"
#include "PixOpImageOps.h"
#include "PixOpReduce.h"
#include "PixTile.h"
#include "PixmapMipmap.h"
#include "QORPixmap.h"
#include "Settings.h"
#include "TempFolder.h"
#include "TiffUtil.h"
#include "TtifPixTile.h"
#include "tiff_test_support.h"

namespace {

QORString q(const std::string& s) { return QORString(s.c_str()); }

// Every byte different enough that a misplaced tile shows.
std::unique_ptr<QORPixmap> picture(int w, int h, uint32_t type) {
    // The size and type decide the row length, so one pattern serves 8-bit and 16-bit layouts
    // alike. The caller owns the pixmap and must keep it alive as long as a store that borrows it.
    auto p = std::make_unique<QORPixmap>(w, h, type);
    // The sum wraps modulo 256: byte 3 of row 1 is 21 + 13 + 1 * 1 = 35. The last term changes the
    // slope from row to row, so a tile that is shifted along both axes does not easily match by
    // chance.
    for (int y = 0; y < h; ++y)
        for (uint32_t i = 0; i < p->bytes_per_row(); ++i) p->row(y)[i] = uint8_t(i * 7 + y * 13 + (i / 3) * (y % 5));
    // These values are checked again by the tests: reduction divides the 72 dpi by two per level,
    // and the origin must come back with the assembled image.
    p->set_dpi_and_aspect(72.0, 1.0);
    p->set_origin(Vector2(-10.0, -20.0));
    return p;
}

// Bytes of the pixels that differ; -1 when the sizes or types differ.
long differences(const QORPixmap* a, const QORPixmap* b) {
    // A null pixmap also gives -1, so a load that failed cannot pass a test that expects 0
    // differences. Equal type and width are needed before the rows may be compared byte by byte
    // below.
    if (a == nullptr || b == nullptr || a->width() != b->width() || a->height() != b->height() ||
        a->type() != b->type())
        return -1;
    long n = 0;
    for (int y = 0; y < a->height(); ++y)
        for (uint32_t i = 0; i < a->bytes_per_row(); ++i) n += a->row(y)[i] != b->row(y)[i];
    return n;
}

// tiffinfo's description of a file: every directory's tiles listed with their
// offsets; "" when the tool is missing.
std::string tiffinfo(const std::string& path) {
    // Callers treat "" as a reason to skip their tiffinfo checks, so the tests still run on a
    // machine without the tool. Errors are joined to the output, since callers search the text for
    // them.
    if (!tifftest::have_tool("tiffinfo")) return "";
    return tifftest::run("tiffinfo -s " + path + " 2>&1");
}

// Tiles tiffinfo lists without data (offset 0), and whether it complained.
int tiles_without_data(const std::string& info) {
    // Matches an index, a colon and an offset of zero, as in "3: [0,". An offset such as 1024 does
    // not match, because the comma must follow the zero directly. Being static, the pattern is
    // compiled once.
    static const std::regex empty(R"(\d+: \[\s*0,)");
    return int(std::distance(std::sregex_iterator(info.begin(), info.end(), empty), std::sregex_iterator()));
}

// GoogleTest allows one stderr capture at a time, so f must not start its own. An ASSERT inside f
// leaves just f, not the calling test, which is why the callers use EXPECT there.
std::string quiet_stderr_of(const std::function<void()>& f) {
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

// ---- the grid ----

TEST(PixTile, GridEdgeTilesAndGeometry) {
    // 1000 / 256 rounds up to 4 columns and 600 / 256 to 3 rows. The last column keeps 1000 - 768
    // = 232 pixels and the last row 600 - 512 = 88. With no origin set, the image is centred on
    // (0, 0).
    PixTile store(1000, 600, QORPixmap::RGBA8, 256);
    EXPECT_EQ(store.columns(), 4);
    EXPECT_EQ(store.rows(), 3);
    EXPECT_EQ(store.tile_width(3), 232);
    EXPECT_EQ(store.tile_height(2), 88);
    EXPECT_EQ(store.tile_width(0), 256);
    EXPECT_DOUBLE_EQ(store.origin().x, -500.0);
    EXPECT_DOUBLE_EQ(store.origin().y, -300.0);
    EXPECT_DOUBLE_EQ(store.extent().width(), 1000.0);
    EXPECT_DOUBLE_EQ(store.extent().height(), 600.0);
    EXPECT_TRUE(store.has_alpha());
    // Tile (3, 2) is short in both directions, so its pixmap must be cut to the remainder, not
    // padded to 256. A lock that succeeds is paired with a release.
    QORPixmap* edge = store.lock_tile(3, 2);
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->width(), 232);
    EXPECT_EQ(edge->height(), 88);
    store.release_tile(3, 2);
    // Outside the grid is no tile at all.
    EXPECT_EQ(store.lock_tile(-1, 5), nullptr);
    EXPECT_EQ(store.lock_tile(4, 0), nullptr);
    // A tile without pixels keeps none.
    auto p = std::make_unique<QORPixmap>(256, 256, QORPixmap::RGBA8);
    // Tile (1, 1) is a full 256 x 256, so the size offered is right and is not why the pixmap is
    // refused. The store must not hold on to it, since p frees it at the end of the test.
    EXPECT_EQ(store.replace_tile(1, 1, p.get()), nullptr);
    EXPECT_EQ(store.record(1, 1)->pixmap, nullptr);
    // A zero width or a zero tile size leaves no grid to compute, and the store reports itself
    // invalid.
    EXPECT_TRUE(PixTile(0, 5, QORPixmap::RGBA8, 256).is_valid() == false);
    EXPECT_FALSE(PixTile(5, 5, QORPixmap::RGBA8, 0).is_valid());
}

// 203 x 97 in tiles of 32 gives 7 x 4 tiles, with a last column 203 - 192 = 11 wide and a last row
// a single pixel high. Odd sizes like these are where reducing tile by tile could differ from
// reducing the whole image.
TEST(PixTile, MemoryStoreAssemblesAndReducesLikeTheWholeImage) {
    for (uint32_t type : {QORPixmap::RGBA8, QORPixmap::RGBA16, QORPixmap::GREY8}) {
        SCOPED_TRACE(type);
        auto source = picture(203, 97, type);
        PixTile store(source.get(), false, 32);
        ASSERT_TRUE(store.is_valid());
        // make_pixmap hands over a new pixmap that the caller must free, hence the unique_ptr here
        // and in the tests below.
        std::unique_ptr<QORPixmap> whole(store.make_pixmap());
        EXPECT_EQ(differences(whole.get(), source.get()), 0);
        EXPECT_DOUBLE_EQ(whole->origin().x, -10.0);
        // Level 0 must be a plain copy. For the others the whole image reduced in one go is the
        // reference, and the tiles must agree with it byte for byte, also where a reduced pixel
        // draws on two tiles.
        for (int n : {0, 1, 2, 3}) {
            std::unique_ptr<PixTile> reduced(store.reduce_levels(n));
            ASSERT_NE(reduced, nullptr);
            std::unique_ptr<QORPixmap> got(reduced->make_pixmap());
            std::unique_ptr<QORPixmap> expected(PixOpReduce(n).apply(source.get()));
            EXPECT_EQ(differences(got.get(), expected.get()), 0) << "n " << n;
            EXPECT_DOUBLE_EQ(reduced->dpi(), 72.0 / (1 << n));
        }
        // 203 / 65536 is far below one pixel; the size stops at 1 x 1 instead of reaching zero.
        std::unique_ptr<PixTile> tiny(store.reduce_levels(16));
        EXPECT_EQ(tiny->width(), 1);
        EXPECT_EQ(tiny->height(), 1);
        // The tiles covering a rectangle (y upward): columns 1..2, the bottom row.
        std::unique_ptr<QORPixmap> region(store.make_region_pixmap(IntRect(10, 0, 40, 70)));
        ASSERT_NE(region, nullptr);
        // Whole tiles are returned, not the exact rectangle. x 40 to 70 touches columns 40 / 32 =
        // 1 to 70 / 32 = 2, so 64 pixels. y 0 to 10 from the bottom is image rows 96 up to 86, in
        // tile rows 3 and 2, so 1 + 32 = 33 pixels.
        EXPECT_EQ(region->width(), 64);
        EXPECT_EQ(region->height(), 33);
        EXPECT_DOUBLE_EQ(region->origin().x, 32.0);
        EXPECT_DOUBLE_EQ(region->origin().y, 0.0);
        // Bytes per pixel, found from the row length so that the comparison works for each of the
        // three types.
        const size_t pixel = source->bytes_per_row() / 203;
        // Region row 0 is image row 64, and region row 32 is image row 96, the one-pixel tile row.
        // Adding 32 pixels skips tile column 0, which lies outside the region.
        for (int y : {0, 32})
            EXPECT_EQ(std::memcmp(region->row(y), source->row(64 + y) + 32 * pixel, region->bytes_per_row()), 0) << y;
    }
}

// Makes tile (x, y) filled with one value; counts what it made.
class FlatSource : public TileSource {
public:
    // new_tile_pixmap is asked for the pixmap so that it gets the size of this very tile, short at
    // the edges. The value 10 + x + 4 * y tells tiles apart while x stays below 4; tile (2, 1)
    // gives 10 + 2 + 4 = 16.
    QORPixmap* make_tile(PixTile* store, int x, int y) override {
        ++made;
        QORPixmap* p = store->new_tile_pixmap(x, y);
        std::fill(p->data(), p->data() + p->data_size(), uint8_t(10 + x + 4 * y));
        return p;
    }
    // Lets a test tell a tile kept in memory from one made a second time.
    int made = 0;
};

// 40 x 20 in tiles of 16 is a grid of 3 x 2, of which a single tile is locked before the flush, so
// the flush has to ask the source for the other five.
TEST(PixTile, TileSourceMakesTilesOnDemandAndAtFlush) {
    TempFolder dir;
    FlatSource source;
    {
        PixTile store(&source, 3, 40, 20, QORPixmap::GREY8, 16);
        QORPixmap* t = store.lock_tile(2, 1);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->data()[0], 16);
        store.release_tile(2, 1);
        EXPECT_EQ(source.made, 1);
        // The same pointer and an unchanged count show that a released tile stays in memory and is
        // not made again.
        EXPECT_EQ(store.lock_tile(2, 1), t);
        store.release_tile(2, 1);
        EXPECT_EQ(source.made, 1);
        // The reduced store shares the source and asks it for the next level, 3 + 1 = 4, so the
        // source must outlive both stores.
        std::unique_ptr<PixTile> half(store.reduce_by_half());
        EXPECT_EQ(half->tile_source(), &source);
        EXPECT_EQ(half->level(), 4);
        // A store takes one directory: the second attach is refused, and the flush that follows
        // still writes to the first.
        ASSERT_TRUE(store.attach_dir(q(dir.file("s.tiled")), 1, 0.0f));
        EXPECT_FALSE(store.attach_dir(q(dir.file("other")), 1, 0.0f));
        EXPECT_TRUE(store.flush());
    }
    // Every tile is in the directory: the one made before as well as the others.
    PixTile back(q(dir.file("s.tiled")), nullptr, 0, false, false);
    // The store above is closed by now and this one has no source, so the pixels can come from
    // nowhere but the tile files.
    ASSERT_TRUE(back.is_valid());
    std::unique_ptr<QORPixmap> whole(back.make_pixmap());
    ASSERT_NE(whole, nullptr);
    // Reads the top left pixel of each tile. The byte index equals the x coordinate because GREY8
    // has one byte per pixel.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(whole->row(y * 16)[x * 16], 10 + x + 4 * y) << x << "," << y;
}

// Every sample turned over: a new pixmap, as the mipmaps' operations make.
class Invert : public LevelOperation {
public:
    // The level passed in stays untouched and the caller takes over the result. Alpha bytes are
    // turned over too. 255 - v never equals v, and turning twice gives v back, so a tile that is
    // missed or processed twice shows as a difference.
    QORPixmap* transform(QORPixmap* level) override {
        auto* p = new QORPixmap(*level);
        for (size_t i = 0; i < p->data_size(); ++i) p->data()[i] = uint8_t(255 - p->data()[i]);
        return p;
    }
    bool skip() override { return false; }
};

TEST(PixTile, OperationsReplaceEveryTileInMemoryAndOnDisk) {
    TempFolder dir;
    auto source = picture(70, 40, QORPixmap::RGBA8);
    QORPixmap inverted(*source);
    // The reference is computed here directly and not through Invert, so it does not depend on how
    // a store calls the operation.
    for (size_t i = 0; i < inverted.data_size(); ++i) inverted.data()[i] = uint8_t(255 - inverted.data()[i]);
    Invert invert;
    PixTile memory(source.get(), false, 32);
    memory.apply_to_tiles(invert);
    std::unique_ptr<QORPixmap> got(memory.make_pixmap());
    EXPECT_EQ(differences(got.get(), &inverted), 0);
    {
        // Saves the picture unchanged, so that the operation below starts from tiles that exist as
        // files.
        PixTile store(source.get(), false, 32);
        ASSERT_TRUE(store.attach_dir(q(dir.file("s")), 1, 0.0f));
        ASSERT_TRUE(store.flush());
    }
    {
        // Tiles are loaded, changed and written back by the flush. The scope closes this store
        // before the next one opens the directory.
        PixTile on_disk(q(dir.file("s")), nullptr, 0, false, false);
        on_disk.apply_to_tiles(invert);
        EXPECT_TRUE(on_disk.flush());
    }
    // A third store reads the files afresh; asking on_disk itself could have shown tiles still in
    // memory.
    PixTile back(q(dir.file("s")), nullptr, 0, false, false);
    got.reset(back.make_pixmap());
    EXPECT_EQ(differences(got.get(), &inverted), 0);
}

// ---- directory stores ----

TEST(PixTile, ContentsFileIsExactAndTheDirectoryPrivate) {
    TempFolder dir;
    auto source = picture(640, 480, QORPixmap::RGBA8);
    PixTile store(source.get(), false, 128);
    // Resolution and origin are set before the attach, because attach_dir writes the contents file
    // at once: the text is checked below without any flush.
    store.set_dpi_and_aspect(60.0, 1.0);
    store.set_origin(Vector2(-320.0, -240.0));
    const std::string d = dir.file("s.tiled");
    ASSERT_TRUE(store.attach_dir(q(d), 3, 75.0f));
    // In order: version, width, height, tile size, type, compression, quality, dpi, pixel aspect,
    // origin x and origin y. The space before the newline is part of the format. Compression 3 and
    // quality 75 are those given to attach_dir.
    EXPECT_EQ(TempFolder::contents(d + "/contents"),
              "0 640 480 128 0 3 75.000000 60.000000 1.000000 -320.000000 -240.000000 \n");
    struct stat st {};
    ASSERT_EQ(::stat(d.c_str(), &st), 0);
    // The bit 0002 is write permission for other users.
    EXPECT_EQ(st.st_mode & 0002, 0u);
    // File names put the row first, while the calls take the column first: tile (3, 1) is
    // 1_3.tiff. The directory passed in is used, not the attached one.
    EXPECT_STREQ(store.tile_file_name(q("D"), 3, 1).c_str(), "D/1_3.tiff");
}

TEST(PixTile, DirectoryStoreRoundTrips) {
    // The 300 x 200 cases end in tiles 300 - 256 = 44 wide and 200 - 192 = 8 high. The 1 x 5000
    // cases have a grid one column wide and 20 rows high, the last of 5000 - 4864 = 136 pixels.
    struct Case {
        int w, h, tile;
        uint32_t type;
        int compression;
    };
    const Case cases[] = {{300, 200, 64, QORPixmap::RGBA8, 1},
                          {300, 200, 64, QORPixmap::RGBA16, 0},
                          {1, 5000, 256, QORPixmap::RGBA8, 1},
                          {1, 5000, 256, QORPixmap::RGBA16, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " type " + std::to_string(c.type));
        TempFolder dir;
        auto source = picture(c.w, c.h, c.type);
        {
            PixTile store(source.get(), false, c.tile);
            // Compressions 0 and 1 both have to be lossless, as the comparison at the end allows
            // no differing byte.
            ASSERT_TRUE(store.attach_dir(q(dir.file("s.tiled")), c.compression, 0.0f));
            EXPECT_TRUE(store.flush());
        }
        PixTile back(q(dir.file("s.tiled")), nullptr, 0, false, false);
        ASSERT_TRUE(back.is_valid());
        std::unique_ptr<QORPixmap> whole(back.make_pixmap());
        EXPECT_EQ(differences(whole.get(), source.get()), 0);
    }
}

// The prefix is text: a "%" in it is no format.
TEST(PixTile, StoreOverNamedTileFiles) {
    TempFolder dir;
    auto source = picture(40, 20, QORPixmap::RGBA8);
    // Used as a printf format, this prefix would make %s and %n read arguments that were not
    // passed, and %n would write through one.
    const std::string prefix = dir.file("shot%s%n");
    for (int x = 0; x < 2; ++x) {
        // 40 pixels in tiles of 32 leave 8 for the second tile. The names end in row and column,
        // _0_0.tiff and _0_1.tiff, and each file must have exactly the size the grid gives its
        // tile.
        QORPixmap tile(x == 0 ? 32 : 8, 20, QORPixmap::RGBA8);
        ASSERT_TRUE(PixOpImageOps::copy_rect(&tile, source.get(), x * 32, 0, 0, 0, tile.width(), 20));
        ASSERT_TRUE(tile.write_file((prefix + "_0_" + std::to_string(x) + ".tiff").c_str(), 0, 0, 0));
    }
    // This constructor gets size, tile size and type from the caller, as there is no contents file
    // to read them from.
    PixTile store(q(prefix), 40, 20, 32, QORPixmap::RGBA8, nullptr, 0, false, false);
    ASSERT_TRUE(store.is_valid());
    EXPECT_TRUE(store.is_file_backed());
    std::unique_ptr<QORPixmap> whole(store.make_pixmap());
    EXPECT_EQ(differences(whole.get(), source.get()), 0);
}

TEST(PixTile, BadContentsFilesGiveTheInvalidPlaceholder) {
    // Each text breaks one field or stops early. The nan needs its own care: it compares false
    // with everything, so a test such as dpi <= 0 alone would let it pass.
    const char* contents[] = {
        "1 640 480 128 0 0 0.0 60 1 0 0 \n",   // another version
        "0 640 480 0 0 0 0.0 60 1 0 0 \n",     // tile size 0
        "0 -640 480 128 0 0 0.0 60 1 0 0 \n",  // negative width
        "0 99999999 480 128 0 0 0.0 60 1 0 0 \n",
        "0 640 480 128 5 0 0.0 60 1 0 0 \n",   // no such type
        "0 640 480 128 0 0 0.0 nan 1 0 0 \n",
        "0 640 480 128 0 0 0.0 60 0 0 0 \n",   // aspect 0
        "0 640 480 128 0",
        "",
    };
    for (const char* text : contents) {
        SCOPED_TRACE(text);
        TempFolder dir;
        std::filesystem::create_directory(dir.file("s"));
        dir.write("s/contents", text);
        PixTile store(q(dir.file("s")), nullptr, 0, false, false);
        // A store that fails to open is still an object with sane numbers, 1 x 1 with tiles of 1,
        // so size arithmetic on it does not divide by zero. It gives out no pixels, so callers
        // must check is_valid or the null results.
        EXPECT_FALSE(store.is_valid());
        EXPECT_EQ(store.width(), 1);
        EXPECT_EQ(store.tile_size(), 1);
        EXPECT_TRUE(store.is_file_backed());
        EXPECT_EQ(store.lock_tile(0, 0), nullptr);
        EXPECT_EQ(store.make_pixmap(), nullptr);
    }
}

TEST(PixTile, TypeConversionAndUnreadableTiles) {
    TempFolder dir;
    auto source = picture(40, 30, QORPixmap::RGB16);
    {
        // There is no flush call: the tile files must exist once this scope has ended, since the
        // stores below load them.
        PixTile store(source.get(), false, 16);
        ASSERT_TRUE(store.attach_dir(q(dir.file("s")), 0, 0.0f));
    }
    // The third argument, 1 here and 0 in the other tests, asks for 8-bit samples from a 16-bit
    // store.
    PixTile narrow(q(dir.file("s")), nullptr, 1, false, false);
    // The type reported is the one after conversion, and it is known before any tile has been
    // loaded.
    EXPECT_EQ(narrow.pixmap_type(), uint32_t(QORPixmap::RGB8));
    EXPECT_EQ(narrow.bits_per_sample(), 8);
    QORPixmap* t = narrow.lock_tile(0, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->type(), uint32_t(QORPixmap::RGB8));
    narrow.release_tile(0, 0);
    // A tile file that holds something else makes the store invalid.
    dir.write("s/1_2.tiff", "junk");
    // 40 x 30 in tiles of 16 has 3 x 2 tiles, so 1_2.tiff is the last one, column 2 of row 1. The
    // message names the file row first and the position column first.
    PixTile broken(q(dir.file("s")), nullptr, 0, false, false);
    std::string err = quiet_stderr_of([&] { EXPECT_EQ(broken.lock_tile(2, 1), nullptr); });
    EXPECT_NE(err.find("invalid pixmap for tile " + dir.file("s/1_2.tiff") + " at 2,1\n"), std::string::npos) << err;
    EXPECT_FALSE(broken.is_valid());
    // A tile of the wrong size is refused the same way.
    auto small = picture(4, 4, QORPixmap::RGB16);
    // 0_1.tiff is tile (1, 0), a full 16 x 16. The file is a readable TIFF of the right type, so
    // the size alone gives it away, and one such tile makes the whole make_pixmap fail.
    ASSERT_TRUE(small->write_file(dir.file("s/0_1.tiff").c_str(), 0, 0, 0));
    PixTile wrong(q(dir.file("s")), nullptr, 0, false, false);
    err = quiet_stderr_of([&] { EXPECT_EQ(wrong.make_pixmap(), nullptr); });
    EXPECT_NE(err.find("QORPixmap: 4x4"), std::string::npos) << err;
}

// ---- tiled TIFF stores ----

// The levels of a mipmap of the picture, each reduced from the one before,
// saved level by level as stores of type Store do; returns what each level holds.
template <class Store>
std::vector<std::unique_ptr<QORPixmap>> save_levels(const QORPixmap& picture, const std::string& where, int levels,
                                                     int tile, int compression, bool* ok) {
    // The levels stay alive side by side until all are written, so several write handles are open
    // at once.
    std::vector<std::unique_ptr<Store>> stores;
    std::vector<std::unique_ptr<QORPixmap>> expected;
    // The store is told to own its pixmap here (true), as nothing else would free the copy. Tests
    // that pass source.get() say false and keep the ownership.
    stores.push_back(std::make_unique<Store>(new QORPixmap(picture), true, tile, 0));
    // reduce_by_half returns a PixTile pointer; the cast relies on its making a store of the same
    // class as the one reduced.
    for (int l = 1; l < levels; ++l) stores.push_back(std::unique_ptr<Store>(static_cast<Store*>(stores.back()->reduce_by_half())));
    *ok = true;
    for (int l = 0; l < levels; ++l) {
        // The pixels are taken before the level is attached, so they come from memory and not from
        // a file. With a lossy compression they are therefore the values before coding.
        expected.emplace_back(stores[size_t(l)]->make_pixmap());
        *ok = *ok && stores[size_t(l)]->attach_level(q(where), compression, 90.0f, l);
    }
    // Levels are flushed from 0 upwards and the handles released after the last flush; the
    // one-file store refuses a level below one already written. After a failure the remaining
    // steps are skipped and ok stays false.
    for (auto& s : stores) *ok = *ok && s->flush();
    for (auto& s : stores) *ok = *ok && s->release_write_handle();
    // Closes the stores before the caller opens the same files for reading.
    stores.clear();
    return expected;
}

// Index l of the expected pixmaps is the level to open. The helper returns void because ASSERT
// needs that, and a failed ASSERT ends the helper, not the test that called it.
template <class Store>
void check_levels(const std::string& where, const std::vector<std::unique_ptr<QORPixmap>>& expected) {
    for (size_t l = 0; l < expected.size(); ++l) {
        Store back(q(where), int(l), nullptr, 0, false, false);
        ASSERT_TRUE(back.is_valid()) << "level " << l;
        std::unique_ptr<QORPixmap> got(back.make_pixmap());
        EXPECT_EQ(differences(got.get(), expected[l].get()), 0) << "level " << l;
    }
}

struct RoundTrip {
    int w, h;
    uint32_t type;
    int levels;
};
// The tall image is halved five times, 5000 down to about 156, while its width cannot go below 1.
// The wide one soon has levels smaller than two tiles of 64.
const RoundTrip kRoundTrips[] = {{300, 200, QORPixmap::RGBA8, 4},
                                 {300, 200, QORPixmap::RGBA16, 4},
                                 {1, 5000, QORPixmap::RGBA8, 6},
                                 {1, 5000, QORPixmap::RGBA16, 6}};

TEST(TtifPixTile, LevelsRoundTrip) {
    // Limits open files to 2 for this test, while 4 or 6 levels are being written; the old setting
    // returns when cap goes out of scope.
    ScopedDefault cap(QORString("*.MaxOpenTiffs"), QORString("2"));
    for (const RoundTrip& c : kRoundTrips) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " type " + std::to_string(c.type));
        TempFolder dir;
        const std::string d = dir.file("s.ttif");
        // The directory must exist beforehand, as attach_level fails on a missing one.
        std::filesystem::create_directory(d);
        auto source = picture(c.w, c.h, c.type);
        bool ok = false;
        // More levels than the cap of open files: the write files do not count.
        auto expected = save_levels<TtifPixTile>(*source, d, c.levels, 64, 1, &ok);
        EXPECT_TRUE(ok);
        check_levels<TtifPixTile>(d, expected);
        for (int l = 0; l < c.levels; ++l) {
            const std::string info = tiffinfo(d + "/" + std::to_string(l) + ".tiff");
            // Without the tool no level can be checked, so the loop ends here; the pixel
            // comparison above has already run.
            if (info.empty()) break;
            const std::string size = "Image Width: " + std::to_string(expected[size_t(l)]->width()) +
                                     " Image Length: " + std::to_string(expected[size_t(l)]->height());
            EXPECT_NE(info.find(size), std::string::npos) << info;
            EXPECT_EQ(tiles_without_data(info), 0) << info;
            // Leaving out the first letter finds both "Error" and "error".
            EXPECT_EQ(info.find("rror"), std::string::npos) << info;
        }
        // Files opened for reading may stay open for reuse. Equal counts mean that no write handle
        // has been left behind.
        EXPECT_EQ(tiff_open_file_count(), tiff_open_read_count());
    }
}

TEST(MtifPixTile, LevelsRoundTrip) {
    for (const RoundTrip& c : kRoundTrips) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " type " + std::to_string(c.type));
        TempFolder dir;
        const std::string f = dir.file("s.mtif");
        auto source = picture(c.w, c.h, c.type);
        bool ok = false;
        auto expected = save_levels<MtifPixTile>(*source, f, c.levels, 64, 1, &ok);
        EXPECT_TRUE(ok);
        check_levels<MtifPixTile>(f, expected);
        const std::string info = tiffinfo(f);
        if (info.empty()) continue;
        size_t at = 0;
        for (int l = 0; l < c.levels; ++l) {
            // Directories in level order, each the level's size with its tiles in place.
            const std::string size = "Image Width: " + std::to_string(expected[size_t(l)]->width()) +
                                     " Image Length: " + std::to_string(expected[size_t(l)]->height());
            // Each search starts where the last match was found, so a level that comes earlier in
            // the file than its predecessor is not found. After one miss, at is npos and the later
            // levels fail as well.
            at = info.find(size, at);
            EXPECT_NE(at, std::string::npos) << size << "\n" << info;
        }
        EXPECT_EQ(tiles_without_data(info), 0) << info;
        EXPECT_EQ(info.find("rror"), std::string::npos) << info;
    }
}

TEST(TtifPixTile, LevelFilesSideFileAndFields) {
    TempFolder dir;
    const std::string d = dir.file("s.ttif");
    std::filesystem::create_directory(d);
    // Tiles of 8 are written as 128: the grid follows, the tiles not being made yet.
    FlatSource source;
    // The store is made as level 0 but attached as level 2 below; the file names follow the
    // attached level.
    TtifPixTile store(&source, 0, 640, 480, QORPixmap::GREY_ALPHA8, 8);
    store.set_dpi_and_aspect(72.0, 1.0);
    store.set_origin(Vector2(-320.0, -240.0));
    ASSERT_TRUE(store.attach_level(q(d), 1, 0.0f, 2));
    EXPECT_TRUE(std::filesystem::exists(d + "/2.ali"));
    // Level, row and column make up the name, so tile (5, 3) of level 2 is 2_3_5.tt.
    EXPECT_STREQ(store.tile_file_name(q(d), 5, 3).c_str(), (d + "/2_3_5.tt").c_str());
    // The side file is complete right after the attach, before any tile is written, so resolution
    // and origin must be set before that.
    EXPECT_EQ(TempFolder::contents(d + "/2.ali"),
              "# Version= 1\nDPI= 72.000\nPAR= 1.000000\nOrigin= -320.0000000, -240.0000000");
    // With tiles of 128 the grid is 640 / 128 = 5 columns by 4 rows, 480 / 128 being 3.75 and
    // rounded up.
    EXPECT_EQ(store.tile_size(), 128);
    EXPECT_TRUE(store.flush());
    // The write handle is given up first, so that the file is finished before libtiff opens it for
    // reading.
    EXPECT_TRUE(store.release_write_handle());
    TIFF* t = tifftest::open_silently(d + "/2.tiff", "r");
    ASSERT_NE(t, nullptr);
    uint16_t photometric = 0;
    uint32_t tile = 0;
    // TIFFGetField returns 0 when a tag is not set, so this checks that the file has no
    // photometric tag at all.
    EXPECT_EQ(TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric), 0);
    TIFFGetField(t, TIFFTAG_TILEWIDTH, &tile);
    EXPECT_EQ(tile, 128u);
    TIFFClose(t);
    // Grey and alpha without a photometric tag: libtiff says what it assumes.
    testing::internal::CaptureStderr();
    TtifPixTile back(q(d), 2, nullptr, 0, false, false);
    std::unique_ptr<QORPixmap> whole(back.make_pixmap());
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(back.is_valid());
    ASSERT_NE(whole, nullptr);
    // Pixel (300, 200) lies in column 300 / 128 = 2 and row 200 / 128 = 1, and two bytes per pixel
    // put its grey at 600. Had the grid stayed at 8, the source would have been asked for tile
    // (37, 25) and given 10 + 37 + 100 = 147.
    EXPECT_EQ(whole->row(200)[2 * 300], 10 + 2 + 4 * 1);  // tile (2, 1) as the source made it
    EXPECT_EQ(back.tile_size(), 128);
    EXPECT_DOUBLE_EQ(back.origin().x, -320.0);
}

TEST(TtifPixTile, JpegLevelAndMissingSideFile) {
    TempFolder dir;
    const std::string d = dir.file("s.ttif");
    std::filesystem::create_directory(d);
    {
        auto source = picture(64, 48, QORPixmap::RGB8);
        // The store borrows the pixmap. Source is declared first and so destroyed last, after the
        // store has closed.
        TtifPixTile store(source.get(), false, 16, 0);
        ASSERT_TRUE(store.attach_level(q(d), 3, 80.0f, 0));
        EXPECT_TRUE(store.flush());
    }
    TtifPixTile jpeg(q(d), 0, nullptr, 0, false, false);
    ASSERT_TRUE(jpeg.is_valid());
    // Compression and quality are not passed on opening; they have to be recovered from the file.
    // JPEG changes pixels, so below the image merely has to load.
    EXPECT_EQ(jpeg.compression(), 3);
    EXPECT_FLOAT_EQ(jpeg.quality(), 80.0f);
    std::unique_ptr<QORPixmap> whole(jpeg.make_pixmap());
    ASSERT_NE(whole, nullptr);
    // Without its side file a level takes its geometry from the TIFF's resolution.
    tifftest::TiffLayout l;
    l.width = 400;
    l.height = 300;
    l.samples = 1;
    l.photometric = PHOTOMETRIC_MINISBLACK;
    l.tile = 16;
    l.unit = RESUNIT_INCH;
    l.x_resolution = 100;
    l.y_resolution = 50;
    ASSERT_TRUE(tifftest::write(d + "/7.tiff", l, std::vector<unsigned char>(400 * 300, 5)));
    TtifPixTile bare(q(d), 7, nullptr, 0, false, false);
    ASSERT_TRUE(bare.is_valid());
    // The horizontal resolution becomes the dpi, and the aspect is vertical over horizontal: 50 /
    // 100 = 0.5.
    EXPECT_DOUBLE_EQ(bare.dpi(), 100.0);
    EXPECT_DOUBLE_EQ(bare.pixel_aspect_ratio(), 0.5);
    EXPECT_DOUBLE_EQ(bare.origin().x, 120.0);
    EXPECT_DOUBLE_EQ(bare.origin().y, 180.0);
    // Level 9 has neither TIFF nor side file, which gives an invalid store and a message, not a
    // crash or an exception.
    std::string err = quiet_stderr_of([&] { EXPECT_FALSE(TtifPixTile(q(d), 9, nullptr, 0, false, false).is_valid()); });
    EXPECT_NE(err.find("Unable to open ali file in TtifPixTile::load_file"), std::string::npos);
    // Nothing has created "none", and attach_level does not create it either.
    TtifPixTile missing_dir(64, 48, QORPixmap::RGB8, 16, 0);
    EXPECT_FALSE(missing_dir.attach_level(q(dir.file("none")), 1, 0.0f, 0));
}

TEST(MtifPixTile, SideFileNamesAndLevelChecks) {
    TempFolder dir;
    const std::string f = dir.file("scene.mtif");
    auto source = picture(640, 480, QORPixmap::RGBA8);
    {
        // Both levels exist in memory before either is attached, and they share one file; its side
        // file is the file name with .ali added.
        MtifPixTile l0(source.get(), false, 256, 0);
        l0.set_dpi_and_aspect(72.0, 1.0);
        l0.set_origin(Vector2(-320.0, -240.0));
        std::unique_ptr<PixTile> l1(l0.reduce_by_half());
        ASSERT_TRUE(l0.attach_level(q(f), 1, 0.0f, 0));
        EXPECT_EQ(TempFolder::contents(f + ".ali"),
                  "# Version= 100\nDPI= 72.000\nPAR= 1.000000\nOrigin= -320.0000000, -240.0000000");
        auto* m1 = static_cast<MtifPixTile*>(l1.get());
        // 36.5 is deliberately not half of 72, so a side file rewritten by level 1 would be
        // noticed. Position 15 is right after the first line, 14 characters and a newline.
        m1->set_dpi_and_aspect(36.5, 1.0);
        ASSERT_TRUE(m1->attach_level(q(f), 1, 0.0f, 1));
        EXPECT_EQ(TempFolder::contents(f + ".ali").find("DPI= 72.000"), 15u);  // unchanged by level 1
        EXPECT_TRUE(l0.flush());
        EXPECT_TRUE(m1->flush());
        // A level below one already written cannot be gone back to.
        MtifPixTile late(10, 10, QORPixmap::RGBA8, 16, 0);
        // Level 1 has been started in this file, so its directory index stands at 1 and a request
        // for 0 is refused, even from a store that is new itself.
        std::string err = quiet_stderr_of([&] { EXPECT_FALSE(late.attach_level(q(f), 1, 0.0f, 0)); });
        EXPECT_NE(err.find("create_file: Tiff directories being written out of order m_index = 0 w_index = 1\n"),
                  std::string::npos)
            << err;
    }
    // The file holds directories 0 and 1, so there is no 3 to go to.
    std::string err = quiet_stderr_of([&] { EXPECT_FALSE(MtifPixTile(q(f), 3, nullptr, 0, false, false).is_valid()); });
    EXPECT_NE(err.find("MtifPixTile::load_file: Unable to set tiff directory to 3\n"), std::string::npos) << err;
    // Asking for 8-bit samples from a file that already has them is no error. Level 1 is 640 / 2 =
    // 320 wide.
    MtifPixTile narrow(q(f), 1, nullptr, 1, false, false);
    EXPECT_TRUE(narrow.is_valid());
    EXPECT_EQ(narrow.width(), 320);
    // A name ending in .tiff is kept as it is, while a name without an ending gets mtif added with
    // no dot between.
    EXPECT_STREQ(MtifPixTile::tiff_file_name(q(dir.file("scene.tiff"))).c_str(), dir.file("scene.tiff").c_str());
    EXPECT_STREQ(MtifPixTile::tiff_file_name(q(dir.file("scene"))).c_str(), dir.file("scenemtif").c_str());
    std::unique_ptr<PixTile> tiny(narrow.reduce_levels(16));
    EXPECT_EQ(tiny->width(), 1);
}

TEST(MtifPixTile, JpegLevelsReadBackClose) {
    TempFolder dir;
    const std::string f = dir.file("j.mtif");
    auto source = std::make_unique<QORPixmap>(96, 64, QORPixmap::RGB8);
    // A smooth ramp loses little in JPEG. i / 6 is the same for the three samples of a pixel, so
    // the image is grey, and the highest value is 60 + 63 + 47 = 170, so nothing wraps into a hard
    // edge.
    for (int y = 0; y < 64; ++y)
        for (uint32_t i = 0; i < source->bytes_per_row(); ++i) source->row(y)[i] = uint8_t(60 + y + i / 6);
    bool ok = false;
    auto expected = save_levels<MtifPixTile>(*source, f, 2, 32, 3, &ok);
    EXPECT_TRUE(ok);
    for (int l = 0; l < 2; ++l) {
        MtifPixTile back(q(f), l, nullptr, 0, false, false);
        ASSERT_TRUE(back.is_valid());
        EXPECT_EQ(back.compression(), 3);
        std::unique_ptr<QORPixmap> got(back.make_pixmap());
        ASSERT_NE(got, nullptr);
        // The largest error over all samples is what counts; an average could hide one misplaced
        // tile. The expected pixels date from before the coding, and save_levels uses quality 90.
        int worst = 0;
        for (int y = 0; y < got->height(); ++y)
            for (uint32_t i = 0; i < got->bytes_per_row(); ++i)
                worst = std::max(worst, std::abs(got->row(y)[i] - expected[size_t(l)]->row(y)[i]));
        EXPECT_LE(worst, 12) << "level " << l;
    }
}

// The stored quantisation table of a JPEG level, as libtiff reads it back.
template <class Store>
std::string jpeg_tables(const std::string& where, int level) {
    // The one-file store keeps a level as a directory of that file, the other keeps each level in
    // a file of its own. So the directory to select below is the level in one case and 0 in the
    // other.
    const std::string file = std::is_same_v<Store, MtifPixTile> ? where : where + "/" + std::to_string(level) + ".tiff";
    TIFF* t = tifftest::open_silently(file, "r");
    if (t == nullptr) return "";
    uint32_t n = 0;
    const void* data = nullptr;
    // The table bytes belong to the open TIFF, so they are copied into this string before
    // TIFFClose. The length is given because the data contains zero bytes.
    std::string tables;
    if (TIFFSetDirectory(t, tdir_t(std::is_same_v<Store, MtifPixTile> ? level : 0)) &&
        TIFFGetField(t, TIFFTAG_JPEGTABLES, &n, &data) && data != nullptr)
        tables.assign(static_cast<const char*>(data), n);
    TIFFClose(t);
    return tables;
}

// A JPEG level keeps its quality through a save, a reload and a save of what
// was reloaded, at its own compression and quality.
template <class Store>
void check_jpeg_quality_kept(TempFolder& dir, const char* ending) {
    for (const float quality : {5.0f, 40.0f, 80.0f, 100.0f}) {
        SCOPED_TRACE(quality);
        // The four rounds share one folder, so the quality is part of the file names.
        const std::string name = std::to_string(int(quality));
        const std::string a = dir.file("a" + name + ending), b = dir.file("b" + name + ending);
        // The store with a file per level needs its directories made first; the one-file store
        // creates the file itself.
        if constexpr (std::is_same_v<Store, TtifPixTile>) {
            std::filesystem::create_directory(a);
            std::filesystem::create_directory(b);
        }
        auto source = picture(40, 30, QORPixmap::RGB8);
        {
            Store store(source.get(), false, 16, 0);
            ASSERT_TRUE(store.attach_level(q(a), 3, quality, 0));
            ASSERT_TRUE(store.flush());
            ASSERT_TRUE(store.release_write_handle());
        }
        Store back(q(a), 0, nullptr, 0, false, false);
        ASSERT_TRUE(back.is_valid());
        EXPECT_EQ(back.compression(), 3);
        EXPECT_FLOAT_EQ(back.quality(), quality);
        // The second save starts from decoded pixels, as a program that opens and saves an image
        // would. The pixels may change again, but the quality must not drift.
        std::unique_ptr<QORPixmap> pixels(back.make_pixmap());
        ASSERT_NE(pixels, nullptr);
        {
            Store again(pixels.get(), false, 16, 0);
            ASSERT_TRUE(again.attach_level(q(b), back.compression(), back.quality(), 0));
            ASSERT_TRUE(again.flush());
            ASSERT_TRUE(again.release_write_handle());
        }
        Store twice(q(b), 0, nullptr, 0, false, false);
        ASSERT_TRUE(twice.is_valid());
        EXPECT_FLOAT_EQ(twice.quality(), quality);
        const std::string tables = jpeg_tables<Store>(a, 0);
        // Needed for the comparison below: two files without tables would give two empty strings,
        // which are equal.
        EXPECT_FALSE(tables.empty());
        // The equality is tested inside EXPECT_TRUE, so a failure does not print the binary
        // tables.
        EXPECT_TRUE(jpeg_tables<Store>(b, 0) == tables) << "the second save has other quantisation tables";
    }
}

TEST(TiledTiffStores, JpegQualitySurvivesSaveReloadSave) {
    TempFolder dir;
    // libjpeg warns of tables too coarse for baseline JPEG at quality 5.
    quiet_stderr_of([&] {
        SCOPED_TRACE("ttif");
        check_jpeg_quality_kept<TtifPixTile>(dir, ".ttif");
    });
    // The captured warnings are dropped. Failures noted by the checks inside still count for the
    // test.
    quiet_stderr_of([&] {
        SCOPED_TRACE("mtif");
        check_jpeg_quality_kept<MtifPixTile>(dir, ".mtif");
    });
}

// Each file keeps its own count of directories written: two stores written
// side by side are both whole, every directory with its tiles in place.
TEST(MtifPixTile, TwoStoresWrittenTogetherAreBothValid) {
    TempFolder dir;
    const std::string a = dir.file("a.mtif"), b = dir.file("b.mtif");
    auto pa = picture(100, 60, QORPixmap::RGBA16);
    auto pb = picture(70, 90, QORPixmap::RGBA8);
    // The two images differ in size and depth, so tiles or directories that land in the wrong file
    // would not fit there.
    MtifPixTile a0(pa.get(), false, 32, 0), b0(pb.get(), false, 32, 0);
    std::unique_ptr<PixTile> a1(a0.reduce_by_half()), b1(b0.reduce_by_half());
    // The attaches alternate between the files. With a count shared by both, b's level 0 would
    // come after a directory already written for a and be out of order.
    ASSERT_TRUE(a0.attach_level(q(a), 1, 0.0f, 0));
    ASSERT_TRUE(b0.attach_level(q(b), 1, 0.0f, 0));
    ASSERT_TRUE(static_cast<MtifPixTile*>(a1.get())->attach_level(q(a), 1, 0.0f, 1));
    ASSERT_TRUE(static_cast<MtifPixTile*>(b1.get())->attach_level(q(b), 1, 0.0f, 1));
    for (PixTile* s : {static_cast<PixTile*>(&a0), static_cast<PixTile*>(&b0), a1.get(), b1.get()}) EXPECT_TRUE(s->flush());
    for (MtifPixTile* s : {&a0, &b0, static_cast<MtifPixTile*>(a1.get()), static_cast<MtifPixTile*>(b1.get())})
        EXPECT_TRUE(s->release_write_handle());
    for (const std::string& f : {a, b}) {
        for (int l = 0; l < 2; ++l) {
            MtifPixTile back(q(f), l, nullptr, 0, false, false);
            ASSERT_TRUE(back.is_valid()) << f << " " << l;
            // The pixmap is freed at once by the temporary unique_ptr; here it matters that each
            // level can be read whole.
            EXPECT_NE(std::unique_ptr<QORPixmap>(back.make_pixmap()), nullptr);
        }
        const std::string info = tiffinfo(f);
        if (info.empty()) continue;
        EXPECT_EQ(info.find("rror"), std::string::npos) << info;
        // Directory numbers start at 0, so this is the second level's directory.
        EXPECT_NE(info.find("=== TIFF directory 1 ==="), std::string::npos) << info;
        EXPECT_EQ(tiles_without_data(info), 0) << info;
    }
}

}  // namespace

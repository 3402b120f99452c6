// The open-file cache of the tiled stores (sharing, the cap and eviction,
// writes replacing their file only when complete), the per-tile names, and the
// tile readers and writers of the two tiled TIFF stores.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "MtifReader.h"
#include "MtifWriter.h"
#include "QORPixmap.h"
#include "QORPixmapRegistry.h"
#include "Settings.h"
#include "StreamRoundTrip.h"
#include "TempFolder.h"
#include "TiffUtil.h"
#include "TtifReader.h"
#include "TtifWriter.h"
#include "tiled_test_support.h"

namespace {

using tiledtest::Level;

// Writes one directory for each level, in the order given, and returns the path even if writing
// failed, so the failure is recorded here and the caller's own checks still run.
std::string tiled_file(const TempFolder& dir, const std::string& leaf, const std::vector<Level>& levels) {
    const std::string path = dir.file(leaf);
    EXPECT_TRUE(tiledtest::write_levels(path, levels)) << path;
    return path;
}

QORString q(const std::string& s) { return QORString(s.c_str()); }

// The result of one tile read. If no reader is registered for the name, ok stays false and code
// stays -1, which differs from the 3 of a failed read.
struct Loaded {
    bool ok = false;
    int code = -1;
    std::string err;
    std::unique_ptr<QORPixmap> pixmap;
};

// Finds the reader through the registry, as a program would, so the .mt and .tt extensions are
// tested too. The inner block destroys the reader before the capture ends, so messages from its
// constructor and destructor are kept, and its hold on the container is gone on return.
Loaded load_tile(const std::string& tile_name, bool header_only = false) {
    Loaded l;
    l.pixmap = std::make_unique<QORPixmap>(1, 1, QORPixmap::GREY8);
    testing::internal::CaptureStderr();
    {
        std::unique_ptr<QORPixmapReader> reader(find_pixmap_reader(q(tile_name)));
        if (reader) {
            l.ok = reader->load(l.pixmap.get(), header_only, 0, false, false);
            l.code = reader->error_code();
        }
    }
    l.err = testing::internal::GetCapturedStderr();
    return l;
}

// ---- the cache ----

TEST(TiffOpenCache, CapClosesEarliestAndHolderSeesIt) {
    // With at most two files open, opening c closes a, the earliest. The handle to a stays valid
    // as an object: its holder can ask whether it is still open, and must still release it.
    ScopedDefault cap(QORString("*.MaxOpenTiffs"), QORString("2"));
    TempFolder dir;
    const Level l;
    const std::string a = tiled_file(dir, "a.tif", {l}), b = tiled_file(dir, "b.tif", {l}),
                      c = tiled_file(dir, "c.tif", {l});
    TiffHandle* ha = tiff_open_read(q(a));
    TiffHandle* hb = tiff_open_read(q(b));
    ASSERT_TRUE(ha && hb);
    TiffHandle* hc = tiff_open_read(q(c));
    ASSERT_NE(hc, nullptr);
    EXPECT_FALSE(tiff_handle_is_open(ha));
    EXPECT_TRUE(tiff_handle_is_open(hb));
    EXPECT_TRUE(tiff_handle_is_open(hc));
    EXPECT_EQ(tiff_open_read_count(), 2);
    // The holder of the stale handle reopens: the earliest again makes room.
    tiff_release_read(ha);
    // Opening a again needs room as well, and b is by now the earliest, so b is closed although hb
    // is still held.
    TiffHandle* again = tiff_open_read_new(q(a));
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(tiff_handle_is_open(hb));
    // A handle whose file was closed by the cap is released like the others; the count ends at 0,
    // not below it.
    tiff_release_read(hb);
    tiff_release_read(hc);
    tiff_release_read(again);
    EXPECT_EQ(tiff_open_read_count(), 0);
}

// Two plain opens of one path share a TIFF*, while tiff_open_read_new() gives a separate one. A
// separate TIFF* matters because libtiff keeps the current directory in it.
TEST(TiffOpenCache, SharedOpensAndKeepOpenReleases) {
    TempFolder dir;
    const std::string a = tiled_file(dir, "a.tif", {Level{}});
    TiffHandle* h1 = tiff_open_read(q(a));
    TiffHandle* h2 = tiff_open_read(q(a));
    ASSERT_TRUE(h1 && h2);
    EXPECT_EQ(h1->tiff, h2->tiff);
    EXPECT_EQ(tiff_handle_use_count(h2), 2);
    TiffHandle* fresh = tiff_open_read_new(q(a));
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh->tiff, h1->tiff);
    tiff_release_read(fresh);
    tiff_release_read(h2);
    TIFF* kept = h1->tiff;
    // Drops the last holder but leaves the file open in the cache, which is why the count stays 1
    // and the next open gets the same TIFF* back.
    tiff_release_read_keep_open(h1);
    EXPECT_EQ(tiff_open_read_count(), 1);
    TiffHandle* reused = tiff_open_read(q(a));
    ASSERT_NE(reused, nullptr);
    EXPECT_EQ(reused->tiff, kept);
    // The new holder is the only one: a file kept open counts no users of its own.
    EXPECT_EQ(tiff_handle_use_count(reused), 1);
    tiff_release_read(reused);
    EXPECT_EQ(tiff_open_read_count(), 0);
    EXPECT_EQ(tiff_open_read(q(dir.file("missing.tif"))), nullptr);
}

// Write files do not count against the cap: a save holds one per level.
TEST(TiffOpenCache, CapCountsReadFilesOnly) {
    TempFolder dir;
    const std::string a = tiled_file(dir, "a.tif", {Level{}});
    {
        // The cap is 1 while three files are being written. If those counted, the read open would
        // have no room or would push one of them out. The total of 4 shows that all of them stay
        // open together.
        ScopedDefault cap(QORString("*.MaxOpenTiffs"), QORString("1"));
        std::vector<TiffHandle*> writes;
        for (int i = 0; i < 3; ++i) writes.push_back(tiff_open_write(q(dir.file("w" + std::to_string(i) + ".tiff")), false));
        for (TiffHandle* w : writes) EXPECT_NE(w, nullptr);
        TiffHandle* r = tiff_open_read(q(a));
        EXPECT_NE(r, nullptr);
        EXPECT_EQ(tiff_open_file_count(), 4);
        tiff_release_read(r);
        for (TiffHandle* w : writes) {
            TIFFSetField(w->tiff, TIFFTAG_IMAGEWIDTH, 1u);
            tiff_release_write(w);
        }
    }
    // A cap of 0 leaves no room even after closing everything, so the open has to fail with a
    // message and must not be taken as no limit.
    ScopedDefault none(QORString("*.MaxOpenTiffs"), QORString("0"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(tiff_open_read(q(a)), nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("): Too many open tiff read files\n"), std::string::npos) << err;
}

// A path being written has one TIFF* however many handles refer to it. Opening it again without
// asking to share gives null, so two parts of a program cannot start the same file unawares.
TEST(TiffOpenCache, WriteOpensShareOnlyWhenAskedAndReplaceTheFileWhenDone) {
    TempFolder dir;
    const std::string path = dir.file("out.tiff");
    TiffHandle* w = tiff_open_write(q(path), false);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(tiff_open_write(q(path), false), nullptr);
    TiffHandle* shared = tiff_open_write(q(path), true);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->tiff, w->tiff);
    // Finding a file that is being written yields a handle that holds it too, so it is released
    // below like the others.
    TiffHandle* found = tiff_find_write(q(path));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(tiff_find_write(q(dir.file("other.tiff"))), nullptr);
    // libtiff needs the image fields before it accepts a tile. One sample of 8 bits in a tile of
    // 16 x 16 makes the 256 bytes written next.
    tiledtest::describe(w->tiff, Level{16, 16, 1, 8, 16});
    std::vector<unsigned char> tile(256, 9);
    ASSERT_GE(TIFFWriteTile(w->tiff, tile.data(), 0, 0, 0, 0), 0);
    EXPECT_TRUE(tiff_release_write(found));
    EXPECT_TRUE(tiff_release_write(shared));
    // Until the last write handle goes, the path keeps what it held (nothing).
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(tiff_release_write(w));
    uint32_t width = 0, length = 0;
    EXPECT_TRUE(tifftest::stated_size(path, &width, &length));
    EXPECT_EQ(width, 16u);
}

TEST(TiffOpenCache, FailedWriteLeavesTheOldFile) {
    TempFolder dir;
    const std::string path = dir.write("old.tiff", "previous contents");
    TiffHandle* w = tiff_open_write(q(path), false);
    ASSERT_NE(w, nullptr);
    testing::internal::CaptureStderr();
    std::vector<unsigned char> tile(256, 9);
    EXPECT_LT(TIFFWriteTile(w->tiff, tile.data(), 0, 0, 0, 0), 0);  // no fields: libtiff refuses
    // The release is where a caller learns that the write failed, and the finished file must then
    // not take the place of the old one.
    EXPECT_FALSE(tiff_release_write(w));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(TempFolder::contents(path), "previous contents");
    // One entry means that only the old file is left: no half-written companion stays in the
    // folder.
    EXPECT_EQ(dir.entry_count(), 1);
}

// The result is 3 only for a tiled file with more than one level. A missing, striped or
// single-level file gives 0, and a file that is no TIFF gives -1, so callers can tell the last
// from an ordinary picture.
TEST(TiffOpenCache, ProbeRecognisesMultiLevelTiledFiles) {
    TempFolder dir;
    tifftest::TiffLayout striped;
    tifftest::write(dir.file("striped.tif"), striped, std::vector<unsigned char>(4 * 3 * 3, 1));
    tiled_file(dir, "one.tif", {Level{}});
    tiled_file(dir, "two.tif", {Level{}, Level{32, 24}});
    dir.write("text.tif", "not a tiff at all");
    const std::pair<const char*, int> cases[] = {
        {"missing.tif", 0}, {"text.tif", -1}, {"striped.tif", 0}, {"one.tif", 0}, {"two.tif", 3}};
    for (const auto& [leaf, kind] : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(tiff_probe_tiled_levels(q(dir.file(leaf))), kind) << leaf;
        testing::internal::GetCapturedStderr();
    }
}

// ---- tile names ----

TEST(TileNames, MadeAndParsed) {
    // The arguments are level, column, row, but the name is written level_row_column: 2, 7, 5
    // becomes 2_5_7. Swapping them would still give a valid name, only for another tile.
    EXPECT_STREQ(tile_file_name_mtif(QORString("/s/scene.mtif"), 2, 7, 5).c_str(), "/s/scene.mtif/2_5_7.mt");
    EXPECT_STREQ(tile_file_name_ttif(QORString("/s/levels"), 0, 12, 3).c_str(), "/s/levels/0_3_12.tt");
    struct Case {
        const char* name;
        bool level_tiff;
        const char* container;
        int level, row, column;
    };
    // The number too large for an int is held at 2147483647 instead of wrapping to some other
    // level. Both kinds of slash separate the container from the tile, and a name cut short
    // returns an empty container.
    const Case cases[] = {
        {"/s/scene.mtif/2_5_7.mt", false, "/s/scene.mtif", 2, 5, 7},
        {"/s/levels/2_5_7.tt", true, "/s/levels/2.tiff", 2, 5, 7},
        {"C:\\s\\levels\\3_0_1.tt", true, "C:\\s\\levels\\3.tiff", 3, 0, 1},
        {"2_5_7.mt", false, "", -1, -1, -1},      // no separator: no numbers
        {"", false, "", -1, -1, -1},
        {"/s/x.mtif/2_5", false, "", 2, 5, -1},  // numbers read before the missing one stay
        {"/s/x.mtif/99999999999_1_1.mt", false, "/s/x.mtif", 2147483647, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set to -1 before each call so that the numbers the parser did not reach can be told from
        // those it read.
        int level = -1, row = -1, column = -1;
        const QORString got = c.level_tiff ? tile_file_name_level_tiff(QORString(c.name), &level, &row, &column)
                                           : tile_file_name_split(QORString(c.name), &level, &row, &column);
        EXPECT_STREQ(got.c_str(), c.container);
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
    }
}

// ---- readers ----

TEST(TiledTileReaders, ReadTheirLevelAtTheTilePosition) {
    // The levels differ in size, samples or depth, so reading the wrong directory changes the
    // pixmap's type as well as its pixels.
    TempFolder dir;
    const Level l0{128, 96, 4, 8, 16};
    const Level l1{64, 48, 4, 8, 16};
    const Level l2{128, 96, 3, 16, 16};
    tiled_file(dir, "store.mtif", {l0, l1, l2});
    std::filesystem::create_directory(dir.file("levels"));
    tiled_file(dir, "levels/2.tiff", {l0, l2});  // a TTIF level is the file's first directory
    struct Case {
        std::string name;
        int level;
        uint32_t samples, bits;
    };
    // In the .mt name the 2 selects the third directory of the container. In the .tt name it
    // selects the file 2.tiff, and the pixels come from that file's directory 0, hence 4 samples
    // of 8 bits.
    const Case cases[] = {{dir.file("store.mtif/2_5_7.mt"), 2, 3, 16}, {dir.file("levels/2_5_7.tt"), 0, 4, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded t = load_tile(c.name);
        ASSERT_TRUE(t.ok) << t.err;
        EXPECT_EQ(t.pixmap->width(), 16);
        EXPECT_EQ(t.pixmap->height(), 16);
        EXPECT_EQ(t.pixmap->samples_per_pixel(), c.samples);
        EXPECT_EQ(t.pixmap->bits_per_sample(), int(c.bits));
        // The last two arguments are the tile's corner in the level: column 7 starts at x = 112
        // and row 5 at y = 80, the last tile of a level of 128 x 96.
        EXPECT_EQ(tiledtest::wrong_pixels(*t.pixmap, c.level, 7 * 16, 5 * 16), 0);
    }
    // A reader gives up its container when it is destroyed, so no file stays open between loads.
    EXPECT_EQ(tiff_open_read_count(), 0);
}

TEST(TiledTileReaders, EdgeTilesComeCroppedAndHeaderOnlyDescribes) {
    TempFolder dir;
    // A level of 40 x 20 in tiles of 16 has three columns and two rows. Tile 0_1_2 starts at 32,
    // 16, where only 8 x 4 pixels are left. A TIFF stores the tile at full size, so the padding
    // must be cut off.
    tiled_file(dir, "edge.mtif", {Level{40, 20, 2, 8, 16}});
    Loaded t = load_tile(dir.file("edge.mtif/0_1_2.mt"));
    ASSERT_TRUE(t.ok) << t.err;
    EXPECT_EQ(t.pixmap->width(), 8);
    EXPECT_EQ(t.pixmap->height(), 4);
    EXPECT_EQ(tiledtest::wrong_pixels(*t.pixmap, 0, 32, 16), 0);
    Loaded h = load_tile(dir.file("edge.mtif/0_0_0.mt"), true);
    ASSERT_TRUE(h.ok);
    EXPECT_EQ(h.pixmap->width(), 16);
    EXPECT_EQ(h.pixmap->data(), nullptr);
}

// The two readers use the same container, and a TIFF* has one current directory. Each load must
// select its own level again, as the other reader may have moved it; the second round catches a
// reader that does so only once.
TEST(TiledTileReaders, TwoLevelsOfOneFileReadAlternately) {
    TempFolder dir;
    const std::string file = tiled_file(dir, "s.mtif", {Level{64, 64}, Level{32, 32}});
    MtifReader r0(q(file + "/0_1_1.mt"));
    MtifReader r1(q(file + "/1_1_1.mt"));
    for (int round = 0; round < 2; ++round) {
        for (const auto& [reader, level] : {std::pair<MtifReader*, int>{&r0, 0}, {&r1, 1}}) {
            QORPixmap p(1, 1, QORPixmap::GREY8);
            ASSERT_TRUE(reader->load(&p, false, 0, false, false));
            EXPECT_EQ(tiledtest::wrong_pixels(p, level, 16, 16), 0) << "level " << level;
        }
    }
}

TEST(TiledTileReaders, ContainersClosedByTheCapAreReopened) {
    ScopedDefault cap(QORString("*.MaxOpenTiffs"), QORString("2"));
    TempFolder dir;
    std::vector<std::unique_ptr<TtifReader>> readers;
    for (int i = 0; i < 3; ++i) {
        const std::string d = dir.file("s" + std::to_string(i));
        std::filesystem::create_directory(d);
        tiled_file(dir, "s" + std::to_string(i) + "/0.tiff", {Level{}});
        readers.push_back(std::make_unique<TtifReader>(q(d + "/0_0_1.tt")));
    }
    // Three containers take turns under a cap of two, so the one needed next has been closed by
    // the time its turn comes. The reader must notice that its handle is stale and reopen it
    // without failing the load.
    for (int round = 0; round < 3; ++round)
        for (auto& r : readers) {
            QORPixmap p(1, 1, QORPixmap::GREY8);
            ASSERT_TRUE(r->load(&p, false, 0, false, false)) << round;
            EXPECT_EQ(tiledtest::wrong_pixels(p, 0, 16, 0), 0);
        }
    EXPECT_LE(tiff_open_read_count(), 2);
    readers.clear();
    EXPECT_EQ(tiff_open_read_count(), 0);
}

// Whatever is wrong with the container or the tile numbers, load() fails with code 3. Negative
// numbers are parsed as such and must be refused as a level or a tile position, not used as an
// index.
TEST(TiledTileReaders, BadContainersAndTilesFailWithCode3) {
    TempFolder dir;
    tiled_file(dir, "two.mtif", {Level{}, Level{32, 24}});
    tifftest::TiffLayout striped;
    tifftest::write(dir.file("striped.mtif"), striped, std::vector<unsigned char>(4 * 3 * 3, 1));
    tifftest::TiffLayout planar;
    planar.planar = PLANARCONFIG_SEPARATE;
    planar.tile = 16;
    planar.width = planar.height = 16;
    tifftest::write(dir.file("planar.mtif"), planar, std::vector<unsigned char>(16 * 16 * 3, 1));
    tifftest::TiffLayout four_bit;
    four_bit.bits = 4;
    four_bit.tile = 16;
    four_bit.width = four_bit.height = 16;
    // At 4 bits, three samples take 12 bits a pixel, so 16 pixels need 24 bytes and the tile 16 *
    // 8 * 3.
    tifftest::write(dir.file("four.mtif"), four_bit, std::vector<unsigned char>(16 * 8 * 3, 1));
    struct Case {
        const char* leaf;
        const char* message;  // on the error stream; "" for none required
    };
    const Case cases[] = {
        {"missing.mtif/0_0_0.mt", ""},
        {"two.mtif/5_0_0.mt", "Unable to set tiff directory to index 5\n"},
        {"two.mtif/-1_0_0.mt", "Unable to set tiff directory to index -1\n"},
        {"two.mtif/0_3_0.mt", "Invalid tile data.\n"},
        {"two.mtif/0_0_-2.mt", "Invalid tile data.\n"},
        {"striped.mtif/0_0_0.mt", ""},
        {"planar.mtif/0_0_0.mt", "Unsupported tiff type for tiled image.\n"},
        {"four.mtif/0_0_0.mt", "Unsupported tiff type for tiled image.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leaf);
        Loaded t = load_tile(dir.file(c.leaf));
        EXPECT_FALSE(t.ok);
        EXPECT_EQ(t.code, 3);
        EXPECT_NE(t.err.find(c.message), std::string::npos) << t.err;
    }
    // A container that is not tiled says so when the reader is made.
    testing::internal::CaptureStderr();
    MtifReader striped_reader(q(dir.file("striped.mtif/0_0_0.mt")));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(", is not tiled)."), std::string::npos) << err;
    // The reader made above still exists, yet nothing is open: a container that is refused at
    // construction is not held.
    EXPECT_EQ(tiff_open_read_count(), 0);
}

// A tile whose data cannot be decoded is a failed read, never a picture.
TEST(TiledTileReaders, UnreadableTileReportsFailure) {
    TempFolder dir;
    const std::string file = tiled_file(dir, "cut.mtif", {Level{32, 16, 1, 8, 16, COMPRESSION_LZW}});
    // The second tile's codes become nonsense.
    TIFF* t = tifftest::open_silently(file, "r");
    ASSERT_NE(t, nullptr);
    // Strile means strip or tile in libtiff. The picture is two tiles wide and one high, so index
    // 1 is the right-hand tile.
    const uint64_t offset = TIFFGetStrileOffset(t, 1);
    const uint64_t count = TIFFGetStrileByteCount(t, 1);
    TIFFClose(t);
    {
        // Opened for reading and writing, since opening for output alone would empty the file.
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(offset));
        // The junk is just as long as the data it replaces, so the directory and the first tile
        // stay intact. A TIFF LZW stream begins with the 9-bit clear code 256, and nine one bits
        // read as 511 instead.
        const std::string junk(size_t(count), char(0xFF));
        f.write(junk.data(), std::streamsize(junk.size()));
    }
    Loaded first = load_tile(file + "/0_0_0.mt");
    EXPECT_TRUE(first.ok) << first.err;
    Loaded cut = load_tile(file + "/0_0_1.mt");
    EXPECT_FALSE(cut.ok);
    EXPECT_EQ(cut.code, 3);
    EXPECT_NE(cut.err.find("Can't read " + file + "\n"), std::string::npos) << cut.err;
}

// ---- writers ----

using tiledtest::OpenLevel;

struct Written {
    bool ok = false;
    int code = -1;
    std::string err;
};

// Writes one tile and collects the outcome. The target file must already be open for writing
// elsewhere, as OpenLevel does in these tests; the writer finds it by the container part of the
// name.
Written write_tile(QORPixmapWriter& writer, const std::string& name, QORPixmap* p) {
    Written w;
    testing::internal::CaptureStderr();
    w.ok = writer.write_pixmap(q(name), p);
    w.err = testing::internal::GetCapturedStderr();
    w.code = writer.error_code();
    return w;
}

std::unique_ptr<QORPixmap> filled(int w, int h, uint32_t type, unsigned char v) {
    auto p = std::make_unique<QORPixmap>(w, h, type);
    std::fill(p->data(), p->data() + p->data_size(), v);
    return p;
}

// A pixmap may be smaller than the tile. The tile is still written whole, so what the pixmap does
// not cover must be zeros and not bytes of whatever was in the buffer.
TEST(TiledTileWriters, SmallPixmapFillsTheCornerAndTheRestIsZero) {
    TempFolder dir;
    const std::string file = dir.file("w.mtif");
    OpenLevel level(file, Level{512, 256, 4, 8, 256});
    ASSERT_NE(level.handle, nullptr);
    MtifWriter writer(1, 0.0, 256);
    auto small = filled(200, 200, QORPixmap::RGBA8, 0xAB);
    // The right-hand tile is written before the left one, so tiles need not arrive in order within
    // a level.
    const Written w = write_tile(writer, file + "/0_0_1.mt", small.get());
    EXPECT_TRUE(w.ok) << w.err;
    auto full = filled(256, 256, QORPixmap::RGBA8, 0x11);
    EXPECT_TRUE(write_tile(writer, file + "/0_0_0.mt", full.get()).ok);
    // The file appears under its path only when the last write handle is released, so the reads
    // below have to wait for this.
    ASSERT_TRUE(level.close());
    Loaded t = load_tile(file + "/0_0_1.mt");
    ASSERT_TRUE(t.ok) << t.err;
    int corner = 0, zero = 0;
    for (int y = 0; y < 256; ++y)
        for (uint32_t i = 0; i < t.pixmap->bytes_per_row(); ++i) {
            const unsigned char v = t.pixmap->row(y)[i];
            // 200 pixels of 4 bytes fill the first 800 bytes of a 1024-byte row. Each byte is
            // counted once, in the corner or outside it, so the two sums below account for the
            // whole tile.
            if (y < 200 && i < 800) corner += v == 0xAB;
            else zero += v == 0;
        }
    EXPECT_EQ(corner, 200 * 800);
    EXPECT_EQ(zero, 256 * 1024 - 200 * 800);
}

// A writer refuses a tile that does not match the open container, with code 6 in each case. It
// does not convert samples or depth, add a directory or create the container.
TEST(TiledTileWriters, FailuresReportFailure) {
    TempFolder dir;
    const std::string file = dir.file("w.mtif");
    std::filesystem::create_directory(dir.file("t"));
    const std::string level_file = dir.file("t/0.tiff");
    OpenLevel mtif(file, Level{512, 256, 4, 8, 256});
    OpenLevel ttif(level_file, Level{512, 256, 4, 8, 256});
    MtifWriter m(1, 0.0, 256);
    TtifWriter t(1, 0.0, 256);
    auto wide = filled(300, 200, QORPixmap::RGBA8, 1);
    auto rgb = filled(256, 256, QORPixmap::RGB8, 1);
    auto deep = filled(256, 256, QORPixmap::RGBA16, 1);
    auto fits = filled(256, 256, QORPixmap::RGBA8, 1);
    struct Case {
        QORPixmapWriter* writer;
        std::string name;
        QORPixmap* pixmap;
        const char* message;
    };
    // Row 1 begins at y = 256, which is the image height, so tile 0_1_0 lies outside. Level 1
    // fails because only directory 0 has been set up. The last two name containers that nobody
    // opened for writing.
    const Case cases[] = {
        {&m, file + "/0_0_0.mt", wide.get(), "MtifWriter: Pixmap width or height > tile width or height."},
        {&t, dir.file("t/0_0_0.tt"), wide.get(), "TtifWriter: Pixmap width or height > tile width or height."},
        {&m, file + "/0_0_0.mt", rgb.get(), ""},   // not the container's samples
        {&m, file + "/0_0_0.mt", deep.get(), ""},  // nor its bits
        {&m, file + "/0_1_0.mt", fits.get(), ""},  // outside the image
        {&m, file + "/1_0_0.mt", fits.get(), "write_image_file: Could not set tiff directory to index 1\n"},
        {&m, dir.file("closed.mtif/0_0_0.mt"), fits.get(), "closed.mtif: Failed to write (not open for writing)."},
        {&t, dir.file("u/0_0_0.tt"), fits.get(), "0.tiff: Failed to write (not open for writing)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + c.message);
        const Written w = write_tile(*c.writer, c.name, c.pixmap);
        EXPECT_FALSE(w.ok);
        EXPECT_EQ(w.code, 6);
        EXPECT_NE(w.err.find(c.message), std::string::npos) << w.err;
    }
}

TEST(TiledTileWriters, StoreSettingsFactoriesAndStreams) {
    struct Case {
        std::unique_ptr<TiledTiffTileWriter> writer;
        int compression;
        double scale;
        int tile;
    };
    // With three arguments, an unknown compression (9) becomes 5, and a scale of 300 or 0.5
    // becomes 0 while 40 is kept. The same 3 is taken as 7 by MtifWriter but kept by TtifWriter.
    // With one argument the number picks a preset for compression and scale, and the tile size is
    // 256.
    Case cases[] = {
        {std::make_unique<MtifWriter>(3, 300.0, 512), 7, 0.0, 512},
        {std::make_unique<TtifWriter>(3, 300.0, 512), 3, 0.0, 512},
        {std::make_unique<MtifWriter>(0, 40.0, 256), 1, 40.0, 256},
        {std::make_unique<MtifWriter>(9, 0.5, 256), 5, 0.0, 256},
        {std::make_unique<MtifWriter>(2), 7, 10.0, 256},
        {std::make_unique<TtifWriter>(3), 7, 50.0, 256},
        {std::make_unique<TtifWriter>(0), 1, 0.0, 256},
        {std::make_unique<TtifWriter>(17), 5, 0.0, 256},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(std::string(c.writer->class_name()) + " " + std::to_string(c.compression));
        EXPECT_EQ(c.writer->compression(), c.compression);
        EXPECT_EQ(c.writer->jpeg_scale(), c.scale);
        EXPECT_EQ(c.writer->tile_size(), c.tile);
        for (bool binary : {true, false}) {
            // The round trip goes through the base class, so the stream has to carry the class as
            // well as its settings. Both the binary and the text form are tried.
            auto back = roundtrip::round_trip<QORPixmapWriter>(binary, c.writer.get());
            ASSERT_EQ(back.error, 0);
            auto* typed = dynamic_cast<TiledTiffTileWriter*>(back.object.get());
            ASSERT_NE(typed, nullptr);
            EXPECT_STREQ(typed->class_name(), c.writer->class_name());
            EXPECT_EQ(typed->compression(), c.compression);
            EXPECT_EQ(typed->jpeg_scale(), c.scale);
            EXPECT_EQ(typed->tile_size(), c.tile);
        }
    }
}

// Tiles of every level go in while their directory is being written; each
// directory is written whole, in level order, and the file reads back.
TEST(TiledTileWriters, MtifLevelsWrittenInOrderReadBack) {
    TempFolder dir;
    const std::string file = dir.file("levels.mtif");
    const Level levels[] = {{40, 24, 4, 16, 16}, {20, 12, 4, 16, 16}, {10, 6, 4, 16, 16}};
    OpenLevel open(file, levels[0]);
    ASSERT_NE(open.handle, nullptr);
    MtifWriter writer(1, 0.0, 16);
    for (int li = 0; li < 3; ++li) {
        const Level& l = levels[li];
        // The first directory was described by OpenLevel. For later levels the one before must be
        // finished first, because describe() sets its fields on the directory that is current, and
        // close() completes the last one.
        if (li > 0) {
            ASSERT_TRUE(tiff_finish_directory(open.handle));
            tiledtest::describe(open.handle->tiff, l);
        }
        // The index of the directory being written must equal the level, since the tile names
        // below carry it and the writer refuses tiles for another directory.
        EXPECT_EQ(tiff_write_directory(open.handle), li);
        for (uint32_t y = 0; y < l.height; y += 16)
            for (uint32_t x = 0; x < l.width; x += 16) {
                // Edge tiles are passed at their real size: level 0, 40 x 24, ends in a column 8
                // wide and a row 8 high, and level 2 has a single tile of 10 x 6.
                const int w = int(std::min<uint32_t>(16, l.width - x)), h = int(std::min<uint32_t>(16, l.height - y));
                QORPixmap p(w, h, QORPixmap::RGBA16);
                for (int r = 0; r < h; ++r)
                    for (int c = 0; c < w; ++c)
                        for (int s = 0; s < 4; ++s)
                            reinterpret_cast<uint16_t*>(p.row(r))[c * 4 + s] =
                                tiledtest::value(li, x + uint32_t(c), y + uint32_t(r), s, 16);
                // Column comes before row in this call, so x is divided first.
                const std::string name = tile_file_name_mtif(q(file), li, int(x / 16), int(y / 16)).c_str();
                ASSERT_TRUE(write_tile(writer, name, &p).ok) << name;
            }
    }
    ASSERT_TRUE(open.close());
    for (int li = 0; li < 3; ++li) {
        Loaded t = load_tile(tile_file_name_mtif(q(file), li, 0, 0).c_str());
        ASSERT_TRUE(t.ok) << t.err;
        EXPECT_EQ(tiledtest::wrong_pixels(*t.pixmap, li, 0, 0), 0) << li;
    }
    if (tifftest::have_tool("tiffinfo")) {
        const std::string info = tifftest::run("tiffinfo " + file + " 2>&1");
        EXPECT_NE(info.find("TIFF Directory at offset"), std::string::npos);
        for (const char* size : {"Image Width: 40 Image Length: 24", "Image Width: 20 Image Length: 12",
                                 "Image Width: 10 Image Length: 6"})
            EXPECT_NE(info.find(size), std::string::npos) << size << "\n" << info;
        // Searching for "rror" catches both Error and error. The command sends its error stream to
        // its output, so libtiff's complaints are in the text too.
        EXPECT_EQ(info.find("rror"), std::string::npos) << info;
    }
}

}  // namespace

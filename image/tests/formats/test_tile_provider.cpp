// The tile cache: its eight instances, tiles stored from memory or read from
// files, and writing back: on flush, on replacement, through the tiled stores'
// writers, and when the object cache trims itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "ObjectProvider.h"
#include "QORPixmap.h"
#include "Settings.h"
#include "TempFolder.h"
#include "TileProvider.h"
#include "TiffUtil.h"
#include "tiled_test_support.h"

namespace {

QORString q(const std::string& s) { return QORString(s.c_str()); }

std::unique_ptr<QORPixmap> filled(int w, int h, uint32_t type, unsigned char v) {
    auto p = std::make_unique<QORPixmap>(w, h, type);
    std::fill(p->data(), p->data() + p->data_size(), v);
    return p;
}

// The first byte of the image in a file, read by the registry's reader; -1 when unreadable.
int first_byte(const std::string& path) {
    testing::internal::CaptureStderr();
    QORPixmap p(q(path));
    testing::internal::GetCapturedStderr();
    return p.is_loaded() && p.data() ? p.data()[0] : -1;
}

void give_back(TileProvider* provider, int handle, int locks) {
    for (int i = 0; i < locks; ++i) provider->unlock_object(handle);
    provider->release(handle);
}

TEST(TileProvider, EightInstancesByDepthAndFlags) {
    EXPECT_EQ(TileProvider::instance(12, false, false), nullptr);
    std::set<TileProvider*> all;
    for (int bits : {8, 16})
        for (bool dim : {false, true})
            for (bool strip : {false, true}) {
                TileProvider* p = TileProvider::instance(bits, dim, strip);
                ASSERT_NE(p, nullptr);
                EXPECT_EQ(p, TileProvider::instance(bits, dim, strip));
                EXPECT_EQ(p->bits_per_sample(), bits);
                all.insert(p);
            }
    EXPECT_EQ(all.size(), 8u);
}

// A stored tile comes back without any file; given back dirty, it is written.
TEST(TileProvider, StoredTileIsServedFromMemoryAndWrittenWhenGivenBack) {
    TempFolder dir;
    const std::string path = dir.file("stored.tiff");
    TileProvider* provider = TileProvider::instance(8, false, false);
    QORPixmap* pixmap = filled(8, 4, QORPixmap::RGBA8, 77).release();
    const int h = provider->store(pixmap, q(path), 0, 0.0f);
    ASSERT_GE(h, 0);
    EXPECT_EQ(provider->pixmap(h), pixmap);
    EXPECT_FALSE(std::filesystem::exists(path));
    give_back(provider, h, 2);
    EXPECT_EQ(first_byte(path), 77);
}

TEST(TileProvider, FlushWritesOnlyChangedTiles) {
    TempFolder dir;
    const std::string path = dir.file("tile.tiff");
    ASSERT_TRUE(filled(8, 8, QORPixmap::RGBA8, 10)->write_file(path.c_str(), 0, 0, 0));
    const auto written = std::filesystem::last_write_time(path);
    TileProvider* provider = TileProvider::instance(8, false, false);
    const int h = provider->acquire(q(path));
    QORPixmap* loaded = provider->pixmap(h);
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->ensure_loaded());
    EXPECT_EQ(loaded->data()[0], 10);
    provider->unlock_object(h);
    EXPECT_TRUE(provider->flush(h));
    EXPECT_EQ(std::filesystem::last_write_time(path), written);
    EXPECT_EQ(dir.entry_count(), 1);
    // replace hands back the old pixels; the entry is then written on flush.
    QORPixmap* old = provider->replace(h, filled(8, 8, QORPixmap::RGBA8, 99).release());
    EXPECT_EQ(old, loaded);
    delete old;
    EXPECT_TRUE(provider->flush(h));
    EXPECT_EQ(first_byte(path), 99);
    provider->release(h);
    EXPECT_EQ(provider->flush(-1), true);
}

// A tile of a tiled store that cannot be written (its container is not open)
// says so and stays to be written; once the container is open it goes in.
TEST(TileProvider, FailedTiledWriteKeepsTheTileDirty) {
    TempFolder dir;
    const std::string file = dir.file("s.mtif");
    const std::string name = tile_file_name_mtif(q(file), 0, 0, 0).c_str();
    TileProvider* provider = TileProvider::instance(8, false, false);
    const int h = provider->store(filled(16, 16, QORPixmap::RGBA8, 42).release(), q(name), 1, 0.0f);
    provider->unlock_object(h);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(provider->flush(h));
    testing::internal::GetCapturedStderr();
    {
        tiledtest::OpenLevel level(file, tiledtest::Level{16, 16, 4, 8, 16});
        ASSERT_NE(level.handle, nullptr);
        EXPECT_TRUE(provider->flush(h));
        EXPECT_TRUE(level.close());
    }
    EXPECT_TRUE(provider->flush(h));  // clean now: nothing more to write
    provider->release(h);
    TileProvider* reader = TileProvider::instance(8, true, true);  // another cache: read from the file
    const int r = reader->acquire(q(name));
    QORPixmap* back = reader->pixmap(r);
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->ensure_loaded());
    EXPECT_EQ(back->width(), 16);
    give_back(reader, r, 1);
}

TEST(TileProvider, UnreadableTileIsReportedAndNotLoaded) {
    TempFolder dir;
    TileProvider* provider = TileProvider::instance(16, false, false);
    const std::string name = dir.file("none.xyz");
    testing::internal::CaptureStderr();
    const int h = provider->acquire(q(name));
    QORPixmap* p = provider->pixmap(h);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->is_loaded());
    EXPECT_NE(err.find("TileProvider called new QORPixmap(" + name + ") "), std::string::npos) << err;
    EXPECT_NE(err.find("and got an invalid pixmap\n"), std::string::npos);
    EXPECT_NE(err.find("QORPixmap: 1x1"), std::string::npos);
    EXPECT_NE(err.find(" type 2\n"), std::string::npos);
    give_back(provider, h, 1);
}

// The object cache over its budget drops unlocked tiles: a changed tile is
// written first, and one that cannot be written is kept.
TEST(TileProvider, TrimmingNeverDropsChangedTilesUnwritten) {
    TempFolder dir;
    const int side = 512;  // 1 MB of RGBA8
    const std::string a = dir.file("a.tiff"), b = dir.file("b.tiff");
    ASSERT_TRUE(filled(side, side, QORPixmap::RGBA8, 1)->write_file(a.c_str(), 0, 0, 0));
    ASSERT_TRUE(filled(side, side, QORPixmap::RGBA8, 2)->write_file(b.c_str(), 0, 0, 0));
    const std::string mtif = dir.file("s.mtif");
    ASSERT_TRUE(tiledtest::write_levels(mtif, {tiledtest::Level{uint32_t(side), uint32_t(side), 4, 8, uint32_t(side)}}));
    const std::string mt = tile_file_name_mtif(q(mtif), 0, 0, 0).c_str();
    TileProvider* provider = TileProvider::instance(8, false, false);
    {
        ScopedDefault budget(QORString("*.SystemCacheSize"), QORString("1"));
        ObjectProvider::reread_budget();
        const int ha = provider->acquire(q(a));
        QORPixmap* pa = provider->pixmap_for_write(ha);
        ASSERT_TRUE(pa && pa->ensure_loaded());
        std::fill(pa->data(), pa->data() + pa->data_size(), 55);
        provider->unlock_object(ha);
        const int hb = provider->acquire(q(b));
        ASSERT_TRUE(provider->pixmap(hb)->ensure_loaded());  // over the budget: a goes, written
        provider->unlock_object(hb);
        EXPECT_FALSE(provider->has_object(ha));
        EXPECT_EQ(first_byte(a), 55);

        const int hm = provider->acquire(q(mt));
        QORPixmap* pm = provider->pixmap_for_write(hm);
        ASSERT_TRUE(pm && pm->ensure_loaded());
        provider->unlock_object(hm);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(provider->pixmap(ha)->ensure_loaded());  // over again: the .mt tile cannot be written
        provider->unlock_object(ha);
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(provider->has_object(hm));
        {
            tiledtest::OpenLevel level(mtif, tiledtest::Level{uint32_t(side), uint32_t(side), 4, 8, uint32_t(side)});
            EXPECT_TRUE(provider->flush(hm));
        }
        for (int h : {ha, hb, hm}) provider->release(h);
    }
    ObjectProvider::reread_budget();
}

}  // namespace

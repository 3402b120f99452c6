// The colour-managed bitmap providers: installed in place of the plain ones
// before first use, and their images read through the manager's operation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ColourManagedBitmapProvider.h"
#include "ColourManager.h"
#include "PixmapMipmap.h"
#include "QORPixmap.h"
#include "TempFolder.h"

// The counts below hold only if no earlier code in the process has asked for or installed a
// provider, since the registry is shared by the whole process.
TEST(ColourManagedBitmapProvider, InstalledForEveryCombinationOnce) {
    ColourManager* manager = ColourManager::instance();
    ASSERT_NE(manager, nullptr);
    // One combination made before: it keeps its plain provider.
    BitmapProvider* plain = BitmapProvider::for_variant(16, true, true);
    testing::internal::CaptureStderr();
    // Eight combinations less the one already made leave seven; the refused one reports itself on
    // stderr, which is captured for the next check.
    EXPECT_EQ(install_bitmap_providers(*manager), 7);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("BitmapProvider already set.\n"), std::string::npos);
    EXPECT_EQ(BitmapProvider::for_variant(16, true, true), plain);
    for (int bits : {8, 16})
        for (int flags = 0; flags < 4; ++flags) {
            // The masked flags convert to bool, so flags 2 asks for dim off and strip white on,
            // the same split as in install_bitmap_providers.
            BitmapProvider* p = BitmapProvider::for_variant(bits, flags & 1, flags & 2);
            EXPECT_EQ(p->bits_per_sample(), bits);
            EXPECT_EQ(p->dim(), (flags & 1) != 0);
            EXPECT_EQ(p->strip_white(), (flags & 2) != 0);
            if (p != plain) {
                EXPECT_NE(dynamic_cast<ColourManagedBitmapProvider*>(p), nullptr);
            }
        }
    // A second start-up installs nothing more.
    testing::internal::CaptureStderr();
    // All eight places are now taken, so each new provider is refused and deleted.
    EXPECT_EQ(install_bitmap_providers(*manager), 0);
    testing::internal::GetCapturedStderr();

    TempFolder dir;
    QORPixmap p(8, 4, QORPixmap::RGBA8);
    std::memset(p.data(), 0x80, p.data_size());
    const std::string path = dir.file("pic.tiff");
    ASSERT_TRUE(p.write_file(path.c_str(), 0, 0, 0));
    BitmapProvider* managed = BitmapProvider::for_variant(8, false, false);
    // The handle from acquire is locked to reach the mipmap; unlock_object and release undo the
    // two steps in reverse order at the end.
    const int h = managed->acquire(QORString(path.c_str()));
    PixmapMipmap* m = managed->lock_mipmap(h);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->level(0), nullptr);
    // Level 0 exists before its pixels are read, so loading is asked for before the size is
    // checked.
    EXPECT_TRUE(m->level(0)->ensure_loaded());
    EXPECT_EQ(m->level(0)->width(), 8);
    managed->unlock_object(h);
    managed->release(h);
}

// Without a colour-management module the operation applies only the inverse
// display gamma: under gamma 2 each sample v becomes 255 * sqrt(v / 255).
TEST(ColourManagedBitmapProvider, ImagesReadThroughTheInverseGamma) {
    ColourManager* manager = ColourManager::instance();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->status(), 0);
    testing::internal::CaptureStderr();
    // Repeated so that the test also works when run alone; the count is ignored because an earlier
    // test may have filled the places.
    install_bitmap_providers(*manager);
    testing::internal::GetCapturedStderr();
    BitmapProvider* managed = BitmapProvider::for_variant(8, false, false);
    ASSERT_NE(dynamic_cast<ColourManagedBitmapProvider*>(managed), nullptr);
    TempFolder dir;
    const unsigned char samples[] = {0, 64, 128, 200, 255, 0};
    // With gamma 2, 64 gives 127.75, 128 gives 180.7 and 200 gives 225.8, rounded to 128, 181 and
    // 226; 0 and 255 stay fixed. Gamma 1 must return the samples unchanged.
    struct Case {
        double gamma;
        const char* leaf;
        unsigned char out[6];
    } cases[] = {
        {1.0, "plain.tiff", {0, 64, 128, 200, 255, 0}},
        {2.0, "gamma2.tiff", {0, 128, 181, 226, 255, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gamma);
        // The gamma is set before the image is acquired and loaded, and each case has its own file
        // name, so the two gammas do not share a provider key.
        manager->set_gamma(c.gamma);
        QORPixmap p(2, 1, QORPixmap::RGB8);
        std::memcpy(p.row(0), samples, sizeof samples);
        const std::string path = dir.file(c.leaf);
        ASSERT_TRUE(p.write_file(path.c_str(), 0, 0, 0));
        const int h = managed->acquire(QORString(path.c_str()));
        PixmapMipmap* m = managed->lock_mipmap(h);
        ASSERT_NE(m, nullptr);
        QORPixmap* level0 = m->level(0);
        ASSERT_TRUE(level0 != nullptr && level0->ensure_loaded());
        ASSERT_EQ(level0->type(), QORPixmap::RGB8);
        EXPECT_EQ(std::vector<unsigned char>(level0->row(0), level0->row(0) + 6),
                  std::vector<unsigned char>(c.out, c.out + 6));
        managed->unlock_object(h);
        managed->release(h);
    }
    // The manager is the one shared by the process, so the gamma goes back to its neutral value
    // for later tests.
    manager->set_gamma(1.0);
}

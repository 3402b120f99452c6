// Bitmap providers: the instances per depth and flags, installing a provider
// in their place, and the mipmaps made for file names.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "BitmapProvider.h"
#include "PixmapMipmap.h"
#include "QORPixmap.h"
#include "TempFolder.h"
#include "TiledPixmapMipmap.h"

// Providers stay in their slots after the test, so the first install below succeeds only if
// nothing in the same process has asked for that slot before.
TEST(BitmapProvider, InstancesPerVariantAndInstalling) {
    EXPECT_EQ(BitmapProvider::for_variant(8, false, false), BitmapProvider::for_variant(8, false, false));
    EXPECT_NE(BitmapProvider::for_variant(8, false, false), BitmapProvider::for_variant(8, true, false));
    // A depth of 10 has no slot of its own and falls back to the provider for depth 0, whatever
    // the flags.
    EXPECT_EQ(BitmapProvider::for_variant(10, true, true), BitmapProvider::for_variant(0, false, false));
    EXPECT_EQ(BitmapProvider::for_variant(10, true, true)->bits_per_sample(), 0);
    EXPECT_EQ(BitmapProvider::for_variant(16, false, true)->bits_per_sample(), 16);

    // A slot nobody asked for yet takes the installed provider.
    auto* mine = new BitmapProvider(16, true, true);
    // The slot goes on handing out this provider, so the test does not delete it.
    ASSERT_TRUE(BitmapProvider::install(16, true, true, mine));
    EXPECT_EQ(BitmapProvider::for_variant(16, true, true), mine);

    // Asking for the variant fills its slot, which is what makes the next install fail.
    BitmapProvider* first = BitmapProvider::for_variant(16, true, false);
    auto late = std::make_unique<BitmapProvider>(16, true, false);
    testing::internal::CaptureStderr();
    // A refused provider stays with the caller, so the unique_ptr still frees it.
    EXPECT_FALSE(BitmapProvider::install(16, true, false, late.get()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("BitmapProvider already set.\n"), std::string::npos);
    EXPECT_EQ(BitmapProvider::for_variant(16, true, false), first);
    EXPECT_FALSE(BitmapProvider::install(10, false, false, late.get()));
}

TEST(BitmapProvider, HandlesAndMipmapsOfFileNames) {
    TempFolder dir;
    // Written with 16 bits so that the 8 bits checked below prove a conversion.
    QORPixmap p(30, 20, QORPixmap::RGBA16);
    std::memset(p.data(), 0x40, p.data_size());
    const std::string plain = dir.file("pic.tiff");
    ASSERT_TRUE(p.write_file(plain.c_str(), 0, 0, 0));
    BitmapProvider* provider = BitmapProvider::for_variant(8, false, false);
    const int h = provider->acquire(QORString(plain.c_str()));
    EXPECT_EQ(provider->acquire(QORString(plain.c_str())), h);
    const std::string upper = dir.file("PIC.tiff");
    // Names differing only in case get separate handles, and a name can be acquired without its
    // file being there.
    const int other = provider->acquire(QORString(upper.c_str()));
    EXPECT_NE(other, h);

    PixmapMipmap* m = provider->lock_mipmap(h);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(dynamic_cast<TiledPixmapMipmap*>(m), nullptr);
    // Converted to the provider's depth when read.
    ASSERT_NE(m->level(0), nullptr);
    ASSERT_TRUE(m->level(0)->ensure_loaded());
    EXPECT_EQ(m->level(0)->bits_per_sample(), 8);
    provider->unlock_object(h);

    // A missing file still gives a mipmap, one that never loads.
    PixmapMipmap* missing = provider->lock_mipmap(other);
    ASSERT_NE(missing, nullptr);
    // Either a null level or one that fails to load will do.
    EXPECT_FALSE(missing->level(0) != nullptr && missing->level(0)->ensure_loaded());
    provider->unlock_object(other);

    // The ending alone selects the tiled kind, as no such store exists.
    const int store = provider->acquire(QORString(dir.file("none.tiled").c_str()));
    EXPECT_NE(dynamic_cast<TiledPixmapMipmap*>(provider->lock_mipmap(store)), nullptr);
    provider->unlock_object(store);
    // One release for each acquire, so h, acquired twice, is listed twice.
    for (int handle : {h, h, other, store}) provider->release(handle);
}

// Pixmap layouts, geometry, buffer management, lazy loading and copies.
#include <gtest/gtest.h>

#include <memory>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "ObjectProvider.h"
#include "QORPixmap.h"
#include "pixmap_test_support.h"

namespace {

TEST(PixmapLayout, TypeCodesGiveSamplesBitsAndRowBytes) {
    struct Case {
        uint32_t type;
        uint32_t samples;
        int bits;
        uint32_t row_bytes_width3;
    };
    // A row is width x samples x bits, rounded up to whole bytes: type 6 takes 3 x 3 x 4 = 36
    // bits, so 5 bytes. There is no wider padding: type 2 keeps 3.
    const Case cases[] = {
        {0, 4, 8, 12}, {1, 3, 8, 9},   {2, 1, 8, 3},   {3, 2, 8, 6},   {6, 3, 4, 5},  {7, 4, 4, 6},
        {8, 4, 16, 24}, {9, 3, 16, 18}, {10, 1, 16, 6}, {11, 2, 16, 12}, {12, 4, 8, 12}, {13, 4, 16, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        uint32_t samples = 0;
        int bits = 0;
        ASSERT_TRUE(QORPixmap::layout_of(c.type, &samples, &bits));
        EXPECT_EQ(samples, c.samples);
        EXPECT_EQ(bits, c.bits);
        QORPixmap p(3, 2, c.type);
        EXPECT_TRUE(p.is_loaded());
        EXPECT_EQ(p.bytes_per_row(), c.row_bytes_width3);
        EXPECT_EQ(p.data_size(), 2u * c.row_bytes_width3);
        EXPECT_EQ(p.samples_per_pixel(), c.samples);
        EXPECT_EQ(p.has_alpha(), c.samples == 2 || c.samples == 4);
        EXPECT_EQ(p.colour_channels(), c.samples < 3 ? 1u : 3u);
    }
    for (uint32_t bad : {4u, 5u, 14u, 1000u}) {
        // The 99s show that a refused code leaves both outputs as they were, so a caller must test
        // the result before reading them.
        uint32_t samples = 99;
        int bits = 99;
        EXPECT_FALSE(QORPixmap::layout_of(bad, &samples, &bits)) << bad;
        EXPECT_EQ(samples, 99u);
        EXPECT_EQ(bits, 99);
    }
}

TEST(PixmapLayout, TypeForSamplesAndBits) {
    struct Case {
        uint32_t samples;
        int bits;
        uint32_t type;
        bool ok;
    };
    // Depth 10 is stored in 16-bit samples: 2 x 10 gives type 11 and 4 x 10 type 8, yet 3 x 12 is
    // refused. A refusal returns 2, which is also the right answer for 1 x 8, so the ok flag is
    // what tells the two apart.
    const Case cases[] = {
        {1, 8, 2, true},   {2, 8, 3, true},   {3, 8, 1, true},   {4, 8, 0, true},  {1, 16, 10, true},
        {2, 16, 11, true}, {3, 16, 9, true},  {4, 16, 8, true},  {2, 10, 11, true}, {4, 10, 8, true},
        {3, 4, 6, true},   {4, 4, 7, true},   {2, 4, 2, false},  {1, 4, 2, false}, {5, 8, 2, false},
        {0, 8, 2, false},  {3, 12, 2, false}, {4, 32, 2, false},
    };
    for (const Case& c : cases) {
        bool ok = !c.ok;
        EXPECT_EQ(QORPixmap::type_for(c.samples, c.bits, &ok), c.type) << c.samples << " x " << c.bits;
        EXPECT_EQ(ok, c.ok) << c.samples << " x " << c.bits;
    }
}

TEST(PixmapLayout, UnsupportedDescriptionsAreReportedAndReplaced) {
    std::unique_ptr<QORPixmap> p;
    std::string err = stderr_of([&] { p = std::make_unique<QORPixmap>(4, 2, 2u, 4, nullptr, false); });
    EXPECT_TRUE(contains(err, "Program error, tried to make unsupported pixmap type.\n"));
    EXPECT_EQ(p->type(), 2u);
    EXPECT_EQ(p->bytes_per_row(), 4u);

    err = stderr_of([&] { p = std::make_unique<QORPixmap>(4, 2, 5u); });
    EXPECT_TRUE(contains(err, "Unknown QORPixmap type.\n"));
    EXPECT_EQ(p->type(), 5u);  // the code stays; the buffer is one byte a pixel
    EXPECT_EQ(p->samples_per_pixel(), 1u);
    EXPECT_EQ(p->bits_per_sample(), 8);
    EXPECT_EQ(p->data_size(), 8u);
    EXPECT_NE(p->data(), nullptr);
}

TEST(PixmapGeometry, NewPixmapOriginExtentAndCentring) {
    QORPixmap p(720, 486, QORPixmap::RGBA8);
    EXPECT_DOUBLE_EQ(p.dpi(), 60.0);
    EXPECT_DOUBLE_EQ(p.pixel_aspect_ratio(), 1.0);
    // These equal -720 / 60 and -486 / 60; the far corner is then 720 - 12 = 708 and 486 - 8.1 =
    // 477.9.
    EXPECT_DOUBLE_EQ(p.origin().x, -12.0);
    EXPECT_DOUBLE_EQ(p.origin().y, -8.1);
    QORRectangle e = p.extent();
    EXPECT_DOUBLE_EQ(e.min_x(), -12.0);
    EXPECT_DOUBLE_EQ(e.min_y(), -8.1);
    EXPECT_NEAR(e.max_x(), 708.0, 1e-9);
    EXPECT_NEAR(e.max_y(), 477.9, 1e-9);

    p.centre_origin();
    e = p.extent();
    EXPECT_NEAR(e.min_x(), -360.0, 1e-9);
    EXPECT_NEAR(e.min_y(), -243.0, 1e-9);
    EXPECT_NEAR(e.max_x(), 360.0, 1e-9);
    EXPECT_NEAR(e.max_y(), 243.0, 1e-9);

    // Resolution and aspect scale the extent; copy_geometry carries all three.
    p.set_dpi_and_aspect(120.0, 2.0);
    p.centre_origin();
    e = p.extent();
    // A pixel measures 60 / dpi units across, and its height is divided by the aspect as well: 720
    // x 60 / 120 = 360 and 486 x 60 / 120 / 2 = 121.5.
    EXPECT_NEAR(e.width(), 360.0, 1e-9);
    EXPECT_NEAR(e.height(), 121.5, 1e-9);
    QORPixmap q(2, 2, QORPixmap::GREY8);
    q.copy_geometry(p);
    EXPECT_DOUBLE_EQ(q.dpi(), 120.0);
    EXPECT_DOUBLE_EQ(q.pixel_aspect_ratio(), 2.0);
    EXPECT_DOUBLE_EQ(q.origin().x, p.origin().x);
    EXPECT_DOUBLE_EQ(q.origin().y, p.origin().y);
}

TEST(PixmapGeometry, RowAndPixelAddresses) {
    QORPixmap p(3, 2, QORPixmap::RGB4);
    EXPECT_EQ(p.row(1), p.data() + 5);
    // A pixel of three 4-bit samples may start in mid-byte, and the address is that of the byte
    // holding its first sample. Pixel 1 begins at bit 12, in the low half of byte 1; pixel 2
    // begins at bit 24, on byte 3.
    EXPECT_EQ(p.pixel_address(1, 1), p.data() + 5 + 1);  // 12 bits in
    EXPECT_EQ(p.pixel_address(2, 0), p.data() + 3);
    QORPixmap q(3, 2, QORPixmap::RGBA16);
    EXPECT_EQ(q.pixel_address(2, 1), q.data() + 24 + 16);
}

TEST(PixmapSize, BadOrHugeSizesFailWithoutPixels) {
    RecordingAlerts alerts;
    std::unique_ptr<QORPixmap> p;
    std::string err = stderr_of([&] { p = std::make_unique<QORPixmap>(-5, 10, QORPixmap::RGBA8); });
    EXPECT_FALSE(err.empty());
    EXPECT_FALSE(p->is_loaded());
    EXPECT_FALSE(p->ensure_loaded());
    EXPECT_EQ(p->data(), nullptr);
    EXPECT_EQ(p->data_size(), 0u);
    EXPECT_EQ(p->new_pixel_row(0), nullptr);

    // 2^40 pixels of 8 bytes: refused, with the size in kilobytes.
    p = std::make_unique<QORPixmap>(1 << 20, 1 << 20, QORPixmap::RGBA16);
    EXPECT_FALSE(p->is_loaded());
    EXPECT_EQ(p->data(), nullptr);
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(alerts.texts[0], "There is not enough memory for an image of 8589934592 kilobytes.");

    // A row longer than 32 bits can count.
    p = std::make_unique<QORPixmap>(1 << 30, 1, QORPixmap::RGBA16);
    // 2^30 pixels of 8 bytes make a row of 2^33 bytes. Cut to 32 bits that is 0, so an unchecked
    // size would look tiny instead of huge.
    EXPECT_FALSE(p->is_loaded());
    EXPECT_EQ(p->data(), nullptr);
    EXPECT_EQ(alerts.texts.size(), 2u);
    // Operations on it do nothing.
    p->set_colour(QORColour(1.0, 0.0, 0.0));
    EXPECT_EQ(p->get_pixel(0, 0), QORColour(0.0, 0.0, 0.0, 0.0, true));
    p->put_pixel(0, 0, QORColour(1.0));

    // An empty pixmap is fine.
    QORPixmap empty(0, 0, QORPixmap::RGB8);
    // Zero by zero counts as loaded. A failed size also has a data_size of 0, so is_loaded is what
    // tells them apart.
    EXPECT_TRUE(empty.is_loaded());
    EXPECT_EQ(empty.data_size(), 0u);
}

TEST(PixmapBuffer, ReleaseFreeAndReset) {
    unsigned char mine[6] = {1, 2, 3, 4, 5, 6};
    QORPixmap view(3, 2, QORPixmap::GREY8, mine, false);
    // A buffer passed with false stays the caller's, so it cannot be released to someone else: the
    // call returns null and the view keeps its pointer. The array is on the stack, and deleting it
    // would be undefined behaviour.
    EXPECT_EQ(view.release_data(), nullptr);
    EXPECT_EQ(view.data(), mine);
    view.free_data();
    EXPECT_EQ(view.data(), nullptr);  // not freed: it was never ours
    EXPECT_EQ(mine[0], 1);

    QORPixmap owned(3, 2, QORPixmap::GREY8);
    unsigned char* block = owned.release_data();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(owned.data(), nullptr);
    EXPECT_FALSE(owned.ensure_loaded());  // no loader to bring pixels back
    delete[] block;

    QORPixmap r(3, 2, QORPixmap::GREY8);
    // The arguments are width, height, samples, bits and stride, where 0 asks for the stride to be
    // worked out: 10 x 4 x 2 = 80. Reset drops the old pixels and allocates none, yet is_loaded
    // stays true, so allocate_data has to follow before pixels are touched.
    std::string err = stderr_of([&] { r.reset(10, 4, 4, 16, 0); });
    EXPECT_TRUE(err.empty());
    EXPECT_EQ(r.data(), nullptr);
    EXPECT_EQ(r.type(), 8u);
    EXPECT_EQ(r.bytes_per_row(), 80u);
    EXPECT_TRUE(r.is_loaded());  // as it was
    err = stderr_of([&] { r.reset(3, 3, 2, 4, 0); });
    EXPECT_TRUE(contains(err, "Invalid pixmap type.\n"));
    EXPECT_EQ(r.type(), 2u);
    EXPECT_EQ(r.bytes_per_row(), 3u);  // (3 x 2 x 4 + 7) / 8
    // Seven grey pixels need 7 bytes, but the 16 passed in is used and sizes the buffer: 2 x 16 =
    // 32. Code that walks rows must step by bytes_per_row, not by width.
    r.reset(7, 2, 1, 8, 16);            // a padded stride is kept
    EXPECT_EQ(r.bytes_per_row(), 16u);
    ASSERT_TRUE(r.allocate_data());
    EXPECT_EQ(r.data_size(), 32u);
}

class NullProvider : public ObjectProvider {
public:
    QORObject* create_object(ProviderEntry&) override { return nullptr; }
};

TEST(PixmapBuffer, CacheEntryCountsOwnedPixels) {
    NullProvider provider;
    const int handle = provider.acquire(ObjectProviderID(3, "key"));
    ProviderEntry* entry = provider.entry_at(handle);
    ASSERT_NE(entry, nullptr);
    const int64_t before = entry->bytes();
    {
        // The inner block ends the pixmap's life before the final check, so that the destructor's
        // effect on the counter shows. Being tied to the entry, the pixmap adds 10 x 10 x 4 = 400
        // bytes when it allocates.
        QORPixmap p(nullptr, false, entry, 0, false, false);
        p.reset(10, 10, 4, 8, 0);
        ASSERT_TRUE(p.allocate_data());
        EXPECT_EQ(entry->bytes() - before, 400);
        p.free_data();
        EXPECT_EQ(entry->bytes(), before);
        // A released buffer is the caller's: freeing afterwards takes nothing off.
        ASSERT_TRUE(p.allocate_data());
        delete[] p.release_data();
        p.free_data();
        EXPECT_EQ(entry->bytes() - before, 400);
        // The released buffer's 400 bytes are still counted, so they are taken off by hand;
        // otherwise the next allocation would bring the difference to 800.
        entry->add_bytes(-400);
        ASSERT_TRUE(p.allocate_data());
    }
    // The destructor does not report: the entry zeroes its own total.
    EXPECT_EQ(entry->bytes() - before, 400);
    entry->add_bytes(-400);
    provider.release(handle);
}

// Describes a w x h image of the requested depth (8 without one) and fills it
// with a known value; counts its calls.
class FakeLoader : public QORPixmapLoader {
public:
    FakeLoader(int w, int h, int* calls) : w_(w), h_(h), calls_(calls) {}
    // Works in the order a real reader would: describe the image through reset, stop there for a
    // header, then get a buffer and fill it. The call is counted and its arguments kept before
    // anything can fail, so failed loads count too.
    bool load(QORPixmap* p, bool header_only, int bits, bool dim, bool strip_white) override {
        ++*calls_;
        last_bits = bits;
        last_header_only = header_only;
        last_dim = dim;
        last_strip = strip_white;
        if (fail) return false;
        // Asks for pixels while they are being loaded. Unless the pixmap notices the load under
        // way, load and ensure_loaded would call each other without end.
        if (reenter) p->ensure_loaded();
        p->reset(w_, h_, 3, bits ? bits : 8, 0);
        p->set_dpi_and_aspect(150.0, 1.0);
        if (header_only) return true;
        if (use_init) {
            p->init(w_, h_, bits == 16 ? QORPixmap::RGB16 : QORPixmap::RGB8, nullptr, false);
        } else if (!p->allocate_data()) {
            return false;
        }
        std::memset(p->data(), 0x42, p->data_size());
        return true;
    }
    int last_bits = -1;
    bool last_header_only = false, last_dim = false, last_strip = false;
    // These switches have to be set before the loader goes to a pixmap, whose constructor calls
    // load at once.
    bool fail = false, use_init = false, reenter = false;

private:
    int w_, h_;
    int* calls_;
};

TEST(PixmapLazy, DescribedByDefaultsUntilLoaded) {
    int calls = 0;
    // With no loader, placeholders hold: 1 x 1, type 2 and 72 dpi, unlike the 60 dpi of a pixmap
    // made with a size.
    QORPixmap p(nullptr, false, nullptr, 0, false, false);
    EXPECT_FALSE(p.is_loaded());
    EXPECT_EQ(p.width(), 1);
    EXPECT_EQ(p.height(), 1);
    EXPECT_EQ(p.type(), 2u);
    EXPECT_DOUBLE_EQ(p.dpi(), 72.0);
    EXPECT_EQ(p.bytes_per_row(), 0u);
    EXPECT_FALSE(p.ensure_loaded());

    // Header only: described, not loaded with pixels; ensure_loaded brings them.
    auto* loader = new FakeLoader(5, 4, &calls);
    // The arguments after the loader are header only, cache entry, depth code, dim and strip
    // white. Code 2 becomes a request for 16 bits. The header call leaves data null, so
    // ensure_loaded has to call the loader a second time.
    QORPixmap q(loader, true, nullptr, 2, true, false);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(loader->last_header_only);
    EXPECT_EQ(loader->last_bits, 16);
    EXPECT_TRUE(loader->last_dim);
    EXPECT_FALSE(loader->last_strip);
    EXPECT_EQ(q.width(), 5);
    EXPECT_EQ(q.data(), nullptr);
    EXPECT_TRUE(q.ensure_loaded());
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(loader->last_header_only);
    EXPECT_EQ(loader->last_bits, 16);  // the depth it now has
    EXPECT_EQ(q.type(), 9u);
    EXPECT_EQ(q.data()[0], 0x42);
    EXPECT_TRUE(q.ensure_loaded());
    EXPECT_EQ(calls, 2);

    // Freed pixels come back through the loader.
    q.free_data();
    EXPECT_TRUE(q.ensure_loaded());
    EXPECT_EQ(calls, 3);
}

TEST(PixmapLazy, RequestedDepthFollowsBitDepthCode) {
    struct Case {
        int depth;
        int bits;
    };
    // Code 1 asks for 8 bits and 2 for 16; 0 and 3 both pass 0, which leaves the depth to the
    // loader.
    for (Case c : {Case{1, 8}, Case{2, 16}, Case{0, 0}, Case{3, 0}}) {
        int calls = 0;
        auto* loader = new FakeLoader(2, 2, &calls);
        QORPixmap p(loader, false, nullptr, c.depth, false, true);
        EXPECT_EQ(loader->last_bits, c.bits) << c.depth;
        EXPECT_TRUE(loader->last_strip);
        EXPECT_TRUE(p.is_loaded());
    }
}

TEST(PixmapLazy, FailingLoaderLeavesPixmapUnloaded) {
    int calls = 0;
    auto* loader = new FakeLoader(2, 2, &calls);
    loader->fail = true;
    QORPixmap p(loader, false, nullptr, 0, false, false);
    EXPECT_FALSE(p.is_loaded());
    EXPECT_FALSE(p.ensure_loaded());
    EXPECT_EQ(p.new_pixel_row(0), nullptr);
    // A copy of it has no image either.
    QORPixmap copy(p);
    EXPECT_FALSE(copy.is_loaded());
    EXPECT_FALSE(copy.ensure_loaded());
}

TEST(PixmapLazy, LoaderThatCallsInitOrAsksForPixelsAgainStays) {
    int calls = 0;
    auto* loader = new FakeLoader(3, 3, &calls);
    loader->use_init = true;
    loader->reenter = true;
    QORPixmap p(loader, false, nullptr, 0, false, false);
    EXPECT_EQ(calls, 1);  // the nested request did not start it again
    EXPECT_TRUE(p.is_loaded());
    // init runs inside the loader's own load here, so it must leave the loader in place: dropping
    // it would lose the source of the pixels freed next.
    EXPECT_EQ(p.loader(), loader);
    p.free_data();
    EXPECT_TRUE(p.ensure_loaded());
    EXPECT_EQ(calls, 2);
}

TEST(PixmapCopy, DeepCopyTakeOverAndSelfCopy) {
    QORPixmap a(4, 3, QORPixmap::RGBA8);
    for (size_t i = 0; i < a.data_size(); ++i) a.data()[i] = static_cast<unsigned char>(i);
    a.set_dpi_and_aspect(72.0, 0.9);
    a.centre_origin();
    a.set_no_noise(true);
    QORPixmap b(a);
    ASSERT_NE(b.data(), a.data());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.data_size()), 0);
    EXPECT_DOUBLE_EQ(b.dpi(), 72.0);
    EXPECT_DOUBLE_EQ(b.pixel_aspect_ratio(), 0.9);
    EXPECT_DOUBLE_EQ(b.origin().x, a.origin().x);
    EXPECT_TRUE(b.no_noise());

    // Copying a pixmap onto itself keeps its pixels.
    b.copy_from(b);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.data_size()), 0);

    // A copy of a lazy pixmap is loaded first; the copy has no loader.
    int calls = 0;
    QORPixmap lazy(new FakeLoader(2, 2, &calls), true, nullptr, 0, false, false);
    QORPixmap c(lazy);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(c.loader(), nullptr);
    EXPECT_EQ(c.data()[0], 0x42);

    auto* donor = new QORPixmap(a);
    unsigned char* pixels = donor->data();
    QORPixmap d(1, 1, QORPixmap::GREY8);
    // The buffer pointer moves across without a copy and the donor is deleted, so the donor has to
    // come from new and must not be used afterwards.
    d.take_over(donor);  // deletes donor
    EXPECT_EQ(d.data(), pixels);
    EXPECT_TRUE(d.owns_data());
    EXPECT_EQ(d.width(), 4);
    EXPECT_EQ(d.type(), 0u);
    EXPECT_DOUBLE_EQ(d.dpi(), 72.0);
    d.take_over(&d);  // no effect
    EXPECT_EQ(d.data(), pixels);
}

TEST(PixmapClass, RegisteredWithItsBase) {
    // Looking up by name depends on the class being registered already, and must give the very
    // descriptor the class hands out, not an equal one.
    ClassDescriptor* d = ClassManager::instance()->inq_descriptor(QORString("QORPixmap"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d, QORPixmap::descriptor());
    EXPECT_STREQ(d->base_name().text(), "QORObject");
    EXPECT_STREQ(QORPixmap(1, 1, 0u).class_name(), "QORPixmap");
    EXPECT_TRUE(QORPixmap(1, 1, 0u).is_a("QORObject"));
}

}  // namespace

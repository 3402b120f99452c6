// Placing pixmaps on one another: scaled, at an offset, block copies, mattes
// and blends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PixOpImageOps.h"
#include "PixmapDGImage.h"
#include "QORColour.h"
#include "QORPixmap.h"
#include "Rectangle.h"
#include "Vector.h"
#include "pixmap_samples.h"
#include "pixmap_test_support.h"

namespace {

using pixsamples::fill;
using pixsamples::get;
using pixsamples::make;
using pixsamples::put;
using pixsamples::samples;

// The same pixels with 8 bytes of 0xEE after every row: the engine cannot
// wrap such a pixmap, so the operations take their own paths.
std::unique_ptr<QORPixmap> padded(const QORPixmap& p) {
    auto q = std::make_unique<QORPixmap>(1, 1, p.type());
    q->reset(p.width(), p.height(), p.samples_per_pixel(), p.bits_per_sample(), p.bytes_per_row() + 8);
    if (!q->allocate_data()) return nullptr;
    std::memset(q->data(), 0xEE, q->data_size());
    for (int y = 0; y < p.height(); ++y) std::memcpy(q->row(y), p.row(y), p.bytes_per_row());
    return q;
}

bool padding_intact(const QORPixmap& p) {
    const size_t used = size_t(p.width()) * p.samples_per_pixel() * (p.bits_per_sample() / 8);
    for (int y = 0; y < p.height(); ++y)
        for (size_t i = used; i < p.bytes_per_row(); ++i)
            if (p.row(y)[i] != 0xEE) return false;
    return true;
}

std::vector<int> pseudo_random(size_t n, int max, uint32_t seed) {
    std::vector<int> v(n);
    for (auto& s : v) {
        seed = seed * 1103515245u + 12345u;
        s = int((seed >> 8) % uint32_t(max + 1));
    }
    return v;
}

// Premultiplied RGBA pixels: alpha 0, opaque and partial mixed, colour <= alpha.
std::vector<int> premultiplied(size_t pixels, int max, uint32_t seed) {
    std::vector<int> raw = pseudo_random(pixels * 4, max, seed);
    for (size_t i = 0; i < pixels; ++i) {
        int& a = raw[4 * i + 3];
        if (i % 5 == 0) a = 0;
        if (i % 5 == 1) a = max;
        for (int c = 0; c < 3; ++c) raw[4 * i + c] = int(int64_t(raw[4 * i + c]) * a / max);
    }
    return raw;
}

class NoPixels : public QORPixmapLoader {
public:
    bool load(QORPixmap*, bool, int, bool, bool) override { return false; }
};

}  // namespace

TEST(PixOpImageOps, CompositeAtOffsetRowsMatchTheEngine) {
    struct Case {
        uint32_t type;
        int max;
    } types[] = {{QORPixmap::RGBA8, 255}, {QORPixmap::RGBA16, 65535}};
    const IntVector2 offsets[] = {{0, 0}, {3, 2}, {-2, -3}, {6, -1}, {-5, 4}, {9, 0}};
    for (const Case& t : types) {
        for (const IntVector2& at : offsets) {
            auto dst = make(9, 7, t.type, premultiplied(63, t.max, 7));
            auto src = make(5, 4, t.type, premultiplied(20, t.max, 99));
            auto rows = padded(*dst);
            ASSERT_TRUE(rows);
            bool wrapped = true;
            stderr_of([&] { wrapped = PixmapDGImage(rows.get()).is_valid(); });
            ASSERT_FALSE(wrapped);
            const std::vector<int> before = samples(*dst);

            ASSERT_TRUE(PixOpImageOps::composite(dst.get(), src.get(), at));
            ASSERT_TRUE(PixOpImageOps::composite(rows.get(), src.get(), at));
            // 8-bit samples agree exactly. At 16 bits the engine's generic path
            // rounds the product where the rows truncate it: one unit at most.
            const std::vector<int> a = samples(*rows), b = samples(*dst);
            ASSERT_EQ(a.size(), b.size());
            const int slack = t.max == 255 ? 0 : 1;
            for (size_t i = 0; i < a.size(); ++i)
                ASSERT_LE(std::abs(a[i] - b[i]), slack) << t.type << " at " << at.x << "," << at.y << " sample " << i;
            EXPECT_TRUE(padding_intact(*rows));
            if (at.x < 9 && at.x + 5 > 0) {
                EXPECT_NE(samples(*dst), before) << "nothing was drawn";
            }
        }
    }
}

TEST(PixOpImageOps, PasteReplacesThroughTheEngineAndCompositesWithout) {
    // A transparent source pixel replaces through the engine, leaves the pixel without it.
    auto src = make(1, 1, QORPixmap::RGBA8, {0, 0, 0, 0});
    auto dst = make(2, 1, QORPixmap::RGBA8, {10, 20, 30, 255, 40, 50, 60, 255});
    auto rows = padded(*dst);
    ASSERT_TRUE(PixOpImageOps::paste(dst.get(), src.get(), IntVector2(1, 0)));
    EXPECT_EQ(samples(*dst), (std::vector<int>{10, 20, 30, 255, 0, 0, 0, 0}));
    ASSERT_TRUE(PixOpImageOps::paste(rows.get(), src.get(), IntVector2(1, 0)));
    EXPECT_EQ(samples(*rows), (std::vector<int>{10, 20, 30, 255, 40, 50, 60, 255}));

    // Without the engine a source without alpha of the same layout is copied;
    // other pairs are refused rather than misread.
    auto rgb = make(2, 1, QORPixmap::RGB8, {1, 2, 3, 4, 5, 6});
    auto rgb_rows = padded(*make(3, 1, QORPixmap::RGB8, std::vector<int>(9, 0)));
    ASSERT_TRUE(PixOpImageOps::composite(rgb_rows.get(), rgb.get(), IntVector2(1, 0)));
    EXPECT_EQ(samples(*rgb_rows), (std::vector<int>{0, 0, 0, 1, 2, 3, 4, 5, 6}));
    auto grey = make(2, 1, QORPixmap::GREY8, {7, 8});
    bool ok = true;
    const std::string err =
        stderr_of([&] { ok = PixOpImageOps::composite(rgb_rows.get(), grey.get(), IntVector2(0, 0)); });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(contains(err, "Sorry, composite not implemented for this pixmap type.\n")) << err;
    EXPECT_EQ(samples(*rgb_rows), (std::vector<int>{0, 0, 0, 1, 2, 3, 4, 5, 6}));
}

TEST(PixOpImageOps, CopyRectClipsToBothPixmaps) {
    // 4 x 2 source: 1..8; 5 x 3 destination of 0.
    const std::vector<int> src_v{1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        const char* what;
        int sx, sy, dx, dy, w, h;
        std::vector<int> expected;
    } cases[] = {
        {"plain", 1, 0, 0, 1, 2, 2, {0, 0, 0, 0, 0, 2, 3, 0, 0, 0, 6, 7, 0, 0, 0}},
        // Source x -3: three columns further right, three narrower.
        {"negative source x", -3, 0, 0, 0, 5, 1, {0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"negative destination", 0, 0, -2, -1, 4, 2, {7, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"cut at both right edges", 2, 0, 3, 2, 9, 9, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 4}},
        {"empty", 0, 0, 7, 0, 2, 2, std::vector<int>(15, 0)},
    };
    auto src = make(4, 2, QORPixmap::GREY8, src_v);
    for (const Case& c : cases) {
        auto dst = make(5, 3, QORPixmap::GREY8, std::vector<int>(15, 0));
        EXPECT_TRUE(PixOpImageOps::copy_rect(dst.get(), src.get(), c.sx, c.sy, c.dx, c.dy, c.w, c.h)) << c.what;
        EXPECT_EQ(samples(*dst), c.expected) << c.what;
    }
    auto wide = make(4, 2, QORPixmap::GREY16, src_v);
    auto dst = make(5, 3, QORPixmap::GREY8, std::vector<int>(15, 0));
    EXPECT_FALSE(PixOpImageOps::copy_rect(dst.get(), wide.get(), 0, 0, 0, 0, 2, 2));
    QORPixmap lazy(new NoPixels, false, nullptr, 0, false, false);
    EXPECT_FALSE(PixOpImageOps::copy_rect(dst.get(), &lazy, 0, 0, 0, 0, 2, 2));
}

TEST(PixOpImageOps, CompositeIntoRectangleOwnLoop) {
    // Grey onto grey keeps the darker value; the 2 x 2 source covers 2 x 2 blocks.
    auto grey_src = make(2, 2, QORPixmap::GREY8, {50, 150, 150, 50});
    auto grey = make(4, 4, QORPixmap::GREY8, std::vector<int>(16, 100));
    ASSERT_TRUE(PixOpImageOps::composite(grey.get(), grey_src.get(), QORRectangle(Vector2(0, 0), Vector2(4, 4))));
    EXPECT_EQ(samples(*grey),
              (std::vector<int>{50, 50, 100, 100, 50, 50, 100, 100, 100, 100, 50, 50, 100, 100, 50, 50}));

    // A rectangle over the bottom row alone draws that row.
    auto dark = make(1, 1, QORPixmap::GREY8, {0});
    auto strip = make(3, 3, QORPixmap::GREY8, std::vector<int>(9, 100));
    ASSERT_TRUE(PixOpImageOps::composite(strip.get(), dark.get(), QORRectangle(Vector2(0, 0), Vector2(3, 1))));
    EXPECT_EQ(samples(*strip), (std::vector<int>{100, 100, 100, 100, 100, 100, 0, 0, 0}));

    // RGBA onto an RGB destination the engine cannot wrap: alpha 0 leaves the
    // pixel, 255 copies, 128 is d x 127 / 255 + s.
    auto rgba = make(3, 1, QORPixmap::RGBA8, {9, 9, 9, 0, 1, 2, 3, 255, 60, 50, 40, 128});
    auto rgb = padded(*make(3, 1, QORPixmap::RGB8, std::vector<int>(9, 200)));
    ASSERT_TRUE(PixOpImageOps::composite(rgb.get(), rgba.get(), QORRectangle(Vector2(0, 0), Vector2(3, 1))));
    EXPECT_EQ(samples(*rgb), (std::vector<int>{200, 200, 200, 1, 2, 3, 159, 149, 139}));
    EXPECT_TRUE(padding_intact(*rgb));

    // Pairs whose pixels differ in size are refused, unchanged.
    auto colour = make(2, 2, QORPixmap::RGB8, std::vector<int>(12, 77));
    bool ok = true;
    const std::string err = stderr_of([&] {
        ok = PixOpImageOps::composite(colour.get(), grey_src.get(), QORRectangle(Vector2(0, 0), Vector2(2, 2)));
    });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(contains(err, "Sorry, composite not implemented for this pixmap type.\n")) << err;
    EXPECT_EQ(samples(*colour), std::vector<int>(12, 77));
    auto grey_rows = padded(*make(2, 2, QORPixmap::GREY8, std::vector<int>(4, 5)));
    stderr_of([&] {
        EXPECT_FALSE(
            PixOpImageOps::composite(grey_rows.get(), colour.get(), QORRectangle(Vector2(0, 0), Vector2(2, 2))));
    });
    EXPECT_EQ(samples(*grey_rows), std::vector<int>(4, 5));
}

TEST(PixOpImageOps, CompositeIntoRectangleThroughTheEngine) {
    // An opaque 1 x 1 source scaled over the middle 2 x 2 of a 4 x 4 destination.
    auto src = make(1, 1, QORPixmap::RGBA8, {10, 20, 30, 255});
    auto dst = make(4, 4, QORPixmap::RGBA8, std::vector<int>(64, 0));
    ASSERT_TRUE(PixOpImageOps::composite(dst.get(), src.get(), QORRectangle(Vector2(1, 1), Vector2(3, 3))));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
            EXPECT_EQ(get(*dst, size_t(x) * 4 + 3, y), inside ? 255 : 0) << x << "," << y;
        }
}

TEST(PixOpImageOps, CompositeAlphaPaintsTheColourThroughCoverage) {
    // 3 x 2 coverage: 0 paints the colour, 255 keeps, 64 mixes; the last column
    // and row of the destination are drawn too.
    auto mask = make(3, 2, QORPixmap::GREY8, {0, 255, 64, 64, 0, 0});
    auto dst = make(3, 2, QORPixmap::RGB8, std::vector<int>(18, 100));
    const QORColour colour(1.0, 0.5, 0.0);  // bytes 255, 128, 0
    ASSERT_TRUE(
        PixOpImageOps::composite_alpha(dst.get(), mask.get(), QORRectangle(Vector2(0, 0), Vector2(3, 2)), colour));
    // (100 x 64 + c x 191) >> 8: 215, 120, 25.
    EXPECT_EQ(samples(*dst), (std::vector<int>{255, 128, 0, 100, 100, 100, 215, 120, 25,
                                               215, 120, 25, 255, 128, 0, 255, 128, 0}));

    auto rgba = make(1, 1, QORPixmap::RGBA8, {1, 2, 3, 4});
    bool ok = true;
    const std::string err = stderr_of([&] {
        ok = PixOpImageOps::composite_alpha(rgba.get(), mask.get(), QORRectangle(Vector2(0, 0), Vector2(1, 1)), colour);
    });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(contains(err, "Sorry, composite_alpha not implemented for this pixmap type.\n")) << err;
}

TEST(PixOpImageOps, MatteAndBlendAtAnOffset) {
    // A 1 x 2 matte at (1, 1) halves and clears the pixels under it only.
    auto matte = make(1, 2, QORPixmap::GREY8, {128, 0});
    auto dst = make(2, 3, QORPixmap::RGBA8, std::vector<int>(24, 200));
    ASSERT_TRUE(PixOpImageOps::apply_matte(dst.get(), matte.get(), IntVector2(1, 1), false));
    const std::vector<int> s = samples(*dst);
    EXPECT_EQ(std::vector<int>(s.begin(), s.begin() + 12), std::vector<int>(12, 200));
    EXPECT_EQ(std::vector<int>(s.begin() + 12, s.begin() + 16), std::vector<int>(4, 100));  // round(200 x 128 / 255)
    EXPECT_EQ(std::vector<int>(s.begin() + 16, s.begin() + 20), std::vector<int>(4, 200));
    EXPECT_EQ(std::vector<int>(s.begin() + 20, s.end()), std::vector<int>(4, 0));

    // Additive blend of an opaque source at (-1, 0): only the destination's first column.
    auto add = make(2, 1, QORPixmap::RGBA8, {255, 255, 255, 255, 10, 20, 30, 255});
    auto base = make(2, 1, QORPixmap::RGBA8, {1, 2, 3, 255, 4, 5, 6, 255});
    ASSERT_TRUE(PixOpImageOps::blend(base.get(), add.get(), IntVector2(-1, 0), 4, 1.0));
    EXPECT_EQ(samples(*base), (std::vector<int>{11, 22, 33, 255, 4, 5, 6, 255}));

    // Mattes of another depth or colour, and plain grey destinations, are refused.
    auto wide = make(1, 2, QORPixmap::GREY16, {1, 2});
    auto grey = make(1, 1, QORPixmap::GREY8, {9});
    std::string err = stderr_of([&] {
        EXPECT_FALSE(PixOpImageOps::apply_matte(dst.get(), wide.get(), IntVector2(0, 0), false));
        EXPECT_FALSE(PixOpImageOps::apply_matte(grey.get(), matte.get(), IntVector2(0, 0), false));
        EXPECT_FALSE(PixOpImageOps::blend(grey.get(), add.get(), IntVector2(0, 0), 4, 1.0));
        EXPECT_FALSE(PixOpImageOps::blend(base.get(), grey.get(), IntVector2(0, 0), 4, 1.0));
    });
    EXPECT_EQ(samples(*base), (std::vector<int>{11, 22, 33, 255, 4, 5, 6, 255}));
}

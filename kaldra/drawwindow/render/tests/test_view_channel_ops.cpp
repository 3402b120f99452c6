/*
 * Checks the alpha and value operations on small pixmaps with known samples and on rows wide
 * enough for the vector path. The helpers write samples into a two-pixel pixmap in memory order
 * and read a grey result back as integers, so one table serves both depths. The wide rows are
 * compared with a plain maximum worked out pixel by pixel.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "QORPixmap.h"
#include "ViewChannelOps.h"

namespace {

// A 2 x 1 pixmap of the type holding the two pixels' samples.
std::unique_ptr<QORPixmap> pixmap(uint32_t type, const std::vector<int>& values) {
    // The row has room for two pixels only, so values must hold no more than twice the type's
    // samples per pixel.
    auto p = std::make_unique<QORPixmap>(2, 1, type);
    const int bits = p->bits_per_sample();
    for (size_t i = 0; i < values.size(); ++i) {
        if (bits == 16) {
            reinterpret_cast<uint16_t*>(p->row(0))[i] = static_cast<uint16_t>(values[i]);
        } else {
            p->row(0)[i] = static_cast<unsigned char>(values[i]);
        }
    }
    return p;
}

// Reads the first row only, which is all that the one-row pixmaps made above have.
std::vector<int> grey(const QORPixmap& p) {
    std::vector<int> out;
    for (int x = 0; x < p.width(); ++x) {
        out.push_back(p.bits_per_sample() == 16 ? reinterpret_cast<const uint16_t*>(p.row(0))[x] : p.row(0)[x]);
    }
    return out;
}

}  // namespace

TEST(ViewChannelOps, AlphaAndValueOfEachLayout) {
    struct Case {
        const char* name;
        uint32_t type;
        std::vector<int> in;
        std::vector<int> alpha, value;
        uint32_t out_type;
    };
    // In the rgba8 case the second pixel 250, 5, 6, 255 must give value 250, not its alpha 255.
    // Likewise grey 40 with alpha 90 gives 40, which shows that alpha stays out of the maximum.
    const Case cases[] = {
        {"rgba8", QORPixmap::RGBA8, {10, 200, 30, 128, 250, 5, 6, 255}, {128, 255}, {200, 250}, QORPixmap::GREY8},
        {"rgb8 has no alpha: white", QORPixmap::RGB8, {1, 2, 3, 9, 8, 7}, {255, 255}, {3, 9}, QORPixmap::GREY8},
        {"grey+alpha8", QORPixmap::GREY_ALPHA8, {40, 90, 70, 0}, {90, 0}, {40, 70}, QORPixmap::GREY8},
        {"grey8", QORPixmap::GREY8, {17, 230}, {255, 255}, {17, 230}, QORPixmap::GREY8},
        {"rgba16", QORPixmap::RGBA16, {100, 60000, 3, 40000, 9, 8, 7, 65535}, {40000, 65535}, {60000, 9},
         QORPixmap::GREY16},
        {"rgb16 has no alpha: white", QORPixmap::RGB16, {1, 2, 3, 4, 5, 6}, {65535, 65535}, {3, 6}, QORPixmap::GREY16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto src = pixmap(c.type, c.in);
        // An origin other than zero shows that the geometry is copied to the result.
        src->set_origin(Vector2(3.0, 4.0));
        std::unique_ptr<QORPixmap> a(AlphaViewOp().apply(src.get()));
        std::unique_ptr<QORPixmap> v(ValueViewOp().apply(src.get()));
        ASSERT_NE(a, nullptr);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(a->type(), c.out_type);
        EXPECT_EQ(grey(*a), c.alpha);
        EXPECT_EQ(grey(*v), c.value);
        EXPECT_EQ(a->origin().x, 3.0);
        EXPECT_EQ(v->origin().y, 4.0);
    }
}

// Rows wider than a vector step, with a tail: each pixel's value is its
// largest colour sample, whichever sample that is.
TEST(ViewChannelOps, ValueOfEveryPixelOfAWideRow) {
    // 16 is exactly one vector step with no tail; 37 is two steps and 5 single pixels.
    for (const int w : {16, 37}) {
        SCOPED_TRACE(w);
        QORPixmap src(w, 2, QORPixmap::RGBA8);
        // The pattern moves the largest sample about. In row 0, pixel 0 is 11, 108, 205 (third
        // largest), pixel 1 is 143, 240, 81 (second), and pixel 5 is 159, 0, 97 (first) with an
        // alpha of 194 that must be ignored.
        for (int y = 0; y < 2; ++y)
            for (int i = 0; i < w * 4; ++i) src.row(y)[i] = static_cast<unsigned char>((i * 97 + y * 31 + 11) % 256);
        std::unique_ptr<QORPixmap> v(ValueViewOp().apply(&src));
        ASSERT_NE(v, nullptr);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned char* p = src.row(y) + 4 * x;
                ASSERT_EQ(v->row(y)[x], std::max({p[0], p[1], p[2]})) << "pixel " << x << " row " << y;
            }
    }
}

// A null source is answered with null before any pixel is looked at.
TEST(ViewChannelOps, NoPixelsGiveNoResult) {
    EXPECT_EQ(AlphaViewOp().apply(nullptr), nullptr);
    EXPECT_EQ(ValueViewOp().apply(nullptr), nullptr);
}

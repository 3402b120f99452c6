// The pixmap as a source of pixels: the line lookup into RGBA rows and the
// conversion table between pixmap types.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "PixelRows.h"
#include "QORPixmap.h"
#include "pixmap_test_support.h"
#include "pixop_test_support.h"

namespace {

template <typename Row>
std::vector<int> row_samples(const Row& row) {
    std::vector<int> out;
    for (uint32_t i = 0; i < row.width() * 4; ++i) out.push_back(row.samples()[i]);
    return out;
}

template <typename Row>
void fill_row(Row& row, int v) {
    // The unary plus promotes a small integer sample to int and drops the reference, so decltype
    // names a type that the cast can use.
    for (uint32_t i = 0; i < row.width() * 4; ++i) row.samples()[i] = static_cast<decltype(+row.samples()[0])>(v);
}

TEST(PixmapRenderLine, NearestReadsAlongTheLine) {
    struct Case {
        const char* what;
        uint32_t type;
        int w, h;
        std::vector<int> in;
        uint32_t n;
        // Positions are fractions of the image: u runs from 0 at the left to 1 at the right, v
        // from 0 at the bottom to 1 at the top. The column is u x w cut to an integer: with w = 2,
        // u = 0.75 gives 1.5, so column 1, and a step of -0.5 then gives column 0. A line from u =
        // -1 by 0.5 has its first two points outside and meets columns 0 and 1 at u = 0 and 0.5.
        Vector2 start, step;
        std::vector<int> out;
    } cases[] = {
        {"top row of RGBA", QORPixmap::RGBA8, 3, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24},
         3, Vector2(0, 1), Vector2(1.0 / 3, 0), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"grey becomes opaque grey", QORPixmap::GREY8, 2, 1, {40, 90}, 2, Vector2(0, 1), Vector2(0.5, 0),
         {40, 40, 40, 255, 90, 90, 90, 255}},
        {"grey and alpha", QORPixmap::GREY_ALPHA8, 1, 1, {30, 60}, 1, Vector2(0.5, 0.5), Vector2(0, 0), {30, 30, 30, 60}},
        {"RGB gains opaque alpha", QORPixmap::RGB8, 1, 1, {7, 8, 9}, 1, Vector2(0.5, 0.5), Vector2(0, 0), {7, 8, 9, 255}},
        // v counts upward: the bottom row is at v near 0.
        {"bottom row, right to left", QORPixmap::GREY8, 2, 2, {1, 2, 3, 4}, 2, Vector2(0.75, 0.25), Vector2(-0.5, 0),
         {4, 4, 4, 255, 3, 3, 3, 255}},
        // Points left of the image come out transparent; the row was not.
        {"entering half-way", QORPixmap::GREY8, 2, 1, {50, 60}, 4, Vector2(-1, 0.5), Vector2(0.5, 0),
         {0, 0, 0, 0, 0, 0, 0, 0, 50, 50, 50, 255, 60, 60, 60, 255}},
        {"leaving half-way down", QORPixmap::GREY8, 1, 2, {50, 60}, 3, Vector2(0.5, 0.75), Vector2(0, -0.5),
         {50, 50, 50, 255, 60, 60, 60, 255, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = make_pixmap(c.w, c.h, c.type, c.in);
        RGBAPixelRow8 row(c.n);
        fill_row(row, 7);
        // The last argument picks the filter: 0 is nearest, 1 bilinear. A start at v = 1 is taken
        // as the top row, although it is the very edge.
        ASSERT_TRUE(p->render_line(&row, c.start, c.step, 0));
        EXPECT_EQ(row_samples(row), c.out);
        EXPECT_TRUE(row.is_premultiplied());
    }
}

TEST(PixmapRenderLine, SixteenBitPixmapsFillSixteenBitRows) {
    auto p = make_pixmap(2, 1, QORPixmap::RGB16, {1000, 2000, 3000, 4000, 5000, 6000});
    RGBAPixelRow16 row(2);
    ASSERT_TRUE(p->render_line(&row, Vector2(0, 1), Vector2(0.5, 0), 0));
    EXPECT_EQ(row_samples(row), (std::vector<int>{1000, 2000, 3000, 65535, 4000, 5000, 6000, 65535}));
    // Bilinear at the centre of a 2 x 2 RGBA16 pixmap: the mean of the four.
    auto q = make_pixmap(2, 2, QORPixmap::RGBA16, {0, 0, 0, 0, 40000, 0, 0, 40000, 0, 0, 0, 0, 0, 20000, 0, 40000});
    RGBAPixelRow16 mid(1);
    ASSERT_TRUE(q->render_line(&mid, Vector2(0.5, 0.5), Vector2(0, 0), 1));
    // Each channel is averaged by itself, with no weighting by alpha: red 40000 / 4 = 10000, green
    // 20000 / 4 = 5000, alpha (40000 + 40000) / 4 = 20000.
    EXPECT_EQ(row_samples(mid), (std::vector<int>{10000, 5000, 0, 20000}));
}

TEST(PixmapRenderLine, BilinearWeighsTheFourNeighbours) {
    struct Case {
        const char* what;
        uint32_t type;
        int w, h;
        std::vector<int> in;
        // Pixel centres lie at half positions, so the weight comes from u x w - 0.5. At u = 0.25
        // with w = 3 that is 0.25, a quarter of the way from 0 to 100, so 25. At u = 0.1 with w =
        // 2 it is -0.3, before the first centre, and the edge value 10 is used unchanged. A single
        // column has no neighbour to blend with and gives transparent, though the call still
        // succeeds.
        Vector2 at;
        std::vector<int> out;
    } cases[] = {
        {"centre of four", QORPixmap::GREY8, 2, 2, {0, 100, 200, 40}, Vector2(0.5, 0.5), {85, 85, 85, 255}},
        {"within half a pixel of the left edge", QORPixmap::GREY8, 2, 2, {10, 90, 10, 90}, Vector2(0.1, 0.75),
         {10, 10, 10, 255}},
        {"a quarter of the way", QORPixmap::GREY8, 3, 2, {0, 100, 0, 0, 100, 0}, Vector2(0.25, 0.5), {25, 25, 25, 255}},
        {"one pixel wide is transparent", QORPixmap::GREY8, 1, 3, {90, 90, 90}, Vector2(0.5, 0.5), {0, 0, 0, 0}},
        {"no alpha anywhere clears the pixel", QORPixmap::GREY_ALPHA8, 2, 2, {0, 0, 0, 0, 0, 0, 0, 0}, Vector2(0.5, 0.5),
         {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = make_pixmap(c.w, c.h, c.type, c.in);
        RGBAPixelRow8 row(1);
        fill_row(row, 7);
        ASSERT_TRUE(p->render_line(&row, c.at, Vector2(0, 0), 1));
        EXPECT_EQ(row_samples(row), c.out);
    }
}

TEST(PixmapRenderLine, FailuresLeaveTheRowAlone) {
    auto p = make_pixmap(2, 1, QORPixmap::GREY8, {50, 60});
    const std::vector<int> untouched(16, 7);
    struct Case {
        const char* what;
        // A NaN compares false with every number, so a clip that only asks whether a point is
        // outside would let it through. An infinite step is refused although its start lies inside
        // the image.
        Vector2 start, step;
    } cases[] = {
        {"right of the image", Vector2(1.5, 0.5), Vector2(0.1, 0)},
        {"left of the image", Vector2(-2, 0.5), Vector2(0.1, 0)},
        {"above the image", Vector2(0.5, 1.5), Vector2(0, 0.1)},
        {"not a number", Vector2(std::nan(""), 0.5), Vector2(0.1, 0)},
        {"endless step", Vector2(0.5, 0.5), Vector2(INFINITY, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RGBAPixelRow8 row(4);
        fill_row(row, 7);
        bool done = true;
        // A line that misses is an ordinary outcome, so it returns false without a message; the
        // depth mismatch further down does print one.
        const std::string err = stderr_of([&] { done = p->render_line(&row, c.start, c.step, 0); });
        EXPECT_FALSE(done);
        EXPECT_EQ(row_samples(row), untouched);
        EXPECT_EQ(err, "");
    }
    // A diagonal past the top-right corner: each coordinate alone crosses the
    // image, never both at once, so nothing of it is drawn.
    RGBAPixelRow8 past(8);
    fill_row(past, 7);
    // Here u lies within 0 to 1 for points 1 to 3, while v comes down to 1 only at point 4. The
    // two ranges have to be intersected before deciding that there is something to draw.
    EXPECT_FALSE(p->render_line(&past, Vector2(-0.5, 3), Vector2(0.5, -0.5), 0));
    EXPECT_EQ(row_samples(past), std::vector<int>(32, 7));
    RGBAPixelRow16 wide(4);
    fill_row(wide, 7);
    // The pixmap has 8-bit samples and the row 16-bit ones. Such a mismatch is the caller's
    // mistake, so it is reported, and the row keeps its contents.
    EXPECT_TRUE(contains(stderr_of([&] { EXPECT_FALSE(p->render_line(&wide, Vector2(0, 1), Vector2(0.5, 0), 0)); }),
                         "Program error.\n"));
    EXPECT_EQ(row_samples(wide), untouched);
    // An unknown filter clears the parts outside the image, then gives up.
    RGBAPixelRow8 row(4);
    fill_row(row, 7);
    // Points 0 and 1, at u = -1 and -0.5, are cleared even though the call fails, so a false
    // result does not prove that the row is untouched.
    EXPECT_FALSE(p->render_line(&row, Vector2(-1, 0.5), Vector2(0.5, 0), 2));
    EXPECT_EQ(row_samples(row), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 7, 7, 7, 7, 7, 7, 7, 7}));
}

TEST(PixmapConvertedTo, FollowsTheTable) {
    struct Case {
        const char* what;
        uint32_t from;
        int w, h;
        // Packed 4-bit types are given as bytes, with the first sample in the high half. In the
        // odd-width case three pixels fill nine halves, the tenth is spare, and the second row
        // starts at byte 5.
        std::vector<int> in;
        uint32_t to;
        // Over white, each colour gains 255 - a and stops at 255: 100 + 127 = 227, while 200 + 155
        // is held at 255. Grey is (5r + 9g + 2b) >> 4: (800 + 288 + 32) >> 4 = 70. Samples of 4
        // bits are shifted up, so 0xF gives 240, except over white, where they are multiplied by
        // 17 and 0xF reaches 255. A 16-bit sample gives its high byte without rounding: 0x20FF
        // gives 0x20.
        std::vector<int> out;
    } cases[] = {
        {"colour over white", QORPixmap::RGBA8, 2, 1, {100, 50, 0, 128, 0, 0, 0, 0}, QORPixmap::RGB8,
         {227, 177, 127, 255, 255, 255}},
        {"not premultiplied stays in range", QORPixmap::RGBA8, 1, 1, {200, 0, 0, 100}, QORPixmap::RGB8, {255, 155, 155}},
        {"grey over white", QORPixmap::RGBA8, 1, 1, {16, 16, 16, 128}, QORPixmap::GREY8, {143}},
        {"grey of RGB", QORPixmap::RGB8, 1, 1, {160, 32, 16}, QORPixmap::GREY8, {70}},
        {"grey and alpha over white", QORPixmap::GREY_ALPHA8, 1, 1, {100, 200}, QORPixmap::GREY8, {155}},
        {"grey gains alpha", QORPixmap::GREY8, 1, 1, {9}, QORPixmap::GREY_ALPHA8, {9, 255}},
        {"grey to RGBA", QORPixmap::GREY8, 1, 1, {9}, QORPixmap::RGBA8, {9, 9, 9, 255}},
        {"grey and alpha to RGBA", QORPixmap::GREY_ALPHA8, 1, 1, {9, 20}, QORPixmap::RGBA8, {9, 9, 9, 20}},
        {"grey to RGB", QORPixmap::GREY8, 1, 1, {9}, QORPixmap::RGB8, {9, 9, 9}},
        // Type-6 rows: pairs of pixels in three bytes, each row from its own first byte.
        {"4-bit RGB, odd rows", QORPixmap::RGB4, 3, 2, {0x12, 0x34, 0x56, 0x78, 0x90, 0xFE, 0xDC, 0xBA, 0x98, 0x70},
         QORPixmap::RGBA8, {16, 32, 48, 255, 64, 80, 96, 255, 112, 128, 144, 255,
                            240, 224, 208, 255, 192, 176, 160, 255, 144, 128, 112, 255}},
        {"4-bit RGB to RGB", QORPixmap::RGB4, 1, 1, {0x12, 0x30}, QORPixmap::RGB8, {16, 32, 48}},
        {"4-bit RGB to grey", QORPixmap::RGB4, 2, 1, {0x12, 0x3F, 0xFF}, QORPixmap::GREY8, {29, 240}},
        {"4-bit RGB to ABGR", QORPixmap::RGB4, 1, 1, {0x12, 0x30}, QORPixmap::ABGR8, {255, 48, 32, 16}},
        {"4-bit RGBA", QORPixmap::RGBA4, 1, 1, {0x12, 0x34}, QORPixmap::RGBA8, {16, 32, 48, 64}},
        {"4-bit RGBA to ABGR", QORPixmap::RGBA4, 1, 1, {0x12, 0x34}, QORPixmap::ABGR8, {64, 48, 32, 16}},
        // Opaque black stays black, nothing at all is white.
        {"4-bit RGBA over white", QORPixmap::RGBA4, 3, 1, {0xF0, 0x0F, 0x00, 0x0F, 0x00, 0x00}, QORPixmap::RGB8,
         {255, 0, 0, 0, 0, 0, 255, 255, 255}},
        {"ABGR back to RGBA", QORPixmap::ABGR8, 1, 1, {4, 3, 2, 1}, QORPixmap::RGBA8, {1, 2, 3, 4}},
        {"ABGR16 to RGBA by high bytes", QORPixmap::ABGR16, 1, 1, {0xFF80, 0x1011, 0x20FF, 0x3001}, QORPixmap::RGBA8,
         {0x30, 0x20, 0x10, 0xFF}},
        {"RGBA to ABGR", QORPixmap::RGBA8, 1, 1, {1, 2, 3, 4}, QORPixmap::ABGR8, {4, 3, 2, 1}},
        {"RGB to ABGR", QORPixmap::RGB8, 1, 1, {1, 2, 3}, QORPixmap::ABGR8, {255, 3, 2, 1}},
        {"grey to ABGR", QORPixmap::GREY8, 1, 1, {5}, QORPixmap::ABGR8, {255, 5, 5, 5}},
        {"grey and alpha to ABGR", QORPixmap::GREY_ALPHA8, 1, 1, {5, 6}, QORPixmap::ABGR8, {6, 5, 5, 5}},
        {"RGBA16 to ABGR", QORPixmap::RGBA16, 1, 1, {0x1000, 0x2000, 0x30FF, 0x4000}, QORPixmap::ABGR8,
         {0x40, 0x30, 0x20, 0x10}},
        {"RGB16 to ABGR", QORPixmap::RGB16, 1, 1, {0x1000, 0x2000, 0x3000}, QORPixmap::ABGR8, {255, 0x30, 0x20, 0x10}},
        {"grey16 to ABGR", QORPixmap::GREY16, 1, 1, {0x41FF}, QORPixmap::ABGR8, {255, 0x41, 0x41, 0x41}},
        {"grey-alpha16 to ABGR", QORPixmap::GREY_ALPHA16, 1, 1, {0x4000, 0x8000}, QORPixmap::ABGR8,
         {0x80, 0x40, 0x40, 0x40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = make_pixmap(c.w, c.h, c.from, c.in);
        p->set_dpi_and_aspect(200.0, 0.5);
        std::unique_ptr<QORPixmap> q(p->converted_to(c.to));
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->type(), c.to);
        EXPECT_EQ(q->width(), c.w);
        EXPECT_EQ(q->height(), c.h);
        EXPECT_EQ(samples_of(*q), c.out);
        // A converted pixmap has the geometry of a new one, 60 dpi and aspect 1, whatever the
        // source had; the unusual values set above make that visible.
        EXPECT_EQ(q->dpi(), 60.0);
        EXPECT_EQ(q->pixel_aspect_ratio(), 1.0);
        EXPECT_EQ(samples_of(*p), samples_of(*make_pixmap(c.w, c.h, c.from, c.in)));
    }
}

// Every pixmap type into each 8-bit type: one colour, premultiplied
// (96, 48, 16) at alpha 128, or grey 64, in each layout; a 16-bit source gives
// what its high bytes give in its layout at 8 bits. Empty: no conversion.
TEST(PixmapConvertedTo, EveryTypeIntoEachEightBitType) {
    using QP = QORPixmap;
    const std::vector<int> none;
    const std::vector<int> rgba{96, 48, 16, 128}, rgb{96, 48, 16, 255}, grey{64, 64, 64, 255}, grey_a{64, 64, 64, 128};
    const std::vector<int> abgr{128, 16, 48, 96}, abgr_opaque{255, 16, 48, 96};
    const std::vector<int> abgr_grey{255, 64, 64, 64}, abgr_grey_a{128, 64, 64, 64};
    // Over white: c + 255 - a; grey (5r + 9g + 2b) >> 4 = 59.
    const std::vector<int> rgba_over_white{223, 175, 143}, rgb3{96, 48, 16}, grey3{64, 64, 64};
    // Grey over white comes to 59 + 127 = 186 for the colour and 64 + 127 = 191 for the grey. The
    // 4-bit source gives 6 x 17 + 255 - 8 x 17 = 221 where the 8-bit one gives 223.
    const struct {
        uint32_t from;
        std::vector<int> in;
        // The empty lists are part of the contract: grey with alpha has no route to RGB8, 4-bit
        // RGBA none to grey, the ABGR types none except to RGBA8 and ABGR8, and only grey sources
        // reach GREY_ALPHA8. A caller has to be ready for null.
        std::vector<int> rgba8, rgb8, grey8, grey_alpha8, abgr8;
    } cases[] = {
        {QP::RGBA8, {96, 48, 16, 128}, rgba, rgba_over_white, {186}, none, abgr},
        {QP::RGB8, {96, 48, 16}, rgb, rgb3, {59}, none, abgr_opaque},
        {QP::GREY8, {64}, grey, grey3, {64}, {64, 255}, abgr_grey},
        {QP::GREY_ALPHA8, {64, 128}, grey_a, none, {191}, {64, 128}, abgr_grey_a},
        {QP::RGB4, {0x63, 0x10}, rgb, rgb3, {59}, none, abgr_opaque},
        // Over white on the 4-bit scale: c x 17 + 255 - a x 17.
        {QP::RGBA4, {0x63, 0x18}, rgba, {221, 170, 136}, none, none, abgr},
        {QP::RGBA16, {0x60AB, 0x30CD, 0x10EF, 0x80FF}, rgba, rgba_over_white, {186}, none, abgr},
        {QP::RGB16, {0x60AB, 0x30CD, 0x10EF}, rgb, rgb3, {59}, none, abgr_opaque},
        {QP::GREY16, {0x40FF}, grey, grey3, {64}, {64, 255}, abgr_grey},
        {QP::GREY_ALPHA16, {0x40FF, 0x80FF}, grey_a, none, {191}, {64, 128}, abgr_grey_a},
        {QP::ABGR8, {128, 16, 48, 96}, rgba, none, none, none, abgr},
        {QP::ABGR16, {0x80FF, 0x10EF, 0x30CD, 0x60AB}, rgba, none, none, none, abgr},
    };
    for (const auto& c : cases) {
        const std::pair<uint32_t, const std::vector<int>*> targets[] = {
            {QP::RGBA8, &c.rgba8}, {QP::RGB8, &c.rgb8}, {QP::GREY8, &c.grey8},
            {QP::GREY_ALPHA8, &c.grey_alpha8}, {QP::ABGR8, &c.abgr8}};
        for (const auto& [to, want] : targets) {
            SCOPED_TRACE(testing::Message() << "type " << c.from << " to " << to);
            auto p = make_pixmap(1, 1, c.from, c.in);
            std::unique_ptr<QORPixmap> q(p->converted_to(to));
            if (want->empty()) {
                EXPECT_EQ(q, nullptr);
                continue;
            }
            // A fatal assertion would end the whole test here; recording the failure and going on
            // lets the other pairs be tried.
            if (q == nullptr) {
                ADD_FAILURE() << "no conversion";
                continue;
            }
            EXPECT_EQ(q->type(), to);
            EXPECT_EQ(samples_of(*q), *want);
        }
    }
}

TEST(PixmapConvertedTo, CopiesRoundTripsAndRefusals) {
    auto rgb = make_pixmap(1, 1, QORPixmap::RGB8, {10, 20, 30});
    rgb->set_dpi_and_aspect(200.0, 0.5);
    std::unique_ptr<QORPixmap> same(rgb->converted_to(QORPixmap::RGB8));
    ASSERT_NE(same, nullptr);
    EXPECT_NE(same->data(), rgb->data());
    EXPECT_EQ(samples_of(*same), samples_of(*rgb));
    EXPECT_EQ(same->dpi(), 200.0);  // the copy keeps its place

    std::unique_ptr<QORPixmap> abgr(rgb->converted_to(QORPixmap::ABGR8));
    ASSERT_NE(abgr, nullptr);
    std::unique_ptr<QORPixmap> back(abgr->converted_to(QORPixmap::RGBA8));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(samples_of(*back), (std::vector<int>{10, 20, 30, 255}));

    // No table row makes a 16-bit type from another.
    for (uint32_t to : {uint32_t(QORPixmap::GREY16), uint32_t(QORPixmap::RGB16), 4u, 99u}) {
        SCOPED_TRACE(to);
        // The source is a temporary that dies at the end of this statement, so a result would have
        // to hold its own pixels.
        std::unique_ptr<QORPixmap> q(make_pixmap(1, 1, QORPixmap::RGBA16, {1, 2, 3, 4})->converted_to(to));
        EXPECT_EQ(q, nullptr);
    }
    // A lazy pixmap that cannot load converts to nothing.
    QORPixmap lazy(nullptr, false, nullptr, 0, false, false);
    // RGBA8 can be reached from every type, so null here comes from the load and not from the
    // table: callers need the check even for a supported pair.
    EXPECT_EQ(lazy.converted_to(QORPixmap::RGBA8), nullptr);
}

}  // namespace

// The operations that change a pixmap pixel by pixel.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "PixOpAddNoise16.h"
#include "PixOpAlphaThreshold.h"
#include "PixOpApplyAlphaFactor.h"
#include "PixOpDim.h"
#include "PixOpExtractAlpha.h"
#include "PixOpFlipRows.h"
#include "PixOpInvert.h"
#include "PixOpPremultiply.h"
#include "PixOpStripWhite.h"
#include "PixOpTint.h"
#include "PixOpVideoSafe.h"
#include "QORColour.h"
#include "pixmap_test_support.h"
#include "pixop_test_support.h"

namespace {

using OpFactory = std::function<PixOp*()>;

// A row builds its own fresh PixOp through a factory when the loop reaches it, so no state passes
// from one row to the next, and the loop owns the raw pointer it gets back. The pixmap is filled
// from in and must read back as out, both in the order samples_of uses.
struct InPlaceCase {
    const char* what;
    OpFactory op;
    uint32_t type;
    int w, h;
    // For a 4-bit layout the entries are packed bytes, not samples: in the RGB4 row one pixel is
    // 0x12, 0x30, which is three nibbles of colour and one nibble that fills up the byte.
    std::vector<int> in;
    std::vector<int> out;
    // Kept apart from type because an op may change the layout in place: strip white takes RGB8 to
    // RGBA8, so six samples go in and eight come out.
    uint32_t out_type;
};

// The expected numbers pin the rounding as well as the formula. The alpha factor drops the
// fraction, 51 x 0.5 = 25.5 giving 25, and so does the threshold when it divides by alpha, 64 x
// 255 / 128 = 127.5 giving 127. Dim rounds up on 8-bit grey, (100 + 255) / 2 = 177.5 giving 178.
// An op that rounds another way fails here even if the picture looks the same.
TEST(PixOpPerPixel, SamplesAfterApplyInPlace) {
    // The tint factories capture these by value, so a factory holds its own colour and does not
    // depend on this scope.
    const QORColour white(1.0, 1.0, 1.0), red(1.0, 0.0, 0.0);
    // The two white tints agree with grey weights of 5, 9 and 2 sixteenths: (500 + 450 + 400) / 16
    // = 84.4 gives 84, and (5000 + 18000 + 6000) / 16 = 1812.5 gives 1812. Half red on grey 100
    // leaves red at 100 and moves green and blue halfway to 0, which is 50.
    const InPlaceCase cases[] = {
        // Alpha factor: every sample, alpha included; the factor stays within 0..1.
        {"factor 0.5", [] { return new PixOpApplyAlphaFactor(0.5); }, QORPixmap::RGBA8, 1, 1,
         {200, 100, 51, 255}, {100, 50, 25, 127}, QORPixmap::RGBA8},
        {"factor 0.5 wide", [] { return new PixOpApplyAlphaFactor(0.5); }, QORPixmap::GREY_ALPHA16, 1, 1,
         {65535, 1001}, {32767, 500}, QORPixmap::GREY_ALPHA16},
        {"factor 0.25", [] { return new PixOpApplyAlphaFactor(0.25); }, QORPixmap::GREY8, 2, 1, {255, 3}, {63, 0},
         QORPixmap::GREY8},
        {"factor 0", [] { return new PixOpApplyAlphaFactor(0.0); }, QORPixmap::RGBA8, 1, 1, {9, 8, 7, 255},
         {0, 0, 0, 0}, QORPixmap::RGBA8},
        {"factor below 0", [] { return new PixOpApplyAlphaFactor(-3.0); }, QORPixmap::GREY16, 1, 1, {40000}, {0},
         QORPixmap::GREY16},
        {"factor above 1 does not wrap", [] { return new PixOpApplyAlphaFactor(2.0); }, QORPixmap::RGBA8, 1, 1,
         {200, 100, 51, 255}, {200, 100, 51, 255}, QORPixmap::RGBA8},

        // Alpha threshold: kept pixels are unpremultiplied and made opaque.
        {"threshold 0 keeps alpha 1 up", [] { return new PixOpAlphaThreshold(0.0); }, QORPixmap::RGBA8, 3, 1,
         {10, 20, 30, 40, 0, 0, 0, 1, 0, 0, 0, 0}, {63, 127, 191, 255, 0, 0, 0, 255, 0, 0, 0, 0}, QORPixmap::RGBA8},
        {"threshold 0.5 is 128", [] { return new PixOpAlphaThreshold(0.5); }, QORPixmap::RGBA8, 2, 1,
         {100, 0, 0, 127, 64, 0, 0, 128}, {0, 0, 0, 0, 127, 0, 0, 255}, QORPixmap::RGBA8},
        {"threshold 0.5 wide is 32768", [] { return new PixOpAlphaThreshold(0.5); }, QORPixmap::GREY_ALPHA16, 2, 1,
         {100, 32767, 16384, 32768}, {0, 0, 32767, 65535}, QORPixmap::GREY_ALPHA16},
        {"threshold above 1 is M", [] { return new PixOpAlphaThreshold(7.0); }, QORPixmap::GREY_ALPHA8, 2, 1,
         {10, 254, 20, 255}, {0, 0, 20, 255}, QORPixmap::GREY_ALPHA8},
        {"threshold alpha first", [] { return new PixOpAlphaThreshold(0.5); }, QORPixmap::ABGR8, 2, 1,
         {128, 0, 0, 64, 127, 9, 9, 9}, {255, 0, 0, 127, 0, 0, 0, 0}, QORPixmap::ABGR8},

        // Dim: halfway to white, premultiplied pixels within their alpha.
        {"dim grey", [] { return new PixOpDim; }, QORPixmap::GREY8, 3, 1, {0, 255, 100}, {128, 255, 178},
         QORPixmap::GREY8},
        {"dim grey wide", [] { return new PixOpDim; }, QORPixmap::GREY16, 2, 1, {0, 65535}, {32768, 65535},
         QORPixmap::GREY16},
        {"dim rgba", [] { return new PixOpDim; }, QORPixmap::RGBA8, 3, 1,
         {0, 100, 255, 255, 64, 0, 128, 128, 0, 0, 0, 0}, {128, 178, 255, 255, 96, 64, 128, 128, 0, 0, 0, 0},
         QORPixmap::RGBA8},
        {"dim rgba wide", [] { return new PixOpDim; }, QORPixmap::RGBA16, 1, 1, {16384, 0, 0, 32768},
         {24575, 16384, 16384, 32768}, QORPixmap::RGBA16},

        // Invert: within the pixel's coverage.
        {"invert grey", [] { return new PixOpInvert; }, QORPixmap::GREY8, 3, 1, {0, 255, 10}, {255, 0, 245},
         QORPixmap::GREY8},
        {"invert rgba", [] { return new PixOpInvert; }, QORPixmap::RGBA8, 3, 1,
         {10, 20, 30, 255, 50, 0, 100, 100, 0, 0, 0, 0}, {245, 235, 225, 255, 50, 100, 0, 100, 0, 0, 0, 0},
         QORPixmap::RGBA8},
        {"invert rgb wide", [] { return new PixOpInvert; }, QORPixmap::RGB16, 1, 1, {0, 1, 65535},
         {65535, 65534, 0}, QORPixmap::RGB16},

        // Strip white: RGB gains alpha; only pure white goes.
        {"strip white rgb", [] { return new PixOpStripWhite; }, QORPixmap::RGB8, 2, 1,
         {255, 255, 255, 255, 254, 255}, {0, 0, 0, 0, 255, 254, 255, 255}, QORPixmap::RGBA8},
        {"strip white rgba wide", [] { return new PixOpStripWhite; }, QORPixmap::RGBA16, 2, 1,
         {65535, 65535, 65535, 65535, 65535, 65535, 65535, 65534},
         {0, 0, 0, 0, 65535, 65535, 65535, 65534}, QORPixmap::RGBA16},
        {"strip white grey unchanged", [] { return new PixOpStripWhite; }, QORPixmap::GREY8, 1, 1, {255}, {255},
         QORPixmap::GREY8},

        // Tint: amount 0 is the identity; all of white gives each pixel its grey.
        {"tint amount 0", [red] { return new PixOpTint(red, 0.0); }, QORPixmap::RGB8, 1, 1, {100, 50, 200},
         {100, 50, 200}, QORPixmap::RGB8},
        {"tint white", [white] { return new PixOpTint(white, 1.0); }, QORPixmap::RGB8, 1, 1, {100, 50, 200},
         {84, 84, 84}, QORPixmap::RGB8},
        {"tint white wide", [white] { return new PixOpTint(white, 1.0); }, QORPixmap::RGB16, 1, 1,
         {1000, 2000, 3000}, {1812, 1812, 1812}, QORPixmap::RGB16},
        {"tint half red", [red] { return new PixOpTint(red, 0.5); }, QORPixmap::RGB8, 1, 1, {100, 100, 100},
         {100, 50, 50}, QORPixmap::RGB8},
        {"tint premultiplied", [white] { return new PixOpTint(white, 1.0); }, QORPixmap::RGBA8, 2, 1,
         {50, 50, 50, 100, 7, 7, 7, 0}, {49, 49, 49, 100, 7, 7, 7, 0}, QORPixmap::RGBA8},
        {"tint grey unchanged", [red] { return new PixOpTint(red, 1.0); }, QORPixmap::GREY8, 1, 1, {100}, {100},
         QORPixmap::GREY8},

        // Flip rows: any layout, 4-bit included.
        {"flip three rows", [] { return new PixOpFlipRows; }, QORPixmap::GREY_ALPHA8, 1, 3, {1, 2, 3, 4, 5, 6},
         {5, 6, 3, 4, 1, 2}, QORPixmap::GREY_ALPHA8},
        {"flip one row", [] { return new PixOpFlipRows; }, QORPixmap::RGB8, 2, 1, {1, 2, 3, 4, 5, 6},
         {1, 2, 3, 4, 5, 6}, QORPixmap::RGB8},
        {"flip 4-bit rows", [] { return new PixOpFlipRows; }, QORPixmap::RGB4, 1, 2, {0x12, 0x30, 0x45, 0x60},
         {0x45, 0x60, 0x12, 0x30}, QORPixmap::RGB4},
    };
    for (const InPlaceCase& c : cases) {
        // Adds the row's name to a failure reported in this pass, since the checks below are the
        // same source lines for the whole table.
        SCOPED_TRACE(c.what);
        auto p = make_pixmap(c.w, c.h, c.type, c.in);
        std::unique_ptr<PixOp> op(c.op());
        // Fatal, because type and samples mean nothing after a refused operation. It ends the
        // whole test, so the rows after a refused one do not run.
        ASSERT_TRUE(op->apply_in_place(p.get()));
        EXPECT_EQ(p->type(), c.out_type);
        // Comparing vectors also compares their lengths, so a layout with a sample too many or too
        // few fails here too.
        EXPECT_EQ(samples_of(*p), c.out);
    }
}

// Operations on layouts they cannot serve fail, and say so where a user of the
// program must know; nothing is changed.
TEST(PixOpPerPixel, UnsupportedLayoutsFail) {
    const QORColour red(1.0, 0.0, 0.0);
    // The rows cover two kinds of refusal: a layout the op cannot handle, which prints a message,
    // and a threshold on a pixmap without alpha, which returns false and prints nothing.
    struct Case {
        const char* what;
        OpFactory op;
        uint32_t type;
        const char* message;  // null: fails silently
    } cases[] = {
        {"factor 4-bit", [] { return new PixOpApplyAlphaFactor(0.5); }, QORPixmap::RGBA4, "Unsupported image type.\n"},
        {"threshold 4-bit", [] { return new PixOpAlphaThreshold(0.5); }, QORPixmap::RGBA4, "Unsupported image type.\n"},
        {"threshold without alpha", [] { return new PixOpAlphaThreshold(0.5); }, QORPixmap::RGB8, nullptr},
        {"dim 4-bit", [] { return new PixOpDim; }, QORPixmap::RGB4, "Unsupported image type.\n"},
        {"invert 4-bit", [] { return new PixOpInvert; }, QORPixmap::RGBA4, "Unsupported image type.\n"},
        {"strip white 4-bit", [] { return new PixOpStripWhite; }, QORPixmap::RGB4, "Unsupported image type.\n"},
        {"tint 4-bit", [red] { return new PixOpTint(red, 1.0); }, QORPixmap::RGBA4, "Unsupported image type.\n"},
        {"noise 8-bit", [] { return new PixOpAddNoise16; }, QORPixmap::RGB8, "Program error.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Six values fill only the start of the buffer: 3 x 2 pixels of RGB8 have 18 samples. That
        // is why the state before the call is read back from the pixmap instead of being taken
        // from this list.
        auto p = make_pixmap(3, 2, c.type, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
        const std::vector<int> before = samples_of(*p);
        std::unique_ptr<PixOp> op(c.op());
        // Starts as true so that the check for false passes only if the call really returned
        // false.
        bool done = true;
        // The lambda runs while stderr is captured. The result comes out through the captured
        // reference, because stderr_of returns the text.
        const std::string err = stderr_of([&] { done = op->apply_in_place(p.get()); });
        EXPECT_FALSE(done);
        // A search and not an equality, since an op may put its source position in front of the
        // message, as PixOpVideoSafe does further down. The silent case is strict: a single
        // character on stderr fails it.
        if (c.message) EXPECT_TRUE(contains(err, c.message)) << err;
        else EXPECT_EQ(err, "");
        // A refusal must come before the first write. An op that changed some pixels or the layout
        // and then gave up would be caught by these two checks.
        EXPECT_EQ(samples_of(*p), before);
        EXPECT_EQ(p->type(), c.type);
    }
}

// A loader whose load reports failure whatever it is asked. A pixmap built on it exists as an
// object but can deliver no pixels, which lets the tests reach the path where loading fails.
class NoPixels : public QORPixmapLoader {
public:
    bool load(QORPixmap*, bool, int, bool, bool) override { return false; }
};

// A failed load is not an unsupported layout: the ops return false or null as before, but must
// print nothing. Both entry points are run on the same pixmap, so the second one meets a load that
// has failed already.
TEST(PixOpPerPixel, PixelsThatCannotBeLoadedFailQuietly) {
    const QORColour red(1.0, 0.0, 0.0);
    const OpFactory ops[] = {
        [] { return new PixOpApplyAlphaFactor(0.5); }, [] { return new PixOpAlphaThreshold(0.5); },
        [] { return new PixOpDim; },  [] { return new PixOpInvert; },
        [] { return new PixOpStripWhite; }, [red] { return new PixOpTint(red, 1.0); },
        [] { return new PixOpFlipRows; }, [] { return new PixOpExtractAlpha; },
    };
    for (const OpFactory& make : ops) {
        std::unique_ptr<PixOp> op(make());
        // Built anew for each op, so that a failed load in one pass cannot influence the next.
        QORPixmap lazy(new NoPixels, false, nullptr, 0, false, false);
        QORPixmap* made = nullptr;
        bool done = true;
        const std::string err = stderr_of([&] {
            done = op->apply_in_place(&lazy);
            made = op->apply(&lazy);
        });
        EXPECT_FALSE(done);
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(err, "");
        // A null pixmap is refused by the return value as well. This call stands outside the
        // capture, so whether it prints is not checked.
        EXPECT_FALSE(op->apply_in_place(nullptr));
    }
}

TEST(PixOpPerPixel, InvertTwiceRestoresEverySample) {
    // The grey pixmap holds all 256 values of an 8-bit sample, one per pixel of 16 x 16. The wide
    // one needs 10 x 10 x 3 = 300 samples.
    std::vector<int> grey(256), wide;
    for (int i = 0; i < 256; ++i) grey[i] = i;
    // Steps of 219 spread the samples over almost the whole 16-bit range without leaving it: the
    // last is 299 x 219 = 65481.
    for (int i = 0; i < 300; ++i) wide.push_back(i * 219);
    auto g = make_pixmap(16, 16, QORPixmap::GREY8, grey);
    auto w = make_pixmap(10, 10, QORPixmap::RGB16, wide);
    PixOpInvert op;
    for (QORPixmap* p : {g.get(), w.get()}) {
        const std::vector<int> before = samples_of(*p);
        ASSERT_TRUE(op.apply_in_place(p));
        // Without this an op that does nothing would pass. No sample can stay the same here,
        // because 255 and 65535 are odd and so no value is its own complement.
        EXPECT_NE(samples_of(*p), before);
        ASSERT_TRUE(op.apply_in_place(p));
        EXPECT_EQ(samples_of(*p), before);
    }
}

TEST(PixOpPerPixel, ApplyLeavesTheSourceAlone) {
    auto p = make_pixmap(2, 1, QORPixmap::GREY8, {0, 255});
    // Set to values the result can be checked against: apply has to carry the resolution over to
    // the new pixmap as well as the pixels.
    p->set_dpi_and_aspect(150.0, 2.0);
    // The op is a temporary and is gone after this statement, while the pixmap it made lives on,
    // owned by r.
    std::unique_ptr<QORPixmap> r(PixOpDim().apply(p.get()));
    ASSERT_TRUE(r);
    EXPECT_EQ(samples_of(*r), (std::vector<int>{128, 255}));
    EXPECT_EQ(r->dpi(), 150.0);
    // The source must still hold 0 where the result holds 128, which shows that the two do not
    // share pixels.
    EXPECT_EQ(samples_of(*p), (std::vector<int>{0, 255}));
}

TEST(PixOpPerPixel, StoredParameters) {
    EXPECT_EQ(PixOpApplyAlphaFactor(0.5).factor(), 32768u);
    EXPECT_EQ(PixOpApplyAlphaFactor(1.0 / 3).factor(), 21845u);  // 21845.33
    EXPECT_EQ(PixOpApplyAlphaFactor(0.0).factor(), 0u);
    EXPECT_EQ(PixOpApplyAlphaFactor(1.5).factor(), 65536u);
    // threshold takes the largest sample value of the layout. The result is at least 1 even for
    // 0.0, so fully transparent pixels are dropped at that setting too; 0.5 of 255 is 127.5 and
    // becomes 128.
    EXPECT_EQ(PixOpAlphaThreshold(0.0).threshold(255), 1);
    EXPECT_EQ(PixOpAlphaThreshold(0.5).threshold(255), 128);
    EXPECT_EQ(PixOpAlphaThreshold(2.0).threshold(65535), 65535);
    // The components are limited one by one: the -1.0 in green becomes 0 and leaves red and blue
    // as given.
    const PixOpTint tint(QORColour(0.5, -1.0, 1.0), 0.25);
    EXPECT_EQ(tint.tint(0), 32768);
    EXPECT_EQ(tint.tint(1), 0);
    EXPECT_EQ(tint.tint(2), 65536);
    EXPECT_EQ(tint.amount(), 16384);
    EXPECT_EQ(PixOpTint(QORColour(1.0), 3.0).amount(), 65536);
    // A copy keeps the parameters.
    std::unique_ptr<PixOp> twin(PixOpApplyAlphaFactor(0.5).copy());
    // The op that was copied is already destroyed here, so the copy has to hold the factor itself:
    // 200 x 0.5 = 100.
    auto p = make_pixmap(1, 1, QORPixmap::GREY8, {200});
    ASSERT_TRUE(twin->apply_in_place(p.get()));
    EXPECT_EQ(samples_of(*p), (std::vector<int>{100}));
}

TEST(PixOpExtractAlpha, AlphaAsGreyWithTheSourceGeometry) {
    // A row of 37 pixels: sixteen at a time, four at a time and one at a time.
    std::vector<int> row, row_alpha;
    // 37 is 16 + 16 + 4 + 1, so each of the three step sizes is used. The alphas run from 0 to 252
    // in steps of 7 and differ from pixel to pixel, and past the first pixel they also differ from
    // the colours beside them, so a shifted pixel or a wrong channel shows up.
    for (int i = 0; i < 37; ++i) {
        row.insert(row.end(), {i, 2 * i, 255 - i, i * 7 % 256});
        row_alpha.push_back(i * 7 % 256);
    }
    struct Case {
        uint32_t type;
        std::vector<int> in;
        uint32_t out_type;
        std::vector<int> out;
        // Last and with a default, so that the two-pixel rows can leave it out.
        int w = 2;
    } cases[] = {
        {QORPixmap::RGB8, {1, 2, 3, 4, 5, 6}, QORPixmap::GREY8, {255, 255}},
        {QORPixmap::RGB16, {1, 2, 3, 4, 5, 6}, QORPixmap::GREY16, {65535, 65535}},
        {QORPixmap::RGBA8, {1, 2, 3, 40, 5, 6, 7, 80}, QORPixmap::GREY8, {40, 80}},
        {QORPixmap::GREY_ALPHA16, {1, 4000, 2, 9000}, QORPixmap::GREY16, {4000, 9000}},
        {QORPixmap::ABGR8, {40, 1, 2, 3, 80, 5, 6, 7}, QORPixmap::GREY8, {40, 80}},
        // A row longer than the four pixels taken at a time, with a pixel over.
        {QORPixmap::RGBA8, {1, 2, 3, 10, 4, 5, 6, 0, 7, 8, 9, 255, 1, 1, 1, 30, 2, 2, 2, 31}, QORPixmap::GREY8,
         {10, 0, 255, 30, 31}, 5},
        {QORPixmap::RGBA8, row, QORPixmap::GREY8, row_alpha, 37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto p = make_pixmap(c.w, 1, c.type, c.in);
        // Resolution, aspect and origin are set before the call because the new pixmap has to take
        // them from the source; they are compared one by one below.
        p->set_dpi_and_aspect(90.0, 1.5);
        p->set_origin(Vector2(3.0, -4.0));
        std::unique_ptr<QORPixmap> a(PixOpExtractAlpha().apply(p.get()));
        ASSERT_TRUE(a);
        EXPECT_EQ(a->type(), c.out_type);
        EXPECT_EQ(samples_of(*a), c.out);
        EXPECT_EQ(a->dpi(), 90.0);
        EXPECT_EQ(a->pixel_aspect_ratio(), 1.5);
        EXPECT_EQ(a->origin().x, 3.0);
        EXPECT_EQ(a->origin().y, -4.0);
        EXPECT_EQ(samples_of(*p), c.in);
    }
    // No samples are given, because the layout alone must lead to the refusal.
    auto packed = make_pixmap(3, 3, QORPixmap::RGBA4, {});
    QORPixmap* r = nullptr;
    const std::string err = stderr_of([&] { r = PixOpExtractAlpha().apply(packed.get()); });
    EXPECT_EQ(r, nullptr);
    EXPECT_TRUE(contains(err, "Unsupported image type.\n"));
}

// Unlike the ops above, apply changes the pixmap it is given, and its result serves just as a yes
// or no. At alpha 128 the sample 128 becomes 128 x 128 / 255 = 64.25, so 64, while a pixel with
// alpha 255 stays as it is.
TEST(PixOpPremultiply, StraightColourBecomesPremultiplied) {
    auto p = make_pixmap(2, 1, QORPixmap::RGBA8, {255, 128, 0, 128, 10, 20, 30, 255});
    EXPECT_TRUE(PixOpPremultiply().apply(p.get()));
    EXPECT_EQ(samples_of(*p), (std::vector<int>{128, 64, 0, 128, 10, 20, 30, 255}));
    auto w = make_pixmap(1, 1, QORPixmap::GREY_ALPHA16, {65535, 32768});
    EXPECT_TRUE(PixOpPremultiply().apply(w.get()));
    EXPECT_EQ(samples_of(*w), (std::vector<int>{32768, 32768}));

    // Nothing without alpha, without pixels, or where the rows cannot serve.
    auto rgb = make_pixmap(1, 1, QORPixmap::RGB8, {255, 128, 0});
    EXPECT_FALSE(PixOpPremultiply().apply(rgb.get()));
    EXPECT_EQ(samples_of(*rgb), (std::vector<int>{255, 128, 0}));
    // This layout does have alpha, but in front of the colour. It must be refused with the samples
    // untouched, not multiplied by the wrong one.
    auto abgr = make_pixmap(1, 1, QORPixmap::ABGR8, {128, 0, 128, 255});
    EXPECT_FALSE(PixOpPremultiply().apply(abgr.get()));
    EXPECT_EQ(samples_of(*abgr), (std::vector<int>{128, 0, 128, 255}));
    QORPixmap lazy(new NoPixels, false, nullptr, 0, false, false);
    EXPECT_FALSE(PixOpPremultiply().apply(&lazy));
    EXPECT_FALSE(PixOpPremultiply().apply(nullptr));
}

TEST(PixOpVideoSafe, IllegalColoursAreCorrectedOrMarked) {
    // Full red is outside the NTSC limits; white and mid grey are inside.
    auto p = make_pixmap(3, 1, QORPixmap::RGB8, {255, 0, 0, 255, 255, 255, 128, 128, 128});
    ASSERT_TRUE(PixOpVideoSafe(0, 0).apply_in_place(p.get()));
    std::vector<int> s = samples_of(*p);
    // Bounds instead of an exact number, as the amount of correction follows from the video
    // limits; the exact value is compared with is_video_illegal below.
    EXPECT_LT(s[0], 255);  // darker red
    EXPECT_GT(s[0], 0);
    EXPECT_EQ(s[1], 0);
    EXPECT_EQ(s[2], 0);
    // Samples 3 to 8 are the two legal pixels, which must come through without even a rounding
    // change.
    EXPECT_EQ(std::vector<int>(s.begin() + 3, s.end()), (std::vector<int>{255, 255, 255, 128, 128, 128}));
    QORColour corrected;
    EXPECT_TRUE(PixOpVideoSafe::is_video_illegal(QORColour(1.0, 0.0, 0.0), 0, 0, &corrected));
    // The pixel and the static function must agree on the correction. A tolerance of one step
    // allows for converting the colour to 8 bits.
    EXPECT_NEAR(s[0], corrected.red() * 255, 1.0);

    // A replacement colour marks the pixel instead.
    const QORColour green(0.0, 1.0, 0.0);
    auto q = make_pixmap(2, 1, QORPixmap::RGB8, {255, 0, 0, 255, 255, 255});
    ASSERT_TRUE(PixOpVideoSafe(1, 1, &green).apply_in_place(q.get()));
    EXPECT_EQ(samples_of(*q), (std::vector<int>{0, 255, 0, 255, 255, 255}));
}

TEST(PixOpVideoSafe, CorrectionKeepsThePixelsCoverage) {
    // Premultiplied red at alpha 230 is outside the NTSC limits; its correction
    // must not make the edge pixel opaque.
    auto p = make_pixmap(1, 1, QORPixmap::RGBA8, {230, 0, 0, 230});
    ASSERT_TRUE(PixOpVideoSafe(0, 0).apply_in_place(p.get()));
    const std::vector<int> s = samples_of(*p);
    EXPECT_EQ(s[3], 230);
    // With alpha fixed at 230, this also keeps red below alpha, as a premultiplied sample has to
    // be.
    EXPECT_LT(s[0], 230);
    EXPECT_GT(s[0], 0);

    auto packed = make_pixmap(2, 2, QORPixmap::RGBA4, {});
    bool done = true;
    const std::string err = stderr_of([&] { done = PixOpVideoSafe(0, 0).apply_in_place(packed.get()); });
    EXPECT_FALSE(done);
    // rfind with position 0 can match only at the start, so this is a prefix test. What stands
    // between the parentheses is left open.
    EXPECT_EQ(err.rfind("image/pixmap/src/PixOpVideoSafe(", 0), 0u) << err;
    EXPECT_TRUE(contains(err, "): Unsupported image type.\n")) << err;
}

}  // namespace

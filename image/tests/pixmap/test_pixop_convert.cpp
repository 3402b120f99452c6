// Sample-width and layout changes: PixOpConvertType, PixOpAddAlpha,
// swap_red_blue and PixOpMonoConvertor.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "PixOpAddAlpha.h"
#include "PixOpAddNoise16.h"
#include "PixOpConvertType.h"
#include "PixOpDim.h"
#include "PixOpMonoConvertor.h"
#include "pixmap_test_support.h"
#include "pixop_test_support.h"

namespace {

// Runs the conversions on tiny pixmaps and compares every resulting sample with values worked out
// by hand. PixOpConvertType settles the sample width first and the layout after it, so its tests
// cover widening, narrowing, error diffusion and the steps that must stop with a report. The tests
// of adding alpha, swapping channels and reducing to grey call those operations directly. Most
// cases run in place, while those for apply also check that the source is unchanged.
TEST(PixOpConvertType, PackedSamplesWiden) {
    struct Case {
        const char* what;
        uint32_t type;
        int w, h;
        // Raw bytes for the packed 4-bit types, but one number a sample for the 16-bit ones.
        std::vector<int> bytes;
        int spp, bits;
        uint32_t out_type;
        // Widening repeats the sample's bits so that full scale stays full scale: a 4-bit 5
        // becomes 5 x 17 = 85 in 8 bits and 5 x 4369 = 21845 in 16.
        std::vector<int> out;
    } cases[] = {
        {"4 to 8", QORPixmap::RGB4, 1, 1, {0xF0, 0x50}, 3, 8, QORPixmap::RGB8, {255, 0, 85}},
        {"4 to 16", QORPixmap::RGB4, 1, 1, {0xF0, 0x50}, 3, 16, QORPixmap::RGB16, {65535, 0, 21845}},
        {"4-bit rows a row apart", QORPixmap::RGB4, 2, 2, {0x12, 0x34, 0x56, 0xF0, 0x0F, 0x80}, 3, 8,
         QORPixmap::RGB8, {17, 34, 51, 68, 85, 102, 255, 0, 0, 255, 136, 0}},
        // Three samples a row: the last comes from the high nibble, the low one is padding.
        {"odd 4-bit row ends", QORPixmap::RGB4, 1, 2, {0xAB, 0xC7, 0x12, 0x3F}, 3, 8, QORPixmap::RGB8,
         {170, 187, 204, 17, 34, 51}},
        {"4 to 16 with alpha", QORPixmap::RGBA4, 1, 1, {0x0F, 0x18}, 4, 16, QORPixmap::RGBA16,
         {0, 65535, 4369, 34952}},
        {"4 to 8 then alpha", QORPixmap::RGB4, 1, 1, {0xF0, 0x50}, 4, 8, QORPixmap::RGBA8, {255, 0, 85, 255}},
        {"16 to 8 keeps the high byte", QORPixmap::GREY16, 3, 1, {65535, 255, 256}, 1, 8, QORPixmap::GREY8,
         {255, 0, 1}},
        {"grey gains alpha at 16", QORPixmap::GREY16, 1, 1, {1234}, 2, 16, QORPixmap::GREY_ALPHA16, {1234, 65535}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = make_pixmap(c.w, c.h, c.type, c.bytes);
        p->set_dpi_and_aspect(200.0, 0.5);
        ASSERT_TRUE(PixOpConvertType(c.spp, c.bits, false, false).apply_in_place(p.get()));
        EXPECT_EQ(p->type(), c.out_type);
        EXPECT_EQ(samples_of(*p), c.out);
        EXPECT_EQ(p->dpi(), 200.0);
    }
}

// Rows of every length to past two vector steps, each sample widened to
// itself times 257 and narrowed back to its high byte.
TEST(PixOpConvertType, EightAndSixteenBitRowsOfEveryLength) {
    for (int w = 1; w <= 40; ++w) {
        SCOPED_TRACE(w);
        std::vector<int> bytes, widened, words, narrowed;
        // Two rows of 3 x w samples. Lengths run from 3 to 120 samples a row, so whatever is left
        // over after whole vector steps varies too.
        for (int i = 0; i < 2 * 3 * w; ++i) {
            const int b = (i * 97 + w * 31) & 255;
            bytes.push_back(b);
            // Times 257 puts the byte in both halves of the word: 0xAB becomes 0xABAB.
            widened.push_back(b * 257);
            const int word = (i * 40503 + w * 977) & 0xFFFF;
            words.push_back(word);
            // The low byte is dropped without rounding, so 0x01FF gives 1.
            narrowed.push_back(word >> 8);
        }
        auto up = make_pixmap(w, 2, QORPixmap::RGB8, bytes);
        ASSERT_TRUE(PixOpConvertType(3, 16, false, false).apply_in_place(up.get()));
        EXPECT_EQ(samples_of(*up), widened);
        auto down = make_pixmap(w, 2, QORPixmap::RGB16, words);
        ASSERT_TRUE(PixOpConvertType(3, 8, false, false).apply_in_place(down.get()));
        EXPECT_EQ(samples_of(*down), narrowed);
    }
}

TEST(PixOpConvertType, TwoBitSamplesWiden) {
    QORPixmap p(1, 1, QORPixmap::GREY8);
    // Describes five 2-bit samples a row, 10 bits, with the bytes per row left to be worked out as
    // 2. The report this causes is captured to keep it out of the test output.
    stderr_of([&] { p.reset(5, 2, 1, 2, 0); });  // no pixmap type has 2 bits
    ASSERT_TRUE(p.allocate_data());
    ASSERT_EQ(p.bytes_per_row(), 2u);
    // Samples are taken from the high bits down: 0xE4 is 11 10 01 00, so 3 2 1 0. In the last byte
    // the padding bits are all set, which must not change the result.
    const unsigned char rows[4] = {0xE4, 0xC0, 0x1B, 0x7F};  // 3 2 1 0 | 3 ; 0 1 2 3 | 1
    std::memcpy(p.data(), rows, 4);
    // Copied before the first conversion, which rewrites p.
    std::unique_ptr<QORPixmap> q(new QORPixmap(p));
    ASSERT_TRUE(PixOpConvertType(1, 8, false, false).apply_in_place(&p));
    EXPECT_EQ(p.type(), QORPixmap::GREY8);
    // A 2-bit sample is scaled by 85 for 8 bits, so 2 becomes 170; for 16 bits the factor is
    // 21845.
    EXPECT_EQ(samples_of(p), (std::vector<int>{255, 170, 85, 0, 255, 0, 85, 170, 255, 85}));
    ASSERT_TRUE(PixOpConvertType(1, 16, false, false).apply_in_place(q.get()));
    EXPECT_EQ(samples_of(*q), (std::vector<int>{65535, 43690, 21845, 0, 65535, 0, 21845, 43690, 65535, 21845}));
}

TEST(PixOpConvertType, FailedStepsReportAndStop) {
    struct Case {
        const char* what;
        uint32_t type;
        std::vector<int> in;  // two pixels
        int spp, bits;
        // Listed in the order in which they must appear in the error text.
        std::vector<const char*> messages;
        const char* absent;  // must not be reported
    } cases[] = {
        // The samples keep their width, so no alpha is added at the wrong one.
        {"8 to 10 bits with alpha", QORPixmap::GREY8, {7, 8}, 2, 10,
         {"Unsupported conversion from 8 to 10bps.\n", "Unsupported conversion from 1 to 2spp.\n"}, "Program error."},
        {"alpha at 4 bits", QORPixmap::RGB4, {0x12, 0x34, 0x56}, 4, 4,
         {"Program error.\n", "Unsupported conversion from 3 to 4spp.\n"}, nullptr},
        {"16 to 4 bits", QORPixmap::RGB16, {1, 2, 3, 4, 5, 6}, 3, 4, {"Unsupported conversion from 16 to 4bps.\n"}, "Program error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = make_pixmap(2, 1, c.type, c.in);
        // Kept to show that a failed conversion leaves the samples alone.
        const std::vector<int> before = samples_of(*p);
        bool done = true;
        const std::string err =
            stderr_of([&] { done = PixOpConvertType(c.spp, c.bits, false, false).apply_in_place(p.get()); });
        EXPECT_FALSE(done);
        size_t at = 0;
        for (const char* m : c.messages) {
            // The search goes on from the previous message, so the right messages in the wrong
            // order fail.
            const size_t found = err.find(m, at);
            EXPECT_NE(found, std::string::npos) << m << " in " << err;
            if (found != std::string::npos) at = found;
        }
        if (c.absent) {
            EXPECT_FALSE(contains(err, c.absent)) << err;
        }
        // The type must stay too, since it tells how the unchanged samples are read.
        EXPECT_EQ(p->type(), c.type);
        EXPECT_EQ(samples_of(*p), before);
    }
}

TEST(PixOpConvertType, LayoutChangesGoThroughTheConversionTable) {
    struct Case {
        const char* what;
        uint32_t type;
        std::vector<int> in;  // one pixel
        int spp, bits;
        uint32_t out_type;
        std::vector<int> out;
        // Left empty when apply and the in-place form agree.
        std::vector<int> applied;  // of apply, when it differs
    } cases[] = {
        {"grey to RGB", QORPixmap::GREY8, {9}, 3, 8, QORPixmap::RGB8, {9, 9, 9}, {}},
        {"RGBA to grey over white", QORPixmap::RGBA8, {16, 16, 16, 128}, 1, 8, QORPixmap::GREY8, {143}, {}},
        {"RGBA to RGB over white", QORPixmap::RGBA8, {100, 50, 0, 128}, 3, 8, QORPixmap::RGB8, {227, 177, 127}, {}},
        // The width changes first, then the layout.
        {"16-bit RGBA to 8-bit RGB", QORPixmap::RGBA16, {0x6400, 0x3200, 0, 0x8000}, 3, 8, QORPixmap::RGB8,
         {227, 177, 127}, {}},
        // In place the samples widen to 8 bits first; apply takes the table's
        // entry straight from the 4-bit values.
        {"4-bit RGB to grey", QORPixmap::RGB4, {0x12, 0x30}, 1, 8, QORPixmap::GREY8, {30}, {29}},
    };
    // Over white, each channel gains 255 - alpha: with alpha 128, 100 becomes 100 + 127 = 227. For
    // 4-bit 1, 2, 3 the widened 17, 34, 51 give (5 x 17 + 9 x 34 + 2 x 51) >> 4 = 30, while the
    // same weights on the unwidened values sum to 5 + 18 + 6 = 29.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = make_pixmap(1, 1, c.type, c.in);
        p->set_dpi_and_aspect(200.0, 0.5);
        p->set_origin(Vector2(3, 4));
        std::string err;
        bool done = false;
        err = stderr_of([&] { done = PixOpConvertType(c.spp, c.bits, false, false).apply_in_place(p.get()); });
        EXPECT_TRUE(done) << err;
        // A successful conversion must also be silent.
        EXPECT_EQ(err, "");
        EXPECT_EQ(p->type(), c.out_type);
        EXPECT_EQ(samples_of(*p), c.out);
        // The converted pixmap stays where it was in the scene.
        EXPECT_EQ(p->dpi(), 200.0);
        EXPECT_EQ(p->pixel_aspect_ratio(), 0.5);
        EXPECT_EQ(p->origin().x, 3.0);
        EXPECT_EQ(p->origin().y, 4.0);

        auto q = make_pixmap(1, 1, c.type, c.in);
        q->set_dpi_and_aspect(200.0, 0.5);
        std::unique_ptr<QORPixmap> r(PixOpConvertType(c.spp, c.bits, false, false).apply(q.get()));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->type(), c.out_type);
        EXPECT_EQ(samples_of(*r), c.applied.empty() ? c.out : c.applied);
        EXPECT_EQ(r->dpi(), 200.0);
        // Compared with a freshly made pixmap, because apply must not change its source.
        EXPECT_EQ(samples_of(*q), samples_of(*make_pixmap(1, 1, c.type, c.in)));
    }
    // No table entry from 4-bit RGB to 4-bit RGBA: alpha cannot be added there.
    auto rgb4 = make_pixmap(2, 1, QORPixmap::RGB4, {0x12, 0x34, 0x56});
    // Starts as a real pointer, so the null below must come from the refused call.
    QORPixmap* none = rgb4.get();
    const std::string err = stderr_of([&] { none = PixOpAddAlpha().apply(rgb4.get()); });
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(contains(err, "Unsupported conversion from 3 to 4spp.\n")) << err;
}

TEST(PixOpConvertType, ErrorDiffusionPushesToTheNeighbours) {
    // The first sample's low byte is 72 above the middle; its error goes right
    // (7/16), below (5/16) and below right (1/16), and so on pixel by pixel.
    uint16_t s[4] = {0x40C8, 0x4000, 0x4000, 0x4000};
    // The arguments after the samples are width, height and channels. Each error is the low byte
    // minus 128, taken after earlier pixels have added theirs: the second sample's low byte is 31
    // by then, hence -97.
    PixOpConvertType::diffuse_error16(s, 2, 2, 1);
    EXPECT_EQ(s[0], 0x40C8);
    EXPECT_EQ(s[1], 0x4000 + 31);            // 7 x 72 >> 4
    // The shift rounds downwards, so 3 x -97 = -291 gives -19, not -18.
    EXPECT_EQ(s[2], 0x4000 + 22 - 19);       // 5 x 72 >> 4, then 3 x -97 >> 4 from the right
    EXPECT_EQ(s[3], 0x4000 + 4 - 31 - 55);   // 72 >> 4, 5 x -97 >> 4, 7 x -125 >> 4
    // Each channel on its own, clamped at the ends of the range.
    uint16_t two[4] = {0x00FF, 0xFF00, 0xFFFF, 0x0000};
    // One row of two pixels. The first channel's error is 255 - 128 = 127, of which 7/16 is 55;
    // the second's is -128, giving -56. Without the clamp both would wrap round to the opposite
    // end.
    PixOpConvertType::diffuse_error16(two, 2, 1, 2);
    EXPECT_EQ(two[2], 65535);  // +55 clamped
    EXPECT_EQ(two[3], 0);      // -56 clamped

    auto p = make_pixmap(2, 2, QORPixmap::GREY16, {0x40C8, 0x4000, 0x4000, 0x4000});
    auto plain = make_pixmap(2, 2, QORPixmap::GREY16, {0x40C8, 0x4000, 0x4000, 0x4000});
    auto quiet = make_pixmap(2, 2, QORPixmap::GREY16, {0x40C8, 0x4000, 0x4000, 0x4000});
    // The pixmap's own flag overrides the operation's request to dither.
    quiet->set_no_noise(true);
    ASSERT_TRUE(PixOpConvertType(1, 8, true, false).apply_in_place(p.get()));
    ASSERT_TRUE(PixOpConvertType(1, 8, false, false).apply_in_place(plain.get()));
    ASSERT_TRUE(PixOpConvertType(1, 8, true, false).apply_in_place(quiet.get()));
    // The last sample ends 82 below 0x4000, at 0x3FAE, so its high byte drops to 63. Plain
    // narrowing gives 64 throughout.
    EXPECT_EQ(samples_of(*p), (std::vector<int>{64, 64, 64, 63}));
    EXPECT_EQ(samples_of(*plain), (std::vector<int>{64, 64, 64, 64}));
    EXPECT_EQ(samples_of(*quiet), (std::vector<int>{64, 64, 64, 64}));
}

TEST(PixOpConvertType, AlphaIsRaisedToTheColourUnlessKept) {
    struct Case {
        // The first pixel's colour, 0x50, is above its alpha, 0x40, which premultiplied colour
        // does not allow. Raising brings the alpha up to 0x50; the second pixel already has the
        // two equal and stays the same.
        bool dither, keep_alpha;
        std::vector<int> out;
    } cases[] = {
        {true, false, {0x50, 0x50, 0x60, 0x60}},
        {true, true, {0x50, 0x40, 0x60, 0x60}},
        {false, false, {0x50, 0x40, 0x60, 0x60}},  // no diffusion, no raising
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dither << c.keep_alpha);
        // The low bytes sit at the middle, so diffusion moves nothing.
        auto p = make_pixmap(2, 1, QORPixmap::GREY_ALPHA16, {0x5080, 0x4080, 0x6080, 0x6080});
        ASSERT_TRUE(PixOpConvertType(2, 8, c.dither, c.keep_alpha).apply_in_place(p.get()));
        EXPECT_EQ(samples_of(*p), c.out);
    }
}

TEST(PixOpConvertType, ParametersAndCopies) {
    // Built from a pixmap type, the operation must derive two samples of 16 bits by itself.
    const PixOpConvertType by_type(QORPixmap::GREY_ALPHA16, true, true);
    EXPECT_EQ(by_type.samples_per_pixel(), 2);
    EXPECT_EQ(by_type.bits_per_sample(), 16);
    // All four parameters have to survive the copy, the two flags included.
    std::unique_ptr<PixOp> twin(by_type.copy());
    auto* t = dynamic_cast<PixOpConvertType*>(twin.get());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->samples_per_pixel(), 2);
    EXPECT_EQ(t->bits_per_sample(), 16);
    EXPECT_TRUE(t->dither());
    EXPECT_TRUE(t->keep_alpha());
    // apply gives a converted copy and leaves the source.
    auto p = make_pixmap(1, 1, QORPixmap::GREY8, {255});
    std::unique_ptr<QORPixmap> r(PixOpConvertType(2, 16, false, false).apply(p.get()));
    ASSERT_TRUE(r);
    // The grey widens from 255 to 65535, and the added alpha is opaque at the new width.
    EXPECT_EQ(samples_of(*r), (std::vector<int>{65535, 65535}));
    EXPECT_EQ(samples_of(*p), (std::vector<int>{255}));
}

// A pixmap described with rows shorter than its pixels would be read and
// written past its buffer: the operations refuse it.
TEST(PixOpConvertType, RowsShorterThanThePixelsAreRefused) {
    struct Case {
        const char* what;
        // Makes a new operation for each case, which the loop then owns.
        std::function<PixOp*()> op;
        int bits;
        const char* message;
    } cases[] = {
        {"widen", [] { return new PixOpConvertType(1, 16, false, false); }, 8, "Program error.\n"},
        {"add alpha", [] { return new PixOpConvertType(2, 8, false, false); }, 8, "Program error.\n"},
        {"dim", [] { return new PixOpDim; }, 8, "Unsupported image type.\n"},
        {"noise", [] { return new PixOpAddNoise16; }, 16, "Program error.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QORPixmap p(1, 1, QORPixmap::GREY8);
        // Four pixels need bits / 2 bytes a row, but bits / 4 are given: 2 instead of 4 for 8-bit
        // samples, 4 instead of 8 for 16-bit ones. The buffer is allocated from this short figure,
        // so working by the width would run past it.
        p.reset(4, 2, 1, c.bits, uint32_t(c.bits / 4));  // half a row each
        ASSERT_TRUE(p.allocate_data());
        std::unique_ptr<PixOp> op(c.op());
        bool done = true;
        const std::string err = stderr_of([&] { done = op->apply_in_place(&p); });
        EXPECT_FALSE(done);
        EXPECT_TRUE(contains(err, c.message)) << err;
    }
}

TEST(PixOpAddAlpha, EachTypeGainsOpaqueAlpha) {
    struct Case {
        uint32_t type;
        std::vector<int> in;
        uint32_t out_type;
        std::vector<int> out;
    } cases[] = {
        {QORPixmap::RGB8, {1, 2, 3}, QORPixmap::RGBA8, {1, 2, 3, 255}},
        {QORPixmap::GREY8, {9}, QORPixmap::GREY_ALPHA8, {9, 255}},
        {QORPixmap::RGB16, {1, 2, 3}, QORPixmap::RGBA16, {1, 2, 3, 65535}},
        {QORPixmap::GREY16, {9}, QORPixmap::GREY_ALPHA16, {9, 65535}},
        {QORPixmap::RGBA8, {1, 2, 3, 4}, QORPixmap::RGBA8, {1, 2, 3, 4}},  // a copy
        {QORPixmap::ABGR16, {4, 3, 2, 1}, QORPixmap::ABGR16, {4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto p = make_pixmap(1, 1, c.type, c.in);
        p->set_dpi_and_aspect(72.0, 1.25);
        std::unique_ptr<QORPixmap> r(PixOpAddAlpha().apply(p.get()));
        ASSERT_TRUE(r);
        // Even a pixmap that already has alpha comes back as a separate object, which the caller
        // owns.
        EXPECT_NE(r.get(), p.get());
        EXPECT_EQ(r->type(), c.out_type);
        EXPECT_EQ(samples_of(*r), c.out);
        // The new pixmap takes over resolution and aspect from the source, unlike that of
        // PixOpMonoConvertor.
        EXPECT_EQ(r->dpi(), 72.0);
        EXPECT_EQ(r->pixel_aspect_ratio(), 1.25);
        EXPECT_EQ(samples_of(*p), c.in);
    }
    // The type mapping knows a 4-bit partner although the conversion itself is refused for 4-bit
    // samples.
    EXPECT_EQ(PixOpAddAlpha::type_with_alpha(QORPixmap::RGB4), uint32_t(QORPixmap::RGBA4));
    EXPECT_EQ(PixOpAddAlpha().apply(nullptr), nullptr);
}

TEST(SwapRedBlue, ExchangesFirstAndThirdOfEightBitFourSamples) {
    auto p = make_pixmap(2, 1, QORPixmap::RGBA8, {1, 2, 3, 4, 5, 6, 7, 8});
    swap_red_blue(p.get());
    EXPECT_EQ(samples_of(*p), (std::vector<int>{3, 2, 1, 4, 7, 6, 5, 8}));
    // The swap is its own inverse, so a second call restores the pixels.
    swap_red_blue(p.get());
    EXPECT_EQ(samples_of(*p), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // One type has too few samples and the other too wide ones; both must be left as they are.
    for (uint32_t type : {uint32_t(QORPixmap::RGB8), uint32_t(QORPixmap::RGBA16)}) {
        auto q = make_pixmap(1, 1, type, {1, 2, 3, 4});
        const std::vector<int> before = samples_of(*q);
        swap_red_blue(q.get());
        EXPECT_EQ(samples_of(*q), before);
    }
    // A null pixmap is accepted and ignored.
    swap_red_blue(nullptr);
}

TEST(PixOpMonoConvertor, GreyOverTheBackground) {
    struct Case {
        const char* what;
        uint32_t type;
        std::vector<int> in;
        // From 0 for black to 1 for white. It counts only where alpha lets it through, and the
        // GREY_ALPHA8 case ignores it.
        double background;
        std::vector<int> out;
    } cases[] = {
        {"rgb", QORPixmap::RGB8, {100, 50, 200}, 0.0, {84}},
        {"grey alpha drops alpha", QORPixmap::GREY_ALPHA8, {77, 10}, 1.0, {77}},
        {"transparent on white", QORPixmap::RGBA8, {0, 0, 0, 0}, 1.0, {255}},
        {"opaque ignores background", QORPixmap::RGBA8, {100, 50, 200, 255}, 1.0, {84}},
        {"half over half", QORPixmap::RGBA8, {64, 64, 64, 128}, 0.5, {127}},
        {"alpha first", QORPixmap::ABGR8, {255, 200, 50, 100}, 0.0, {84}},
        {"wide transparent on white", QORPixmap::RGBA16, {0, 0, 0, 0}, 1.0, {65535}},
        {"wide half over white", QORPixmap::RGBA16, {32768, 32768, 32768, 32768}, 1.0, {65535}},
        {"wide rgb", QORPixmap::RGB16, {1000, 2000, 3000}, 0.0, {1812}},
    };
    // Grey weighs red, green and blue by 5, 9 and 2 sixteenths: (500 + 450 + 400) >> 4 = 84. The
    // background adds its share by 1 - alpha, so 32768 at half alpha over white gives 32768 +
    // 32767 = 65535.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = make_pixmap(1, 1, c.type, c.in);
        p->set_dpi_and_aspect(90.0, 2.0);
        std::unique_ptr<QORPixmap> r(PixOpMonoConvertor(c.background).apply(p.get()));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->samples_per_pixel(), 1u);
        // The sample width is kept; only the number of samples is reduced.
        EXPECT_EQ(r->bits_per_sample(), p->bits_per_sample());
        EXPECT_EQ(samples_of(*r), c.out);
        EXPECT_EQ(r->dpi(), 60.0);  // a new pixmap's own geometry
    }
    // The background is held as a 16-bit value: 0.5 rounds up to 32768, and values outside 0 to 1
    // are clamped to the ends.
    EXPECT_EQ(PixOpMonoConvertor(0.5).background(), 32768);
    EXPECT_EQ(PixOpMonoConvertor(-1.0).background(), 0);
    EXPECT_EQ(PixOpMonoConvertor(7.0).background(), 65535);
}

TEST(PixOpMonoConvertor, GreyAndUnsupportedSources) {
    auto grey = make_pixmap(2, 1, QORPixmap::GREY8, {3, 4});
    grey->set_dpi_and_aspect(90.0, 2.0);
    QORPixmap* r = nullptr;
    std::string err = stderr_of([&] { r = PixOpMonoConvertor(0.0).apply(grey.get()); });
    // A grey source still gives a new pixmap for the caller to own, along with the warning.
    std::unique_ptr<QORPixmap> copy(r);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), grey.get());
    EXPECT_EQ(samples_of(*copy), (std::vector<int>{3, 4}));
    EXPECT_TRUE(contains(err, "Warning: null transform.\n")) << err;

    auto packed = make_pixmap(2, 1, QORPixmap::RGB4, {0x12, 0x34, 0x56});
    err = stderr_of([&] { r = PixOpMonoConvertor(0.0).apply(packed.get()); });
    // r held the grey copy until this call, so null here is the refused conversion's own answer.
    EXPECT_EQ(r, nullptr);
    EXPECT_TRUE(contains(err, "Unsupported type conversion.\n")) << err;
    EXPECT_EQ(PixOpMonoConvertor(0.0).apply(nullptr), nullptr);
}

}  // namespace

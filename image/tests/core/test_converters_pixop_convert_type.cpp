/*
 * Changes the sample width and channel count of pixmaps with PixOpConvertType and adds noise with
 * PixOpAddNoise16. Both operations work through apply_in_place, which changes the pixmap object
 * itself and returns false, with a message on stderr, for input it does not support. After a
 * conversion the pixmap's type and sample width differ, so the tests read them again before
 * looking at pixels. Exact values are expected without dithering, while the dithered cases check
 * bounds and averages.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "PixOpAddNoise16.h"
#include "PixOpConvertType.h"
#include "QORPixmap.h"

namespace {
// The index counts samples, not pixels, so channel k of pixel x is at x * channels + k. The copy
// avoids accessing byte storage through a 16-bit pointer.
uint16_t sample16(const QORPixmap& p, size_t i) {
    uint16_t v;
    std::memcpy(&v, p.data() + 2 * i, 2);
    return v;
}
void set16(QORPixmap& p, size_t i, uint16_t v) { std::memcpy(p.data() + 2 * i, &v, 2); }

TEST(PixOpConvertType, SampleWidthAndAlpha) {
    struct Case {
        uint32_t type;
        std::vector<int> samples;  // one pixel
        // The target is given as samples per pixel and bits per sample; the channel order comes
        // from the source, as the ABGR16 row shows.
        int spp, bits;
        uint32_t result_type;
        // Widening multiplies by 257, so 2 becomes 514 and 255 becomes 65535. Narrowing keeps the
        // high byte, so 65535 gives 255 but 255 gives 0. Added alpha is opaque at the target
        // depth.
        std::vector<int> expected;
    } cases[] = {
        {QORPixmap::GREY8, {0}, 1, 16, QORPixmap::GREY16, {0}},
        {QORPixmap::GREY8, {255}, 1, 16, QORPixmap::GREY16, {65535}},
        {QORPixmap::RGB8, {1, 2, 3}, 4, 8, QORPixmap::RGBA8, {1, 2, 3, 255}},
        {QORPixmap::RGB8, {1, 2, 3}, 4, 16, QORPixmap::RGBA16, {257, 514, 771, 65535}},
        {QORPixmap::GREY16, {65535}, 1, 8, QORPixmap::GREY8, {255}},
        {QORPixmap::GREY16, {255}, 1, 8, QORPixmap::GREY8, {0}},
        {QORPixmap::GREY8, {9}, 2, 8, QORPixmap::GREY_ALPHA8, {9, 255}},
        {QORPixmap::ABGR16, {0xFF00, 0x1200, 0x3400, 0x5600}, 4, 8, QORPixmap::ABGR8, {0xFF, 0x12, 0x34, 0x56}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " -> " << c.spp << "x" << c.bits);
        QORPixmap p(1, 1, c.type);
        for (size_t i = 0; i < c.samples.size(); ++i) {
            if (p.bits_per_sample() == 16) set16(p, i, uint16_t(c.samples[i]));
            else p.data()[i] = uint8_t(c.samples[i]);
        }
        p.set_dpi_and_aspect(120.0, 2.0);
        // With both flags false the result has to match the table exactly; the dithering tests
        // below set the first of them.
        PixOpConvertType op(c.spp, c.bits, false, false);
        ASSERT_TRUE(op.apply_in_place(&p));
        EXPECT_EQ(p.type(), c.result_type);
        EXPECT_EQ(p.dpi(), 120.0);  // the geometry stays
        EXPECT_EQ(p.pixel_aspect_ratio(), 2.0);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            // The width is asked for again because the conversion has changed it.
            const int v = p.bits_per_sample() == 16 ? sample16(p, i) : p.data()[i];
            EXPECT_EQ(v, c.expected[i]) << i;
        }
    }
}

TEST(PixOpConvertType, BorrowedMemoryIsNotChanged) {
    uint16_t memory[4] = {0x1280, 0x3480, 0x5680, 0x7880};
    // The last argument marks the memory as borrowed. The four 16-bit values are exactly the 2 x 2
    // grey pixels.
    QORPixmap p(2, 2, QORPixmap::GREY16, reinterpret_cast<unsigned char*>(memory), false);
    PixOpConvertType op(1, 8, true, false);
    ASSERT_TRUE(op.apply_in_place(&p));
    EXPECT_EQ(p.type(), QORPixmap::GREY8);
    // The narrowed pixels would fit into the old 8 bytes, yet the pixmap must move to memory of
    // its own, since the caller's array may not be written.
    EXPECT_TRUE(p.owns_data());
    EXPECT_EQ(memory[0], 0x1280);
    EXPECT_EQ(memory[3], 0x7880);
}

TEST(PixOpConvertType, UnsupportedConversionsAreReported) {
    QORPixmap p(1, 1, QORPixmap::GREY8);
    p.data()[0] = 7;
    testing::internal::CaptureStderr();
    PixOpConvertType to10(1, 10, false, false);
    EXPECT_FALSE(to10.apply_in_place(&p));
    const std::string bps = testing::internal::GetCapturedStderr();
    EXPECT_NE(bps.find("Unsupported conversion from 8 to 10bps."), std::string::npos) << bps;
    // A refused conversion has to leave the pixels as they were, not half converted.
    EXPECT_EQ(p.data()[0], 7);

    // No table entry gives 16-bit RGB from 16-bit grey.
    QORPixmap grey16(1, 1, QORPixmap::GREY16);
    testing::internal::CaptureStderr();
    PixOpConvertType to_rgb(3, 16, false, false);
    EXPECT_FALSE(to_rgb.apply_in_place(&grey16));
    const std::string spp = testing::internal::GetCapturedStderr();
    EXPECT_NE(spp.find("Unsupported conversion from 1 to 3spp."), std::string::npos) << spp;
    EXPECT_EQ(grey16.type(), QORPixmap::GREY16);
}

TEST(PixOpConvertType, DitheringKeepsTheEndsExactAndStaysClose) {
    QORPixmap p(64, 4, QORPixmap::GREY8);
    // A third of the pixels are 0, a third 255 and the rest take their index, from 2 to 254, so
    // the exact ends sit among values that may be dithered.
    for (size_t i = 0; i < p.data_size(); ++i) p.data()[i] = uint8_t(i % 3 == 0 ? 0 : (i % 3 == 1 ? 255 : i));
    // The conversion replaces the 8-bit samples, so the reference has to be saved beforehand.
    std::vector<unsigned char> original(p.data(), p.data() + p.data_size());
    PixOpConvertType widen(1, 16, true, false);
    ASSERT_TRUE(widen.apply_in_place(&p));
    for (size_t i = 0; i < original.size(); ++i) {
        const int exact = original[i] * 257;
        const int v = sample16(p, i);
        // Inner values may move by up to 128, about half of one 8-bit step of 257: 100 would have
        // to land within 25572 and 25828.
        if (original[i] == 0 || original[i] == 255) EXPECT_EQ(v, exact) << i;
        else EXPECT_LE(std::abs(v - exact), 128) << i;
    }
    // With no-noise set the widening is exact.
    QORPixmap q(4, 1, QORPixmap::GREY8);
    std::memset(q.data(), 100, 4);
    // The flag on the pixmap overrides the dithering asked for by the same operation object, so
    // each sample must be exactly 25700.
    q.set_no_noise(true);
    ASSERT_TRUE(widen.apply_in_place(&q));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sample16(q, i), 100 * 257);
}

TEST(PixOpConvertType, ErrorDiffusionKeepsTheMeanAndAlpha) {
    // A flat 16-bit level between two 8-bit steps: plain narrowing rounds every
    // pixel down, diffusion spreads the fraction.
    const int w = 32, h = 32;
    QORPixmap p(w, h, QORPixmap::GREY_ALPHA16);
    for (int i = 0; i < w * h; ++i) {
        // The level is 25800, whose high byte is 100 with 200 left over. Colour and alpha start
        // equal, which makes any colour that rises above its alpha visible.
        set16(p, 2 * i, 100 * 256 + 200);
        set16(p, 2 * i + 1, 100 * 256 + 200);
    }
    PixOpConvertType narrow(2, 8, true, false);
    ASSERT_TRUE(narrow.apply_in_place(&p));
    double sum = 0;
    int above = 0;
    for (int i = 0; i < w * h; ++i) {
        sum += p.data()[2 * i];
        // Plain narrowing would give 100 everywhere and leave this count at zero.
        above += p.data()[2 * i] > 100;
        EXPECT_GE(p.data()[2 * i + 1], p.data()[2 * i]);  // colour within alpha
    }
    // The error is measured from the middle of the low byte: (200 - 128) / 256.
    EXPECT_GT(above, 0);
    // The expected mean is 100.28125, so roughly 288 of the 1024 pixels have to be 101.
    EXPECT_NEAR(sum / (w * h), 100 + 72.0 / 256, 0.05);
}

TEST(PixOpAddNoise16, OnlySixteenBitPixmaps) {
    QORPixmap eight(2, 2, QORPixmap::GREY8);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(PixOpAddNoise16().apply_in_place(&eight));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Program error."), std::string::npos);

    // The channels 0, 1000 and 2000 separate two rules: a zero sample stays zero, while the others
    // move together. Both non-zero levels are far enough from the ends that an offset between -128
    // and 127 is not clipped.
    QORPixmap p(50, 1, QORPixmap::RGB16);
    for (int x = 0; x < 50; ++x) {
        set16(p, 3 * x, 0);
        set16(p, 3 * x + 1, 1000);
        set16(p, 3 * x + 2, 2000);
    }
    ASSERT_TRUE(PixOpAddNoise16().apply_in_place(&p));
    // A single pixel may draw an offset of 0, so the change is required of the row as a whole.
    bool moved = false;
    for (int x = 0; x < 50; ++x) {
        EXPECT_EQ(sample16(p, 3 * x), 0);
        const int d1 = sample16(p, 3 * x + 1) - 1000, d2 = sample16(p, 3 * x + 2) - 2000;
        EXPECT_EQ(d1, d2);  // one offset per pixel
        EXPECT_GE(d1, -128);
        EXPECT_LE(d1, 127);
        moved = moved || d1 != 0;
    }
    EXPECT_TRUE(moved);
}
}  // namespace

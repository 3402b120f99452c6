// The span formats: encoding DG_GREY8 pictures as DG_RUNS_OTHER gap/span
// streams and DG_RGBA8 pictures as DG_RUNS_FILL runs with a colour table, the
// span painters into the ten destination types with their palette hooks, and
// damaged streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "dg_test_support.h"
#include "DGImage.h"
#include "DGRegistry.h"
#include "DGTables.h"

namespace {

// Copies the block out as 16-bit words, counting them from the record's size_bytes. The division
// drops an odd last byte, and memcpy reads the byte block without needing it to be aligned for
// words.
std::vector<uint16_t> words16(DGImage& image) {
    const DGImageRecord& r = image.record();
    std::vector<uint16_t> w(static_cast<size_t>(r.size_bytes / 2));
    std::memcpy(w.data(), r.data, w.size() * 2);
    return w;
}

// The same for blocks of 32-bit words; up to three bytes left over at the end would be dropped.
std::vector<uint32_t> words32(DGImage& image) {
    const DGImageRecord& r = image.record();
    std::vector<uint32_t> w(static_cast<size_t>(r.size_bytes / 4));
    std::memcpy(w.data(), r.data, w.size() * 4);
    return w;
}

// A DG_GREY8 picture encoded as DG_RUNS_OTHER; the stream words end at the
// end marker (the block holds one zero word more).
struct Spans {
    std::unique_ptr<DGImage> image;
    std::vector<uint16_t> words;
};

// The target image starts with no data of its own, so its words can only be read after convert has
// given it a block. The const_cast is there because the image constructor takes a writable
// pointer; the pixels serve only as the source of the conversion.
Spans encode_grey(const std::vector<uint8_t>& pixels, int w, int h) {
    DGImage grey(DG_GREY8, const_cast<uint8_t*>(pixels.data()), w, h);
    Spans s;
    s.image = std::make_unique<DGImage>(DG_RUNS_OTHER, nullptr, w, h);
    grey.convert(*s.image);
    s.words = words16(*s.image);
    return s;
}

// Each stream opens with the words 0 and 1, then repeats a gap length, a span length and the
// span's indices, two to a word with the first in the low byte. A gap runs on over row ends but a
// span stops at them. In the 2 x 2 case {1, 2, 255, 3} gives gap 0, span 2, 0x0201, then gap 1,
// span 1, 0x0003. Transparent pixels after the last span are not written as a gap: the stream has
// a second end marker there instead.
TEST(SpanEncoding, WordsOfTheStream) {
    using W = std::vector<uint16_t>;
    const uint16_t E = 0xFFFF;
    struct Case {
        const char* what;
        int w, h;
        std::vector<uint8_t> pixels;  // empty: all 255
        W expected;
    };
    // 65530 transparent pixels and one visible: the longest gap a word may hold, which is written
    // with a span of 0 after it, so the visible pixel needs a pair of its own with a gap of 0.
    std::vector<uint8_t> gap_then_one(65531, 254);
    gap_then_one.back() = 7;
    const Case cases[] = {
        {"all transparent", 3, 2, {}, {0, 1, E, E}},
        {"one full gap", 65530, 1, {}, {0, 1, 65530, 0, E, E}},
        {"two full gaps and a rest", 1000, 132, {}, {0, 1, 65530, 0, 65530, 0, E, E}},
        {"all visible: a span per row after a gap of 0", 3, 2, {1, 2, 3, 4, 5, 6},
         {0, 1, 0, 3, 0x0201, 0x0003, 0, 3, 0x0504, 0x0006, E}},
        {"a gap of exactly 65530 before a span", 65531, 1, gap_then_one, {0, 1, 65530, 0, 0, 1, 7, E}},
        {"an odd span is padded and the gap follows it", 6, 1, {9, 8, 7, 255, 254, 5},
         {0, 1, 0, 3, 0x0809, 0x0007, 2, 1, 0x0005, E}},
        {"a span at a row end before a transparent pixel", 2, 2, {1, 2, 255, 3}, {0, 1, 0, 2, 0x0201, 1, 1, 0x0003, E}},
        {"one column, every pixel visible", 1, 4, {10, 11, 12, 13},
         {0, 1, 0, 1, 10, 0, 1, 11, 0, 1, 12, 0, 1, 13, E}},
        {"253 is visible, 254 is not", 3, 1, {253, 254, 253}, {0, 1, 0, 1, 253, 1, 1, 253, E}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> pixels = c.pixels;
        // With 1000 x 132 this makes 132000 transparent pixels: two gaps of 65530 cover 131060,
        // and the 940 left over are the rest that the stream leaves out.
        if (pixels.empty()) pixels.assign(size_t(c.w) * c.h, 255);
        Spans s = encode_grey(pixels, c.w, c.h);
        W expected = c.expected;
        expected.push_back(0);  // the block's last word
        EXPECT_EQ(s.words, expected) << c.what;
        EXPECT_EQ(s.image->record().size_bytes, int64_t(expected.size()) * 2) << c.what;
    }
}

// A visible row of 65535 pixels would need a span length of 0xFFFF, which is the end marker. The
// conversion has to leave the target's block and size as they were, so both are noted before it.
TEST(SpanEncoding, RowsWiderThanSpansCanHoldAreRefused) {
    std::vector<uint8_t> pixels(65535, 3);
    DGImage grey(DG_GREY8, pixels.data(), 65535, 1);
    DGImage spans(DG_RUNS_OTHER, nullptr, 65535, 1);
    uint8_t* before = spans.record().data;
    const int64_t size = spans.record().size_bytes;
    // Captured and dropped, so that output from the refused conversion stays out of the test log;
    // its text is not checked.
    testing::internal::CaptureStderr();
    grey.convert(spans);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(spans.record().data, before);
    EXPECT_EQ(spans.record().size_bytes, size);
}

// A random grey picture (runs of transparent 254/255 and visible indices).
std::vector<uint8_t> random_grey(int w, int h, dgt::Bytes& rnd) {
    // Runs are laid down without regard to rows, so many cross a row end and the encoder has to
    // split the visible ones. The last run may overshoot the picture, and the resize cuts it.
    std::vector<uint8_t> p;
    while (p.size() < size_t(w) * h) {
        const int n = 1 + rnd.below(rnd.below(3) == 0 ? 30 : 5);
        const bool visible = rnd.below(2) == 0;
        for (int k = 0; k < n; ++k)
            p.push_back(visible ? static_cast<uint8_t>(rnd.below(254)) : static_cast<uint8_t>(254 + rnd.below(2)));
    }
    p.resize(size_t(w) * h);
    return p;
}

// Premultiplied colours: each channel is at most the alpha. The alpha starts at 1 because a span
// pixel of alpha 0 is still written in cover mode, while in the reference picture a word of alpha
// 0 stands for a transparent pixel, and the two paths could not be compared.
std::array<uint32_t, 256> random_palette(dgt::Bytes& rnd) {
    std::array<uint32_t, 256> palette;
    for (uint32_t& w : palette) {
        const uint32_t a = 1 + static_cast<uint32_t>(rnd.below(255));
        w = static_cast<uint32_t>(rnd.below(int(a) + 1)) | (static_cast<uint32_t>(rnd.below(int(a) + 1)) << 8) |
            (static_cast<uint32_t>(rnd.below(int(a) + 1)) << 16) | (a << 24);
    }
    return palette;
}

// Into the 8-bit and 24/32-bit destinations, a span image paints what the
// generic path paints for the same picture as DG_RGBA8 (the palette colours,
// transparent where the picture is 254 or 255), placed, clipped and windowed
// alike, and leaves its palette as it found it. Into DG_GREY8 it writes the
// indices themselves.
TEST(SpanPainting, PaintsThePictureTheGenericPathPaints) {
    dgt::Bytes rnd(2024);
    int painted = 0;
    for (int dst_type : {DG_RGBA8, DG_RGB8, DG_GREY8, DG_BGRA8, DG_BGR8, DG_ABGR8_ALT}) {
        for (bool cover : {false, true}) {
            for (int trial = 0; trial < 60; ++trial) {
                const int w = 1 + rnd.below(40), h = 1 + rnd.below(20);
                const std::vector<uint8_t> grey = random_grey(w, h, rnd);
                Spans s = encode_grey(grey, w, h);
                std::array<uint32_t, 256> palette = random_palette(rnd);
                const std::array<uint32_t, 256> original = palette;
                s.image->set_palette(palette.data());
                // The reference picture; into DG_GREY8 the indices as opaque greys.
                std::vector<uint32_t> rgba(grey.size());
                // For DG_GREY8 the index is put in all three channels, so index 5 becomes
                // 0xFF050505 and the generic path's grey can be compared with the index that the
                // span painter writes.
                for (size_t i = 0; i < grey.size(); ++i) {
                    const uint8_t g = grey[i];
                    rgba[i] = g >= 254 ? 0 : dst_type == DG_GREY8 ? (0xFF000000u | g * 0x010101u) : palette[g];
                }
                DGImage picture(DG_RGBA8, rgba.data(), w, h);
                // About a third of the trials draw through a source window. The size is drawn from
                // what is left after the corner, so the window stays inside the picture, and both
                // images get the same one.
                if (rnd.below(3) == 0) {
                    const int sx = rnd.below(w), sy = rnd.below(h);
                    const int sw = 1 + rnd.below(w - sx), sh = 1 + rnd.below(h - sy);
                    s.image->set_source_rect(sx, sy, sw, sh);
                    picture.set_source_rect(sx, sy, sw, sh);
                }
                // About half the destinations are exactly as wide as the source, a width that
                // random choice alone would seldom give.
                const int dw = rnd.below(2) ? w : 1 + rnd.below(50), dh = 1 + rnd.below(25);
                DGImage expected(dst_type, nullptr, dw, dh), actual(dst_type, nullptr, dw, dh);
                // The same seed gives both destinations the same background, so the comparison
                // also shows any pixel painted outside the spans, the clip or the window.
                dgt::fill_bytes(expected, trial + 1);
                dgt::fill_bytes(actual, trial + 1);
                if (rnd.below(3) == 0) {
                    // The clip's corner lies inside the destination but its size may carry it past
                    // the far edges: with dw 10, cx 9 and cw 10 it reaches column 19.
                    const int cx = rnd.below(dw), cy = rnd.below(dh), cw = 1 + rnd.below(dw), ch = 1 + rnd.below(dh);
                    expected.bitmap().set_clip(cx, cy, cw, ch);
                    actual.bitmap().set_clip(cx, cy, cw, ch);
                }
                // x runs from 1 - w, where one source column still overlaps, to dw, just past the
                // right edge. With w 3 and dw 5 that is -2 to 5. y works the same way, so some
                // placements draw nothing.
                const int x = rnd.below(dw + w) - w + 1, y = rnd.below(dh + h) - h + 1;
                {
                    // The bypass lasts only for this block. The span image must be drawn after it
                    // ends, or both pictures would take the generic path and the comparison would
                    // prove nothing.
                    DGOpEngineBypass generic;
                    picture.compositeAt(x, y, expected.bitmap(), cover);
                }
                s.image->compositeAt(x, y, actual.bitmap(), cover);
                // Counts the trials in which clipping left something to draw.
                if (s.image->clipped_width() > 0 && s.image->clipped_height() > 0) ++painted;
                ASSERT_EQ(dgt::bytes_of(actual), dgt::bytes_of(expected))
                    << dst_type << (cover ? " cover" : " over") << " trial " << trial << ": " << w << "x" << h
                    << " at " << x << "," << y << " into " << dw << "x" << dh;
                ASSERT_EQ(palette, original) << dst_type << " trial " << trial;
            }
        }
    }
    // More than half of the 720 trials, that is over 360, must have had pixels to draw; otherwise
    // the comparisons above could pass on untouched backgrounds.
    EXPECT_GT(painted, 6 * 2 * 60 / 2);
}

// The pixel rules where the span painters differ from plain compositing: the
// cover mode writes every span pixel whatever its alpha, and the over mode
// composites every span pixel (a premultiplied colour of alpha 0 adds nothing).
TEST(SpanPainting, CoverWritesEverySpanPixel) {
    std::array<uint32_t, 256> palette{};
    palette[5] = 0x00000000u;
    palette[6] = 0x00102030u;  // not premultiplied: alpha 0 with colour
    // Index 5 has neither alpha nor colour, index 6 has colour without alpha, and 255 is a gap,
    // whose pixel must keep the background in both modes.
    Spans s = encode_grey({5, 6, 255}, 3, 1);
    s.image->set_palette(palette.data());
    const uint32_t background = 0x80808080u;
    for (bool cover : {false, true}) {
        DGImage dst(DG_RGBA8, nullptr, 3, 1);
        for (int x = 0; x < 3; ++x) std::memcpy(dgt::at(dst, x, 0), &background, 4);
        s.image->compositeAt(0, 0, dst.bitmap(), cover);
        uint32_t got[3];
        std::memcpy(got, dst.record().data, 12);
        EXPECT_EQ(got[0], cover ? 0u : background);
        EXPECT_EQ(got[1], cover ? 0x00102030u : 0x8090A0B0u);  // over: each byte + T[0][0x80]
        EXPECT_EQ(got[2], background);
    }
}

// 16-bit destinations: the column phase starts at 0 and steps back one after
// each painted pixel (gaps do not step it); the row phase counts the rows
// crossed, unless destination rows are exactly the source's width.
TEST(SpanPainting, DitherPhasesFollowThePaintedPixels) {
    // The first row paints x 0, 1 and 3 with column phases 0, 3 and 2: the gap at x 2 takes no
    // step. The phase is not reset at the row end, so the first pixel of row 1 has phase 1.
    const uint32_t* D = dg_dither_table();
    std::array<uint32_t, 256> palette{};
    palette[1] = 0xFF848484u;  // 132 in each channel: 16 or 17 by the phase
    // Row 0: V V T V; row 1: V T T T.
    Spans s = encode_grey({1, 1, 255, 1, 1, 255, 255, 255}, 4, 2);
    s.image->set_palette(palette.data());
    const struct {
        int dst_width;
        int row1_phase;
    } cases[] = {{4, 0}, {6, 1}};
    // Only the width differs between the two cases. At width 4, the source's own, row 1 keeps row
    // phase 0; at width 6 it has row phase 1.
    for (const auto& c : cases) {
        DGImage dst(DG_RGB555, nullptr, c.dst_width, 2);
        s.image->compositeAt(0, 0, dst.bitmap(), true);
        const struct {
            int x, row, column_phase, row_phase;
        } painted[] = {{0, 0, 0, 0}, {1, 0, 3, 0}, {3, 0, 2, 0}, {0, 1, 1, c.row1_phase}};
        for (const auto& p : painted) {
            const int r = dg_dither(D, p.row_phase, p.column_phase, 132);
            // Green and blue look up the table one and two columns after red, so equal channels
            // may still round differently within one pixel.
            const int g = dg_dither(D, p.row_phase, p.column_phase + 1, 132);
            const int b = dg_dither(D, p.row_phase, p.column_phase + 2, 132);
            EXPECT_EQ(dgt::word16(dst, p.x, p.row), (r << 10) | (g << 5) | b)
                << "width " << c.dst_width << " pixel " << p.x << "," << p.row;
        }
        // The gap pixels keep the 0 that the new destination holds.
        EXPECT_EQ(dgt::word16(dst, 2, 0), 0);
        EXPECT_EQ(dgt::word16(dst, 1, 1), 0);
    }
}

// The opaque first pixel shows where each type packs its channels, and the half-transparent second
// one shows that the destination is widened, blended and dithered back.
TEST(SpanPainting, SixteenBitPackingAndOver) {
    const uint32_t* D = dg_dither_table();
    const uint8_t* T = dg_product_table();
    std::array<uint32_t, 256> palette{};
    palette[1] = 0xFFF8F8F8u;  // 248: 31 at every phase
    palette[2] = 0x80404040u;  // half
    Spans s = encode_grey({1, 2}, 2, 1);
    s.image->set_palette(palette.data());
    // The table's row is the source alpha, and the entry is what remains of the destination under
    // it: row 0 gives the destination back whole. For alpha 0x80 and 248 about 124 remains, so o
    // is about 188.
    const int o = 64 + T[(0x80 << 8) | 248];  // the over rule on the widened destination
    // This is the second painted pixel, so its column phase is 3. Green and blue follow at 4 and
    // 5, which wrap round to 0 and 1.
    const int r1 = dg_dither(D, 0, 3, o), g1 = dg_dither(D, 0, 0, o), b1 = dg_dither(D, 0, 1, o);
    // In each type the channels have five bits and only their places differ. For DG_RGB565_5 green
    // sits at bit 6 and bit 5 stays clear, which makes white 0xFFDF rather than 0xFFFF.
    const struct {
        int type;
        int white;  // 31, 31, 31 packed
        int blended;
    } cases[] = {
        {DG_RGB555_LOW, 0xFFFE, (r1 << 11) | (g1 << 6) | (b1 << 1)},
        {DG_RGB555, 0x7FFF, (r1 << 10) | (g1 << 5) | b1},
        {DG_RGB565_5, 0xFFDF, (r1 << 11) | (g1 << 6) | b1},
    };
    for (const auto& c : cases) {
        DGImage dst(c.type, nullptr, 2, 1);
        dgt::set_word16(dst, 0, 0, 0, 0);
        // Starting from white makes the blended result depend on the destination; the first pixel
        // starts from 0, so its white can only come from the palette.
        dgt::set_word16(dst, 1, 0, 0, c.white);  // widens to 248 in each channel
        s.image->compositeAt(0, 0, dst.bitmap());
        EXPECT_EQ(dgt::word16(dst, 0, 0), c.white) << c.type;
        EXPECT_EQ(dgt::word16(dst, 1, 0), c.blended) << c.type;
    }
    // The masked type takes its positions from the destination record.
    DGImage masked(DG_RGB16_MASKED, nullptr, 2, 1);
    DGImageRecord& m = masked.record();
    // Red takes the low five bits and blue the high ones, the reverse of DG_RGB555. The masks,
    // shifts and expansions have to agree with one another: 31 at shifts 0, 5 and 10 gives 0x7FFF.
    m.red_mask = 0x001F, m.green_mask = 0x03E0, m.blue_mask = 0x7C00;
    m.red_shift = 0, m.green_shift = 5, m.blue_shift = 10;
    m.red_expand = m.green_expand = m.blue_expand = 3;
    s.image->compositeAt(0, 0, masked.bitmap(), true);
    EXPECT_EQ(dgt::word16(masked, 0, 0), 0x7FFF);
}

// One span image is drawn into each type in turn with the same palette. The palette must be back
// in its original order after each drawing, or the next type would start from reordered colours.
// DG_GREY8 receives the index 7 and not a colour.
TEST(SpanPainting, PaletteHooksGiveEachDestinationItsByteOrder) {
    std::array<uint32_t, 256> palette{};
    palette[7] = 0x80302010u;  // R 0x10, G 0x20, B 0x30, A 0x80
    const std::array<uint32_t, 256> original = palette;
    Spans s = encode_grey({7}, 1, 1);
    s.image->set_palette(palette.data());
    const struct {
        int type;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {DG_RGBA8, {0x10, 0x20, 0x30, 0x80}}, {DG_BGRA8, {0x30, 0x20, 0x10, 0x80}}, {DG_ABGR8_ALT, {0x80, 0x30, 0x20, 0x10}},
        {DG_RGB8, {0x10, 0x20, 0x30}},        {DG_BGR8, {0x30, 0x20, 0x10}},        {DG_GREY8, {7}},
    };
    for (const auto& c : cases) {
        DGImage dst(c.type, nullptr, 1, 1);
        s.image->compositeAt(0, 0, dst.bitmap(), true);
        EXPECT_EQ(dgt::bytes_of(dst), c.bytes) << c.type;
        EXPECT_EQ(palette, original) << c.type;
    }
}

// Damaged streams: every read stays inside the block, a span crossing a row end
// is passed over with its index bytes, and the stream ends at whatever comes
// first of the end marker, the end of the block and the end of the picture.
TEST(SpanPainting, DamagedStreamsStayInsideTheirBlock) {
    // The picture is 3 x 2. In the first case a gap of 2 leads to the last pixel of row 0, where a
    // span of 2 does not fit; it is passed over with its index word and the position moves on to
    // 4, where the next span paints 3. In the last case the gaps 1 and 2 add up across the empty
    // span, so 6 and 7 land on pixels 3 and 4.
    const uint16_t E = 0xFFFF;
    struct Case {
        const char* what;
        std::vector<uint16_t> words;
        std::vector<uint8_t> expected;  // 3 x 2 grey destination, 200 where unpainted
    };
    const uint8_t _ = 200;
    const Case cases[] = {
        {"a span crossing a row end is skipped", {0, 1, 2, 2, 0x0201, 0, 1, 0x0003, E}, {_, _, _, _, 3, _}},
        {"a span longer than the rest of the block", {0, 1, 0, 40, 0x0101}, {_, _, _, _, _, _}},
        {"no end marker", {0, 1, 1, 1, 0x0009}, {_, 9, _, _, _, _}},
        {"a span length of 0xFFFF ends", {0, 1, 0, E, 0x0101, 0x0101}, {_, _, _, _, _, _}},
        {"a gap past the picture", {0, 1, 60000, 1, 0x0005, 0, 1, 0x0006, E}, {_, _, _, _, _, _}},
        {"the header alone", {0, 1}, {_, _, _, _, _, _}},
        {"an empty block", {}, {_, _, _, _, _, _}},
        {"a span of 0 then a span", {0, 1, 1, 0, 2, 2, 0x0706, E}, {_, _, _, 6, 7, _}},
    };
    for (const Case& c : cases) {
        for (int odd = 0; odd < 2; ++odd) {  // also with a stray last byte
            const size_t bytes = c.words.size() * 2 + size_t(odd);
            // The allocation is exactly as long as the stream, so that a tool such as
            // AddressSanitizer can catch a read past it. An empty stream still gets one byte, but
            // its record says 0. The block is declared before the image built on it and so
            // outlives it.
            std::unique_ptr<uint8_t[]> block(new uint8_t[bytes ? bytes : 1]);
            if (!c.words.empty()) std::memcpy(block.get(), c.words.data(), c.words.size() * 2);
            // Half a word at the end must not count as one: the expected pixels are the same with
            // and without it.
            if (odd) block[bytes - 1] = 0xFF;
            DGImage spans(DG_RUNS_OTHER, block.get(), 3, 2);
            // The constructor is given a pointer but no length, so the size that bounds the
            // painter's reads has to be set by hand.
            spans.record().size_bytes = int64_t(bytes);
            DGImage dst(DG_GREY8, nullptr, 3, 2);
            std::memset(dst.record().data, _, 6);
            spans.compositeAt(0, 0, dst.bitmap());
            EXPECT_EQ(dgt::bytes_of(dst), c.expected) << c.what << (odd ? " (odd size)" : "");
        }
    }
}

// No palette is set here. Grey destinations take the indices as they are, so 4 is painted and the
// gap stays 0, while a colour destination must keep every byte it had.
TEST(SpanPainting, WithoutAPaletteOnlyGreyIsPainted) {
    Spans s = encode_grey({4, 255}, 2, 1);
    DGImage grey(DG_GREY8, nullptr, 2, 1), rgba(DG_RGBA8, nullptr, 2, 1);
    s.image->compositeAt(0, 0, grey.bitmap());
    EXPECT_EQ(dgt::bytes_of(grey), (std::vector<uint8_t>{4, 0}));
    dgt::fill_premultiplied(rgba, 3);
    const std::vector<uint8_t> before = dgt::bytes_of(rgba);
    s.image->compositeAt(0, 0, rgba.bitmap());
    EXPECT_EQ(dgt::bytes_of(rgba), before);
}

// DG_RGBA8 -> DG_RUNS_FILL.
struct FillCase {
    std::unique_ptr<DGImage> runs;
    std::vector<uint32_t> words;
};

// The pixels are taken by non-const reference because the source image wants a writable pointer;
// callers that need the original picture pass a copy.
FillCase encode_rgba(std::vector<uint32_t>& pixels, int w, int h) {
    DGImage source(DG_RGBA8, pixels.data(), w, h);
    FillCase f;
    f.runs = std::make_unique<DGImage>(DG_RUNS_FILL, nullptr, w, h);
    source.convert(*f.runs);
    f.words = words32(*f.runs);
    return f;
}

// The block starts with a byte offset for each row and one for the colour table, then holds the
// runs, each an index in the low half and a length in the high half. The table is a count followed
// by the colours, and the count includes index 0, which has no stored colour. In the 3 x 2 case
// the offsets 12, 20 and 32 are words 3, 5 and 8: two runs, three runs, then the count 3 with blue
// and red.
TEST(FillEncoding, RunsAndColourTable) {
    using W = std::vector<uint32_t>;
    // The last two both have alpha 0 but are different words, so they share index 0 and yet break
    // a run: clear, clear, stray, clear gives lengths 2, 1 and 1.
    const uint32_t red = 0xFF0000FFu, blue = 0xFFFF0000u, clear = 0, stray = 0x00000010u;
    struct Case {
        const char* what;
        int w, h;
        W pixels;
        W expected;  // the whole block
    };
    W long_row(70000, red);
    const Case cases[] = {
        {"70000 equal pixels: runs of 65535 and 4465", 70000, 1, long_row,
         {8, 16, 1u | (65535u << 16), 1u | (4465u << 16), 2, red}},
        {"alpha 0 is index 0, a run per distinct word", 4, 1, {clear, clear, stray, clear},
         {8, 20, 2u << 16, 1u << 16, 1u << 16, 1}},
        {"indices in the order colours first appear, shared by rows", 3, 2, {blue, red, red, red, blue, clear},
         {12, 20, 32, 1u | (1u << 16), 2u | (2u << 16), 2u | (1u << 16), 1u | (1u << 16), 1u << 16, 3, blue, red}},
        {"an empty picture", 0, 0, {}, {4, 1}},
    };
    for (const Case& c : cases) {
        W pixels = c.pixels;
        FillCase f = encode_rgba(pixels, c.w, c.h);
        EXPECT_EQ(f.words, c.expected) << c.what;
        EXPECT_EQ(f.runs->record().size_bytes, int64_t(c.expected.size()) * 4) << c.what;
    }
}

TEST(FillEncoding, DrawingTheEncodingGivesThePictureBack) {
    dgt::Bytes rnd(9);
    for (int trial = 0; trial < 30; ++trial) {
        const int w = 1 + rnd.below(60), h = 1 + rnd.below(30);
        std::vector<uint32_t> pixels(size_t(w) * h);
        for (size_t i = 0; i < pixels.size();) {
            // About a quarter of the runs have alpha 0 with leftover colour bits; the others are
            // opaque, from at most 50 colours, so that colours return in later runs and rows.
            const uint32_t c = rnd.below(4) == 0 ? (rnd.next() & 0x00FFFFFFu) : 0xFF000000u | rnd.below(50);
            for (int n = 1 + rnd.below(9); n > 0 && i < pixels.size(); --n) pixels[i++] = c;
        }
        FillCase f = encode_rgba(pixels, w, h);
        DGImage back(DG_RGBA8, nullptr, w, h);
        f.runs->drawAt(0, 0, back.bitmap());
        // Done after encoding, so that the encoder sees the stray colour bits. Index 0 keeps no
        // colour, and such pixels can only come back as 0.
        for (uint32_t& p : pixels)
            if ((p >> 24) == 0) p = 0;  // alpha 0 is transparent
        std::vector<uint32_t> got(pixels.size());
        std::memcpy(got.data(), back.record().data, got.size() * 4);
        ASSERT_EQ(got, pixels) << trial;
    }
}

// Indices are 16 bits wide and index 0 is taken by transparency, so 65534 colours make a count of
// 65535, the largest accepted.
TEST(FillEncoding, MoreColoursThanTheTableHoldsFail) {
    // 65534 colours fit (N = 65535); one more fails and keeps the old block.
    for (const int colours : {65534, 65535}) {
        std::vector<uint32_t> pixels(static_cast<size_t>(colours));
        // Every pixel has a colour of its own, so every run has length 1 and the row has as many
        // runs as colours. The number stays below the alpha byte.
        for (int i = 0; i < colours; ++i) pixels[size_t(i)] = 0xFF000000u | static_cast<uint32_t>(i);
        DGImage source(DG_RGBA8, pixels.data(), colours, 1);
        DGImage runs(DG_RUNS_FILL, nullptr, colours, 1);
        uint8_t* before = runs.record().data;
        testing::internal::CaptureStderr();
        const int converted = source.convert(runs);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(converted != 0, colours == 65534);
        if (colours == 65534) {
            const std::vector<uint32_t> w = words32(runs);
            // Two offsets, one run for each colour, the count and the colours. The count therefore
            // stands at word 2 + 65534, and the word before it is the last run, with index 65534
            // and length 1.
            ASSERT_EQ(w.size(), size_t(2 + colours + 1 + colours));
            EXPECT_EQ(w[size_t(2 + colours)], 65535u);
            EXPECT_EQ(w[size_t(2 + colours - 1)], 65534u | (1u << 16));
        } else {
            EXPECT_EQ(runs.record().data, before);
            EXPECT_EQ(runs.record().size_bytes, 0);
        }
    }
}

// Checks relative order only: other registrations may stand between the expected ones, but each
// pair must be found at or after the place of the one before it.
TEST(SpanRegistrations, PresentInTheirOrder) {
    const int expected[][2] = {
        // (source, destination)
        {DG_RUNS_LINE, DG_RGBA8},    {DG_RUNS_LINE, DG_BGRA8},    {DG_RUNS_FILL, DG_RGBA8},
        {DG_RUNS_FILL, DG_BGRA8},    {DG_RGBA8, DG_RUNS_FILL},    {DG_GREY8, DG_RUNS_OTHER},
        {DG_RUNS_OTHER, DG_RGBA8},   {DG_RUNS_OTHER, DG_RGB8},    {DG_RUNS_OTHER, DG_GREY8},
        {DG_RUNS_OTHER, DG_BGRA8},   {DG_RUNS_OTHER, DG_BGR8},    {DG_RUNS_OTHER, DG_RGB555_LOW},
        {DG_RUNS_OTHER, DG_RGB555},  {DG_RUNS_OTHER, DG_RGB565_5}, {DG_RUNS_OTHER, DG_RGB16_MASKED},
        {DG_RUNS_OTHER, DG_ABGR8_ALT},
    };
    const std::vector<const DGOpRegistration*> all = dg_start_up_registrations();
    // Carried from one pair to the next and not set back, which is what makes the search depend on
    // the order.
    size_t at = 0;
    for (const auto& e : expected) {
        while (at < all.size() && !(all[at]->source_type() == e[0] && all[at]->destination_type() == e[1] &&
                                    all[at]->variant() == 0))
            ++at;
        // Has to stop the test when nothing is found, because the next line reads all[at].
        ASSERT_LT(at, all.size()) << e[0] << " -> " << e[1];
        // The lookup takes the destination before the source, the reverse of the table above. It
        // must return the very registration found in the list, not merely one for the same pair of
        // types.
        EXPECT_EQ(dg_op_registration(0, e[1], e[0]), all[at]) << e[0] << " -> " << e[1];
    }
}

}  // namespace

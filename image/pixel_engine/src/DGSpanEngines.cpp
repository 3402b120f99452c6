// The span painters of DG_RUNS_OTHER images (compositeAt, over and cover, into
// ten destination types) and the registration of the span-format engines.
//
// A painter walks the stream once, gaps costing one addition, and paints only
// visible pixels through the image's palette, which the palette hook brings into
// the destination's byte order for the call. Spans are clipped to the area the
// operation placed (the destination's clip rectangle), spans that cross a row end
// are passed over with their index bytes, and every read is bounded by the block.
#include <algorithm>
#include <cstring>
#include <new>

#include "DGDitherPack.h"
#include "DGPixelEngine.h"
#include "DGRegistry.h"
#include "DGRunLength.h"
#include "DGSpan.h"
#include "DGTables.h"

namespace {

inline uint32_t swap_red_blue(uint32_t w) { return (w & 0xFF00FF00u) | ((w & 0xFFu) << 16) | ((w >> 16) & 0xFFu); }

inline uint8_t byte_of(uint32_t w, int k) { return static_cast<uint8_t>(w >> (8 * k)); }

// Per-destination pixel rules for a span index i and its palette word w. Each
// writes one pixel at p; `cover` is the cover mode, otherwise over.

// Four bytes; the alpha of the over rule is byte A of the word.
template <int A>
struct FourBytes {
    static constexpr int kBytes = 4;
    static constexpr bool kPalette = true;
    const uint8_t* product;
    void put(uint8_t* p, uint32_t w, uint8_t, bool cover, int, int) const {
        if (cover) return dg_runs::store32(p, w);
        const uint8_t* T = product + (static_cast<uint32_t>(byte_of(w, A)) << 8);
        for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(byte_of(w, k) + T[p[k]]);
    }
};

struct ThreeBytes {
    static constexpr int kBytes = 3;
    static constexpr bool kPalette = true;
    const uint8_t* product;
    void put(uint8_t* p, uint32_t w, uint8_t, bool cover, int, int) const {
        if (cover) {
            for (int k = 0; k < 3; ++k) p[k] = byte_of(w, k);
            return;
        }
        const uint8_t* T = product + (static_cast<uint32_t>(byte_of(w, 3)) << 8);
        for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(byte_of(w, k) + T[p[k]]);
    }
};

struct GreyIndex {
    static constexpr int kBytes = 1;
    static constexpr bool kPalette = false;
    void put(uint8_t* p, uint32_t, uint8_t index, bool, int, int) const { *p = index; }
};

// 16-bit destinations: the ordered dither of R, G, B (bytes 0 to 2), after the
// over rule on the widened destination.
template <class Pack>
struct Dithered {
    static constexpr int kBytes = 2;
    static constexpr bool kPalette = true;
    const uint8_t* product;
    const uint32_t* dither;
    Pack pack;
    void put(uint8_t* p, uint32_t w, uint8_t, bool cover, int row_phase, int column_phase) const {
        uint32_t r = byte_of(w, 0), g = byte_of(w, 1), b = byte_of(w, 2);
        if (!cover) {
            uint32_t dr, dg, db;
            pack.widen(static_cast<uint32_t>(p[0] | (p[1] << 8)), dr, dg, db);
            const uint8_t* T = product + (static_cast<uint32_t>(byte_of(w, 3)) << 8);
            r += T[dr & 255];
            g += T[dg & 255];
            b += T[db & 255];
        }
        const uint32_t v = pack.pack(dg_dither(dither, row_phase, column_phase, static_cast<int>(r)),
                                     dg_dither(dither, row_phase, column_phase + 1, static_cast<int>(g)),
                                     dg_dither(dither, row_phase, column_phase + 2, static_cast<int>(b)));
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
};

inline unsigned word16(const uint8_t* block, size_t word) {
    return block[2 * word] | (static_cast<unsigned>(block[2 * word + 1]) << 8);
}

// The painter of one destination type; Pixels gives the rule.
template <class Pixels>
class SpanPainter : public DGPixelEngine<DG_RUNS_OTHER> {
public:
    explicit SpanPainter(DGImage& image) : DGPixelEngine(image) {}

    void compositeAt(DGImageRecord& d) override { paint(d, false); }
    void compositeAtReplace(DGImageRecord& d) override { paint(d, true); }

protected:
    virtual Pixels pixels(const DGImageRecord& d) const = 0;

private:
    void paint(DGImageRecord& d, bool cover) {
        uint32_t* palette = image().palette();
        if (Pixels::kPalette && !palette) {
            not_handled_ = 1;  // nothing to paint with
            return;
        }
        if (Pixels::kPalette) palette_hook(palette, 1);
        walk(d, cover, palette);
        if (Pixels::kPalette) palette_hook(palette, 0);
    }

    void walk(DGImageRecord& d, bool cover, const uint32_t* palette) {
        const DGImageRecord& s = record_;
        const int W = s.width, H = s.height;
        const int ax0 = image().placement_x(), ay0 = image().placement_y();
        const int ax1 = std::min(ax0 + image().clipped_width(), W);
        const int ay1 = std::min(ay0 + image().clipped_height(), H);
        if (!s.data || !d.cursor || ax0 < 0 || ay0 < 0 || ax1 <= ax0 || ay1 <= ay0) return;
        const Pixels rule = pixels(d);
        // Rows are counted for the dither only where destination rows are
        // longer than the source's; otherwise the row phase stays 0.
        const bool track_rows = d.row_pixels != W;
        const int64_t total = int64_t(W) * H;
        const size_t words = static_cast<size_t>(std::max<int64_t>(s.size_bytes, 0)) / 2;
        const uint8_t* block = s.data;
        int column_phase = 0;
        int64_t P = 0;  // source pixels from the start of the picture
        size_t at = 2;  // after the words 0 and 1
        while (at < words) {
            const unsigned gap = word16(block, at++);
            if (gap == dg_span::kEnd) break;
            P += gap;
            if (P >= total || at >= words) break;
            const unsigned n = word16(block, at++);
            if (n == dg_span::kEnd) break;
            const size_t span_words = (n + 1) / 2;
            if (span_words > words - at) break;
            const uint8_t* indices = block + 2 * at;
            at += span_words;
            const int64_t row = P / W;
            const int x = static_cast<int>(P % W);
            if (row >= ay1) break;
            if (n > 0 && row >= ay0 && x + int64_t(n) <= W) {
                const int a = std::max(x, ax0), e = std::min(x + static_cast<int>(n), ax1);
                uint8_t* p = d.cursor + static_cast<intptr_t>(row - ay0) * d.bytes_per_row +
                             static_cast<intptr_t>(a - ax0) * Pixels::kBytes;
                const int row_phase = track_rows ? static_cast<int>((row - ay0) & 3) : 0;
                for (int c = a; c < e; ++c, p += Pixels::kBytes) {
                    const uint8_t i = indices[c - x];
                    rule.put(p, Pixels::kPalette ? palette[i] : 0u, i, cover, row_phase, column_phase);
                    column_phase = (column_phase + 3) & 3;
                }
            }
            P += n;
        }
    }
};

// One class per destination, with its palette hook.
class OpEngine_1024_1000 final : public SpanPainter<FourBytes<3>> {
public:
    using SpanPainter::SpanPainter;

protected:
    FourBytes<3> pixels(const DGImageRecord&) const override { return {dg_product_table()}; }
};

class OpEngine_1024_1003 final : public SpanPainter<ThreeBytes> {
public:
    using SpanPainter::SpanPainter;

protected:
    ThreeBytes pixels(const DGImageRecord&) const override { return {dg_product_table()}; }
};

class OpEngine_1024_1004 final : public SpanPainter<GreyIndex> {
public:
    using SpanPainter::SpanPainter;

protected:
    GreyIndex pixels(const DGImageRecord&) const override { return {}; }
};

class OpEngine_1024_1005 final : public SpanPainter<FourBytes<3>> {
public:
    using SpanPainter::SpanPainter;
    void palette_hook(uint32_t* palette, int) override {
        for (int i = 0; i < 256; ++i) palette[i] = swap_red_blue(palette[i]);
    }

protected:
    FourBytes<3> pixels(const DGImageRecord&) const override { return {dg_product_table()}; }
};

class OpEngine_1024_1019 final : public SpanPainter<ThreeBytes> {
public:
    using SpanPainter::SpanPainter;
    void palette_hook(uint32_t* palette, int) override {
        for (int i = 0; i < 256; ++i) palette[i] = swap_red_blue(palette[i]);
    }

protected:
    ThreeBytes pixels(const DGImageRecord&) const override { return {dg_product_table()}; }
};

template <int RS, int GS, int BS>
using FixedDithered = Dithered<dg_dither_pack::FixedPack<RS, GS, BS>>;

class OpEngine_1024_1020 final : public SpanPainter<FixedDithered<11, 6, 1>> {
public:
    using SpanPainter::SpanPainter;

protected:
    FixedDithered<11, 6, 1> pixels(const DGImageRecord&) const override {
        return {dg_product_table(), dg_dither_table(), {}};
    }
};

class OpEngine_1024_1021 final : public SpanPainter<FixedDithered<10, 5, 0>> {
public:
    using SpanPainter::SpanPainter;

protected:
    FixedDithered<10, 5, 0> pixels(const DGImageRecord&) const override {
        return {dg_product_table(), dg_dither_table(), {}};
    }
};

class OpEngine_1024_1022 final : public SpanPainter<FixedDithered<11, 6, 0>> {
public:
    using SpanPainter::SpanPainter;

protected:
    FixedDithered<11, 6, 0> pixels(const DGImageRecord&) const override {
        return {dg_product_table(), dg_dither_table(), {}};
    }
};

class OpEngine_1024_1023 final : public SpanPainter<Dithered<dg_dither_pack::MaskedPack>> {
public:
    using SpanPainter::SpanPainter;

protected:
    Dithered<dg_dither_pack::MaskedPack> pixels(const DGImageRecord& d) const override {
        return {dg_product_table(), dg_dither_table(), dg_dither_pack::MaskedPack(d)};
    }
};

class OpEngine_1024_1025 final : public SpanPainter<FourBytes<0>> {
public:
    using SpanPainter::SpanPainter;
    void palette_hook(uint32_t* palette, int) override {
        for (int i = 0; i < 256; ++i) palette[i] = __builtin_bswap32(palette[i]);
    }

protected:
    FourBytes<0> pixels(const DGImageRecord&) const override { return {dg_product_table()}; }
};

template <class Engine>
DGOpEngine* make(DGImage& image) {
    return new (std::nothrow) Engine(image);
}

}  // namespace

void dg_register_span_engines() {
    static const DGOpRegistration registrations[] = {
        {dg_span::make_fill_encoder, DG_RUNS_FILL, DG_RGBA8, 0},
        {dg_span::make_span_encoder, DG_RUNS_OTHER, DG_GREY8, 0},
        {make<OpEngine_1024_1000>, DG_RGBA8, DG_RUNS_OTHER, 0},
        {make<OpEngine_1024_1003>, DG_RGB8, DG_RUNS_OTHER, 0},
        {make<OpEngine_1024_1004>, DG_GREY8, DG_RUNS_OTHER, 0},
        {make<OpEngine_1024_1005>, DG_BGRA8, DG_RUNS_OTHER, 0},
        {make<OpEngine_1024_1019>, DG_BGR8, DG_RUNS_OTHER, 0},
        {make<OpEngine_1024_1020>, DG_RGB555_LOW, DG_RUNS_OTHER, 0},
        {make<OpEngine_1024_1021>, DG_RGB555, DG_RUNS_OTHER, 0},
        {make<OpEngine_1024_1022>, DG_RGB565_5, DG_RUNS_OTHER, 0},
        {make<OpEngine_1024_1023>, DG_RGB16_MASKED, DG_RUNS_OTHER, 0},
        {make<OpEngine_1024_1025>, DG_ABGR8_ALT, DG_RUNS_OTHER, 0},
    };
    for (const DGOpRegistration& r : registrations) register_op_engine(r);
}

// Operation engines of solid colours (DG_SOLID): the colour, converted once to
// the destination's order, fills or blends the clipped area; scaled drawing is
// placed drawing (every pixel of the area is the colour) and affine drawing
// fills the pixels whose source position lies inside the solid image.
#include <new>

#include "DGDirectEngines.h"
#include "DGDirectLoops.h"
#include "DGDitherPack.h"
#include "DGFormatEngines.h"
#include "DGPixelEngine.h"
#include "DGTables.h"

namespace dg_direct {

namespace {

// Calls fn(first, count) for each run of pixels of the row that the fetch keeps.
template <class Fetch, class Fn>
inline void for_runs(int n, const Fetch& f, Fn&& fn) {
    if constexpr (!may_skip<Fetch>()) {
        fn(0, n);
    } else {
        int j = 0;
        while (j < n) {
            while (j < n && !f(j)) ++j;
            const int first = j;
            while (j < n && f(j)) ++j;
            if (j > first) fn(first, j - first);
        }
    }
}

// The colour as a 4-byte destination pixel; blending uses the colour's alpha
// wherever the conversion put that byte.
struct Four {
    static constexpr int kBytes = 4;
    uint32_t word;
    void fill(uint8_t* d, int64_t n) const { dg_fill_words(d, n, word); }
    void blend(uint8_t* d, int n, const uint8_t* T) const {
        const uint8_t b0 = static_cast<uint8_t>(word), b1 = static_cast<uint8_t>(word >> 8),
                      b2 = static_cast<uint8_t>(word >> 16), b3 = static_cast<uint8_t>(word >> 24);
        for (int j = 0; j < n; ++j) {
            uint8_t* q = d + 4 * static_cast<intptr_t>(j);
            q[0] = static_cast<uint8_t>(b0 + T[q[0]]);
            q[1] = static_cast<uint8_t>(b1 + T[q[1]]);
            q[2] = static_cast<uint8_t>(b2 + T[q[2]]);
            q[3] = static_cast<uint8_t>(b3 + T[q[3]]);
        }
    }
};

// R, G, B: overlapping 32-bit words 3 bytes apart, the last pixel byte by byte.
struct Three {
    static constexpr int kBytes = 3;
    uint32_t word;  // R, G, B from the low byte
    void fill(uint8_t* d, int n) const {
        if (n <= 0) return;
        // Eight pixels (24 bytes) at a time, then overlapping words.
        uint8_t block[24];
        for (int k = 0; k < 24; ++k) block[k] = static_cast<uint8_t>(word >> (8 * (k % 3)));
        int j = 0;
        for (; j + 8 < n; j += 8) std::memcpy(d + 3 * static_cast<intptr_t>(j), block, sizeof block);
        for (; j + 1 < n; ++j) store32(d + 3 * static_cast<intptr_t>(j), word);
        uint8_t* q = d + 3 * static_cast<intptr_t>(n - 1);
        q[0] = static_cast<uint8_t>(word);
        q[1] = static_cast<uint8_t>(word >> 8);
        q[2] = static_cast<uint8_t>(word >> 16);
    }
    void blend(uint8_t* d, int n, const uint8_t* T) const {
        const uint8_t r = static_cast<uint8_t>(word), g = static_cast<uint8_t>(word >> 8),
                      b = static_cast<uint8_t>(word >> 16);
        for (int j = 0; j < n; ++j) {
            uint8_t* q = d + 3 * static_cast<intptr_t>(j);
            q[0] = static_cast<uint8_t>(r + T[q[0]]);
            q[1] = static_cast<uint8_t>(g + T[q[1]]);
            q[2] = static_cast<uint8_t>(b + T[q[2]]);
        }
    }
};

// The solid grey trunc(Lr[R] + Lg[G] + Lb[B]), without a rounding term.
struct Grey {
    static constexpr int kBytes = 1;
    uint8_t grey;
    void fill(uint8_t* d, int n) const {
        if (n > 0) std::memset(d, grey, static_cast<size_t>(n));
    }
    void blend(uint8_t* d, int n, const uint8_t* T) const {
        for (int j = 0; j < n; ++j) d[j] = static_cast<uint8_t>(T[d[j]] + grey);
    }
};

template <int DstType>
auto rule_for(uint32_t colour) {
    if constexpr (DstType == DG_RGBA8) return Four{colour};
    else if constexpr (DstType == DG_ABGR8_ALT) return Four{reverse_bytes(colour)};
    else if constexpr (DstType == DG_BGRA8) return Four{swap_red_blue(colour)};
    else if constexpr (DstType == DG_RGB8) return Three{colour & 0xFFFFFFu};
    else {
        static_assert(DstType == DG_GREY8);
        return Grey{static_cast<uint8_t>(
            dg_plain_grey(dg_luma_tables(), colour & 255, (colour >> 8) & 255, (colour >> 16) & 255))};
    }
}

// DG_SOLID into a byte-addressed type. CompositeAffine: the engine blends affine
// areas too (the 4-byte types).
template <int DstType, bool CompositeAffine>
class SolidEngine : public DGPixelEngine<DG_SOLID> {
public:
    explicit SolidEngine(DGImage& image)
        : DGPixelEngine<DG_SOLID>(image), rule_(rule_for<DstType>(colour_)), alpha_(colour_ >> 24) {}

    void drawAt(DGImageRecord& dst) override {
        if (!writable(dst)) return decline();
        if constexpr (kBytes == 4) {
            // Each row filled (no reads); adjoining rows as one block.
            const int cw = image().clipped_width(), ch = image().clipped_height();
            if (cw <= 0 || ch <= 0) return;
            if (dst.bytes_per_row == int64_t(cw) * 4) return rule_.fill(dst.cursor, int64_t(cw) * ch);
            return area(dst, [this](uint8_t* d, int n) { rule_.fill(d, n); });
        }
        // The first row filled, the others copied from it.
        const uint8_t* first = dst.cursor;
        const size_t bytes = static_cast<size_t>(image().clipped_width()) * kBytes;
        area(dst, [this, first, bytes](uint8_t* d, int n) {
            if (d == first) rule_.fill(d, n);
            else std::memcpy(d, first, bytes);
        });
    }
    void drawIn(DGImageRecord& dst, double, double, double, double) override { drawAt(dst); }
    void drawAffine(DGImageRecord& dst, double x0, double y0, double x1, double y1, double x2,
                    double y2) override {
        if (!writable(dst)) return decline();
        const double p[6] = {x0, y0, x1, y1, x2, y2};
        affine_runs(dst, p, [this](uint8_t* d, int n) { rule_.fill(d, n); });
    }
    void compositeAt(DGImageRecord& dst) override {
        if (!writable(dst)) return decline();
        if (alpha_ == 0) return;
        if (alpha_ == 255) return drawAt(dst);
        const uint8_t* T = dg_product_table() + (alpha_ << 8);
        area(dst, [this, T](uint8_t* d, int n) { rule_.blend(d, n, T); });
    }
    void compositeIn(DGImageRecord& dst, double, double, double, double) override { compositeAt(dst); }
    void compositeAffine(DGImageRecord& dst, double x0, double y0, double x1, double y1, double x2,
                         double y2) override {
        if constexpr (!CompositeAffine) {
            DGOpEngine::compositeAffine(dst, x0, y0, x1, y1, x2, y2);
        } else {
            if (!writable(dst)) return decline();
            if (alpha_ == 0) return;
            if (alpha_ == 255) return drawAffine(dst, x0, y0, x1, y1, x2, y2);
            const uint8_t* T = dg_product_table() + (alpha_ << 8);
            const double p[6] = {x0, y0, x1, y1, x2, y2};
            affine_runs(dst, p, [this, T](uint8_t* d, int n) { rule_.blend(d, n, T); });
        }
    }
    void compositeAtReplace(DGImageRecord& dst) override {
        if (!writable(dst)) return decline();
        if (alpha_ != 0) drawAt(dst);
    }
    void compositeInReplace(DGImageRecord& dst, double, double, double, double) override {
        compositeAtReplace(dst);
    }
    void compositeAffineReplace(DGImageRecord& dst, double x0, double y0, double x1, double y1, double x2,
                                double y2) override {
        if (!writable(dst)) return decline();
        if (alpha_ != 0) drawAffine(dst, x0, y0, x1, y1, x2, y2);
    }

private:
    static constexpr int kBytes = decltype(rule_for<DstType>(0))::kBytes;

    void decline() { not_handled_ = 1; }

    template <class Fn>
    void area(DGImageRecord& dst, Fn&& fn) {
        const int cw = image().clipped_width(), ch = image().clipped_height();
        uint8_t* d = dst.cursor;
        for (int i = 0; i < ch; ++i, d += dst.bytes_per_row) fn(d, cw);
    }

    // The area when every corner maps inside, else the runs of each row whose
    // source positions lie inside the solid image.
    template <class Fn>
    void affine_runs(DGImageRecord& dst, const double* p, Fn&& fn) {
        static const uint8_t any = 0;
        solid_affine(*this, dst, p, &any, [&](int, uint8_t* d, int n, const auto& f) {
            for_runs(n, f, [&](int first, int count) { fn(d + static_cast<intptr_t>(first) * kBytes, count); });
        });
    }

    decltype(rule_for<DstType>(0)) rule_;
    uint32_t alpha_;
};

// drawAt of a solid colour into a 16-bit type, dithered with the scaled dither
// table. A row's pixels repeat every four columns and rows every four rows.
template <class Pack>
class SolidDitherEngine : public DGPixelEngine<DG_SOLID> {
public:
    explicit SolidDitherEngine(DGImage& image) : DGPixelEngine<DG_SOLID>(image) {}

    void drawAt(DGImageRecord& dst) override {
        if (!writable(dst)) {
            not_handled_ = 1;
            return;
        }
        Pack pack = make_pack(dst);
        const uint32_t* table = dg_scaled_dither_table();
        const uint32_t r = colour_ & 255, g = (colour_ >> 8) & 255, b = (colour_ >> 16) & 255;
        const int cw = image().clipped_width(), ch = image().clipped_height();
        const size_t row_bytes = 2 * static_cast<size_t>(cw);
        uint8_t* d = dst.cursor;
        for (int i = 0; i < ch; ++i, d += dst.bytes_per_row) {
            if (i >= 4) {
                std::memcpy(d, d - 4 * static_cast<intptr_t>(dst.bytes_per_row), row_bytes);
                continue;
            }
            const dg_dither_pack::RowBlocks blocks(table, dst.y_start + i);
            // Column phase of pixel j: (x_start - j) mod 4.
            uint8_t pattern[8];
            for (int k = 0; k < 4; ++k) {
                const uint32_t w = blocks.pixel(pack, (dst.x_start - k) & 3, r, g, b);
                pattern[2 * k] = static_cast<uint8_t>(w);
                pattern[2 * k + 1] = static_cast<uint8_t>(w >> 8);
            }
            size_t at = 0;
            for (; at + 8 <= row_bytes; at += 8) std::memcpy(d + at, pattern, 8);
            std::memcpy(d + at, pattern, row_bytes - at);
        }
    }

private:
    static Pack make_pack(const DGImageRecord& dst) {
        if constexpr (std::is_same_v<Pack, dg_dither_pack::MaskedPack>) return Pack(dst);
        else return Pack{};
    }
};

template <class E>
DGOpEngine* make(DGImage& source) {
    return new (std::nothrow) E(source);
}

}  // namespace

DGOpEngine* make_solid_rgba8(DGImage& s) { return make<SolidEngine<DG_RGBA8, true>>(s); }
DGOpEngine* make_solid_abgr8_alt(DGImage& s) { return make<SolidEngine<DG_ABGR8_ALT, true>>(s); }
DGOpEngine* make_solid_bgra8(DGImage& s) { return make<SolidEngine<DG_BGRA8, true>>(s); }
DGOpEngine* make_solid_rgb8(DGImage& s) { return make<SolidEngine<DG_RGB8, false>>(s); }
DGOpEngine* make_solid_grey8(DGImage& s) { return make<SolidEngine<DG_GREY8, false>>(s); }
DGOpEngine* make_solid_rgb16_masked(DGImage& s) { return make<SolidDitherEngine<dg_dither_pack::MaskedPack>>(s); }
DGOpEngine* make_solid_rgb565_5(DGImage& s) { return make<SolidDitherEngine<dg_dither_pack::FixedPack<11, 6, 0>>>(s); }
DGOpEngine* make_solid_rgb555(DGImage& s) { return make<SolidDitherEngine<dg_dither_pack::FixedPack<10, 5, 0>>>(s); }
DGOpEngine* make_solid_rgb555_low(DGImage& s) { return make<SolidDitherEngine<dg_dither_pack::FixedPack<11, 6, 1>>>(s); }

}  // namespace dg_direct

// The format operation engines of DG_RGBA8 and DG_GREY8 sources, and their
// registrations in table order (a later registration of a key replaces an
// earlier one, so the order is fixed here).
#include "DGFormatEngines.h"

#include <cstring>
#include <new>

#include "DGRegistry.h"

#include "DGSimdLoops.h"
#include "SimdLevel.h"

using namespace dg_format;
using dg_loops::PixelWriter;
using dg_loops::DitherWriter;

namespace dg_format {

// Built on the first call and then kept for the life of the program, so callers may hold the
// pointer. C++11 initialises a function-local static once even when several threads arrive
// together.
const uint32_t* grey_abgr_table() {
    struct Table {
        uint32_t t[256];
        Table() {
            // Grey 0x40 gives 0x404040FF; stored little-endian, the bytes read FF 40 40 40, so
            // alpha comes first in memory.
            for (uint32_t g = 0; g < 256; ++g) t[g] = 0xFFu | (g << 8) | (g << 16) | (g << 24);
        }
    };
    static const Table table;
    return table.t;
}

}  // namespace dg_format

namespace {

// ---- DG_RGBA8 over DG_RGBA8, a row at a time -------------------------------------------------

inline uint32_t swap_red_blue_word(uint32_t w) { return (w & 0xFF00FF00u) | ((w & 0xFFu) << 16) | ((w >> 16) & 0xFFu); }

// s + over_table[A][d] per byte; alpha-0 pixels leave d and alpha-255 ones copy s.
template <bool Swap>
void over_row(uint8_t* d, const uint8_t* s, int n) {
    // i counts the pixels already finished. The vector loops return how many they handled, and the
    // scalar loop below takes what is left, so any n works, including 0.
    int i = 0;
#if defined(__x86_64__)
    const SimdLevel level = simd_level();
    // The levels are compared as an ordered scale: a machine with AVX2 also passes the SSE2 test
    // below, which then shortens the remainder left for the scalar loop.
    if (level >= SimdLevel::AVX2) i = dg_simd::over_row_rgba8_avx2(d, s, n, Swap);
    // Both pointers move on by 4 bytes per finished pixel and the count shrinks to match. The
    // result counts from this new start, hence += and not =.
    if (level >= SimdLevel::SSE2) i += dg_simd::over_row_rgba8_sse2(d + 4 * i, s + 4 * i, n - i, Swap);
#endif
    for (; i < n; ++i) {
        uint32_t w;
        // memcpy reads the pixel without requiring 4-byte alignment of the row.
        std::memcpy(&w, s + 4 * i, 4);
        uint8_t* q = d + 4 * i;
        // On a little-endian word the fourth byte, alpha, is the top one. The red and blue swap
        // leaves that byte alone, so a stays valid after it.
        const uint32_t a = w >> 24;
        // This skip matters when a clear pixel still carries colour bytes: the formula below would
        // add them to the destination.
        if (a == 0) continue;
        if constexpr (Swap) w = swap_red_blue_word(w);
        if (a == 255) {
            std::memcpy(q, &w, 4);
            continue;
        }
        // With a = 128, s = 100 and d = 200, over_product gives 200 - 100 = 100 and the byte
        // becomes 200. The sum fits a byte as long as the source is premultiplied (s no larger
        // than a), because the second term is at most 255 - a; the cast would wrap a larger sum.
        for (int c = 0; c < 4; ++c) q[c] = static_cast<uint8_t>(((w >> (8 * c)) & 255u) + over_product(a, q[c]));
    }
}

// Nearest samples of a DG_RGBA8 source over a DG_RGBA8 destination through
// the vector row over.
void over_affine(DGOpEngine& e, DGImageRecord& d, const double* p) {
    // No swap is asked for, since both sides hold R, G, B, A. over_row gets plain runs of 4-byte
    // source samples and needs to know nothing of the transform p.
    dg_loops::affine_gathered<4>(e, d, p, [](uint8_t* dp, const uint8_t* sp, int n) { over_row<false>(dp, sp, n); });
}

// Rows copied as blocks.
void copy_rows(DGOpEngine& e, DGImageRecord& d, int bytes_per_pixel) {
    const DGImageRecord& s = e.source_record();
    const int cw = e.image().clipped_width(), ch = e.image().clipped_height();
    // An empty clip or a missing pixel pointer on either side means there is nothing to do. It
    // returns without setting not_handled_, so the call still counts as handled.
    if (cw <= 0 || ch <= 0 || !s.cursor || !d.cursor) return;
    const uint8_t* sp = s.cursor;
    uint8_t* dp = d.cursor;
    // Each side advances by its own bytes_per_row, which may differ from the other's and from the
    // copied width; that is why the block is not copied in one go. memcpy also requires that the
    // two rows do not overlap.
    for (int j = 0; j < ch; ++j, sp += s.bytes_per_row, dp += d.bytes_per_row)
        std::memcpy(dp, sp, static_cast<size_t>(cw) * bytes_per_pixel);
}

// ---- Engines of DG_RGBA8 sources ---------------------------------------------------------------


class OpEngine_1000_1020 final : public FormatEngine<OpEngine_1000_1020, DG_RGBA8, kAllNine> {
public:
    explicit OpEngine_1000_1020(DGImage& image) : FormatEngine(image) {}
    // FormatEngine calls writer(d) through self() once per operation, before the loop starts, so
    // the dither writer is set up for the destination at hand.
    auto writer(const DGImageRecord& d) const {
        return DitherWriter<dg_dither_pack::FixedPack<11, 6, 1>>({}, d);
    }
};

class OpEngine_1000_1021 final : public FormatEngine<OpEngine_1000_1021, DG_RGBA8, kAllNine> {
public:
    explicit OpEngine_1000_1021(DGImage& image) : FormatEngine(image) {}
    // Differs from OpEngine_1000_1020 only in the pack parameters, each lower by one; slots and
    // dithering are the same.
    auto writer(const DGImageRecord& d) const {
        return DitherWriter<dg_dither_pack::FixedPack<10, 5, 0>>({}, d);
    }
};

class OpEngine_1000_1023 final : public FormatEngine<OpEngine_1000_1023, DG_RGBA8, kAllNine> {
public:
    explicit OpEngine_1000_1023(DGImage& image) : FormatEngine(image) {}
    auto writer(const DGImageRecord& d) const {
        // The packer is built from the destination record on every call, unlike the FixedPack
        // engines whose layout is fixed at compile time. Nothing about d is kept in the engine
        // between calls.
        return DitherWriter<dg_dither_pack::MaskedPack>(dg_dither_pack::MaskedPack(d), d);
    }
};

// Handles the three draw slots and the placed and scaled over; the affine over and the three cover
// slots set not_handled_.
class OpEngine_1000_1019 final : public FormatEngine<OpEngine_1000_1019, DG_RGBA8, kPlacedAndScaled> {
public:
    explicit OpEngine_1000_1019(DGImage& image) : FormatEngine(image) {}
    // The indices say where source R, G and B land: <2, 1, 0> puts R in the third byte and B in
    // the first. Source alpha is not stored.
    auto writer(const DGImageRecord&) const { return PixelWriter<RgbaToRgb<2, 1, 0>, 3>{{dg_product_table()}}; }
};

class OpEngine_1000_1003 final : public FormatEngine<OpEngine_1000_1003, DG_RGBA8, kPlacedAndScaled> {
public:
    explicit OpEngine_1000_1003(DGImage& image) : FormatEngine(image) {}
    auto writer(const DGImageRecord&) const { return PixelWriter<RgbaToRgb<0, 1, 2>, 3>{{dg_product_table()}}; }
    // Replaces the per-pixel over of the writer with the row function, which has a vector path.
    // The writer still serves the draw slots.
    void compositeAt(DGImageRecord& d) override {
        over_rows(d, [](uint8_t* dp, const uint8_t* sp, int n) { dg_over_row_rgba8_rgb8(dp, sp, n); });
    }
    void compositeIn(DGImageRecord& d, double x, double y, double w, double h) override {
        dg_loops::scaled_gathered<4>(*this, d, x, y, w, h,
                                     [](uint8_t* dp, const uint8_t* sp, int n) { dg_over_row_rgba8_rgb8(dp, sp, n); });
    }
};

class OpEngine_1000_1004 final : public FormatEngine<OpEngine_1000_1004, DG_RGBA8, kPlacedAndScaled> {
public:
    explicit OpEngine_1000_1004(DGImage& image) : FormatEngine(image) {}
    auto writer(const DGImageRecord&) const {
        // The rule reduces the source colour to grey first and then lays that one byte over the
        // destination, so alpha is applied once and not per channel.
        return PixelWriter<RgbaToGrey, 1>{{dg_product_table(), &dg_luma_tables()}};
    }
};

constexpr unsigned kRgbaSelf = kAllNine;

// Plain copies and overs bypass the writer for row functions; the writer remains in use for the
// scaled and affine draws and for the three cover slots.
class OpEngine_1000_1000 final : public FormatEngine<OpEngine_1000_1000, DG_RGBA8, kRgbaSelf> {
public:
    explicit OpEngine_1000_1000(DGImage& image) : FormatEngine(image) {}
    auto writer(const DGImageRecord&) const { return PixelWriter<RgbaToRgba, 4>{{dg_product_table()}}; }

    // All four bytes are copied, so the destination takes the source alpha too.
    void drawAt(DGImageRecord& d) override { copy_rows(*this, d, 4); }
    void compositeAt(DGImageRecord& d) override {
        over_rows(d, [](uint8_t* dp, const uint8_t* sp, int n) { dg_over_row_rgba8(dp, sp, n, false); });
    }
    void compositeIn(DGImageRecord& d, double x, double y, double w, double h) override {
        dg_loops::scaled_gathered<4>(*this, d, x, y, w, h,
                                     [](uint8_t* dp, const uint8_t* sp, int n) { dg_over_row_rgba8(dp, sp, n, false); });
    }
    void compositeAffine(DGImageRecord& d, double x0, double y0, double x1, double y1, double x2,
                         double y2) override {
        const double p[6] = {x0, y0, x1, y1, x2, y2};
        over_affine(*this, d, p);
    }
    void drawTransformed(DGImageRecord& d, const Matrix33& m) override { dg_loops::projective<false>(*this, d, m); }
    // Byte 3 of each source pixel, its alpha, supplies the matte.
    void matteAt(DGImageRecord& d, int keep) override { dg_matte_8(record_, 3, d, keep != 0); }
    void reduceBy(DGImageRecord& d, int k, int first) override {
        // A false result means nothing was written, so raising not_handled_ leaves the destination
        // intact for another way of doing the reduction.
        if (!dg_reduce_rgba8(image(), d, k, first)) not_handled_ = 1;
    }
};

// Smooth drawing when the destination asks for it, nearest samples otherwise.
class OpEngine_1000_1000_Smooth final
    : public FormatEngine<OpEngine_1000_1000_Smooth, DG_RGBA8, kDrawAffine | kOverAffine> {
public:
    // Only the affine slots, the projective draw and the matte do work here; placed and scaled
    // drawing, and every cover slot, set not_handled_.
    explicit OpEngine_1000_1000_Smooth(DGImage& image) : FormatEngine(image) {}
    auto writer(const DGImageRecord&) const { return PixelWriter<RgbaToRgba, 4>{{dg_product_table()}}; }

    void drawAffine(DGImageRecord& d, double x0, double y0, double x1, double y1, double x2, double y2) override {
        const double p[6] = {x0, y0, x1, y1, x2, y2};
        // The flag is read from the destination on each call, so one engine can serve both kinds
        // of sampling.
        if (d.flags & DG_FILTERED) dg_loops::smooth_affine<4, false>(*this, d, p);
        else dg_loops::affine<dg_loops::kDraw, 4>(*this, d, p, writer(d));
    }
    void compositeAffine(DGImageRecord& d, double x0, double y0, double x1, double y1, double x2,
                         double y2) override {
        const double p[6] = {x0, y0, x1, y1, x2, y2};
        if (d.flags & DG_FILTERED) dg_loops::smooth_affine<4, true>(*this, d, p);
        else over_affine(*this, d, p);
    }
    void drawTransformed(DGImageRecord& d, const Matrix33& m) override {
        if (d.flags & DG_FILTERED) dg_loops::projective<true>(*this, d, m);
        else dg_loops::projective<false>(*this, d, m);
    }
    void matteAt(DGImageRecord& d, int keep) override { dg_matte_8(record_, 3, d, keep != 0); }
};

// ---- Engines of DG_GREY8 sources -------------------------------------------------------------

constexpr unsigned kGreyDraw = kDrawAt | kDrawIn | kDrawAffine;

// The grey rules offer draw alone, because the source has no alpha to blend by. FormatEngine drops
// the loops of slots outside the mask with if constexpr, so the over and cover bits must stay out.
class OpEngine_1004_1002 final : public FormatEngine<OpEngine_1004_1002, DG_GREY8, kGreyDraw> {
public:
    explicit OpEngine_1004_1002(DGImage& image) : FormatEngine(image) {}
    auto writer(const DGImageRecord&) const { return PixelWriter<GreyToWord, 4>{{grey_abgr_table()}}; }
    // A grey pixel is a single byte, so the matte value is byte 0, the grey itself.
    void matteAt(DGImageRecord& d, int keep) override { dg_matte_8(record_, 0, d, keep != 0); }
};

// kDrawAffine is absent from the mask, so an affine draw into three-byte pixels sets not_handled_.
class OpEngine_1004_1003 final : public FormatEngine<OpEngine_1004_1003, DG_GREY8, kDrawAt | kDrawIn> {
public:
    explicit OpEngine_1004_1003(DGImage& image) : FormatEngine(image) {}
    auto writer(const DGImageRecord&) const { return PixelWriter<GreyToRgb, 3>{}; }
};

class OpEngine_1004_1000 final : public FormatEngine<OpEngine_1004_1000, DG_GREY8, kGreyDraw> {
public:
    explicit OpEngine_1004_1000(DGImage& image) : FormatEngine(image) {}
    auto writer(const DGImageRecord&) const { return PixelWriter<GreyToWord, 4>{{dg_grey_table()}}; }
    void matteAt(DGImageRecord& d, int keep) override { dg_matte_8(record_, 0, d, keep != 0); }
};

// The words are the same in both layouts (R = G = B).
class OpEngine_1004_1005 final : public FormatEngine<OpEngine_1004_1005, DG_GREY8, kGreyDraw> {
public:
    explicit OpEngine_1004_1005(DGImage& image) : FormatEngine(image) {}
    auto writer(const DGImageRecord&) const { return PixelWriter<GreyToWord, 4>{{dg_grey_table()}}; }
    void matteAt(DGImageRecord& d, int keep) override { dg_matte_8(record_, 0, d, keep != 0); }
};

class OpEngine_1004_1004 final : public FormatEngine<OpEngine_1004_1004, DG_GREY8, kGreyDraw> {
public:
    explicit OpEngine_1004_1004(DGImage& image) : FormatEngine(image) {}
    auto writer(const DGImageRecord&) const { return PixelWriter<GreyToGrey, 1>{}; }
    // One byte per pixel on both sides lets whole rows be copied; scaled and affine draws still go
    // through the writer.
    void drawAt(DGImageRecord& d) override { copy_rows(*this, d, 1); }
};

// Always samples smoothly.
class OpEngine_1004_1004_Smooth final : public FormatEngine<OpEngine_1004_1004_Smooth, DG_GREY8, 0> {
public:
    // With an Ops mask of 0 all nine inherited slots would set not_handled_; the drawAffine
    // override below is the one that does work.
    explicit OpEngine_1004_1004_Smooth(DGImage& image) : FormatEngine(image) {}
    auto writer(const DGImageRecord&) const { return PixelWriter<GreyToGrey, 1>{}; }
    void drawAffine(DGImageRecord& d, double x0, double y0, double x1, double y1, double x2, double y2) override {
        const double p[6] = {x0, y0, x1, y1, x2, y2};
        dg_loops::smooth_affine<1, false>(*this, d, p);
    }
};

template <class E>
DGOpEngine* make(DGImage& image) {
    // A failed allocation yields null instead of an exception, so whoever calls a factory has to
    // allow for null.
    return new (std::nothrow) E(image);
}

}  // namespace

void dg_over_row_rgba8(uint8_t* d, const uint8_t* s, int n, bool swap_red_blue) {
    // The choice is made once per row and becomes a template argument, which keeps the test out of
    // the pixel loop.
    if (swap_red_blue) over_row<true>(d, s, n);
    else over_row<false>(d, s, n);
}

void dg_over_row_rgba8_rgb8(uint8_t* d, const uint8_t* s, int n) {
    int i = 0;
#if defined(__x86_64__)
    // There is no SSE2 step for three-byte rows: below AVX2, i stays 0 and the scalar rule does
    // the whole row.
    if (simd_level() >= SimdLevel::AVX2) i = dg_simd::over_row_rgb_avx2(d, s, n);
#endif
    const RgbaToRgb<0, 1, 2> rule{dg_product_table()};
    // The destination advances by 3 bytes and the source by 4 per pixel. The rule itself handles
    // alpha 0 and 255 without the table.
    for (; i < n; ++i) rule.over(d + 3 * i, s + 4 * i);
}

void dg_over_solid_row_rgba8_rgb8(uint8_t* d, const uint8_t* s, int n, const uint8_t solid[3]) {
    int i = 0;
#if defined(__x86_64__)
    if (simd_level() >= SimdLevel::AVX2) i = dg_simd::over_solid_row_rgb_avx2(d, s, n, solid);
#endif
    const RgbaToRgb<0, 1, 2> rule{dg_product_table()};
    for (; i < n; ++i) {
        // The solid colour must go down first, since the rule blends with what d holds. A pixel of
        // alpha 0 therefore ends as the solid colour, one of alpha 255 as the source, and the old
        // contents of d never show.
        std::memcpy(d + 3 * i, solid, 3);
        rule.over(d + 3 * i, s + 4 * i);
    }
}

// The engine classes are local to this source file; these named factories let other code create
// one directly, without going through the registrations.
DGOpEngine* dg_make_engine_1000_1000(DGImage& source) { return make<OpEngine_1000_1000>(source); }
DGOpEngine* dg_make_engine_1000_1000_smooth(DGImage& source) { return make<OpEngine_1000_1000_Smooth>(source); }
DGOpEngine* dg_make_engine_1004_1000(DGImage& source) { return make<OpEngine_1004_1000>(source); }
DGOpEngine* dg_make_engine_1004_1005(DGImage& source) { return make<OpEngine_1004_1005>(source); }
DGOpEngine* dg_make_engine_1004_1002(DGImage& source) { return make<OpEngine_1004_1002>(source); }

void dg_register_format_engines() {
    // Each entry gives the factory, the destination type, the source type and a last number. The
    // RGBA8 pair and the GREY8 pair each appear twice, with 0 for the plain engine and 2 for the
    // smooth one. The table is static, so its entries outlive this call.
    static const DGOpRegistration registrations[] = {
        {&make<OpEngine_1000_1020>, DG_RGB555_LOW, DG_RGBA8, 0},
        {&make<OpEngine_1000_1021>, DG_RGB555, DG_RGBA8, 0},
        {&make<OpEngine_1000_1023>, DG_RGB16_MASKED, DG_RGBA8, 0},
        {&make<OpEngine_1000_1019>, DG_BGR8, DG_RGBA8, 0},
        {&make<OpEngine_1000_1004>, DG_GREY8, DG_RGBA8, 0},
        {&make<OpEngine_1000_1000>, DG_RGBA8, DG_RGBA8, 0},
        {&make<OpEngine_1000_1000_Smooth>, DG_RGBA8, DG_RGBA8, 2},
        {&make<OpEngine_1000_1003>, DG_RGB8, DG_RGBA8, 0},
        {&make<OpEngine_1004_1002>, DG_ABGR8, DG_GREY8, 0},
        {&make<OpEngine_1004_1003>, DG_RGB8, DG_GREY8, 0},
        {&make<OpEngine_1004_1000>, DG_RGBA8, DG_GREY8, 0},
        {&make<OpEngine_1004_1005>, DG_BGRA8, DG_GREY8, 0},
        {&make<OpEngine_1004_1004>, DG_GREY8, DG_GREY8, 0},
        {&make<OpEngine_1004_1004_Smooth>, DG_GREY8, DG_GREY8, 2},
        {&dg_make_engine_1006_1008, DG_RGBA16, DG_GREY16, 0},
        {&dg_make_engine_1008_1008, DG_RGBA16, DG_RGBA16, 0},
        {&dg_make_engine_1017_1000, DG_RGBA8, DG_SOLID, 1},
        {&dg_make_engine_1017_1025, DG_ABGR8_ALT, DG_SOLID, 1},
        {&dg_make_engine_1017_1005, DG_BGRA8, DG_SOLID, 1},
    };
    for (const DGOpRegistration& r : registrations) register_op_engine(r);
}

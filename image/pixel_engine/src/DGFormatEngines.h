// The format operation engines: the pixel rules of each format pair (draw,
// over, cover), the engine template that wires the loop shapes of
// DGEngineLoops.h to the slots an engine implements, and the factories the
// registrations use. The other slots keep the base behaviour (not_handled).
#pragma once
#include <cstdint>
#include <cstring>

#include "DGEngineLoops.h"
#include "DGPixelEngine.h"

namespace dg_format {

// The slots an engine implements.
enum : unsigned {
    kDrawAt = 1u << 0,
    kDrawIn = 1u << 1,
    kDrawAffine = 1u << 2,
    kOverAt = 1u << 3,
    kOverIn = 1u << 4,
    kOverAffine = 1u << 5,
    kCoverAt = 1u << 6,
    kCoverIn = 1u << 7,
    kCoverAffine = 1u << 8,
    kPlacedAndScaled = kDrawAt | kDrawIn | kDrawAffine | kOverAt | kOverIn,
    kAllNine = kPlacedAndScaled | kOverAffine | kCoverAt | kCoverIn | kCoverAffine,
};

// over_table[a][c] in closed form: c - round(a * c / 255), equal to the table
// for every (a, c) (checked exhaustively by a test).
inline uint32_t over_product(uint32_t a, uint32_t c) {
    const uint32_t t = a * c + 128;
    return c - ((t + (t >> 8)) >> 8);
}

// Source DG_RGBA8 (bytes R, G, B, A) into DG_RGBA8.
struct RgbaToRgba {
    const uint8_t* T;
    void draw(uint8_t* d, const uint8_t* s) const { std::memcpy(d, s, 4); }
    void over(uint8_t* d, const uint8_t* s) const {
        const int a = s[3];
        if (a == 0) return;
        if (a == 255) return draw(d, s);
        const uint8_t* t = T + (a << 8);
        for (int c = 0; c < 4; ++c) d[c] = static_cast<uint8_t>(s[c] + t[d[c]]);
    }
    void put(uint8_t* d, const uint8_t* s) const {
        if (s[3]) draw(d, s);
    }
};

// Source DG_RGBA8 into three bytes at RI, GI, BI.
template <int RI, int GI, int BI>
struct RgbaToRgb {
    const uint8_t* T;
    void draw(uint8_t* d, const uint8_t* s) const {
        d[RI] = s[0];
        d[GI] = s[1];
        d[BI] = s[2];
    }
    void over(uint8_t* d, const uint8_t* s) const {
        const int a = s[3];
        if (a == 0) return;
        if (a == 255) return draw(d, s);
        const uint8_t* t = T + (a << 8);
        d[RI] = static_cast<uint8_t>(s[0] + t[d[RI]]);
        d[GI] = static_cast<uint8_t>(s[1] + t[d[GI]]);
        d[BI] = static_cast<uint8_t>(s[2] + t[d[BI]]);
    }
    void put(uint8_t* d, const uint8_t* s) const {
        if (s[3]) draw(d, s);
    }
};

// Source DG_RGBA8 into grey: the rounded luma.
struct RgbaToGrey {
    const uint8_t* T;
    const DGLumaTables* luma;
    uint8_t grey(const uint8_t* s) const { return static_cast<uint8_t>(dg_rounded_grey(*luma, s[0], s[1], s[2])); }
    void draw(uint8_t* d, const uint8_t* s) const { d[0] = grey(s); }
    void over(uint8_t* d, const uint8_t* s) const {
        const int a = s[3];
        if (a == 0) return;
        if (a == 255) return draw(d, s);
        d[0] = static_cast<uint8_t>(grey(s) + T[(a << 8) | d[0]]);
    }
    void put(uint8_t* d, const uint8_t* s) const {
        if (s[3]) draw(d, s);
    }
};

// Source grey into the word (g, g, g, 255) of its layout (DG_RGBA8 and DG_BGRA8
// alike), into A, B, G, R bytes, into three bytes or into one.
struct GreyToWord {
    const uint32_t* words;
    void draw(uint8_t* d, const uint8_t* s) const { std::memcpy(d, words + *s, 4); }
};
struct GreyToRgb {
    void draw(uint8_t* d, const uint8_t* s) const { d[0] = d[1] = d[2] = *s; }
};
struct GreyToGrey {
    void draw(uint8_t* d, const uint8_t* s) const { d[0] = *s; }
};

// The table of grey words in A, B, G, R byte order (A = 255 in the low byte).
const uint32_t* grey_abgr_table();

// An engine of source type S whose slots in Ops run the loop shapes with the
// writer Self::writer(destination) gives. Slots outside Ops set not_handled.
template <class Self, int S, unsigned Ops>
class FormatEngine : public DGPixelEngine<S> {
public:
    static constexpr int SBPP = S == DG_GREY8 ? 1 : 4;
    explicit FormatEngine(DGImage& image) : DGPixelEngine<S>(image) {}

    void drawAt(DGImageRecord& d) override { at<kDrawAt, dg_loops::kDraw>(d); }
    void compositeAt(DGImageRecord& d) override { at<kOverAt, dg_loops::kOver>(d); }
    void compositeAtReplace(DGImageRecord& d) override { at<kCoverAt, dg_loops::kPut>(d); }
    void drawIn(DGImageRecord& d, double x, double y, double w, double h) override {
        in<kDrawIn, dg_loops::kDraw>(d, x, y, w, h);
    }
    void compositeIn(DGImageRecord& d, double x, double y, double w, double h) override {
        in<kOverIn, dg_loops::kOver>(d, x, y, w, h);
    }
    void compositeInReplace(DGImageRecord& d, double x, double y, double w, double h) override {
        in<kCoverIn, dg_loops::kPut>(d, x, y, w, h);
    }
    void drawAffine(DGImageRecord& d, double x0, double y0, double x1, double y1, double x2, double y2) override {
        const double p[6] = {x0, y0, x1, y1, x2, y2};
        aff<kDrawAffine, dg_loops::kDraw>(d, p);
    }
    void compositeAffine(DGImageRecord& d, double x0, double y0, double x1, double y1, double x2,
                         double y2) override {
        const double p[6] = {x0, y0, x1, y1, x2, y2};
        aff<kOverAffine, dg_loops::kOver>(d, p);
    }
    void compositeAffineReplace(DGImageRecord& d, double x0, double y0, double x1, double y1, double x2,
                                double y2) override {
        const double p[6] = {x0, y0, x1, y1, x2, y2};
        aff<kCoverAffine, dg_loops::kPut>(d, p);
    }

protected:
    Self& self() { return static_cast<Self&>(*this); }
    // The placed source laid over the destination row by row through one row loop.
    template <class RowOver>
    void over_rows(DGImageRecord& d, RowOver over) {
        const DGImageRecord& s = this->record_;
        const int cw = this->image().clipped_width(), ch = this->image().clipped_height();
        if (cw <= 0 || ch <= 0 || !s.cursor || !d.cursor) return;
        const uint8_t* sp = s.cursor;
        uint8_t* dp = d.cursor;
        for (int j = 0; j < ch; ++j, sp += s.bytes_per_row, dp += d.bytes_per_row) over(dp, sp, cw);
    }
    template <unsigned Bit, int M>
    void at(DGImageRecord& d) {
        if constexpr ((Ops & Bit) != 0) dg_loops::direct<M, SBPP>(*this, d, self().writer(d));
        else this->not_handled_ = 1;
    }
    template <unsigned Bit, int M>
    void in(DGImageRecord& d, double x, double y, double w, double h) {
        if constexpr ((Ops & Bit) != 0) dg_loops::scaled<M, SBPP>(*this, d, x, y, w, h, self().writer(d));
        else this->not_handled_ = 1;
    }
    template <unsigned Bit, int M>
    void aff(DGImageRecord& d, const double* p) {
        if constexpr ((Ops & Bit) != 0) dg_loops::affine<M, SBPP>(*this, d, p, self().writer(d));
        else this->not_handled_ = 1;
    }
};

}  // namespace dg_format

// Factories of the engines (one per registration).
DGOpEngine* dg_make_engine_1000_1000(DGImage& source);
DGOpEngine* dg_make_engine_1000_1000_smooth(DGImage& source);
DGOpEngine* dg_make_engine_1004_1000(DGImage& source);
DGOpEngine* dg_make_engine_1004_1005(DGImage& source);
DGOpEngine* dg_make_engine_1004_1002(DGImage& source);
DGOpEngine* dg_make_engine_1006_1008(DGImage& source);
DGOpEngine* dg_make_engine_1008_1008(DGImage& source);
DGOpEngine* dg_make_engine_1017_1000(DGImage& source);
DGOpEngine* dg_make_engine_1017_1025(DGImage& source);
DGOpEngine* dg_make_engine_1017_1005(DGImage& source);

// n premultiplied DG_RGBA8 source pixels over the 4-byte destination row d:
// each byte s + over_table[A][d]; alpha-0 pixels leave d, alpha-255 ones copy s.
// swap_red_blue: the source's first and third bytes trade places first (a
// DG_BGRA8 destination).
void dg_over_row_rgba8(uint8_t* d, const uint8_t* s, int n, bool swap_red_blue);

// The same over of n DG_RGBA8 source pixels into the three-byte R, G, B row d.
void dg_over_row_rgba8_rgb8(uint8_t* d, const uint8_t* s, int n);

// n copies of the 32-bit word (in memory order) from p.
void dg_fill_words(uint8_t* p, int64_t n, uint32_t word);

// The matte rule shared by the matteAt engines: every pixel of two equal-sized
// rasters in step; m from the source (inverted unless keep), the destination's
// channels scaled by m unless it is full.
void dg_matte_8(const DGImageRecord& source, int matte_byte, DGImageRecord& dst, bool keep);
void dg_matte_16(const DGImageRecord& source, int matte_word, DGImageRecord& dst, bool keep);
// reduceBy of a DG_RGBA8 source into a DG_RGBA8 destination from memory row
// `first`; false (nothing written) for a source window that does not start at the
// top-left corner or does not span the full width.
bool dg_reduce_rgba8(DGImage& source, DGImageRecord& dst, int k, int first);

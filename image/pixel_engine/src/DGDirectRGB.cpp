// Operation engines of 8-bit colour sources: DG_RGB8 into the 8-bit RGB, RGBA,
// grey and BGR layouts (with a filtered bilinear affine draw into DG_RGB8), and
// DG_RGBA8 into DG_BGRA8, DG_ABGR8 and the dithered DG_RGB565_5. Each converts
// the source pixel the generic path would pick; the RGB565_5 engine dithers with
// the dither table, blending over the widened destination.
#include <new>
#include <type_traits>

#include "DGDirectEngines.h"
#include "DGDirectLoops.h"
#include "DGDitherPack.h"
#include "DGFormatEngines.h"
#include "DGPixelEngine.h"
#include "DGTables.h"

namespace dg_direct {

namespace {

// Per-destination rows of the draw (and, for DG_RGBA8 sources, composite and
// replace) forms: rule<Mode>(dst) gives Row(i, destination row, n, fetch).

template <uint32_t (*Conv)(const uint8_t*), int AlphaByte>
struct WordRule {
    // Conv is a template argument, so row4 gets a callable whose target is known at compile time
    // and can be inlined into its blocks of eight. AlphaByte must name the byte where Conv leaves
    // alpha, because kOver and kPut test that byte to skip or blend a pixel.
    template <int Mode>
    static auto rule(const DGImageRecord&) {
        const uint8_t* product = dg_product_table();
        return [product](int, uint8_t* d, int n, const auto& f) {
            row4<Mode, AlphaByte>(d, n, [](const uint8_t* s) { return Conv(s); }, f, product);
        };
    }
};

// Built byte by byte because a load32 on a three-byte pixel would read past the end of the last
// one. Source bytes 10, 20, 30 give 0xFF1E140A, which little-endian storage lays out as 10, 20,
// 30, 255.
inline uint32_t rgb_to_rgba(const uint8_t* s) { return s[0] | (s[1] << 8) | (uint32_t(s[2]) << 16) | 0xFF000000u; }
// Alpha goes in the low byte, so 10, 20, 30 is stored as 255, 30, 20, 10. The cast before the
// shift by 24 matters: a red of 128 or more would not fit a signed int.
inline uint32_t rgb_to_abgr(const uint8_t* s) { return 0xFFu | (s[2] << 8) | (uint32_t(s[1]) << 16) | (uint32_t(s[0]) << 24); }
inline uint32_t rgb_to_bgra(const uint8_t* s) { return s[2] | (s[1] << 8) | (uint32_t(s[0]) << 16) | 0xFF000000u; }
inline uint32_t rgba_to_bgra(const uint8_t* s) { return swap_red_blue(load32(s)); }
// Reversal moves alpha from byte 3 to byte 0, which is why this conversion is paired with
// AlphaByte 0.
inline uint32_t rgba_to_abgr(const uint8_t* s) { return reverse_bytes(load32(s)); }

// DG_RGBA8 into DG_BGRA8: placed composites run the vector over row of
// DG_RGBA8 with red and blue swapped; the other forms the word rule.
struct RgbaToBgraRule {
    template <int Mode>
    static auto rule(const DGImageRecord& dst) {
        auto words = WordRule<rgba_to_bgra, 3>::rule<Mode>(dst);
        return [words](int i, uint8_t* d, int n, const auto& f) {
            // The choice is made at compile time from the fetch type. RowFetch<4> means the n
            // source pixels lie side by side from f.row, which the vector routine needs; column
            // and affine fetches jump about and go through the word rule.
            if constexpr (Mode == kOver && std::is_same_v<std::decay_t<decltype(f)>, RowFetch<4>>)
                dg_over_row_rgba8(d, f.row, n, true);
            else
                words(i, d, n, f);
        };
    }
};

// R, G and B are the source byte offsets written to destination bytes 0, 1 and 2: <0, 1, 2> keeps
// the order and <2, 1, 0> reverses it. Mode has no effect, as three-byte pixels carry no alpha to
// test.
template <int R, int G, int B>
struct ThreeRule {
    template <int Mode>
    static auto rule(const DGImageRecord&) {
        return [](int, uint8_t* d, int n, const auto& f) {
            for (int j = 0; j < n; ++j) {
                const uint8_t* s = f(j);
                // A null fetch means the position falls outside the source, and the destination
                // pixel keeps its value. Fetches that cannot return null have the test compiled
                // out.
                if constexpr (may_skip<std::decay_t<decltype(f)>>())
                    if (!s) continue;
                uint8_t* q = d + 3 * static_cast<intptr_t>(j);
                q[0] = s[R];
                q[1] = s[G];
                q[2] = s[B];
            }
        };
    }
};

struct RoundedGreyRule {
    template <int Mode>
    static auto rule(const DGImageRecord&) {
        // The tables are held by pointer so that the returned lambda, which is copied by value,
        // does not copy them too.
        const DGLumaTables* luma = &dg_luma_tables();
        return [luma](int, uint8_t* d, int n, const auto& f) {
            for (int j = 0; j < n; ++j) {
                const uint8_t* s = f(j);
                if constexpr (may_skip<std::decay_t<decltype(f)>>())
                    if (!s) continue;
                d[j] = static_cast<uint8_t>(dg_rounded_grey(*luma, s[0], s[1], s[2]));
            }
        };
    }
};

struct Rgb565Rule {
    template <int Mode>
    static auto rule(const DGImageRecord& dst) {
        const uint32_t* dither = dg_dither_table();
        const uint8_t* product = dg_product_table();
        const int y_start = dst.y_start, x_start = dst.x_start;
        return [=](int i, uint8_t* d, int n, const auto& f) {
            // The dither position is given in destination coordinates, y_start + i and x_start,
            // not relative to the area. With y_start 5, the third row (i = 2) is dithered as row
            // 7, so the pattern does not restart at the edge of a clipped area.
            dg_dither_pack::pack_row<Mode>(dg_dither_pack::FixedPack<11, 6, 0>{}, dither, product, y_start + i, x_start, d, n,
                                      f);
        };
    }
};

// Values are single bits so that a set is formed with |; placed, scaled and affine together make
// 7. kCopyRows is not a form of its own: it changes how drawAt works and has effect only beside
// kPlaced.
enum Slots : unsigned {
    kPlaced = 1,         // drawAt
    kScaled = 2,         // drawIn
    kAffine = 4,         // drawAffine
    kTransformed = 8,    // drawTransformed
    kComposite = 16,     // compositeAt, compositeIn, compositeAffine
    kReplace = 32,       // the three replace forms
    kCopyRows = 64,      // drawAt copies whole rows (same layout)
};

// An engine of source type Src whose slots (a set of Slots) convert by Rule.
template <int Src, class Rule, unsigned S>
class ConvertEngine : public DGPixelEngine<Src> {
    // Any Src other than DG_RGB8 is stepped at 4 bytes a pixel, so a source type of another size
    // needs its own case here.
    static constexpr int kBpp = Src == DG_RGB8 ? 3 : 4;
    using Base = DGPixelEngine<Src>;

public:
    explicit ConvertEngine(DGImage& image) : Base(image) {}

    void drawAt(DGImageRecord& dst) override {
        if constexpr (!(S & kPlaced)) return Base::drawAt(dst);
        if (!begin(dst)) return;
        if constexpr ((S & kCopyRows) != 0) copy_rows(dst);
        else placed<kBpp>(*this, dst, Rule::template rule<kDraw>(dst));
    }
    void drawIn(DGImageRecord& dst, double x, double y, double w, double h) override {
        if constexpr (!(S & kScaled)) return Base::drawIn(dst, x, y, w, h);
        if (begin(dst)) scaled<kBpp>(*this, dst, x, y, w, h, Rule::template rule<kDraw>(dst));
    }
    void drawAffine(DGImageRecord& dst, double x0, double y0, double x1, double y1, double x2,
                    double y2) override {
        if constexpr (!(S & kAffine)) return Base::drawAffine(dst, x0, y0, x1, y1, x2, y2);
        const double p[6] = {x0, y0, x1, y1, x2, y2};
        if (begin(dst)) affine<kBpp>(*this, dst, p, Rule::template rule<kDraw>(dst));
    }
    void drawTransformed(DGImageRecord& dst, const Matrix33& m) override {
        if constexpr (!(S & kTransformed)) return Base::drawTransformed(dst, m);
        if (begin(dst)) projective<kBpp>(*this, dst, m, Rule::template rule<kDraw>(dst));
    }
    void compositeAt(DGImageRecord& dst) override { placed_form<kComposite, kOver>(dst); }
    void compositeAtReplace(DGImageRecord& dst) override { placed_form<kReplace, kPut>(dst); }
    void compositeIn(DGImageRecord& dst, double x, double y, double w, double h) override {
        scaled_form<kComposite, kOver>(dst, x, y, w, h);
    }
    void compositeInReplace(DGImageRecord& dst, double x, double y, double w, double h) override {
        scaled_form<kReplace, kPut>(dst, x, y, w, h);
    }
    void compositeAffine(DGImageRecord& dst, double x0, double y0, double x1, double y1, double x2,
                         double y2) override {
        const double p[6] = {x0, y0, x1, y1, x2, y2};
        affine_form<kComposite, kOver>(dst, p);
    }
    void compositeAffineReplace(DGImageRecord& dst, double x0, double y0, double x1, double y1, double x2,
                                double y2) override {
        const double p[6] = {x0, y0, x1, y1, x2, y2};
        affine_form<kReplace, kPut>(dst, p);
    }

private:
    // Called before any drawing, so a destination without direct access, cursor or data is left
    // untouched and flagged through not_handled_. Later early exits, such as a map without an
    // inverse, draw nothing but do not set the flag.
    bool begin(DGImageRecord& dst) {
        if (writable(dst)) return true;
        this->not_handled_ = 1;
        return false;
    }
    void copy_rows(DGImageRecord& dst) {
        const DGImageRecord& s = this->record_;
        if (!s.cursor) return;
        // Just the clipped width is copied, not the whole stride: 100 pixels make 300 bytes even
        // where rows are 304 bytes apart. Source and destination advance by their own strides.
        const size_t bytes = static_cast<size_t>(this->image().clipped_width()) * kBpp;
        const int ch = this->image().clipped_height();
        uint8_t* d = dst.cursor;
        const uint8_t* sp = s.cursor;
        for (int i = 0; i < ch; ++i, d += dst.bytes_per_row, sp += s.bytes_per_row) std::memmove(d, sp, bytes);
    }
    template <unsigned Slot, int Mode>
    void placed_form(DGImageRecord& dst) {
        // The else branch is discarded when the slot is absent, so Rule is not instantiated for a
        // Mode the engine does not offer.
        if constexpr (!(S & Slot)) {
            this->not_handled_ = 1;
        } else if (begin(dst)) {
            placed<kBpp>(*this, dst, Rule::template rule<Mode>(dst));
        }
    }
    template <unsigned Slot, int Mode>
    void scaled_form(DGImageRecord& dst, double x, double y, double w, double h) {
        if constexpr (!(S & Slot)) {
            this->not_handled_ = 1;
        } else if (begin(dst)) {
            scaled<kBpp>(*this, dst, x, y, w, h, Rule::template rule<Mode>(dst));
        }
    }
    template <unsigned Slot, int Mode>
    void affine_form(DGImageRecord& dst, const double* p) {
        if constexpr (!(S & Slot)) {
            this->not_handled_ = 1;
        } else if (begin(dst)) {
            affine<kBpp>(*this, dst, p, Rule::template rule<Mode>(dst));
        }
    }
};

// The filtered DG_RGB8 engine: drawAffine writes the integer bilinear sample at
// every pixel of the area; the sampler handles the border itself.
class Rgb8FilteredEngine : public DGPixelEngine<DG_RGB8> {
public:
    explicit Rgb8FilteredEngine(DGImage& image) : DGPixelEngine<DG_RGB8>(image) {}
    void drawAffine(DGImageRecord& dst, double x0, double y0, double x1, double y1, double x2,
                    double y2) override {
        if (!writable(dst)) {
            not_handled_ = 1;
            return;
        }
        const double p[6] = {x0, y0, x1, y1, x2, y2};
        const DGAffineSetup s = affine_setup(*this, dst, p);
        if (!s.valid) return;
        // The row table is checked after prepare(), and both come after the validity test so that
        // a map without an inverse costs no preparation.
        prepare();
        if (!has_row_table()) return;
        const int cw = image().clipped_width(), ch = image().clipped_height();
        uint8_t* d = dst.cursor;
        for (int i = 0; i < ch; ++i, d += dst.bytes_per_row) {
            // Row starts are computed from i, then u and v are stepped by integer addition, which
            // gives exactly u + j * du with no drift. In 16.16 a du of 32768 moves half a source
            // pixel per destination pixel.
            int64_t u = s.u + i * s.dur, v = s.v + i * s.dvr;
            for (int j = 0; j < cw; ++j, u += s.du, v += s.dv)
                dg_bilinear_sample_8(*this, u, v, d + 3 * static_cast<intptr_t>(j));
        }
    }
};

// Returns null when allocation fails instead of throwing, so callers have to check. Nothing here
// keeps the pointer.
template <class E>
DGOpEngine* make(DGImage& source) {
    return new (std::nothrow) E(source);
}

constexpr unsigned kDraws = kPlaced | kScaled | kAffine;

}  // namespace

DGOpEngine* make_rgb8_rgba8(DGImage& s) { return make<ConvertEngine<DG_RGB8, WordRule<rgb_to_rgba, 3>, kDraws>>(s); }
DGOpEngine* make_rgb8_abgr8(DGImage& s) { return make<ConvertEngine<DG_RGB8, WordRule<rgb_to_abgr, 0>, kDraws>>(s); }
DGOpEngine* make_rgb8_bgra8(DGImage& s) { return make<ConvertEngine<DG_RGB8, WordRule<rgb_to_bgra, 3>, kDraws>>(s); }
// ThreeRule serves the scaled and affine draws; drawAt takes the row copy instead.
DGOpEngine* make_rgb8_rgb8(DGImage& s) {
    return make<ConvertEngine<DG_RGB8, ThreeRule<0, 1, 2>, kDraws | kCopyRows>>(s);
}
DGOpEngine* make_rgb8_rgb8_filtered(DGImage& s) { return make<Rgb8FilteredEngine>(s); }
// With kPlaced alone, scaled and affine draws go to the base class.
DGOpEngine* make_rgb8_bgr8(DGImage& s) { return make<ConvertEngine<DG_RGB8, ThreeRule<2, 1, 0>, kPlaced>>(s); }
DGOpEngine* make_rgb8_grey8(DGImage& s) { return make<ConvertEngine<DG_RGB8, RoundedGreyRule, kDraws>>(s); }

DGOpEngine* make_rgba8_bgra8(DGImage& s) {
    return make<ConvertEngine<DG_RGBA8, RgbaToBgraRule, kDraws | kTransformed | kComposite | kReplace>>(s);
}
// kComposite is absent, so the three blending composites report not_handled_ while the replace
// forms are drawn here.
DGOpEngine* make_rgba8_abgr8(DGImage& s) {
    return make<ConvertEngine<DG_RGBA8, WordRule<rgba_to_abgr, 0>, kDraws | kTransformed | kReplace>>(s);
}
// kTransformed is absent, so projective draws go to the base class.
DGOpEngine* make_rgba8_rgb565_5(DGImage& s) {
    return make<ConvertEngine<DG_RGBA8, Rgb565Rule, kDraws | kComposite | kReplace>>(s);
}

}  // namespace dg_direct

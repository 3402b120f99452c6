/*
 * Builds one RGBA picture from a stack of layers in which drawings claim parts of the layers they
 * are registered to. The pixel helpers treat colours as premultiplied, and those that take two
 * images do nothing when the sizes differ. The compositor walks the order twice: from the top, so
 * that higher drawings claim a target's coverage first, then from the bottom, painting onto the
 * result. The mattes, the unclaimed coverage and the recoloured target inks of one call are shared
 * through a Pass, and the painting walk needs the mattes finished.
 */
#include "RegCompositor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "MaskDGImage.h"
#include "PixOpEdgeBlend.h"
#include "ProgressMonitor.h"
#include "QOROrdering.h"
#include "QORPixmap.h"
#include "DGSimdLoops.h"
#include "SimdLevel.h"
#include "RegBlurKernel.h"

namespace regcanvas {

// The caller owns the pixmap. Null stands for a failed object as well as a failed pixel buffer,
// and a canvas that is returned starts fully transparent.
QORPixmap* make(int width, int height) {
    auto* p = new (std::nothrow) QORPixmap(width, height, QORPixmap::RGBA8);
    if (p == nullptr) return nullptr;
    if (p->data() == nullptr) {
        delete p;
        return nullptr;
    }
    clear(*p);
    return p;
}

void clear(QORPixmap& p) {
    if (p.data() != nullptr) std::memset(p.data(), 0, p.data_size());
}

namespace {
// v a / 255 rounded down; the shifts are exact for products below 65536 and
// keep the arithmetic in 16 bits, so that the loops vectorise.
inline std::uint8_t mul255(std::uint16_t v, std::uint16_t a) {
    // The largest product, 255 * 255 = 65025, still fits: 65025 + 1 + 254 = 65280, shifted to 255.
    // For 200 * 128 = 25600 the sum is 25701, which shifts to 100.
    const auto x = static_cast<std::uint16_t>(v * a);
    return static_cast<std::uint8_t>(static_cast<std::uint16_t>(x + 1u + (x >> 8)) >> 8);
}
bool same_size(const QORPixmap& a, const QORPixmap& b) { return a.width() == b.width() && a.height() == b.height(); }
}  // namespace

void over(const QORPixmap& src, QORPixmap& dst) {
    if (!same_size(src, dst)) return;
    const int w = dst.width();
#if defined(__x86_64__)
    const bool wide = simd_level() >= SimdLevel::AVX2;
#else
    const bool wide = false;
#endif
    for (int y = 0; y < dst.height(); ++y) {
        const std::uint8_t* s = src.row(y);
        std::uint8_t* d = dst.row(y);
        // The engine's saturating over takes whole blocks of the row.
        const int done = wide ? dg_simd::over_row_rgba8_saturating_avx2(d, s, w) : 0;
        // The scalar loop finishes the row from the first pixel the block routine left, or does
        // the whole row when done is 0.
        s += static_cast<size_t>(done) * 4;
        d += static_cast<size_t>(done) * 4;
        for (int x = done; x < w; ++x, s += 4, d += 4) {
            const unsigned keep = 255u - s[3];
            if (keep == 255u) continue;
            // With s 100, source alpha 128 and d 200, keep is 127 and the result is 100 + (25400 +
            // 127) / 255 = 200. The clamp catches colours that exceed their own alpha, which would
            // otherwise wrap in the byte.
            for (int c = 0; c < 4; ++c)
                d[c] = static_cast<std::uint8_t>(std::min(255u, s[c] + (d[c] * keep + 127u) / 255u));
        }
    }
}

// Source colour lands only in proportion to the alpha already in dst, and that alpha stays as it
// was, so the shape of the picture below is kept. Colours are held to at most that alpha to stay
// valid premultiplied values.
void atop(const QORPixmap& src, QORPixmap& dst) {
    if (!same_size(src, dst)) return;
    const int w = dst.width();
#if defined(__SSE2__)
    const bool wide = simd_level() >= SimdLevel::SSE2;
#endif
    for (int y = 0; y < dst.height(); ++y) {
        const std::uint8_t* s = src.row(y);
        std::uint8_t* d = dst.row(y);
        int x = 0;
#if defined(__SSE2__)
        // Four pixels at a time: s da + d (255 - sa) as 16-bit product pairs,
        // and the division by 255 in single floats, exact for the sums below
        // 2^17 that occur (a half added keeps multiples of 255 whole).
        const __m128i zero = _mm_setzero_si128(), bias = _mm_set1_epi32(127), ones = _mm_set1_epi16(255);
        // Selects words 3 and 7, the alpha of each of the two unpacked pixels, so that the blend
        // can put the destination's alpha back untouched.
        const __m128i alpha_words = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
        const __m128 half = _mm_set1_ps(0.5f), inv = _mm_set1_ps(1.0f / 255.0f);
        auto divide = [&](__m128i num) {
            // Gives the scalar path's rounding: for 128, 128 + 127 + 0.5 = 255.5, which divides to
            // just over 1 and truncates to 1.
            return _mm_cvttps_epi32(_mm_mul_ps(_mm_add_ps(_mm_cvtepi32_ps(_mm_add_epi32(num, bias)), half), inv));
        };
        // x carries on into the scalar loop, which takes the last one to three pixels, or the
        // whole row when wide is false. The bound keeps the 16-byte loads and stores inside the
        // row.
        for (; wide && x + 4 <= w; x += 4) {
            const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x * 4));
            const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x * 4));
            __m128i out[2];
            for (int k = 0; k < 2; ++k) {
                const __m128i s16 = k ? _mm_unpackhi_epi8(sv, zero) : _mm_unpacklo_epi8(sv, zero);
                const __m128i d16 = k ? _mm_unpackhi_epi8(dv, zero) : _mm_unpacklo_epi8(dv, zero);
                // Copies each pixel's alpha word over all four of its words, so that one multiply
                // serves every channel.
                const __m128i da = _mm_shufflehi_epi16(_mm_shufflelo_epi16(d16, 0xFF), 0xFF);
                const __m128i keep = _mm_sub_epi16(ones, _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF));
                // Interleaving makes madd compute s * da + d * keep for each channel. The largest
                // sum is 2 * 65025 = 130050, which needs the 32-bit lanes.
                const __m128i q0 = divide(_mm_madd_epi16(_mm_unpacklo_epi16(s16, d16), _mm_unpacklo_epi16(da, keep)));
                const __m128i q1 = divide(_mm_madd_epi16(_mm_unpackhi_epi16(s16, d16), _mm_unpackhi_epi16(da, keep)));
                const __m128i r = _mm_min_epi16(_mm_packs_epi32(q0, q1), da);
                out[k] = _mm_or_si128(_mm_andnot_si128(alpha_words, r), _mm_and_si128(alpha_words, d16));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x * 4), _mm_packus_epi16(out[0], out[1]));
        }
#endif
        for (; x < w; ++x) {
            const std::uint8_t* p = s + static_cast<size_t>(x) * 4;
            std::uint8_t* q = d + static_cast<size_t>(x) * 4;
            const unsigned da = q[3];
            const unsigned keep = 255u - p[3];
            for (int c = 0; c < 3; ++c)
                q[c] = static_cast<std::uint8_t>(std::min(da, (p[c] * da + q[c] * keep + 127u) / 255u));
        }
    }
}

// Pixels whose bit equals keep stay and the others become transparent. Bits run from the most
// significant down, so pixel 10 is bit 5 of byte 1.
void apply_matte(QORPixmap& canvas, const MaskDGImage& matte, bool keep) {
    if (matte.width() != canvas.width() || matte.height() != canvas.height()) return;
    const int w = canvas.width();
    // Whole bytes of the matte (eight pixels) at once where they are uniform.
    const std::uint8_t kept = keep ? 0xff : 0x00;
    for (int y = 0; y < canvas.height(); ++y) {
        std::uint8_t* d = canvas.row(y);
        const std::uint8_t* bits = matte.bits() + static_cast<size_t>(y) * static_cast<size_t>(matte.row_bytes());
        int x = 0;
        for (; x + 8 <= w; x += 8) {
            const std::uint8_t b = bits[x >> 3];
            if (b == kept) continue;
            // The opposite uniform byte clears eight pixels of four bytes in one go; a mixed byte
            // falls through to the test bit by bit.
            if (b == static_cast<std::uint8_t>(~kept)) {
                std::memset(d + static_cast<size_t>(x) * 4, 0, 32);
                continue;
            }
            for (int k = 0; k < 8; ++k)
                if ((((b >> (7 - k)) & 1) != 0) != keep) std::memset(d + static_cast<size_t>(x + k) * 4, 0, 4);
        }
        // The last width % 8 pixels go one by one, so that padding bits in the matte's final byte
        // never cause a write past the row.
        for (; x < w; ++x) {
            const bool set = ((bits[x >> 3] >> (7 - (x & 7))) & 1) != 0;
            if (set != keep) std::memset(d + static_cast<size_t>(x) * 4, 0, 4);
        }
    }
}

// Scales all four channels by the matte's alpha, or by its complement when keep is false, which
// keeps the pixel premultiplied. With matte alpha 64 and keep false the factor is 64 ^ 255 = 191,
// and a sample of 200 becomes 149.
void apply_alpha(QORPixmap& canvas, const QORPixmap& matte, bool keep) {
    if (!same_size(canvas, matte)) return;
    const int w = canvas.width();
    const unsigned flip = keep ? 0u : 255u;
#if defined(__SSE2__)
    const bool wide = simd_level() >= SimdLevel::SSE2;
#endif
    for (int y = 0; y < canvas.height(); ++y) {
        std::uint8_t* d = canvas.row(y);
        const std::uint8_t* m = matte.row(y);
        int x = 0;
#if defined(__SSE2__)
        // Four pixels at a time, each sample times its pixel's alpha in 16 bits.
        const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
        const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        const __m128i flips = _mm_set1_epi32(static_cast<int>(flip << 24));
        for (; wide && x + 4 <= w; x += 4) {
            // Only the alpha byte survives the mask, and the xor turns it into 255 - alpha when
            // the matte is inverted.
            const __m128i a = _mm_xor_si128(_mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m + x * 4)), alpha), flips);
            const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x * 4));
            __m128i half[2];
            for (int k = 0; k < 2; ++k) {
                const __m128i a16 = k ? _mm_unpackhi_epi8(a, zero) : _mm_unpacklo_epi8(a, zero);
                const __m128i spread = _mm_shufflehi_epi16(_mm_shufflelo_epi16(a16, 0xFF), 0xFF);
                const __m128i v = _mm_mullo_epi16(k ? _mm_unpackhi_epi8(dv, zero) : _mm_unpacklo_epi8(dv, zero), spread);
                // The same rounding as mul255, so both paths agree. The shifts must be logical,
                // since products above 32767 would count as negative in an arithmetic one.
                half[k] = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, one), _mm_srli_epi16(v, 8)), 8);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x * 4), _mm_packus_epi16(half[0], half[1]));
        }
#endif
        for (; x < w; ++x) {
            const auto a = static_cast<std::uint16_t>(m[x * 4 + 3] ^ flip);
            for (int c = 0; c < 4; ++c) d[x * 4 + c] = mul255(d[x * 4 + c], a);
        }
    }
}

// A bit is set only at alpha 255; a pixel at 254 still lets something through and stays clear.
void opaque_bits(const QORPixmap& canvas, MaskDGImage& out) {
    if (out.width() != canvas.width() || out.height() != canvas.height()) return;
    const int w = canvas.width();
    for (int y = 0; y < canvas.height(); ++y) {
        const std::uint8_t* s = canvas.row(y);
        std::uint8_t* bits = out.bits() + static_cast<size_t>(y) * static_cast<size_t>(out.row_bytes());
        // The loop below only ever sets bits, so old contents and padding have to be cleared
        // first.
        std::memset(bits, 0, static_cast<size_t>(out.row_bytes()));
        // A byte of bits (eight pixels, the first the most significant) at a time.
        for (int x = 0; x < w; ++x)
            if (s[x * 4 + 3] == 255) bits[x >> 3] = static_cast<std::uint8_t>(bits[x >> 3] | (0x80u >> (x & 7)));
    }
}

}  // namespace regcanvas

namespace {

using Mask = std::unique_ptr<MaskDGImage>;
using Canvas = std::unique_ptr<QORPixmap>;
using Pair = std::pair<int, int>;  // (source, target)

bool stop(ProgressMonitor* abort) { return abort != nullptr && abort->poll(0); }

// The state of one pass: the mattes per link and coverage per target.
struct Pass {
    const std::vector<RegCompositeInput>& in;
    const QOROrdering& order;
    const ReggingLinks& links;
    int w, h;
    std::map<Pair, Mask> over, under, paint, overlay;
    // The part of each target that no drawing has claimed yet. It starts full, shrinks with each
    // claim and finally masks the target's own picture.
    std::map<int, Mask> cover;
    std::map<int, Canvas> saved;

    RegLayerSource* src(int i) const { return in[static_cast<size_t>(i)].source; }
    int type(int i) const { return in[static_cast<size_t>(i)].type; }
    // Position 0 is the top of the stack, so the smaller position is the higher layer.
    bool above(int a, int b) const { return order.position_of(a) < order.position_of(b); }
    // Looks up without inserting, so a null answer means that no matte was recorded for the link.
    MaskDGImage* find(std::map<Pair, Mask>& m, int a, int g) const {
        auto it = m.find({a, g});
        return it != m.end() ? it->second.get() : nullptr;
    }
};

// The style's runs of the source's matte layer claim what the target has left.
Mask claim(RegLayerSource& s, int fill_layer, RegLayerSource::MatteStyle style, MaskDGImage& cover, int w, int h) {
    auto m = std::make_unique<MaskDGImage>(w, h, false);
    if (!s.style_matte(fill_layer, style, *m)) return nullptr;
    // Intersecting before subtracting keeps claims disjoint: a pixel taken by an earlier claim
    // drops out of this matte, and what remains is removed from the coverage. When the source has
    // no such matte, the coverage is left alone.
    m->intersect(cover);
    cover.subtract(*m);
    return m;
}

}  // namespace

// Returns a new canvas that the caller owns, or null on empty or inconsistent input, failed
// allocation or an abort. Layers that contribute nothing are skipped, so the canvas may come back
// blank.
QORPixmap* RegCompositor::composite(const std::vector<RegCompositeInput>& inputs, const QOROrdering& ordering,
                                    const ReggingLinks& links, ProgressMonitor* abort) {
    const int t = static_cast<int>(inputs.size());
    if (t == 0 || ordering.count() != t || width_ <= 0 || height_ <= 0) return nullptr;
    // Order entries are used as indices into the inputs, so one out of range rejects the call
    // before anything is built.
    for (int p = 0; p < t; ++p)
        if (ordering.at(p) < 0 || ordering.at(p) >= t) return nullptr;
    Pass pass{inputs, ordering, links, width_, height_, {}, {}, {}, {}, {}, {}};
    const int w = width_, h = height_;
    for (int j = 0; j < t; ++j)
        if (links.is_target(j)) pass.cover[j] = std::make_unique<MaskDGImage>(w, h, true);

    // Mattes, top of the order first: the higher drawing claims first.
    for (int p = 0; p < t; ++p) {
        const int y = ordering.at(p);
        RegLayerSource* s = pass.src(y);
        if (pass.type(y) != kRegInkPaint || s == nullptr || !links.is_registered(y)) continue;
        for (int j = 0; j < t; ++j) {
            if (j == y || !links.has_link(j, y)) continue;
            const int layer = links.target_rank(j, y) + 1;
            // Coverage exists only for layers that is_target reports, so a link to j relies on j
            // being reported as a target too.
            MaskDGImage& cover = *pass.cover[j];
            // Over claims before under, and under before paint. Where a placed edge pixel is
            // covered by two styles, the earlier claim gets it.
            if (Mask m = claim(*s, layer, RegLayerSource::kRegOver, cover, w, h)) {
                pass.over[{y, j}] = std::move(m);
            } else {
                // An empty matte is stored even when nothing was claimed, because the over step
                // treats a missing entry as nothing to do, and background lines are cut there
                // without looking at the matte's bits.
                pass.over[{y, j}] = std::make_unique<MaskDGImage>(w, h, false);
            }
            if (Mask m = claim(*s, layer, RegLayerSource::kRegUnder, cover, w, h)) pass.under[{y, j}] = std::move(m);
            if (stop(abort)) return nullptr;
            if (Mask m = claim(*s, layer, RegLayerSource::kRegPaint, cover, w, h)) pass.paint[{y, j}] = std::move(m);
            if (stop(abort)) return nullptr;
        }
    }

    Canvas result(regcanvas::make(w, h));
    Canvas layer(regcanvas::make(w, h));
    Canvas scratch(regcanvas::make(w, h));
    if (!result || !layer || !scratch) return nullptr;

    // Overlay targets: their opaque pixels go back to them, and the drawings'
    // over mattes keep that part apart.
    for (int j = 0; j < t; ++j) {
        if (pass.type(j) != kRegOverlay || !links.is_target(j) || pass.src(j) == nullptr) continue;
        regcanvas::clear(*scratch);
        pass.src(j)->draw(0, *scratch);
        MaskDGImage opaque(w, h, false);
        regcanvas::opaque_bits(*scratch, opaque);
        // Opaque overlay pixels return to the overlay's coverage, so it paints them itself. If a
        // drawing claimed pixels 1 to 3 and the overlay is opaque at 2 and 3, the over matte keeps
        // 1 and the separate part gets 2 and 3.
        pass.cover[j]->unite(opaque);
        for (int l = 0; l < t; ++l) {
            MaskDGImage* o = pass.find(pass.over, l, j);
            if (o == nullptr) continue;
            auto part = std::make_unique<MaskDGImage>(*o, false);
            part->intersect(opaque);
            o->subtract(opaque);
            pass.overlay[{l, j}] = std::move(part);
        }
    }

    // g's picture under or over a drawing: its saved target image, else its ink.
    auto put_target = [&](int g) {
        regcanvas::clear(*scratch);
        auto it = pass.saved.find(g);
        if (it != pass.saved.end() && it->second) {
            regcanvas::over(*it->second, *scratch);
        } else if (RegLayerSource* gs = pass.src(g)) {
            gs->draw(1, *scratch);
        }
    };

    // Going from the bottom up has each lower target's recoloured ink saved before a drawing above
    // asks for it.
    for (int p = t - 1; p >= 0; --p) {
        if (stop(abort)) return nullptr;
        const int a = ordering.at(p);
        const RegCompositeInput& in = inputs[static_cast<size_t>(a)];
        const bool target = links.is_target(a);
        // An ink and paint target that is not composited itself is still worked through, since
        // drawings above may need its saved ink; the last step then leaves it out of the result.
        if (!in.composite && !(in.type == kRegInkPaint && target)) continue;
        RegLayerSource* s = in.source;
        if (s == nullptr) continue;
        if (in.type == kRegOverlay) {
            regcanvas::clear(*scratch);
            s->draw(0, *scratch);
            if (target) regcanvas::apply_matte(*scratch, *pass.cover[a], true);
            regcanvas::over(*scratch, *result);
            continue;
        }
        if (in.type != kRegInkPaint) continue;
        regcanvas::clear(*layer);
        if (!s->has_layers()) continue;
        s->draw(0, *layer);
        // Edge blending comes before any ink or target picture is added, so it affects layer 0
        // alone.
        if (edge_blend_) PixOpEdgeBlend().apply_in_place(layer.get());
        if (s->has_modifier()) s->apply_modifier(*layer);
        // Under: what the drawing lets show of the targets below it.
        for (int q = t - 1; q >= 0; --q) {
            const int g = ordering.at(q);
            MaskDGImage* u = g != a ? pass.find(pass.under, a, g) : nullptr;
            if (u == nullptr || !pass.above(a, g)) continue;
            put_target(g);
            regcanvas::apply_matte(*scratch, *u, true);
            regcanvas::over(*scratch, *layer);
        }
        // The ink; a target's only where no drawing claimed it.
        if (target || s->has_modifier()) {
            regcanvas::clear(*scratch);
            s->draw(1, *scratch);
            if (target) regcanvas::apply_matte(*scratch, *pass.cover[a], true);
            if (s->has_modifier()) s->apply_modifier(*scratch);
            regcanvas::over(*scratch, *layer);
        } else {
            s->draw(1, *layer);
        }
        // Effects right above colour the drawing where it is opaque.
        if (p > 0 && pass.type(ordering.at(p - 1)) == kRegEffect) {
            Canvas fx(regcanvas::make(w, h));
            if (!fx) return nullptr;
            // Takes the unbroken run of effects above the drawing, nearest first, so that higher
            // effects draw over lower ones. The first layer of another type ends the run.
            for (int q = p - 1; q >= 0 && pass.type(ordering.at(q)) == kRegEffect; --q)
                if (RegLayerSource* e = pass.src(ordering.at(q))) e->draw(0, *fx);
            regcanvas::atop(*fx, *layer);
            // Keeps the target's ink alone with the same colouring, so that it looks alike where a
            // higher drawing shows it through.
            if (target) {
                Canvas keep(regcanvas::make(w, h));
                if (!keep) return nullptr;
                s->draw(1, *keep);
                regcanvas::atop(*fx, *keep);
                pass.saved[a] = std::move(keep);
            }
        }
        // The reg blur: horizontal radius alone, or vertical when registered.
        if (stop(abort)) return nullptr;
        const double bh = s->blur_horizontal();
        const double bv = s->blur_vertical();
        if (bh > 0.0 || (bv > 0.0 && links.is_registered(a))) {
            // The over mattes are fetched again in full, because the stored ones have lost what
            // other claims took.
            MaskDGImage lines(w, h, false);
            for (int i = 0; i < t; ++i) {
                if (!links.has_link(i, a)) continue;
                MaskDGImage part(w, h, false);
                if (s->style_matte(links.target_rank(i, a) + 1, RegLayerSource::kRegOver, part)) lines.unite(part);
            }
            // The ramp is the mean of the two radii, scaled: radii 4 and 2 at scale 0.5 with
            // factor 1 give 1 * 6 * 0.5 * 0.5 = 1.5.
            const double ramp = ramp_factor_ * (bh + bv) * scale_ * 0.5;
            RegBlurKernel kernel(bh * scale_, bv * scale_, ramp);
            // A null result leaves the layer unblurred, unless the monitor asks to stop. Blurring
            // before the over step keeps the targets shown there sharp.
            if (QORPixmap* blurred = kernel.apply(*layer, lines, abort)) layer.reset(blurred);
            if (stop(abort)) return nullptr;
        }
        // Over: the targets below show through where the drawing claims them.
        for (int q = t - 1; q >= 0; --q) {
            const int g = ordering.at(q);
            MaskDGImage* o = g != a ? pass.find(pass.over, a, g) : nullptr;
            if (o == nullptr || !pass.above(a, g)) continue;
            const int k = links.target_rank(g, a);
            switch (pass.type(g)) {
                case kRegInkPaint:
                    put_target(g);
                    regcanvas::apply_matte(*scratch, *o, true);
                    regcanvas::over(*scratch, *layer);
                    break;
                // Lines are not painted again: the drawing's matte layer cuts a hole in the layer,
                // and what the result already holds shows through.
                case kRegBGLines:
                    regcanvas::clear(*scratch);
                    s->draw(k + 1, *scratch);
                    regcanvas::apply_alpha(*layer, *scratch, false);
                    break;
                // Where the overlay is not opaque, its picture is laid over the drawing. Where it
                // is opaque, the drawing is cut away by its matte layer's alpha, uncovering the
                // overlay already in the result.
                case kRegOverlay:
                    regcanvas::clear(*scratch);
                    if (RegLayerSource* gs = pass.src(g)) gs->draw(0, *scratch);
                    regcanvas::apply_matte(*scratch, *o, true);
                    regcanvas::over(*scratch, *layer);
                    if (MaskDGImage* part = pass.find(pass.overlay, a, g)) {
                        regcanvas::clear(*scratch);
                        s->draw(k + 1, *scratch);
                        regcanvas::apply_matte(*scratch, *part, true);
                        regcanvas::apply_alpha(*layer, *scratch, false);
                    }
                    break;
                default:
                    break;
            }
            if (stop(abort)) return nullptr;
        }
        // Painted matte areas go on last. There is no test of the order here, so they also apply
        // to targets above the drawing.
        for (int g = 0; g < t; ++g) {
            MaskDGImage* m = g != a ? pass.find(pass.paint, a, g) : nullptr;
            if (m == nullptr) continue;
            regcanvas::clear(*scratch);
            s->draw(links.target_rank(g, a) + 1, *scratch);
            if (s->has_modifier()) s->apply_modifier(*scratch);
            regcanvas::apply_matte(*scratch, *m, true);
            regcanvas::over(*scratch, *layer);
        }
        if (in.composite) regcanvas::over(*layer, *result);
    }
    return result.release();
}

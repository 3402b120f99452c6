#include "AAImager.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "AAScanners.h"
#include "PixelRows.h"
#include "ProgramError.h"
#include "QuadPrimitive.h"
#include "StraightOver.h"
#include "StraightRows.h"

namespace {
constexpr const char* kSource = "kaldra_plugins/vector/render/aaimager/src/AAImager";

// opaque_pair's weighting by d, the samples neither covers (64 - n - n2),
// and n: its alpha (bits 0-15) and its shares of the front's colour (bits
// 16-32) and of the back's (bits 33-49). The front always weighs something;
// where the back weighs nothing (n2 == 0 among them), the colour is the
// front's. By d first: most pairs leave no sample uncovered (a stroke's quads
// meeting), and their weightings then share a few cache lines, not one line
// for each n, which the row's fragments pushed out of the cache.
struct OpaquePairs {
    uint64_t weighting[64][64] = {};
};
constexpr OpaquePairs make_opaque_pairs() {
    OpaquePairs t;
    const RGBAPixel16 opaque(0, 0, 0, 65535);
    for (uint64_t n = 1; n < 64; ++n)
        for (uint64_t n2 = 0, u = 64 - n; n2 <= u; ++n2) {
            const RGBAPixel16 back = AAImager::lone_colour(opaque, n2, n2 * 65536 / u);
            const uint64_t alpha = AAImager::weigh(opaque, n, back, u).alpha;
            const uint64_t wc = AAImager::side_weight(opaque.alpha, n), wu = AAImager::side_weight(back.alpha, u);
            const uint64_t fc = wu ? AAImager::colour_share(wc, wu) : 65536, fu = wu ? AAImager::colour_share(wu, wc) : 0;
            t.weighting[u - n2][n] = alpha | fc << 16 | fu << 33;
        }
    return t;
}
constexpr OpaquePairs kOpaquePairs = make_opaque_pairs();

// opaque_triple's weightings, packed as opaque_pair's: the middle fragment's
// n of t samples beside the back's t - n, both opaque (by t, 2..63), and the
// front's n of the pixel's 64 beside those resolved, whose alpha is 65533 to
// 65535 (by its excess over 65533; 65533 only below opaque_quadruple's
// front): the general walk's divisions, made once.
struct OpaqueTriples {
    uint64_t middle[64][64] = {};
    uint64_t front[3][64] = {};
};
constexpr uint64_t packed_weighting(uint64_t n, uint64_t back_alpha, uint64_t u) {
    const RGBAPixel16 opaque(0, 0, 0, 65535), back(0, 0, 0, static_cast<uint16_t>(back_alpha));
    const uint64_t alpha = AAImager::weigh_split(opaque, n, back, u).alpha;
    const uint64_t wc = AAImager::side_weight(opaque.alpha, n), wu = AAImager::side_weight(back_alpha, u);
    return alpha | AAImager::colour_share(wc, wu) << 16 | AAImager::colour_share(wu, wc) << 33;
}
constexpr OpaqueTriples make_opaque_triples() {
    OpaqueTriples t;
    for (uint64_t total = 2; total < 64; ++total)
        for (uint64_t n = 1; n < total; ++n) t.middle[total][n] = packed_weighting(n, 65535, total - n);
    for (uint64_t n = 1; n < 64; ++n) {
        for (uint64_t k = 0; k < 3; ++k) t.front[k][n] = packed_weighting(n, 65533 + k, 64 - n);
    }
    return t;
}
constexpr OpaqueTriples kOpaqueTriples = make_opaque_triples();
// The middle pair's alpha is all but opaque or opaque: the front's table has a row for each.
constexpr bool middle_alphas_known() {
    for (uint64_t total = 2; total < 64; ++total)
        for (uint64_t n = 1; n < total; ++n)
            if ((kOpaqueTriples.middle[total][n] & 0xFFFF) < 65534) return false;
    return true;
}
static_assert(middle_alphas_known(), "two opaque sides weigh to an alpha of 65534 or 65535");
// An opaque side beside a pair of those weighs to an alpha of 65533 to 65535:
// opaque_quadruple's front has a row of the table for each.
constexpr bool second_alphas_known() {
    const RGBAPixel16 opaque(0, 0, 0, 65535);
    for (uint64_t total = 3; total < 64; ++total)
        for (uint64_t n = 1; n + 1 < total; ++n)
            for (uint16_t a : {uint16_t{65534}, uint16_t{65535}})
                if (AAImager::weigh_split(opaque, n, RGBAPixel16(0, 0, 0, a), total - n).alpha < 65533) return false;
    return true;
}
static_assert(second_alphas_known(), "an opaque side beside two weighs to an alpha of 65533 or more");

// The n whose pair leaving no sample uncovered weighs its two colours by
// shares summing to 65536; every other n's sum to 65535 with the alpha opaque,
// or this is 0 and the build stops: same_colour_pair's rule rests on it.
constexpr uint64_t whole_share_pairs() {
    uint64_t bits = 0;
    for (uint64_t n = 1; n < 64; ++n) {
        const uint64_t w = kOpaquePairs.weighting[0][n], sum = ((w >> 16) & 0x1FFFF) + (w >> 33);
        if (sum == 65536)
            bits |= uint64_t{1} << n;
        else if (sum != 65535 || (w & 0xFFFF) != 65535)
            return 0;
    }
    return bits;
}
constexpr uint64_t kWholeSharePairs = whole_share_pairs();
static_assert(kWholeSharePairs != 0, "a pair of one colour covering the pixel loses at most one of each channel");

// opaque_pair's colour for one opaque colour (as a word) over n samples in
// front of itself covering the rest, without the products: each channel times
// the shares' sum, 65536 or 65535, keeps its value or loses one where it has one.
[[gnu::always_inline]] inline RGBAPixel16 same_colour_pair(uint64_t word, uint64_t n) {
    if ((kWholeSharePairs >> n) & 1) return std::bit_cast<RGBAPixel16>(word);
    // Bit 15 of each channel set where it is not 0; the alpha, opaque, is kept.
    constexpr uint64_t kLow = 0x7FFF7FFF7FFFull;
    return std::bit_cast<RGBAPixel16>(word - (((((word & kLow) + kLow) | word) >> 15) & 0x000100010001ull));
}

// AAImager::lay_run, inline for the whole-pixel walk.
[[gnu::always_inline]] inline uint64_t lay_run_inline(uint64_t out, const uint64_t* run, int k) {
#if defined(__SSE2__) && defined(__x86_64__)
    // straight_over_word's rule, with the colour held in a register from layer
    // to layer, and each quotient by the new alpha h a product with 1/h rounded
    // to the next double up: the alphas (and so the reciprocals) do not wait
    // for the colours, so the divisions leave the colours' chain. That product
    // truncates to the quotient: it is never below it, and over a numerator
    // below 2^32 it errs by less than 1/h, the least gap between a fraction
    // over h and the next whole number (its monotony in the numerator makes a
    // check of each quotient's least and greatest numerator complete: every h
    // and quotient pass). The alpha is held apart, as the rule's branches read it.
    uint32_t ba = static_cast<uint32_t>(out >> 48);
    __m128i o = _mm_cvtsi64_si128(static_cast<long long>(out));
    const __m128i channels = _mm_cvtsi64_si128(0xFFFFFFFFFFFFll), ones = _mm_set1_epi32(-1);
    const __m128i high = _mm_set1_epi32(0x43300000);
    const __m128d two52 = _mm_set1_pd(4503599627370496.0);
    // The low 16 bits of each 32-bit lane, packed into the low four 16-bit lanes.
    auto narrow = [](__m128i q) {
        q = _mm_srai_epi32(_mm_slli_epi32(q, 16), 16);
        return _mm_packs_epi32(q, q);
    };
    while (k > 0) {
        const uint64_t t = run[--k];
        const uint32_t ta = static_cast<uint32_t>(t >> 48);
        if (ba == 0 || ta == 65535) {
            o = _mm_cvtsi64_si128(static_cast<long long>(t));
            ba = ta;
        } else if (ta != 0) {
            const __m128i tv = _mm_cvtsi64_si128(static_cast<long long>(t));
            const __m128i vta = _mm_shufflelo_epi16(tv, 0xff), vk = _mm_xor_si128(vta, ones);
            const __m128i top = _mm_unpacklo_epi16(_mm_mullo_epi16(tv, vta), _mm_mulhi_epu16(tv, vta));
            if (ba == 65535) {
                const __m128i below = _mm_unpacklo_epi16(_mm_mullo_epi16(o, vk), _mm_mulhi_epu16(o, vk));
                o = _mm_or_si128(_mm_and_si128(narrow(_mm_srli_epi32(_mm_add_epi32(top, below), 16)), channels),
                                 _mm_andnot_si128(channels, ones));
            } else {
                const uint32_t h = std::min<uint32_t>(65535u, ta + ba - ((ba * ta + 65534u) >> 16));
                const __m128i up = _mm_add_epi64(_mm_castpd_si128(_mm_set_sd(1.0 / static_cast<double>(h))), _mm_set_epi64x(0, 1));
                const __m128d dr = _mm_unpacklo_pd(_mm_castsi128_pd(up), _mm_castsi128_pd(up));
                const __m128i seen = _mm_mulhi_epu16(o, _mm_shufflelo_epi16(o, 0xff));
                const __m128i n = _mm_add_epi32(top, _mm_unpacklo_epi16(_mm_mullo_epi16(seen, vk), _mm_mulhi_epu16(seen, vk)));
                const __m128d red_green = _mm_sub_pd(_mm_castsi128_pd(_mm_unpacklo_epi32(n, high)), two52);
                const __m128d blue_alpha = _mm_sub_pd(_mm_castsi128_pd(_mm_unpackhi_epi32(n, high)), two52);
                const __m128i q = _mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_mul_pd(red_green, dr)),
                                                     _mm_cvttpd_epi32(_mm_mul_pd(blue_alpha, dr)));
                o = _mm_or_si128(_mm_and_si128(narrow(q), channels), _mm_cvtsi64_si128(static_cast<long long>(uint64_t{h} << 48)));
                ba = h;
            }
        }
        // whole_run_walk's faint colours (below 4 of alpha over 64 samples) lose their channels.
        if (ba < 4) o = _mm_andnot_si128(channels, o);
    }
    return static_cast<uint64_t>(_mm_cvtsi128_si64(o));
#else
    while (k > 0) {
        out = straight_over_word(out, run[--k]);
        if ((out >> 48) < 4) out &= uint64_t{0xFFFF} << 48;
    }
    return out;
#endif
}
}  // namespace

uint64_t AAImager::lay_run(uint64_t out, const uint64_t* run, int k) { return lay_run_inline(out, run, k); }

AAImager::AAImager(const ImagerSettings* settings)
    : ListImager(settings), mask_row_(0), quad_pool_(SlotPool::make(sizeof(QuadPrimitive))) {
    set_join_flat_quads(true);
}

void AAImager::make_pixel_state() {
    mask_row_ = MaskRow(width());
    heads_.assign(static_cast<size_t>(std::max(0, width())), nullptr);
    marks_.assign(static_cast<size_t>(std::max(0, width()) + kMarkPad), Mark::kClear);
    kept_.resize(static_cast<size_t>(std::max(0, width())));
    // The edge stretches and spans ask for room within the width.
    pool_.set_reserve(std::max(0, width()));
}

AAImager::~AAImager() { clear_primitives(); }

bool AAImager::make_scanner(ImagePrimitive& p) {
    switch (p.kind()) {
        case kFlatQuad:
        case kShadedQuad:
        case kImageQuad:
            p.scanner = make_aa_quad_scanner(*this, p);
            return p.scanner != nullptr;
        case kFillOutline:
            p.scanner = make_aa_fill_scanner(*this, p);
            return p.scanner != nullptr;
        case kExternalScanner:
            return true;
        default:
            p.decompose(*this);
            return false;
    }
}

bool AAImager::render_row(QORPixelRow& row) {
    // No primitive: the row is left alone, and the per-pixel state waits for
    // the first primitive (an empty frame costs its rows only). The monitor is
    // asked here, not through the call: without one the row makes no call.
    if (pass_idle_row(row)) {
        if (settings_ && settings_->monitor) stop_requested();
        return false;
    }
    output_row_ = &row;
    return render_primitives(row);
}

bool AAImager::render_primitives(QORPixelRow& row) {
    ensure_pixel_state();
    out8_ = nullptr;
    out16_ = nullptr;
    // Rows as wide as the image are written directly.
    if (static_cast<int>(row.width()) >= width()) {
        if (row.row_type() == 3) out8_ = row.pixel(0);
        if (row.row_type() == 7) out16_ = reinterpret_cast<uint16_t*>(row.pixel(0));
    }
    matte_row_known_ = false;
    if (row_ == 0) make_early_scanners();
    if (!stop_requested()) {
        if (!row_clean_) {
            pool_.reset();
            row_clean_ = true;
        }
        if (walk_row() || pool_.used()) row_clean_ = false;
        if (!row_clean_) {
            const int w = std::min<int>(width(), static_cast<int>(row.width()));
            if (instruction_count_)
                resolve_row_instruction(w);
            else
                resolve_row_portable(w);
        }
    }
    ++row_;
    return !row_clean_;
}

bool AAImager::has_instruction_count() {
    static const bool has = __builtin_cpu_supports("popcnt");
    return has;
}

[[gnu::always_inline]] inline RGBAPixel16 AAImager::opaque_pair(const RGBAPixel16& front, const RGBAPixel16& back,
                                                                uint64_t n, uint64_t d) {
    const uint64_t w = kOpaquePairs.weighting[d][n];
    const uint64_t fc = (w >> 16) & 0x1FFFF, fu = w >> 33;
    auto mix = [&](uint64_t c, uint64_t b) { return (c * fc + b * fu) >> 16; };
    // Made as one word: field by field, the walks' other colours were taken
    // apart and put together again on their way out.
    const uint64_t v = mix(front.red, back.red) | mix(front.green, back.green) << 16 |
                       mix(front.blue, back.blue) << 32 | (w & 0xFFFF) << 48;
    return std::bit_cast<RGBAPixel16>(v);
}

namespace {
// Two opaque colours within total of the pixel's samples, near covering n of
// them and back the rest: the pair as the general walk weighs it, from
// opaque_triple's table of its middle pair.
[[gnu::always_inline]] inline RGBAPixel16 opaque_middle_pair(const RGBAPixel16& near, const RGBAPixel16& back,
                                                             uint64_t total, uint64_t n) {
    const uint64_t wm = kOpaqueTriples.middle[total][n];
    const uint64_t mc = (wm >> 16) & 0x1FFFF, mb = wm >> 33;
    auto pair = [&](uint64_t m, uint64_t b) { return static_cast<uint16_t>((m * mc + b * mb) >> 16); };
    return RGBAPixel16(pair(near.red, back.red), pair(near.green, back.green), pair(near.blue, back.blue),
                       static_cast<uint16_t>(wm & 0xFFFF));
}
// An opaque front covering n of the pixel's samples over below, the colour of
// the rest, whose alpha is 65533 to 65535: from the front's table.
[[gnu::always_inline]] inline RGBAPixel16 opaque_front_over(const RGBAPixel16& front, const RGBAPixel16& below,
                                                            uint64_t n) {
    const uint64_t wf = kOpaqueTriples.front[below.alpha - 65533][n];
    const uint64_t fc = (wf >> 16) & 0x1FFFF, fu = wf >> 33;
    auto mix = [&](uint64_t f, uint64_t m) { return (f * fc + m * fu) >> 16; };
    const uint64_t v = mix(front.red, below.red) | mix(front.green, below.green) << 16 |
                       mix(front.blue, below.blue) << 32 | (wf & 0xFFFF) << 48;
    return std::bit_cast<RGBAPixel16>(v);
}
}  // namespace

[[gnu::always_inline]] inline RGBAPixel16 AAImager::opaque_triple(const RGBAPixel16& front, const RGBAPixel16& middle,
                                                                  const RGBAPixel16& back, uint64_t n, uint64_t n2) {
    return opaque_front_over(front, opaque_middle_pair(middle, back, 64 - n, n2), n);
}

[[gnu::always_inline]] inline RGBAPixel16 AAImager::opaque_quadruple(const RGBAPixel16& front, const RGBAPixel16& second,
                                                                   const RGBAPixel16& third, const RGBAPixel16& back,
                                                                   uint64_t n, uint64_t n2, uint64_t n3) {
    // The third over the back within the samples the front two leave, as
    // opaque_triple's middle pair; the second over those by the general
    // weighting; the front over them from its table. Inline: the compiler
    // kept it apart, and its call cost more.
    const uint64_t rest = 64 - n - n2;
    return opaque_front_over(front, weigh_split(second, n2, opaque_middle_pair(third, back, rest, n3), rest), n);
}

template <class Count>
[[gnu::always_inline]] inline bool AAImager::opaque_layers_walk(const Fragment* f, RGBAPixel16& out) {
    // Each layer's covered part is its own colour, so only what it leaves goes
    // on down. A fragment covering none of what those in front leave is passed
    // over: its walk only clears the channels of a colour fainter than 4 of
    // alpha over its samples, and those from below here are all but opaque.
    const RGBAPixel16* layers[kOpaqueLayers];
    uint64_t counts[kOpaqueLayers];
    int k = 0;
    CoverageMask m = kFullMask;
    uint64_t rest = 64;
    const Fragment* p = f;
    RGBAPixel16 c;
    for (;; p = p->next) {
        if (p->colour.alpha != 65535) return false;
        const CoverageMask covered = m & p->mask;
        if (covered == m) {
            // Up to three layers over a back covering the rest: from tables.
            if (k == 1)
                out = opaque_pair(*layers[0], p->colour, counts[0], 0);
            else if (k == 2)
                out = opaque_triple(*layers[0], *layers[1], p->colour, counts[0], counts[1]);
            else if (k == 3)
                out = opaque_quadruple(*layers[0], *layers[1], *layers[2], p->colour, counts[0], counts[1], counts[2]);
            if (k <= 3) return true;
            // Lone or not, the back resolves to its own colour.
            c = p->colour;
            break;
        }
        if (!p->next) {
            // A lone one at the bottom leaving samples, resolved as the walk resolves it.
            const uint64_t n = Count::of(covered);
            c = lone_colour(p->colour, n, n * 65536 / rest);
            break;
        }
        if (!covered) continue;
        if (k == kOpaqueLayers) return false;
        layers[k] = &p->colour;
        const uint64_t n = Count::of(covered);
        counts[k++] = n;
        rest -= n;
        m &= ~covered;
    }
    // Each layer weighed over what it leaves.
    while (k > 0) {
        --k;
        c = weigh_split(*layers[k], counts[k], c, rest);
        rest += counts[k];
    }
    out = c;
    return true;
}

template <class Count>
[[gnu::always_inline]] inline void AAImager::resolve_row(int w) {
    // Heads past the row's end are dropped unresolved, first, so that the
    // row's marks can be cleared a block at a time. From locals: the row's
    // stores would have the members read again for every pixel.
    // Built twice, for an 8-bit row and for others: the row's pixels then do
    // not ask which for each pixel.
    drop_heads(w, width());
    Fragment** const heads = heads_.data();
    Mark* const marks = marks_.data();
    unsigned char* const out = out8_;
    auto row = [&](auto eight) __attribute__((always_inline)) {
        auto pixel = [&](int x) __attribute__((always_inline)) {
            const Fragment* f = heads[static_cast<size_t>(x)];
            if (const Fragment* const g = f->next) {
                // The pixel walk's commonest ways sent from here: a fill's run of
                // whole-pixel fragments, and two opaque quads of a stroke meeting
                // across the pixel, whose call's register saves and colour handed
                // back through memory cost more than its table's weighting. A back
                // covering all the front leaves resolves to its own colour, as a
                // lone one covering them does: what lies behind it does not show.
                const CoverageMask covered = f->mask, uncovered = ~covered;
                RGBAPixel16 c;
                if (!uncovered)
                    c = resolve_whole_run(f, Count{});
                else if (covered && (f->colour.alpha & g->colour.alpha) == 65535 && (!g->next || (g->mask | covered) == kFullMask)) {
                    // Most of a stroke's pairs: one colour meeting itself over the whole pixel.
                    const uint64_t word = std::bit_cast<uint64_t>(f->colour);
                    if (word == std::bit_cast<uint64_t>(g->colour) && (g->mask | covered) == kFullMask) {
                        c = same_colour_pair(word, Count::of(covered));
                        // Opaque: written as it is, not asked its alpha again.
                        if constexpr (decltype(eight)::value)
                            return store_pixel8(out, x, high_bytes8(std::bit_cast<uint64_t>(c)));
                    } else {
                        c = opaque_pair(f->colour, g->colour, Count::of(covered), Count::of(~(g->mask | covered)));
                    }
                } else {
                    c = resolve_pixel_list(f, Count{});
                }
                if constexpr (decltype(eight)::value) return composite_straight8_pixel(out, x, c);
                // A copy for the call: the colour itself stays in a register.
                const RGBAPixel16 held = c;
                return composite_span(x, x + 1, held);
            }
            if constexpr (decltype(eight)::value) {
                // A lone fragment over an 8-bit row, most of a row's pixels: its
                // resolved alpha n * alpha / 64 at 8 bits, with the colour's own
                // channels wherever that is not 0 (those lost are only of fainter
                // ones), written as composite_straight8_pixel writes an opaque
                // colour or one over a clear pixel, without the colour put
                // together and taken apart again.
                const uint32_t a = static_cast<uint32_t>((Count::of(f->mask) * f->colour.alpha) >> 14);
                if (a == 0) return;
                unsigned char* p = out + 4 * static_cast<size_t>(x);
                if (a == 255 || p[3] == 0) {
                    const uint32_t v = pixel8_of(f->colour, a);
                    std::memcpy(p, &v, 4);
                    return;
                }
#if defined(__SSE2__) && defined(__x86_64__)
                // The resolved colour's 8-bit lanes are the fragment's with a for
                // its alpha, taken as they are rather than made and taken apart.
                const __m128i lanes = lanes8_of(std::bit_cast<uint64_t>(f->colour));
                return straight_rows::composite_set_pixel(p, _mm_insert_epi16(lanes, static_cast<int>(a), 3));
#else
                return composite_straight8_pixel(out, x, resolve_lone<Count>(f->colour, f->mask, kFullMask, 64));
#endif
            }
            composite_pixel(x, resolve_lone<Count>(f->colour, f->mask, kFullMask, 64));
        };
        // A block's marks cleared at once: none lies past w.
        for (int base = 0; base < w; base += 64) {
            uint64_t bits = marks64(marks + base);
            if (!bits) continue;
            std::memset(marks + base, 0, 64);
            // The column summed unsigned: its widening to the heads' and the
            // row's offsets is then the sum's own, with no sign extension.
            for (; bits; bits &= bits - 1)
                pixel(static_cast<int>(static_cast<uint32_t>(base) + static_cast<uint32_t>(__builtin_ctzll(bits))));
        }
    };
    if (out)
        row(std::true_type{});
    else
        row(std::false_type{});
}

void AAImager::resolve_row_portable(int w) { resolve_row<PortableCount>(w); }

// Most of a row's resolving counts lone pixels' samples: one instruction where the processor has it.
[[gnu::target("popcnt")]] void AAImager::resolve_row_instruction(int w) { resolve_row<InstructionCount>(w); }

void AAImager::apply_matte_row(int x, RGBAPixel16& colour) const {
    if (!matte_row_known_) {
        auto* self = const_cast<AAImager*>(this);
        self->matte_row_ = matte_->matte_row(row_);
        self->matte_row_known_ = true;
    }
    if (!matte_row_) {
        if (matte_invert_) colour.alpha = 0;
        return;
    }
    if (x < 0 || static_cast<uint32_t>(x) >= matte_row_->width()) return;
    const bool eight = matte_row_->row_type() == 0;
    const uint32_t full = eight ? 255 : 65535, s = eight ? 8 : 16;
    const unsigned char* p = matte_row_->pixel(static_cast<uint32_t>(x));
    const uint32_t m = eight ? p[0] : *reinterpret_cast<const uint16_t*>(p);
    const uint32_t a = colour.alpha;
    if (!matte_invert_) {
        if (m == full) return;
        colour.alpha = m == 0 ? 0 : static_cast<uint16_t>((m * a) >> s);
    } else {
        if (m == 0) return;
        colour.alpha = m == full ? 0 : static_cast<uint16_t>(((full - m) * a) >> s);
    }
}

void AAImager::write_opaque(int x, const RGBAPixel16& c) {
    if (out8_) {
        unsigned char* p = out8_ + 4 * static_cast<size_t>(x);
        p[0] = static_cast<unsigned char>(c.red >> 8);
        p[1] = static_cast<unsigned char>(c.green >> 8);
        p[2] = static_cast<unsigned char>(c.blue >> 8);
        p[3] = 255;
    } else if (out16_) {
        uint16_t* p = out16_ + 4 * static_cast<size_t>(x);
        p[0] = c.red;
        p[1] = c.green;
        p[2] = c.blue;
        p[3] = 65535;
    } else {
        output_row_->composite(static_cast<uint32_t>(x), c);
    }
}

void AAImager::composite_span(int x0, int x1, const RGBAPixel16& c) {
    if (out8_)
        composite_straight8(out8_, x0, x1, c);
    else
        output_row_->composite(static_cast<uint32_t>(x0), static_cast<uint32_t>(x1), c);
}

void AAImager::deposit_full(int x, RGBAPixel16 colour) {
    apply_matte(x, colour);
    if (colour.alpha == 65535) {
        drop_head(x);
        write_opaque(x, colour);
    } else if (Fragment* h = head(x)) {
        heads_[static_cast<size_t>(x)] = pool_.add(colour, kFullMask, h);
    } else {
        composite_pixel(x, colour);
    }
}

void AAImager::deposit_full_span(int x0, int x1, RGBAPixel16 colour) {
    if (x1 <= x0) return;
    if (matte_) {
        for (int x = x0; x < x1; ++x) deposit_full(x, colour);
        return;
    }
    // A row without fragments yet: nothing lies in front of the row's pixels.
    if (colour.alpha == 65535 || !pool_.used()) {
        if (pool_.used()) drop_heads(x0, x1);
        composite_span(x0, x1, colour);
        return;
    }
    if (out8_) {
        // One composite over the whole span, the pixels with fragments put back
        // after it: their colour goes in front of their fragments instead. Per
        // pixel the same as the runs between them, without a call per run.
        KeptPixel* const kept = kept_.data();
        size_t n = 0;
        // From locals, the fragments from a cursor into room for the whole
        // span: the stores would make the pool's and the row's members be
        // read again for every pixel.
        unsigned char* const out = out8_;
        Fragment** const heads = heads_.data();
        if (pool_.fits(x1 - x0)) {
            Fragment* f = pool_.cursor();
            for_heads(x0, x1, [&](int x) {
                const size_t at = static_cast<size_t>(x);
                std::memcpy(&kept[n].value, out + 4 * at, 4);
                kept[n++].x = x;
                f->colour = colour;
                f->mask = kFullMask;
                f->next = heads[at];
                heads[at] = f++;
            });
            pool_.commit(f);
        } else {
            for_heads(x0, x1, [&](int x) {
                std::memcpy(&kept[n].value, out + 4 * static_cast<size_t>(x), 4);
                kept[n++].x = x;
                heads[static_cast<size_t>(x)] = pool_.add(colour, kFullMask, heads[static_cast<size_t>(x)]);
            });
        }
        composite_straight8(out, x0, x1, colour);
        for (size_t i = 0; i < n; ++i) std::memcpy(out + 4 * static_cast<size_t>(kept[i].x), &kept[i].value, 4);
        return;
    }
    // Runs between the pixels with fragments go straight into the row.
    int run = x0;
    for_heads(x0, x1, [&](int x) {
        if (run < x) composite_span(run, x, colour);
        heads_[static_cast<size_t>(x)] = pool_.add(colour, kFullMask, heads_[static_cast<size_t>(x)]);
        run = x + 1;
    });
    if (run < x1) composite_span(run, x1, colour);
}

template <class Count>
[[gnu::always_inline]] inline RGBAPixel16 AAImager::split_walk(const Fragment* f, CoverageMask covered,
                                                               CoverageMask uncovered, uint64_t count) {
    // The count of one part gives the other's by subtraction.
    const uint64_t n = Count::of(covered), u = count - n;
    RGBAPixel16 cov = f->colour;
    if (f->colour.alpha != 65535 && f->next && covered)
        cov = RGBAPixel16::over(resolve_counted<Count>(f->next, covered, n), f->colour);
    RGBAPixel16 unc;
    if (f->next && uncovered) unc = resolve_counted<Count>(f->next, uncovered, u);
    return weigh(cov, n, unc, u);
}

template <class Count>
[[gnu::always_inline]] inline RGBAPixel16 AAImager::one_side_walk(const Fragment* f, CoverageMask m, uint64_t count,
                                                                  bool covered) {
    // weigh's one-sided shortcut, with only that side resolved and nothing counted.
    RGBAPixel16 out = f->colour;
    if (!covered)
        out = resolve_counted<Count>(f->next, m, count);
    else if (out.alpha != 65535)
        out = RGBAPixel16::over(resolve_counted<Count>(f->next, m, count), out);
    if (((out.alpha * count) >> 8) == 0) out.red = out.green = out.blue = 0;
    return out;
}

RGBAPixel16 AAImager::resolve_split(const Fragment* f, CoverageMask covered, CoverageMask uncovered, uint64_t count,
                                    PortableCount) {
    return split_walk<PortableCount>(f, covered, uncovered, count);
}

[[gnu::target("popcnt")]] RGBAPixel16 AAImager::resolve_split(const Fragment* f, CoverageMask covered,
                                                             CoverageMask uncovered, uint64_t count, InstructionCount) {
    return split_walk<InstructionCount>(f, covered, uncovered, count);
}

template <class Count>
[[gnu::always_inline]] inline RGBAPixel16 AAImager::pixel_list_walk(const Fragment* f) {
    // resolve_list over the whole pixel with its split walk here rather than
    // called: with the count known to be 64 the two sides' shares of the
    // samples are shifts, not divisions.
    // Only a fragment with others behind it, not covering the whole pixel,
    // comes here (the row's resolve takes those that do): the walk need not ask.
    const Fragment* g = f->next;
    if (!g || f->mask == kFullMask) __builtin_unreachable();
    const CoverageMask covered = f->mask, uncovered = ~f->mask;
    if (!covered) return resolve_one_side(f, kFullMask, 64, false, Count{});
    // Most often three opaque quads of a stroke meeting in the pixel, the back
    // one covering all the front two leave (what lies behind it is hidden); a
    // middle one within the front's samples is hidden too, leaving a pair.
    // The layers' walk below takes these too; asked first, without its loop,
    // the commonest cost less (0.65M instructions in a frame of 2,000 strokes).
    if (const Fragment* const h = g->next;
        h && (f->colour.alpha & h->colour.alpha) == 65535 && (covered | g->mask | h->mask) == kFullMask) {
        const CoverageMask middle = g->mask & uncovered;
        if (!middle) return opaque_pair(f->colour, h->colour, Count::of(covered), 0);
        if (g->colour.alpha == 65535 && (covered | g->mask) != kFullMask)
            return opaque_triple(f->colour, g->colour, h->colour, Count::of(covered), Count::of(middle));
    }
    if (RGBAPixel16 c; opaque_layers_walk<Count>(f, c)) return c;
    return split_walk<Count>(f, covered, uncovered, 64);
}

template <class Count>
[[gnu::always_inline]] inline RGBAPixel16 AAImager::whole_run_walk(const Fragment* f) {
    // one_side_walk's recursion unrolled over the run: the colours on the way
    // down to an opaque one (which hides what lies below it) or the end of the
    // run, then each laid over what lies below it on the way back up, with no
    // call per fragment (most often translucent fills laid over an edge).
    // As words: an array of colours would be cleared on every call, and a
    // colour taken apart and put together again at every step.
    // Most often a lone fill over the pixel's bottom: one test settles both
    // the walk's end and the layering's count (the loops' ends, each a
    // branch of its own, mispredict where the runs' lengths vary).
    if (f->colour.alpha != 65535) {
        const Fragment* const g = f->next;
        if (!g->next || g->mask != kFullMask) {
            const uint64_t top = std::bit_cast<uint64_t>(f->colour);
            return std::bit_cast<RGBAPixel16>(
                lay_run_inline(std::bit_cast<uint64_t>(resolve_counted<Count>(g, kFullMask, 64)), &top, 1));
        }
    }
    uint64_t run[kWholeRun];
    int k = 0;
    const Fragment* g = f;
    uint64_t out;
    for (;;) {
        if (g->colour.alpha == 65535) {
            out = std::bit_cast<uint64_t>(g->colour);
            break;
        }
        run[k++] = std::bit_cast<uint64_t>(g->colour);
        g = g->next;
        if (!g->next || g->mask != kFullMask || k == kWholeRun) {
            out = std::bit_cast<uint64_t>(resolve_counted<Count>(g, kFullMask, 64));
            break;
        }
    }
    return std::bit_cast<RGBAPixel16>(lay_run_inline(out, run, k));
}

RGBAPixel16 AAImager::resolve_whole_run(const Fragment* f, PortableCount) { return whole_run_walk<PortableCount>(f); }

[[gnu::target("popcnt")]] RGBAPixel16 AAImager::resolve_whole_run(const Fragment* f, InstructionCount) {
    return whole_run_walk<InstructionCount>(f);
}

RGBAPixel16 AAImager::resolve_pixel_list(const Fragment* f, PortableCount) {
    return pixel_list_walk<PortableCount>(f);
}

[[gnu::target("popcnt")]] RGBAPixel16 AAImager::resolve_pixel_list(const Fragment* f, InstructionCount) {
    return pixel_list_walk<InstructionCount>(f);
}

RGBAPixel16 AAImager::resolve_one_side(const Fragment* f, CoverageMask m, uint64_t count, bool covered, PortableCount) {
    return one_side_walk<PortableCount>(f, m, count, covered);
}

[[gnu::target("popcnt")]] RGBAPixel16 AAImager::resolve_one_side(const Fragment* f, CoverageMask m, uint64_t count,
                                                                bool covered, InstructionCount) {
    return one_side_walk<InstructionCount>(f, m, count, covered);
}

void AAImager::flush(int x) {
    Fragment* h = head(x);
    if (!h) return;
    composite_pixel(x, resolve(h, kFullMask));
    drop_head(x);
}

void AAImager::image_row_span(int start, int end, QORPixelRow& src) {
    if (!output_row_) return;
    ensure_pixel_state();
    const int type = src.row_type();
    if (type != 3 && type != 7) {
        program_error_stream(kSource, 174) << "Program error.\n";
        return;
    }
    const bool eight = type == 3;
    const uint32_t full = eight ? 255 : 65535;
    start = std::max(start, 0);
    end = std::min({end, width(), static_cast<int>(src.width())});
    const bool pre = src.is_premultiplied();
    for (int x = start; x < end; ++x) {
        const unsigned char* p = src.pixel(static_cast<uint32_t>(x));
        uint32_t c[4];
        for (int k = 0; k < 4; ++k) c[k] = eight ? p[k] : reinterpret_cast<const uint16_t*>(p)[k];
        const uint32_t a = c[3];
        if (a == 0) continue;
        RGBAPixel16 col;
        uint16_t* ch[3] = {&col.red, &col.green, &col.blue};
        if (a == full) {
            for (int k = 0; k < 3; ++k) *ch[k] = static_cast<uint16_t>(eight ? c[k] * 257 : c[k]);
            col.alpha = 65535;
            drop_head(x);
            write_opaque(x, col);
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            uint32_t v = pre ? std::min<uint32_t>(full, c[k] * full / a) : c[k];
            *ch[k] = static_cast<uint16_t>(eight ? v * 257 : v);
        }
        col.alpha = static_cast<uint16_t>(eight ? a * 257 : a);
        if (Fragment* h = head(x)) {
            heads_[static_cast<size_t>(x)] = pool_.add(col, kFullMask, h);
        } else {
            composite_pixel(x, col);
        }
    }
}

void AAImager::composite_row_span(int start, int end, QORPixelRow& source, int mode) {
    if (!output_row_) return;
    ensure_pixel_state();
    start = std::max(start, 0);
    end = std::min(end, width());
    if (pool_.used())
        for (int x = start; x < end; ++x) flush(x);
    if (end <= start) return;
    if (mode == 0)
        output_row_->composite(static_cast<uint32_t>(start), static_cast<uint32_t>(end), source);
    else
        output_row_->blend(static_cast<uint32_t>(start), static_cast<uint32_t>(end), source, mode, 1.0);
}

void AAImager::deposit_masked_image_row(const QORPixelRow& src, int first_x, uint16_t opacity) {
    if (!output_row_) return;
    ensure_pixel_state();
    const int type = src.row_type();
    if (type != 3 && type != 7) {
        program_error_stream(kSource, 240) << "Program error.\n";
        return;
    }
    const bool eight = type == 3, pre = src.is_premultiplied();
    const uint32_t full = eight ? 255 : 65535;
    const int n = static_cast<int>(src.width()), w = width();
    for (int x = first_x; x < w; ++x) {
        if (x >= 0 && x - first_x < n) {
            const unsigned char* p = src.pixel(static_cast<uint32_t>(x - first_x));
            uint32_t c[4];
            for (int k = 0; k < 4; ++k) c[k] = eight ? p[k] : reinterpret_cast<const uint16_t*>(p)[k];
            const uint32_t a = c[3];
            if (a != 0) {
                RGBAPixel16 col;
                uint16_t* ch[3] = {&col.red, &col.green, &col.blue};
                for (int k = 0; k < 3; ++k) {
                    const uint32_t v = a != full && pre ? std::min<uint32_t>(full, c[k] * full / a) : c[k];
                    *ch[k] = static_cast<uint16_t>(eight ? v * 257 : v);
                }
                col.alpha = a == full ? opacity : static_cast<uint16_t>(uint64_t{opacity} * a / full);
                if (col.alpha) {
                    CoverageMask m;
                    if (mask_row_.current(m))
                        deposit_full(x, col);
                    else if (m)
                        deposit_partial(x, m, col);
                }
            }
        }
        if (!mask_row_.advance()) break;
    }
}


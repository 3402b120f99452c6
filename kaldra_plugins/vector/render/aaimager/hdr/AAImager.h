// The anti-aliased imager: renders a frame's primitives one row at a time,
// collecting partly covered pixels as fragments with 8x8 coverage masks and
// resolving each pixel's fragments into one colour at the end of the row.
// Everything a render changes (pool, heads, matte, row) lives in the imager,
// so renders on different threads do not meet.
#pragma once
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "FragmentPool.h"
#include "Imager.h"
#include "MaskRow.h"
#include "SlotPool.h"
#include "StraightRows.h"

// For n in 0..16, sixteen bytes clear in the first n and set in the rest:
// the marks an opaque span of n pixels keeps.
struct MarkKeepMasks {
    alignas(16) unsigned char keep[17][16];
    constexpr MarkKeepMasks() : keep() {
        for (int n = 0; n <= 16; ++n)
            for (int i = 0; i < 16; ++i) keep[n][i] = i < n ? 0 : 0xFF;
    }
};
inline constexpr MarkKeepMasks kMarkKeepMasks{};

class AAImager : public ListImager {
public:
    explicit AAImager(const ImagerSettings* settings);
    ~AAImager() override;

    void image_row_span(int start, int end, QORPixelRow& row) override;
    bool render_row(QORPixelRow& row) override;
    double resolution() const override { return 0.125; }
    void composite_row_span(int start, int end, QORPixelRow& source, int mode) override;
    bool make_scanner(ImagePrimitive& p) override;
    SlotPool* quad_pool() override { return quad_pool_.get(); }
    // Flat quads sharing an edge are joined into convex polygons unless told
    // otherwise (on from the start).
    using ListImager::set_join_flat_quads;

    // x within 0..width-1, while a row with primitives renders; the colours
    // are straight. Inline: the scanners call it for every edge pixel.
    void deposit_partial(int x, CoverageMask mask, RGBAPixel16 colour) {
        apply_matte(x, colour);
        set_head(x, pool_.add(colour, mask, head(x)));
    }
    // deposit_partial at each x whose mask_of(x) is not empty, with
    // colour_of(x), over each stretch [x0, x1] that stretches(put) hands to
    // put(x0, x1, mask_of), apart and within [lo, hi] (within the image): the
    // quad scanners' edge stretches of a row, in one pass that holds the
    // row's state in registers and reserves and commits its fragments once.
    template <class Stretches, class ColourOf>
    [[gnu::always_inline]] void deposit_partial_stretches(int lo, int hi, Stretches&& stretches, ColourOf&& colour_of) {
        deposit_partial_stretches(matte_, lo, hi, stretches, colour_of);
    }
    // deposit_partial_stretches with the row's matte as matte() gives it, or
    // whether it has one (the row's matte set): read by the caller before
    // other deposits, whose stores would have it loaded again.
    template <class Matte, class Stretches, class ColourOf>
    [[gnu::always_inline]] void deposit_partial_stretches(Matte matte, int lo, int hi, Stretches&& stretches,
                                                          ColourOf&& colour_of) {
        // An empty [lo, hi] hands on no stretch, and needs no test of its own:
        // the pool has room for none, or is asked for less than none, which never fits.
        if (matte || !pool_.fits(hi - lo + 1)) {
            stretches([&](int x0, int x1, auto&& mask_of) {
                for (int x = x0; x <= x1; ++x)
                    if (const CoverageMask m = mask_of(x)) deposit_partial(x, m, colour_of(x));
            });
            return;
        }
        Fragment** heads = heads_.data();
        Mark* marks = marks_.data();
        // A cursor rather than a count: no index scaled to a fragment's size each time.
        Fragment* n = pool_.cursor();
        stretches([&](int x0, int x1, auto&& mask_of) __attribute__((always_inline)) {
            for (int x = x0; x <= x1; ++x) {
                const CoverageMask m = mask_of(x);
                if (!m) continue;
                const size_t at = static_cast<size_t>(x);
                n->colour = colour_of(x);
                n->mask = m;
                n->next = marked_head(heads[at], marks[at]);
                heads[at] = n++;
                marks[at] = Mark::kSet;
            }
        });
        pool_.commit(n);
    }
    // As deposit_partial, while a row with primitives renders.
    void deposit_full(int x, RGBAPixel16 colour);
    // deposit_full, inline for an opaque colour over an 8-bit row without a
    // matte: the shaded quads' runs between their chains, pixel by pixel,
    // whose pixels take the colour without the calls.
    // The pixel is stored as a word, not as bytes: a byte store may alias
    // anything, and would have the imager's members and the caller's colour
    // terms loaded again for every pixel of the run.
    [[gnu::always_inline]] void deposit_full_inline(int x, RGBAPixel16 colour) {
        // Tested and converted as one word: a test of the alpha field has the
        // compiler put the word together again with the alpha it then knows.
        const uint64_t word = std::bit_cast<uint64_t>(colour);
        unsigned char* const out = out8_;
        // One branch on the three: the row's two terms, the same along a run,
        // are put together once for it.
        const uintptr_t row_terms = reinterpret_cast<uintptr_t>(matte_) | uintptr_t{out == nullptr};
        if (((word >> 48) ^ 65535) | row_terms) return deposit_full(x, colour);
        drop_head(x);
        // The alpha's high byte, 255, is the pixel's.
        store_pixel8(out, x, high_bytes8(word));
    }
    // deposit_full over [x0, x1), the same pixel by pixel, in runs where it can.
    void deposit_full_span(int x0, int x1, RGBAPixel16 colour);
    // deposit_full_span, inline for an opaque colour over an 8-bit row without
    // a matte: the quad scanners' spans between their chains (a stroke's
    // inside, a few pixels each), whose pixels take the colour, as the
    // composite of an opaque colour gives, without the calls.
    [[gnu::always_inline]] void deposit_full_span_inline(int x0, int x1, RGBAPixel16 colour) {
        // As one word, as deposit_full_inline takes it.
        const uint64_t word = std::bit_cast<uint64_t>(colour);
        if ((word >> 48) != 65535 || !out8_ || matte_) return deposit_full_span(x0, x1, colour);
        // Whether or not the row has fragments yet: most spans come after
        // some, and the pool's use asked costs about what clear marks' drop does.
        drop_heads(x0, x1);
        fill_pixel8(out8_, x0, x1, high_bytes8(word));
    }

    // The pixels of an image row from column first_x on, through the mask row
    // (positioned at first_x), with a 16-bit opacity.
    void deposit_masked_image_row(const QORPixelRow& source, int first_x, uint16_t opacity);
    // Filled by the quadrilateral scanners, one row of one primitive at a time.
    MaskRow& mask_row() { return mask_row_; }

    // How resolving counts a mask's samples: portably, or by the processor's
    // population count (the same figures), which rows use where it has one.
    struct PortableCount {
        static uint64_t of(CoverageMask m) { return static_cast<uint64_t>(coverage_count(m)); }
    };
    struct InstructionCount {
        [[gnu::always_inline]] static uint64_t of(CoverageMask m) { return static_cast<uint64_t>(__builtin_popcountll(m)); }
    };

    // The colour of a fragment list over the samples m (never empty).
    static RGBAPixel16 resolve(const Fragment* f, CoverageMask m) { return resolve(f, m, sample_count(m)); }
    // resolve over m of count samples: a list's walk hands each part of m on
    // with its count, which the part's complement within m gives by subtraction.
    static RGBAPixel16 resolve(const Fragment* f, CoverageMask m, uint64_t count) {
        return resolve_counted<PortableCount>(f, m, count);
    }
    template <class Count>
    [[gnu::always_inline]] static RGBAPixel16 resolve_counted(const Fragment* f, CoverageMask m, uint64_t count) {
        return f->next ? resolve_list(f, m, count, Count{}) : resolve_lone<Count>(f->colour, f->mask, m, count);
    }
    // The longest run of fragments covering a row's whole pixel that its walk
    // lays over what lies below without recursing (longer runs recurse).
    static constexpr int kWholeRun = 16;
    // resolve's walk for a fragment with others behind it: resolve_split, the
    // general walk, or resolve_one_side where the fragment covers all of m or
    // none of it (most often a fill's inside laid over an edge pixel), which
    // resolves and counts only that side; and resolve_lone, for a fragment with
    // nothing behind it (most of a row's pixels). Each gives the general walk's
    // colour. Inline, to send each fragment straight to its walk.
    static RGBAPixel16 resolve_list(const Fragment* f, CoverageMask m) { return resolve_list(f, m, sample_count(m)); }
    template <class Count = PortableCount>
    [[gnu::always_inline]] static RGBAPixel16 resolve_list(const Fragment* f, CoverageMask m, uint64_t count, Count = {}) {
        const CoverageMask covered = m & f->mask, uncovered = m & ~f->mask;
        if (!f->next || (covered && uncovered)) return resolve_split(f, covered, uncovered, count, Count{});
        return resolve_one_side(f, m, count, covered != 0, Count{});
    }
    // cov over n of the samples beside unc over u of them (n + u > 0), by
    // samples and alpha: the colour of a fragment's covered and uncovered
    // parts. weigh_split is the rule, weigh its shortcut where one side is
    // empty. Inline: every pixel with fragments behind fragments comes here.
    static constexpr RGBAPixel16 weigh(const RGBAPixel16& cov, uint64_t n, const RGBAPixel16& unc, uint64_t u) {
        // One side holding every sample (a fragment covering all or none of them):
        // its colour, as the weighting below gives, without its divisions.
        if (u == 0 || n == 0) {
            RGBAPixel16 out = u == 0 ? cov : unc;
            if (((out.alpha * (n + u)) >> 8) == 0) out.red = out.green = out.blue = 0;
            return out;
        }
        return weigh_split(cov, n, unc, u);
    }

    // weigh_split's weight of a side of the given alpha over n samples, and a
    // side's share of the colour (1/65536) where both sides weigh something.
    static constexpr uint64_t side_weight(uint64_t alpha, uint64_t n) { return (alpha * n) >> 8; }
    static constexpr uint64_t colour_share(uint64_t w, uint64_t other) { return (w << 16) / (w + other); }
    static constexpr RGBAPixel16 weigh_split(const RGBAPixel16& cov, uint64_t n, const RGBAPixel16& unc, uint64_t u) {
        const uint64_t t = n + u;
        RGBAPixel16 out;
        out.alpha = static_cast<uint16_t>(((n * 65536 / t) * cov.alpha + (u * 65536 / t) * unc.alpha) >> 16);
        const uint64_t wc = side_weight(cov.alpha, n), wu = side_weight(unc.alpha, u);
        if (wc > 0 && wu > 0) {
            const uint64_t fc = colour_share(wc, wu), fu = colour_share(wu, wc);
            out.red = static_cast<uint16_t>((cov.red * fc + unc.red * fu) >> 16);
            out.green = static_cast<uint16_t>((cov.green * fc + unc.green * fu) >> 16);
            out.blue = static_cast<uint16_t>((cov.blue * fc + unc.blue * fu) >> 16);
        } else if (wc > 0) {
            out.red = cov.red;
            out.green = cov.green;
            out.blue = cov.blue;
        } else if (wu > 0) {
            out.red = unc.red;
            out.green = unc.green;
            out.blue = unc.blue;
        }
        return out;
    }
    // Inline: most pixels of a row resolve through it.
    static RGBAPixel16 resolve_lone(const RGBAPixel16& colour, CoverageMask mask, CoverageMask m) {
        return resolve_lone(colour, mask, m, sample_count(m));
    }
    template <class Count = PortableCount>
    [[gnu::always_inline]] static RGBAPixel16 resolve_lone(const RGBAPixel16& colour, CoverageMask mask, CoverageMask m,
                                                          uint64_t count) {
        const uint64_t n = Count::of(m & mask);
        // Over the whole pixel the samples number 64: the share n / 64 in 1/65536 is exact without a division.
        return lone_colour(colour, n, m == kFullMask ? n << 10 : n * 65536 / count);
    }
    // resolve_lone's colour for n covered samples making share / 65536 of those resolved.
    static constexpr RGBAPixel16 lone_colour(const RGBAPixel16& colour, uint64_t n, uint64_t share) {
        RGBAPixel16 out;
        out.alpha = static_cast<uint16_t>((share * colour.alpha) >> 16);
        if (((colour.alpha * n) >> 8) > 0) {
            out.red = colour.red;
            out.green = colour.green;
            out.blue = colour.blue;
        }
        return out;
    }
    // The colours run[k - 1] down to run[0] (a whole-pixel run, front first)
    // laid each over what lies below it from out up, as straight_over_word
    // lays them, those left fainter than 4 of alpha (over 64 samples) losing
    // their channels: the whole-pixel walk's way back up. Colours as words.
    static uint64_t lay_run(uint64_t out, const uint64_t* run, int k);
    const FragmentPool& pool() const { return pool_; }
    // Whether rows count their lone pixels' samples by the processor's
    // population count, where it has one (the figures are the same); off, by
    // the portable count.
    void set_instruction_count(bool on) { instruction_count_ = on && has_instruction_count(); }
    static bool has_instruction_count();
    static uint64_t sample_count(CoverageMask m) {
        return m == kFullMask ? 64 : static_cast<uint64_t>(coverage_count(m));
    }

private:
    // A pixel has fragments where its mark is set, its list then its head;
    // an unmarked pixel's head is left as it was. So a drop, an opaque span's
    // or a resolved row's, clears marks only (a span's few at once), and a
    // deposit takes a head through its mark without a branch.
    // A byte of its own type, not a character: its stores alias nothing else
    // (the imager's members would be read again after every one).
    enum class Mark : unsigned char { kClear = 0, kSet = 0xFF };
    // h where the mark m is set, else null: the mark's byte widened is a mask.
    [[gnu::always_inline]] static Fragment* marked_head(Fragment* h, Mark m) {
        const auto mask = static_cast<uintptr_t>(static_cast<intptr_t>(static_cast<signed char>(m)));
        return reinterpret_cast<Fragment*>(reinterpret_cast<uintptr_t>(h) & mask);
    }
    Fragment* head(int x) const { return marked_head(heads_[static_cast<size_t>(x)], marks_[static_cast<size_t>(x)]); }
    void set_head(int x, Fragment* f) {
        heads_[static_cast<size_t>(x)] = f;
        marks_[static_cast<size_t>(x)] = Mark::kSet;
    }
    void drop_head(int x) { marks_[static_cast<size_t>(x)] = Mark::kClear; }
    // The marks past the width that a read of sixty-four takes, always clear.
    static constexpr int kMarkPad = 64;
    // Bit i set where p[i] is marked, for i in 0..15.
    static uint32_t marks16(const Mark* p) {
#if defined(__SSE2__)
        return static_cast<uint32_t>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
#else
        uint32_t bits = 0;
        for (int i = 0; i < 16; ++i) bits |= uint32_t{p[i] == Mark::kSet} << i;
        return bits;
#endif
    }
    static uint64_t marks64(const Mark* p) {
        return uint64_t{marks16(p)} | uint64_t{marks16(p + 16)} << 16 | uint64_t{marks16(p + 32)} << 32 |
               uint64_t{marks16(p + 48)} << 48;
    }
    // Inline: every opaque span between a quad's chains drops the heads it
    // covers. Up to sixteen (most spans) by one masked store of sixteen
    // marks, those past the span's end stored as they were (into the pad,
    // past the width).
    void drop_heads(int x0, int x1) {
        const int n = x1 - x0;
        if (n <= 0) return;
        Mark* const p = marks_.data() + x0;
#if defined(__SSE2__)
        if (n <= 16) {
            __m128i* const q = reinterpret_cast<__m128i*>(p);
            const __m128i keep = _mm_load_si128(reinterpret_cast<const __m128i*>(kMarkKeepMasks.keep[n]));
            _mm_storeu_si128(q, _mm_and_si128(_mm_loadu_si128(q), keep));
            return;
        }
#endif
        std::memset(p, 0, static_cast<size_t>(n));
    }
    // The mask row, heads and marks, sized to the width: made with the first
    // primitive's row, or by a row handed in before it.
    void make_pixel_state();
    void ensure_pixel_state() {
        if (marks_.empty()) make_pixel_state();
    }
    // render_row once there is something to render; apart, so that an empty
    // row does not pay this one's register saves.
    bool render_primitives(QORPixelRow& row);
    // f(x) for each pixel in [x0, x1) with fragments, left to right, read
    // sixty-four marks at a time (0 <= x0, x1 <= width); f may add fragments
    // to those pixels. Forced inline, so that f is built for its caller's target.
    template <class F>
    [[gnu::always_inline]] void for_heads(int x0, int x1, F&& f) const {
        const Mark* const marks = marks_.data();
        for (int base = x0; base < x1; base += 64) {
            uint64_t bits = marks64(marks + base);
            if (x1 - base < 64) bits &= (uint64_t{1} << (x1 - base)) - 1;
            for (; bits; bits &= bits - 1) f(base + __builtin_ctzll(bits));
        }
    }
    void apply_matte(int x, RGBAPixel16& colour) const {
        if (matte_) apply_matte_row(x, colour);
    }
    void apply_matte_row(int x, RGBAPixel16& colour) const;
    void flush(int x);
    // resolve_list's walks over count samples, each built for either count
    // (the instruction's only where the processor has it).
    static RGBAPixel16 resolve_split(const Fragment* f, CoverageMask covered, CoverageMask uncovered, uint64_t count,
                                     PortableCount);
    static RGBAPixel16 resolve_split(const Fragment* f, CoverageMask covered, CoverageMask uncovered, uint64_t count,
                                     InstructionCount);
    // For a fragment with others behind it covering all of m (covered) or none.
    static RGBAPixel16 resolve_one_side(const Fragment* f, CoverageMask m, uint64_t count, bool covered, PortableCount);
    static RGBAPixel16 resolve_one_side(const Fragment* f, CoverageMask m, uint64_t count, bool covered, InstructionCount);
    // resolve_list over a whole pixel, for the row's pixels whose fragment has
    // others behind it and leaves some samples uncovered: apart, so that the
    // row's loop holds only the lone fragments' resolve and the whole run's
    // and opaque pair's, which it takes before calling.
    static RGBAPixel16 resolve_pixel_list(const Fragment* f, PortableCount);
    static RGBAPixel16 resolve_pixel_list(const Fragment* f, InstructionCount);
    template <class Count>
    static RGBAPixel16 split_walk(const Fragment* f, CoverageMask covered, CoverageMask uncovered, uint64_t count);
    template <class Count>
    static RGBAPixel16 pixel_list_walk(const Fragment* f);
    // An opaque fragment of colour front covering n samples of the pixel
    // (0 < n < 64) over an opaque one of colour back covering all the rest
    // but d of them, lone or covering all the rest: the general walk's colour,
    // from a table of its weighting, without its divisions.
    static RGBAPixel16 opaque_pair(const RGBAPixel16& front, const RGBAPixel16& back, uint64_t n, uint64_t d);
    // An opaque fragment of colour front covering n samples (0 < n < 64) over
    // an opaque middle covering n2 of the rest (0 < n2 < 64 - n) over an
    // opaque back covering all the rest: the general walk's colour, from
    // tables of its weightings.
    static RGBAPixel16 opaque_triple(const RGBAPixel16& front, const RGBAPixel16& middle, const RGBAPixel16& back,
                                     uint64_t n, uint64_t n2);
    // As opaque_triple with a third opaque fragment covering n3 of the samples
    // the front two leave (0 < n3 < 64 - n - n2) over the back covering the rest.
    static RGBAPixel16 opaque_quadruple(const RGBAPixel16& front, const RGBAPixel16& second, const RGBAPixel16& third,
                                        const RGBAPixel16& back, uint64_t n, uint64_t n2, uint64_t n3);
    // The most layers splitting the pixel that opaque_layers_walk takes.
    static constexpr int kOpaqueLayers = 6;
    // The general walk's colour over the whole pixel, into out, for opaque
    // fragments from f (which splits the pixel), up to kOpaqueLayers of them
    // splitting what those in front leave, over one covering the rest or a
    // lone one: false, out untouched, for any other list.
    template <class Count>
    static bool opaque_layers_walk(const Fragment* f, RGBAPixel16& out);
    // resolve_list for a fragment covering the whole pixel, over the run of
    // such fragments below it (at most kWholeRun, each with others behind it):
    // apart, so that the pixel walk's other paths keep their registers.
    static RGBAPixel16 resolve_whole_run(const Fragment* f, PortableCount);
    static RGBAPixel16 resolve_whole_run(const Fragment* f, InstructionCount);
    template <class Count>
    static RGBAPixel16 whole_run_walk(const Fragment* f);
    template <class Count>
    static RGBAPixel16 one_side_walk(const Fragment* f, CoverageMask m, uint64_t count, bool covered);
    // Resolves and composites the row's pixels with fragments, [0, w).
    template <class Count>
    void resolve_row(int w);
    void resolve_row_portable(int w);
    void resolve_row_instruction(int w);
    void write_opaque(int x, const RGBAPixel16& c);
    // The straight colour over output pixels [x0, x1).
    void composite_span(int x0, int x1, const RGBAPixel16& c);
    // Forced inline: every resolved pixel comes here.
    [[gnu::always_inline]] void composite_pixel(int x, const RGBAPixel16& c) {
        if (out8_)
            composite_straight8_pixel(out8_, x, c);
        else
            composite_span(x, x + 1, c);
    }

    MaskRow mask_row_;
    // Strokes make their quads here and the quads' scanners come from the other.
    SlotPool::Handle quad_pool_;
    std::vector<Fragment*> heads_;
    std::vector<Mark> marks_;
    FragmentPool pool_;
    // The last row rendered stepped no primitive and made no fragment: the
    // next need not reset the pool. While a row renders, whether it has
    // fragments is the pool's use, which its deposits need not note.
    bool row_clean_ = false;
    bool instruction_count_ = has_instruction_count();
    const QORPixelRow* matte_row_ = nullptr;
    bool matte_row_known_ = false;
    // deposit_full_span's pixels with fragments, as the row held them (room
    // for the width: only pixels of the image have fragments).
    struct KeptPixel {
        int x;
        uint32_t value;
    };
    std::vector<KeptPixel> kept_;
    unsigned char* out8_ = nullptr;
    uint16_t* out16_ = nullptr;
};

#include "FillLines.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "AAImager.h"
#include "ProgramError.h"

namespace {
constexpr const char* kSource = "kaldra_plugins/vector/render/aaimager/src/FillLines";
}

FillLine::FillLine(AAImager& imager, int width, const std::vector<SubFillSpec>& subs)
    : imager_(imager), width_(width), subs_(subs) {
    if (subs_.empty()) subs_.push_back(SubFillSpec());
    simple_ = subs_.size() == 1 && !subs_[0].invert;
    sub_count_ = subs_.size();
}

uint8_t FillLine::combine_bytes(const uint8_t* bytes) const {
    uint8_t v = subs_[0].invert ? static_cast<uint8_t>(~bytes[0]) : bytes[0];
    for (size_t s = 1; s < subs_.size(); ++s) {
        const uint8_t b = subs_[s].invert ? static_cast<uint8_t>(~bytes[s]) : bytes[s];
        switch (subs_[s].composition) {
            case 0: v ^= b; break;
            case 1: v |= b; break;
            case 2: v &= b; break;
            default: program_error_stream(kSource, 27) << "invalid fill composition type\n"; break;
        }
    }
    return v;
}

CoverageMask FillLine::combine_masks(const CoverageMask* masks) const {
    CoverageMask v = subs_[0].invert ? ~masks[0] : masks[0];
    for (size_t s = 1; s < subs_.size(); ++s) {
        const CoverageMask b = subs_[s].invert ? ~masks[s] : masks[s];
        switch (subs_[s].composition) {
            case 0: v ^= b; break;
            case 1: v |= b; break;
            case 2: v &= b; break;
            default: break;  // reported with the bytes of the same pixel
        }
    }
    return v;
}

void FillLine::report_bad_cell(int x, const EdgeCell& cell) const {
    subline_mask(cell);
    if (x >= left_ && x >= 0 && x <= right_) amask_lookup(cell);
}

// Inline: every crossed column of every row is deposited through it.
inline void FillLine::deposit(int x, CoverageMask m, const RGBAPixel16& colour) {
    if (!m) return;
    if (m == kFullMask)
        imager_.deposit_full(x, colour);
    else
        imager_.deposit_partial(x, m, colour);
}

inline void FillLine::deposit_run(int x0, int x1, CoverageMask m, const RGBAPixel16& colour) {
    if (m == 0 || x1 <= x0) return;
    if (m == kFullMask) {
        imager_.deposit_full_span(x0, x1, colour);
        return;
    }
    for (int x = x0; x < x1; ++x) deposit(x, m, colour);
}

template <class MaskOf>
void FillLine::render_columns(const RGBAPixel16& colour, CoverageMask p, MaskOf&& mask_of) {
    // Whole columns, between the marks and at them (a crossing inside the
    // fill), gather into the run [run, cur): one span deposit, not one per piece.
    int cur = left_, run = left_;
    auto flush = [&](int end) {
        if (end > run) imager_.deposit_full_span(run, end, colour);
    };
    take_touched([&](int x) {
        if (p != kFullMask && cur < x) {
            flush(cur);
            deposit_run(cur, x, p, colour);
            run = x;
        }
        const CoverageMask m = mask_of(x, p);
        if (m != kFullMask) {
            flush(x);
            deposit(x, m, colour);
            run = x + 1;
        }
        cur = x + 1;
    });
    if (p == kFullMask) return flush(right_ + 1);
    flush(cur);
    deposit_run(cur, right_ + 1, p, colour);
}

namespace {
void clip_span(int& l, int& r, int width) {
    l = std::max(l, 0);
    r = std::min(r, width - 1);
}

// The byte whose row_expansion is the whole sub-rows m: each byte's top bit
// gathered by one product (no two of its terms meet).
uint8_t row_byte(CoverageMask m) { return static_cast<uint8_t>(((m >> 7) & 0x0101010101010101ull) * 0x0102040810204080ull >> 56); }

#if defined(__SSE2__) && defined(__x86_64__)
// Per byte v, lane k all ones where bit k of v is set, built at compile time:
// a choice of counts in two loads.
struct RowLanes {
    alignas(16) int32_t lanes[256][8] = {};
    constexpr RowLanes() {
        for (int v = 0; v < 256; ++v)
            for (int k = 0; k < 8; ++k) lanes[v][k] = (v >> k & 1) ? -1 : 0;
    }
};
constexpr RowLanes kRowLanes;
#endif

// A sub-fill's eight winding counts (from 16-byte aligned memory), held in
// registers: a simple fill's render keeps them there across its columns.
struct HeldCounts {
#if defined(__SSE2__) && defined(__x86_64__)  // row_mask's 64-bit move out of the register
    __m128i lo, hi;
    explicit HeldCounts(const int32_t* counts) { load(counts); }
    void load(const int32_t* counts) {
        lo = _mm_load_si128(reinterpret_cast<const __m128i*>(counts));
        hi = _mm_load_si128(reinterpret_cast<const __m128i*>(counts + 4));
    }
    void store(int32_t* counts) const {
        _mm_store_si128(reinterpret_cast<__m128i*>(counts), lo);
        _mm_store_si128(reinterpret_cast<__m128i*>(counts + 4), hi);
    }
    // Adds w to the counts of the sub-rows named by rows.
    void add(uint8_t rows, int w) {
        const __m128i wv = _mm_set1_epi32(w);
        const auto* lanes = reinterpret_cast<const __m128i*>(kRowLanes.lanes[rows]);
        lo = _mm_add_epi32(lo, _mm_and_si128(wv, _mm_load_si128(lanes)));
        hi = _mm_add_epi32(hi, _mm_and_si128(wv, _mm_load_si128(lanes + 1)));
    }
    // The sub-rows (bits) whose counts are not zero.
    uint8_t rows() const {
        const __m128i zero = _mm_setzero_si128();
        return static_cast<uint8_t>(~(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(lo, zero))) |
                                      _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(hi, zero))) << 4));
    }
    // row_expansion(rows()), the comparison's lanes packed down to bytes: no
    // table read on the way from the counts to the mask.
    CoverageMask row_mask() const {
        const __m128i zero = _mm_setzero_si128();
        const __m128i z = _mm_packs_epi32(_mm_cmpeq_epi32(lo, zero), _mm_cmpeq_epi32(hi, zero));
        return ~static_cast<CoverageMask>(_mm_cvtsi128_si64(_mm_packs_epi16(z, z)));
    }
#else
    int32_t c[8];
    explicit HeldCounts(const int32_t* counts) { load(counts); }
    void load(const int32_t* counts) { std::copy(counts, counts + 8, c); }
    void store(int32_t* counts) const { std::copy(c, c + 8, counts); }
    void add(uint8_t rows, int w) {
        for (int k = 0; k < 8; ++k)
            if (rows & (1 << k)) c[k] += w;
    }
    uint8_t rows() const {
        uint8_t b = 0;
        for (int k = 0; k < 8; ++k)
            if (c[k] != 0) b = static_cast<uint8_t>(b | (1u << k));
        return b;
    }
    CoverageMask row_mask() const { return row_expansion(rows()); }
#endif
};

// The sub-rows (bits) whose eight winding counts are not zero.
uint8_t nonzero_rows(const int32_t* counts) { return HeldCounts(counts).rows(); }

// Adds w to the counts (16-byte aligned) of the sub-rows named by rows; then nonzero_rows.
// Inline: every pixel a single crossing reaches comes here.
inline uint8_t add_to_rows(int32_t* counts, uint8_t rows, int w) {
    HeldCounts held(counts);
    held.add(rows, w);
    held.store(counts);
    return held.rows();
}

// Per sub-row k, byte k: -counts[k] held to -8..8, whose low four bits a
// winding offset of -7..7 matches just where it brings the count to zero
// (8 and -8 share the pattern no such offset has).
uint64_t zeroing_offsets(const HeldCounts& held) {
#if defined(__SSE2__) && defined(__x86_64__)  // the 64-bit move out of the register
    const __m128i lo = held.lo, hi = held.hi;
    // Saturated to 16 bits first: a count beyond that is beyond 8 as well.
    __m128i t = _mm_sub_epi16(_mm_setzero_si128(), _mm_packs_epi32(lo, hi));
    t = _mm_min_epi16(_mm_max_epi16(t, _mm_set1_epi16(-8)), _mm_set1_epi16(8));
    return static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_packs_epi16(t, t)));
#else
    const int32_t* const counts = held.c;
    uint64_t b = 0;
    for (int k = 0; k < 8; ++k) {
        const int32_t v = counts[k] <= -8 ? 8 : (counts[k] >= 8 ? -8 : -counts[k]);
        b |= uint64_t{static_cast<uint8_t>(v)} << (8 * k);
    }
    return b;
#endif
}

// The columns of one sub-row (column 0 the top bit) where the winding count,
// starting at t and taking in the pixel's differences d[0..7] column by
// column, is not zero; t becomes the count past the pixel (with d[8]) and
// d[0..8] are zeroed.
uint8_t sweep_sub_row(int32_t* d, int32_t& t) {
#if defined(__SSE2__)
    auto* p = reinterpret_cast<__m128i*>(d);
    __m128i lo = _mm_loadu_si128(p), hi = _mm_loadu_si128(p + 1);
    // Running sums within each half, then across them: exact in 32-bit lanes.
    lo = _mm_add_epi32(lo, _mm_slli_si128(lo, 4));
    lo = _mm_add_epi32(lo, _mm_slli_si128(lo, 8));
    hi = _mm_add_epi32(hi, _mm_slli_si128(hi, 4));
    hi = _mm_add_epi32(hi, _mm_slli_si128(hi, 8));
    lo = _mm_add_epi32(lo, _mm_set1_epi32(t));
    hi = _mm_add_epi32(hi, _mm_shuffle_epi32(lo, 0xFF));
    const __m128i zero = _mm_setzero_si128();
    // Lanes reversed, so that column 0 lands on the top bit.
    const int zero_lo = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_shuffle_epi32(lo, 0x1B), zero)));
    const int zero_hi = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_shuffle_epi32(hi, 0x1B), zero)));
    t = _mm_cvtsi128_si32(_mm_shuffle_epi32(hi, 0xFF)) + d[8];
    _mm_storeu_si128(p, zero);
    _mm_storeu_si128(p + 1, zero);
    d[8] = 0;
    return static_cast<uint8_t>(~(zero_hi | zero_lo << 4));
#else
    uint8_t b = 0;
    for (int col = 0; col < 8; ++col) {
        t += d[col];
        d[col] = 0;
        if (t != 0) b = static_cast<uint8_t>(b | (0x80u >> col));
    }
    t += d[8];
    d[8] = 0;
    return b;
#endif
}
}  // namespace

void FillLine::set_span(int span_left, int span_right) {
    clip_span(span_left, span_right, width_);
    base_ = span_left;
    span_width_ = std::max(0, span_right - span_left + 1);
    touched_.assign(static_cast<size_t>(span_width_ + 63) / 64, 0);
    groups_ = 0;
}

EOFillLine::EOFillLine(AAImager& imager, int width, const std::vector<SubFillSpec>& subs, int span_left,
                       int span_right)
    : FillLine(imager, width, subs) {
    set_span(span_left, span_right);
    const size_t n = subs_.size() * static_cast<size_t>(span_width_);
    columns_.assign(n, Column{});
    parity_.assign(subs_.size(), 0);
}

void EOFillLine::clear_span(int left, int right) {
    clip_span(left, right, width_);
    left_ = std::max(left, base_);
    right_ = std::min(right, base_ + span_width_ - 1);
    // Render leaves nothing marked; cells taken without a render are dropped here.
    take_touched([&](int x) {
        for (size_t s = 0; s < subs_.size(); ++s) columns_[at(static_cast<int>(s), x)] = Column{};
    });
    // Most lines have one sub-fill: a store, not a call to fill.
    if (parity_.size() == 1)
        parity_[0] = 0;
    else
        std::fill(parity_.begin(), parity_.end(), 0);
    left_ = base_;
}

void EOFillLine::add_cell(int sub, int x, const EdgeCell& cell, uint8_t edge_byte, int) {
    if (x >= width_ || static_cast<size_t>(sub) >= sub_count_) return;
    if (static_cast<unsigned>(cell.kind) > 6) return report_bad_cell(x, cell);
    uint8_t rows;
    const CoverageMask left = cell_masks(cell, rows);
    const uint8_t byte = rows & edge_byte;
    if (x < left_) {  // left_ is never negative
        parity_[static_cast<size_t>(sub)] ^= byte;
        return;
    }
    if (x > right_) return;  // right of the fill's own box: flips nothing visible
    const CoverageMask whole = row_expansion(byte);
    Column& c = columns_[at(sub, x)];
    c.mask ^= ~left & whole;
    c.rows ^= whole;
    touch(x);
}

void EOFillLine::render(RGBAPixel16 colour) {
    // Each column is read once: its masks are left zeroed for the next row.
    if (simple_) {
        // The parity's rows are p, kept out of memory. Nothing reads parity_
        // before the next row clears it.
        render_columns(colour, row_expansion(parity_[0]), [&](int x, CoverageMask& p) {
            Column& c = columns_[at(0, x)];
            const CoverageMask m = p ^ c.mask;
            p ^= c.rows;
            c = Column{};
            return m;
        });
        return;
    }
    std::vector<CoverageMask> many(subs_.size());
    render_columns(colour, row_expansion(combine_bytes(parity_.data())), [&](int x, CoverageMask& p) {
        for (size_t s = 0; s < many.size(); ++s) {
            Column& c = columns_[at(static_cast<int>(s), x)];
            many[s] = row_expansion(parity_[s]) ^ c.mask;
            parity_[s] ^= row_byte(c.rows);
            c = Column{};
        }
        p = row_expansion(combine_bytes(parity_.data()));
        return combine_masks(many.data());
    });
}

ZeroFillLine::ZeroFillLine(AAImager& imager, int width, const std::vector<SubFillSpec>& subs, int span_left,
                           int span_right)
    : FillLine(imager, width, subs) {
    set_span(span_left, span_right);
    firsts_.assign(static_cast<size_t>(span_width_), Node{});
    counts_.assign(subs_.size(), Counts{});
    sub_bytes_.assign(subs_.size(), 0);
    sub_masks_.assign(subs_.size(), 0);
    sub_touched_.assign(subs_.size(), 0);
}

void ZeroFillLine::clear_span(int, int) {
    left_ = base_;
    right_ = base_ + span_width_ - 1;
    take_touched([](int) {});
    node_count_ = 0;
    // Only render fills the differences, and it leaves them zeroed.
    for (Counts& c : counts_)
        for (int32_t& r : c.running) r = 0;
}

void ZeroFillLine::add_cell(int sub, int x, const EdgeCell& cell, uint8_t edge_byte, int w) {
    // A column past the image is refused where the path leads: the span ends
    // left of it unless the span lies past the image, where the column is
    // left of the span.
    if (static_cast<size_t>(sub) >= sub_count_) return;
    if (static_cast<unsigned>(cell.kind) > 6) {
        if (x < width_) report_bad_cell(x, cell);
        return;
    }
    uint8_t rows;
    const CoverageMask left = cell_masks(cell, rows);
    const uint8_t byte = rows & edge_byte;
    // The row's columns are the whole span (clear_span): one test of the
    // column's offset, which add_node takes again, places it.
    if (static_cast<unsigned>(x - base_) >= static_cast<unsigned>(span_width_)) {
        if (x < base_ && x < width_) add_to_rows(counts_[static_cast<size_t>(sub)].running, byte, w);
        return;
    }
    add_node(x, Node{~left, byte, w, sub, -1});
}

void ZeroFillLine::add_further_growing(Node& first, CoverageMask mask, uint8_t byte, int w, int sub) {
    // The nodes are apart from the firsts: first stays valid.
    nodes_.resize(2 * nodes_.size() + 64);
    node_room_ = nodes_.size();
    add_further(first, Node{mask, byte, w, sub, -1});
}

template <class Held>
bool ZeroFillLine::sliced_mask(const Node& n0, Held& held, CoverageMask& out) {
    // Each sample's winding offset over the pixel's crossings, in four bit
    // planes (two's complement; apart, not an array, to stay in registers).
    // A crossed sub-row's mask runs from its first set column to the right
    // side, so the mask's samples are those the sweep changes.
    CoverageMask q0 = 0, q1 = 0, q2 = 0, q3 = 0;
    int count = 0;
    for (const Node* np = &n0;; np = &nodes_[static_cast<size_t>(np->next)]) {
        if (++count > 7 || (np->w != 1 && np->w != -1)) return false;
        CoverageMask m = np->mask & row_expansion(np->byte);
        // The carry of adding 1, or the borrow of taking it away.
        const CoverageMask flip = np->w < 0 ? kFullMask : 0;
        auto step = [&](CoverageMask& q) {
            const CoverageMask next = (q ^ flip) & m;
            q ^= m;
            m = next;
        };
        step(q0);
        step(q1);
        step(q2);
        step(q3);
        if (np->next < 0) break;
    }
    const uint64_t target = zeroing_offsets(held);
    auto plane_of = [&](int j) { return ((target >> j) & 0x0101010101010101ull) * 0xFF; };
    out = (q0 ^ plane_of(0)) | (q1 ^ plane_of(1)) | (q2 ^ plane_of(2)) | (q3 ^ plane_of(3));
    for (const Node* np = &n0;; np = &nodes_[static_cast<size_t>(np->next)]) {
        held.add(np->byte, np->w);
        if (np->next < 0) break;
    }
    return true;
}

uint8_t ZeroFillLine::nonzero_byte(int s) const { return nonzero_rows(counts_[static_cast<size_t>(s)].running); }

CoverageMask ZeroFillLine::sweep_pixel(const Node& n0, uint8_t& p) {
    const int ns = static_cast<int>(subs_.size());
    for (const Node* np = &n0; np; np = np->next < 0 ? nullptr : &nodes_[static_cast<size_t>(np->next)]) {
        const Node& n = *np;
        Counts& c = counts_[static_cast<size_t>(n.sub)];
        // The sub-rows the pixel's crossings reach: only they have differences.
        sub_touched_[static_cast<size_t>(n.sub)] |= n.byte;
        for (unsigned b = n.byte; b != 0; b &= b - 1) {
            const int k = __builtin_ctz(b);
            const unsigned row = static_cast<unsigned>((n.mask >> (8 * k)) & 0xFF);
            // Column 0 is the byte's top bit.
            const int col = row ? __builtin_clz(row) - 24 : 8;
            c.diff[k][col] += n.w;
        }
    }
    for (int s = 0; s < ns; ++s) {
        const uint8_t rows = sub_touched_[static_cast<size_t>(s)];
        if (!rows) {
            sub_masks_[static_cast<size_t>(s)] = row_expansion(sub_bytes_[static_cast<size_t>(s)]);
            continue;
        }
        sub_touched_[static_cast<size_t>(s)] = 0;
        Counts& c = counts_[static_cast<size_t>(s)];
        // Sub-rows with no crossing: the running count holds across the pixel.
        CoverageMask m = row_expansion(static_cast<uint8_t>(nonzero_rows(c.running) & ~rows));
        for (unsigned b = rows; b != 0; b &= b - 1) {
            const int k = __builtin_ctz(b);
            m |= CoverageMask{sweep_sub_row(c.diff[k], c.running[k])} << (8 * k);
        }
        sub_masks_[static_cast<size_t>(s)] = m;
        sub_bytes_[static_cast<size_t>(s)] = nonzero_byte(s);
    }
    p = simple_ ? sub_bytes_[0] : combine_bytes(sub_bytes_.data());
    return simple_ ? sub_masks_[0] : combine_masks(sub_masks_.data());
}

void ZeroFillLine::render(RGBAPixel16 colour) {
    // A column of one crossing: the samples right of it take the counts past
    // it. Only the sub-rows it crosses can change: no need to keep to them.
    auto crossed = [](CoverageMask before, const Node& n, CoverageMask after) {
        return before ^ ((before ^ after) & n.mask);
    };
    if (simple_) {
        // A loop of its own: its counts and their rows' mask stay out of memory.
        int32_t* const running = counts_[0].running;
        HeldCounts held(running);
        render_columns(colour, held.row_mask(), [&](int x, CoverageMask& p) {
            const Node& n0 = firsts_[static_cast<size_t>(x - base_)];
            CoverageMask m;
            if (n0.next < 0) {
                held.add(n0.byte, n0.w);
                const CoverageMask after = held.row_mask();
                m = crossed(p, n0, after);
                p = after;
                return m;
            }
            if (!sliced_mask(n0, held, m)) {
                held.store(running);
                sub_bytes_[0] = nonzero_rows(running);
                uint8_t b;
                m = sweep_pixel(n0, b);
                held.load(running);
            }
            p = held.row_mask();
            return m;
        });
        return;
    }
    const int ns = static_cast<int>(subs_.size());
    for (int s = 0; s < ns; ++s) sub_bytes_[static_cast<size_t>(s)] = nonzero_byte(s);
    render_columns(colour, row_expansion(combine_bytes(sub_bytes_.data())), [&](int x, CoverageMask& p) {
        const Node& n0 = firsts_[static_cast<size_t>(x - base_)];
        uint8_t b;
        if (n0.next >= 0) {
            const CoverageMask m = sweep_pixel(n0, b);
            p = row_expansion(b);
            return m;
        }
        sub_bytes_[static_cast<size_t>(n0.sub)] = add_to_rows(counts_[static_cast<size_t>(n0.sub)].running, n0.byte, n0.w);
        const CoverageMask after = row_expansion(combine_bytes(sub_bytes_.data()));
        const CoverageMask m = crossed(p, n0, after);
        p = after;
        return m;
    });
}

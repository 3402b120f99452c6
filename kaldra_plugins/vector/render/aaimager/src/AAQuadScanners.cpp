#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <typeinfo>

#include "AAImager.h"
#include "AAScanners.h"
#include "FlatPolygonPrimitive.h"
#include "ImageQuadPrimitive.h"
#include "MaskRow.h"

namespace {
// Corners held to this many pixels about the image keep their fixed-point cells in range.
constexpr double kQuadLimit = 1 << 20;

// Read once per quad, as its scanner is made.
std::atomic<bool> short_rows_on{true};

struct FixedPoint {
    int x, y;
};

// The height (1/256 pixel) at which an edge crossing a row from xt to an xb
// |span| away meets a cell side d away from xt, d keeping its low 24 bits.
int side_height(int d, int span) {
    return static_cast<int>((static_cast<uint32_t>(d & 0xFFFFFF) * 256u) / static_cast<uint32_t>(span));
}

// far - near (far not below near) held to the int range: a row's bottom
// crossing extrapolated along a nearly level edge can lie anywhere.
int span(int far, int near) { return static_cast<int>(std::min<int64_t>(int64_t(far) - near, INT32_MAX)); }

EdgeCell make_cell(int kind, int entry, int exit) {
    EdgeCell e;
    e.kind = kind;
    e.entry = entry;
    e.exit = exit;
    return e;
}

// The first cell of a crossing that enters at the row's top at xt, heading
// for xb; held, its width is held to the int range (xb may lie anywhere).
template <bool held = true>
[[gnu::always_inline]] inline EdgeCell entry_cell(int xt, int xb, int c0) {
    if (xb > xt) return make_cell(2, xt - 256 * c0, side_height(256 * (c0 + 1) - xt, held ? span(xb, xt) : xb - xt));
    return make_cell(0, xt - 256 * c0, side_height(xt - 256 * c0, held ? span(xt, xb) : xt - xb));
}

// A crossing of the whole row from xt at its top to xb at its bottom, in
// columns c0 to c1 as cell_span gives them. The cell of one within column c
// (c0 == c1), and the end cells of one across columns (corner cells, which a
// trace never turns). Their heights lie in 0..256 by the choice of c0 and c1
// (a side height is at most its span): table masks without holding. Both
// ends lie within kQuadLimit, so the width needs no holding to the int range.
[[gnu::always_inline]] inline EdgeCell within_cell(int xt, int xb, int c) {
    return make_cell(1, xt - 256 * c, xb - 256 * c);
}
[[gnu::always_inline]] inline void crossing_ends(int xt, int xb, int c0, int c1, EdgeCell& e0, EdgeCell& e1) {
    e0 = entry_cell<false>(xt, xb, c0);
    e1 = xb > xt ? make_cell(5, side_height(256 * c1 - xt, xb - xt), xb - 256 * c1)
                 : make_cell(6, side_height(xt - 256 * (c1 + 1), xt - xb), xb - 256 * c1);
}

// Walks a convex Shape down the image, a quadrilateral or a polygon of
// joined flat quads: its left boundary (chain 0, corners taken backwards from
// the top one) and its right boundary (chain 1, forwards) cut into edge cells
// row by row into the imager's mask row, which emit_row then reads across.
// The kinds differ in what they deposit.
template <class Shape>
class AAQuadScannerOf : public Scanner, public Pooled {
public:
    // The most corners of a Shape: a quad's four are known.
    static constexpr int kCorners = std::is_same_v<Shape, FlatPolygonPrimitive> ? FlatPolygonPrimitive::kMostCorners : 4;
    AAQuadScannerOf(AAImager& imager, Shape& q)
        : imager_(imager), matte_(q.matte), mask_(&imager.mask_row()), width_(imager.width()), invert_(q.invert != 0),
          q_(q) {
        if constexpr (kCorners != 4) n_ = static_cast<uint8_t>(q.count);
    }

protected:
    // The row step of scanner kind Self, whose deposit_row it calls directly:
    // no call through the table for every row.
    template <class Self>
    [[gnu::always_inline]] bool step_as() {
        imager_.set_matte(matte_, invert_);
        const int r = imager_.current_row();
        // A row both chains cross whole (most): neither stops in it.
        if constexpr (Self::kShortRows) {
            // Most of a flat quad's rows: laid along the straight path. Not the
            // shaded kind's, whose other rows then cost more than these gain.
            const bool whole = r <= last_whole_;
            if (Self::kChainValues ? whole : __builtin_expect(whole, 1)) {
                whole_row_pair<Self>();
                return true;
            }
        }
        if (first_) {
            mask_->reset();
            set_up(r);
            if (chain_[0].produced || chain_[1].produced) {
                if (chain_[0].bottom || chain_[1].bottom) single_row_values();
                emit_row<Self>();
                first_ = false;
            } else {
                // set_up starts from fresh chains, as the scanner was made.
                for (int k = 0; k < 2; ++k) {
                    chain_[k] = Chain();
                    edge_[k] = ChainEdge();
                    x256_[k] = dx256_[k] = 0;
                    x_fixed_[k] = 0;
                }
                return !stopped_;
            }
        } else {
            // Neither chain is at its bottom or ended: the last step would have answered false.
            mask_->reset();
            // A chain crossing the row whole, its cells inline: the kinds without
            // short rows take every whole row here, the others a corner row's other chain.
            live_row_step<true>(0, r);
            live_row_step<true>(1, r);
            emit_row<Self>();
        }
        if constexpr (Self::kShortRows) set_last_whole();
        return !stopped_;
    }

    // A chain's crossing of a whole row: its fixed-point x at the row's top and
    // bottom, and the least and greatest of its columns as cell_span gives
    // them (c0 and c1 in the crossing's direction).
    struct Crossing {
        int xt, xb, lo, hi;
        bool right() const { return xb > xt; }
        int c0() const { return right() ? lo : hi; }
        int c1() const { return right() ? hi : lo; }
    };

    // The last row both chains cross whole after the rows stepped so far: row
    // r is whole for a chain not pending when its end corner lies below the
    // row's bottom, (r + 1) * 256 < ty, that is r <= ((ty - 1) >> 8) - 1.
    void set_last_whole() {
        auto last = [](const Chain& ch) { return ch.pending ? INT_MIN : ((ch.ty - 1) >> 8) - 1; };
        last_whole_ = std::min(last(chain_[0]), last(chain_[1]));
    }

    // For a kind with short rows: a row both chains cross whole (no corner in
    // it). The chains step, their values onto the row's centre line as a row
    // step moves them, and the row is deposited as a short row or through the
    // mask row.
    template <class Self>
    [[gnu::always_inline]] void whole_row_pair() {
        Crossing ca, cb;
        step_whole_pair(ca, cb);
        if constexpr (Self::kChainValues) {
            for (int k = 0; k < 2; ++k) {
                edge_[k].xc += dx256_[k] * (1.0 / 256);
                static_cast<Self*>(this)->Self::advance_chain_values(k);
            }
        }
        if (static_cast<Self*>(this)->Self::short_row(ca, cb)) return;
        mask_->reset();
        whole_row_cells<0>(ca);
        whole_row_cells<1>(cb);
        emit_row<Self>();
    }
    // The kinds without short rows take every row through the mask row.
    static constexpr bool kShortRows = false;
    // Whether the chains carry values (the kind's advance_chain_values moves them).
    static constexpr bool kChainValues = true;

    // The most columns a chain's crossing of a short row takes: a shallow
    // edge's rows, a few columns each, go short too (most of those a
    // stroke's quads cross in more than three).
    static constexpr int kShortColumns = 8;

    // Whether a whole row is not short: a chain crosses it in more than
    // kShortColumns columns. Each chain's hi lies at or right of its lo, and
    // kShortColumns is a power of two: one test of both differences' bits.
    static_assert((kShortColumns & (kShortColumns - 1)) == 0);
    static bool too_wide(int alo, int ahi, int blo, int bhi) {
        return ((ahi - alo) | (bhi - blo)) >= kShortColumns;
    }
    // A short row's cells straight to the imager in colour_of(x), the run
    // between them first (full(x0, x1) for [x0, x1)), as emit_row deposits
    // them from the mask row; false for any other row, which the mask row
    // takes. Forced inline into the row step. With matte_first, the row's
    // matte is read before the run (a run whose own test of it then shares
    // the load), not by the cells' deposit after the run's stores, which would
    // have it loaded again: for the flat kind's run; the shaded kind's, a
    // test per pixel, would keep the reading in a register for nothing.
    template <bool matte_first = false, class ColourOf, class Full>
    [[gnu::always_inline]] bool short_row_in(const Crossing& a, const Crossing& b, ColourOf colour_of, Full full) {
        const int alo = a.lo, ahi = a.hi, blo = b.lo, bhi = b.hi;
        if (too_wide(alo, ahi, blo, bhi)) return false;
        CoverageMask am[kShortColumns], bm[kShortColumns];
        short_masks<0>(a, am);
        short_masks<1>(b, bm);
        const int w = width_;
        if (ahi >= blo) [[unlikely]] {
            // Chains sharing columns (a narrow quad): the columns from chain 0's
            // first to chain 1's last, each the AND of the chains' masks, chain
            // 0's full right of its cells, chain 1's full left of its cells and
            // empty right of them. Chain 1's last lies at most a crossing's
            // width right of chain 0's last.
            const int end = std::max(alo, bhi);
            CoverageMask m[2 * kShortColumns - 1];
            for (int i = 0; i <= end - alo; ++i) {
                const int x = alo + i;
                m[i] = (x <= ahi ? am[i] : kFullMask) & (x < blo ? kFullMask : (x > bhi ? 0 : bm[x - blo]));
            }
            const int lo = std::max(alo, 0), hi = std::min(end, w - 1);
            imager_.deposit_partial_stretches(
                lo, hi,
                [&](auto&& put) __attribute__((always_inline)) {
                    put(lo, hi, [&](int x) __attribute__((always_inline)) { return m[x - alo]; });
                },
                colour_of);
            return true;
        }
        // The run between the chains, then chain 0's cells lo..a_end and chain
        // 1's b_start..hi, as clipped to the image.
        auto deposit = [&](int run0, int run1, int lo, int a_end, int b_start, int hi) __attribute__((always_inline)) {
            const bool has_matte = matte_first && imager_.matte() != nullptr;
            if (run0 < run1) full(run0, run1);
            auto deposit_cells = [&](auto matte) __attribute__((always_inline)) {
                imager_.deposit_partial_stretches(
                    matte, lo, hi,
                    [&](auto&& put) __attribute__((always_inline)) {
                        if (lo <= a_end) put(lo, a_end, [&](int x) __attribute__((always_inline)) { return am[x - alo]; });
                        if (b_start <= hi) put(b_start, hi, [&](int x) __attribute__((always_inline)) { return bm[x - blo]; });
                    },
                    colour_of);
            };
            if constexpr (matte_first)
                deposit_cells(has_matte);
            else
                deposit_cells(imager_.matte());
        };
        // Within the image (most rows), nothing clipped.
        if (alo >= 0 && bhi < w) [[likely]] {
            // Each chain's columns as cell_range gives them, lo to hi: told,
            // the compiler drops the deposit's tests of empty stretches.
            if (ahi < alo || bhi < blo) __builtin_unreachable();
            deposit(ahi + 1, blo, alo, ahi, blo, bhi);
        } else
            deposit(std::max(ahi + 1, 0), std::min(blo, w), std::max(alo, 0), std::min(ahi, w - 1), std::max(blo, 0),
                    std::min(bhi, w - 1));
        return true;
    }

protected:
    // A chain's place among its corners; its crossings, which every whole row
    // reads, lie before it (x256_), its edge's line and centre crossing, which
    // corner rows and values read, after it (ChainEdge), so that a flat
    // quad's whole row reads two cache lines of its scanner.
    struct Chain {
        int ty = 0;  // the end corner's fixed-point y
        uint8_t s = 0, t = 0;  // corner indices of the current edge
        bool produced = false, bottom = false, ended = false, pending = false;
    };
    struct ChainEdge {
        double xc = 0;  // at the centre line of the row being emitted
        CellLine line;
    };

    // Values of chain k at offset (pixels, from its edge's start) down an edge of the given height.
    virtual void start_chain_values(int k, double offset, double height) = 0;
    virtual void advance_chain_values(int k) = 0;
    // A quadrilateral within its first row: chain 0 takes the corner of least x, chain 1 the greatest.
    virtual void single_row_values() {
        int lo = 0, hi = 0;
        for (int i = 1; i < corner_count(); ++i) {
            if (c_[i].x < c_[lo].x) lo = i;
            if (c_[i].x > c_[hi].x) hi = i;
        }
        edge_[0].xc = c_[lo].x;
        edge_[1].xc = c_[hi].x;
        single_row_corners(lo, hi);
    }
    virtual void single_row_corners(int, int) {}
    // Deposits the row's columns, the mask row filled and the frame checked.
    virtual void deposit_row() = 0;

    template <class Self>
    void emit_row() {
        if (ended_) return;
        if (mask_->either_empty() || mask_->last(1) < 0) return;
        if (mask_->first(0) >= width_) return;
        static_cast<Self*>(this)->Self::deposit_row();
    }

    // The mask row deposited with one colour per column.
    template <class ColourOf>
    void deposit_masks(const ColourOf& colour_of) {
        // A copy of its own, whose terms stay in registers: the caller's might
        // lie where the deposits store, and be loaded again for every pixel.
        const ColourOf colour_at = colour_of;
        mask_->emit([&](int lo, int hi, auto&& stretches) { imager_.deposit_partial_stretches(lo, hi, stretches, colour_at); },
            [&](int x0, int x1) { deposit_full_run(x0, x1, colour_at); });
    }
    // The run [x0, x1) between the chains, a colour per column.
    template <class ColourOf>
    [[gnu::always_inline]] void deposit_full_run(int x0, int x1, const ColourOf& colour_at) {
        for (int x = x0; x < x1; ++x) imager_.deposit_full_inline(x, colour_at(x));
    }

    // The members every row reads first and together, up to the chains, the
    // edges, corners and first row's corners after: two cache lines a whole
    // row for the hundreds of quads a row steps.
    AAImager& imager_;
    // The quad's matte and its sense, which every row hands the imager: held
    // here, a row reads no member of the quad.
    const ImagerMatte* matte_;
    MaskRow* mask_;  // the imager's, shared by its quads
    int width_;
    bool first_ = true;
    // Either chain ended (ended_), or either ended or reached its bottom
    // (stopped_): each row tests one flag, not the four of the chains.
    bool ended_ = false, stopped_ = false;
    // For the kinds with short rows, the last row both chains cross whole
    // (set_last_whole), none before the first row: a whole row tests only it.
    int last_whole_ = INT_MIN;
    // False for the flat quad, whose chains carry no values: no call per chain and row.
    bool has_values_ = true;
    bool invert_;
    RGBAPixel16 flat_colour_;  // the flat quad's, read by its every row
    // x256_ rounded, kept with it: a whole row's bottom crossing is the next row's top,
    // and a row's top is rounded once, without asking whether it was. First,
    // so that the pairs after it lie within a cache line each, not across two.
    int x_fixed_[2] = {0, 0};
    // Each chain's crossing at the top of the row being cut and its step per
    // row, in 1/256 pixel: scaled by a power of two, their sums round alike,
    // and a whole row rounds its bottom crossing without scaling it first.
    // The chains' side by side: a row both cross whole steps them at once.
    double x256_[2] = {0, 0}, dx256_[2] = {0, 0};
    Chain chain_[2];
    FixedPoint f_[kCorners];
    // The quad's bottom corner, beside the corners a corner row reads: the
    // quad's own line holding it has long left the cache by its corner rows.
    uint8_t bottom_ = 0;
    uint8_t n_ = 4;  // the corners, for a polygon
    ChainEdge edge_[2];
    struct Corner {
        double x, y;
    };
    Corner c_[kCorners];  // plain numbers: a Vector2 has an out-of-line destructor, run per quad
    Shape& q_;

    int corner_count() const {
        if constexpr (kCorners == 4) return 4;
        return n_;
    }

private:
    int next(int k, int i) const {
        if constexpr (kCorners == 4) return k == 0 ? (i + 3) & 3 : (i + 1) & 3;
        return k == 0 ? (i == 0 ? n_ - 1 : i - 1) : (i + 1 == n_ ? 0 : i + 1);
    }

    // Forced inline: the trace's per-cell loop is the scanners' innermost.
    [[gnu::always_inline]] void store(int k, int x, const EdgeCell& cell) { mask_->store(k, x, cell); }
    [[gnu::always_inline]] void trace(int k, int c0, const EdgeCell& e0, int c1, const EdgeCell& e1) {
        mask_->trace_inline(k, c0, e0, c1, e1);
    }

    // The chains as made (step_as resets them for a row producing nothing).
    void set_up(int r) {
        // Both coordinates at once: every quad is set up. Its loops unrolled,
        // no count kept or tested, and the corners read through one pointer
        // (the vector stores might otherwise write the quad's, it is reloaded).
        const QuadCorner* const corners = q_.corner;
        const int n = corner_count();
#pragma GCC unroll 4
        for (int i = 0; i < n; ++i) clamp_point(corners[i], kQuadLimit, c_[i]);
        // A long, nearly horizontal edge straddling a row boundary becomes horizontal.
#pragma GCC unroll 3
        for (int i = 1; i < n; ++i) {
            const double y = c_[i].y, yp = c_[i - 1].y;
            // The cheap tests first: few edges are long and nearly horizontal.
            if (!(std::fabs(y - yp) < 0.1 && std::fabs(c_[i].x - c_[i - 1].x) > 100)) continue;
            const double t = std::trunc(y);
            if (t == std::trunc(yp + 1) || t == std::trunc(yp - 1))
                c_[i].y = yp;
        }
        // Held to kQuadLimit, a corner is in range once scaled: only NaN (0, as
        // fixed gives it) is tested.
#pragma GCC unroll 4
        for (int i = 0; i < n; ++i) fixed_point(c_[i], f_[i]);
        const int top = q_.top;
        bottom_ = static_cast<uint8_t>(q_.bottom);
        if (f_[top].y < 0) {
            set_up_above(r, top);
            return;
        }
        for (int k = 0; k < 2; ++k) {
            chain_[k].s = static_cast<uint8_t>(top);
            aim(k, next(k, top));
            walk(k, r);
        }
    }

    // set_up's chains of a quad whose top corner lies above the image, from
    // their edges crossing row 0. Out of line: few quads start there, and the
    // rows stepped here would have every quad's set-up save registers.
    [[gnu::noinline]] void set_up_above(int r, int top) {
        for (int k = 0; k < 2; ++k) {
            Chain& ch = chain_[k];
            ch.s = static_cast<uint8_t>(top);
            aim(k, next(k, top));
            while (f_[ch.t].y < 0) {
                ch.s = ch.t;
                aim(k, next(k, ch.t));
                if (ch.t == top) {
                    ch.ended = ended_ = stopped_ = true;
                    break;
                }
            }
            if (ch.ended) continue;
            ch.produced = true;
            edge_[k].line = line_of(ch);
            set_row_top(k, 0);
            // Centre values a row back: the row step moves them onto row 0.
            set_centre(k, -1);
            row_step(k, r);
        }
    }

    // Chain k's edge onto corner t.
    void aim(int k, int t) {
        chain_[k].t = static_cast<uint8_t>(t);
        chain_[k].ty = f_[t].y;
    }

    CellLine line_of(const Chain& ch) const {
        return CellLine(f_[ch.s].x, f_[ch.s].y, f_[ch.t].x, f_[ch.t].y);
    }

    // Within is true where the row's top crosses the edge between its ends:
    // its x there, between theirs, is rounded without holding (an edge
    // starting below the row may reach it anywhere). Gives the crossing in
    // pixels.
    template <bool within = false>
    double set_row_top(int k, int row) {
        const CellLine& line = edge_[k].line;
        const double x = line.horizontal ? 0.0 : line.x_at(row);
        x256_[k] = x * 256.0;
        x_fixed_[k] = within ? round_in_range(x256_[k]) : round_fixed(x256_[k]);
        dx256_[k] = line.horizontal ? 0.0 : -line.b / line.a * 256.0;
        return x;
    }

    // Chain k's values at the centre line of the given row.
    void set_centre(int k, int row) {
        // The flat quad reads neither the centre crossing nor values.
        if (!has_values_) return;
        const Chain& ch = chain_[k];
        const CellLine& line = edge_[k].line;
        const double y = row + 0.5;
        edge_[k].xc = line.horizontal ? f_[ch.s].x / 256.0 : line.x_at(y);
        start_chain_values(k, y - f_[ch.s].y / 256.0, (f_[ch.t].y - f_[ch.s].y) / 256.0);
    }

    // Onto the next edge; false when the chain reached the bottom or turns upwards.
    bool next_edge(int k) {
        Chain& ch = chain_[k];
        const int old_t = ch.t;
        ch.s = ch.t;
        aim(k, next(k, ch.t));
        if (old_t == bottom_) {
            ch.bottom = stopped_ = true;
            return false;
        }
        if (f_[ch.t].y < f_[ch.s].y) {
            ch.ended = ended_ = stopped_ = true;
            return false;
        }
        return true;
    }

    // The edges of chain k from its start corner within row r; true when it
    // leaves an edge that continues below the row (its centre values set).
    bool walk(int k, int r) {
        Chain& ch = chain_[k];
        for (;;) {
            const FixedPoint &S = f_[ch.s], &T = f_[ch.t];
            if (r < (S.y >> 8)) {
                ch.pending = true;
                if (first_) pend_first(k, r);
                return false;
            }
            ch.produced = true;
            edge_[k].line = line_of(ch);
            if (r < ((T.y - 1) >> 8)) {
                // Its end lies rows below its start: the line is not horizontal, as
                // its flag already says; set again, the row top and the cells' test
                // of it fold away.
                edge_[k].line.horizontal = false;
                corner_to_row_bottom(k, r, set_row_top<true>(k, r + 1));
                set_centre(k, r);
                return true;
            }
            corner_to_corner(k, r);
            if (!next_edge(k)) return false;
        }
    }

    // The first row's chain k pending below row r: its edge's crossing and
    // values set for row r + 1. Out of line, as corner_to_corner.
    [[gnu::noinline]] void pend_first(int k, int r) {
        edge_[k].line = line_of(chain_[k]);
        set_row_top(k, r + 1);
        set_centre(k, r + 1);
    }

    void row_step(int k, int r) {
        if (chain_[k].bottom || chain_[k].ended) return;
        live_row_step(k, r);
    }
    // row_step of a chain neither at its bottom nor ended. Inline: a row step
    // makes its two calls with the chain a constant.
    template <bool inline_whole = false>
    [[gnu::always_inline]] void live_row_step(int k, int r) {
        Chain& ch = chain_[k];
        bool continued = false;
        if (ch.pending) {
            ch.pending = false;
            continued = walk(k, r);
        } else if (ch.ty <= (r + 1) * 256) {
            row_top_to_corner(k, r);
            if (next_edge(k)) continued = walk(k, r);
        } else {
            // The chain as a constant: a whole row's stores index no arrays by it.
            if constexpr (inline_whole) {
                if (k == 0)
                    whole_row_cells<0>(step_whole(0));
                else
                    whole_row_cells<1>(step_whole(1));
            } else if (k == 0) {
                whole_row<0>();
            } else {
                whole_row<1>();
            }
        }
        if (!continued && has_values_) {
            edge_[k].xc += dx256_[k] * (1.0 / 256);
            advance_chain_values(k);
        }
    }

    // The edge crosses the whole row, from the top at x to the bottom at x + dx,
    // which becomes the next row's top. That bottom lies between the edge's
    // ends, which lie within kQuadLimit: in range, rounded without holding.
    [[gnu::always_inline]] Crossing step_whole(int k) {
        Crossing c;
        c.xt = x_fixed_[k];
        x256_[k] += dx256_[k];
        c.xb = x_fixed_[k] = round_in_range(x256_[k]);
        cell_range(c.xt, c.xb, c.lo, c.hi);
        return c;
    }
    // step_whole of both chains, their crossings stepped and rounded at once.
    [[gnu::always_inline]] void step_whole_pair(Crossing& a, Crossing& b) {
        a.xt = x_fixed_[0];
        b.xt = x_fixed_[1];
        step_round_pair(x256_, dx256_, x_fixed_);
        a.xb = x_fixed_[0];
        b.xb = x_fixed_[1];
        cell_range(a.xt, a.xb, a.lo, a.hi);
        cell_range(b.xt, b.xb, b.lo, b.hi);
    }
    template <int k>
    void whole_row() {
        whole_row_cells<k>(step_whole(k));
    }
    // The cells of chain k's whole-row crossing into the mask row. Forced
    // inline: a corner row makes the call for its other chain, and so does
    // every whole row the short row declines.
    template <int k>
    [[gnu::always_inline]] void whole_row_cells(const Crossing& c) {
        const int xt = c.xt, xb = c.xb, c0 = c.c0(), c1 = c.c1();
        // The chain's only crossing this row, its cells one per column from c0
        // to c1 (the trace's clipped ones lie outside the image): the range is
        // known before the cells.
        MaskRow* mask = mask_;
        mask->open_range(k, c.lo, c.hi);
        if (c0 == c1) {
            mask->put_mask(k, c0, amask_in_range(within_cell(xt, xb, c0)));
            return;
        }
        // Most rows cross one column boundary and need no trace between the ends.
        EdgeCell e0, e1;
        crossing_ends(xt, xb, c0, c1, e0, e1);
        mask->put_mask(k, c0, amask_in_range(e0));
        // Neighbouring ends have no cell between: no call for the trace.
        if (c.hi - c.lo > 1)
            trace_between<true>(c0, e0.exit, c1, e1.entry, xb > xt ? 3 : 4, -1, width_,
                                [mask](int x, const EdgeCell& e) __attribute__((always_inline)) { mask->put(k, x, e); });
        mask->put_mask(k, c1, amask_in_range(e1));
    }

    // Chain k's masks of a row it crosses whole in columns lo to hi (fewer
    // than kShortColumns apart), from lo on: crossing_ends' cells, whose ends
    // share the side between them where they are neighbours (most), so that
    // only a cell between needs a second division; over more than three
    // columns, wide_masks'. Both ends lie within kQuadLimit: the width needs
    // no holding to the int range.
    template <int k>
    [[gnu::always_inline]] static void short_masks(const Crossing& c, CoverageMask m[kShortColumns]) {
        const int xt = c.xt, xb = c.xb, lo = c.lo, hi = c.hi, n = hi - lo;
        auto side = [](CoverageMask v) { return k == 0 ? ~v : v; };
        if (n == 0) {
            m[0] = side(amask_in_range(within_cell(xt, xb, lo)));
            return;
        }
        if (n > 2) return wide_masks<k>(xt, xb, lo, hi, m);
        // The one cell a trace puts between the ends runs from one's height to
        // the other's. A path for each count of columns: every mask goes to a
        // constant place, not one indexed by the count. The masks are looked
        // up by sixteenths, the heights found as such: side_height(d, sp) / 16
        // is d * 16 / sp, one shift fewer per division.
        auto mask = [&](int kind, unsigned entry16, unsigned exit16) __attribute__((always_inline)) {
            return side(amask_at(static_cast<unsigned>(kind), entry16, exit16));
        };
        auto sixteenths = [](int d, int sp) { return (static_cast<unsigned>(d) * 16u) / static_cast<unsigned>(sp); };
        auto place = [](int v) { return static_cast<unsigned>(v) >> 4; };
        if (c.right()) {
            const int sp = xb - xt;
            const unsigned h0 = sixteenths(256 * (lo + 1) - xt, sp);
            m[0] = mask(2, place(xt - 256 * lo), h0);
            if (n == 1) {
                m[1] = mask(5, h0, place(xb - 256 * hi));
                return;
            }
            const unsigned h1 = sixteenths(256 * hi - xt, sp);
            m[1] = mask(3, h0, h1);
            m[2] = mask(5, h1, place(xb - 256 * hi));
        } else {
            const int sp = xt - xb;
            const unsigned h0 = sixteenths(xt - 256 * hi, sp);
            if (n == 1) {
                m[1] = mask(0, place(xt - 256 * hi), h0);
                m[0] = mask(6, h0, place(xb - 256 * lo));
                return;
            }
            const unsigned h1 = sixteenths(xt - 256 * (lo + 1), sp);
            m[2] = mask(0, place(xt - 256 * hi), h0);
            m[1] = mask(4, h0, h1);
            m[0] = mask(6, h1, place(xb - 256 * lo));
        }
    }

    // short_masks of a crossing from xt to xb over more than three columns,
    // lo to hi (few): the ends' cells as crossing_ends makes them and the
    // trace's between, as the mask row takes them. Out of line, the
    // crossing's parts by value: a reference would have the row step build
    // the crossing in memory for every row.
    template <int k>
    [[gnu::noinline]] static void wide_masks(int xt, int xb, int lo, int hi, CoverageMask m[kShortColumns]) {
        const int c0 = xb > xt ? lo : hi, c1 = xb > xt ? hi : lo;
        auto put = [&](int x, const EdgeCell& e) __attribute__((always_inline)) {
            const CoverageMask v = amask_in_range(e);
            m[x - lo] = k == 0 ? ~v : v;
        };
        EdgeCell e0, e1;
        crossing_ends(xt, xb, c0, c1, e0, e1);
        put(c0, e0);
        trace_between<true>(c0, e0.exit, c1, e1.entry, xb > xt ? 3 : 4, lo, hi, put);
        put(c1, e1);
    }

    void corner_to_row_bottom(int k, int r, double bottom) {
        const Chain& ch = chain_[k];
        const FixedPoint& S = f_[ch.s];
        int c0, c1;
        cell_span(S.x, x_fixed_[k], c0, c1);
        // A bottom crossing rounded back onto a corner on a column side: the
        // edge still leaves it leftwards, in the column left of the side, not
        // the one right of it, whose cell of the line would cover above the corner.
        if (x_fixed_[k] == S.x && x256_[k] < S.x) c0 = c1 = (S.x - 1) >> 8;
        EdgeCell e0, e1;
        if (!classify_side_first_pair(edge_[k].line, r, c0, c1, bottom, e0, e1)) return;
        if (c0 == c1) {
            store(k, c0, e0);
            return;
        }
        // Copies for the trace, whose call out of line takes their places: the
        // cells classified stay in registers, not set to zero and stored first.
        const EdgeCell t0 = e0, t1 = e1;
        trace(k, c0, t0, c1, t1);
    }

    // An edge within the row, corner to corner. Out of line: its cells inline
    // cost the walk's path for an edge continuing below the row more than the
    // call costs this one.
    [[gnu::noinline]] void corner_to_corner(int k, int r) {
        const Chain& ch = chain_[k];
        const CellLine& line = edge_[k].line;
        if (line.horizontal && line.vertical) return;
        const FixedPoint &S = f_[ch.s], &T = f_[ch.t];
        int c0, c1;
        cell_span(S.x, T.x, c0, c1);
        EdgeCell e0, e1;
        if (!classify_side_first_pair(line, r, c0, c1, e0, e1)) return;
        if (T.x < S.x) {
            auto turn = [](EdgeCell& e) {
                if (e.kind == 3) e = make_cell(4, e.exit, e.entry);
            };
            turn(e0);
            turn(e1);
        }
        if (c0 == c1) {
            store(k, c0, e0);
            return;
        }
        // Copies for the trace, as corner_to_row_bottom's.
        const EdgeCell t0 = e0, t1 = e1;
        trace(k, c0, t0, c1, t1);
    }

    // The edge from the row's top to its end corner within the row. Inline: the
    // row step makes the call for a chain passing a corner, the chain a constant.
    [[gnu::always_inline]] void row_top_to_corner(int k, int r) {
        const Chain& ch = chain_[k];
        const FixedPoint& T = f_[ch.t];
        const int xt = x_fixed_[k], xb = round_fixed(x256_[k] + dx256_[k]);
        if ((T.x < xt && T.x < xb) || (T.x > xt && T.x > xb)) return;
        int c0, c1;
        cell_span(xt, T.x, c0, c1);
        EdgeCell e1;
        if (!classify_side_first_inline(edge_[k].line, r, c1, e1)) return;
        if (c0 == c1) {
            store(k, c1, e1);
            return;
        }
        // A copy for the trace, as corner_to_row_bottom's.
        const EdgeCell t1 = e1;
        trace(k, c0, entry_cell(xt, xb, c0), c1, t1);
    }
};

template <class Shape>
class AAFlatScanner : public AAQuadScannerOf<Shape> {
    using Base = AAQuadScannerOf<Shape>;

public:
    AAFlatScanner(AAImager& imager, Shape& q) : Base(imager, q) {
        // colour16_of's pixel, two channels at a time: every flat quad makes one.
        const QuadColour& c = q.colour[0];
        const double terms[4] = {c.red, c.blue, c.green, q.opacity[0].opacity};
        this->flat_colour_ = shade_of(terms);
        this->has_values_ = false;
    }
    bool step() override { return this->template step_as<AAFlatScanner>(); }

protected:
    friend Base;
    static constexpr bool kShortRows = true;
    static constexpr bool kChainValues = false;
    [[gnu::always_inline]] bool short_row(const typename Base::Crossing& a, const typename Base::Crossing& b) {
        const RGBAPixel16 c = this->flat_colour_;
        AAImager& imager = this->imager_;
        return this->template short_row_in<true>(a, b, [c](int) { return c; },
                                  [&imager, c](int x0, int x1) __attribute__((always_inline)) { imager.deposit_full_span_inline(x0, x1, c); });
    }
    void start_chain_values(int, double, double) override {}
    void advance_chain_values(int) override {}
    // Forced inline, its deposits too, into emit_row: the row step's calls
    // share one out-of-line part of emit_row, not a call of this as well.
    [[gnu::always_inline]] void deposit_row() override {
        const RGBAPixel16 c = this->flat_colour_;
        AAImager& imager = this->imager_;
        this->mask_->emit(
            [&](int lo, int hi, auto&& stretches) __attribute__((always_inline)) {
                imager.deposit_partial_stretches(lo, hi, stretches, [c](int) { return c; });
            },
            [&](int x0, int x1) __attribute__((always_inline)) { imager.deposit_full_span_inline(x0, x1, c); });
    }
};
using AAQuadScanner = AAQuadScannerOf<QuadPrimitive>;
using AAFlatQuadScanner = AAFlatScanner<QuadPrimitive>;
using AAFlatPolygonScanner = AAFlatScanner<FlatPolygonPrimitive>;

// Colour and opacity per corner, interpolated down the chains at the centre
// line and across the row between them. With short rows off
// (set_aa_quad_short_rows), every row through the mask row.
template <bool short_rows>
class AAShadedQuadScanner : public AAQuadScanner {
public:
    using AAQuadScanner::AAQuadScanner;
    bool step() override { return step_as<AAShadedQuadScanner>(); }

protected:
    friend AAQuadScanner;
    static constexpr bool kShortRows = short_rows;
    // Red, blue, green and opacity, as shade_at takes them.
    struct Shade {
        double v[4] = {0, 0, 0, 0};
    };
    // Two channels of a shade at a time (SSE2 where it is): the same operations
    // as channel by channel, in half the instructions.
    using Pair = double __attribute__((vector_size(16)));
    static Pair pair(const Shade& s, int i) {
        Pair p;
        std::memcpy(&p, s.v + i, sizeof p);
        return p;
    }
    static void put(Shade& s, int i, Pair p) { std::memcpy(s.v + i, &p, sizeof p); }
    static Pair splat(double d) { return Pair{d, d}; }

    // A corner's shade as its two pairs, made in registers: a Shade in memory
    // would have its green and opacity written singly and read back as one
    // pair, which the stores cannot hand on (a stall for every edge).
    void corner_pairs(int i, Pair& rb, Pair& ga) const {
        rb = Pair{q_.colour[i].red, q_.colour[i].blue};
        ga = Pair{q_.colour[i].green, q_.opacity[i].opacity};
    }
    void start_chain_values(int k, double offset, double height) override {
        Pair s0, s2, t0, t2;
        corner_pairs(chain_[k].s, s0, s2);
        corner_pairs(chain_[k].t, t0, t2);
        if (height < 1e-6) {
            put(value_[k], 0, t0);
            put(value_[k], 2, t2);
            step_[k] = Shade();
            return;
        }
        const Pair d0 = (t0 - s0) / splat(height), d2 = (t2 - s2) / splat(height);
        put(step_[k], 0, d0);
        put(step_[k], 2, d2);
        put(value_[k], 0, s0 + d0 * splat(offset));
        put(value_[k], 2, s2 + d2 * splat(offset));
    }
    void advance_chain_values(int k) override {
        for (int i = 0; i < 4; i += 2) put(value_[k], i, pair(value_[k], i) + pair(step_[k], i));
    }
    void single_row_corners(int lo, int hi) override {
        Pair rb, ga;
        corner_pairs(lo, rb, ga);
        put(value_[0], 0, rb);
        put(value_[0], 2, ga);
        corner_pairs(hi, rb, ga);
        put(value_[1], 0, rb);
        put(value_[1], 2, ga);
    }
    // The row's colour across it: at x, u = x + 0.5 - x0 along it. Held by
    // value: the deposits' stores would have the colour's terms read again
    // for every pixel.
    struct RowShade {
        Shade base, step;
        double x0;
        [[gnu::always_inline]] RGBAPixel16 operator()(int x) const { return shade_at(base.v, step.v, x + 0.5 - x0); }
    };
    // The row's shade from the chains' values; false where the chains lie
    // less than a pixel apart, and the row takes chain 0's colour throughout
    // (at no step across), as narrow_colour gives it.
    [[gnu::always_inline]] bool row_shade(RowShade& s) const {
        s.x0 = edge_[0].xc;
        s.base = value_[0];
        const double w = edge_[1].xc - s.x0;
        if (!(std::fabs(w) >= 1)) return false;
        for (int i = 0; i < 4; i += 2) put(s.step, i, (pair(value_[1], i) - pair(value_[0], i)) / splat(w));
        return true;
    }
    RGBAPixel16 narrow_colour() const { return shade_of(value_[0].v); }
    void deposit_row() override {
        RowShade s;
        // The narrow row's one colour found once, not for every pixel.
        if (!row_shade(s)) {
            const RGBAPixel16 c = narrow_colour();
            deposit_masks([c](int) { return c; });
            return;
        }
        deposit_masks(s);
    }
    // The narrow rows (rare) take the mask row.
    [[gnu::always_inline]] bool short_row(const Crossing& a, const Crossing& b) {
        if (too_wide(a.lo, a.hi, b.lo, b.hi)) return false;
        RowShade s;
        if (!row_shade(s)) return false;
        const RowShade colour_at = s;
        return short_row_in(a, b, colour_at,
                            [&](int x0, int x1) __attribute__((always_inline)) { deposit_full_run(x0, x1, colour_at); });
    }

private:
    Shade value_[2], step_[2];
};

// An image position per corner, interpolated like the shades; the row's
// pixels come from the image source and are deposited through the mask row.
class AAImageQuadScanner : public AAQuadScanner {
public:
    AAImageQuadScanner(AAImager& imager, ImageQuadPrimitive& q) : AAQuadScanner(imager, q), iq_(q) {}
    bool step() override { return step_as<AAImageQuadScanner>(); }

protected:
    friend AAQuadScanner;
    void start_chain_values(int k, double offset, double height) override {
        const Vector2 s = iq_.image_position[chain_[k].s], t = iq_.image_position[chain_[k].t];
        if (height < 1e-6) {
            pos_[k] = s;
            step_[k] = t - s;
        } else {
            step_[k] = (t - s) / height;
            pos_[k] = s + step_[k] * offset;
        }
    }
    void advance_chain_values(int k) override { pos_[k] = pos_[k] + step_[k]; }
    void single_row_corners(int lo, int hi) override {
        pos_[0] = iq_.image_position[lo];
        pos_[1] = iq_.image_position[hi];
    }
    void deposit_row() override {
        if (!iq_.source) return;
        const long o = std::lround(iq_.image_opacity * 65535.0);
        const uint16_t opacity = static_cast<uint16_t>(o & 0xFFFF);
        if (!opacity) return;
        const int first = mask_->first(0);
        const double x0 = edge_[0].xc, w = edge_[1].xc - x0;
        Vector2 step = pos_[1] - pos_[0], start = pos_[0];
        if (std::fabs(w) >= 1) {
            step = step / w;
            start = pos_[0] + step * (first + 0.5 - x0);
        }
        const int from = std::max(first, 0), to = std::min(mask_->last(1), width_ - 1);
        if (to < from) return;
        if (first < 0) start = start + step * static_cast<double>(-first);
        if (!row_ || static_cast<int>(row_->width()) != to - from + 1) row_ = imager_.make_row(to - from + 1);
        if (!row_ || !iq_.source->fill_row(*row_, start, step, 1)) return;
        mask_->start_at(from);
        imager_.deposit_masked_image_row(*row_, from, opacity);
    }

private:
    ImageQuadPrimitive& iq_;
    Vector2 pos_[2], step_[2];
    std::unique_ptr<QORPixelRow> row_;
};
}  // namespace

std::unique_ptr<Scanner> make_aa_quad_scanner(AAImager& imager, ImagePrimitive& p) {
    QuadPrimitive* q;
    int kind;
    if (typeid(p) == typeid(QuadPrimitive)) {
        // The stroke bands' quads are of the class itself: no cast search for
        // them, and their kind read without a call (it is final).
        q = static_cast<QuadPrimitive*>(&p);
        kind = q->kind();
        // Of the kind but not the class: no image to show.
        if (kind == kImageQuad) return nullptr;
    } else if (typeid(p) == typeid(FlatPolygonPrimitive)) {
        // The imager's join of flat quads, in a pool of its own size.
        return std::unique_ptr<Scanner>(new (imager.scanner_pool(sizeof(AAFlatPolygonScanner), 2))
                                            AAFlatPolygonScanner(imager, static_cast<FlatPolygonPrimitive&>(p)));
    } else {
        kind = p.kind();
        if (kind == kImageQuad) {
            auto* iq = dynamic_cast<ImageQuadPrimitive*>(&p);
            if (!iq) return nullptr;
            return std::make_unique<AAImageQuadScanner>(imager, *iq);
        }
        q = dynamic_cast<QuadPrimitive*>(&p);
        if (!q) return nullptr;
    }
    // Strokes make them by the thousand: from the imager's pools, not the
    // heap, the flat ones in slots of their own smaller size.
    if (kind == kShadedQuad) {
        SlotPool* pool = imager.scanner_pool(std::max(sizeof(AAShadedQuadScanner<true>), sizeof(AAShadedQuadScanner<false>)), 1);
        if (short_rows_on.load(std::memory_order_relaxed))
            return std::unique_ptr<Scanner>(new (pool) AAShadedQuadScanner<true>(imager, *q));
        return std::unique_ptr<Scanner>(new (pool) AAShadedQuadScanner<false>(imager, *q));
    }
    return std::unique_ptr<Scanner>(new (imager.scanner_pool(sizeof(AAFlatQuadScanner), 0)) AAFlatQuadScanner(imager, *q));
}

void set_aa_quad_short_rows(bool on) { short_rows_on.store(on, std::memory_order_relaxed); }

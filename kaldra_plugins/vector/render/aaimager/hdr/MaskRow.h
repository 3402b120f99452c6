// The per-row masks of a convex primitive's two boundaries: chain 0 (the left
// boundary, whose cells are inverted so that the inside is set) and chain 1
// (the right boundary), each over the columns it touched this row, read back
// left to right as chain 0's masks, full coverage between the chains, the AND
// where they overlap and chain 1's masks. One per anti-aliased imager, reused
// by every quadrilateral, since a primitive's row is emitted before the next
// primitive's row is built.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "CellGeometry.h"
#include "CoverageMasks.h"

class MaskRow {
public:
    explicit MaskRow(int width);

    // Both chains empty.
    void reset() {
        empty_[0] = empty_[1] = true;
    }
    // Columns outside 0..width-1 only widen the chain's range. The cells, here
    // and in put, are as the scanners make them: of kind 0..6, entry and exit
    // in 0..256 (a classified cell's are tested within it, a trace's lie
    // between its end cells'). Forced inline: it is the body of every trace's
    // per-cell loop.
    [[gnu::always_inline]] void store(int k, int x, const EdgeCell& cell) { store_mask(k, x, amask_in_range(cell)); }
    // store of a cell's table mask t.
    [[gnu::always_inline]] void store_mask(int k, int x, CoverageMask t) {
        const CoverageMask m = k == 0 ? ~t : t;
        const bool visible = static_cast<unsigned>(x) < static_cast<unsigned>(width_);
        CoverageMask* masks = masks_[k].data();
        if (empty_[k]) {
            empty_[k] = false;
            first_[k] = last_[k] = x;
        } else if (x >= first_[k] && x <= last_[k]) {
            if (visible) masks[x] &= m;
            return;
        } else if (x == last_[k] + 1) {
            // The next column of a trace: nothing skipped.
            last_[k] = x;
        } else if (x == first_[k] - 1) {
            first_[k] = x;
        } else {
            widen(k, x);
        }
        if (visible) masks[x] = m;
    }

    // For a chain still empty this row whose cells will cover columns lo..hi
    // one each: the range at once, the masks then put column by column.
    void open_range(int k, int lo, int hi) {
        empty_[k] = false;
        first_[k] = lo;
        last_[k] = hi;
    }
    [[gnu::always_inline]] void put(int k, int x, const EdgeCell& cell) { put_mask(k, x, amask_in_range(cell)); }
    // put of a cell's table mask m.
    [[gnu::always_inline]] void put_mask(int k, int x, CoverageMask m) {
        if (static_cast<unsigned>(x) < static_cast<unsigned>(width_)) masks_[k][static_cast<size_t>(x)] = k == 0 ? ~m : m;
    }

    // Chain k's cells of a crossing from column c0 to c1 (apart), as
    // trace_row_within gives them, those between the ends within columns
    // -1..width (the others lie off the image as those do).
    void trace(int k, int c0, const EdgeCell& e0, int c1, const EdgeCell& e1);
    // trace, inline for a crossing into the next column (most): its two end
    // cells only, their masks turned as turn_trace_ends turns them. The cells
    // are read field by field, as they were written: copied whole, they would
    // be read wider than stored, which the stores cannot hand on.
    [[gnu::always_inline]] void trace_inline(int k, int c0, const EdgeCell& e0, int c1, const EdgeCell& e1) {
        // Copies for the call, made on its path only: the callers' cells
        // then never have their address taken, and stay in registers.
        if (c1 != c0 + 1 && c1 != c0 - 1) {
            const EdgeCell t0 = make_copy(e0), t1 = make_copy(e1);
            return trace(k, c0, t0, c1, t1);
        }
        const CoverageMask m0 = turned_mask(c0 < c1, e0), m1 = turned_mask(c0 < c1, e1);
        if (empty_[k]) {
            open_range(k, std::min(c0, c1), std::max(c0, c1));
            put_mask(k, c0, m0);
            put_mask(k, c1, m1);
        } else {
            store_mask(k, c0, m0);
            store_mask(k, c1, m1);
        }
    }
    // A cell copied field by field, as trace_inline reads them.
    [[gnu::always_inline]] static EdgeCell make_copy(const EdgeCell& e) {
        EdgeCell t;
        t.kind = e.kind;
        t.entry = e.entry;
        t.exit = e.exit;
        return t;
    }
    // The table mask of a trace's end cell, a side-to-side cell against the
    // trace's direction (rightwards where right) turned to it.
    [[gnu::always_inline]] static CoverageMask turned_mask(bool right, const EdgeCell& e) {
        const int kind = e.kind, entry = e.entry, exit = e.exit;
        EdgeCell t;
        if (kind == (right ? 4 : 3)) {
            t.kind = right ? 3 : 4;
            t.entry = exit;
            t.exit = entry;
        } else {
            t.kind = kind;
            t.entry = entry;
            t.exit = exit;
        }
        return amask_in_range(t);
    }

    // Positions at chain 0's first column.
    void start();
    // Positions at column x at or right of chain 0's first column, as if
    // advanced there column by column.
    void start_at(int x);
    // The mask at the position; true (and the full mask) between the chains.
    bool current(CoverageMask& mask) const;
    // On one column; false past chain 1's last column.
    bool advance();
    int position() const { return pos_; }

    bool empty(int chain) const { return empty_[chain]; }
    // Either chain empty: both flags read and tested at once.
    bool either_empty() const {
        uint16_t both;
        std::memcpy(&both, empty_, sizeof both);
        return both != 0;
    }
    int first(int chain) const { return first_[chain]; }
    int last(int chain) const { return last_[chain]; }
    int width() const { return width_; }

    // Chain k's mask at x, with what lies outside its range taken as the
    // boundary's side: left of chain 0 and right of chain 1 empty, else full.
    CoverageMask chain_mask(int k, int x) const {
        if (x < first_[k]) return k == 0 ? 0 : kFullMask;
        if (x > last_[k]) return k == 0 ? kFullMask : 0;
        return masks_[k][static_cast<size_t>(x)];
    }

    // Walks the columns from max(chain 0's first column, 0) as start and
    // advance would, up to the width: full(x0, x1) for the run strictly
    // between the chains, then partials(lo, hi, stretches) once for the
    // chains' cells, whose stretches(put) calls put(x0, x1, mask_of) for each
    // stretch of columns within [lo, hi], left to right (mask_of(x) the mask
    // at column x of [x0, x1]). The run first, so that a row's stretches can
    // be deposited in one pass: the columns are apart, so the order changes
    // no pixel.
    template <class Partials, class Full>
    [[gnu::always_inline]] void emit(Partials&& partials, Full&& full) const {
        const int f0 = first_[0], l0 = last_[0], f1 = first_[1], l1 = last_[1];
        const int end = std::min(std::max(f0, l1), width_ - 1);
        const CoverageMask *m0 = masks_[0].data(), *m1 = masks_[1].data();
        // In three stretches, so that no column asks where it lies against
        // chain 0: its columns, the run between the chains, chain 1's columns.
        const int lo = std::max(f0, 0), stop0 = std::min(l0, end);
        const int run = std::max(lo, stop0 + 1), stop = std::min(f1 - 1, end);
        // Past chain 1's first column the run is empty and stop + 1 <= f1 <= run:
        // the rest starts at run either way, without a branch.
        const int rest = std::max(run, stop + 1);
        if (run < f1 && run <= end) full(run, stop + 1);
        if (lo > end) return;
        // The columns right of chain 1's last are empty, and a deposit skips
        // empty masks: both stretches stop at l1.
        const int stop01 = std::min(stop0, l1), stop1 = std::min(end, l1);
        partials(lo, end, [&](auto&& put) __attribute__((always_inline)) {
            if (lo <= stop01)
                put(lo, stop01, [=](int c) __attribute__((always_inline)) {
                    return m0[c] & (c < f1 ? kFullMask : m1[c]);
                });
            if (rest <= stop1) put(rest, stop1, [=](int c) __attribute__((always_inline)) { return m1[c]; });
        });
    }

private:
    template <int k>
    void trace_chain(int c0, const EdgeCell& e0, int c1, const EdgeCell& e1);
    // Moves the range of chain k out to x.
    void widen(int k, int x);
    // Chain k's columns from..to that lie on the image, full: columns a range
    // gains start so, and each cell's AND then leaves its own mask there.
    void fill_full(int k, int from, int to) {
        CoverageMask* const masks = masks_[k].data();
        for (int c = std::max(from, 0); c <= std::min(to, width_ - 1); ++c) masks[c] = kFullMask;
    }

    int width_;
    std::vector<CoverageMask> masks_[2];
    bool empty_[2] = {true, true};
    int first_[2] = {0, 0};
    int last_[2] = {-1, -1};
    int pos_ = 0;
    int state_ = 0;
};

#include "MaskRow.h"

#include <algorithm>
#include <type_traits>

MaskRow::MaskRow(int width) : width_(std::max(width, 0)) {
    for (auto& m : masks_) m.assign(static_cast<size_t>(width_), 0);
}

void MaskRow::widen(int k, int x) {
    // Columns skipped while widening (a cell the classification rejected)
    // limit nothing; the cells beside them do.
    fill_full(k, x < first_[k] ? x + 1 : last_[k] + 1, x < first_[k] ? first_[k] - 1 : x - 1);
    if (x < first_[k]) first_[k] = x;
    if (x > last_[k]) last_[k] = x;
}

// The chain a constant: its stores index no arrays by it. Flattened: the
// trace's cells between its ends, a call of their own otherwise.
template <int k>
[[gnu::flatten]] void MaskRow::trace_chain(int c0, const EdgeCell& e0, int c1, const EdgeCell& e1) {
    if (c1 == c0 + 2 || c1 == c0 - 2) {
        // One cell between (the most frequent trace): from the first end's exit to
        // the second's entry, as turned, with no step to find.
        const bool right = c1 > c0;
        const int other = right ? 4 : 3, c = right ? c0 + 1 : c0 - 1;
        EdgeCell between;
        between.kind = right ? 3 : 4;
        between.entry = e0.kind == other ? e0.entry : e0.exit;
        between.exit = e1.kind == other ? e1.exit : e1.entry;
        const CoverageMask m0 = turned_mask(right, e0), m = amask_in_range(between), m1 = turned_mask(right, e1);
        // The cell between is stored wherever it lies: off the image it sets
        // no mask, and the range the ends give holds it.
        if (empty_[k]) {
            open_range(k, std::min(c0, c1), std::max(c0, c1));
            put_mask(k, c0, m0);
            put_mask(k, c, m);
            put_mask(k, c1, m1);
        } else {
            store_mask(k, c0, m0);
            store_mask(k, c, m);
            store_mask(k, c1, m1);
        }
        return;
    }
    const int lo = std::min(c0, c1), hi = std::max(c0, c1);
    CoverageMask* const masks = masks_[k].data();
    const int width = width_;
    auto lay = [&](auto fresh) __attribute__((always_inline)) {
        // Fresh, the chain's first crossing this row (a corner row's first
        // edge) sets each column's mask; otherwise each ANDs its own in.
        auto set = [&](int x, const EdgeCell& e) __attribute__((always_inline)) {
            const CoverageMask t = amask_in_range(e), m = k == 0 ? ~t : t;
            if (fresh)
                masks[x] = m;
            else
                masks[x] &= m;
        };
        EdgeCell t0 = e0, t1 = e1;
        turn_trace_ends(c0, c1, t0, t1);
        if (static_cast<unsigned>(c0) < static_cast<unsigned>(width)) set(c0, t0);
        // Only the cells between on the image: no test of each.
        trace_between<true>(c0, t0.exit, c1, t1.entry, c0 < c1 ? 3 : 4, 0, width - 1, set);
        if (static_cast<unsigned>(c1) < static_cast<unsigned>(width)) set(c1, t1);
    };
    if (empty_[k]) {
        // One cell per column from c0 to c1: the range is known before the cells.
        open_range(k, lo, hi);
        lay(std::true_type());
        return;
    }
    // The trace covers every column from lo to hi. Those it adds to the range,
    // and any it passes over, start full: each cell's AND then leaves its own
    // mask there, as store's range tests per cell would.
    if (lo < first_[k]) {
        fill_full(k, lo, first_[k] - 1);
        first_[k] = lo;
    }
    if (hi > last_[k]) {
        fill_full(k, last_[k] + 1, hi);
        last_[k] = hi;
    }
    lay(std::false_type());
}

void MaskRow::trace(int k, int c0, const EdgeCell& e0, int c1, const EdgeCell& e1) {
    if (k == 0)
        trace_chain<0>(c0, e0, c1, e1);
    else
        trace_chain<1>(c0, e0, c1, e1);
}

void MaskRow::start() {
    pos_ = first_[0];
    state_ = pos_ < first_[1] ? 0 : 2;
}

void MaskRow::start_at(int x) {
    start();
    if (x <= pos_) return;
    pos_ = x;
    if (x < first_[1])
        state_ = x <= last_[0] ? 0 : 1;
    else
        state_ = x <= last_[0] ? 2 : 3;
}

bool MaskRow::current(CoverageMask& mask) const {
    if (pos_ < 0 || pos_ >= width_) {
        mask = 0;
        return false;
    }
    switch (state_) {
        case 0: mask = chain_mask(0, pos_); return false;
        case 1: mask = kFullMask; return true;
        case 2: mask = chain_mask(0, pos_) & chain_mask(1, pos_); return false;
        default: mask = chain_mask(1, pos_); return false;
    }
}

bool MaskRow::advance() {
    const int p = ++pos_;
    switch (state_) {
        case 0:
            if (p > last_[0])
                state_ = p < first_[1] ? 1 : 3;
            else if (p >= first_[1])
                state_ = 2;
            return true;
        case 1:
            if (p >= first_[1]) state_ = 3;
            return true;
        case 2:
            if (p > last_[1]) return false;
            if (p > last_[0]) state_ = 3;
            return true;
        default:
            return p <= last_[1];
    }
}

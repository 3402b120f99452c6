/*
 * Walks matching source and destination rows for a scaled copy and works out which source columns
 * belong to a destination column. The constructor chooses a halving level, restates the transform
 * for it and sets up a RowStepper; callers then read inq_row and dest_row and move on with
 * next_row until kNoRow. Positions are integers over a fixed divisor, so stepping is exact.
 */
#include "SpanScaler.h"

#include <algorithm>
#include <cstdlib>

RowStepper::RowStepper(const RatioTransform& t, const IntRect& dest, bool accumulate) {
    const std::int64_t num = t.y_scale.num;
    const std::int64_t den = t.y_scale.den;
    const std::int64_t py = t.phase.y;
    const std::int64_t oy = t.offset.y;
    const std::int64_t miny = dest.min_y();
    const std::int64_t maxy = dest.max_y();
    if (num == 0) return;  // nothing maps anywhere: no rows
    // When shrinking with accumulation, steps go by source row so that none is skipped: at 1/2
    // with zero phase and offset, source rows 0 and 1 both fall on destination row 0. Otherwise
    // steps go by destination row.
    if (accumulate && std::llabs(num) < den) {
        s_div = 1;
        s_step = 1;
        d_div = den;
        d_step = num;
        if (num > 0) {
            s = (den * (miny - oy) + num * (py + 1) - 1) / num;
            s_end = (den * (maxy - oy) + num * (py + 1) - 1) / num;
            d = den * oy + (s - py) * num;
            d_end = den * oy + (s_end - py) * num;
        } else {
            // Mirrored: source rows still run upwards, while the negative d_step walks the
            // destination down from its last row.
            const std::int64_t f = num * (py + 1);
            s = -((den * (oy - maxy + 1) - f - 1) / num);
            s_end = -((den * (oy - miny + 1) - f - 1) / num);
            d = den * (oy + 1) + (s - py + 1) * num;
            d_end = den * (oy + 1) + (s_end - py + 1) * num;
        }
        return;
    }
    d_div = 1;
    d_step = 1;
    d = miny;
    d_end = maxy;
    if (num > 0) {
        s_div = num;
        s_step = den;
        s = num * py + den * (miny - oy);
        s_end = num * py + den * (maxy - oy);
        if (num < den) {
            // Rounds the source row up: at scale 2/3, destination row 1 lies at 1.5 and takes
            // source row 2.
            s += num - 1;
            s_end += num - 1;
        }
    } else {
        s_div = -num;
        s_step = -den;
        s = den * (oy - miny) - num * py;
        s_end = den * (oy - maxy) - num * py;
    }
}

SpanScaler::SpanScaler(const RatioTransform& t, const IntRect& dest, const IntVector2& source_size, bool accumulate)
    : dest_(dest) {
    level_ = halvings_for(source_size, t);
    step_ = 1 << level_;
    const RatioTransform at = RatioTransform::at_level(t, level_, source_size);
    stepper_ = RowStepper(at, dest, accumulate);
    // When accumulating, one stepper position stands for step_ full-size rows, which row_count_
    // runs through before the stepper advances.
    rows_per_position_ = accumulate ? step_ : 1;
    last_source_row_ = source_size.y - 1;
    x_num_ = at.x_scale.num;
    x_den_ = at.x_scale.den;
    x_phase_ = at.phase.x;
    x_offset_ = at.offset.x;
    by_den_ = Quotient(x_den_);
    by_num_ = Quotient(x_num_);
    if (x_num_ > 0) {
        x_step_q_ = x_den_ / x_num_;
        x_step_r_ = x_den_ % x_num_;
    }
    dest_min_x_ = dest.min_x();
    dest_max_x_ = dest.max_x();
    source_width_ = source_size.x;
    // Holds the full width while src_start is called, and is narrowed to the destination's right
    // edge afterwards.
    src_x_limit_ = static_cast<std::uint16_t>(std::max(source_size.x, 0));
    first_src_x_ = static_cast<std::uint16_t>(src_start(static_cast<std::uint16_t>(dest_min_x_)));
    src_x_limit_ = static_cast<std::uint16_t>(
        std::min(src_end_unlimited(static_cast<std::uint16_t>(dest_max_x_)), source_width_));
}

int SpanScaler::src_end_unlimited(std::uint16_t x) const {
    if (x_num_ == 0) return 0;
    const std::int64_t v = ((static_cast<std::int64_t>(x) - x_offset_) * x_den_ + x_num_ - 1) / x_num_ + x_phase_;
    // Goes from halved back to full-size columns and ends on the last one of the group: position 6
    // at level 1 gives 6 * 2 + 1 = 13.
    return static_cast<int>((std::max<std::int64_t>(0, v) << level_) + step_ - 1);
}

int SpanScaler::src_end(std::uint16_t x) const {
    return std::min(src_end_unlimited(x), static_cast<int>(src_x_limit_) - 1);
}

std::uint16_t SpanScaler::inq_row() const {
    // Equality is enough, as s_end lies a whole number of steps from s.
    if (stepper_.s == stepper_.s_end) return kNoRow;
    return static_cast<std::uint16_t>(((stepper_.s / stepper_.s_div) << level_) + row_count_);
}

std::uint16_t SpanScaler::next_row() {
    std::uint16_t r;
    do {
        if (++row_count_ >= rows_per_position_) {
            stepper_.advance();
            row_count_ = 0;
        }
        r = inq_row();
    } while (r != kNoRow && r > static_cast<std::uint16_t>(last_source_row_));
    return r;
}

std::uint16_t SpanScaler::dest_row() const {
    if (stepper_.d == stepper_.d_end) return kNoRow;
    return static_cast<std::uint16_t>(stepper_.d / stepper_.d_div);
}

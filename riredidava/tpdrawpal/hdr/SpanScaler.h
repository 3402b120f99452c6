// Walks the rows of a drawing's layers onto destination pixels: which source
// rows to read, the destination row of each, and the mapping of x both ways,
// through the exact rational transform restated for the coarsest level that
// still covers the destination.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "ExactDivision.h"
#include "IntRect.h"
#include "RatioTransform.h"

// Two accumulators, source and destination, advanced in lock step.
struct RowStepper {
    std::int64_t s = 0, s_div = 1, s_step = 1, s_end = 0;
    std::int64_t d = 0, d_div = 1, d_step = 1, d_end = 0;
    RowStepper() = default;
    RowStepper(const RatioTransform& t, const IntRect& dest, bool accumulate);
    void advance() {
        if (s == s_end) return;
        s += s_step;
        d += d_step;
    }
};

class SpanScaler {
public:
    static constexpr std::uint16_t kNoRow = 0x8000;

    SpanScaler(const RatioTransform& t, const IntRect& dest, const IntVector2& source_size, bool accumulate);
    virtual ~SpanScaler() = default;

    // Called for every run and, when reducing, every pixel: kept inline and
    // dividing by multiplies.
    [[gnu::always_inline]] int dest_x(std::uint16_t x) const {
        if (x_den_ == 0) return static_cast<int>(x_offset_);
        const std::int64_t scaled = (static_cast<std::int64_t>(x >> level_) - x_phase_) * x_num_;
        // Whole scales (1:1 above all) need no division.
        return static_cast<int>((x_den_ == 1 ? scaled : by_den_.divide(scaled)) + x_offset_);
    }
    [[gnu::always_inline]] int dest_start(std::uint16_t x) const { return clamp_x(dest_x(x)); }
    [[gnu::always_inline]] int dest_end(std::uint16_t x) const {
        return clamp_x(x_den_ < x_num_ ? dest_x(static_cast<std::uint16_t>(x + 1)) - 1 : dest_x(x));
    }
    [[gnu::always_inline]] int src_start(std::uint16_t x) const {
        if (x_num_ == 0) return 0;
        const std::int64_t v = by_num_.divide((static_cast<std::int64_t>(x) - x_offset_) * x_den_) + x_phase_;
        return static_cast<int>(std::max<std::int64_t>(0, v) << level_);
    }
    int src_end(std::uint16_t x) const;

    // src_start of x, x + 1, ... in turn, stepping the quotient and remainder
    // where the numerator grows from zero or above.
    class SourceStarts {
    public:
        SourceStarts(const SpanScaler& s, std::uint16_t x) : s_(s), x_(x) {
            const std::int64_t n = (static_cast<std::int64_t>(x) - s.x_offset_) * s.x_den_;
            stepped_ = s.x_num_ > 0 && s.x_den_ >= 0 && n >= 0;
            if (!stepped_) {
                value_ = s.src_start(x);
                return;
            }
            q_ = s.by_num_.divide(n);
            r_ = n - q_ * s.x_num_;
            value_ = start();
        }
        int value() const { return value_; }
        int next() {
            // Past 16 bits x wraps as the callers' casts do.
            if (++x_ > 0xffff || !stepped_) return value_ = s_.src_start(static_cast<std::uint16_t>(x_));
            q_ += s_.x_step_q_;
            r_ += s_.x_step_r_;
            if (r_ >= s_.x_num_) {
                r_ -= s_.x_num_;
                ++q_;
            }
            return value_ = start();
        }

    private:
        int start() const { return static_cast<int>(std::max<std::int64_t>(0, q_ + s_.x_phase_) << s_.level_); }

        const SpanScaler& s_;
        std::int64_t x_;
        int value_ = 0;
        bool stepped_ = false;
        std::int64_t q_ = 0, r_ = 0;
    };
    std::uint16_t inq_row() const;
    std::uint16_t next_row();
    std::uint16_t dest_row() const;

    int level() const { return level_; }
    int step() const { return step_; }
    std::uint16_t first_source_x() const { return first_src_x_; }
    std::uint16_t source_x_limit() const { return src_x_limit_; }
    const IntRect& dest_rect() const { return dest_; }

private:
    // n / d truncated towards zero, by a multiply when n and |d| fit 32 bits.
    class Quotient {
    public:
        explicit Quotient(std::int64_t d)
            : d_(d), exact_(d != 0 && (d < 0 ? -d : d) <= 0xffffffff), negative_(d < 0),
              by_(static_cast<std::uint32_t>(exact_ ? (d < 0 ? -d : d) : 1)) {}
        std::int64_t divide(std::int64_t n) const {
            if (!exact_ || static_cast<std::uint64_t>(n) > 0xffffffffu) return n / d_;
            const std::int64_t q = by_.divide(static_cast<std::uint32_t>(n));
            return negative_ ? -q : q;
        }

    private:
        std::int64_t d_;
        bool exact_, negative_;
        ExactDivisor by_;
    };

    int clamp_x(std::int64_t x) const {
        return static_cast<int>(std::clamp<std::int64_t>(x, dest_min_x_, std::max(dest_min_x_, dest_max_x_ - 1)));
    }
    int src_end_unlimited(std::uint16_t x) const;

    IntRect dest_;
    int level_ = 0;
    int step_ = 1;
    RowStepper stepper_;
    int row_count_ = 0;
    int rows_per_position_ = 1;
    int last_source_row_ = 0;
    std::int64_t x_num_ = 1, x_den_ = 1, x_phase_ = 0, x_offset_ = 0;
    Quotient by_den_{1}, by_num_{1};
    std::int64_t x_step_q_ = 0, x_step_r_ = 0;  // x_den_ / x_num_ and its remainder
    int dest_min_x_ = 0, dest_max_x_ = 0;
    std::uint16_t first_src_x_ = 0;
    std::uint16_t src_x_limit_ = 0;
    int source_width_ = 0;
};

class DrawingRenderer;

// One run of a grey row as a layer walk hands it over: inclusive source x,
// clipped to the scaler's range, and the run's colour code.
struct GreyRun {
    int x0, x1;
    int grey;                   // constant runs
    int code;
    const std::uint8_t* greys;  // literal runs (the byte of x0 first); null for constant ones
};

// The forms that the layer walks hand their runs to.
class GreySpanScaler : public SpanScaler {
public:
    using ConstantRun = void (*)(GreySpanScaler& s, int x0, int x1, int row, int grey, int code);
    using LiteralRun = void (*)(GreySpanScaler& s, int x0, int x1, int row, const std::uint8_t* greys, int code);
    // A whole row's runs, in the order the walk found them.
    using RowRuns = void (*)(GreySpanScaler& s, int row, const GreyRun* runs, std::size_t n);
    GreySpanScaler(const RatioTransform& t, const IntRect& dest, const IntVector2& source_size, bool accumulate,
                   ConstantRun c, LiteralRun l, DrawingRenderer* r, std::uint8_t b0, std::uint8_t b1,
                   const std::uint8_t* clamps)
        : SpanScaler(t, dest, source_size, accumulate),
          constant_run(c), literal_run(l), renderer(r), byte0(b0), byte1(b1), clamp_table(clamps) {}
    // Hands a row's runs on in one call where the scaler takes whole rows
    // (one call a row instead of one a run), else run by run.
    void hand_over(int row, const GreyRun* runs, std::size_t n) {
        if (row_runs) {
            row_runs(*this, row, runs, n);
            return;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const GreyRun& r = runs[i];
            if (r.greys) literal_run(*this, r.x0, r.x1, row, r.greys, r.code);
            else constant_run(*this, r.x0, r.x1, row, r.grey, r.code);
        }
    }
    ConstantRun constant_run;
    LiteralRun literal_run;
    RowRuns row_runs = nullptr;
    DrawingRenderer* renderer;
    std::uint8_t byte0, byte1;
    const std::uint8_t* clamp_table;
};

class FlatSpanScaler : public SpanScaler {
public:
    using Run = void (*)(FlatSpanScaler& s, int x0, int x1, int row, int code);
    FlatSpanScaler(const RatioTransform& t, const IntRect& dest, const IntVector2& source_size, bool accumulate,
                   Run r, DrawingRenderer* d)
        : SpanScaler(t, dest, source_size, accumulate), run(r), renderer(d) {}
    Run run;
    DrawingRenderer* renderer;
};

class CallbackSpanScaler : public SpanScaler {
public:
    using Run = void (*)(CallbackSpanScaler& s, int x0, int x1, int row, int code);
    CallbackSpanScaler(const RatioTransform& t, const IntRect& dest, const IntVector2& source_size,
                       bool accumulate, Run r, DrawingRenderer* d)
        : SpanScaler(t, dest, source_size, accumulate), run(r), renderer(d) {}
    Run run;
    DrawingRenderer* renderer;
};

// Periodic functions sampled at equal steps and read back with periodic
// Catmull-Rom interpolation: one variable (RippleTable) or two (RippleTable2D,
// rows periodic in the first variable, stacked periodically in the second).
// The first and last samples of a period stand for the same phase.
#pragma once
#include <memory>
#include <vector>

// The four sample indices around a phase and the fraction between the middle
// two, for a table of n samples whose index scale is scale per unit of x.
struct PeriodicTaps {
    int i[4];
    double g;
};

class RippleTable {
public:
    // n samples (at least 4) over the period; values start at 0.
    RippleTable(int n, double period);

    void set(int k, double v);
    float sample(int k) const { return values_[static_cast<size_t>(k)]; }
    int count() const { return count_; }
    double period() const { return period_; }
    double value_at(double x) const;
    // The value at the taps of a phase (from this table's count and period).
    double value_with(const PeriodicTaps& t) const;
    PeriodicTaps taps(double x) const;
    // The cubic of segment h (0 to count - 2) as p + g (c1 + g (c2 + g c3)),
    // into c: value_with gives the same value at fraction g of that segment.
    void segment_cubic(int h, double* c) const;

private:
    int count_;
    double period_;
    std::vector<float> values_;
    double scale_;
};

class RippleTable2D {
public:
    // m rows of n samples; the rows' period p1, the stacking period p2.
    RippleTable2D(int n, int m, double p1, double p2);

    // Sample k of row j.
    void set(int k, int j, double v);
    double value_at(double x, double y) const;
    // The value at the taps of x (from a row) and of y (from this table).
    double value_with(const PeriodicTaps& tx, const PeriodicTaps& ty) const;
    PeriodicTaps row_taps(double x) const { return rows_.front().taps(x); }
    PeriodicTaps taps(double y) const;
    const RippleTable& row(int j) const { return rows_[static_cast<size_t>(j)]; }
    int row_count() const { return count_; }

private:
    double period_;
    int count_;
    std::vector<RippleTable> rows_;
    double scale_;
};

PeriodicTaps periodic_taps(double x, double period, double scale, int n);
inline double catmull_rom(double p0, double p1, double p2, double p3, double g) {
    return p1 + g * ((p2 - p0) / 2 + g * (p0 - 2.5 * p1 + 2 * p2 - 0.5 * p3 + g * (3 * (p1 - p2) + p3 - p0) / 2));
}

// One row of 16-bit coverage (32768 full) with the range that holds values;
// the strips of the line effects keep a ring of them per colour.
#pragma once
#include <cstdint>
#include <vector>

class RowAccumulator {
public:
    explicit RowAccumulator(int width) : values_(static_cast<std::size_t>(width > 0 ? width : 0), 0) {}
    int width() const { return static_cast<int>(values_.size()); }
    bool empty() const { return empty_; }
    int lo() const { return lo_; }
    int hi() const { return hi_; }
    std::uint16_t at(int x) const { return values_[static_cast<std::size_t>(x)]; }
    const std::uint16_t* data() const { return values_.data(); }
    void clear() { empty_ = true; lo_ = hi_ = 0; }
    // Positions already in the range are added to, others written; the
    // caller keeps [a, a + n) inside the row.
    void add(int a, const std::uint16_t* v, int n);
    void add_constant(int a, std::uint16_t v, int n);
    // This becomes other × f >> 15 over other's range.
    void scale_from(const RowAccumulator& other, std::uint32_t f);

private:
    // Grows the range over [a, a + n), zeroing what it newly covers.
    void cover(int a, int n);
    std::vector<std::uint16_t> values_;
    bool empty_ = true;
    int lo_ = 0, hi_ = 0;
};

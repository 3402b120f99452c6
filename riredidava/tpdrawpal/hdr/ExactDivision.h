// Integer divisions of the renderer's scaling and averaging done as multiplies, giving
// exactly the truncated quotients: by a weight that repeats along a row, and
// by a blend's combined alpha.
#pragma once
#include <array>
#include <cstdint>

// x / n for every 32-bit x, n >= 1: floor(2^32 / n) undershoots the quotient
// by less than one, which one comparison puts right.
class ExactDivisor {
public:
    explicit ExactDivisor(std::uint32_t n) : n_(n), r_((std::uint64_t{1} << 32) / n) {}
    std::uint32_t divisor() const { return n_; }
    std::uint32_t divide(std::uint32_t x) const {
        auto q = static_cast<std::uint32_t>((x * r_) >> 32);
        if (x - static_cast<std::uint64_t>(q) * n_ >= n_) ++q;
        return q;
    }

private:
    std::uint32_t n_;
    std::uint64_t r_;
};

// x / e for 0 <= x < 2^17 and e in 1..255: ceil(2^40 / e) errs by less than
// 2^-23 per unit, below the smallest fraction 1/255.
inline constexpr std::array<std::uint64_t, 256> kByteReciprocals = [] {
    std::array<std::uint64_t, 256> m{};
    for (std::uint64_t e = 1; e < 256; ++e) m[e] = ((std::uint64_t{1} << 40) + e - 1) / e;
    return m;
}();
inline std::uint32_t divide_by_byte(std::uint32_t x, std::uint32_t e) {
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(x) * kByteReciprocals[e & 255]) >> 40);
}

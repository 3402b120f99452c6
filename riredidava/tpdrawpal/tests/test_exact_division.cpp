/*
 * Checks two replacements for integer division against the processor's own, which has to match
 * exactly. ExactDivisor is built for one 32-bit divisor and tried at the edges of its range, near
 * multiples and on random numbers, while divide_by_byte is run through every pair in its range.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "ExactDivision.h"

namespace {

TEST(ExactDivision, WeightDivisorGivesTruncatedQuotients) {
    const std::uint32_t big = 0xffffffffu;
    const std::uint32_t divisors[] = {1, 2, 3, 7, 9, 64, 255, 256, 65535, 65537, 16777215, 0x80000000u, big - 1, big};
    // A fixed seed gives the same numbers in each run, so a failure can be repeated.
    std::mt19937 rng(24);
    for (const std::uint32_t n : divisors) {
        const ExactDivisor by(n);
        // Around multiples of n, where an undershoot would show.
        for (const std::uint64_t k : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{255},
                                      std::uint64_t{256}, std::uint64_t{big / n}})
            for (const int d : {-1, 0, 1}) {
                // Computed in 64 bits because the value may leave the 32-bit range at either end:
                // 0 - 1 is negative, and 256 times a large divisor is too big. Both are skipped.
                const std::int64_t x = static_cast<std::int64_t>(k * n) + d;
                if (x < 0 || x > big) continue;
                ASSERT_EQ(by.divide(static_cast<std::uint32_t>(x)), static_cast<std::uint32_t>(x) / n)
                    << x << " / " << n;
            }
        for (int i = 0; i < 20000; ++i) {
            const std::uint32_t x = static_cast<std::uint32_t>(rng());
            ASSERT_EQ(by.divide(x), x / n) << x << " / " << n;
        }
    }
    for (int i = 0; i < 200000; ++i) {
        // x stays below 256 * n, so the quotients are 0 to 255, and 256 * 4096 still fits in 32
        // bits.
        const std::uint32_t n = 1 + static_cast<std::uint32_t>(rng()) % 4096,
                            x = static_cast<std::uint32_t>(rng()) % (256 * n);
        ASSERT_EQ(ExactDivisor(n).divide(x), x / n) << x << " / " << n;
    }
}

TEST(ExactDivision, ByteDivisorOverItsWholeRange) {
    for (std::uint32_t e = 1; e < 256; ++e)
        for (std::uint32_t x = 0; x < (1u << 17); ++x) ASSERT_EQ(divide_by_byte(x, e), x / e) << x << " / " << e;
}

}  // namespace

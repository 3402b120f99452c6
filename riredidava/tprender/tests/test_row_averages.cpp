#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "RowAverages.h"

namespace {

// Rows of sums as the grey passes make them (at most 255 per unit of weight),
// over pixels of any bytes, compared between the plain and the fast form.
TEST(RowAverages, FastFormMatchesThePlainRule) {
    std::mt19937 rng(24);
    const auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
    // Weights from the usual reductions, a few huge ones past the float range
    // (powers of two divide exactly in floats: others too).
    const std::uint32_t weights[] = {0, 1, 2, 3, 4, 6, 9, 16, 64, 255, 256, 65535, 65536, 65537, 1u << 20, 1000003};
    for (int trial = 0; trial < 3000; ++trial) {
        const int width = 1 + static_cast<int>(pick(40));
        std::vector<PixelSums> sums(static_cast<std::size_t>(width));
        for (PixelSums& s : sums) {
            s.w = trial % 4 == 0 ? weights[pick(std::size(weights))] : pick(70);
            // Sums at the ends of their range as well as inside it.
            const auto part = [&] {
                switch (pick(5)) {
                    case 0:
                        return std::uint32_t{0};
                    case 1:
                        return 255 * s.w;
                    case 2:
                        // Just short of a whole average, which a rounded sum would reach.
                        return s.w == 0 ? 0 : (1 + pick(255)) * s.w - 1;
                    default:
                        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(rng()) * (255ull * s.w + 1) >> 32);
                }
            };
            s.r = part();
            s.g = part();
            s.b = part();
            s.a = part();
        }
        std::vector<std::uint8_t> line(static_cast<std::size_t>(4 * width));
        for (auto& b : line) {
            const std::uint32_t k = pick(4);
            b = static_cast<std::uint8_t>(k == 0 ? 0 : k == 1 ? 255 : pick(256));
        }
        const int lo = static_cast<int>(pick(static_cast<std::uint32_t>(width)));
        const int hi = lo + static_cast<int>(pick(static_cast<std::uint32_t>(width - lo + 1)));
        std::vector<std::uint8_t> plain = line, fast = line;
        row_averages::over_alpha_plain(plain.data(), sums.data(), lo, hi);
        row_averages::over_alpha(fast.data(), sums.data(), lo, hi);
        ASSERT_EQ(fast, plain) << "trial " << trial << ", columns " << lo << " to " << hi;
    }
}

}  // namespace

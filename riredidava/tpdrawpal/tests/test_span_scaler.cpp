#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "SpanScaler.h"

namespace {

// The x mappings divide by multiplies where they can, and the stepped source
// starts carry a remainder; over every source and destination x both must give
// the truncated quotients of the transform.
TEST(SpanScaler, XMappingsMatchTruncatedDivision) {
    struct Case {
        Ratio scale;
        int phase, offset;
        IntVector2 size;
        int dest_width;
    };
    const Case cases[] = {
        {Ratio(1, 3), 0, 0, {4000, 8}, 1333},           // whole reduction, no level
        {Ratio(2, 3), 0, 0, {2000, 8}, 1333},           // non-whole, the levelled 1:3
        {Ratio(1, 3), 0, 0, {4000, 3000}, 1333},        // halved level: 2/3 of it
        {Ratio(3, 8), 5, -7, {4000, 8}, 1500},          // phase and offset
        {Ratio(7, 5), 2, 3, {300, 8}, 420},             // enlargement
        {Ratio(-2, 3), 0, 1332, {2000, 8}, 1333},       // flipped
        {Ratio(1, 65535), 0, 0, {65535, 8}, 4},         // divisor near 16 bits
        {Ratio(65521, 65537), 30000, -9, {65535, 8}, 65000},  // products past 32 bits
        {Ratio(5, 4), 3, -100, {1000, 8}, 1300},        // negative offset
    };
    for (const Case& c : cases) {
        RatioTransform t(c.scale, Ratio(1, 1));
        t.phase = IntVector2(c.phase, 0);
        t.offset = IntVector2(c.offset, 0);
        const IntRect dest(1, 0, 0, c.dest_width);
        const SpanScaler s(t, dest, c.size, true);
        const RatioTransform at = RatioTransform::at_level(t, s.level(), c.size);
        const std::int64_t num = at.x_scale.num, den = at.x_scale.den;
        auto clamp = [&](std::int64_t x) {
            return static_cast<int>(std::clamp<std::int64_t>(x, 0, std::max(0, c.dest_width - 1)));
        };
        auto dest_x = [&](std::uint16_t x) {
            return (static_cast<std::int64_t>(x >> s.level()) - at.phase.x) * num / den + at.offset.x;
        };
        for (std::uint32_t x = 0; x <= 0xffff; ++x) {
            const auto u = static_cast<std::uint16_t>(x);
            ASSERT_EQ(s.dest_start(u), clamp(dest_x(u))) << c.scale.num << "/" << c.scale.den << " at " << x;
            ASSERT_EQ(s.dest_end(u), clamp(den < num ? dest_x(static_cast<std::uint16_t>(u + 1)) - 1 : dest_x(u)))
                << c.scale.num << "/" << c.scale.den << " at " << x;
            const std::int64_t v = (static_cast<std::int64_t>(x) - at.offset.x) * den / num + at.phase.x;
            ASSERT_EQ(s.src_start(u), static_cast<int>(std::max<std::int64_t>(0, v) << s.level()))
                << c.scale.num << "/" << c.scale.den << " at " << x;
        }
        // Stepped from a few starts on, through the 16-bit wrap.
        for (const std::uint16_t from : {0, 1, 999, 65000}) {
            SpanScaler::SourceStarts starts(s, from);
            ASSERT_EQ(starts.value(), s.src_start(from));
            for (std::uint32_t x = from + 1u; x <= 0x10000u + 5u; ++x)
                ASSERT_EQ(starts.next(), s.src_start(static_cast<std::uint16_t>(x)))
                    << c.scale.num << "/" << c.scale.den << " from " << from << " at " << x;
        }
    }
}

}  // namespace

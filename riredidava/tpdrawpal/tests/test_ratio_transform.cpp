// Anchoring exact rational mappings at a source and a destination point.
#include <gtest/gtest.h>

#include "RatioTransform.h"

namespace {

// A point left of or below the origin anchors as the same point whole steps
// to the right would, its destination moved by as many steps: the phase stays
// within a step and nothing overflows.
TEST(RatioTransform, PointsBeforeTheOriginAnchorAsWholeStepsLater) {
    struct Case {
        Ratio x, y;
        IntVector2 p, q;
    } cases[] = {
        {Ratio(3, 2), Ratio(1, 4), {-3, -5}, {10, -7}},
        {Ratio(-5, 3), Ratio(7, 1), {-1, -8}, {0, 0}},
        {Ratio(2, 7), Ratio(1, 1), {-700, -1}, {40, 3}},
        {Ratio(1, 65536), Ratio(9, 10), {-2000000000, -2000000000}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        const RatioTransform t = RatioTransform::from_points(c.x, c.y, c.p, c.q);
        ASSERT_GE(t.phase.x, 0);
        ASSERT_LT(t.phase.x, int(c.x.den));
        ASSERT_GE(t.phase.y, 0);
        ASSERT_LT(t.phase.y, int(c.y.den));
        // The same anchor from the first point at or past the origin in whole steps.
        const int64_t kx = (-int64_t(c.p.x) + c.x.den - 1) / c.x.den, ky = (-int64_t(c.p.y) + c.y.den - 1) / c.y.den;
        const RatioTransform later = RatioTransform::from_points(
            c.x, c.y, IntVector2(int(c.p.x + kx * c.x.den), int(c.p.y + ky * c.y.den)),
            IntVector2(int(c.q.x + kx * c.x.num), int(c.q.y + ky * c.y.num)));
        EXPECT_EQ(t.phase.x, later.phase.x);
        EXPECT_EQ(t.phase.y, later.phase.y);
        EXPECT_EQ(t.offset.x, later.offset.x);
        EXPECT_EQ(t.offset.y, later.offset.y);
    }
    // At and past the origin: the phase is the remainder and the offset q less the whole steps.
    const RatioTransform t = RatioTransform::from_points(Ratio(3, 2), Ratio(5, 3), {7, 8}, {100, 200});
    EXPECT_EQ(t.phase.x, 1);
    EXPECT_EQ(t.offset.x, 100 - 3 * 3);
    EXPECT_EQ(t.phase.y, 2);
    EXPECT_EQ(t.offset.y, 200 - 2 * 5);
}

}  // namespace

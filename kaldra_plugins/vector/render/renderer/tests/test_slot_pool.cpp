#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "QuadPrimitive.h"
#include "SlotPool.h"

namespace {

const QuadCorner kCorners[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
const QuadColour kColours[4];
const QuadOpacity kOpacities[4];

QuadPrimitive* quad_in(SlotPool* pool) { return new (pool) QuadPrimitive(kFlatQuad, kCorners, kColours, kOpacities); }

// Larger than a slot sized for its base.
struct WideQuad : QuadPrimitive {
    WideQuad() : QuadPrimitive(kFlatQuad, kCorners, kColours, kOpacities) {}
    double extra[16] = {};
};

TEST(SlotPool, FreedBlocksAreLentAgainAcrossSlabs) {
    SlotPool::Handle pool = SlotPool::make(sizeof(QuadPrimitive));
    ASSERT_TRUE(pool);
    // More than one slab's worth.
    std::vector<std::unique_ptr<ImagePrimitive>> held;
    for (int i = 0; i < 600; ++i) held.emplace_back(quad_in(pool.get()));
    EXPECT_EQ(pool->blocks_out(), 600u);
    const ImagePrimitive* freed = held[123].get();
    held[123].reset();
    EXPECT_EQ(pool->blocks_out(), 599u);
    held[123].reset(quad_in(pool.get()));
    EXPECT_EQ(held[123].get(), freed);
    EXPECT_EQ(pool->blocks_out(), 600u);
    held.clear();
    EXPECT_EQ(pool->blocks_out(), 0u);
}

TEST(SlotPool, OnlyObjectsThatFitComeFromThePool) {
    SlotPool::Handle pool = SlotPool::make(sizeof(QuadPrimitive));
    ASSERT_TRUE(pool);
    struct Case {
        const char* name;
        std::function<ImagePrimitive*()> make;
        size_t out;
    } cases[] = {
        {"fits", [&] { return quad_in(pool.get()); }, 1},
        {"wider than a slot", [&] { return new (pool.get()) WideQuad(); }, 0},
        {"no pool", [] { return quad_in(nullptr); }, 0},
        {"plain new", [] { return new QuadPrimitive(kFlatQuad, kCorners, kColours, kOpacities); }, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ImagePrimitive> p(c.make());
        ASSERT_TRUE(p) << c.name;
        EXPECT_EQ(pool->blocks_out(), c.out) << c.name;
        p.reset();
        EXPECT_EQ(pool->blocks_out(), 0u) << c.name;
    }
}

TEST(SlotPool, BlocksOutOutliveTheOwnersHold) {
    SlotPool::Handle pool = SlotPool::make(sizeof(QuadPrimitive));
    ASSERT_TRUE(pool);
    std::unique_ptr<ImagePrimitive> a(quad_in(pool.get())), b(quad_in(pool.get()));
    pool.reset();
    // The pool is freed with the last block, not before (the sanitizers check both).
    a.reset();
    EXPECT_EQ(static_cast<QuadPrimitive*>(b.get())->corner[2].x, 4.0);
    b.reset();
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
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

// Freed blocks go out again first, most recent first; then a slab's unlent
// ones, front to back, so that objects made in a row lie in a row.
TEST(SlotPool, FreedBlocksGoFirstThenTheSlabFrontToBack) {
    SlotPool::Handle pool = SlotPool::make(48, 4);
    ASSERT_TRUE(pool);
    const auto take = [&] { return static_cast<unsigned char*>(pool->take(48)); };
    unsigned char* a = take();
    unsigned char* b = take();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b - a, 64);
    SlotPool::give_back(a);
    SlotPool::give_back(b);
    EXPECT_EQ(take(), b);
    EXPECT_EQ(take(), a);
    unsigned char* c = take();
    unsigned char* d = take();
    EXPECT_EQ(c, b + 64);
    EXPECT_EQ(d, c + 64);
    // The slab is spent: the next comes from another.
    unsigned char* e = take();
    ASSERT_TRUE(e);
    EXPECT_TRUE(e < a || e > d);
    EXPECT_EQ(take(), e + 64);
    EXPECT_EQ(pool->blocks_out(), 6u);
    for (unsigned char* p : {a, b, c, d, e, e + 64}) SlotPool::give_back(p);
    EXPECT_EQ(pool->blocks_out(), 0u);
}

// A slot is the object and its 8-byte header in whole lines: a flat quad
// scanner of 312 bytes takes five, as the walk reads it. One from the heap
// keeps the heap's alignment.
TEST(SlotPool, SlotsHoldTheObjectAndItsHeaderInWholeLines) {
    const struct Case {
        size_t size, apart;
    } cases[] = {{8, 64}, {56, 64}, {57, 128}, {sizeof(QuadPrimitive), 256}, {312, 320}, {313, 384}, {440, 448}};
    for (const Case& c : cases) {
        SlotPool::Handle pool = SlotPool::make(c.size, 4);
        ASSERT_TRUE(pool);
        auto* a = static_cast<unsigned char*>(pool->take(c.size));
        auto* b = static_cast<unsigned char*>(pool->take(c.size));
        ASSERT_TRUE(a && b) << c.size;
        EXPECT_EQ(static_cast<size_t>(b - a), c.apart) << c.size;
        SlotPool::give_back(a);
        SlotPool::give_back(b);
        void* h = pool->take(c.size + 1);
        ASSERT_TRUE(h) << c.size;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(h) % alignof(std::max_align_t), 0u) << c.size;
        EXPECT_EQ(pool->blocks_out(), 0u) << c.size;
        SlotPool::give_back(h);
    }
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

// The walk reads every live scanner whole on every row: one that starts
// mid-line spans a line more. Across slabs, for sizes below, at and across a
// line, filled objects leave their neighbours (and the headers between) intact.
TEST(SlotPool, ObjectsStartOnCacheLinesWithoutOverlapping) {
    for (const size_t size : {size_t(8), size_t(48), size_t(49), sizeof(QuadPrimitive), size_t(312), size_t(432)}) {
        SlotPool::Handle pool = SlotPool::make(size, 3);
        ASSERT_TRUE(pool);
        std::vector<unsigned char*> blocks;
        for (int i = 0; i < 7; ++i) {
            auto* b = static_cast<unsigned char*>(pool->take(size));
            ASSERT_TRUE(b) << size;
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 64, 0u) << size << " block " << i;
            std::fill(b, b + size, static_cast<unsigned char>(i + 1));
            blocks.push_back(b);
        }
        for (size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_TRUE(std::all_of(blocks[i], blocks[i] + size, [i](unsigned char c) { return c == i + 1; })) << size;
            SlotPool::give_back(blocks[i]);
        }
        EXPECT_EQ(pool->blocks_out(), 0u) << size;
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

// The pool goes (its slabs to the thread's cache) just when its owner has let
// go and the last block is back, however the blocks were lent: fresh from a
// slab, again from the free list, across slabs.
TEST(SlotPool, APoolGoesWithItsLastBlockAfterTheOwnersHold) {
    const struct Case {
        const char* name;
        std::size_t slab_slots, taken, retaken;
    } cases[] = {
        {"one fresh block", 4, 1, 0},      {"a slab partly lent", 4, 3, 0}, {"a slab wholly lent", 4, 4, 0},
        {"across slabs", 4, 9, 0},         {"some lent again", 4, 6, 2},    {"all lent again", 4, 3, 3},
    };
    for (const Case& c : cases) {
        // On a thread of its own, whose cache starts empty.
        std::thread([&] {
            SlotPool::Handle pool = SlotPool::make(sizeof(QuadPrimitive), c.slab_slots);
            ASSERT_TRUE(pool);
            std::vector<std::unique_ptr<ImagePrimitive>> held;
            for (std::size_t i = 0; i < c.taken; ++i) held.emplace_back(quad_in(pool.get()));
            for (std::size_t i = 0; i < c.retaken; ++i) held[i].reset();
            for (std::size_t i = 0; i < c.retaken; ++i) held[i].reset(quad_in(pool.get()));
            EXPECT_EQ(pool->blocks_out(), c.taken) << c.name;
            const std::size_t kept = SlotPool::slab_bytes_kept();
            pool.reset();
            for (std::size_t i = 0; i + 1 < c.taken; ++i) held[i].reset();
            EXPECT_EQ(SlotPool::slab_bytes_kept(), kept) << c.name << ": gone with blocks out";
            held.back().reset();
            EXPECT_GT(SlotPool::slab_bytes_kept(), kept) << c.name << ": kept after the last block";
        }).join();
    }
}

// A frame's pools are made anew; their slabs stay on the thread for the next
// frame's pools instead of going back to the system and being faulted in again.
TEST(SlotPool, SlabsOfPoolsGoneAreLentByTheNextPoolOnTheirThread) {
    // On a thread of its own, whose cache starts empty.
    std::thread([] {
        EXPECT_EQ(SlotPool::slab_bytes_kept(), 0u);
        // Three whole slabs, so both pools lend every slot.
        std::vector<const ImagePrimitive*> first_addresses;
        {
            SlotPool::Handle pool = SlotPool::make(sizeof(QuadPrimitive));
            ASSERT_TRUE(pool);
            std::vector<std::unique_ptr<ImagePrimitive>> held;
            for (int i = 0; i < 768; ++i) held.emplace_back(quad_in(pool.get()));
            for (const auto& p : held) first_addresses.push_back(p.get());
        }
        const size_t kept = SlotPool::slab_bytes_kept();
        EXPECT_GE(kept, 768 * sizeof(QuadPrimitive)) << "all three slabs kept";

        size_t other_thread = 1;
        std::thread([&] { other_thread = SlotPool::slab_bytes_kept(); }).join();
        EXPECT_EQ(other_thread, 0u) << "another thread keeps its own";

        SlotPool::Handle pool = SlotPool::make(sizeof(QuadPrimitive));
        ASSERT_TRUE(pool);
        std::vector<std::unique_ptr<ImagePrimitive>> held;
        for (int i = 0; i < 768; ++i) held.emplace_back(quad_in(pool.get()));
        EXPECT_EQ(SlotPool::slab_bytes_kept(), 0u) << "the kept slabs are lent again";
        std::vector<const ImagePrimitive*> again;
        for (const auto& p : held) again.push_back(p.get());
        std::sort(first_addresses.begin(), first_addresses.end());
        std::sort(again.begin(), again.end());
        EXPECT_EQ(again, first_addresses);

        // A pool for another size takes none of them back, and keeps its own.
        held.clear();
        pool.reset();
        EXPECT_EQ(SlotPool::slab_bytes_kept(), kept);
        SlotPool::Handle wide = SlotPool::make(sizeof(WideQuad));
        ASSERT_TRUE(wide);
        std::unique_ptr<ImagePrimitive> w(new (wide.get()) WideQuad());
        EXPECT_EQ(wide->blocks_out(), 1u);
        EXPECT_EQ(SlotPool::slab_bytes_kept(), kept);
        w.reset();
        wide.reset();
        EXPECT_GT(SlotPool::slab_bytes_kept(), kept) << "the wide pool's slab kept too";

        // What a thread keeps is bounded: a slab past the bound goes back to the system.
        const size_t before_huge = SlotPool::slab_bytes_kept();
        SlotPool::Handle huge = SlotPool::make(size_t(300) << 10);
        ASSERT_TRUE(huge);
        void* block = huge->take(16);
        ASSERT_TRUE(block);
        SlotPool::give_back(block);
        huge.reset();
        EXPECT_EQ(SlotPool::slab_bytes_kept(), before_huge);
    }).join();
}

}  // namespace

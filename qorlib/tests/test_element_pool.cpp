/*
 * Checks the order in which a pool of fixed-size elements hands out memory, by comparing the
 * addresses that allocate returns. Fresh elements come from blocks of 64, from the top down, while
 * released ones are handed out first, held together by the link field inside each element. The
 * caller must link a chain itself before giving it back in one call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "ElementPool.h"

namespace {

// An element with its link in the middle, as owners lay them out.
struct Node {
    int before;
    Node* link;
    int after;
};

constexpr int kLinkOffset = static_cast<int>(offsetof(Node, link));

unsigned char* byte_ptr(void* p) { return static_cast<unsigned char*>(p); }

}  // namespace

TEST(ElementPool, HandsOutABlockFromItsLastElementDown) {
    ElementPool pool(sizeof(Node), kLinkOffset);
    void* first = pool.allocate();
    void* second = pool.allocate();
    ASSERT_NE(first, nullptr);
    // The later element lies one Node below the earlier one, so the difference is positive.
    EXPECT_EQ(byte_ptr(first) - byte_ptr(second), static_cast<long>(sizeof(Node)));
    EXPECT_EQ(pool.remaining(), 62);
    // The first element handed out is element 63 of its block: 62 more fit below it.
    std::vector<void*> rest;
    for (int i = 0; i < 62; ++i) rest.push_back(pool.allocate());
    // The first two elements and these 62 use up all 64, so the last one is element 0, 63 Nodes
    // below element 63.
    EXPECT_EQ(byte_ptr(first) - byte_ptr(rest.back()), static_cast<long>(63 * sizeof(Node)));
    EXPECT_EQ(pool.remaining(), 0);
    void* next_block = pool.allocate();
    unsigned char* block_start = byte_ptr(rest.back());
    const bool inside = byte_ptr(next_block) >= block_start && byte_ptr(next_block) < block_start + 64 * sizeof(Node);
    EXPECT_FALSE(inside) << "the 65th allocation comes from a second block";
    EXPECT_EQ(pool.remaining(), 63);
}

TEST(ElementPool, ReleasedElementsComeBackFirst) {
    ElementPool pool(sizeof(Node), kLinkOffset);
    auto* a = static_cast<Node*>(pool.allocate());
    auto* b = static_cast<Node*>(pool.allocate());
    a->before = 11;
    a->after = 22;
    pool.release(a);
    EXPECT_EQ(a->before, 11) << "only the link field is used";
    EXPECT_EQ(a->after, 22);
    // The released element is preferred to the 62 fresh ones still left in the block.
    EXPECT_EQ(pool.allocate(), a);
    pool.release(b);
    pool.release(a);
    EXPECT_EQ(pool.allocate(), a) << "last released, first returned";
    EXPECT_EQ(pool.allocate(), b);
}

TEST(ElementPool, ChainsGoBackInOneStepAndReturnInChainOrder) {
    ElementPool pool(sizeof(Node), kLinkOffset);
    Node* n[3];
    for (Node*& p : n) p = static_cast<Node*>(pool.allocate());
    n[0]->link = n[1];
    n[1]->link = n[2];
    // release_list gets only the head, so this null link marks where the chain ends.
    n[2]->link = nullptr;
    pool.release_list(n[0]);
    for (Node* p : n) EXPECT_EQ(pool.allocate(), p);

    // A chain given with its ends goes in front of elements already free.
    auto* lone = static_cast<Node*>(pool.allocate());
    pool.release(lone);
    n[0]->link = n[1];
    n[1]->link = nullptr;
    pool.release_chain(n[0], n[1]);
    EXPECT_EQ(pool.allocate(), n[0]);
    EXPECT_EQ(pool.allocate(), n[1]);
    EXPECT_EQ(pool.allocate(), lone);
}

TEST(ElementPool, ElementsTooSmallForTheLinkAreWidened) {
    // A link at offset 3 of a 4-byte element would overrun it.
    ElementPool pool(4, 3);
    // With 8-byte pointers this asks for at least 3 + 8 = 11 bytes.
    EXPECT_GE(pool.element_size(), 3 + static_cast<int>(sizeof(void*)));
    std::set<void*> seen;
    // 130 is more than two blocks of 64, so the elements must stay distinct across blocks.
    for (int i = 0; i < 130; ++i) {
        void* e = pool.allocate();
        std::memset(e, 0xAB, static_cast<size_t>(pool.element_size()));  // ASan checks the bounds
        EXPECT_TRUE(seen.insert(e).second);
    }
    for (void* e : seen) pool.release(e);
    for (int i = 0; i < 130; ++i) EXPECT_EQ(seen.count(pool.allocate()), 1u);
}

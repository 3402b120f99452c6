/*
 * Checks who owns a ByteBuffer's memory and when it is reallocated, then a set of small helpers:
 * errno mapping, a repeatable random sequence, word array growth and a growing pointer array. The
 * buffer tests write a known byte pattern, resize, copy, move or detach, and then compare the
 * pattern, the pointer and the ownership flags. The random generator and errno are state shared
 * beyond one test, so each test sets them to a known value before it reads them back.
 */
#include <gtest/gtest.h>

#include "ByteBuffer.h"
#include "SmallUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Byte i gets i + 1, so small buffers hold no zero and freshly zeroed memory cannot pass for kept
// bytes. An empty buffer has size 0, so its null data is not touched.
void fill(ByteBuffer& b) {
    for (int i = 0; i < b.size(); ++i) b.data()[i] = static_cast<unsigned char>(i + 1);
}

// Reads n bytes without looking at the buffer's size, so the caller must keep n within the block.
bool starts_with_pattern(const ByteBuffer& b, int n) {
    for (int i = 0; i < n; ++i)
        if (b.data()[i] != static_cast<unsigned char>(i + 1)) return false;
    return true;
}

TEST(ByteBuffer, ConstructionStates) {
    ByteBuffer none;
    EXPECT_EQ(none.data(), nullptr);
    EXPECT_EQ(none.size(), 0);
    EXPECT_EQ(none.capacity(), 0);
    EXPECT_FALSE(none.is_fixed());

    ByteBuffer owned(16);
    EXPECT_NE(owned.data(), nullptr);
    EXPECT_EQ(owned.size(), 16);
    EXPECT_EQ(owned.length(), 16);
    EXPECT_EQ(owned.capacity(), 16);
    EXPECT_TRUE(owned.owns_block());
    EXPECT_FALSE(owned.is_fixed());

    unsigned char memory[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ByteBuffer fixed(memory, 8);
    EXPECT_EQ(fixed.data(), memory);
    EXPECT_TRUE(fixed.is_fixed());
    EXPECT_FALSE(fixed.owns_block());

    ByteSpan view(memory, 5);
    ByteBuffer from_view(view);
    EXPECT_NE(from_view.data(), memory);
    EXPECT_EQ(from_view.size(), 5);
    EXPECT_EQ(std::memcmp(from_view.data(), memory, 5), 0);
    EXPECT_FALSE(from_view.is_fixed());

    ByteBuffer negative(-4);
    EXPECT_EQ(negative.size(), 0);
    EXPECT_EQ(negative.data(), nullptr);
}

TEST(ByteBuffer, ResizeTable) {
    // A row gives the start size, the requested size and the state expected afterwards. Growing
    // from 10 to 25 gives a capacity of exactly 25, with no spare room, while shrinking leaves the
    // capacity at 10. A refused resize leaves size, capacity and block as they were.
    struct Row {
        const char* what;
        int initial;  // owned block of this size; 0 means no block
        int to;
        bool ok;
        int size, capacity;
        bool moved;
    } rows[] = {
        {"shrink within capacity", 10, 4, true, 4, 10, false},
        {"same size", 10, 10, true, 10, 10, false},
        {"grow beyond capacity", 10, 25, true, 25, 25, true},
        {"no block yet", 0, 6, true, 6, 6, true},
        {"to zero", 10, 0, true, 0, 10, false},
        {"negative", 10, -1, false, 10, 10, false},
    };
    for (const auto& r : rows) {
        ByteBuffer b = r.initial > 0 ? ByteBuffer(r.initial) : ByteBuffer();
        fill(b);
        const unsigned char* before = b.data();
        EXPECT_EQ(b.resize(r.to), r.ok) << r.what;
        EXPECT_EQ(b.size(), r.size) << r.what;
        EXPECT_EQ(b.capacity(), r.capacity) << r.what;
        // Going from no block to a first one also counts as moved, since the pointer changes from
        // null.
        EXPECT_EQ(b.data() != before, r.moved) << r.what;
        // The smaller of the two sizes is what must survive: 4 bytes for 10 to 4, 10 bytes for 10
        // to 25, and none when there was no block.
        EXPECT_TRUE(starts_with_pattern(b, std::min(r.initial, r.size))) << r.what << ": bytes kept in front";
    }

    // Shrinking and growing back within the capacity keeps the bytes.
    ByteBuffer b(8);
    fill(b);
    ASSERT_TRUE(b.resize(3));
    ASSERT_TRUE(b.resize(8));
    EXPECT_TRUE(starts_with_pattern(b, 8));
}

TEST(ByteBuffer, FixedBufferNeverGrows) {
    unsigned char memory[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ByteBuffer fixed(memory, 8);
    EXPECT_TRUE(fixed.resize(4));
    EXPECT_EQ(fixed.size(), 4);
    EXPECT_FALSE(fixed.resize(9));
    EXPECT_EQ(fixed.size(), 4) << "a refused resize changes nothing";
    EXPECT_EQ(fixed.data(), memory);

    // Its copy owns a block of the same capacity but is still fixed.
    ByteBuffer copy(fixed);
    EXPECT_NE(copy.data(), memory);
    EXPECT_TRUE(copy.owns_block());
    EXPECT_TRUE(copy.is_fixed());
    EXPECT_EQ(copy.size(), 4);
    EXPECT_EQ(copy.capacity(), 8);
    // Compares all 8 bytes although the size is 4: the copy carries over the whole capacity, not
    // just the visible part.
    EXPECT_EQ(std::memcmp(copy.data(), memory, 8), 0);
    EXPECT_FALSE(copy.resize(9));
}

TEST(ByteBuffer, DetachHandsTheBlockToTheCaller) {
    unsigned char* block = nullptr;
    {
        ByteBuffer b(4);
        fill(b);
        block = b.detach();
        EXPECT_EQ(block, b.data()) << "the view still shows the block";
        EXPECT_FALSE(b.owns_block());
        EXPECT_FALSE(b.is_fixed());
        // Ownership was already given away, so a second detach has nothing to hand over and the
        // block cannot be freed twice by two callers.
        EXPECT_EQ(b.detach(), nullptr);
    }
    // The buffer is gone; the block must still be alive (ASan checks).
    EXPECT_EQ(block[3], 4);
    ByteBuffer::free_block(block);

    // A detached buffer that grows copies into a block of its own.
    ByteBuffer b(4);
    fill(b);
    unsigned char* old = b.detach();
    ASSERT_TRUE(b.resize(10));
    EXPECT_NE(b.data(), old);
    EXPECT_TRUE(starts_with_pattern(b, 4));
    EXPECT_TRUE(b.owns_block());
    // The buffer did not own this block when it grew, so the caller still has to free it.
    ByteBuffer::free_block(old);
}

TEST(ByteBuffer, AssignmentCopiesAndMoves) {
    ByteBuffer a(6);
    fill(a);
    ByteBuffer b;
    b = a;
    EXPECT_NE(b.data(), a.data());
    EXPECT_TRUE(starts_with_pattern(b, 6));
    ByteBuffer c(std::move(a));
    EXPECT_TRUE(starts_with_pattern(c, 6));
    // Moving takes the block away from the source, which is left with null data.
    EXPECT_EQ(a.data(), nullptr);
    b = std::move(c);
    EXPECT_TRUE(starts_with_pattern(b, 6));
    ByteBuffer& same = b;
    b = same;  // self-assignment keeps the bytes
    EXPECT_TRUE(starts_with_pattern(b, 6));
}

// ---------------------------------------------------------------- small utilities

TEST(FileErrorCode, MapsErrnoValues) {
    // Pairs an errno value with its expected code. Code 0 belongs to EPERM, so it does not mean
    // success, and 9 covers EINVAL as well as values without a code of their own, such as 0 and
    // EBADF.
    struct Row {
        int error, code;
    } rows[] = {
        {EPERM, 0}, {ENOENT, 1}, {EIO, 2},    {EACCES, 3}, {EFAULT, 4}, {EEXIST, 5},
        {EFBIG, 6}, {ENOSPC, 7}, {EROFS, 8}, {EINVAL, 9}, {0, 9},      {EBADF, 9},
    };
    for (const auto& r : rows) {
        // file_error_code() takes no argument and works from errno, so errno must be set just
        // before the call.
        errno = r.error;
        EXPECT_EQ(file_error_code(), r.code) << r.error;
        EXPECT_EQ(file_error_code_of(r.error), r.code) << r.error;
    }
    EXPECT_EQ(::open("/no/such/file/anywhere", O_RDONLY), -1);
    EXPECT_EQ(file_error_code(), 1);
    errno = ENOENT;
    EXPECT_EQ(file_error_text(), std::strerror(ENOENT));
}

TEST(FileErrorCode, WriteToAFullDeviceGives7) {
    int fd = ::open("/dev/full", O_WRONLY);
    if (fd < 0) GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(::write(fd, "x", 1), -1);
    EXPECT_EQ(file_error_code(), 7);
    ::close(fd);
}

TEST(RandomNext, KnownSequenceFromTheStart) {
    random_restart();
    EXPECT_EQ(random_next(), 517349955u);
    EXPECT_EQ(random_next(), 3893486456u);
    EXPECT_EQ(random_next(), 331595950u);
    random_restart();
    EXPECT_EQ(random_next(), 517349955u);
}

// The order in which threads draw is arbitrary, so both lists are sorted before comparison. A
// value drawn twice or lost among the 8000 draws would make the sorted lists differ.
TEST(RandomNextThreads, ThreadsDrawEachValueOfTheSequenceOnce) {
    const int threads = 4, per_thread = 2000;
    random_restart();
    std::vector<std::uint32_t> expected(threads * per_thread);
    for (auto& v : expected) v = random_next();

    random_restart();
    std::vector<std::uint32_t> drawn;
    std::mutex lock;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            // Each thread collects into its own vector and takes the lock just to merge, so the
            // lock does not serialise the random_next() calls under test.
            std::vector<std::uint32_t> mine(per_thread);
            for (auto& v : mine) v = random_next();
            std::lock_guard<std::mutex> g(lock);
            drawn.insert(drawn.end(), mine.begin(), mine.end());
        });
    }
    for (auto& t : pool) t.join();
    std::sort(expected.begin(), expected.end());
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, expected);
}

TEST(GrowWords, KeepsTheOldWordsAndZeroesTheRest) {
    auto* old = new std::uint32_t[3]{7, 8, 9};
    std::uint32_t* grown = grow_words(old, 3, 6);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(std::vector<std::uint32_t>(grown, grown + 6), (std::vector<std::uint32_t>{7, 8, 9, 0, 0, 0}));
    // An old count above the new size copies only what fits (no overrun).
    std::uint32_t* shrunk = grow_words(grown, 6, 2);
    EXPECT_EQ(std::vector<std::uint32_t>(shrunk, shrunk + 2), (std::vector<std::uint32_t>{7, 8}));
    // With a null source the old count of 5 is ignored, and all 4 new words are zero.
    std::uint32_t* fresh = grow_words(nullptr, 5, 4);
    EXPECT_EQ(std::vector<std::uint32_t>(fresh, fresh + 4), (std::vector<std::uint32_t>{0, 0, 0, 0}));
    // Only the last arrays are deleted here; old and grown were each handed to grow_words in
    // exchange for a new one.
    delete[] shrunk;
    delete[] fresh;
}

TEST(TextPtrArray, StartsAtEightAndDoubles) {
    TextPtrArray a;
    EXPECT_EQ(a.count(), 0);
    EXPECT_EQ(a.capacity(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(a.at(i), nullptr);

    const char* texts[9] = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
    for (int i = 0; i < 8; ++i) a.push(texts[i]);
    EXPECT_EQ(a.capacity(), 8) << "grows only when full and pushed again";
    a.push(texts[8]);
    EXPECT_EQ(a.count(), 9);
    EXPECT_EQ(a.capacity(), 16);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(a.at(i), texts[i]) << i;
    for (int i = 9; i < 16; ++i) EXPECT_EQ(a.at(i), nullptr) << "new slots are null";
    // Indexes outside the capacity give null instead of reading past the slots.
    EXPECT_EQ(a.at(-1), nullptr);
    EXPECT_EQ(a.at(16), nullptr);
    // A pushed null counts as an entry, so a null from at() does not by itself mean the slot is
    // unused; compare the index with count().
    a.push(nullptr);
    EXPECT_EQ(a.count(), 10);
}

}  // namespace

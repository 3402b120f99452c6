// The cache of freed large pixel blocks: what it hands back, what it lets go,
// its use from two threads and through fork, and the pixmaps' use of it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "PixelBlockCache.h"
#include "QORPixmap.h"

namespace {

// Small sizes stand for frames: a unit is 16 bytes, the smallest held is 2 units.
constexpr std::size_t kUnit = 16;

struct Given {
    std::size_t units;
    unsigned char* data;
};

// Blocks of the sizes given in order; each marked so a take shows which it is.
std::vector<Given> give_all(PixelBlockCache& cache, const std::vector<std::size_t>& units) {
    std::vector<Given> given;
    for (std::size_t u : units) {
        auto* b = new unsigned char[u * kUnit];
        given.push_back({u, b});
        cache.give(b, u * kUnit);
    }
    return given;
}

TEST(PixelBlockCache, TakeHandsBackOnlyHeldBlocksOfTheSizeOnce) {
    struct Case {
        const char* name;
        std::size_t max_blocks, budget_units;
        std::vector<std::size_t> given;
        // Per take: the size asked for, and the index of the given block it
        // must return (-1: none).
        std::vector<std::pair<std::size_t, int>> takes;
    };
    const Case cases[] = {
        {"same size back", 4, 100, {4}, {{4, 0}, {4, -1}}},
        {"newest of a size first", 4, 100, {4, 4}, {{4, 1}, {4, 0}, {4, -1}}},
        {"a miss lets go of the oldest, as much as it asks", 4, 100, {4, 6, 8}, {{5, -1}, {8, 2}, {6, -1}, {4, -1}}},
        {"a miss lets go of no more", 4, 100, {4, 6, 8}, {{3, -1}, {6, 1}, {8, 2}, {4, -1}}},
        {"under the smallest not held nor letting go", 4, 100, {1, 4}, {{1, -1}, {4, 1}}},
        {"over the budget not held nor letting go", 4, 10, {11, 4}, {{11, -1}, {4, 1}}},
        {"oldest goes past the count", 2, 100, {4, 5, 6}, {{5, 1}, {6, 2}, {4, -1}}},
        {"oldest go past the budget", 4, 10, {4, 5, 6}, {{6, 2}, {5, -1}, {4, -1}}},
        {"a block that just fits keeps the rest", 4, 15, {4, 5, 6}, {{4, 0}, {5, 1}, {6, 2}}},
        {"holds nothing", 0, 100, {4}, {{4, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PixelBlockCache cache(c.max_blocks, c.budget_units * kUnit, 2 * kUnit);
        const std::vector<Given> given = give_all(cache, c.given);
        for (const auto& [units, index] : c.takes) {
            std::unique_ptr<unsigned char[]> got(cache.take(units * kUnit));
            EXPECT_EQ(got.get(), index < 0 ? nullptr : given[static_cast<std::size_t>(index)].data) << units;
        }
    }
}

TEST(PixelBlockCache, TakenBlockGivenBackIsHeldAgainWithinTheBounds) {
    PixelBlockCache cache(2, 10 * kUnit, 2 * kUnit);
    const std::vector<Given> given = give_all(cache, {4, 4});
    unsigned char* b = cache.take(4 * kUnit);
    ASSERT_EQ(b, given[1].data);
    cache.give(b, 4 * kUnit);
    auto* six = new unsigned char[6 * kUnit];
    cache.give(six, 6 * kUnit);  // 4 + 4 + 6 over budget: the oldest 4 goes
    std::unique_ptr<unsigned char[]> again(cache.take(4 * kUnit));
    EXPECT_EQ(again.get(), given[1].data);
    std::unique_ptr<unsigned char[]> taken_six(cache.take(6 * kUnit));
    EXPECT_EQ(taken_six.get(), six);
    EXPECT_EQ(cache.take(4 * kUnit), nullptr);
    give_all(cache, {4});
    cache.clear();
    EXPECT_EQ(cache.take(4 * kUnit), nullptr);
}

// The loop on two threads at once, each with its own mark: neither may find
// the other's.
void on_two_threads(const std::function<void(unsigned char, int*)>& run) {
    int faults[2] = {0, 0};
    std::thread other(run, static_cast<unsigned char>(1), &faults[1]);
    run(2, &faults[0]);
    other.join();
    EXPECT_EQ(faults[0], 0);
    EXPECT_EQ(faults[1], 0);
}

// Each thread writes its own mark over every block it holds and finds it
// unchanged before giving the block back: a block handed to two at once, or
// still held while handed out, shows as the other's mark (and to TSan as a race).
TEST(PixelBlockCacheThreads, TwoThreadsTakeAndGiveAtOnce) {
    PixelBlockCache cache(3, 64 * kUnit, 2 * kUnit);
    const std::size_t sizes[] = {4 * kUnit, 8 * kUnit, 16 * kUnit};
    const auto run = [&](unsigned char mark, int* faults) {
        for (int i = 0; i < 4000; ++i) {
            const std::size_t bytes = sizes[static_cast<std::size_t>(i + mark) % 3];
            unsigned char* b = cache.take(bytes);
            if (b == nullptr) b = new unsigned char[bytes];
            std::memset(b, mark, bytes);
            for (std::size_t k = 0; k < bytes; ++k) *faults += b[k] != mark;
            cache.give(b, bytes);
        }
    };
    on_two_threads(run);
}

// Frame-sized pixmaps made and freed on two threads through the shared cache.
TEST(PixelBlockCacheThreads, PixmapsMadeAndFreedOnTwoThreads) {
    const auto run = [](unsigned char mark, int* faults) {
        for (int i = 0; i < 24; ++i) {
            QORPixmap p(1024, 1024 + (i % 2), QORPixmap::RGBA8);
            ASSERT_NE(p.data(), nullptr);
            std::memset(p.data(), mark, p.data_size());
            for (std::size_t k = 0; k < p.data_size(); k += 4093) *faults += p.data()[k] != mark;
        }
    };
    on_two_threads(run);
}

constexpr int kFrameW = 2048, kFrameH = 1556;

class PixmapBlocks : public testing::Test {
protected:
    void SetUp() override {
        if (PixelBlockCache::kAddressSanitizer) GTEST_SKIP() << "the pixmaps' cache holds nothing under ASan";
        PixelBlockCache::frames().clear();
    }
    void TearDown() override { PixelBlockCache::frames().clear(); }
};

TEST_F(PixmapBlocks, FreedFrameBlockServesTheNextPixmapOfItsSize) {
    struct Shape {
        int w, h;
        uint32_t type;
    };
    struct Case {
        const char* name;
        Shape freed, next;
        bool reused;
    };
    const Shape frame{kFrameW, kFrameH, QORPixmap::RGBA8};
    const Case cases[] = {
        {"same size and type", frame, frame, true},
        {"same bytes, other layout", frame, {kFrameW * 2, kFrameH, QORPixmap::GREY_ALPHA8}, true},
        {"one row more", frame, {kFrameW, kFrameH + 1, QORPixmap::RGBA8}, false},
        {"deeper", frame, {kFrameW, kFrameH, QORPixmap::RGBA16}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* freed = new QORPixmap(c.freed.w, c.freed.h, c.freed.type);
        const unsigned char* block = freed->data();
        const std::size_t bytes = freed->data_size();
        ASSERT_NE(block, nullptr);
        delete freed;
        QORPixmap next(c.next.w, c.next.h, c.next.type);
        EXPECT_TRUE(next.is_loaded());
        if (c.reused)
            EXPECT_EQ(next.data(), block);
        else  // let go for the fresh block
            EXPECT_EQ(PixelBlockCache::frames().take(bytes), nullptr);
    }
}

TEST_F(PixmapBlocks, BlocksLeavingThePixmapOrReplacedAreNotHandedOutWhileInUse) {
    // A released block is the caller's: it must not come back from the cache.
    QORPixmap a(kFrameW, kFrameH, QORPixmap::RGBA8);
    std::unique_ptr<unsigned char[]> taken(a.release_data());
    ASSERT_NE(taken, nullptr);
    a.free_data();
    QORPixmap b(kFrameW, kFrameH, QORPixmap::RGBA8);
    EXPECT_NE(b.data(), taken.get());
    // A view's memory is its owner's.
    std::unique_ptr<unsigned char[]> viewed(new unsigned char[std::size_t(kFrameW) * kFrameH * 4]);
    delete new QORPixmap(kFrameW, kFrameH, QORPixmap::RGBA8, viewed.get(), false);
    QORPixmap after_view(kFrameW, kFrameH, QORPixmap::RGBA8);
    EXPECT_NE(after_view.data(), viewed.get());
    // A pixmap re-described frees its block once: two new pixmaps never share it.
    b.reset(kFrameW, kFrameH, 4, 8, 0);
    ASSERT_TRUE(b.allocate_data());
    QORPixmap c(kFrameW, kFrameH, QORPixmap::RGBA8);
    QORPixmap d(kFrameW, kFrameH, QORPixmap::RGBA8);
    EXPECT_NE(c.data(), d.data());
    EXPECT_NE(b.data(), c.data());
    EXPECT_NE(b.data(), d.data());
}

TEST_F(PixmapBlocks, ForkedChildStartsWithNothingHeld) {
    delete new QORPixmap(kFrameW, kFrameH, QORPixmap::RGBA8);
    const std::size_t bytes = std::size_t(kFrameW) * kFrameH * 4;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        unsigned char* held = PixelBlockCache::frames().take(bytes);
        QORPixmap p(kFrameW, kFrameH, QORPixmap::RGBA8);
        ::_exit(held == nullptr && p.data() != nullptr ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The parent keeps its own.
    std::unique_ptr<unsigned char[]> mine(PixelBlockCache::frames().take(bytes));
    EXPECT_NE(mine, nullptr);
}

// The cache must not hide a pixmap's pixels used after it was freed.
TEST(PixmapBlocksDeathTest, PixelsReadAfterTheFrameIsFreedAreReportedUnderASan) {
    if (!PixelBlockCache::kAddressSanitizer) GTEST_SKIP() << "needs AddressSanitizer";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto* p = new QORPixmap(kFrameW, kFrameH, QORPixmap::RGBA8);
            std::memset(p->data(), 7, p->data_size());
            volatile unsigned char* pixels = p->data();
            delete p;
            std::printf("%d\n", pixels[100]);
        },
        "heap-use-after-free");
}

}  // namespace

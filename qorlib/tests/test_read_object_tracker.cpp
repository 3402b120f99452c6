// What a read tracker answers about objects made, destroyed and made again at
// the same address, as a reader's back references and clean-up rely on.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "QORObject.h"
#include "ReadObjectTracker.h"

namespace {

// Objects built in place, so that a case chooses which address is used again.
class Arena {
public:
    explicit Arena(std::size_t n) : storage_(new Cell[n]), live_(n, false) {}
    ~Arena() {
        for (std::size_t i = 0; i < live_.size(); ++i)
            if (live_[i]) at(i)->~QORObject();
    }
    QORObject* make(std::size_t i) {
        live_[i] = true;
        return new (&storage_[i]) QORObject();
    }
    void destroy(std::size_t i) {
        at(i)->~QORObject();
        live_[i] = false;
    }
    const QORObject* at(std::size_t i) const { return std::launder(reinterpret_cast<const QORObject*>(&storage_[i])); }
    QORObject* at(std::size_t i) { return std::launder(reinterpret_cast<QORObject*>(&storage_[i])); }

private:
    struct Cell {
        alignas(QORObject) unsigned char bytes[sizeof(QORObject)];
    };
    std::unique_ptr<Cell[]> storage_;
    std::vector<bool> live_;
};

struct Step {
    enum Kind { kMake, kDestroy } kind;
    std::size_t cell;
    int place;  // for kMake
};

struct Expect {
    std::size_t cell;
    int place;
    bool alive;
    bool destroyed;
};

}  // namespace

TEST(ReadObjectTracker, DeathsAndAddressesUsedAgain) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<Expect> expect;
    } cases[] = {
        {"made and kept", {{Step::kMake, 0, 1}, {Step::kMake, 1, 2}}, {{0, 1, true, false}, {1, 2, true, false}}},
        {"made and destroyed",
         {{Step::kMake, 0, 1}, {Step::kMake, 2, 2}, {Step::kDestroy, 0, 0}},
         {{0, 1, false, true}, {2, 2, true, false}}},
        {"a new object where a dead one was",
         {{Step::kMake, 0, 1}, {Step::kMake, 2, 2}, {Step::kDestroy, 0, 0}, {Step::kMake, 0, 3}},
         {{0, 1, false, true}, {0, 3, true, false}}},
        {"the new one destroyed too",
         {{Step::kMake, 0, 1}, {Step::kMake, 2, 2}, {Step::kDestroy, 0, 0}, {Step::kMake, 0, 3}, {Step::kDestroy, 0, 0}},
         {{0, 1, false, true}, {0, 3, false, true}}},
        {"three at one address",
         {{Step::kMake, 0, 1},
          {Step::kMake, 2, 2},
          {Step::kDestroy, 0, 0},
          {Step::kMake, 0, 3},
          {Step::kDestroy, 0, 0},
          {Step::kMake, 0, 4}},
         {{0, 1, false, true}, {0, 3, false, true}, {0, 4, true, false}}},
        {"a temporary of the reader died where an object is made later",
         {{Step::kMake, 0, 1}, {Step::kMake, 3, 2}, {Step::kMake, 1, 0}, {Step::kDestroy, 1, 0}, {Step::kMake, 1, 3}},
         {{1, 3, true, false}, {0, 1, true, false}}},
    };
    for (const Case& c : cases) {
        Arena arena(4);
        ReadObjectTracker tracker;
        tracker.start();
        for (const Step& s : c.steps) {
            if (s.kind == Step::kMake) {
                QORObject* ob = arena.make(s.cell);
                if (s.place > 0) tracker.made(ob, s.place);
            } else {
                arena.destroy(s.cell);
            }
        }
        for (const Expect& e : c.expect) {
            EXPECT_EQ(tracker.alive(arena.at(e.cell), e.place), e.alive) << c.what << ", cell " << e.cell;
            EXPECT_EQ(tracker.destroyed(arena.at(e.cell), e.place), e.destroyed) << c.what << ", cell " << e.cell;
        }
        tracker.stop();
        // Stopped, it knows nothing and nothing counts as destroyed.
        for (const Expect& e : c.expect) EXPECT_FALSE(tracker.destroyed(arena.at(e.cell), e.place)) << c.what;
    }
}

// Thousands of deaths in one read, as a reader of many values that copies and
// frees what it read makes: none is forgotten as the record of them grows,
// and none outlives the read into the next one.
TEST(ReadObjectTracker, ManyDeathsInOneReadAndNoneInTheNext) {
    constexpr std::size_t kObjects = 5000;
    Arena arena(kObjects);
    ReadObjectTracker tracker;
    for (int read = 0; read < 2; ++read) {
        const int first = read * 2 * static_cast<int>(kObjects) + 1;
        tracker.start();
        for (std::size_t i = 0; i < kObjects; ++i) {
            if (read == 0) arena.make(i);
            tracker.made(arena.at(i), first + static_cast<int>(i));
        }
        if (read == 0) {
            // The even ones die; half of them are followed by a new object.
            for (std::size_t i = 0; i < kObjects; i += 2) arena.destroy(i);
            for (std::size_t i = 0; i < kObjects; i += 4)
                tracker.made(arena.make(i), first + static_cast<int>(kObjects + i));
            for (std::size_t i = 0; i < kObjects; ++i) {
                const int place = first + static_cast<int>(i);
                ASSERT_EQ(tracker.destroyed(arena.at(i), place), i % 2 == 0) << i;
                ASSERT_EQ(tracker.alive(arena.at(i), place), i % 2 != 0) << i;
                if (i % 4 == 0) {
                    ASSERT_TRUE(tracker.alive(arena.at(i), first + static_cast<int>(kObjects + i))) << i;
                }
            }
            for (std::size_t i = 2; i < kObjects; i += 4) arena.make(i);
        } else {
            // Under other places: nothing from the first read holds.
            for (std::size_t i = 0; i < kObjects; ++i) {
                const int place = first + static_cast<int>(i);
                ASSERT_TRUE(tracker.alive(arena.at(i), place)) << i;
                ASSERT_FALSE(tracker.destroyed(arena.at(i), place)) << i;
            }
        }
        tracker.stop();
    }
}

// A read nested in another has its own tracker; a death reaches both.
TEST(ReadObjectTracker, NestedTrackersBothSeeADeath) {
    Arena arena(2);
    ReadObjectTracker outer, inner;
    outer.start();
    outer.made(arena.make(0), 1);
    inner.start();
    inner.made(arena.at(0), 1);
    inner.made(arena.make(1), 2);
    outer.made(arena.at(1), 2);
    arena.destroy(0);
    EXPECT_TRUE(inner.destroyed(arena.at(0), 1));
    EXPECT_TRUE(outer.destroyed(arena.at(0), 1));
    inner.stop();
    arena.destroy(1);
    EXPECT_TRUE(outer.destroyed(arena.at(1), 2));
    EXPECT_FALSE(inner.destroyed(arena.at(1), 2));
    outer.stop();
}

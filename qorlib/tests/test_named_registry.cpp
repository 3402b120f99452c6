/*
 * Checks a dictionary of named, shared objects that keeps a reference count for each name. Adding
 * registers an object with a count of one, acquire raises it, release lowers it, and the release
 * that reaches zero deletes the object and forgets the name. Tests that register objects owned
 * elsewhere therefore keep their counts above zero. The last test makes the same calls from two
 * threads on one registry.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "NamedObjectRegistry.h"

namespace {

// Counts its deletions.
class Tracked : public QORObject {
public:
    explicit Tracked(int* deleted) : deleted_(deleted) {}
    ~Tracked() override { ++*deleted_; }

private:
    int* deleted_;
};

}  // namespace

TEST(NamedObjectRegistry, LastReleaseDeletesTheObject) {
    NamedObjectRegistry registry;
    int deleted = 0;
    auto* ob = new Tracked(&deleted);
    registry.add("palette", ob);
    EXPECT_EQ(registry.count_of("palette"), 1);
    EXPECT_EQ(registry.acquire("palette"), ob);
    EXPECT_EQ(registry.count_of("palette"), 2);
    registry.release("palette");
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(registry.find("palette"), ob);
    EXPECT_EQ(registry.count_of("palette"), 1);
    // The count went 1, 2, 1, and this release takes it to 0, which deletes the object.
    registry.release("palette");
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(registry.find("palette"), nullptr);
    EXPECT_EQ(registry.acquire("palette"), nullptr);
    registry.release("palette");  // no longer registered: nothing
    EXPECT_EQ(deleted, 1);
}

TEST(NamedObjectRegistry, SecondAddKeepsTheFirstObjectAndCount) {
    NamedObjectRegistry registry;
    int deleted = 0;
    // These live on the stack, so no release here may bring a count down to zero.
    Tracked first(&deleted), second(&deleted);
    registry.add("model", &first);
    registry.acquire("model");
    // Adding under a taken name neither replaces the object nor counts as a reference: the count
    // stays at 2.
    registry.add("model", &second);
    EXPECT_EQ(registry.find("model"), &first);
    EXPECT_EQ(registry.count_of("model"), 2);
    // A name whose entry holds no object takes a new one.
    registry.add("empty", nullptr);
    registry.add("empty", &second);
    EXPECT_EQ(registry.find("empty"), &second);
    EXPECT_EQ(registry.count_of("empty"), 1);
}

TEST(NamedObjectRegistry, EmptyAndUnknownNamesChangeNothing) {
    NamedObjectRegistry registry;
    int deleted = 0;
    Tracked ob(&deleted);
    // An empty name can be added and counted, but release ignores it. Otherwise the count would
    // fall from 1 to 0 and the stack object would be deleted.
    registry.add("", &ob);
    registry.release("");
    EXPECT_EQ(registry.count_of(""), 1) << "an empty name is never released";
    registry.release("unknown");
    EXPECT_EQ(registry.find("unknown"), nullptr);
    EXPECT_EQ(deleted, 0);
}

TEST(NamedObjectRegistry, IteratorVisitsEveryObjectOnce) {
    NamedObjectRegistry empty;
    NamedObjectRegistryIter none(empty);
    EXPECT_FALSE(none.more());
    EXPECT_EQ(none.current(), nullptr);

    NamedObjectRegistry registry;
    int deleted = 0;
    // Destroyed before the registry, which still holds the plain pointers, so the test relies on
    // the registry's destructor leaving them alone.
    std::vector<std::unique_ptr<Tracked>> obs;
    std::set<QORObject*> expected;
    for (int i = 0; i < 50; ++i) {
        obs.push_back(std::make_unique<Tracked>(&deleted));
        registry.add(QORString(("name" + std::to_string(i)).c_str()), obs.back().get());
        expected.insert(obs.back().get());
    }
    std::set<QORObject*> seen;
    int steps = 0;
    for (NamedObjectRegistryIter it(registry); it.more(); it.next()) {
        seen.insert(it.current());
        ++steps;
    }
    // The set hides repeats, so the step count is needed too: 50 steps over 50 different objects
    // means one visit each.
    EXPECT_EQ(steps, 50);
    EXPECT_EQ(seen, expected);
}

TEST(NamedObjectRegistryThreads, SharedByTwoThreads) {
    // Loaders reach the registry from the job queue's worker as well; each
    // thread here keeps its own names in the one shared dictionary.
    NamedObjectRegistry registry;
    std::atomic<int> made{0}, deleted{0};
    struct Counted : QORObject {
        std::atomic<int>* n;
        explicit Counted(std::atomic<int>* n) : n(n) {}
        ~Counted() override { ++*n; }
    };
    // The prefix keeps the two threads' names apart, so no other thread can add a name between the
    // failed acquire and the add.
    auto work = [&](std::string prefix) {
        for (int i = 0; i < 2000; ++i) {
            QORString name((prefix + std::to_string(i % 20)).c_str());
            if (registry.acquire(name) == nullptr) {
                registry.add(name, new Counted(&deleted));
                ++made;
            }
            // Every third round keeps its reference. For "x1", round 1 makes and deletes an
            // object, while round 21 makes another and keeps it.
            if (i % 3 != 0) registry.release(name);
        }
    };
    std::thread a(work, "x"), b(work, "y");
    a.join();
    b.join();
    for (const char* prefix : {"x", "y"})
        for (int i = 0; i < 20; ++i) {
            // A name is found until its count reaches zero, so the loop gives back all references
            // kept above.
            QORString name((std::string(prefix) + std::to_string(i)).c_str());
            while (registry.find(name) != nullptr) registry.release(name);
        }
    EXPECT_GT(made.load(), 0);
    EXPECT_EQ(deleted.load(), made.load());
}

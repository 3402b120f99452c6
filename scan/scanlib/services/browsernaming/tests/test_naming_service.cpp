/*
 * Runs NamingService against a fake window, so no real dialog is needed. The fixture installs a
 * factory that makes a FakeWindow and remembers it; a test calls run, which fills the window with
 * texts and limits and opens it, and then compares what the window recorded with the list that run
 * returned. Tests play the user by setting ok and edit before a run. The factory is shared static
 * state, so TearDown clears it, and the last test depends on finding none.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NameList.h"
#include "NamingService.h"
#include "NamingTestSupport.h"
#include "NamingWindow_PBC.h"
#include "QORLinkedList.h"

namespace {

// A window that records what it was shown and answers OK or Cancel as told.
class FakeWindow : public NamingWindow_PBC {
public:
    void show_before_name(const QORString& t) override { before = t.c_str(); }
    void show_after_name(const QORString& t) override { after = t.c_str(); }
    void show_constraints(const QORString& t) override { constraints = t.c_str(); }
    void show_info(const QORString& t) override { info = t.c_str(); }
    void show_count(int n) override { count = n; }
    void set_count_range(int lo, int hi) override {
        range_min = lo;
        range_max = hi;
    }
    // Plays the user: the edit hook changes the proposed list in place before OK or Cancel is
    // answered.
    bool run_modal() override {
        ++runs;
        if (edit) edit(*list());
        return ok;
    }

    std::string before, after, constraints, info;
    // Starting at -1 tells a value that was not set from a real 0, which several cases expect as
    // the lower limit.
    int count = -1, range_min = -1, range_max = -1, runs = 0;
    bool ok = true;
    std::function<void(QORLinkedList&)> edit;
};

class NamingServiceTest : public testing::Test {
protected:
    void SetUp() override {
        // The lambda captures this, so the factory must be cleared before the fixture is
        // destroyed.
        NamingWindow_PBC::set_factory([this] {
            ++made;
            window = new FakeWindow;
            return window;
        });
    }
    void TearDown() override { NamingWindow_PBC::set_factory(nullptr); }

    FakeWindow* window = nullptr;
    int made = 0;
};

}  // namespace

TEST_F(NamingServiceTest, ProposesAndReturnsTheAcceptedNames) {
    NamingService service;
    EXPECT_STREQ(service.name(), "Naming");
    TextNames names{"A 1", "A 2", "A 5"};
    // The end position is exclusive: 1 to 2 covers just "A 2", so the neighbours are "A 1" and "A
    // 5", shown without their "A ".
    auto result = service.run("Rename", names, 1, 2, 0, 0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->before, "1");
    EXPECT_EQ(window->after, "5");
    EXPECT_EQ(window->info, "Rename");
    EXPECT_EQ(window->constraints, "any number of names allowed.");
    EXPECT_EQ(window->range_min, 0);
    EXPECT_EQ(window->range_max, 1000);
    // Between 1 and 5: 2, 3, 4 by the step, then letters after 4.
    EXPECT_EQ(joined(*result).substr(0, 9), "2,3,4,4a,");
    EXPECT_EQ(window->count, result->count());
    EXPECT_EQ(service.busy(), 0);
}

TEST_F(NamingServiceTest, ConstraintTextsAndTargets) {
    // A max of 0 means no upper limit. The proposal has max names when max is set, min names when
    // only a min above 1 is given, and otherwise 50: 2..5 proposes 5, 4..0 proposes 4, 1..0
    // proposes 50.
    struct Case {
        int min, max;
        const char* text;
        int range_min, range_max;
        int proposed;
    } cases[] = {
        {1, 1, "exactly 1 name required.", 0, 1000, 1},
        {3, 3, "exactly 3 names required.", 3, 3, 3},
        {2, 5, "at least 2 names required.\nat most 5 names required.", 2, 5, 5},
        {1, 0, "at least 1 name required.\n", 0, 1000, 50},
        {4, 0, "at least 4 names required.\n", 0, 1000, 4},
        {0, 1, "at most 1 name required.", 0, 1, 1},
        {0, 0, "any number of names allowed.", 0, 1000, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
        NamingService service;
        TextNames names{};
        auto result = service.run("t", names, 0, 0, c.min, c.max);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->constraints, c.text);
        EXPECT_EQ(window->range_min, c.range_min);
        EXPECT_EQ(window->range_max, c.range_max);
        EXPECT_EQ(result->count(), c.proposed);
    }
}

TEST_F(NamingServiceTest, InvalidRunsShowNothing) {
    struct Case {
        TextNames names;
        int from, to, min, max;
    } cases[] = {
        {{"1", "x"}, 0, 0, 0, 0},   // an invalid name in the list
        {{"1"}, 2, 2, 0, 0},
        {{"1"}, -1, 0, 0, 0},
        {{"1"}, 0, 2, 0, 0},
        {{"1", "2"}, 2, 1, 0, 0},   // from after to
        {{"1"}, 0, 0, 5, 3},        // max below min
    };
    for (const auto& c : cases) {
        NamingService service;
        auto result = service.run("t", c.names, c.from, c.to, c.min, c.max);
        EXPECT_EQ(result->count(), 0);
        ASSERT_NE(window, nullptr);
        // The window is made even for a refused run, so the refusal shows in its run count and
        // blank text.
        EXPECT_EQ(window->runs, 0);
        EXPECT_EQ(window->info, "");
    }
}

TEST_F(NamingServiceTest, CancelAndOutOfBoundCountsGiveNothing) {
    NamingService service;
    TextNames names{"1"};
    made = 0;
    // The pointer is cleared before run is called, so finding it set afterwards shows that the
    // first run makes the window, not the constructor.
    auto cancelled = (window = nullptr, service.run("t", names, 1, 1, 0, 3));
    ASSERT_NE(window, nullptr);
    window->ok = false;
    cancelled = service.run("t", names, 1, 1, 0, 3);
    EXPECT_EQ(cancelled->count(), 0);
    EXPECT_NE(window->list(), nullptr);  // kept until the next run
    EXPECT_EQ(made, 1);                  // one window for every run

    window->ok = true;
    // Leaves 0 names where at least 1 is required, although the window answers OK.
    window->edit = [](QORLinkedList& l) { l.clear_and_delete(); };
    auto emptied = service.run("t", names, 1, 1, 1, 3);
    EXPECT_EQ(emptied->count(), 0);
    EXPECT_EQ(window->list(), nullptr);  // below the minimum: dropped

    // Adds three names to the three proposed for a max of 3, so OK is answered with 6.
    window->edit = [](QORLinkedList& l) {
        for (int i = 0; i < 3; ++i) l.append(new QORString("9"));
    };
    auto too_many = service.run("t", names, 1, 1, 0, 3);
    EXPECT_EQ(too_many->count(), 0);

    // Refused runs must leave nothing behind: the same service and window give a full result
    // again.
    window->edit = nullptr;
    auto accepted = service.run("t", names, 1, 1, 0, 3);
    EXPECT_EQ(joined(*accepted), "2,3,4");
    EXPECT_EQ(service.busy(), 0);
}

// Uses no fixture, so no factory is set. Position 1 is valid for a list of one name, so the empty
// result comes from the missing window and not from the arguments.
TEST(NamingServiceNoWindow, RunsGiveEmptyListsWithoutAWindowMaker) {
    NamingService service;
    TextNames names{"1"};
    EXPECT_EQ(service.run("t", names, 1, 1, 0, 0)->count(), 0);
    EXPECT_EQ(service.window(), nullptr);
}

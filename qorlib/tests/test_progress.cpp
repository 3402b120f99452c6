/*
 * Checks how a progress monitor passes text to its display hook, disposes of its items and
 * registers as the current one. A recording subclass keeps the texts shown, and counted objects
 * reveal when the list's contents are destroyed. The current monitor is shared state, so the
 * second test clears it first and then uses nested scopes to control when monitors die.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgressMonitor.h"
#include "QORLinkedList.h"

namespace {

class RecordingMonitor : public ProgressMonitor {
public:
    void show_text(const QORString& text) override { shown.emplace_back(text.c_str()); }
    bool poll(int progress) override { return progress >= stop_at; }
    std::vector<std::string> shown;
    int stop_at = 100;
};

class Counted : public QORObject {
public:
    // The counter must outlive the object, because the destructor writes through this pointer.
    explicit Counted(int* alive) : alive_(alive) { ++*alive_; }
    ~Counted() override { --*alive_; }

private:
    int* alive_;
};

TEST(Progress, ReportAndReset) {
    RecordingMonitor m;
    m.reset();
    // Reset shows an empty text yet leaves text() null, so the two are checked separately.
    EXPECT_EQ(m.shown, (std::vector<std::string>{""}));
    EXPECT_EQ(m.text(), nullptr);

    m.report("Checking levels");
    m.report("Rendering");
    EXPECT_EQ(m.shown, (std::vector<std::string>{"", "Checking levels", "Rendering"}));
    ASSERT_NE(m.text(), nullptr);
    EXPECT_STREQ(m.text()->c_str(), "Rendering");

    int alive = 0;
    auto* items = new QORLinkedList(true);
    items->append(new Counted(&alive));
    items->append(new Counted(&alive));
    // The monitor takes over the list: reset brings alive from 2 to 0, and the test must not
    // delete it.
    m.set_items(items);
    m.reset();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(m.items(), nullptr);
    EXPECT_EQ(m.text(), nullptr);
    EXPECT_EQ(m.shown.back(), "");
    EXPECT_FALSE(m.poll(99));
    EXPECT_TRUE(m.poll(100));
}

TEST(Progress, CurrentMonitor) {
    clear_current_progress_monitor();
    EXPECT_EQ(current_progress_monitor(), nullptr);
    RecordingMonitor current;
    current.make_current();
    {
        RecordingMonitor other;
        EXPECT_EQ(current_progress_monitor(), &current);
    }
    EXPECT_EQ(current_progress_monitor(), &current) << "destroying another monitor leaves the current one";
    {
        RecordingMonitor replacing;
        replacing.make_current();
        EXPECT_EQ(current_progress_monitor(), &replacing);
    }
    EXPECT_EQ(current_progress_monitor(), nullptr) << "destroying the current monitor leaves none";

    int alive = 0;
    {
        RecordingMonitor owner;
        owner.make_current();
        auto* items = new QORLinkedList(true);
        items->append(new Counted(&alive));
        owner.set_items(items);
    }
    EXPECT_EQ(alive, 0) << "the monitor's objects go with it";
    EXPECT_EQ(current_progress_monitor(), nullptr);
}

}  // namespace

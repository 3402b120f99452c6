/*
 * Checks the timers against a fake host that records starts and kills, then once against real Qt
 * timers. In the fake tests the fixture installs the host, a test starts timers on it, and
 * expiries are triggered by hand, so no time passes. The callback notes which datum it was given,
 * which tells whose timer was called. The Qt test needs a running event loop instead.
 */
#include "QORTimer.h"

#include "FakeTimerHost.h"
#include "QtTimerHost.h"

#include <QEventLoop>
#include <QWidget>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

struct Calls {
    std::vector<std::pair<int, void*>> seen;  // (tag, datum)
};

struct Datum {
    Calls* calls;
    int tag;
};

int record(void* user) {
    auto* d = static_cast<Datum*>(user);
    // The datum's address is kept beside its tag, so a test can tell that the very pointer given
    // to the timer came back.
    d->calls->seen.emplace_back(d->tag, user);
    return 0;
}

class QORTimerTest : public testing::Test {
protected:
    FakeTimerHost host;
    // Declared after host, so it is destroyed first and the host is never left installed once
    // gone.
    ScopedTimerHost installed{&host};
    Calls calls;
};

}  // namespace

TEST_F(QORTimerTest, NothingStartsWithoutAMainFrame) {
    QORTimer timer(&record, nullptr);
    host.frame = false;
    EXPECT_FALSE(timer.start(1.0));
    EXPECT_FALSE(timer.is_running());
    {
        // The first refusal came from a host without a frame; this one comes from having no host
        // at all.
        ScopedTimerHost none(nullptr);
        EXPECT_FALSE(timer.start(1.0));
    }
    EXPECT_TRUE(host.started.empty());
}

TEST_F(QORTimerTest, PeriodInWholeMillisecondsWithTheFractionDropped) {
    // 0.3333 s is 333.3 ms and becomes 333, while 1.9999 s becomes 1999 and is not rounded up.
    // Zero and negative periods become 0, and the timer still starts.
    const std::pair<double, int> cases[] = {
        {0.0005, 0}, {0.245, 245}, {0.3333, 333}, {1.9999, 1999}, {300.0, 300000}, {0.0, 0}, {-2.0, 0},
    };
    for (const auto& [seconds, ms] : cases) {
        SCOPED_TRACE(seconds);
        host.started.clear();
        QORTimer timer(&record, nullptr);
        EXPECT_TRUE(timer.start(seconds));
        ASSERT_EQ(host.started.size(), 1u);
        EXPECT_EQ(host.started[0], std::make_pair(timer.unique_id(), ms));
    }
}

TEST_F(QORTimerTest, StopOfATimerThatNeverRanOnlyAnswersTrue) {
    QORTimer timer(&record, nullptr);
    EXPECT_TRUE(timer.stop());
    EXPECT_TRUE(host.killed.empty());
    EXPECT_TRUE(host.started.empty());
}

TEST_F(QORTimerTest, StartWhileRunningRestartsWithTheNewPeriod) {
    QORTimer timer(&record, nullptr);
    ASSERT_TRUE(timer.start(1.0));
    ASSERT_TRUE(timer.start(0.5));
    // One kill between the two starts: the restart stops the old platform timer under the same id
    // before asking for the new one.
    EXPECT_EQ(host.killed, std::vector<int>{timer.unique_id()});
    ASSERT_EQ(host.started.size(), 2u);
    EXPECT_EQ(host.started[1].second, 500);
    EXPECT_TRUE(timer.stop());
    EXPECT_FALSE(timer.is_running());
    EXPECT_EQ(host.killed.size(), 2u);
}

TEST_F(QORTimerTest, ExpiryCallsTheTimerOfItsIdWithItsDatum) {
    Datum da{&calls, 1}, db{&calls, 2};
    QORTimer a(&record, &da);
    QORTimer b(&record, &db);
    ASSERT_TRUE(a.start(0.1));
    ASSERT_TRUE(b.start(0.2));
    // b fires first although a was made first, so the lookup must go by id and not by place in the
    // list.
    host.fire(b.unique_id());
    host.fire(a.unique_id());
    QORTimer::timer_proc(b.unique_id() + 1000);  // matches no timer: ignored
    const std::vector<std::pair<int, void*>> expected = {{2, &db}, {1, &da}};
    EXPECT_EQ(calls.seen, expected);
}

TEST_F(QORTimerTest, DestroyedTimerIsStoppedAndNoLongerCalled) {
    Datum d{&calls, 1};
    int id = 0;
    {
        QORTimer timer(&record, &d);
        ASSERT_TRUE(timer.start(0.1));
        id = timer.unique_id();
    }
    // The destructor killed the platform timer. The late expiry that follows finds no listed
    // timer, so the dead datum is not touched.
    EXPECT_EQ(host.killed, std::vector<int>{id});
    QORTimer::timer_proc(id);
    EXPECT_TRUE(calls.seen.empty());
}

// The flag neither changes what the timer does nor is changed by it: set or
// clear, the timer starts, fires with its datum and stops the same, and keeps
// the flag its owner gave it throughout.
TEST_F(QORTimerTest, FlagIsTheOwnersAlone) {
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "flag set" : "flag clear");
        calls.seen.clear();
        host.started.clear();
        host.killed.clear();
        Datum d{&calls, 7};
        QORTimer timer(&record, &d);
        EXPECT_FALSE(timer.flag()) << "clear when made";
        timer.set_flag(on);
        ASSERT_TRUE(timer.start(0.25));
        EXPECT_TRUE(timer.is_running());
        EXPECT_EQ(host.started, (std::vector<std::pair<int, int>>{{timer.unique_id(), 250}}));
        EXPECT_EQ(timer.flag(), on);
        // This expiry goes through the host and the id lookup, whereas the direct fire() below
        // skips both. Together they make two recorded calls, and the 0 is what record returns.
        ASSERT_TRUE(host.fire(timer.unique_id()));
        EXPECT_EQ(calls.seen, (std::vector<std::pair<int, void*>>{{7, &d}}));
        EXPECT_EQ(timer.fire(), 0);
        EXPECT_EQ(calls.seen.size(), 2u);
        EXPECT_EQ(timer.flag(), on);
        EXPECT_TRUE(timer.stop());
        EXPECT_FALSE(timer.is_running());
        EXPECT_EQ(host.killed, std::vector<int>{timer.unique_id()});
        EXPECT_EQ(timer.flag(), on);
        timer.set_flag(!on);
        EXPECT_EQ(timer.flag(), !on);
        EXPECT_FALSE(timer.is_running()) << "setting the flag starts nothing";
        EXPECT_EQ(host.started.size(), 1u);
    }
    QORTimer timer(&record, nullptr);
    // QORTimer declares no class name of its own, so it answers with that of its base.
    EXPECT_STREQ(timer.class_name(), "QORTimer_PBC");
}

namespace {

struct Loop {
    QORTimer* timer = nullptr;
    QEventLoop* loop = nullptr;
    int calls = 0;
};

// Stops its own timer from inside the expiry, then ends the loop.
int stop_and_quit(void* user) {
    auto* l = static_cast<Loop*>(user);
    ++l->calls;
    // Stopping here, inside the expiry, exercises a host whose timer is killed while its own
    // callback is still running.
    l->timer->stop();
    l->loop->quit();
    return 0;
}

}  // namespace

TEST(QORTimerOnQt, TenMillisecondTimerCallsBackThroughTheEventLoop) {
    QWidget frame;
    QtTimerHost host(&frame);
    ScopedTimerHost installed(&host);
    QEventLoop loop;
    Loop l;
    l.loop = &loop;
    QORTimer timer(&stop_and_quit, &l);
    // The timer takes the address of l and l needs the timer, so this link can be made only now,
    // before the loop runs.
    l.timer = &timer;
    ASSERT_TRUE(timer.start(0.010));
    // A fallback that ends the loop after two seconds if the timer never fires; the call count
    // then fails the test instead of hanging it.
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(l.calls, 1);
    EXPECT_FALSE(timer.is_running());
    // The stopped timer does not fire again.
    QEventLoop wait;
    // Forty milliseconds are four periods, enough for a timer still running to show itself.
    QTimer::singleShot(40, &wait, &QEventLoop::quit);
    wait.exec();
    EXPECT_EQ(l.calls, 1);
}

/*
 * Runs the Qt timer host on real widgets and event loops: a timer must fire with its id, stay
 * silent once killed, and die with its frame. Expiries are gathered in g_fired, which is shared by
 * the tests and so cleared before each use.
 */
#include "QtTimerHost.h"

#include <QEventLoop>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

std::vector<int> g_fired;
QEventLoop* g_loop = nullptr;

void record(int id) {
    g_fired.push_back(id);
    if (g_loop != nullptr) g_loop->quit();
}

// Runs the event loop until a timer fires or a second has passed.
void run_until_fired() {
    QEventLoop loop;
    g_loop = &loop;
    // The loop is the receiver, so a timeout still pending when the loop goes out of scope is
    // dropped with it.
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
    g_loop = nullptr;
}

}  // namespace

TEST(QtTimerHost, TimerFiresThroughTheEventLoopWithItsId) {
    g_fired.clear();
    QWidget frame;
    QtTimerHost host(&frame);
    ASSERT_TRUE(host.has_main_frame());
    EXPECT_EQ(host.start_timer(7, 10, &record), 7);
    run_until_fired();
    ASSERT_FALSE(g_fired.empty());
    EXPECT_EQ(g_fired.front(), 7);

    host.kill_timer(7);
    // Cleared after the kill, so only later expiries count; the 40 ms wait spans four periods of
    // the 10 ms timer.
    g_fired.clear();
    QEventLoop loop;
    QTimer::singleShot(40, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(g_fired.empty());
}

TEST(QtTimerHost, NothingStartsOnceTheFrameIsGone) {
    g_fired.clear();
    auto frame = std::make_unique<QWidget>();
    QtTimerHost host(frame.get());
    EXPECT_NE(host.start_timer(1, 10, &record), 0);
    frame.reset();  // takes its timers with it
    EXPECT_FALSE(host.has_main_frame());
    EXPECT_EQ(host.start_timer(2, 10, &record), 0);
    host.kill_timer(1);  // its QTimer is already gone
    QEventLoop loop;
    QTimer::singleShot(40, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(g_fired.empty());
}

TEST(QtTimerHost, InstalledForTheMainFrame) {
    QWidget frame;
    TimerHost* before = timer_host();
    install_main_frame_timers(&frame);
    ASSERT_NE(timer_host(), nullptr);
    EXPECT_TRUE(timer_host()->has_main_frame());
    // The installed host outlives this test's frame, so the earlier one is put back.
    set_timer_host(before);
}

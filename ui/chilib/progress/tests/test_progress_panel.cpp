/*
 * Drives a ProgressPanel through start, report, poll and stop, checking when its dialog appears,
 * how a stop is answered and how much work one poll does. The tests before the last replace clock,
 * pump and idle hook with the lambdas of PanelOnFakeClock, so time moves only when a test adds to
 * now. The last one takes the platform services, to see real mouse events pass. Each test stops
 * its panel before leaving, since a started panel is what current_progress_monitor() returns.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <vector>

#include "DialogTemplate.h"
#include "ProgressPanel.h"

namespace {

// A panel on a clock the test turns, counting its pumps and idle calls.
struct PanelOnFakeClock {
    long long now = 1000;
    int pumps = 0;
    std::vector<int> idle_counts;
    int idle_work = 0;  // idle calls that still report work
    QWidget* pumped = nullptr;
    // Declared last, so the members its service lambdas reach through this are initialised before
    // it and outlive it.
    ProgressPanel panel{services(0)};

    ProgressPanel::Services services(int interval_ms) {
        ProgressPanel::Services s;
        s.now_seconds = [this] { return now; };
        s.pump = [this](QWidget* w) {
            ++pumps;
            pumped = w;
        };
        s.idle = [this](int count) {
            idle_counts.push_back(count);
            // Answers 1 for the first idle_work calls and 0 after that; with 2 the answers run 1,
            // 1, 0.
            return idle_work-- > 0 ? 1 : 0;
        };
        s.pump_interval_ms = interval_ms;
        return s;
    }
};

}  // namespace

TEST(ProgressPanel, ShowsOnceTheWholeSecondsOfTheDelayHavePassed) {
    struct Case {
        float delay;
        int advance;  // whole seconds on the clock before the poll
        bool shown;
    } cases[] = {
        {0.5f, 0, false}, {0.5f, 1, true}, {2.9f, 2, false}, {2.9f, 3, true}, {2.0f, 3, true}, {0.0f, 1, true},
    };
    for (const Case& c : cases) {
        PanelOnFakeClock f;
        f.panel.report("Rendering");
        f.panel.start(c.delay);
        EXPECT_EQ(current_progress_monitor(), &f.panel);
        EXPECT_FALSE(f.panel.poll(0));
        // With a delay of 2.9 the dialog is still hidden after 2 seconds and up after 3.
        f.now += c.advance;
        EXPECT_FALSE(f.panel.poll(1));
        EXPECT_EQ(f.panel.dialog().isVisible(), c.shown) << c.delay << " after " << c.advance;
        EXPECT_EQ(f.panel.delay() < 0, c.shown);
        f.panel.stop();
        EXPECT_FALSE(f.panel.dialog().isVisible());
        EXPECT_EQ(current_progress_monitor(), nullptr);
    }
}

TEST(ProgressPanel, TextShowsAndCanBringTheDialogUp) {
    PanelOnFakeClock f;
    f.panel.start(0.5f);
    f.now += 1;
    // No poll follows the clock change: the report itself has to notice that the delay is over.
    f.panel.report("Frame 12");
    EXPECT_TRUE(f.panel.dialog().isVisible());
    auto* text = f.panel.dialog().item_as<QLabel>(1001);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "Frame 12");
    f.panel.stop();
    EXPECT_EQ(text->text(), "");
    EXPECT_EQ(f.panel.text(), nullptr);
}

TEST(ProgressPanel, StopButtonAnswersTheNextPollUntilStartedAgain) {
    PanelOnFakeClock f;
    f.panel.start(0.5f);
    EXPECT_FALSE(f.panel.poll(0));
    auto* stop = f.panel.dialog().item_as<QPushButton>(1000);
    ASSERT_NE(stop, nullptr);
    // The clock has not moved, so the dialog is shown by hand to be there for the click.
    f.panel.dialog().show();
    stop->click();
    EXPECT_TRUE(f.panel.dialog().isVisible()) << "Stop does not close the panel itself";
    EXPECT_TRUE(f.panel.poll(0));
    // A stopped operation never brings the dialog up late.
    f.panel.dialog().hide();
    f.now += 5;
    EXPECT_TRUE(f.panel.poll(0));
    EXPECT_FALSE(f.panel.dialog().isVisible());
    f.panel.stop();
    f.panel.start(0.5f);
    EXPECT_FALSE(f.panel.poll(0));
    f.panel.stop();
}

TEST(ProgressPanel, PollPumpsTheDialogThenIdlesUntilDone) {
    PanelOnFakeClock f;
    f.panel.start(0.5f);
    f.idle_work = 2;
    f.panel.poll(0);
    EXPECT_EQ(f.pumps, 1);
    EXPECT_EQ(f.pumped, &f.panel.dialog());
    // Two calls report work and the third ends the loop, each getting the next count.
    EXPECT_EQ(f.idle_counts, (std::vector<int>{0, 1, 2}));
    // Idle processing that always has work is cut off.
    f.idle_work = 1 << 20;
    f.idle_counts.clear();
    f.panel.poll(0);
    // A budget of 1048576 busy calls meets the cap of 64 per poll.
    EXPECT_EQ(f.idle_counts.size(), 64u);
    f.panel.stop();
}

TEST(ProgressPanel, ThrottledPumpingStillAnswersStop) {
    PanelOnFakeClock f;
    // A second panel shares the fixture's counters; the fixture's own panel is not polled here, so
    // the single pump counted below belongs to this one.
    ProgressPanel panel(f.services(60000));
    panel.start(0.5f);
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(panel.poll(i));
    EXPECT_EQ(f.pumps, 1);
    panel.press_stop();
    EXPECT_TRUE(panel.poll(100));
    panel.stop();
}

TEST(ProgressPanel, PollDeliversAClickOnStopButNoOtherInput) {
    ProgressPanel::Services services = ProgressPanel::platform_services();
    services.pump_interval_ms = 0;
    ProgressPanel panel(services);
    panel.start(0.0f);
    panel.dialog().show();
    QPushButton other("elsewhere");
    other.show();
    int other_clicks = 0;
    QObject::connect(&other, &QPushButton::clicked, [&] { ++other_clicks; });
    auto post_click = [](QWidget* w) {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        const QPointF global = w->mapToGlobal(at);
        // Posted rather than sent, so the click waits in the queue until poll pumps events; the
        // queue takes ownership of the event.
        QCoreApplication::postEvent(
            w, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(
            w, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    };
    post_click(&other);
    EXPECT_FALSE(panel.poll(0));
    EXPECT_EQ(other_clicks, 0) << "input for other windows is dropped while the operation runs";
    post_click(panel.dialog().item(1000));
    EXPECT_TRUE(panel.poll(1));
    panel.stop();
}

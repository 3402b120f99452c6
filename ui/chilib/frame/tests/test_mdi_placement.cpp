// Where the main frame puts its MDI children: a new child opens wholly inside
// the client area, and Window > Cascade staggers them at a usable size.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <ostream>

#include "MainMenu.h"
#include "QORFrameWin.h"
#include "QtTestEnv.h"
#include "WindowMenu.h"

// Declared in the global namespace like QRect itself, so that GoogleTest finds it by
// argument-dependent lookup; a failure then reads like "50,40 200x150".
static void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace {

struct QuietClient : FrameClient {
    int command_code_for_id(int) const override { return -1; }
    void do_command(int) override {}
    bool command_enabled(int) override { return true; }
    bool may_quit() override { return false; }
    void quit() override {}
    void set_updates_pending(bool) override {}
    void on_activate_app(bool) override {}
};

}  // namespace

TEST(MdiPlacement, NewChildrenOpenInsideAndCascadeKeepsThemUsable) {
    test_app();
    QuietClient client;
    QORFrameWin frame(&client, "Kaldra");
    frame.resize(800, 600);
    frame.show();
    // Lets the show and resize events run before the viewport is measured, because the cases are
    // computed from its size.
    pump_events_for(20);
    const QRect v = frame.mdi_area()->viewport()->rect();
    ASSERT_GT(v.width(), 300);
    // In a viewport 800 wide, the second case asks for x 700 with width 300, which would end at
    // 1000; it must move to x 500 and keep its size.
    struct Case {
        const char* what;
        QRect asked, shown;
    } cases[] = {
        {"inside: kept", QRect(50, 40, 200, 150), QRect(50, 40, 200, 150)},
        {"past the right and bottom: moved in", QRect(v.width() - 100, v.height() - 50, 300, 200),
         QRect(v.width() - 300, v.height() - 200, 300, 200)},
        {"above and left: moved in", QRect(-80, -30, 200, 150), QRect(0, 0, 200, 150)},
        {"larger than the area: shrunk to it", QRect(10, 10, v.width() * 2, v.height() * 2), v},
    };
    std::vector<QMdiSubWindow*> subs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QMdiSubWindow* s = frame.mdi_area()->addSubWindow(new QWidget);
        // Set before show, since the first showing is what corrects the geometry.
        s->setGeometry(c.asked);
        s->show();
        EXPECT_EQ(s->geometry(), c.shown);
        subs.push_back(s);
    }
    // Only the first showing places: the user may move a child past an edge.
    subs[0]->move(v.width() - 20, 10);
    // A second showing must leave the child where it is, with 180 of its 200 pixels past the right
    // edge.
    subs[0]->hide();
    subs[0]->show();
    EXPECT_EQ(subs[0]->pos(), QPoint(v.width() - 20, 10));

    frame.handle_command(window_ids::kCascade);
    std::vector<QPoint> corners;
    for (QMdiSubWindow* s : subs) {
        const QRect r = s->geometry();
        SCOPED_TRACE(testing::PrintToString(r));
        EXPECT_TRUE(v.contains(r));
        EXPECT_GE(r.width(), v.width() * 2 / 3);
        EXPECT_GE(r.height(), v.height() * 2 / 3);
        // Compares each corner with all earlier ones, so no two children may share a top-left
        // corner.
        for (const QPoint& p : corners) EXPECT_NE(p, r.topLeft());
        corners.push_back(r.topLeft());
    }
}

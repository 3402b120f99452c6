// The table of a panel's controls by id that its resizer reads and moves.
#include <gtest/gtest.h>

#include <QWidget>
#include <climits>
#include <vector>

#include "PanelControlGeometry.h"
#include "QtTestEnv.h"

// The table maps ids to widgets and reports rectangles in the coordinates of the owner, however
// deep the control is nested. Ids are entered out of order here, since a table that grew only
// upward from its first id, 1005, would lose 1001.
TEST(PanelControlGeometry, FindsControlsByIdInAnyOrderAndForgetsDeletedOnes) {
    test_app();
    QWidget owner;
    owner.resize(300, 200);
    PanelControlGeometry g(&owner);
    auto* a = new QWidget(&owner);
    auto* b = new QWidget(&owner);
    auto* c = new QWidget(&owner);
    auto* inner = new QWidget(c);
    a->setGeometry(10, 20, 30, 40);
    c->setGeometry(100, 50, 80, 60);
    inner->setGeometry(5, 6, 10, 10);
    g.add(1005, a);
    g.add(1001, b);  // below the first id
    g.add(1010, c);
    g.add(2000, inner);
    // The distance from INT_MIN to 1005 does not fit in an int, so a range check done in plain int
    // would overflow. The widget itself stays reachable under 1005.
    g.add(INT_MIN, a);  // too far from the rest: not entered
    g.add(INT_MAX, a);
    EXPECT_EQ(g.control(1005), a);
    EXPECT_EQ(g.control(1001), b);
    EXPECT_EQ(g.control(1010), c);
    // An id inside the covered range that was never entered answers null, as do ids outside it.
    EXPECT_EQ(g.control(1003), nullptr);
    EXPECT_EQ(g.control(-1), nullptr);
    EXPECT_EQ(g.control(INT_MIN), nullptr);
    EXPECT_EQ(g.control(INT_MAX), nullptr);

    WindowRect r;
    ASSERT_TRUE(g.control_rect(1005, r));
    EXPECT_EQ(r, (WindowRect{10, 20, 30, 40}));
    ASSERT_TRUE(g.control_rect(2000, r));  // a grandchild, in the owner's coordinates
    // inner sits at 5, 6 inside c, which sits at 100, 50, so it reads as 105, 56.
    EXPECT_EQ(r, (WindowRect{105, 56, 10, 10}));
    ASSERT_TRUE(g.move_control(2000, {110, 60, 20, -5}));
    // The move takes owner coordinates as well: 110 - 100 and 60 - 50 give 10, 10 inside c. The
    // negative height ends as 0.
    EXPECT_EQ(inner->geometry(), QRect(10, 10, 20, 0));
    EXPECT_FALSE(g.move_control(1003, {0, 0, 1, 1}));

    // The table does not own the widgets, so a control may go first; its id must then answer null
    // and not a stale pointer.
    delete b;
    EXPECT_EQ(g.control(1001), nullptr);
    EXPECT_FALSE(g.control_rect(1001, r));
}

// A move alone or a resize alone takes a narrower call than setGeometry: the
// control must end where setGeometry would put it, limits included, hidden or
// shown.
TEST(PanelControlGeometry, MovesAndResizesLandWhereSetGeometryPutsThem) {
    test_app();
    struct Case {
        const char* name;
        QRect target;
    };
    const QRect start(10, 20, 30, 40);
    const std::vector<Case> cases = {
        {"left in place", start},
        {"moved only", {15, 25, 30, 40}},
        {"resized only", {10, 20, 50, 60}},
        {"moved and resized", {0, 0, 31, 41}},
        {"resized below the minimum", {10, 20, 2, 60}},
        {"resized past the maximum", {10, 20, 30, 500}},
        {"moved, size held by the limits", {40, 40, 2, 40}},
    };
    for (bool shown : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (shown ? ", shown" : ", hidden"));
            QWidget owner;
            owner.resize(300, 300);
            auto* moved = new QWidget(&owner);
            auto* general = new QWidget(&owner);
            // Both widgets start with the same geometry and limits, so a difference at the end can
            // come only from the way they were moved.
            for (QWidget* w : {moved, general}) {
                w->setMinimumSize(20, 10);
                w->setMaximumSize(200, 100);
                w->setGeometry(start);
            }
            // Shown after the children are made, so that they become visible with it.
            if (shown) owner.show();
            PanelControlGeometry g(&owner);
            g.add(1, moved);
            ASSERT_TRUE(g.move_control(1, {c.target.x(), c.target.y(), c.target.width(), c.target.height()}));
            general->setGeometry(c.target);
            EXPECT_EQ(moved->geometry(), general->geometry());
            // The rectangle read back is the one after the limits: a requested width of 2 reads as
            // 20, a height of 500 as 100.
            WindowRect r;
            ASSERT_TRUE(g.control_rect(1, r));
            EXPECT_EQ(r, (WindowRect{general->x(), general->y(), general->width(), general->height()}));
        }
    }
}

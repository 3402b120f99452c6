// The table of a panel's controls by id that its resizer reads and moves.
#include <gtest/gtest.h>

#include <QWidget>
#include <climits>

#include "PanelControlGeometry.h"
#include "QtTestEnv.h"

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
    g.add(INT_MIN, a);  // too far from the rest: not entered
    g.add(INT_MAX, a);
    EXPECT_EQ(g.control(1005), a);
    EXPECT_EQ(g.control(1001), b);
    EXPECT_EQ(g.control(1010), c);
    EXPECT_EQ(g.control(1003), nullptr);
    EXPECT_EQ(g.control(-1), nullptr);
    EXPECT_EQ(g.control(INT_MIN), nullptr);
    EXPECT_EQ(g.control(INT_MAX), nullptr);

    WindowRect r;
    ASSERT_TRUE(g.control_rect(1005, r));
    EXPECT_EQ(r, (WindowRect{10, 20, 30, 40}));
    ASSERT_TRUE(g.control_rect(2000, r));  // a grandchild, in the owner's coordinates
    EXPECT_EQ(r, (WindowRect{105, 56, 10, 10}));
    ASSERT_TRUE(g.move_control(2000, {110, 60, 20, -5}));
    EXPECT_EQ(inner->geometry(), QRect(10, 10, 20, 0));
    EXPECT_FALSE(g.move_control(1003, {0, 0, 1, 1}));

    delete b;
    EXPECT_EQ(g.control(1001), nullptr);
    EXPECT_FALSE(g.control_rect(1001, r));
}

#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include "ControlResizer.h"
#include "FakeControlGeometry.h"
#include "QtControlGeometry.h"

namespace {

// A 400 by 300 client area with an anchor control 1 and a governed control 2.
struct Page {
    FakeControlGeometry g;
    ControlResizer r{&g};
    Page() {
        g.set_client(400, 300);
        g.controls[1] = {20, 30, 200, 100};
        g.controls[2] = {60, 50, 40, 20};
    }
    void grow(int w, int h) {
        g.set_client(w, h);
        r.apply();
    }
};

}  // namespace

TEST(ControlResizerRules, EdgeModesAgainstTheOwner) {
    struct Case {
        int h, v;
        WindowRect after;  // client grown from 400x300 to 500x360
    };
    const Case cases[] = {
        {0, 0, {60, 50, 40, 20}},     // keeps its offset from the top-left and its size
        {1, 1, {160, 110, 40, 20}},   // keeps its offset from the bottom-right
        {2, 2, {230, 170, 40, 20}},   // centred, size kept
        {3, 3, {60, 50, 140, 80}},    // stretched with the anchor
        {0, 3, {60, 50, 40, 80}},
    };
    for (const Case& c : cases) {
        Page p;
        p.r.add_rule(new EdgeResizeRule(-1, 2, c.h, c.v));
        p.r.measure(-1);
        // Measuring applies: only a centred control moves at once.
        EXPECT_EQ(p.g.moves.empty(), c.h != 2) << c.h << "/" << c.v;
        p.grow(500, 360);
        EXPECT_EQ(p.g.controls[2], c.after) << c.h << "/" << c.v;
    }
}

TEST(ControlResizerRules, NothingBeforeMeasuringAndMeasureOnlyOnce) {
    Page p;
    p.r.add_rule(new EdgeResizeRule(-1, 2, 1, 1));
    p.grow(500, 360);
    EXPECT_TRUE(p.g.moves.empty());
    p.r.measure(-1);  // measured at 500x360
    EXPECT_EQ(p.r.reference_width(), 508);
    EXPECT_EQ(p.r.reference_height(), 388);
    p.g.set_client(400, 300);
    p.r.measure(-1);  // a second call changes nothing
    EXPECT_EQ(p.r.reference_width(), 508);
    p.r.apply();
    EXPECT_EQ(p.g.controls[2], (WindowRect{-40, -10, 40, 20}));
    // measure_with_size measures again every time.
    p.r.measure_with_size(400, 300);
    EXPECT_EQ(p.r.reference_width(), 400);
    p.grow(410, 300);
    EXPECT_EQ(p.g.controls[2], (WindowRect{-30, -10, 40, 20}));
}

TEST(ControlResizerRules, FillAlwaysMovesEdgeOnlyWhenChanged) {
    Page p;
    p.r.add_rule(new FillResizeRule(-1, 1));
    p.r.add_rule(new EdgeResizeRule(1, 2, 0, 0));
    p.r.measure(-1);
    // The fill rule: (C.left - 1, -1, W - C.left + 1, H + 1).
    EXPECT_EQ(p.g.controls[1], (WindowRect{19, -1, 362, 302}));
    ASSERT_EQ(p.g.moves.size(), 2u);  // the edge rule followed its anchor
    p.g.moves.clear();
    p.r.apply();
    ASSERT_EQ(p.g.moves.size(), 1u);
    EXPECT_EQ(p.g.moves[0].first, 1);
    EXPECT_NE(p.r.rule_for(2), nullptr);
    EXPECT_EQ(p.r.rule_for(7), nullptr);
}

TEST(ControlResizerRules, MissingControlsAndGridCells) {
    Page p;
    p.r.add_rule(new EdgeResizeRule(-1, 9, 3, 3));  // no control 9
    p.r.add_rule(new EdgeResizeRule(9, 2, 0, 0));   // anchor 9: an empty rectangle at the origin
    p.r.measure(-1);
    p.grow(500, 360);
    EXPECT_EQ(p.g.controls[2], (WindowRect{60, 50, 40, 20}));
    EXPECT_TRUE(p.g.moves.empty());

    // Column 1 of 2 over 201 pixels (after a margin of 5) is the cell 100..200 from the left.
    Page grid;
    grid.g.set_client(211, 100);
    grid.g.controls[2] = {0, 0, 30, 10};
    grid.r.add_rule(new GridResizeRule(-1, 2, 0, 0, 1, 2, 0, 1, 5));
    grid.r.measure_with_size(211, 100);
    EXPECT_EQ(grid.g.controls[2], (WindowRect{0, 0, 30, 10}));
    grid.grow(413, 100);  // 403 after the margin: cells of 201
    EXPECT_EQ(grid.g.controls[2].x, 101);
    // Rows and columns of 0 count as 1.
    GridResizeRule zero(-1, 2, 0, 0, 0, 0, 0, 0, 0);
    zero.set_owner(&grid.g);
    EXPECT_EQ(zero.anchor_rect().width(), 413.0);
}

TEST(ControlResizerRules, ControlGrownReferenceAndMinimumTrackSize) {
    Page p;
    // The reference grows control 1 by its inset from the owner's outer corner.
    p.r.measure(1);
    // control 1 on screen: x 100+4+20 = 124, inset 25; y 50+24+30 = 104, inset 55
    EXPECT_EQ(p.r.reference_width(), 200 + 2 * 25);
    EXPECT_EQ(p.r.reference_height(), 100 + 2 * 55);
    int w = 0, h = 0;
    p.r.min_track_size(p.g, w, h);
    EXPECT_EQ(w, 258);  // the border is added
    EXPECT_EQ(h, 238);
}

TEST(ControlResizerBuilders, ChainsColumnsAndRows) {
    Page chain;
    chain.g.controls[3] = {70, 80, 10, 10};
    add_resize_chain(chain.r, 1, 2, {3, -1, 4});
    EXPECT_EQ(chain.r.rule_count(), 3);
    chain.r.measure(-1);
    chain.grow(500, 300);
    // 2 is centred on 1 (which fills the window), 3 follows 2's top-left.
    EXPECT_EQ(chain.g.controls[1], (WindowRect{19, -1, 462, 302}));
    EXPECT_EQ(chain.g.controls[2].x, 230);
    EXPECT_EQ(chain.g.controls[3].x, 240);

    Page column;
    add_centred_column(column.r, -1, {2});
    EXPECT_EQ(column.r.rule_count(), 1);
    column.r.measure(-1);
    column.grow(600, 300);
    EXPECT_EQ(column.g.controls[2].x, 280);

    Page rows;
    rows.g.controls[3] = {30, 40, 100, 10};
    rows.g.controls[4] = {150, 60, 50, 10};
    add_anchored_rows(rows.r, -1, {2, -1}, {3, -1}, {4, -1});
    rows.r.measure(-1);
    rows.grow(500, 300);
    EXPECT_EQ(rows.g.controls[2].x, 60);
    EXPECT_EQ(rows.g.controls[3].width, 200);
    EXPECT_EQ(rows.g.controls[4].x, 250);
}

TEST(ControlResizerQt, WidgetsFollowTheirOwner) {
    QWidget owner;
    owner.resize(300, 200);
    auto* label = new QLabel("x", &owner);
    label->setGeometry(250, 170, 40, 20);
    QtControlGeometry g(&owner);
    g.add(5, label);
    ControlResizer r(&g);
    r.add_rule(new EdgeResizeRule(-1, 5, 1, 1));
    r.measure(-1);
    owner.resize(400, 260);
    r.apply();
    EXPECT_EQ(label->geometry(), QRect(350, 230, 40, 20));
    WindowRect none;
    EXPECT_FALSE(g.control_rect(6, none));
}

TEST(ControlResizerRules, FarOffsetsAreHeldWithinAMillionPixels) {
    struct Case {
        int x;
        int expected;
    };
    for (const Case& c : {Case{999'999, 999'999}, Case{1'500'000, 1'000'000}, Case{-2'000'000, -1'000'000}}) {
        Page p;
        p.g.controls[2] = {c.x, 50, 40, 20};
        p.r.add_rule(new EdgeResizeRule(-1, 2, 0, 0));
        p.r.measure_with_size(400, 300);
        p.grow(401, 300);
        EXPECT_EQ(p.g.controls[2].x, c.expected) << c.x;
    }
}

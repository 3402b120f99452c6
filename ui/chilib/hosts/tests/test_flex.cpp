// Flex layouts: controls move by fixed fractions of a window's growth beyond
// its reference size; the flex dialog's Apply and OK commit.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "FakeControlGeometry.h"
#include "FlexDialog.h"
#include "FlexLayout.h"
#include "QtTestEnv.h"

namespace {

using H = FlexHorizontalRule;
using V = FlexVerticalRule;

TEST(FlexLayout, ControlsFollowByTheirFractions) {
    struct Case {
        const char* name;
        const FlexRule& h;
        const FlexRule& v;
        int cx, cy;
        WindowRect expected;
    };
    // Half of the growth goes to the position and half to the size. At width 201 the growth of 1
    // gives 0.5, cut to 0, so x stays 10; at 203 the growth of 3 gives 1.5, cut to 1, so x becomes
    // 11.
    const H half(0.5f, 0.5f);
    const Case cases[] = {
        {"keep never moves", H::keep(), V::keep(), 260, 190, {10, 20, 50, 30}},
        {"move keeps the distance to the far edges", H::move(), V::move(), 260, 190, {70, 110, 50, 30}},
        {"stretch keeps both margins", H::stretch(), V::stretch(), 260, 190, {10, 20, 110, 120}},
        {"fractions truncate", half, V::keep(), 201, 100, {10, 20, 50, 30}},
        {"fractions truncate after a whole pixel", half, V::keep(), 203, 100, {11, 20, 50, 30}},
        {"smaller than the reference leaves the capture", H::stretch(), V::move(), 120, 50, {10, 20, 50, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeControlGeometry g;
        // The rectangle is x, y, width, height. At 260 by 190 the window has grown by 60 and 90
        // over the reference, so move gives 10 + 60 and 20 + 90, and stretch gives 50 + 60 and 30
        // + 90.
        g.controls[7] = {10, 20, 50, 30};
        FlexLayout layout(&g);
        layout.set_reference_size(200, 100);
        layout.add_rule(7, c.h, c.v);
        layout.follow(c.cx, c.cy);
        EXPECT_EQ(g.controls[7], c.expected);
        // Moves start from the captured place every time, never from the last.
        layout.follow(c.cx, c.cy);
        EXPECT_EQ(g.controls[7], c.expected);
    }
}

TEST(FlexLayout, WaitsUntilEveryControlExists) {
    FakeControlGeometry g;
    g.controls[1] = {0, 0, 10, 10};
    FlexLayout layout(&g);
    layout.set_reference_size(100, 100);
    layout.follow(150, 150);  // no items: nothing at all
    layout.add_rule(1, H::move(), V::keep());
    layout.add_rule(2, H::move(), V::keep());
    // Control 2 has no place yet, so control 1 is not moved either: the layout starts only when it
    // can capture them all.
    layout.follow(150, 150);
    EXPECT_FALSE(layout.initialised());
    EXPECT_TRUE(g.moves.empty());
    g.controls[2] = {20, 0, 10, 10};
    // The same size now captures both places and moves each control by the growth of 50: x goes
    // from 0 to 50 and from 20 to 70.
    layout.follow(150, 150);
    EXPECT_TRUE(layout.initialised());
    EXPECT_EQ(g.controls[1], (WindowRect{50, 0, 10, 10}));
    EXPECT_EQ(g.controls[2], (WindowRect{70, 0, 10, 10}));
}

// A dialog whose saving and committing succeed or fail as the test chooses, and which records what
// commit was given. The buttons are its children, so it deletes them.
struct Dialog : FlexDialog {
    bool saves = true, commits = true;
    int committed = 0;
    std::intptr_t last = 0;
    QPushButton* apply = new QPushButton("Apply", this);
    QPushButton* ok = new QPushButton("OK", this);
    // The 42 goes to the base class and comes back as the argument of commit.
    Dialog() : FlexDialog(nullptr, 42) {
        resize(200, 100);
        apply->setGeometry(10, 60, 60, 24);
        ok->setGeometry(120, 60, 60, 24);
        set_control(kApplyId, apply);
        set_control(1, ok);
        add_rule(1, H::move(), V::move());
    }
    bool save_data() override { return saves; }
    bool commit(std::intptr_t data) override {
        ++committed;
        last = data;
        return commits;
    }
};

TEST(FlexDialog, ApplyGreysWhenCommittedAndOkClosesOnlyThen) {
    test_app();
    Dialog d;
    d.show();
    pump_events_for(0);
    EXPECT_FALSE(d.apply->isEnabled());  // no change yet
    EXPECT_EQ(d.minimumSize(), d.size());
    d.resize(d.width() + 40, d.height() + 20);
    pump_events_for(0);
    // The size at the first showing is the reference, so growing by 40 and 20 moves the button
    // from 120, 60 to 160, 80.
    EXPECT_EQ(d.ok->geometry(), QRect(160, 80, 60, 24));

    struct Case { bool saves, commits, greyed; int commits_asked; };
    for (const Case& c : {Case{true, true, true, 1}, Case{true, false, false, 1}, Case{false, true, false, 0}}) {
        d.saves = c.saves;
        d.commits = c.commits;
        d.committed = 0;
        // Enabled afresh for each case, since a successful one leaves the button grey. When saving
        // fails, commit is not even asked, hence the count of 0 in the last case.
        d.enable_apply(true);
        d.apply_pressed();
        EXPECT_EQ(!d.apply->isEnabled(), c.greyed);
        EXPECT_EQ(d.committed, c.commits_asked);
    }
    EXPECT_EQ(d.last, 42);
    d.saves = true;
    d.commits = false;
    // A refused commit leaves the dialog open, and the same dialog can then be accepted by a
    // second press.
    d.ok_pressed();
    EXPECT_TRUE(d.isVisible());
    d.commits = true;
    d.ok_pressed();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

}  // namespace

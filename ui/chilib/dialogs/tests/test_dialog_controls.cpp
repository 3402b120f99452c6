/*
 * Runs the key filter on real, focused edit fields and checks the list view helpers and the thin
 * wrappers. The key tests share a fixture whose dialog must be active, since the focus, and with
 * it the reports of the fields, depends on that. Keys are sent through QTest, so they pass the
 * installed event filter as typed keys would. The selection search is tested first on plain flags
 * and then through a tree widget.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "DialogControls.h"
#include "ListViewControls.h"

namespace {

// A dialog of three fields, shown and active so that focus moves.
struct ThreeFields : ::testing::Test {
    QDialog dialog;
    QLineEdit* field[3];
    int reports[3] = {0, 0, 0};
    void SetUp() override {
        auto* layout = new QVBoxLayout(&dialog);
        for (int i = 0; i < 3; ++i) {
            field[i] = new QLineEdit(&dialog);
            layout->addWidget(field[i]);
            // Counts how often the field reports a finished edit; losing the focus is one cause of
            // a report.
            QObject::connect(field[i], &QLineEdit::editingFinished, [this, i] { ++reports[i]; });
        }
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // Activation is asynchronous on many platforms, and hasFocus stays false until the window
        // is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    // The index of the field with the focus, or -1 when none of the three has it.
    int focused() const {
        for (int i = 0; i < 3; ++i)
            if (field[i]->hasFocus()) return i;
        return -1;
    }
};

}  // namespace

TEST_F(ThreeFields, TabAndShiftTabMoveWithinTheDialogAndWrap) {
    for (QLineEdit* f : field) subclass_dialog_control(f, true);
    field[0]->setFocus();
    // The steps run on from each other: from field 0 the focus goes 1, 2, round to 0, back round
    // to 2, then 1. The last step covers Shift+Tab arriving as Key_Tab.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int then;
    } steps[] = {{Qt::Key_Tab, Qt::NoModifier, 1},
                 {Qt::Key_Tab, Qt::NoModifier, 2},
                 {Qt::Key_Tab, Qt::NoModifier, 0},
                 {Qt::Key_Backtab, Qt::ShiftModifier, 2},
                 {Qt::Key_Tab, Qt::ShiftModifier, 1}};
    for (const auto& s : steps) {
        // Sent to whichever field has the focus now, so a step that goes wrong also shows in the
        // steps after it.
        QTest::keyClick(QApplication::focusWidget(), s.key, s.mods);
        EXPECT_EQ(focused(), s.then);
    }
}

TEST_F(ThreeFields, EnterCommitsInPlaceOrMovesOn) {
    subclass_dialog_control(field[0], true);
    subclass_dialog_control(field[1], false);
    field[0]->setFocus();
    QTest::keyClicks(field[0], "12");
    QTest::keyClick(field[0], Qt::Key_Return);
    // Checked before the focus moves on, as leaving the field can report again.
    EXPECT_EQ(reports[0], 1) << "the field reports its value at once";
    EXPECT_EQ(focused(), 0);
    EXPECT_TRUE(dialog.isVisible()) << "Enter does not end the dialog";
    field[1]->setFocus();
    QTest::keyClick(field[1], Qt::Key_Return);
    // Without enter_commits, Enter acts as Tab and goes from field 1 to field 2.
    EXPECT_EQ(focused(), 2);
}

TEST_F(ThreeFields, FilteringTwiceKeepsTheFirstFilter) {
    subclass_dialog_control(field[0], true);
    subclass_dialog_control(field[0], false);
    bool commits = false;
    // The variant starts as false, so true can only have come from the first filter.
    EXPECT_TRUE(dialog_control_filtered(field[0], &commits));
    EXPECT_TRUE(commits);
    EXPECT_FALSE(dialog_control_filtered(field[1]));
    field[0]->setFocus();
    QTest::keyClicks(field[0], "3");
    QTest::keyClick(field[0], Qt::Key_Return);
    // A second filter with the other variant would have moved the focus to the next field.
    EXPECT_EQ(focused(), 0);
    EXPECT_EQ(reports[0], 1);
}

TEST_F(ThreeFields, EscapeClosesTheNearestDialog) {
    // A field on a page inside the dialog: the page goes, the dialog stays.
    auto* page = new QWidget(&dialog);
    auto* on_page = new QLineEdit(page);
    // A child made after its parent was shown stays hidden until it is shown itself, and a hidden
    // field cannot take the focus.
    page->show();
    subclass_dialog_control(on_page, false);
    on_page->setFocus();
    QTest::keyClick(on_page, Qt::Key_Escape);
    // The page is the field's direct parent, so it is what gets closed, though it is no QDialog.
    EXPECT_FALSE(page->isVisible());
    EXPECT_TRUE(dialog.isVisible());
    // This field's parent is the dialog itself, so the same key now closes the dialog.
    subclass_dialog_control(field[2], false);
    field[2]->setFocus();
    QTest::keyClick(field[2], Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(subclass_dialog_control(nullptr, true));
}

TEST(ListViewControls, NextSelectedCursor) {
    const std::vector<bool> sel = {false, true, false, true};
    // Selected are 1 and 3. Cursor -5 counts as 0 and finds 1, leaving 2; cursor 1 finds item 1
    // itself, as the start is included; 4 and 99 lie past the end, give -1 and reset the cursor to
    // 0.
    const struct {
        bool with_cursor;
        int cursor_in, result, cursor_out;
    } cases[] = {
        {false, 0, 1, 0}, {true, -5, 1, 2}, {true, 0, 1, 2}, {true, 1, 1, 2},
        {true, 2, 3, 4},  {true, 4, -1, 0}, {true, 99, -1, 0},
    };
    for (const auto& c : cases) {
        int cursor = c.cursor_in;
        EXPECT_EQ(next_selected_index(sel, c.with_cursor ? &cursor : nullptr), c.result) << c.cursor_in;
        if (c.with_cursor) {
            EXPECT_EQ(cursor, c.cursor_out) << c.cursor_in;
        }
    }
    // Walking with the cursor visits every selected item once.
    std::vector<int> seen;
    int cursor = 0;
    // Has to stop at the first -1: the cursor is 0 again by then, and going on would repeat the
    // items.
    for (int i; (i = next_selected_index(sel, &cursor)) != -1;) seen.push_back(i);
    EXPECT_EQ(seen, (std::vector<int>{1, 3}));
}

TEST(ListViewControls, ColumnsItemsAndSelection) {
    QTreeWidget view;
    insert_list_view_column(&view, 0, "Name", 120);
    insert_list_view_column(&view, 1, "Size", 40);
    // Goes in at 1 and pushes "Size" to column 2.
    insert_list_view_column(&view, 1, "Kind", 50);
    ASSERT_EQ(view.columnCount(), 3);
    EXPECT_EQ(view.headerItem()->text(1), "Kind");
    EXPECT_EQ(insert_list_view_item(&view, -1, "b", -1, 0), 0);
    EXPECT_EQ(insert_list_view_item(&view, 0, "a", 3, 0), 0);
    // There are two items, so 9 is past the end and the item is appended at 2.
    EXPECT_EQ(insert_list_view_item(&view, 9, "c", -1, 0), 2);
    EXPECT_EQ(view.topLevelItem(0)->text(0), "a");
    EXPECT_EQ(view.topLevelItem(2)->text(0), "c");
    // 5 & 3 is 1, the report view.
    set_list_view_style(&view, 5, false);  // view bits only: report
    EXPECT_EQ(list_view_style(&view), 1);
    EXPECT_FALSE(view.isHeaderHidden());
    EXPECT_EQ(view.selectionMode(), QAbstractItemView::SingleSelection);
    set_list_view_style(&view, 3, true);
    EXPECT_TRUE(view.isHeaderHidden());
    EXPECT_EQ(view.selectionMode(), QAbstractItemView::ExtendedSelection);
    // Selected in the order 2, 0, but the walk below returns them in item order.
    select_list_view_item(&view, 2);
    select_list_view_item(&view, 0);
    int cursor = 0;
    EXPECT_EQ(next_selected_list_view_item(&view, &cursor), 0);
    EXPECT_EQ(next_selected_list_view_item(&view, &cursor), 2);
    EXPECT_EQ(next_selected_list_view_item(&view, &cursor), -1);
}

TEST(DialogControls, TextAndStateWrappers) {
    QLineEdit edit;
    QWidget plain;
    set_window_text(&edit, "12");
    set_window_text(&plain, "Title");
    EXPECT_EQ(edit.text(), "12");
    EXPECT_EQ(plain.windowTitle(), "Title");
    disable_window(&edit);
    EXPECT_FALSE(edit.isEnabled());
    enable_window(&edit);
    EXPECT_TRUE(edit.isEnabled());
    show_window(&plain);
    EXPECT_TRUE(plain.isVisible());
    hide_window(&plain);
    EXPECT_FALSE(plain.isVisible());
    // A null widget is ignored; the test passes by not crashing.
    set_window_text(nullptr, "x");
}

/*
 * Tests the pop-up menu from its record table to the result of a pick. The menus really open:
 * since track blocks in the menu's own event loop, answer_later queues a key press beforehand that
 * picks an item or cancels. Other tests check the lookup by id and the cases in which no menu may
 * appear.
 */
#include "PopupMenu.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The fifth record, of kind 0, ends the table; the one after it is there to show that it is not
// read.
const PopupMenuRecord kMenu[] = {
    {1, 10, "Cut", 0}, {2, 11, "Copy", 0}, {4, 0, nullptr, 0}, {3, 12, "Paste", 7}, {0, 0, nullptr, 0},
    {1, 99, "After the end", 0},
};

// Separators become "-", so one comparison checks both order and kind.
std::vector<QString> texts(const QMenu* menu) {
    std::vector<QString> out;
    for (QAction* a : menu->actions()) out.push_back(a->isSeparator() ? QString("-") : a->text());
    return out;
}

// While exec runs: picks the item of an id in the open pop-up with Return, or cancels with Escape.
void answer_later(PopupMenu& menu, int id) {
    // Must be queued before track is called; the timer fires once exec is running its loop.
    QTimer::singleShot(0, [&menu, id] {
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_EQ(popup, menu.menu());
        // Return picks the active item, so it is set first. Id 0 means cancel.
        if (id != 0) menu.menu()->setActiveAction(menu.action_for(id));
        QKeyEvent press(QEvent::KeyPress, id != 0 ? Qt::Key_Return : Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(popup, &press);
    });
}

}  // namespace

TEST(PopupMenu, BuiltFromTheDescriptionUpToTheFirstOtherKind) {
    PopupMenu menu(kMenu);
    ASSERT_TRUE(menu.create());
    EXPECT_EQ(texts(menu.menu()), (std::vector<QString>{"Cut", "Copy", "-", "Paste"}));
    EXPECT_EQ(menu.action_for(99), nullptr);
    EXPECT_FALSE(menu.building());

    // The very first record ends the table, and the menu is still created, just empty.
    const PopupMenuRecord empty[] = {{0, 1, "never", 0}};
    PopupMenu none(empty);
    ASSERT_TRUE(none.create());
    EXPECT_TRUE(none.menu()->actions().isEmpty());
}

TEST(PopupMenu, ItemsAreGreyedAndRenamedById) {
    PopupMenu menu(kMenu);
    menu.create();
    EXPECT_TRUE(menu.enable_item(11, false));
    EXPECT_FALSE(menu.action_for(11)->isEnabled());
    EXPECT_TRUE(menu.set_item_text(12, "Paste Here"));
    EXPECT_EQ(menu.action_for(12)->text(), "Paste Here");
    // Missing data reads as 0, so this checks that the lookup skips separators.
    EXPECT_FALSE(menu.enable_item(0, false));  // the separator has no id
    EXPECT_FALSE(menu.set_item_text(55, "x"));
    // False although item 10 exists: this menu does not set check marks by id.
    EXPECT_FALSE(menu.check_item(10, true));
    menu.add_item("Later", 13);  // appended whatever the position
    // Position 0 is ignored, so the item lands behind "Later".
    menu.insert_item("First?", 14, 0);
    EXPECT_EQ(texts(menu.menu()).back(), "First?");
}

TEST(PopupMenu, TrackReportsThePickedItemToDone) {
    PopupMenu menu(kMenu);
    menu.create();
    QWidget window;
    int context = 5;
    struct Seen {
        // The starting values differ from what a pick of item 12 reports, so a done that was not
        // called would show.
        int id = -1;
        bool checked = true;
        void* context = nullptr;
    } seen;
    // Runs in each track before the menu opens, so item 11 is shown checked every time.
    auto prepare = [](PopupMenu_PBC* m, void*) {
        QAction* copy = static_cast<PopupMenu*>(m)->action_for(11);
        copy->setCheckable(true);
        copy->setChecked(true);
        return true;
    };
    auto done = [&seen](int id, bool checked, PopupMenu_PBC*, void* ctx) {
        seen = {id, checked, ctx};
        return 42;
    };
    // Item 12 is not checkable, so done gets false even though item 11 is checked.
    answer_later(menu, 12);
    EXPECT_EQ(menu.track(&window, 20, 30, &context, prepare, done), 42);
    EXPECT_EQ(seen.id, 12);
    EXPECT_FALSE(seen.checked);
    EXPECT_EQ(seen.context, &context);

    // Return toggles item 11 to unchecked inside the menu; track puts the mark back and reports
    // the state that was shown.
    answer_later(menu, 11);
    EXPECT_EQ(menu.track(&window, 20, 30, &context, prepare, done), 42);
    EXPECT_EQ(seen.id, 11);
    EXPECT_TRUE(seen.checked);
    EXPECT_TRUE(menu.action_for(11)->isChecked());  // picking does not toggle it

    // Reset so that an id still at -1 proves that done was not called.
    seen = {};
    answer_later(menu, 0);  // cancelled
    EXPECT_EQ(menu.track(&window, 20, 30, &context, prepare, done), 0);
    EXPECT_EQ(seen.id, -1);
}

// No answer is queued here: a menu that opened by mistake would block the test in exec.
TEST(PopupMenu, NotShownWithoutAWindowOrAWillingPrepare) {
    PopupMenu menu(kMenu);
    menu.create();
    QWidget window;
    int dones = 0;
    // Counts its calls and would return a number above 0, so both the results and the counter show
    // whether it ran.
    auto done = [&dones](int, bool, PopupMenu_PBC*, void*) { return ++dones; };
    auto refuse = [](PopupMenu_PBC*, void*) { return false; };
    auto accept = [](PopupMenu_PBC*, void*) { return true; };
    EXPECT_EQ(menu.track(&window, 0, 0, nullptr, refuse, done), 0);
    EXPECT_EQ(menu.track(nullptr, 0, 0, nullptr, accept, done), 0);
    // Here prepare is empty, and without one the menu is not shown.
    EXPECT_EQ(menu.track(&window, 0, 0, nullptr, nullptr, done), 0);
    EXPECT_EQ(dones, 0);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

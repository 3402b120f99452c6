// The Qt services of the platform layer, on the offscreen platform.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QEvent>
#include <QFontInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QComboBox>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "DialogTemplate.h"
#include "WidgetClasses.h"
#include "FakeDialogRunner.h"
#include "PlatformApp.h"
#include "QtApplication.h"
#include "QtKeyboardState.h"
#include "QtMdiHost.h"
#include "QtMenuModel.h"
#include "QtTestEnv.h"
#include "QtWindowPrimitives.h"
#include "ShellOpener.h"

// The kind is worked out from the type number alone. The numbers are ints because
// command_event_type() is a function's result and not a QEvent constant. Input, moves, commands
// and socket activity are triggers, painting is apart, and timers and deferred calls are neither.
TEST(PumpClassification, EventTypes) {
    struct Case {
        int type;
        PumpEventKind kind;
    } cases[] = {
        {QEvent::MouseButtonPress, PumpEventKind::kTrigger}, {QEvent::MouseMove, PumpEventKind::kTrigger},
        {QEvent::MouseButtonDblClick, PumpEventKind::kTrigger}, {QEvent::Wheel, PumpEventKind::kTrigger},
        {QEvent::KeyPress, PumpEventKind::kTrigger},         {QEvent::KeyRelease, PumpEventKind::kTrigger},
        {QEvent::Move, PumpEventKind::kTrigger},             {QEvent::Resize, PumpEventKind::kTrigger},
        {command_event_type(), PumpEventKind::kTrigger},     {QEvent::SockAct, PumpEventKind::kTrigger},
        {QEvent::Paint, PumpEventKind::kPaint},              {QEvent::UpdateRequest, PumpEventKind::kPaint},
        {QEvent::Timer, PumpEventKind::kOther},              {QEvent::DeferredDelete, PumpEventKind::kOther},
        {QEvent::MetaCall, PumpEventKind::kOther},
    };
    for (const Case& c : cases) EXPECT_EQ(classify_event_type(c.type), c.kind) << c.type;
}

// Counts what the pump listener is told.
struct CountingListener : PumpListener {
    // open goes up before a dispatch and down after it, so 0 at the end means that the calls came
    // in pairs, nested ones included.
    int triggers = 0, paints = 0, others = 0, idles = 0, open = 0;
    void before_dispatch(PumpEventKind) override { ++open; }
    void after_dispatch(PumpEventKind k) override {
        --open;
        (k == PumpEventKind::kTrigger ? triggers : k == PumpEventKind::kPaint ? paints : others)++;
    }
    void idle() override { ++idles; }
};

TEST(QtApplicationPump, SentEventsAreClassifiedOnceAndIdleIsReported) {
    CountingListener l;
    test_app().set_pump_listener(&l);
    QWidget parent;
    auto* child = new QLabel("x", &parent);
    // A key event ignored by the child propagates to the parent: one dispatch.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(child, &key);
    EXPECT_EQ(l.triggers, 1);
    // The posted function sets ran by reference, so the loop has to run before this scope ends.
    bool ran = false;
    test_app().post_to_ui([&] { ran = true; });
    pump_events_for(50);
    // The listener is on the stack and the application outlives it, so it is taken off before the
    // case returns.
    test_app().set_pump_listener(nullptr);
    EXPECT_TRUE(ran);
    // One trigger came from the key and at least one from the hand-over. The count is a lower
    // bound, as the loop may dispatch other events too.
    EXPECT_GE(l.triggers, 2);  // the hand-over arrives as a trigger
    EXPECT_GE(l.idles, 1);
    EXPECT_EQ(l.open, 0);
}

TEST(QtTestSetUp, OffscreenWithThePinnedFont) {
    test_app();
    EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
    // QFontInfo tells the font Qt really found, where QFont would only repeat the name asked for.
    // This fails if the font is not installed.
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), "Liberation Sans");
    EXPECT_EQ(QApplication::font().pointSize(), 8);
    QWidget w;
    EXPECT_EQ(w.logicalDpiY(), 96);
}

TEST(ShellUrl, OnlyLocalFilesAndCheckedUrls) {
    EXPECT_EQ(url_for_shell("/tmp/a b.html"), QUrl::fromLocalFile("/tmp/a b.html"));
    EXPECT_EQ(url_for_shell("file:/opt/kaldra/manual/Intro.html").toLocalFile(), "/opt/kaldra/manual/Intro.html");
    EXPECT_EQ(url_for_shell("https://example.org/cgi?app=Kaldra&action=a%20b").host(), "example.org");
    EXPECT_TRUE(url_for_shell("http://example.org/x").isValid());
    EXPECT_TRUE(url_for_shell("relative/movie.avi").isLocalFile());
    // Refused: nothing that a desktop could run or that names no file or host.
    for (const char* bad : {"", "javascript:alert(1)", "smb://host/share", "http:///nohost", "file:", "shell:cmd",
                            "https://exa mple.org/"})
        EXPECT_FALSE(url_for_shell(bad).isValid()) << bad;
}

TEST(DialogTemplates, ItemsPlacedByTheDialogUnitRule) {
    // The expected numbers are 1.5 pixels a unit across and 1.625 down, fractions dropped: 8 gives
    // 12, 50 gives 75, 16 gives 26, and 14 gives 22.75, so 22.
    EXPECT_EQ(dialog_units_to_pixels(8, 16, 50, 14), QRect(12, 26, 75, 22));
    DialogTemplate t{7, "Sample", 100, 40,
                     {{1, DialogItemKind::kDefaultButton, "OK", 4, 4, 40, 14, 0},
                      {2, DialogItemKind::kButton, "Cancel", 50, 4, 40, 14, 0},
                      {1001, DialogItemKind::kListBox, nullptr, 4, 20, 90, 16, 0}}};
    RealisedDialog d(t);
    EXPECT_EQ(d.windowTitle(), "Sample");
    // The dialog's own size follows the same rule: 100 by 1.5 is 150 and 40 by 1.625 is 65.
    EXPECT_EQ(d.size(), QSize(150, 65));
    ASSERT_NE(d.item_as<QPushButton>(2), nullptr);
    EXPECT_EQ(d.item(2)->geometry(), dialog_units_to_pixels(50, 4, 40, 14));
    EXPECT_TRUE(d.item_as<QPushButton>(1)->isDefault());
    EXPECT_EQ(d.item(99), nullptr);
    // open() returns at once, so the case can click by itself. A button without an action ends the
    // dialog with its own id as the result.
    d.open();
    d.item_as<QPushButton>(2)->click();
    EXPECT_EQ(d.result(), 2);
    // Opened again because the Cancel click ended it.
    d.open();
    auto* list = d.item_as<QListWidget>(1001);
    list->addItem("one");
    // The signal is emitted by hand, with no mouse involved. A double click on a row counts as OK.
    emit list->itemDoubleClicked(list->item(0));
    EXPECT_EQ(d.result(), dialog_results::kOK);
}

// A drop-down list, and controls named by window class: a registered class
// gives its widget, an unknown one an empty place of the item's size.
TEST(DialogTemplates, DropDownListsAndClassNamedControls) {
    // The table of classes lasts as long as the process, so the static registers the name once
    // even if the case is repeated.
    static const bool registered = register_widget_class(
        QStringLiteral("TestEditHWND"), [](QWidget* parent) -> QWidget* { return new QLineEdit(parent); });
    ASSERT_TRUE(registered);
    DialogTemplate t{8, "Classes", 100, 40,
                     {{10, DialogItemKind::kDropDownList, "ignored", 4, 4, 60, 12, 0},
                      {11, DialogItemKind::kClassControl, "TestEditHWND", 4, 18, 60, 12, 0},
                      {12, DialogItemKind::kClassControl, "NoSuchClassHWND", 4, 30, 60, 8, 0}}};
    RealisedDialog d(t);
    ASSERT_NE(d.item_as<QComboBox>(10), nullptr);
    // The template's text is not taken as an entry: the list starts empty.
    EXPECT_EQ(d.item_as<QComboBox>(10)->count(), 0);
    ASSERT_NE(d.item_as<QLineEdit>(11), nullptr);
    EXPECT_EQ(d.item(11)->geometry(), dialog_units_to_pixels(4, 18, 60, 12));
    ASSERT_NE(d.item(12), nullptr);
    EXPECT_EQ(d.item(12)->geometry(), dialog_units_to_pixels(4, 30, 60, 8));
}

// What window code reads and sets by item id, and what other ids answer.
TEST(DialogTemplates, ItemsGetAndSetById) {
    // kNone is in no row of the template and serves as the id of an item that does not exist.
    enum { kCheck = 10, kEdit, kStatic, kList, kMessage, kGroup, kNone = 99 };
    DialogTemplate t{8, "Values", 200, 120,
                     {{1, DialogItemKind::kButton, "OK", 4, 4, 40, 14, 0},
                      {kCheck, DialogItemKind::kCheckBox, "Mute", 4, 20, 60, 10, 0},
                      {kEdit, DialogItemKind::kEdit, "", 4, 32, 80, 12, 0},
                      {kStatic, DialogItemKind::kStatic, "Name", 90, 32, 40, 10, 0},
                      {kList, DialogItemKind::kListBox, nullptr, 4, 46, 90, 40, 0},
                      {kMessage, DialogItemKind::kMessageEdit, "", 100, 46, 90, 40, 0},
                      {kGroup, DialogItemKind::kGroupBox, "Frame", 2, 90, 190, 28, 0}}};
    RealisedDialog d(t);

    // The states in set are applied in order, then reads is what check() must answer.
    struct Check { int id; std::vector<TickState> set; TickState reads; };
    // TickState::kNone has two parts here. As an answer it means that the item has no tick, as for
    // the edit or an unknown id; as a value to set it changes nothing, so the fourth row stays
    // ticked.
    const Check checks[] = {
        {kCheck, {}, TickState::kUnticked},
        {kCheck, {TickState::kIndeterminate}, TickState::kIndeterminate},
        {kCheck, {TickState::kIndeterminate, TickState::kTicked}, TickState::kTicked},
        {kCheck, {TickState::kTicked, TickState::kNone}, TickState::kTicked},
        {kEdit, {TickState::kTicked}, TickState::kNone},
        {kNone, {TickState::kTicked}, TickState::kNone},
    };
    for (const Check& c : checks) {
        // Rows share one dialog, so the box is unticked first. The first row sets nothing and
        // reads just this.
        d.set_check(kCheck, TickState::kUnticked);
        for (TickState s : c.set) d.set_check(c.id, s);
        EXPECT_EQ(d.check(c.id), c.reads) << c.id << " after " << c.set.size();
    }
    // Read from the widget this time, so that a set and a get which agree only with each other
    // would not pass.
    d.set_check(kCheck, TickState::kIndeterminate);
    EXPECT_EQ(d.item_as<QCheckBox>(kCheck)->checkState(), Qt::PartiallyChecked);

    struct Text { int id; const char* set; const char* reads; };
    // The bytes \xc3\xa9 are one accented letter in UTF-8 and must come back unchanged. A list and
    // an unknown id ignore the text and read as empty.
    const Text texts[] = {
        {kEdit, "typed \xc3\xa9", "typed \xc3\xa9"}, {kStatic, "Title", "Title"}, {1, "Done", "Done"},
        {kCheck, "Muted", "Muted"}, {kMessage, "one\ntwo", "one\ntwo"}, {kGroup, "Options", "Options"},
        {kList, "x", ""}, {kNone, "x", ""},
    };
    for (const Text& c : texts) {
        d.set_item_text(c.id, c.set);
        EXPECT_EQ(d.item_text(c.id), c.reads) << c.id;
    }
    // Text changed in the widget itself must be seen, so item_text() cannot answer from what was
    // last set.
    d.item_as<QLineEdit>(kEdit)->setText("by hand");
    EXPECT_EQ(d.item_text(kEdit), "by hand");

    EXPECT_EQ(d.list_cursor(kList), -1);
    for (const char* s : {"a", "b", "c"}) d.list_add(kList, s);
    // Adding to an item that is not a list does nothing; the last check of this case sees that the
    // edit kept its text.
    d.list_add(kEdit, "not a list");
    struct Cursor { int id, set, reads; };
    // The order matters: the list has rows 0 to 2, and setting 3 after 0 must read -1, which shows
    // that a row out of range clears the cursor and does not leave it at 0.
    const Cursor cursors[] = {{kList, 2, 2}, {kList, 0, 0}, {kList, 3, -1}, {kList, -1, -1}, {kEdit, 1, -1}, {kNone, 1, -1}};
    for (const Cursor& c : cursors) {
        d.set_list_cursor(c.id, c.set);
        EXPECT_EQ(d.list_cursor(c.id), c.reads) << c.id << " " << c.set;
    }
    EXPECT_EQ(d.item_as<QListWidget>(kList)->count(), 3);
    EXPECT_EQ(d.item_text(kEdit), "by hand");
}

// What window code asks of items beyond their values: actions in place of
// ending the dialog, toggle buttons, showing, focus, typing limits, pictures.
TEST(DialogTemplates, ItemsActShowFocusAndLimitById) {
    enum { kPlain = 10, kActing, kToggle, kCheck, kEdit, kStatic, kNone = 99 };
    DialogTemplate t{9, "Acts", 200, 120,
                     {{dialog_results::kOK, DialogItemKind::kDefaultButton, "OK", 4, 4, 40, 14, 0},
                      {kPlain, DialogItemKind::kButton, "Plain", 50, 4, 40, 14, 0},
                      {kActing, DialogItemKind::kButton, "Acting", 96, 4, 40, 14, 0},
                      {kToggle, DialogItemKind::kButton, "", 142, 4, 26, 22, dialog_item_flags::kToggle},
                      {kCheck, DialogItemKind::kCheckBox, "Loop", 4, 30, 60, 10, 0},
                      {kEdit, DialogItemKind::kEdit, "", 4, 44, 80, 12, 0},
                      {kStatic, DialogItemKind::kStatic, "Name", 90, 44, 40, 10, 0}}};
    RealisedDialog d(t);
    std::vector<int> ran;
    // id is captured by value so that each action records its own item. Setting an action on an
    // unknown id must be harmless.
    for (int id : {kActing, kCheck, kEdit, kStatic, kNone}) d.set_item_action(id, [&ran, id] { ran.push_back(id); });
    d.set_item_action(kToggle, [&ran] { ran.push_back(-1); });
    d.set_item_action(kToggle, [&ran] { ran.push_back(kToggle); });  // replaces the first

    // A click through the scripted runner: what ran, the result it left, and
    // the check state after.
    FakeDialogRunner runner;
    ScopedDialogRunner scoped(&runner);
    struct Click { int id; std::vector<int> ran; int result; TickState after; };
    // A plain button ends the dialog with its id. An item with an action runs that instead and
    // leaves the result at 0. The two kToggle rows depend on each other: the first click ticks,
    // the second unticks.
    const Click clicks[] = {
        {kPlain, {}, kPlain, TickState::kNone},
        {kActing, {kActing}, 0, TickState::kNone},
        {kToggle, {kToggle}, 0, TickState::kTicked},
        {kToggle, {kToggle}, 0, TickState::kUnticked},
        {kCheck, {kCheck}, 0, TickState::kTicked},
    };
    for (const Click& c : clicks) {
        ran.clear();
        // The script holds c by reference, which is enough because run_modal() calls it within the
        // same turn of the loop.
        runner.script = [&c](RealisedDialog& dialog) {
            dialog.open();
            // With the result at 0 just before the click, a 0 afterwards means that the click did
            // not end the dialog.
            dialog.setResult(0);
            // QAbstractButton is the common base of push buttons and check boxes, so one script
            // clicks both.
            dialog.item_as<QAbstractButton>(c.id)->click();
            return dialog.result();
        };
        EXPECT_EQ(dialog_runner().run_modal(d), c.result) << c.id;
        EXPECT_EQ(ran, c.ran) << c.id;
        EXPECT_EQ(d.check(c.id), c.after) << c.id;
    }

    // Toggle buttons take two states only; other buttons none.
    struct Toggle { int id; std::vector<TickState> set; TickState reads; };
    // kIndeterminate after kTicked leaves the toggle ticked: the third state is ignored, not
    // rounded to one of the two.
    const Toggle toggles[] = {
        {kToggle, {TickState::kTicked}, TickState::kTicked},
        {kToggle, {TickState::kTicked, TickState::kIndeterminate}, TickState::kTicked},
        {kToggle, {TickState::kTicked, TickState::kUnticked}, TickState::kUnticked},
        {kPlain, {TickState::kTicked}, TickState::kNone},
    };
    for (const Toggle& c : toggles) {
        // The toggle is reset for each row, since rows share the dialog and the clicks above
        // changed it too.
        d.set_check(kToggle, TickState::kUnticked);
        for (TickState s : c.set) d.set_check(c.id, s);
        EXPECT_EQ(d.check(c.id), c.reads) << c.id << " after " << c.set.size();
    }
    // Trying to tick the plain button must not have made it checkable.
    EXPECT_FALSE(d.item_as<QPushButton>(kPlain)->isCheckable());

    // Qt counts a widget in a hidden window as not visible, so the dialog is shown before single
    // items are hidden and shown.
    d.show();
    struct Shown { int id; bool set, reads; };
    const Shown shown[] = {{kPlain, false, false}, {kPlain, true, true}, {kEdit, false, false}, {kNone, true, false}};
    for (const Shown& c : shown) {
        d.show_item(c.id, c.set);
        EXPECT_EQ(d.item_shown(c.id), c.reads) << c.id << " " << c.set;
    }
    // The table left the edit hidden, and a hidden widget cannot take the focus in the rows below.
    d.show_item(kEdit, true);

    d.set_item_text(kEdit, "frames");
    struct Focus { int id; bool select_all; QWidget* focused; QString selected; };
    // The last row asks for an unknown id and expects the focus to stay on kActing, where the row
    // before put it, so the rows must keep this order.
    const Focus focuses[] = {{kEdit, false, d.item(kEdit), ""}, {kEdit, true, d.item(kEdit), "frames"},
                             {kActing, false, d.item(kActing), ""}, {kNone, true, d.item(kActing), ""}};
    for (const Focus& c : focuses) {
        // Clears the selection left by the row before, so that selected text can only come from
        // this call.
        d.item_as<QLineEdit>(kEdit)->deselect();
        d.focus_item(c.id, c.select_all);
        // focusWidget() is the dialog's own record of its focused child, which holds even if the
        // window is not the active one.
        EXPECT_EQ(d.focusWidget(), c.focused) << c.id;
        EXPECT_EQ(d.item_as<QLineEdit>(kEdit)->selectedText(), c.selected) << c.id;
    }

    // What typing leaves in a limited edit.
    struct Limit { const char* pattern; const char* typed; const char* reads; };
    // A key that would break the pattern is dropped and typing goes on. In "-12a34" the a goes, 3
    // makes three digits and 4 would be a fourth, leaving "-123". For integers the last nine of
    // the long run is dropped. A pattern that does not compile sets no limit: "a(1" is kept whole.
    const Limit limits[] = {
        {"-?[0-9]{0,3}", "-12a34", "-123"}, {"-?[0-9]{0,3}", "1-2", "12"}, {nullptr, "-4x2", "-42"},
        {nullptr, "99999999999", "9999999999"}, {"", "free text", "free text"}, {"([0-9", "a(1", "a(1"},
    };
    for (const Limit& c : limits) {
        d.set_item_text(kEdit, "");
        // Null picks the integer limit and an empty pattern takes the validator off. The row with
        // the broken pattern comes after that one, so no earlier limit is left to affect it.
        if (c.pattern == nullptr) d.set_edit_integers(kEdit);
        else if (*c.pattern) d.set_edit_pattern(kEdit, c.pattern);
        else d.item_as<QLineEdit>(kEdit)->setValidator(nullptr);
        // Keys are sent one at a time because a validator holds back typing, not text set by code.
        QTest::keyClicks(d.item(kEdit), c.typed);
        EXPECT_EQ(d.item_text(kEdit), c.reads) << (c.pattern ? c.pattern : "integers") << " " << c.typed;
    }
    // Neither id names an edit. There is nothing to check afterwards: the calls only have to
    // return.
    d.set_edit_pattern(kStatic, "[0-9]*");
    d.set_edit_integers(kNone);

    QPixmap picture(24, 20);
    // A new QPixmap has undefined contents until it is filled.
    picture.fill(Qt::red);
    d.set_item_picture(kToggle, picture);
    d.set_item_picture(kStatic, picture);
    // The icon size follows the picture, so that it is not scaled down to the style's usual icon
    // size.
    EXPECT_EQ(d.item_as<QPushButton>(kToggle)->iconSize(), QSize(24, 20));
    EXPECT_FALSE(d.item_as<QPushButton>(kToggle)->icon().isNull());
    // A picture given to a static text leaves its text as it was.
    EXPECT_EQ(d.item_text(kStatic), "Name");
}

// Static texts laid out as their flags ask.
TEST(DialogTemplates, StaticFlagsAlignWrapAndFrame) {
    using namespace dialog_item_flags;
    struct Case { int flags; Qt::Alignment align; bool wraps; QFrame::Shape frame; };
    // Wrapping also moves the text to the top, where unwrapped text is centred vertically. Flags
    // combine, and a frame does not alter the alignment.
    const Case cases[] = {
        {0, Qt::AlignLeft | Qt::AlignVCenter, false, QFrame::NoFrame},
        {kCentred, Qt::AlignCenter, false, QFrame::NoFrame},
        {kRightAligned, Qt::AlignRight | Qt::AlignVCenter, false, QFrame::NoFrame},
        {kWrapped, Qt::AlignLeft | Qt::AlignTop, true, QFrame::NoFrame},
        {kWrapped | kFramed, Qt::AlignLeft | Qt::AlignTop, true, QFrame::Box},
    };
    for (const Case& c : cases) {
        // Each row needs its own dialog, as the flags are part of the template it is built from.
        DialogTemplate t{10, "Flags", 100, 40, {{5, DialogItemKind::kStatic, "Text", 4, 4, 60, 20, c.flags}}};
        RealisedDialog d(t);
        auto* l = d.item_as<QLabel>(5);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->alignment(), c.align) << c.flags;
        EXPECT_EQ(l->wordWrap(), c.wraps) << c.flags;
        EXPECT_EQ(l->frameShape(), c.frame) << c.flags;
    }
}

TEST(QtKeyboard, AltSidesAndHeldLocksFromScanCodes) {
    // Checked first because the keyboard state depends on the application object that is running.
    ASSERT_EQ(QtApplication::running(), &test_app());
    QtKeyboardState kb;
    EXPECT_EQ(test_app().event_observer(), &kb);  // the observer, not a filter
    QWidget w;
    using namespace held_keys;
    // held is the whole set of keys down after the step, so each row builds on the ones before.
    // Both Alt keys send Key_Alt and only the scan code tells them apart: letting go of the left
    // one must leave kRightAlt. AltGr counts as the right Alt by its key code, even with scan code
    // 0.
    struct Step {
        bool press;
        int key;
        unsigned scan;
        int held;
    } steps[] = {
        {true, Qt::Key_Alt, QtKeyboardState::kLeftAltScanCode, kLeftAlt},
        {true, Qt::Key_Alt, QtKeyboardState::kRightAltScanCode, kLeftAlt | kRightAlt},
        {false, Qt::Key_Alt, QtKeyboardState::kLeftAltScanCode, kRightAlt},
        {false, Qt::Key_Alt, QtKeyboardState::kRightAltScanCode, 0},
        {true, Qt::Key_AltGr, 0, kRightAlt},
        {false, Qt::Key_AltGr, 0, 0},
        {true, Qt::Key_CapsLock, 66, kCapsLock},
        {true, Qt::Key_ScrollLock, 78, kCapsLock | kScrollLock},
        {false, Qt::Key_CapsLock, 66, kScrollLock},
        {false, Qt::Key_ScrollLock, 78, 0},
        {true, Qt::Key_NumLock, 77, kNumLock},
        {false, Qt::Key_NumLock, 77, 0},
        {true, Qt::Key_Shift, 50, kShift},
        {false, Qt::Key_Shift, 50, 0},
    };
    for (const Step& s : steps) {
        QtKeyboardState::send_key(&w, s.press, s.key, s.scan);
        EXPECT_EQ(kb.held(), s.held) << s.key << (s.press ? " down" : " up");
    }
    // One press and release of each lock turned it on.
    EXPECT_TRUE(kb.caps_lock_on());
    EXPECT_TRUE(kb.num_lock_on());
    // No Control key is pressed here: kControl comes from the modifiers that the event carries.
    // The text is the control character and not a letter, so A must be known by its key code.
    QtKeyboardState::send_key(&w, true, Qt::Key_A, 38, Qt::ControlModifier, "\x01");
    EXPECT_EQ(kb.held(), kControl);
    // Letters are held from their press to their release, beside the modifiers;
    // leaving the application forgets them.
    QtKeyboardState::send_key(&w, true, Qt::Key_B, 56, 0, "b");
    QtKeyboardState::send_key(&w, true, Qt::Key_H, 43, 0, "h");
    EXPECT_TRUE(kb.key_held('B'));
    EXPECT_TRUE(kb.key_held('H'));
    EXPECT_TRUE(kb.key_held('A')) << "down with Control";
    // The release carries Control and the same control character, and must still clear A.
    QtKeyboardState::send_key(&w, false, Qt::Key_A, 38, Qt::ControlModifier, "\x01");
    EXPECT_FALSE(kb.key_held('A'));
    QtKeyboardState::send_key(&w, false, Qt::Key_B, 56, 0, "b");
    EXPECT_FALSE(kb.key_held('B'));
    EXPECT_TRUE(kb.key_held('H'));
    EXPECT_FALSE(kb.key_held('h')) << "only the upper-case codes";
    // Given straight to the observer. H is the letter still down at this point, so it shows
    // whether leaving clears the set.
    QEvent leave(QEvent::ApplicationDeactivate);
    kb.observe(&w, &leave);
    EXPECT_FALSE(kb.key_held('H'));
}

TEST(QtMenus, InsertRemoveRenameByIdentifier) {
    QMainWindow frame;
    // This action is made by Qt and not by the model, which shows that data alone is enough for an
    // item to have an id.
    frame.menuBar()->addMenu("&File")->addAction("&Open")->setData(57601);
    frame.menuBar()->addMenu("&Edit");
    QtMenuModel m(frame.menuBar());
    ASSERT_EQ(m.menu_count(), 2);
    EXPECT_EQ(m.menu_title(1), "&Edit");
    EXPECT_TRUE(m.insert_item(0, 0, 56000, "First", false));
    // Position 99 is past the end, so the separator goes last. The menu then reads 56000, 57601,
    // 56001, as checked below.
    EXPECT_TRUE(m.insert_item(0, 99, 56001, "", true));
    // There is no menu 5, so nothing is made and the count stays at 3.
    EXPECT_FALSE(m.insert_item(5, 0, 56002, "x", false));
    EXPECT_EQ(m.item_count(0), 3);
    EXPECT_EQ(m.item_id(0, 0), 56000);
    EXPECT_EQ(m.item_id(0, 1), 57601);
    EXPECT_EQ(m.item_id(0, 2), 56001);
    EXPECT_EQ(m.item_id(0, 3), -1);
    EXPECT_TRUE(m.rename_item(56000, "Renamed"));
    EXPECT_EQ(m.item_text(0, 0), "Renamed");
    m.set_enabled(56000, false);
    EXPECT_FALSE(m.is_enabled(56000));
    EXPECT_TRUE(m.remove_item(56000));
    // The first removal deleted the action, so the id is no longer found.
    EXPECT_FALSE(m.remove_item(56000));
    // Two items are left, 57601 and the separator. Cutting from position 1 takes the separator,
    // although its id was never looked up.
    m.truncate(0, 1);
    EXPECT_EQ(m.item_count(0), 1);
}

TEST(QtMdi, StackingOrderActivationAndTiling) {
    QMainWindow frame;
    auto* area = new QMdiArea;
    frame.setCentralWidget(area);
    // The halves checked below are worked out from the viewport, so the exact room that the frame
    // leaves does not matter.
    frame.resize(600, 400);
    frame.show();
    std::vector<QMdiSubWindow*> subs;
    for (const char* t : {"A", "B", "C"}) {
        QMdiSubWindow* s = area->addSubWindow(new QWidget);
        s->setWindowTitle(t);
        s->show();
        subs.push_back(s);
    }
    // Hides B, which must then be missing from the titles, the indexes and the tiling.
    subs[1]->hide();
    QtMdiHost host(area);
    // Front to back: C was shown last, so it comes first.
    EXPECT_EQ(host.visible_titles(), (std::vector<std::string>{"C", "A"}));
    // The index counts visible windows only. 1 is A, which is subs[0]; activating it brings it to
    // the front, as the titles then show.
    EXPECT_TRUE(host.activate_visible(1));
    EXPECT_EQ(area->activeSubWindow(), subs[0]);
    EXPECT_EQ(host.visible_titles().front(), "A");
    // Two windows are visible, so 2 is one past the last index.
    EXPECT_FALSE(host.activate_visible(2));
    host.tile_vertically();
    const QRect vp = area->viewport()->rect();
    // Two visible windows share the width, and A has the left half because it is in front.
    EXPECT_EQ(subs[0]->geometry(), QRect(0, 0, vp.width() / 2, vp.height()));
    host.tile_horizontally();
    // Stacked one above the other, C is second and starts halfway down.
    EXPECT_EQ(subs[2]->geometry().y(), vp.height() / 2);
    QtWindowPrimitives prim(subs[2]);
    // A subwindow is not a top-level window, so the rectangle is used as it is, with no frame
    // taken off, and reads back the same.
    prim.set_placement(WindowRect{10, 20, 200, 100});
    EXPECT_EQ(prim.placement(), (WindowRect{10, 20, 200, 100}));
    prim.set_title("Renamed");
    EXPECT_EQ(subs[2]->windowTitle(), "Renamed");
}

// Key and pointer translation into the toolkit's event records.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>

#include "GraphicEvent.h"
#include "GraphicKeyEvent.h"
#include "KeyboardState.h"
#include "QtEventRecords.h"

using namespace held_keys;

namespace {

// One row of the key table: a message after the previous rows' messages.
struct KeyCase {
    // Printed when a check fails, because all rows run through the same assertions.
    const char* what;
    KeyStroke::Message message;
    int key;
    int character;
    bool keypad, extended, was_down;
    // The modifier flags handed to translate() beside the stroke. The stroke itself carries none,
    // so a row must state them even when its key is a modifier.
    int held;
    // The first is what translate() returns, the second what it leaves in the record. They differ
    // when the key has no key code: Pause returns 5 but its record says 0, and a repeated Ctrl
    // does the same.
    int kind, record_kind, key_code, out_character;
    bool repeat;
};

}  // namespace

// The rows form one typing session and cannot be reordered freely, because translate() compares
// the held flags with those of the message before. "Shift alone" goes from 0 to kShift and expects
// 7, "Shift+a" keeps kShift and expects 5, and "Shift up" returns to 0 and expects 7 again. The
// last row changes the flags too, but expects 0 because its message is kOther.
TEST(KeyTranslation, Table) {
    // Several rows differ in one input to pin down a choice. The asterisk gives key code 14 on the
    // keypad and 211 off it, and 'a' and 'A' share key code 65 while keeping their own characters.
    // The character can also be replaced: Left comes in with 0 and leaves with 172, Backspace
    // comes in with 8 and leaves with 127.
    const KeyCase cases[] = {
        {"Shift alone", KeyStroke::kKeyDown, Qt::Key_Shift, 0, false, false, false, kShift, 7, 7, -1, 0, false},
        {"Shift+a", KeyStroke::kKeyDown, Qt::Key_A, 'A', false, false, false, kShift, 5, 5, 65, 'A', false},
        {"a held", KeyStroke::kKeyDown, Qt::Key_A, 'A', false, false, true, kShift, 5, 5, 65, 'A', true},
        {"a up", KeyStroke::kKeyUp, Qt::Key_A, 'A', false, false, false, kShift, 6, 6, 65, 'A', false},
        {"Shift up", KeyStroke::kKeyUp, Qt::Key_Shift, 0, false, false, false, 0, 7, 7, -1, 0, false},
        {"a", KeyStroke::kKeyDown, Qt::Key_A, 'a', false, false, false, 0, 5, 5, 65, 'a', false},
        {"F5", KeyStroke::kKeyDown, Qt::Key_F5, 0, false, false, false, 0, 5, 5, 105, 0, false},
        {"F12", KeyStroke::kKeyDown, Qt::Key_F12, 0, false, false, false, 0, 5, 5, 112, 0, false},
        {"pad *", KeyStroke::kKeyDown, Qt::Key_Asterisk, '*', true, false, false, 0, 5, 5, 14, '*', false},
        {"pad -", KeyStroke::kKeyDown, Qt::Key_Minus, '-', true, false, false, 0, 5, 5, 209, '-', false},
        {"pad /", KeyStroke::kKeyDown, Qt::Key_Slash, '/', true, true, false, 0, 5, 5, 15, '/', false},
        {"pad 7", KeyStroke::kKeyDown, Qt::Key_7, '7', true, false, false, 0, 5, 5, '7', '7', false},
        {"Left", KeyStroke::kKeyDown, Qt::Key_Left, 0, false, true, false, 0, 5, 5, 20, 172, false},
        {"Delete", KeyStroke::kKeyDown, Qt::Key_Delete, 127, false, true, false, 0, 5, 5, 60, 127, false},
        {"Backspace", KeyStroke::kKeyDown, Qt::Key_Backspace, 8, false, false, false, 0, 5, 5, 61, 127, false},
        {"Enter", KeyStroke::kKeyDown, Qt::Key_Return, '\r', false, false, false, 0, 5, 5, 11, '\r', false},
        {"Tab", KeyStroke::kKeyDown, Qt::Key_Tab, '\t', false, false, false, 0, 5, 5, 63, '\t', false},
        {"[", KeyStroke::kKeyDown, Qt::Key_BracketLeft, '[', false, false, false, 0, 5, 5, 200, '[', false},
        {"= ", KeyStroke::kKeyDown, Qt::Key_Equal, '=', false, false, false, 0, 5, 5, 210, '=', false},
        {"unmapped", KeyStroke::kKeyDown, Qt::Key_Pause, 0, false, false, false, 0, 5, 0, -1, 0, false},
        {"Ctrl down", KeyStroke::kKeyDown, Qt::Key_Control, 0, false, false, false, kControl, 7, 7, -1, 0, false},
        {"Ctrl held", KeyStroke::kKeyDown, Qt::Key_Control, 0, false, false, true, kControl, 5, 0, -1, 0, true},
        {"Ctrl+pad 1", KeyStroke::kKeyDown, Qt::Key_1, 0, true, false, false, kControl, 5, 5, 1, 0, false},
        {"Shift+Ctrl", KeyStroke::kKeyDown, Qt::Key_Shift, 0, false, false, false, kControl | kShift, 7, 7, -1, 0,
         false},
        {"Shift+*", KeyStroke::kKeyDown, Qt::Key_Asterisk, '*', false, false, false, kControl | kShift, 5, 5, 211,
         '*', false},
        {"other message", KeyStroke::kOther, Qt::Key_A, 'a', false, false, false, 0, 0, 0, -1, 0, false},
    };
    // These flags outlive a single record, so another test may have left some behind. Were kShift
    // still set here, the first row would show no change and miss its expected 7.
    GraphicKeyEvent::last_flags() = 0;
    for (const KeyCase& c : cases) {
        // A new record for each row, so a value left by the previous row cannot pass for a result
        // of this one.
        GraphicKeyEvent e;
        // The fields are filled by position. The three flags at the end are all bool, so swapping
        // two of them would still compile.
        KeyStroke s{c.message, c.key, c.character, c.keypad, c.extended, c.was_down};
        EXPECT_EQ(e.translate(s, c.held), c.kind) << c.what;
        EXPECT_EQ(e.kind, c.record_kind) << c.what;
        if (c.message == KeyStroke::kOther) continue;
        EXPECT_EQ(e.key_code, c.key_code) << c.what;
        EXPECT_EQ(e.character, c.out_character) << c.what;
        EXPECT_EQ(e.repeat, c.repeat) << c.what;
        // The flags are expected in the record even when its kind is 0, as in the "Ctrl held" row,
        // which keeps kControl.
        EXPECT_EQ(e.modifiers, c.held) << c.what;
    }
    // A message that is not a key message leaves the last flags alone.
    EXPECT_EQ(GraphicKeyEvent::last_flags(), kControl | kShift);
}

// Covers the step before translate(): real Qt events go straight into key_stroke_from_qt(), with
// no widget or event loop needed.
TEST(KeyTranslation, FromQtKeyEvents) {
    struct Case {
        QKeyEvent event;
        KeyStroke::Message message;
        bool keypad, extended, was_down;
        int character;
    };
    // The two slash rows differ only in the keypad modifier, which alone makes that key extended.
    // Left and End show the opposite rule: Left off the keypad is extended, End on it is not. The
    // F4 release has Alt held, which selects the system message, and no text, which gives
    // character 0.
    const Case cases[] = {
        {QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"), KeyStroke::kKeyDown, false, false, false, 'a'},
        {QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a", true), KeyStroke::kKeyDown, false, false, true,
         'a'},
        {QKeyEvent(QEvent::KeyRelease, Qt::Key_F4, Qt::AltModifier), KeyStroke::kSysKeyUp, false, false, false, 0},
        {QKeyEvent(QEvent::KeyPress, Qt::Key_Slash, Qt::KeypadModifier, "/"), KeyStroke::kKeyDown, true, true, false,
         '/'},
        {QKeyEvent(QEvent::KeyPress, Qt::Key_Slash, Qt::NoModifier, "/"), KeyStroke::kKeyDown, false, false, false,
         '/'},
        {QKeyEvent(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier), KeyStroke::kKeyDown, false, true, false, 0},
        {QKeyEvent(QEvent::KeyPress, Qt::Key_End, Qt::KeypadModifier), KeyStroke::kKeyDown, true, false, false, 0},
    };
    for (const Case& c : cases) {
        const KeyStroke s = key_stroke_from_qt(c.event);
        // A failure prints the key number. Key_A and Key_Slash each occur in two rows, so the
        // compared values are needed to tell those rows apart.
        EXPECT_EQ(s.message, c.message) << c.event.key();
        EXPECT_EQ(s.key, c.event.key());
        EXPECT_EQ(s.keypad, c.keypad) << c.event.key();
        EXPECT_EQ(s.extended, c.extended) << c.event.key();
        EXPECT_EQ(s.was_down, c.was_down) << c.event.key();
        EXPECT_EQ(s.character, c.character) << c.event.key();
    }
}

// Checks set_from_mouse() with states written by hand, then the Qt side with one release event.
TEST(PointerTranslation, ButtonsModifiersAndWheel) {
    struct Case {
        // Filled by position: left, middle, right, shift, control, wheel delta.
        PointerState state;
        // The kind is both passed in and expected back; held is the keyboard's share of the
        // modifiers.
        int kind, held;
        int button, modifiers, wheel;
    };
    // Only one button is reported when several are down: left wins over middle in the second row,
    // middle over right in the third. The wheel row expects -240 back with its sign.
    const Case cases[] = {
        {{true, false, false, false, false, 0}, GraphicEvent::kButtonDown, 0, GraphicEvent::kLeft, 0, 0},
        {{true, true, false, false, false, 0}, GraphicEvent::kDrag, 0, GraphicEvent::kLeft, 0, 0},
        {{false, true, true, false, false, 0}, GraphicEvent::kButtonDown, 0, GraphicEvent::kMiddle, 0, 0},
        {{false, false, true, false, true, 0}, GraphicEvent::kButtonUp, kRightAlt, GraphicEvent::kRight,
         kControl | kRightAlt, 0},
        // Shift and Control come from the message only; the rest from the keyboard.
        {{false, false, false, true, false, 0}, GraphicEvent::kMove, kControl | kLeftAlt | kCapsLock, 0,
         kShift | kLeftAlt | kCapsLock, 0},
        {{false, false, false, false, false, -240}, GraphicEvent::kWheel, 0, 0, 0, -240},
    };
    for (const Case& c : cases) {
        GraphicEvent e;
        // Starts at 2 so that finding 1 later proves that the call sets the count.
        e.click_count = 2;
        e.set_from_mouse(c.state, Vector2(3, 4), c.kind, c.held);
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.button, c.button) << c.kind;
        EXPECT_EQ(e.modifiers, c.modifiers) << c.kind;
        EXPECT_EQ(e.wheel_delta, c.wheel) << c.kind;
        EXPECT_EQ(e.click_count, 1);
        EXPECT_EQ(e.position.x, 3);
    }
    // A release counts the released button as held.
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::MiddleButton, Qt::NoButton,
                   Qt::ShiftModifier);
    // The event names no button as still down, so middle can come only from the released button.
    const PointerState s = pointer_state_from_qt(up);
    EXPECT_TRUE(s.middle);
    EXPECT_TRUE(s.shift);
    EXPECT_FALSE(s.left);
}

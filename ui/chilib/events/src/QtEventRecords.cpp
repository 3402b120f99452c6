/*
 * Turns Qt key, mouse and wheel events into plain KeyStroke and PointerState records. Each
 * function fills a new record from the one event it is given and keeps nothing between calls.
 */
#include "QtEventRecords.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {

// The event's text without copying it (a copy costs two atomic operations on
// every key message): QKeyEvent keeps it in a protected member.
struct KeyEventText : QKeyEvent {
    // Protected access requires naming the member through the derived struct, but the resulting
    // pointer belongs to QKeyEvent, so it works on a plain event without a cast. The reference is
    // good only while the event lives.
    static const QString& of(const QKeyEvent& e) { return e.*(&KeyEventText::m_text); }
};

}  // namespace

KeyStroke key_stroke_from_qt(const QKeyEvent& e) {
    KeyStroke s;
    const Qt::KeyboardModifiers mods = e.modifiers();
    const bool alt = mods & Qt::AltModifier;
    s.message = e.type() == QEvent::KeyPress     ? (alt ? KeyStroke::kSysKeyDown : KeyStroke::kKeyDown)
                : e.type() == QEvent::KeyRelease ? (alt ? KeyStroke::kSysKeyUp : KeyStroke::kKeyUp)
                                                 : KeyStroke::kOther;
    s.key = e.key();
    // The first character as one byte.
    const QString& text = KeyEventText::of(e);
    const char16_t c = text.isEmpty() ? 0 : text.front().unicode();
    // Latin-1 passes unchanged (0xE9 stays 233), a wider unit such as 0x20AC becomes '?', and an
    // event without text gives 0.
    s.character = c < 256 ? c : '?';
    s.keypad = mods & Qt::KeypadModifier;
    switch (e.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Insert:
    // Navigation keys are extended off the keypad, slash and Enter on it.
    case Qt::Key_Delete: s.extended = !s.keypad; break;
    case Qt::Key_Slash:
    case Qt::Key_Enter: s.extended = s.keypad; break;
    default: break;
    }
    s.was_down = e.isAutoRepeat();
    return s;
}

PointerState pointer_state_from_qt(const QMouseEvent& e) {
    PointerState s;
    // On a release buttons() no longer holds the released button, so button() is added back.
    const Qt::MouseButtons b = e.buttons() | (e.type() == QEvent::MouseButtonRelease ? e.button() : Qt::NoButton);
    s.left = b & Qt::LeftButton;
    s.middle = b & Qt::MiddleButton;
    s.right = b & Qt::RightButton;
    s.shift = e.modifiers() & Qt::ShiftModifier;
    s.control = e.modifiers() & Qt::ControlModifier;
    return s;
}

PointerState pointer_state_from_qt(const QWheelEvent& e) {
    PointerState s;
    s.left = e.buttons() & Qt::LeftButton;
    s.middle = e.buttons() & Qt::MiddleButton;
    s.right = e.buttons() & Qt::RightButton;
    s.shift = e.modifiers() & Qt::ShiftModifier;
    s.control = e.modifiers() & Qt::ControlModifier;
    s.wheel_delta = e.angleDelta().y();
    return s;
}

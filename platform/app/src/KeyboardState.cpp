#include "KeyboardState.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "QtKeyboardState.h"

namespace {

KeyboardState* installed = nullptr;

class NoKeyboard : public KeyboardState {
public:
    int held() const override { return 0; }
    bool caps_lock_on() const override { return false; }
    bool num_lock_on() const override { return false; }
};

QtKeyboardState* qt_state = nullptr;

}  // namespace

KeyboardState& keyboard_state() {
    // Asked for every input event: the common case is two tests.
    if (installed) return *installed;
    if (qt_state) return *qt_state;
    if (qApp) {
        // Made with the application, so that it sees every key event.
        qt_state = new QtKeyboardState;
        return *qt_state;
    }
    static NoKeyboard none;
    return none;
}

void set_keyboard_state(KeyboardState* state) { installed = state; }

QtKeyboardState::QtKeyboardState() {
    if (QtApplication* app = QtApplication::running())
        app->set_event_observer(this);
    else if (qApp)
        qApp->installEventFilter(this);
}

QtKeyboardState::~QtKeyboardState() {
    if (QtApplication* app = QtApplication::running()) {
        if (app->event_observer() == this) app->set_event_observer(nullptr);
    } else if (qApp) {
        qApp->removeEventFilter(this);
    }
}

int QtKeyboardState::held() const { return tracked_ | shift_ctrl_; }

bool QtKeyboardState::eventFilter(QObject* target, QEvent* event) {
    observe(target, event);
    return false;
}

void QtKeyboardState::observe(QObject* target, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // A key event reaches the filter once per receiver it propagates to;
        // only the first delivery (to a widget, not its window) counts.
        // The modifiers as delivered (QKeyEvent::modifiers adjusts them for
        // a modifier key, which observe_key decides by the key anyway).
        auto* k = static_cast<QKeyEvent*>(event);
        if (target->isWidgetType())
            observe_key(event->type() == QEvent::KeyPress, k->key(), k->nativeScanCode(), k->isAutoRepeat(),
                        static_cast<int>(k->QInputEvent::modifiers()));
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel: {
        auto* in = static_cast<QInputEvent*>(event);
        shift_ctrl_ = (in->modifiers() & Qt::ShiftModifier ? held_keys::kShift : 0) |
                      (in->modifiers() & Qt::ControlModifier ? held_keys::kControl : 0);
        break;
    }
    case QEvent::ApplicationDeactivate:
        // Keys released while another program has the keyboard are never seen.
        tracked_ = 0;
        shift_ctrl_ = 0;
        letters_ = 0;
        break;
    default:
        break;
    }
}

void QtKeyboardState::observe_key(bool press, int key, unsigned scan, bool repeat, int mods) {
    shift_ctrl_ = (mods & Qt::ShiftModifier ? held_keys::kShift : 0) |
                  (mods & Qt::ControlModifier ? held_keys::kControl : 0);
    // The modifier key itself: Qt reports the state before a press and after
    // a release in the event's modifiers; the key decides.
    int bit = 0;
    switch (key) {
    case Qt::Key_Shift: shift_ctrl_ = press ? shift_ctrl_ | held_keys::kShift : shift_ctrl_ & ~held_keys::kShift; break;
    case Qt::Key_Control:
        shift_ctrl_ = press ? shift_ctrl_ | held_keys::kControl : shift_ctrl_ & ~held_keys::kControl;
        break;
    case Qt::Key_Alt: bit = scan == kRightAltScanCode ? held_keys::kRightAlt : held_keys::kLeftAlt; break;
    case Qt::Key_AltGr: bit = held_keys::kRightAlt; break;
    case Qt::Key_CapsLock: bit = held_keys::kCapsLock; break;
    case Qt::Key_NumLock: bit = held_keys::kNumLock; break;
    case Qt::Key_ScrollLock: bit = held_keys::kScrollLock; break;
    default: break;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        const unsigned letter = 1u << (key - Qt::Key_A);
        letters_ = press ? letters_ | letter : letters_ & ~letter;
    }
    if (!bit) return;
    if (press) {
        if (!repeat && !(tracked_ & bit)) {
            if (bit == held_keys::kCapsLock) caps_on_ = !caps_on_;
            if (bit == held_keys::kNumLock) num_on_ = !num_on_;
        }
        tracked_ |= bit;
    } else {
        tracked_ &= ~bit;
    }
}

void QtKeyboardState::send_key(QWidget* target, bool press, int key, unsigned scan, int mods, const char* text) {
    QKeyEvent e(press ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::KeyboardModifiers(mods), scan, 0, 0,
                QString::fromLatin1(text));
    QApplication::sendEvent(target, &e);
}

// The keyboard state on Qt. Qt tells neither left from right Alt nor whether a
// lock key is held, so the state is kept from the key events themselves, seen
// by the application before any widget (as its event observer, or through an
// application-wide filter under another application class): the X keyboard's scan codes
// tell the two Alt keys apart (AltGr counts as right Alt), and lock keys are
// held from their press to their release, as are the letter keys. Tests drive it with synthetic key
// events carrying scan codes (send_key), the same path real input takes.
#pragma once
#include <QObject>

#include "KeyboardState.h"
#include "QtApplication.h"

class QWidget;

class QtKeyboardState : public QObject, public KeyboardState, public EventObserver {
public:
    // X keyboard scan codes of the two Alt keys.
    static constexpr unsigned kLeftAltScanCode = 64, kRightAltScanCode = 108;

    QtKeyboardState();
    ~QtKeyboardState() override;

    int held() const override;
    bool caps_lock_on() const override { return caps_on_; }
    bool num_lock_on() const override { return num_on_; }
    // Letter keys from their press to their release (tools act on B and H held).
    bool key_held(int key) const override { return key >= 'A' && key <= 'Z' && (letters_ >> (key - 'A') & 1u) != 0; }

    bool eventFilter(QObject* target, QEvent* event) override;
    void observe(QObject* receiver, QEvent* event) override;
    // The filter's work for one key event.
    void observe_key(bool press, int qt_key, unsigned scan_code, bool auto_repeat, int qt_modifiers);

    // Test hook: sends a key press or release with the scan code to the
    // widget through the application, as the platform would deliver it.
    static void send_key(QWidget* target, bool press, int qt_key, unsigned scan_code = 0,
                         int qt_modifiers = 0, const char* text = "");

private:
    int tracked_ = 0;       // Alt and lock keys held
    int shift_ctrl_ = 0;    // from the modifiers of the last input event
    unsigned letters_ = 0;  // bit k: letter 'A' + k held
    bool caps_on_ = false, num_on_ = false;
};

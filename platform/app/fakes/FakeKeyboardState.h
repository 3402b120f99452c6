// A keyboard state for tests: the held bits are set by the test.
#pragma once
#include "KeyboardState.h"

class FakeKeyboardState : public KeyboardState {
public:
    int bits = 0;
    bool caps = false, num = false;
    int held() const override { return bits; }
    bool caps_lock_on() const override { return caps; }
    bool num_lock_on() const override { return num; }
};

// Installs a fake keyboard state for the life of the object.
class ScopedKeyboardState {
public:
    explicit ScopedKeyboardState(KeyboardState* s) { set_keyboard_state(s); }
    ~ScopedKeyboardState() { set_keyboard_state(nullptr); }
    ScopedKeyboardState(const ScopedKeyboardState&) = delete;
    ScopedKeyboardState& operator=(const ScopedKeyboardState&) = delete;
};

// Which modifier and lock keys are held down: Shift 1, Control 2, left Alt 4,
// right Alt 8, Caps Lock 16, Num Lock 32, Scroll Lock 64. The lock bits tell
// that the key is held, not that the lock is on.
#pragma once

namespace held_keys {
constexpr int kShift = 1, kControl = 2, kLeftAlt = 4, kRightAlt = 8;
constexpr int kCapsLock = 16, kNumLock = 32, kScrollLock = 64;
}  // namespace held_keys

class KeyboardState {
public:
    virtual ~KeyboardState() = default;
    virtual int held() const = 0;
    // Whether the Caps Lock and Num Lock locks are on (the status bar's lights).
    virtual bool caps_lock_on() const = 0;
    virtual bool num_lock_on() const = 0;
    // Whether a letter key is held down (its upper-case character code).
    virtual bool key_held(int /*key*/) const { return false; }
};

// The process's keyboard state (the Qt one once it exists).
KeyboardState& keyboard_state();
void set_keyboard_state(KeyboardState* state);  // null puts the Qt one back

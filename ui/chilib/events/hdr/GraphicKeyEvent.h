// The toolkit's key event: a portable key code, the character and the held
// modifier keys, made from the platform's key messages.
#pragma once

class GraphicCanvas;

// A key message as the platform delivers it. `key` is a Qt::Key value;
// `keypad` marks the numeric pad; `extended` the keys outside the main block
// that the character translation leaves alone (the pad's "/" and Enter, the
// arrow and editing keys); `was_down` a key held down before this message.
struct KeyStroke {
    enum Message { kKeyDown, kKeyUp, kSysKeyDown, kSysKeyUp, kOther };
    Message message = kOther;
    int key = 0;
    int character = 0;  // the translated character (one byte), 0 for none
    bool keypad = false;
    bool extended = false;
    bool was_down = false;
};

class GraphicKeyEvent {
public:
    enum Kind { kNone = 0, kKeyDown = 5, kKeyUp = 6, kModifiersChanged = 7 };

    int kind = kNone;
    int modifiers = 0;  // the held_keys bits
    GraphicCanvas* canvas = nullptr;
    int character = 0;
    int key_code = -1;
    bool repeat = false;

    // Fills the record from the message with the held keys; returns the kind
    // before key filtering (a key-down of a key without a code still answers 5
    // while the record's kind becomes 0).
    int translate(const KeyStroke& stroke, int held);

    // The modifier flags of the last key message, process-wide.
    static int& last_flags();
};

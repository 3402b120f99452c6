/*
 * Turns a key message into a kind, a character and a portable key code. The code is looked up by
 * character first, then by function key, then by keypad or special key, in tables built at compile
 * time. The held keys of the previous message, kept process-wide, decide whether a message counts
 * as a key or as a change of modifiers, so messages must be translated in the order they arrive.
 */
#include "GraphicKeyEvent.h"

#include <Qt>

#include "KeyboardState.h"

int& GraphicKeyEvent::last_flags() {
    static int flags = 0;
    return flags;
}

namespace {

// Every key message goes through these tables, so they are flat arrays.

// Key codes of the main block's characters, -1 for none; "*" counts only with
// Shift held (kStarNeedsShift).
constexpr int kStarNeedsShift = -2;
// Indexed by the character as one byte; both "a" and "A" give 65.
struct CharacterCodes {
    short code[256] = {};
    constexpr CharacterCodes() {
        for (short& c : code) c = -1;
        for (int c = '0'; c <= '9'; ++c) code[c] = static_cast<short>(c);
        for (int c = 'A'; c <= 'Z'; ++c) code[c] = static_cast<short>(c);
        for (int c = 'a'; c <= 'z'; ++c) code[c] = static_cast<short>(c - 'a' + 'A');
        const struct {
            char c;
            short code;
        } others[] = {{' ', 32},  {'[', 200}, {']', 201}, {';', 202}, {'\'', 203}, {'#', 204}, {',', 205},
                      {'.', 206}, {'/', 207}, {'\\', 208}, {'-', 209}, {'=', 210}, {'_', 95}};
        for (const auto& o : others) code[static_cast<unsigned char>(o.c)] = o.code;
        code[static_cast<unsigned char>('*')] = kStarNeedsShift;
    }
};
constexpr CharacterCodes kCharacterCodes;

int code_for_character(int c, int held) {
    const int code = kCharacterCodes.code[c & 0xff];
    // Without Shift the answer is -1, so the "*" of the numeric pad falls through to its own row
    // and gets 14.
    if (code == kStarNeedsShift) return held & held_keys::kShift ? 211 : -1;
    return code;
}

struct KeyRow {
    short code = -1;
    int character = -1;  // -1 leaves the character alone
};

// Qt's special keys are numbered from Key_Escape on; the ones with a row
// all lie in the first 64.
constexpr int kSpecialBase = Qt::Key_Escape, kSpecialCount = 64;
// Indexed by the distance from Key_Escape; slots that are not set keep code -1.
struct SpecialRows {
    KeyRow row[kSpecialCount] = {};
    bool modifier[kSpecialCount] = {};
    constexpr void set(int key, short code, int character = -1) { row[key - kSpecialBase] = KeyRow{code, character}; }
    constexpr SpecialRows() {
        set(Qt::Key_Clear, 5);
        set(Qt::Key_Return, 11);
        set(Qt::Key_Enter, 11);
        set(Qt::Key_Left, 20, 172);
        set(Qt::Key_Right, 21, 174);
        set(Qt::Key_Up, 22, 173);
        set(Qt::Key_Down, 23, 175);
        set(Qt::Key_Escape, 27);
        set(Qt::Key_Home, 33);
        set(Qt::Key_PageUp, 39);
        set(Qt::Key_PageDown, 41);
        set(Qt::Key_End, 42);
        set(Qt::Key_Insert, 43);
        set(Qt::Key_Delete, 60, 127);
        set(Qt::Key_Backspace, 61, 127);
        set(Qt::Key_NumLock, 62, 65535);
        set(Qt::Key_Tab, 63);
        set(Qt::Key_Backtab, 63);
        for (int k : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta}) modifier[k - kSpecialBase] = true;
    }
};
constexpr SpecialRows kSpecialRows;
static_assert(Qt::Key_NumLock - Qt::Key_Escape < kSpecialCount && Qt::Key_Clear - Qt::Key_Escape < kSpecialCount);

// The numeric pad's keys by their Qt key (all in the ASCII range).
struct KeypadRows {
    short code[128] = {};
    constexpr KeypadRows() {
        for (short& c : code) c = -1;
        for (int k = Qt::Key_0; k <= Qt::Key_9; ++k) code[k] = static_cast<short>(k - Qt::Key_0);
        code[Qt::Key_Period] = 10;
        code[Qt::Key_Comma] = 10;
        code[Qt::Key_Plus] = 12;
        code[Qt::Key_Minus] = 13;
        code[Qt::Key_Asterisk] = 14;
        code[Qt::Key_Slash] = 15;
    }
};
constexpr KeypadRows kKeypadRows;

KeyRow row_for_key(int key, bool keypad) {
    // Digits and signs have the same Qt key on the pad and in the main block, so the keypad flag
    // has to choose this table.
    if (keypad && key >= 0 && key < 128 && kKeypadRows.code[key] != -1) return KeyRow{kKeypadRows.code[key], -1};
    // A key below the base becomes a huge unsigned number, so one comparison rejects both ends.
    const unsigned i = static_cast<unsigned>(key - kSpecialBase);
    return i < static_cast<unsigned>(kSpecialCount) ? kSpecialRows.row[i] : KeyRow{};
}

bool is_modifier_key(int key) {
    const unsigned i = static_cast<unsigned>(key - kSpecialBase);
    // AltGr lies beyond the 64 slots and is tested by itself.
    return i < static_cast<unsigned>(kSpecialCount) ? kSpecialRows.modifier[i] : key == Qt::Key_AltGr;
}

}  // namespace

int GraphicKeyEvent::translate(const KeyStroke& s, int held) {
    modifiers = held;
    repeat = false;
    int k = kNone;
    switch (s.message) {
    case KeyStroke::kKeyDown:
    case KeyStroke::kSysKeyDown:
        // Pressing Shift changes the held keys and gives kModifiersChanged; its auto-repeat leaves
        // them unchanged and gives kKeyDown, which is filtered out at the end.
        k = held == last_flags() ? kKeyDown : kModifiersChanged;
        repeat = k == kKeyDown && s.was_down;
        break;
    case KeyStroke::kKeyUp:
    case KeyStroke::kSysKeyUp: k = held == last_flags() ? kKeyUp : kModifiersChanged; break;
    case KeyStroke::kOther:
        // Returns before the flags are stored, so an unrelated message does not disturb the
        // comparison for the next key.
        kind = kNone;
        return kNone;
    }
    last_flags() = held;
    kind = k;
    character = s.character & 0xff;
    key_code = -1;
    // The pad's "/" is marked extended and skips this step; otherwise it would get 207 and not its
    // pad code 15.
    if (!s.extended) key_code = code_for_character(character, held);
    // Overrides a code found by character; F5 gives 101 + 4 = 105.
    if (s.key >= Qt::Key_F1 && s.key <= Qt::Key_F12) key_code = 101 + (s.key - Qt::Key_F1);
    if (key_code == -1) {
        const KeyRow row = row_for_key(s.key, s.keypad);
        key_code = row.code;
        // Applied after the byte mask, so a row's character may be larger than 255.
        if (row.code != -1 && row.character != -1) character = row.character;
    }
    // Changes the record but not the result; a change of modifiers keeps its kind even without a
    // key code.
    if ((k == kKeyDown || k == kKeyUp) && (key_code == -1 || is_modifier_key(s.key))) kind = kNone;
    return k;
}

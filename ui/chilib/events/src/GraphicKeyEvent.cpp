#include "GraphicKeyEvent.h"

#include <Qt>

#include "KeyboardState.h"

int& GraphicKeyEvent::last_flags() {
    static int flags = 0;
    return flags;
}

namespace {

// Codes of the main block's characters.
int code_for_character(int c, int held) {
    if (c >= '0' && c <= '9') return c;
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    if (c >= 'A' && c <= 'Z') return c;
    switch (c) {
    case ' ': return 32;
    case '[': return 200;
    case ']': return 201;
    case ';': return 202;
    case '\'': return 203;
    case '#': return 204;
    case ',': return 205;
    case '.': return 206;
    case '/': return 207;
    case '\\': return 208;
    case '-': return 209;
    case '=': return 210;
    case '*': return held & held_keys::kShift ? 211 : -1;
    case '_': return 95;
    default: return -1;
    }
}

struct KeyRow {
    int code;
    int character;  // -1 leaves the character alone
};

KeyRow row_for_key(int key, bool keypad) {
    if (keypad) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9) return {key - Qt::Key_0, -1};
        switch (key) {
        case Qt::Key_Period:
        case Qt::Key_Comma: return {10, -1};
        case Qt::Key_Plus: return {12, -1};
        case Qt::Key_Minus: return {13, -1};
        case Qt::Key_Asterisk: return {14, -1};
        case Qt::Key_Slash: return {15, -1};
        default: break;
        }
    }
    switch (key) {
    case Qt::Key_Clear: return {5, -1};
    case Qt::Key_Return:
    case Qt::Key_Enter: return {11, -1};
    case Qt::Key_Left: return {20, 172};
    case Qt::Key_Right: return {21, 174};
    case Qt::Key_Up: return {22, 173};
    case Qt::Key_Down: return {23, 175};
    case Qt::Key_Escape: return {27, -1};
    case Qt::Key_Home: return {33, -1};
    case Qt::Key_PageUp: return {39, -1};
    case Qt::Key_PageDown: return {41, -1};
    case Qt::Key_End: return {42, -1};
    case Qt::Key_Insert: return {43, -1};
    case Qt::Key_Delete: return {60, 127};
    case Qt::Key_Backspace: return {61, 127};
    case Qt::Key_NumLock: return {62, 65535};
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return {63, -1};
    default: return {-1, -1};
    }
}

bool is_modifier_key(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_AltGr ||
           key == Qt::Key_Meta;
}

}  // namespace

int GraphicKeyEvent::translate(const KeyStroke& s, int held) {
    modifiers = held;
    repeat = false;
    int k = kNone;
    switch (s.message) {
    case KeyStroke::kKeyDown:
    case KeyStroke::kSysKeyDown:
        k = held == last_flags() ? kKeyDown : kModifiersChanged;
        repeat = k == kKeyDown && s.was_down;
        break;
    case KeyStroke::kKeyUp:
    case KeyStroke::kSysKeyUp: k = held == last_flags() ? kKeyUp : kModifiersChanged; break;
    case KeyStroke::kOther:
        kind = kNone;
        return kNone;
    }
    last_flags() = held;
    kind = k;
    character = s.character & 0xff;
    key_code = -1;
    if (!s.extended) key_code = code_for_character(character, held);
    if (s.key >= Qt::Key_F1 && s.key <= Qt::Key_F12) key_code = 101 + (s.key - Qt::Key_F1);
    if (key_code == -1) {
        const KeyRow row = row_for_key(s.key, s.keypad);
        key_code = row.code;
        if (row.code != -1 && row.character != -1) character = row.character;
    }
    if ((k == kKeyDown || k == kKeyUp) && (key_code == -1 || is_modifier_key(s.key))) kind = kNone;
    return k;
}

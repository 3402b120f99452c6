/*
 * Fills a pointer event from a message and the held keys. With several buttons down, left wins
 * over middle and middle over right; the canvas is left as it was.
 */
#include "GraphicEvent.h"

#include "KeyboardState.h"

void GraphicEvent::set_from_mouse(const PointerState& s, const Vector2& pos, int k, int held) {
    using namespace held_keys;
    modifiers = (s.shift ? kShift : 0) | (s.control ? kControl : 0) |
                (held & (kLeftAlt | kRightAlt | kCapsLock | kNumLock | kScrollLock));
    kind = k;
    position = pos;
    if (s.left || s.middle)
        button = s.left ? kLeft : kMiddle;
    else if (s.right)
        button = kRight;
    else
        button = 0;
    if (k == kWheel) wheel_delta = s.wheel_delta;
    click_count = 1;
}

// The toolkit's pointer event: kind, held modifier keys, position, button,
// wheel delta and click count.
#pragma once
#include "Vector.h"

class GraphicCanvas;

// The pointer message's state: its buttons and keys, and the wheel delta
// (120 a notch).
struct PointerState {
    bool left = false, middle = false, right = false;
    bool shift = false, control = false;
    int wheel_delta = 0;
};

class GraphicEvent {
public:
    enum Kind { kButtonDown = 1, kDrag = 2, kButtonUp = 3, kMove = 4, kWheel = 8 };
    enum Button { kLeft = 2, kMiddle = 4, kRight = 8 };

    int kind = kMove;
    int modifiers = 0;
    GraphicCanvas* canvas = nullptr;
    Vector2 position;
    int click_count = 1;
    int button = 0;
    int wheel_delta = 0;

    // Shift and Control from the message; Alt and the lock keys from `held`.
    void set_from_mouse(const PointerState& state, const Vector2& position, int kind, int held);
    const Vector2& inq_position() const { return position; }
    GraphicCanvas* inq_canvas() const { return canvas; }
    // The canvas of pointer and key events (kinds 1 to 7), else null.
    static GraphicCanvas* canvas_of(const GraphicEvent& e) { return e.kind >= 1 && e.kind <= 7 ? e.canvas : nullptr; }
};

// Key and pointer messages from Qt's events, for the canvases' event handling.
#pragma once
#include "GraphicEvent.h"
#include "GraphicKeyEvent.h"

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

KeyStroke key_stroke_from_qt(const QKeyEvent& event);
// For a release, the released button counts as held, as the canvases add it.
PointerState pointer_state_from_qt(const QMouseEvent& event);
PointerState pointer_state_from_qt(const QWheelEvent& event);

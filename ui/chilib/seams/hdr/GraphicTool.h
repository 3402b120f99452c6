// The tools a window controller drives (the canvas toolkit supplies them):
// pointer and key handlers, activation, the tool's cursor and its refresh.
#pragma once

class GraphicEvent;
class GraphicKeyEvent;
class QORCursor;
class ToolController;

class GraphicTool {
public:
    virtual ~GraphicTool() = default;
    virtual void activate(ToolController&) {}
    virtual void deactivate(ToolController&) {}
    virtual void button_down(GraphicEvent&) {}
    virtual void drag(GraphicEvent&) {}
    virtual void button_up(GraphicEvent&) {}
    virtual void move(GraphicEvent&) {}
    virtual void wheel(GraphicEvent&) {}
    virtual void leave() {}
    virtual bool key_down(GraphicKeyEvent&) { return false; }
    virtual bool key_up(GraphicKeyEvent&) { return false; }
    virtual void modifier_change(GraphicKeyEvent&) {}
    // Null for the arrow.
    virtual const QORCursor* cursor() const { return nullptr; }
    virtual void refresh() {}
    virtual void notify(ToolController&) {}
};

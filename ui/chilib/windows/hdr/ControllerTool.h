// What a tool controller calls on its current tool: pointer and key events,
// activation around actions and toggles, and the cursor it shows. The canvas
// toolkit's tools implement it, so this layer needs nothing from above.
#pragma once

class CanvasOverlayTool;
class GraphicEvent;
class GraphicTool;
class GraphicKeyEvent;
class QORCursor;
class ToolController;

class ControllerTool {
public:
    ControllerTool() = default;
    ControllerTool(const ControllerTool&) = delete;
    ControllerTool& operator=(const ControllerTool&) = delete;
    virtual ~ControllerTool() = default;

    virtual void press(GraphicEvent& e) = 0;
    virtual void drag(GraphicEvent& e) = 0;
    virtual void release(GraphicEvent& e) = 0;
    virtual void move(GraphicEvent& e) = 0;
    virtual void wheel(GraphicEvent& e) = 0;
    virtual void leave() = 0;
    virtual void activate(ToolController& c) = 0;
    virtual void deactivate(ToolController& c) = 0;
    virtual void modifiers_changed(GraphicKeyEvent& e) = 0;
    // True when the tool used the key.
    virtual bool key_down(GraphicKeyEvent& e) = 0;
    virtual bool key_up(GraphicKeyEvent& e) = 0;
    // Null shows the arrow.
    virtual const QORCursor* inq_cursor() const = 0;
    virtual void refresh() = 0;
    // The canvas toolkit's own tools answer themselves, so that its canvases
    // find them without a cast that would need the tools' library.
    virtual GraphicTool* as_graphic_tool() { return nullptr; }
    virtual CanvasOverlayTool* as_overlay_tool() { return nullptr; }
};

// The base of every tool of a graphic window: the delegate a window
// controller passes pointer and key events to, with the tool's cursor, its
// overlay and point snapping to an anchor, to display graphics and the grid.
#pragma once
#include <cstdint>

#include "CanvasOverlayTool.h"
#include "ToolController.h"
#include "Rectangle.h"
#include "Vector.h"

class GraphicCanvasPainter;
class GraphicEvent;
class GraphicKeyEvent;
class QORCursor;
class QORMessage;
class ToolController;
class TransformOb;

class GraphicTool : public CanvasOverlayTool {
public:
    GraphicTool();

    // Snaps the world point in place to the anchor or a display graphic;
    // false (the point maybe moved by the grid alone) when neither took it.
    virtual bool snap(Vector2& point, const GraphicEvent& e);
    virtual bool snap_to_anchor(Vector2& point, const GraphicEvent& e);
    virtual bool snap_to_graphic(Vector2& point, const GraphicEvent& e);
    ~GraphicTool() override;
    // The point moved by the tool's current drag; unmoved here.
    virtual Vector2 map_point(const Vector2& p) { return p; }
    virtual TransformOb* inq_drag_transform() { return nullptr; }
    void press(GraphicEvent&) override {}
    void drag(GraphicEvent&) override {}
    void release(GraphicEvent&) override {}
    void move(GraphicEvent&) override {}
    void wheel(GraphicEvent&) override {}
    void leave() override {}
    void activate(ToolController&) override {}
    void deactivate(ToolController&) override {}
    virtual void controller_changed(ToolController&) {}
    // Snapping follows the right Alt key: held, it is off.
    void modifiers_changed(GraphicKeyEvent& e) override;
    bool key_down(GraphicKeyEvent&) override { return false; }
    bool key_up(GraphicKeyEvent&) override { return false; }
    // Null shows the arrow.
    const QORCursor* inq_cursor() const override { return cursor_; }
    void refresh() override {}
    // Tools that no toolkit made answer no number.
    virtual int inq_tool_id() const { return kNoToolId; }

    static constexpr int kNoToolId = static_cast<int>(0xFFFF0000u);

    // The controller's current tool when it is a graphic tool, else null.
    static GraphicTool* of(const ToolController* controller) {
        ControllerTool* t = controller ? controller->tool() : nullptr;
        return t ? t->as_graphic_tool() : nullptr;
    }
    GraphicTool* as_graphic_tool() override { return this; }

    // Null selects the cursor of type 0.
    void set_cursor(const QORCursor* cursor);
    void set_anchor(const GraphicEvent& e);
    // In the active toolkit window's status bar; nothing without one.
    void show_status(const char* key);
    void show_status_text(const QORMessage& message);

    bool snapping() const { return snapping_; }
    const Vector2& anchor() const { return anchor_; }
    bool snapped() const { return snapped_; }
    int snap_detail() const { return snap_detail_; }

protected:
    void set_snap_detail(int detail) { snap_detail_ = detail; }

private:
    const QORCursor* cursor_ = nullptr;
    bool snapping_ = true;
    Vector2 anchor_;
    bool snapped_ = false;
    int32_t snap_detail_ = 0;
};

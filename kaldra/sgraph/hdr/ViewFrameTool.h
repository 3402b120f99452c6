// The pan tool of the overview level: dragging moves the frame of what the
// detailed levels show instead of panning the overview.
#pragma once
#include "GraphicTool.h"
#include "Vector.h"

class ViewLevelGlyph;

class ViewFrameTool : public GraphicTool {
public:
    static constexpr int kToolId = 123;

    explicit ViewFrameTool(ViewLevelGlyph* target);

    int inq_tool_id() const override { return kToolId; }
    void press(GraphicEvent& e) override;
    void drag(GraphicEvent& e) override;
    void release(GraphicEvent& e) override;

    const Vector2& inq_position() const { return press_point_; }
    // The point plus the tool's offset.
    Vector2 offset_position(const Vector2& p) const { return p + offset_; }

private:
    ViewLevelGlyph* target_;
    Vector2 press_point_;
    Vector2 drag_offset_;
    Vector2 offset_;
};

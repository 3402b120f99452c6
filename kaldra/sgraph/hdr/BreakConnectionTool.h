// The scene-graph window's break-connection tool: a press on a wire selects
// it, a press elsewhere drags a rubber band over wires, and the release
// breaks every selected wire as one undo step, asking first when a wire
// ends on a macro's boundary.
#pragma once
#include <memory>
#include <vector>

#include "GraphicTool.h"
#include "Rectangle.h"
#include "Vector.h"

class ConnectionGlyph;
class GraphicCanvas;
class RubberBand;
class SceneGraphGlyphManager;

class BreakConnectionTool : public GraphicTool {
public:
    static constexpr int kToolId = 210;
    static constexpr int kCursorType = 17;

    BreakConnectionTool(GraphicCanvas* canvas, SceneGraphGlyphManager* manager);
    ~BreakConnectionTool() override;

    int inq_tool_id() const override { return kToolId; }
    bool constrains_drags() override { return false; }
    bool has_overlay() override { return band_active_; }
    void draw_overlay(GraphicCanvasPainter& painter) override;
    void press(GraphicEvent& e) override;
    void drag(GraphicEvent& e) override;
    void release(GraphicEvent& e) override;

    bool wire_under_pointer() const { return wire_under_pointer_; }
    bool band_active() const { return band_active_; }

private:
    std::vector<ConnectionGlyph*> wires() const;
    void test_wires(const Vector2& p);
    void break_selected();

    GraphicCanvas* canvas_;
    SceneGraphGlyphManager* manager_;
    bool wire_under_pointer_ = false;
    bool first_damage_done_ = false;
    Vector2 press_point_;
    Vector2 current_point_;
    Vector2 drag_offset_;
    BoundRect damage_;
    bool band_active_ = false;
    std::unique_ptr<RubberBand> band_;
};

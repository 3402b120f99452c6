// The selection tool of graphic windows: picks the display graphic under the
// pointer (a second press on the same spot cycles through graphics lying on
// top of each other), drags the selection, and selects with a rubber band
// when the press hits nothing.
#pragma once
#include <memory>
#include <vector>

#include "GraphicTool.h"
#include "TransformOb.h"

class DisplayGraphic;
class GraphicCanvas;
class RubberBand;

// The cursor of every selection tool of the program.
const QORCursor* selection_cursor();

class GraphicSelectionTool : public GraphicTool {
public:
    GraphicSelectionTool();
    ~GraphicSelectionTool() override;

    bool constrains_drags() override { return !band_; }
    Vector2 map_point(const Vector2& p) override { return transform_.transform_point(p); }
    TransformOb* inq_drag_transform() override { return &transform_; }
    BoundRect overlay_bounds() override;
    void draw_overlay(GraphicCanvasPainter& painter) override;
    bool has_overlay() override { return band_active_; }
    void press(GraphicEvent& e) override;
    void drag(GraphicEvent& e) override;
    void release(GraphicEvent& e) override;
    void move(GraphicEvent&) override { moved_since_press_ = true; }
    void activate(ToolController& controller) override;
    // Also drops a band or drag under way, so that nothing of it stays drawn.
    void deactivate(ToolController& controller) override;
    void modifiers_changed(GraphicKeyEvent& e) override;
    bool key_down(GraphicKeyEvent& e) override;
    bool key_up(GraphicKeyEvent& e) override;
    int inq_tool_id() const override { return 2; }

    DisplayGraphic* grabbed() const { return grabbed_; }
    bool repeat_pick() const { return repeat_pick_; }
    const std::vector<DisplayGraphic*>& candidates() const { return candidates_; }

private:
    DisplayGraphic* hit_test(GraphicCanvas& c);
    std::vector<DisplayGraphic*> dragged_set(GraphicCanvas& c) const;
    void select_in_rect(GraphicCanvas& c, const QORRectangle& r, const GraphicEvent& e);
    void show_modifier_hint(int modifiers);
    static void reset_repeat_picks(GraphicCanvas& c);
    static BoundRect selection_bounds(const GraphicCanvas& c);

    DisplayGraphic* grabbed_ = nullptr;
    GraphicCanvas* canvas_ = nullptr;  // of the press under way
    Vector2 last_press_;
    Vector2 press_point_;
    Vector2 current_;
    bool moved_since_press_ = true;
    bool double_click_seen_ = false;
    bool restore_flag_ = false;
    TransformOb transform_;
    bool band_active_ = false;
    std::unique_ptr<RubberBand> band_;
    BoundRect changed_;
    std::vector<DisplayGraphic*> candidates_;
    std::vector<DisplayGraphic*> reach_;  // of the last hit test
    bool single_pick_ = false;
    int pick_kind_ = 0;
    bool first_drag_pending_ = false;
    bool pressed_ = false;
    bool repeat_pick_ = false;
};

// The pointer tool of the scene-graph window: picks nodes, channels, wires
// and outlines, selects them by click, modifier click and rubber band, drags
// the selection (or one glyph that drags alone) with grid snapping, and
// keeps the cursor and the status hint in step with what is under the pointer.
#pragma once
#include <memory>

#include "GraphicTool.h"
#include "QORMessage.h"
#include "Rectangle.h"
#include "Vector.h"

class GraphicCanvas;
class RubberBand;
class SceneGraphGlyph;
class SceneGraphGlyphManager;

class SceneGraphSelectTool : public GraphicTool {
public:
    // Modifier bits of the events.
    enum : int { kFirst = 1, kSecond = 2, kThird = 4 };
    static constexpr int kToolId = 200;

    SceneGraphSelectTool(GraphicCanvas* canvas, SceneGraphGlyphManager* manager);
    ~SceneGraphSelectTool() override;

    bool constrains_drags() override { return false; }
    bool has_overlay() override { return band_active_; }
    void draw_overlay(GraphicCanvasPainter& painter) override;
    void press(GraphicEvent& e) override;
    void drag(GraphicEvent& e) override;
    void release(GraphicEvent& e) override;
    void move(GraphicEvent& e) override;
    void modifiers_changed(GraphicKeyEvent& e) override;
    int inq_tool_id() const override { return kToolId; }

    // The position plus the drag offset, snapped to the grid unless snapping
    // is off or the press target drags alone.
    Vector2 snapped_drag_position(const Vector2& position) const;
    // 8 leaves the cursor; a locked graph shows the arrow for 0, 1, 2 and 4.
    void set_cursor_state(int state);
    int cursor_state() const { return cursor_state_; }
    // The named cursor of a state, or null for the arrow.
    static const char* cursor_name(int state, bool locked);
    // The status hint for the modifier bits.
    static const char* hint_key(int modifiers);
    void show_hint(int modifiers);
    // For drags that a glyph runs itself (a wire out of a channel): the
    // origin of the drag offset, and the pointer that moves it.
    void set_drag_origin(const Vector2& origin) { last_position_ = origin; }
    void track_pointer(const Vector2& p) { drag_offset_ = p - last_position_; }
    void set_no_snap(bool on) { no_snap_ = on; }
    bool no_snap() const { return no_snap_; }

    SceneGraphGlyph* target() const { return target_; }
    const Vector2& drag_offset() const { return drag_offset_; }
    const QORMessage& last_tooltip() const { return tooltip_; }
    bool band_active() const { return band_active_; }
    // The press held the extend modifier (Shift).
    bool extend_selection() const { return extend_; }
    SceneGraphGlyphManager* manager() const { return manager_; }

private:
    void hit_test(const GraphicEvent& e);
    void hover(const GraphicEvent& e);
    void begin_drag();
    void end_drag();
    void drag_targets(GraphicEvent& e);
    void drop();
    void select_by_band(int modifiers);
    // A locked graph takes selections only: nothing drags, drops or toggles groups.
    bool edits_allowed() const;
    bool moved_beyond_tolerance(const Vector2& from, const Vector2& to) const;
    template <class F>
    void for_each_dragged(F f);

    GraphicCanvas* canvas_;
    SceneGraphGlyphManager* manager_;
    SceneGraphGlyph* target_ = nullptr;
    int hit_code_ = 0;
    bool pressed_ = false;
    Vector2 press_position_;
    Vector2 last_position_;
    Vector2 drag_offset_;
    BoundRect damage_;
    BoundRect drag_bounds_;
    bool no_snap_ = false;
    bool extend_ = false;
    bool group_click_ = false;
    bool band_active_ = false;
    std::unique_ptr<RubberBand> band_;
    int cursor_state_ = 8;
    QORMessage tooltip_{nullptr};
    int press_modifiers_ = 0;
    // Between a press this tool took and its release: drags of a button
    // whose press went to no tool (the middle button) move nothing.
    bool button_down_ = false;
    bool locked_ = false;
};

// The select tool of the exposure-sheet window: clicks and rubber bands
// select cells, drags move selected keys in time, name cells sideways and
// hold ends up and down, the end-of-scene line changes the length, clicks
// with B or H held blank or hold a key, Return opens or makes the current
// key and Up and Down move the frame. Each gesture is one undo step.
#pragma once
#include <memory>

#include "CellRef.h"
#include "GraphicTool.h"
#include "Rectangle.h"
#include "Vector.h"

class BaseCellView;
class KeyExposureView;
class SceneLengthDrag;
class SubColumnView;
class XSheetCanvas;
class XSheetView;

class QORCursor;

// The program's cursor of the resource name; null when none has it.
const QORCursor* named_cursor(const char* name);

class XSheetTool : public GraphicTool {
public:
    XSheetTool();
    ~XSheetTool() override;

    void press(GraphicEvent& e) override;
    void drag(GraphicEvent& e) override;
    void release(GraphicEvent& e) override;
    void move(GraphicEvent& e) override;
    bool key_down(GraphicKeyEvent& e) override;
    bool key_up(GraphicKeyEvent& e) override;
    bool constrains_drags() override { return false; }
    // The gesture's feedback, drawn by the canvas over the sheet: the band,
    // the moved keys, the new hold end or the end-of-scene marker.
    bool has_feedback() const { return moved_; }
    BoundRect feedback_bounds() const;
    void draw_feedback(GraphicCanvasPainter& p) const;

    bool moving() const { return moving_; }
    bool banding() const { return banding_; }
    int cell_move_delta() const { return delta_; }
    const SceneLengthDrag* length_drag() const { return length_drag_.get(); }
    // The named cursor the tool shows.
    const char* cursor_name() const { return cursor_name_; }

    // Which of B and H the pressed-key set holds (B first).
    static bool blank_key_held();
    static bool hold_key_held();

private:
    bool read_only() const;
    void show_cursor(const char* name);
    // The cursor and status text that the held B and H keys call for.
    void follow_held_keys();
    // B or H held: the key at or before the press blanks or holds; true when the press was one.
    bool blank_or_hold(GraphicEvent& e);
    void press_cell(GraphicEvent& e, bool direct);
    void clear_selection();
    void select(BaseCellView* view, bool on);
    int frame_under(const Vector2& p) const;
    void update_hold_feedback();
    void update_move_feedback();
    void update_column_feedback();
    void finish_gesture(GraphicEvent& e);

    Vector2 press_;
    BoundRect drag_bounds_;
    XSheetCanvas* canvas_ = nullptr;
    bool moving_ = false;
    bool banding_ = false;
    std::unique_ptr<SceneLengthDrag> length_drag_;
    BaseCellView* pressed_ = nullptr;
    bool direct_ = false;
    CellRef hit_;
    SubColumnView* self_handling_ = nullptr;
    XSheetView* sheet_ = nullptr;
    bool first_move_ = true;
    BoundRect band_;
    bool press_changed_selection_ = false;
    bool press_toggled_ = false;
    bool moved_ = false;
    int delta_ = 0;
    KeyExposureView* hold_view_ = nullptr;
    int hold_start_ = 0;
    int hold_current_ = 0;
    bool order_changed_ = false;
    Vector2 current_;
    Vector2 offset_;
    const char* cursor_name_ = "IDC_CROSS_CURSOR";
};

// The tools that scale, rotate and mirror the selected glyphs about a pin:
// a selected pin glyph, or a free pin at the centre of the selection that the
// user may move. A drag previews the transform and the release applies it,
// with the ratio or angle in the status bar.
#pragma once
#include <memory>
#include <vector>

#include "GlyphDragRecord.h"
#include "GlyphTool.h"
#include "Rectangle.h"

class GlyphCanvas;
class GlyphCanvasRoot;

class GlyphPinTool : public GlyphTool {
public:
    explicit GlyphPinTool(GlyphToolkit* toolkit);
    ~GlyphPinTool() override;

    // The snap of the last step.
    bool snap_to_anchor(Vector2&, const GraphicEvent&) override { return snapped_; }
    virtual bool snap_to_glyph() { return false; }
    bool constrains_drags() override { return false; }
    void on_press(GraphicEvent& e) override;
    void on_drag(GraphicEvent& e) override;
    void on_release(GraphicEvent& e) override;
    void on_activate(ToolController& controller) override;
    void on_deactivate(ToolController& controller) override;
    void on_modifiers_changed(GraphicKeyEvent& e) override;
    void draw_feedback(GlyphPainter* painter) override;
    // Fills the drag record for the pointer; false when it changes nothing.
    virtual bool apply_step(const Vector2& pin, const GraphicEvent& e) = 0;
    virtual void show_status(int modifiers) = 0;
    virtual GlyphDragRecord* inq_drag_record() = 0;

    GlyphCanvas* inq_pin_glyph() const { return pin_glyph_.get(); }
    bool inq_free_pin_shown() const { return free_pin_shown_; }
    const Vector2& inq_pin() const { return pin_; }
    bool inq_moving_pin() const { return moving_pin_; }

protected:
    bool has_pin_glyph() const { return pin_glyph_ != nullptr; }
    bool button_down() const { return button_down_; }
    const Vector2& press_point() const { return press_point_; }
    // The snapped flag of the step under way.
    void note_snapped(bool on) { snapped_ = on; }

private:
    GlyphCanvasRoot* host() const;
    void damage_pin_square(const Vector2& at);
    void move_pin(const GraphicEvent& e);
    // Copies of the selected entries that are not pins.
    void collect_transformed();

    std::unique_ptr<GlyphCanvas> pin_glyph_;
    BoundRect spare_;
    Vector2 pin_;
    bool first_step_pending_ = true;
    bool moving_pin_ = false;
    bool free_pin_shown_ = false;
    Vector2 press_point_;
    bool button_down_ = false;
    bool snapped_ = false;
    std::vector<std::unique_ptr<GlyphCanvas>> transformed_;
};

class GlyphScaleTool : public GlyphPinTool {
public:
    enum ScaleMode { kUniform = 0, kDirectional = 1, kPreserveArea = 2 };
    explicit GlyphScaleTool(GlyphToolkit* toolkit);
    void on_modifiers_changed(GraphicKeyEvent& e) override;
    bool apply_step(const Vector2& pin, const GraphicEvent& e) override;
    void show_status(int modifiers) override;
    GlyphDragRecord* inq_drag_record() override { return &record_; }
    int inq_tool_id() const override { return 5; }
    int inq_scale_mode() const { return scale_mode_; }

private:
    GlyphDragRecord record_;
    int scale_mode_ = kUniform;
};

class GlyphRotateTool : public GlyphPinTool {
public:
    explicit GlyphRotateTool(GlyphToolkit* toolkit);
    bool apply_step(const Vector2& pin, const GraphicEvent& e) override;
    void show_status(int modifiers) override;
    GlyphDragRecord* inq_drag_record() override { return &record_; }
    int inq_tool_id() const override { return 6; }

private:
    GlyphDragRecord record_;
};

class GlyphMirrorTool : public GlyphPinTool {
public:
    explicit GlyphMirrorTool(GlyphToolkit* toolkit);
    bool apply_step(const Vector2& pin, const GraphicEvent& e) override;
    void show_status(int modifiers) override;
    GlyphDragRecord* inq_drag_record() override { return &record_; }
    int inq_tool_id() const override { return 76; }

private:
    GlyphDragRecord record_;
};

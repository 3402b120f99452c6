// The default tool of glyph windows: a click picks the glyph nearest to the
// pointer (repeated clicks on one spot step through overlapping glyphs), a
// drag moves the selection, and a drag from empty space selects with a
// rubber band. Derived select tools replace parts of it.
#pragma once
#include <memory>
#include <vector>

#include "GlyphDragRecord.h"
#include "GlyphLists.h"
#include "GlyphTool.h"
#include "GlyphViewTools.h"
#include "Rectangle.h"
#include "TransformOb.h"

class GlyphCanvas;

class GlyphSelectionTool : public GlyphTool {
public:
    using Entries = std::vector<std::unique_ptr<GlyphCanvas>>;

    explicit GlyphSelectionTool(GlyphToolkit* toolkit);
    ~GlyphSelectionTool() override;

    bool constrains_drags() override { return !rubber_banding_; }
    Vector2 map_point(const Vector2& p) override { return transform_.transform_point(p); }
    TransformOb* inq_drag_transform() override { return &transform_; }
    const QORCursor* inq_cursor() const override;
    void on_press(GraphicEvent& e) override;
    void on_drag(GraphicEvent& e) override;
    void on_release(GraphicEvent& e) override;
    void on_move(GraphicEvent& e) override;
    void on_activate(ToolController& controller) override;
    void on_deactivate(ToolController& controller) override;
    void on_modifiers_changed(GraphicKeyEvent& e) override;
    bool on_key_down(GraphicKeyEvent& e) override;
    bool on_key_up(GraphicKeyEvent& e) override;
    void draw_feedback(GlyphPainter* painter) override;
    int inq_tool_id() const override { return 2; }

    virtual bool snap_current(const GraphicEvent& e);
    virtual void select_in_rect(const QORRectangle& canvas_rect, const GraphicEvent& e);
    virtual void end_drags(Entries& list);
    virtual void cancel_drags(Entries& list);
    virtual void preview_drags(Entries& list, const QORRectangle& world_rect);
    virtual bool set_pick_mode_by_key(const GraphicKeyEvent* e, bool down);
    virtual void show_modifier_hint(int modifiers);
    virtual void damage_rect(const QORRectangle& canvas_rect);
    virtual std::unique_ptr<GlyphZoomBox> make_rubber_band();
    virtual bool replaces_selection(const GraphicEvent& e);
    virtual bool any_wants_double_click(GlyphInstancePtrEDList* list);

    // A tool every event goes to while it is there; null drops it.
    void set_sub_tool(GlyphTool* tool);
    GlyphCanvas* inq_hit() const { return hit_.get(); }
    const Entries& inq_hit_list() const { return hits_; }
    bool inq_cycling() const { return cycling_; }
    bool inq_dragging() const { return dragging_; }
    const GlyphDragRecord& inq_drag_record() const { return record_; }
    void set_pick_mode(int mode) { pick_mode_ = mode; }

private:
    GlyphCanvas* selection_cursor();
    GlyphInstancePtrEDList* selection();
    BoundRect selection_bounds();
    void reset_picks();
    void pick(const GraphicEvent& e);
    void cycle_and_pick(const GraphicEvent& e);
    // The entries a drag moves: copies, so that the drag state stays with them.
    Entries dragged_entries(const GraphicEvent& e);

    std::unique_ptr<GlyphCanvas> hit_;
    Vector2 last_click_;
    Vector2 press_point_;
    Vector2 current_point_;
    bool moved_since_click_ = true;
    bool double_click_taken_ = false;
    bool option_was_on_ = false;
    GlyphInstancePtrEDList* drag_list_ = nullptr;
    TransformOb transform_;
    GlyphDragRecord record_;
    bool rubber_banding_ = false;
    GlyphZoomBoxRoot band_host_;
    std::unique_ptr<GlyphZoomBox> band_;
    BoundRect damage_;
    bool cycling_ = false;
    std::unique_ptr<GlyphTool> sub_tool_;
    Entries hits_;
    bool normal_selecting_ = true;
    int pick_mode_ = 0;
    bool first_drag_pending_ = false;
    bool dragging_ = false;
    Entries dragged_;
};

// The sketch tool of the exposure-sheet window: a drag inside a notes column
// draws a line below its header rows, with right Alt held it erases what the
// pointer crosses and with left Alt the lines a dragged box meets. Each
// stroke and each erase is one undo step.
#pragma once
#include <memory>

#include "GraphicTool.h"
#include "QORColour.h"
#include "Rectangle.h"
#include "Vector.h"

class NotesSubColumn;
class NotesSubColumnView;
class RubberBand;
class ScribbleGraphic;
class ScribbleLine;
class XSheetCanvas;

class ScribbleTool : public GraphicTool {
public:
    // Half the side of the square the pointer erases with.
    static constexpr double kEraseReach = 3.1;

    ScribbleTool();
    ~ScribbleTool() override;

    void press(GraphicEvent& e) override;
    void drag(GraphicEvent& e) override;
    void release(GraphicEvent& e) override;
    void modifiers_changed(GraphicKeyEvent& e) override;
    // Another tool taking over forgets the gesture's line, view and column.
    void deactivate(ToolController& c) override;
    bool constrains_drags() override { return false; }
    bool has_overlay() override { return is_busy(); }
    BoundRect overlay_bounds() override;
    void draw_overlay(GraphicCanvasPainter& p) override;

    // A rubber band or a line being drawn exists.
    bool is_busy() const;
    bool erase_mode() const { return erase_mode_; }
    bool box_mode() const { return box_mode_; }
    bool active() const { return active_; }
    const char* cursor_name() const { return cursor_name_; }
    // The colour new lines take (until a colour chooser offers one): black.
    static QORColour& current_colour();

private:
    void reset();
    void show_cursor_for(int modifiers);
    // The point moved into the view's drawing area, x and y separately.
    Vector2 clamped(const Vector2& p) const;
    // Lines with a point in r are taken out; the runs of their points
    // outside r stay as lines of their own. The records go to the sheet.
    void erase_in(const QORRectangle& r);
    void add_change_to_sheet(ScribbleLine* line, bool added);

    NotesSubColumnView* view_ = nullptr;
    NotesSubColumn* notes_ = nullptr;
    XSheetCanvas* canvas_ = nullptr;
    ScribbleLine* line_ = nullptr;
    ScribbleGraphic* graphic_ = nullptr;
    Vector2 last_;
    Vector2 start_;
    bool erase_mode_ = false;
    bool box_mode_ = false;
    BoundRect erased_;
    std::unique_ptr<RubberBand> band_;
    bool active_ = false;
    bool cursor_pending_ = false;
    int pending_modifiers_ = 0;
    const char* cursor_name_ = "IDC_PENCIL_CURSOR";
};

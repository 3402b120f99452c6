// The canvas of an exposure-sheet window: it knows the sheet's root view,
// gathers the areas views ask to repaint into one repaint per update, lays
// the sheet out again when a view asked for it and adjusts scrolling so that
// vertical moves change the first frame shown while the first column stays
// pinned at the left edge.
#pragma once
#include <memory>

#include "Rectangle.h"
#include "WindowGraphicCanvas.h"

class CellTextEditor;
class XSheetScroller;
class XSheetView;

class XSheetCanvas : public WindowGraphicCanvas {
public:
    XSheetCanvas();
    ~XSheetCanvas() override;

    // Clears the selection; a view raises its row height to what its fonts need.
    void set_root_view(XSheetView* view);
    XSheetView* root_view() const { return root_view_; }
    // The canvas takes the scroller over.
    void set_scroller(XSheetScroller* scroller);
    XSheetScroller* scroller() const { return scroller_; }
    void add_damage(const QORRectangle& r) { pending_damage_.unite_rect(r); }
    const BoundRect& pending_damage() const { return pending_damage_; }
    // Through the scroller, on the next update.
    void scroll_to_show(const QORRectangle& r);

    // The editor of cell labels; the canvas owns it.
    void set_cell_editor(std::unique_ptr<CellTextEditor> editor);
    CellTextEditor* cell_editor() const { return editor_.get(); }
    // Around a vertical scroll: the label being typed is committed first;
    // after, the box goes over its cell, or is parked at the row of frame
    // -100 when the cell scrolled off the top.
    void suspend_editing();
    void place_editor();
    // A typed character opens the current cell's label with it, Enter with
    // the label as it is; other keys go to the tools.
    bool key_pressed(GraphicKeyEvent& e) override;

    void update() override;
    void draw_graphics(const QORRectangle& r) override;
    void after_show(const QORRectangle& r) override;
    void resized(const QORRectangle& r) override;
    // While a drag is held outside the visible area: up and down move the
    // first frame shown a frame at a time (never above frame count - 10 nor
    // below 1), sideways the view, each when its permission is given.
    void set_auto_scroll_permissions(bool horizontal, bool vertical);
    bool auto_scroll(const GraphicEvent& e) override;
    // Given a scroll offset, the one the canvas applies: vertical offsets move
    // the first frame shown instead, sideways ones stay within the sheet.
    Vector2 adjust_scroll_delta(const Vector2& delta);

private:
    XSheetScroller* scroller_ = nullptr;
    XSheetView* root_view_ = nullptr;
    BoundRect pending_damage_;
    std::unique_ptr<CellTextEditor> editor_;
    bool scroll_sideways_ = false, scroll_frames_ = false;
};

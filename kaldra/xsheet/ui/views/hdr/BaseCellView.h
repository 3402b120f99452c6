// The exposure sheet's own views of cells, made through the view registry:
// every cell's label and ring mark, a key's exposure after its row (hold
// line with arrow or bar, in-between timing curve) and the blank runs around
// it, and the selection background. Column types' views derive from the
// registry's KeyCellView and keep their boxes; these draw over the canvas.
#pragma once
#include <optional>

#include "Rectangle.h"
#include "KeyCellView.h"

class BaseCell;
class GraphicCanvasPainter;
class SubColumnView;
class XSheetTextStyle;

class BaseCellView : public KeyCellView {
public:
    BaseCellView(BaseCell* cell, SubColumnView* owner);

    // The boxes of column types; the sheet's own views draw none.
    void draw(const CellRect&, CellPainter&) override {}
    bool begins_text_edit() const override { return true; }
    // The label's width, measured again only when the label changed.
    int preferred_width() const override { return static_cast<int>(inq_text_width()); }
    double inq_text_width() const;

    // Modes: 0 screen, 1 print.
    // A selected view's row, inside the clip, moved by the offset when given.
    virtual void draw_selection_background(GraphicCanvasPainter& p, int mode, const Vector2* offset);
    // The view's row is r.
    virtual void draw_foreground(GraphicCanvasPainter& p, const QORRectangle& r, int mode);
    virtual XSheetTextStyle& label_font() const;
    // 0 centred, 1 left, 2 right.
    virtual int inq_alignment() const { return 0; }

    void draw_text(GraphicCanvasPainter& p, const QORRectangle& r, int mode, const QORString& text);
    void draw_label(GraphicCanvasPainter& p, const QORRectangle& r, int mode);
    void draw_ring(GraphicCanvasPainter& p, const QORRectangle& r);

    // What the select tool may do with the view: pick it (its sub-column is
    // not hidden), drag it, move it in time, drag its column sideways.
    virtual bool is_pickable() const;
    virtual bool is_draggable() const { return true; }
    virtual bool is_movable() const { return false; }
    virtual bool drags_column() const { return false; }
    virtual bool drags_keys() const { return false; }
    // Opening the view for editing from a press: its label in the edit box.
    virtual bool edit_on_open(const Vector2& point);
    // The frame of the cell; 0 without one.
    int inq_frame() const;
    // Where the cell's label is edited: its row.
    virtual void inq_edit_rect(QORRectangle& out) const;
    // A key without a drawing (the column types say which).
    bool is_empty_key() const { return is_empty(); }

    BaseCell* inq_cell() const { return cell_; }
    SubColumnView* owner() const { return owner_; }
    // The sub-column view holding it; null while it is out of one (a removed
    // key's view kept by its undo record may outlive the view it came from).
    void set_owner(SubColumnView* owner) override { owner_ = owner; }

    // True while the canvas's cell text editor works on this view.
    bool editing() const { return editing_; }
    void set_editing(bool on) { editing_ = on; }
    // Deselecting the view being edited commits the typed text, as Enter
    // would, and ends the edit.
    void set_selected(bool b) override;

protected:
    // Fills the part of the cell's row inside the drawing area, moved by the
    // offset when one is given and one unit narrower, in the colour given.
    void fill_selection_row(GraphicCanvasPainter& p, const Vector2* offset, double r, double g, double b);
    BaseCell* cell_;
    SubColumnView* owner_;

private:
    // The width of the text in the label font, measured again only when the
    // text differs from the last one measured.
    double measured_width(const QORString& text) const;

    mutable QORString text_cache;
    mutable double text_width = 0.0;
    mutable bool measured_ = false;
    bool editing_ = false;
};

// A key's view: its exposure after its row and the blank runs around it.
class KeyExposureView : public BaseCellView {
public:
    using BaseCellView::BaseCellView;
    bool is_movable() const override { return true; }
    bool drags_keys() const override { return true; }
    void draw_foreground(GraphicCanvasPainter& p, const QORRectangle& r, int mode) override;
    // The rows after the key's own that its exposure covers; empty for none.
    std::optional<QORRectangle> hold_area() const;
    // The frame of the next key, else the frame count + 1.
    int hold_limit() const;
    bool holds_to_end() const;
    bool holds_with_arrow() const;
    // A held key's point near the bottom edge of its last exposed row.
    bool on_hold_end(const Vector2& p) const;
    // The exposure becomes n frames long (after the key's own; 0 blank, -1
    // held to the next key), one undo step; the length it has already
    // changes nothing.
    void set_hold_length(int n);
    // The key's exposure drawn into the hold area.
    void draw_body(GraphicCanvasPainter& p, const QORRectangle& area, int mode);
    // The exposure as it would be drawn n frames long (hold-line drag feedback).
    void draw_hold_preview(GraphicCanvasPainter& p, int mode, int n);
    // The box of a column type's key inside its row, with a white bar across
    // an empty key.
    void draw_key_box(GraphicCanvasPainter& p, const QORRectangle& r, int mode, bool highlight, const Vector2* offset);
    static QORColour inq_key_colour(int mode, bool highlight);

private:
    // The same with the exposure `length` frames long.
    bool holds_to_end_for(int length) const;
    bool holds_with_arrow_for(int length) const;
    void draw_body_for(GraphicCanvasPainter& p, const QORRectangle& area, int mode, int length);
};

// The view of a text key cell: a key view that draws the same.
class TextKeyCellView : public KeyExposureView {
public:
    using KeyExposureView::KeyExposureView;
};

// A sub-column's name cell, in the header font.
class ColumnHeaderCellView : public BaseCellView {
public:
    using BaseCellView::BaseCellView;
    bool drags_column() const override { return true; }
    XSheetTextStyle& label_font() const override;
};

// Colour columns in the exposure sheet: a strip of colour swatches beside (or
// instead of) the key boxes, in one of four display types of the view.
#pragma once
#include "BaseCellView.h"
#include "QORColour.h"
#include "SubColumnView.h"

class CellData;

class ColourSubColumnView : public SubColumnView {
public:
    // 1 "Colors & Keys", 2 "Colors Only", 3 "Keys Only", 4 "Key Colors Only".
    enum DisplayType { kColoursAndKeys = 1, kColoursOnly = 2, kKeysOnly = 3, kKeyColoursOnly = 4 };
    static constexpr double colour_strip_width = 30.0;

    ColourSubColumnView(SubColumn* subcolumn, SubColumnView* parent);
    // 50, 30, 20 or 30 by display type, or the name's width when wider.
    double preferred_width() const override;
    void draw_separators(GraphicCanvasPainter& p, int mode, const Vector2* offset) override;
    // The program's colour column inspector.
    SubColumnInspector* inq_column_ui() override;
    int display_type() const { return display_type_; }
    // Stores the type and takes the width it prefers.
    void set_display_type(int type);
    bool shows_strip() const { return display_type_ != kKeysOnly; }
    bool shows_keys() const { return display_type_ == kColoursAndKeys || display_type_ == kKeysOnly; }

private:
    int display_type_ = kColoursAndKeys;
    mutable QORString measured_name_;
    mutable double name_width_ = -1.0;
};

class ColourKeyCellView : public KeyExposureView {
public:
    using KeyExposureView::KeyExposureView;
    // The key box where the display type shows keys.
    void draw(const CellRect& r, CellPainter& painter) override;
    void draw_foreground(GraphicCanvasPainter& p, const QORRectangle& r, int mode) override;
    // The key's exposed frames: the strip's swatches and hold marks, the base's body.
    void draw_body(GraphicCanvasPainter& p, const QORRectangle& area, int mode);
    bool begins_text_edit() const override { return false; }
    bool edit_on_open(const Vector2&) override { return false; }
    // The program's colour key inspector.
    KeyCellInspector* inspector() const override;

    // The strip part of the row (its left colour_strip_width units) in the key's colour.
    void draw_strip(GraphicCanvasPainter& p, const QORRectangle& row, int mode);
    // The key's own colour, framed.
    virtual void draw_key_colour(GraphicCanvasPainter& p, const QORRectangle& r, int mode, const Vector2* offset);
    virtual void draw_strip_colour(GraphicCanvasPainter& p, const QORRectangle& r, int mode, const Vector2* offset) {
        draw_key_colour(p, r, mode, offset);
    }
    // The colour of the data, unframed (nothing for data without a colour).
    virtual void draw_colour_of(GraphicCanvasPainter& p, const QORRectangle& r, CellData* data);
    // The strip of an interpolating key: a swatch on every sampled frame, hold marks between.
    virtual void draw_inbetween_colours(GraphicCanvasPainter& p, const QORRectangle& area, int mode);
    // A translucent colour shows over black below the diagonal from the top
    // left, over white above it.
    virtual void draw_colour_swatch(GraphicCanvasPainter& p, const QORRectangle& r, const QORColour& colour, int mode,
                                    const Vector2* offset, bool framed);
    virtual void draw_hold_mark(GraphicCanvasPainter& p, const QORRectangle& r, bool ends_run, bool ends_sheet);

private:
    ColourSubColumnView* colour_view() const;
    QORRectangle strip_of_row(int frame) const;
};

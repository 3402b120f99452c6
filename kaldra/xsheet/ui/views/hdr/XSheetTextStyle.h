// The font the exposure-sheet views share, with a one-entry cache of text
// widths that carry a margin of 10, and the common text offset in a cell.
#pragma once
#include "QORFont.h"
#include "QORString.h"
#include "Vector.h"

class GraphicCanvas;

class XSheetTextStyle {
public:
    XSheetTextStyle(int face, int size);
    // The measured width plus 10; a repeated text is not measured again.
    double inq_text_width(const QORString* text, const GraphicCanvas* canvas);
    double inq_text_width(const QORString& text, const GraphicCanvas* canvas) { return inq_text_width(&text, canvas); }
    double inq_height(const GraphicCanvas* canvas) const { return font_.inq_height(canvas); }
    void select(GraphicCanvas* canvas) const { font_.select(canvas); }
    const QORFont& font() const { return font_; }

    // Shared instances, made on first use and never freed: cells (face 0,
    // size 8), column-header cells (face 1, size 8), printed labels (face 0, size 10).
    static XSheetTextStyle& cell_style();
    static XSheetTextStyle& header_style();
    static XSheetTextStyle& label_style();

private:
    QORFont font_;
    QORString cached_text_;
    float cached_width_ = 0.0f;
    bool cached_ = false;
};

// The offset of a text from the lower-left corner of its cell: (4, 4).
Vector2 inq_text_margin();

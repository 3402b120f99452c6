/*
 * Measures text for the x-sheet and supplies the shared cell, header and label styles, each
 * created on first use and kept for the life of the program.
 */
#include "XSheetTextStyle.h"

XSheetTextStyle::XSheetTextStyle(int face, int size) : font_(face, static_cast<double>(size)) {}

// Remembers only the last text, so alternating texts are measured every time. Null counts as
// empty, and 10 is added for padding: 42.5 gives 52.5.
double XSheetTextStyle::inq_text_width(const QORString* text, const GraphicCanvas* canvas) {
    static const QORString empty;
    const QORString& t = text != nullptr ? *text : empty;
    if (cached_ && t == cached_text_) return cached_width_;
    const double measured = t.is_empty() ? 0.0 : font_.inq_string_width(t, canvas);
    cached_width_ = static_cast<float>(measured + 10.0);
    cached_text_ = t;
    cached_ = true;
    return cached_width_;
}

XSheetTextStyle& XSheetTextStyle::cell_style() {
    static XSheetTextStyle* style = new XSheetTextStyle(0, 8);
    return *style;
}

XSheetTextStyle& XSheetTextStyle::header_style() {
    static XSheetTextStyle* style = new XSheetTextStyle(1, 8);
    return *style;
}

XSheetTextStyle& XSheetTextStyle::label_style() {
    static XSheetTextStyle* style = new XSheetTextStyle(0, 10);
    return *style;
}

Vector2 inq_text_margin() {
    static const Vector2 margin(4.0, 4.0);
    return margin;
}

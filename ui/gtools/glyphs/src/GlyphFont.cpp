/*
 * Makes drawing fonts from a face number and a size, and measures text with one kept font.
 */
#include "GlyphFont.h"

QORFont GlyphFont::make_font() { return QORFont(face_, size_); }

GlyphWindowFont::GlyphWindowFont(int face, double size) : GlyphFont(face, size), font_(face, size) {}

// The height is the nominal size, not a measured one.
Vector2 GlyphWindowFont::measure(const QORString& text) {
    return Vector2(font_.inq_string_rect(text, nullptr).width(), inq_size());
}

double GlyphWindowFont::inq_width(const QORString& text) { return font_.inq_string_width(text, nullptr); }

/*
 * Draws small marks at a point and picks the mark for a type number. The symbol and box markers
 * pass the local point on to the painter, which maps it; the target maps the point itself and
 * builds its lines in canvas coordinates. Only the centre of a box or target goes through the
 * matrix, so a glyph's scale does not resize them. glyph_marker_for_type hands out shared markers.
 */
#include "GlyphMarker.h"

#include "GlyphPainter.h"
#include "Matrix.h"

namespace {
constexpr double kBoxSide = 5.0;
}

double GlyphMarker::inq_size() const { return 5.0; }

void SymbolGlyphMarker::draw(GlyphPainter* painter, const Vector2& p) const {
    if (painter) painter->draw_symbol(p, letter_);
}

void BoxGlyphMarker::draw(GlyphPainter* painter, const Vector2& p) const {
    if (painter) painter->stroke_centred_box(p, kBoxSide, kBoxSide);
}

void FilledBoxGlyphMarker::draw(GlyphPainter* painter, const Vector2& p) const {
    if (painter) painter->fill_centred_box(p, kBoxSide, kBoxSide);
}

double TargetGlyphMarker::inq_size() const { return 10.0; }

void TargetGlyphMarker::draw(GlyphPainter* painter, const Vector2& p) const {
    if (!painter) return;
    const Vector2 c = project_point(painter->inq_matrix(), p);
    const double s = inq_size();
    // With s = 10 each corner arm is 6.67 long on a side of 20, which leaves the middle third of
    // the side open.
    const double k = s * 2.0 / 3.0;
    const double x0 = c.x - s, x1 = c.x + s, y0 = c.y - s, y1 = c.y + s;
    auto polyline = [painter](const Vector2& a, const Vector2& b, const Vector2& d) {
        painter->move_to_canvas(a);
        painter->line_to_canvas(b);
        painter->line_to_canvas(d);
    };
    polyline({x0 + k, y0}, {x0, y0}, {x0, y0 + k});
    polyline({x0, y1 - k}, {x0, y1}, {x0 + k, y1});
    polyline({x1, y1 - k}, {x1, y1}, {x1 - k, y1});
    polyline({x1 - k, y0}, {x1, y0}, {x1, y0 + k});
    // Two lines, each 8 units long, cross at the exact centre.
    painter->move_to_canvas(c - Vector2(4.0, 0.0));
    painter->line_to_canvas(c + Vector2(4.0, 0.0));
    painter->move_to_canvas(c - Vector2(0.0, 4.0));
    painter->line_to_canvas(c + Vector2(0.0, 4.0));
}

GlyphMarker* glyph_marker_for_type(int type) {
    // Static, so the returned pointers stay valid between calls; they are shared and no caller may
    // delete them.
    static BoxGlyphMarker box;
    static FilledBoxGlyphMarker filled;
    static TargetGlyphMarker target;
    // One marker per letter 'a' to 'v'; types 2 to 25 share them.
    static SymbolGlyphMarker symbols[] = {
        SymbolGlyphMarker('a'), SymbolGlyphMarker('b'), SymbolGlyphMarker('c'), SymbolGlyphMarker('d'),
        SymbolGlyphMarker('e'), SymbolGlyphMarker('f'), SymbolGlyphMarker('g'), SymbolGlyphMarker('h'),
        SymbolGlyphMarker('i'), SymbolGlyphMarker('j'), SymbolGlyphMarker('k'), SymbolGlyphMarker('l'),
        SymbolGlyphMarker('m'), SymbolGlyphMarker('n'), SymbolGlyphMarker('o'), SymbolGlyphMarker('p'),
        SymbolGlyphMarker('q'), SymbolGlyphMarker('r'), SymbolGlyphMarker('s'), SymbolGlyphMarker('t'),
        SymbolGlyphMarker('u'), SymbolGlyphMarker('v')};
    // Indexing by letter needs the array to run from 'a' in order and without gaps.
    auto symbol = [](char letter) -> GlyphMarker* { return &symbols[letter - 'a']; };
    switch (type) {
    case 0: return &box;
    case 2:
    case 6: return symbol('c');
    case 3:
    case 7: return symbol('d');
    case 4: return symbol('a');
    case 5: return symbol('b');
    case 26: return &target;
    default: break;
    }
    // Types 8 to 25 run from 'e' to 'v': type 10 gives 'g'.
    if (type >= 8 && type <= 25) return symbol(static_cast<char>('e' + (type - 8)));
    // Type 1 and numbers outside 0 to 26 end here.
    return &filled;
}

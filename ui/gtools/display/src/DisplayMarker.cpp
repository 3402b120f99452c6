/*
 * Draws small markers at a point through the canvas's painter, doing nothing when there is none,
 * and maps a type number to the marker that stands for it. The markers are constant objects shared
 * by all callers and built on the first lookup, so callers hold a reference and delete nothing.
 */
#include "DisplayMarker.h"

#include "GraphicCanvas.h"
#include "GraphicCanvasPainter.h"

// Shrinks as the scale grows: 2.5 at a scale of 2.
double DisplayMarker::inq_size(const GraphicCanvas& canvas) const { return 5.0 / canvas.inq_scale(); }

void SymbolDisplayMarker::draw(GraphicCanvas& canvas, const Vector2& p) const {
    if (GraphicCanvasPainter* painter = canvas.inq_painter()) painter->draw_symbol(p.x, p.y, letter_);
}

void BoxDisplayMarker::draw(GraphicCanvas& canvas, const Vector2& p) const {
    if (GraphicCanvasPainter* painter = canvas.inq_painter()) painter->stroke_box_centred(p.x, p.y, 5.0, 5.0);
}

void FilledBoxDisplayMarker::draw(GraphicCanvas& canvas, const Vector2& p) const {
    if (GraphicCanvasPainter* painter = canvas.inq_painter()) painter->fill_box_centred(p.x, p.y, 5.0, 5.0);
}

const DisplayMarker& display_marker_for_type(int type) {
    static const BoxDisplayMarker box;
    static const FilledBoxDisplayMarker filled;
    static const SymbolDisplayMarker c('c'), d('d'), a('a'), b('b');
    // Types 8 to 25: 'e' to 'v'.
    static const SymbolDisplayMarker run[18] = {
        SymbolDisplayMarker('e'), SymbolDisplayMarker('f'), SymbolDisplayMarker('g'), SymbolDisplayMarker('h'),
        SymbolDisplayMarker('i'), SymbolDisplayMarker('j'), SymbolDisplayMarker('k'), SymbolDisplayMarker('l'),
        SymbolDisplayMarker('m'), SymbolDisplayMarker('n'), SymbolDisplayMarker('o'), SymbolDisplayMarker('p'),
        SymbolDisplayMarker('q'), SymbolDisplayMarker('r'), SymbolDisplayMarker('s'), SymbolDisplayMarker('t'),
        SymbolDisplayMarker('u'), SymbolDisplayMarker('v')};
    // Types 2 and 6 share one marker, as do 3 and 7; type 1, negatives and values above 25 end at
    // the filled box.
    switch (type) {
    case 0: return box;
    case 2:
    case 6: return c;
    case 3:
    case 7: return d;
    case 4: return a;
    case 5: return b;
    default: break;
    }
    // Type 10 takes run[2], the letter 'g'.
    if (type >= 8 && type <= 25) return run[type - 8];
    return filled;
}

// The glyph of one curve of a node's motion path: drawn only while its curve is
// shown, in the first colour of the colour preferences (half-way to white when
// dimmed), a selected undimmed curve in the vector tools' selection colours.
#pragma once
#include "CurveGlyph.h"

class SetSquidge;

class DWPathCurveGlyph : public CurveGlyph {
public:
    explicit DWPathCurveGlyph(SetSquidge* squidge);
    void draw_curve(GlyphPainter* painter, bool dimmed, bool alternate) override;
    SetSquidge* path_squidge() const { return set_squidge_; }

private:
    SetSquidge* set_squidge_;
};

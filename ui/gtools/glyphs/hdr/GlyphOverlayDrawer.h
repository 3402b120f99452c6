// What a cursor asks of the object (a glyph tool) that draws its feedback
// over a glyph right after the glyph is drawn.
#pragma once

class GlyphPainter;

class GlyphOverlayDrawer {
public:
    virtual ~GlyphOverlayDrawer() = default;
    virtual void draw_glyph_overlay(GlyphPainter* painter) = 0;
};

// What a cursor asks of the object (a glyph tool) that draws its feedback
// over a glyph right after the glyph is drawn, and a glyph window after
// drawing all its glyphs.
#pragma once

class GlyphPainter;

class GlyphOverlayDrawer {
public:
    virtual ~GlyphOverlayDrawer() = default;
    virtual void draw_glyph_overlay(GlyphPainter* painter) = 0;
    // True keeps the glyph window from asking for the feedback after a redraw.
    virtual bool suppresses_glyph_overlay() { return false; }
};

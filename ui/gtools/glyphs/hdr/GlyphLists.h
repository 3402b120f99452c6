// The lists of the glyph tree. They point to their elements and own none.
#pragma once
#include <vector>

class Glyph;
class GlyphOffset;
class GlyphWatcher;

class GlyphPtrEDList : public std::vector<Glyph*> {};
class GlyphOffsetPtrEDList : public std::vector<GlyphOffset*> {};
class GlyphWatcherPtrEDList : public std::vector<GlyphWatcher*> {};

class GlyphCanvas;
// Cursors on glyph occurrences; a list that holds copies owns them.
class GlyphInstancePtrEDList : public std::vector<GlyphCanvas*> {};

class GlyphGraphicCanvas;
class GlyphCanvasPtrEDList : public std::vector<GlyphGraphicCanvas*> {};

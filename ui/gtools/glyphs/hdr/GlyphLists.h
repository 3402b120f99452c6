// The lists of the glyph tree. They point to their elements and own none.
#pragma once
#include <vector>

#include "GlyphList.h"

class Glyph;
class GlyphOffset;
class GlyphWatcher;

extern template class GlyphList<Glyph>;
extern template class GlyphList<GlyphOffset>;

class GlyphPtrEDList : public GlyphList<Glyph> {
    QOR_DECLARE_CLASS(GlyphPtrEDList)
public:
    using GlyphList::GlyphList;
};

class GlyphOffsetPtrEDList : public GlyphList<GlyphOffset> {
    QOR_DECLARE_CLASS(GlyphOffsetPtrEDList)
public:
    using GlyphList::GlyphList;
};

// Watchers are not objects of the class registry, so this list does not stream.
class GlyphWatcherPtrEDList : public std::vector<GlyphWatcher*> {};

class GlyphCanvas;
extern template class GlyphList<GlyphCanvas>;
// Cursors on glyph occurrences; a list that holds copies owns them.
class GlyphInstancePtrEDList : public GlyphList<GlyphCanvas> {
    QOR_DECLARE_CLASS(GlyphInstancePtrEDList)
public:
    using GlyphList::GlyphList;
};

using GlyphPtrEDListRWIt = RWIt<GlyphPtrEDList>;

class GlyphGraphicCanvas;
class GlyphCanvasPtrEDList : public std::vector<GlyphGraphicCanvas*> {};

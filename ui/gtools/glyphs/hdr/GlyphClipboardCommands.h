// Cut, copy, paste and delete of the selected glyphs of a toolkit's cursor,
// through the application clipboard under "GlyphClipBoardObjectList".
#pragma once
#include "GlyphClipboardSite.h"
#include "QORClipboard.h"

enum class GlyphStoreMode { kCopy, kCut };

void copy_glyphs(GlyphClipboardSite* toolkit, QORClipboard_PBC& board = clipboard());
void cut_glyphs(GlyphClipboardSite* toolkit, QORClipboard_PBC& board = clipboard());
// Puts the clipboard objects of the selection's providers on the clipboard
// and sets the cursor's paste origin; nothing when no selected glyph names a
// provider.
void store_glyphs(GlyphClipboardSite* toolkit, GlyphStoreMode mode, QORClipboard_PBC& board = clipboard());
// Deselects the selection, then pastes every object of the clipboard's list,
// each moved from where it was copied to the paste origin; nothing when the
// clipboard holds no readable list.
void paste_glyphs(GlyphClipboardSite* toolkit, QORClipboard_PBC& board = clipboard());
// Deletes, once each, every selected glyph that answers that it is to go as a whole.
void delete_selected_glyphs(GlyphClipboardSite* toolkit);

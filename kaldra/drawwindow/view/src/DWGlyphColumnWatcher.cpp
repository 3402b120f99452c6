#include "DWGlyphColumnWatcher.h"

#include "Column.h"
#include "DWGlyph.h"

DWGlyphColumnWatcher::DWGlyphColumnWatcher(Column* column, DWGlyph* glyph)
    : ColumnWatcher(column, next_column_watcher_id(), nullptr), glyph_(glyph) {
    if (column != nullptr) column->add_watcher(this);
    attach_all();
}

// The base leaves the column's list (when the column still exists).
DWGlyphColumnWatcher::~DWGlyphColumnWatcher() { detach_all(); }

void DWGlyphColumnWatcher::frames_changed(int first, int last) {
    if (glyph_ != nullptr) glyph_->frames_changed(first, last);
}

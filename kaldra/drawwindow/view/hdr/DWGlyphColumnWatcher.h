// The watcher of a node glyph on its node's column: changed frames reach the
// glyph's frames_changed, so that the current frame is repainted.
#pragma once
#include "SubColumnWatcher.h"

class Column;
class DWGlyph;

class DWGlyphColumnWatcher : public ColumnWatcher {
public:
    DWGlyphColumnWatcher(Column* column, DWGlyph* glyph);
    ~DWGlyphColumnWatcher() override;
    void frames_changed(int first, int last) override;

private:
    DWGlyph* glyph_;
};

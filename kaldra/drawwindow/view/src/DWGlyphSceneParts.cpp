// The camera glyph and the field chart of a glyph scene: where they are made
// and placed. Until their glyph classes are linked the scene has neither.
#include "DWGlyphScene.h"

#include "Glyph.h"

DWCameraGlyph* DWGlyphScene::camera_glyph() const { return nullptr; }

// Made here, placed in the view glyph, given the chart settings.
void DWGlyphScene::add_field_chart() {}

// Made here, placed in the output glyph after the node glyphs.
void DWGlyphScene::add_camera_glyph() {}

void DWGlyphScene::refresh_camera() {
    if (camera_glyph_ != nullptr) camera_glyph_->update_bounds();
}

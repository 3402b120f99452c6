// The record of one placement of a glyph in a group. It belongs to the
// placed glyph, which deletes it.
#pragma once
#include "QORObject.h"

class Glyph;
class GlyphGroup;

class GlyphOffset : public QORObject {
public:
    GlyphOffset(GlyphGroup* parent, Glyph* glyph) : parent_(parent), glyph_(glyph) {}

    GlyphGroup* inq_parent() const { return parent_; }
    Glyph* inq_glyph() const { return glyph_; }
    // A glyph placed twice may be selected in one place only.
    bool is_selected() const { return selected_; }
    void set_selected(bool selected) { selected_ = selected; }

private:
    GlyphGroup* parent_;
    Glyph* glyph_;
    bool selected_ = false;
};

// A glyph that holds an ordered list of sub-glyphs (first drawn first). The
// group does not own its sub-glyphs: they outlive it unless deleted through
// delete_sub.
#pragma once
#include "Glyph.h"

class GlyphGroup : public Glyph {
public:
    GlyphGroup();
    // Unlinks and deletes the placement records it made; the sub-glyphs live on.
    ~GlyphGroup() override;

    // Nothing: the cursor draws every sub-glyph itself.
    void draw(GlyphPainter* painter) override;
    void compute_bounds() override;
    GlyphPtrEDList* inq_sub_glyphs() override;
    // where 0 appends, 1 puts the glyph first; any other value links nothing.
    void add_sub(int where, Glyph* glyph) override;
    void add_sub_rel(Glyph* relative, int where, Glyph* glyph) override;
    Glyph* remove_sub(Glyph* glyph) override;
    void delete_sub(Glyph* glyph) override;

private:
    GlyphPtrEDList subs_;
};

// A group that clips the drawing of its sub-glyphs to a rectangle in canvas
// coordinates.
#pragma once
#include "GlyphGroup.h"

class GlyphCanvasRoot;

class GlyphClipGroup : public GlyphGroup {
public:
    // The root is watched by derived groups; not owned.
    explicit GlyphClipGroup(GlyphCanvasRoot* root) : root_(root) {}

    // Clips the painter when the clip is not empty.
    void draw(GlyphPainter* painter) override;
    // Stores the clip and repaints the bounds.
    void set_clip(const BoundRect& clip);
    const BoundRect& inq_clip() const { return clip_; }
    GlyphCanvasRoot* inq_root() const { return root_; }

private:
    GlyphCanvasRoot* root_;
    BoundRect clip_;
};

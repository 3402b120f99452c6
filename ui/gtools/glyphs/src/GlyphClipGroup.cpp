/*
 * Sets its clip rectangle on the painter when drawn; an empty clip sets none.
 */
#include "GlyphClipGroup.h"

#include "GlyphPainter.h"

void GlyphClipGroup::draw(GlyphPainter* painter) {
    if (painter && !clip_.is_empty()) painter->set_clip(clip_.rect());
}

void GlyphClipGroup::set_clip(const BoundRect& clip) {
    clip_ = clip;
    damage_bounds();
}

/*
 * Keeps the glyphs a watcher is registered in, one entry per registration, so that its destructor
 * can take it out of them.
 */
#include "GlyphWatcher.h"

#include <algorithm>

#include "Glyph.h"

GlyphWatcher::~GlyphWatcher() {
    // A copy, since drop_watcher may lead to detached, which edits watched_; without duplicates
    // each glyph is asked once.
    std::vector<Glyph*> glyphs = watched_;
    std::sort(glyphs.begin(), glyphs.end());
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
    for (Glyph* g : glyphs) g->drop_watcher(this);
}

void GlyphWatcher::glyph_deleted(Glyph*) {}

int GlyphWatcher::registrations_in(const Glyph* glyph) const {
    return static_cast<int>(std::count(watched_.begin(), watched_.end(), glyph));
}

void GlyphWatcher::detached(Glyph* glyph) {
    // Takes out one entry only: a glyph registered twice still counts once.
    auto it = std::find(watched_.begin(), watched_.end(), glyph);
    if (it != watched_.end()) watched_.erase(it);
}

// The base of every object that follows a glyph: told through notify when the
// bounds or a change of a glyph it was added to is reported.
#pragma once
#include <vector>

class Glyph;

class GlyphWatcher {
public:
    GlyphWatcher() = default;
    GlyphWatcher(const GlyphWatcher&) = delete;
    GlyphWatcher& operator=(const GlyphWatcher&) = delete;
    // Takes itself out of the lists of every glyph it is still in, so that no
    // glyph keeps a pointer to a deleted watcher.
    virtual ~GlyphWatcher();
    virtual void notify() = 0;
    // The glyph is being deleted and has dropped this watcher from its lists;
    // a watcher that keeps the glyph's address forgets it here.
    virtual void glyph_deleted(Glyph* glyph);

    // How many lists of the glyph hold this watcher.
    int registrations_in(const Glyph* glyph) const;

private:
    friend class Glyph;
    void attached(Glyph* glyph) { watched_.push_back(glyph); }
    void detached(Glyph* glyph);

    // One entry per list entry that points to this watcher.
    std::vector<Glyph*> watched_;
};

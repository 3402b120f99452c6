/*
 * Keeps an owned cursor current while the glyphs on its path change. One PerGlyph watcher
 * registers with each parent on the path and one with the current glyph. A notice leads to
 * rebuild, which replaces the cursor by a fresh one made from the same records and then calls
 * path_changed.
 */
#include "GlyphPathWatcher.h"

#include "GlyphCanvas.h"
#include "GlyphGroup.h"
#include "GlyphOffset.h"
#include "GlyphWatcher.h"

class GlyphPathWatcher::PerGlyph : public GlyphWatcher {
public:
    PerGlyph(GlyphPathWatcher* owner, Glyph* glyph) : owner_(owner), glyph_(glyph) {
        glyph_->add_bounds_watcher(this);
    }
    ~PerGlyph() override {
        if (glyph_) glyph_->remove_bounds_watcher(this);
    }
    void notify() override { owner_->rebuild(); }
    void glyph_deleted(Glyph* glyph) override {
        // Forgets the dead glyph, or the destructor would call into freed memory.
        if (glyph == glyph_) glyph_ = nullptr;
    }

private:
    GlyphPathWatcher* owner_;
    Glyph* glyph_;
};

GlyphPathWatcher::GlyphPathWatcher(GlyphCanvas* cursor) : cursor_(cursor) {
    if (!cursor_) return;
    for (GlyphOffset* record : cursor_->inq_path()) watch(record->inq_parent());
    watch(cursor_->inq_current());
}

GlyphPathWatcher::~GlyphPathWatcher() = default;

void GlyphPathWatcher::watch(Glyph* glyph) {
    if (glyph) watchers_.push_back(std::make_unique<PerGlyph>(this, glyph));
}

void GlyphPathWatcher::rebuild() {
    if (!cursor_) return;
    // The new cursor is built in full first, because it reads the path from the one it replaces.
    auto fresh = std::make_unique<GlyphCanvas>();
    for (GlyphOffset* record : cursor_->inq_path()) fresh->push_instance(record);
    fresh->set_root(cursor_->inq_current());
    cursor_ = std::move(fresh);
    path_changed();
}

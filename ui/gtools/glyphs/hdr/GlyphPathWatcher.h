// Follows every glyph on a cursor's path: when the bounds of any of them
// change, the cursor is rebuilt along the same path so that its matrix is
// current, and the subclass is told.
#pragma once
#include <memory>
#include <vector>

class Glyph;
class GlyphCanvas;

class GlyphPathWatcher {
public:
    // Takes ownership of the cursor; a null cursor watches nothing.
    explicit GlyphPathWatcher(GlyphCanvas* cursor);
    GlyphPathWatcher(const GlyphPathWatcher&) = delete;
    GlyphPathWatcher& operator=(const GlyphPathWatcher&) = delete;
    virtual ~GlyphPathWatcher();

    // Called after each rebuild; the new cursor is inq_cursor().
    virtual void path_changed() = 0;

    // Replaces the cursor by a fresh one pushed along the same path.
    void rebuild();
    GlyphCanvas* inq_cursor() const { return cursor_.get(); }

private:
    class PerGlyph;
    void watch(Glyph* glyph);

    std::vector<std::unique_ptr<PerGlyph>> watchers_;
    std::unique_ptr<GlyphCanvas> cursor_;
};

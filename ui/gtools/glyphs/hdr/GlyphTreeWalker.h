// The depth-first walk over a glyph tree: a cursor positioned on every glyph
// in turn, carrying the transform of the whole path from the walk's root.
// Mode 1 visits every glyph, a group before its members; mode 0 visits only
// glyphs without members. Usage: while (w.has_current()) { w.current(); w.next(); }
#pragma once
#include <memory>
#include <vector>

class Glyph;
class GlyphCanvas;
class GlyphGroup;
class GlyphPtrEDList;

class GlyphTreeWalker {
public:
    enum Mode { kLeaves = 0, kAll = 1 };

    GlyphTreeWalker(Glyph* root, int mode);
    // Starts at the cursor's current glyph with the cursor's path in front.
    GlyphTreeWalker(const GlyphCanvas& cursor, int mode);
    GlyphTreeWalker(const GlyphTreeWalker&) = delete;
    GlyphTreeWalker& operator=(const GlyphTreeWalker&) = delete;
    ~GlyphTreeWalker();

    bool has_current();
    void next();
    // Positioned on the current glyph; owned by the walker.
    GlyphCanvas* current() const { return cursor_.get(); }
    const GlyphCanvas* inq_source() const { return source_; }

private:
    struct Frame {
        Glyph* glyph;
        GlyphGroup* group;  // null for a leaf
        // The group's live member list (a group keeps one list for its life).
        GlyphPtrEDList* members;
        bool pushed;        // its placement is on the cursor
        std::size_t next_member;
    };
    void start();
    void open_frame(Glyph* glyph, bool pushed);
    void close_frame();
    // From the innermost frame on, to the next glyph to visit; false at the end.
    bool advance();

    int mode_;
    const GlyphCanvas* source_ = nullptr;
    std::unique_ptr<GlyphCanvas> cursor_;
    std::vector<Frame> frames_;
    bool started_ = false;
};

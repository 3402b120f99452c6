// What the glyph clipboard commands need of the glyph toolkit that runs them.
#pragma once

class GlyphCanvas;
class GlyphCanvasRoot;
class GlyphToolkit;

class GlyphClipboardSite {
public:
    virtual ~GlyphClipboardSite() = default;
    // Handed to the clipboard objects as they paste; may be null.
    virtual GlyphToolkit* inq_toolkit() = 0;
    // The toolkit's cursor, whose selection the commands work on; null for none.
    virtual GlyphCanvas* inq_glyph_canvas() = 0;
    // The root whose window is repainted after a store; may be null.
    virtual GlyphCanvasRoot* inq_host() = 0;
    // The window that owns what the commands put on the clipboard.
    virtual void* inq_clipboard_owner() = 0;
};

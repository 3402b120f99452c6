// The one queue of glyph window redraws. Damage during an event only queues
// the window; the queue redraws each queued window once when the windows are
// updated, right after the canvas redraw queue (it follows that queue in the
// window registry's late list).
#pragma once
#include "GlyphLists.h"
#include "QORObject.h"

class GlyphRedrawQueue : public QORObject {
public:
    // Made and registered on first use.
    static GlyphRedrawQueue& instance();
    GlyphRedrawQueue(const GlyphRedrawQueue&) = delete;
    GlyphRedrawQueue& operator=(const GlyphRedrawQueue&) = delete;
    ~GlyphRedrawQueue() override;

    // Once per list: a canvas already waiting is not added again.
    void add(GlyphGraphicCanvas* canvas);
    // Also out of a flush in progress, so that a deleted canvas is never drawn.
    void remove(GlyphGraphicCanvas* canvas);
    // Flushes the canvas redraw queue, then redraws every canvas queued before
    // the flush began; canvases queued while drawing wait for the next one.
    // False when disabled or already flushing.
    bool flush();
    void update() override { flush(); }

    void set_enabled(bool on) { enabled_ = on; }
    bool is_enabled() const { return enabled_; }
    static bool flushing() { return flushing_; }
    // Canvases waiting for the next flush.
    int count() const;
    bool contains(const GlyphGraphicCanvas* canvas) const;

private:
    GlyphRedrawQueue();

    GlyphCanvasPtrEDList lists_[2];
    int adding_ = 0;
    bool enabled_ = true;
    static bool flushing_;
};

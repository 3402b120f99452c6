/*
 * Collects glyph canvases that need redrawing and redraws them together in one flush. Two lists
 * trade roles: requests go to one while flush walks the other, so a canvas added again during a
 * redraw waits for the next flush. The single queue is created on first use, is entered in
 * WindowRegistry and takes itself out when destroyed.
 */
#include "GlyphRedrawQueue.h"

#include <algorithm>

#include "CanvasRedrawQueue.h"
#include "GlyphGraphicCanvas.h"
#include "WindowRegistry.h"

bool GlyphRedrawQueue::flushing_ = false;

namespace {
GlyphRedrawQueue*& the_queue() {
    static GlyphRedrawQueue* queue = nullptr;
    return queue;
}
}  // namespace

GlyphRedrawQueue& GlyphRedrawQueue::instance() {
    if (!the_queue()) {
        // The canvas queue first, so that this one follows it in the late list.
        CanvasRedrawQueue::instance();
        the_queue() = new GlyphRedrawQueue();
        WindowRegistry::instance().insert(WindowRegistry::kLate, the_queue());
    }
    return *the_queue();
}

GlyphRedrawQueue::GlyphRedrawQueue() = default;

GlyphRedrawQueue::~GlyphRedrawQueue() {
    WindowRegistry::instance().remove(this);
    if (the_queue() == this) the_queue() = nullptr;
}

void GlyphRedrawQueue::add(GlyphGraphicCanvas* canvas) {
    if (!canvas || contains(canvas)) return;
    lists_[adding_].push_back(canvas);
}

// Needed before a queued canvas is destroyed, since both lists hold bare pointers that flush calls
// through.
void GlyphRedrawQueue::remove(GlyphGraphicCanvas* canvas) {
    GlyphCanvasPtrEDList& adding = lists_[adding_];
    adding.erase(std::remove(adding.begin(), adding.end(), canvas), adding.end());
    // The list being flushed is walked by index: its entry is only cleared.
    for (GlyphGraphicCanvas*& c : lists_[1 - adding_])
        if (c == canvas) c = nullptr;
}

bool GlyphRedrawQueue::flush() {
    if (!enabled_ || flushing_) return false;
    CanvasRedrawQueue::instance().flush();
    flushing_ = true;
    const int previous = adding_;
    // Swapped before the first redraw: add now appends to the other list and cannot grow the one
    // being walked.
    adding_ = 1 - adding_;
    GlyphCanvasPtrEDList& list = lists_[previous];
    for (std::size_t i = 0; i < list.size(); ++i) {
        GlyphGraphicCanvas* c = list[i];
        // Cleared before the call, so the slot no longer refers to a canvas that goes away while
        // redrawing.
        list[i] = nullptr;
        if (c) c->redraw_glyphs();
    }
    list.clear();
    flushing_ = false;
    return true;
}

int GlyphRedrawQueue::count() const { return static_cast<int>(lists_[adding_].size()); }

bool GlyphRedrawQueue::contains(const GlyphGraphicCanvas* canvas) const {
    const GlyphCanvasPtrEDList& adding = lists_[adding_];
    return std::find(adding.begin(), adding.end(), canvas) != adding.end();
}

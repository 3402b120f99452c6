/*
 * Gathers the repaints that canvases ask for and draws them together in one flush. Each request
 * ends in add_bound_rect, which widens the canvas's entry or appends a new one; flush then draws
 * and shows the entries in turn and empties the list. The flushing flag ties the parts together:
 * while it is set, requests are dropped and removal only blanks an entry, so the list keeps its
 * length and indices during the walk.
 */
#include "CanvasRedrawQueue.h"

#include "GraphicCanvas.h"
#include "WindowRegistry.h"

CanvasRedrawQueue& CanvasRedrawQueue::instance() {
    // Never destroyed: canvases that outlive static destruction still find it.
    static CanvasRedrawQueue* queue = [] {
        auto* q = new CanvasRedrawQueue();
        WindowRegistry::instance().insert(WindowRegistry::kLate, q);
        return q;
    }();
    return *queue;
}

CanvasRedrawQueue::CanvasRedrawQueue() { entries_.reserve(kCapacity); }

CanvasRedrawQueue::~CanvasRedrawQueue() { WindowRegistry::instance().remove(this); }

void CanvasRedrawQueue::add_canvas(GraphicCanvas* canvas) {
    if (flushing_ || !canvas) return;
    // Takes the area visible at this moment, so a caller that changes the view must do so before
    // it asks.
    add_bound_rect(canvas, BoundRect(canvas->inq_world_rect()));
}

void CanvasRedrawQueue::add_rect(GraphicCanvas* canvas, const QORRectangle& world) {
    if (flushing_ || !canvas) return;
    add_bound_rect(canvas, BoundRect(world));
}

void CanvasRedrawQueue::add_bound_rect(GraphicCanvas* canvas, const BoundRect& world) {
    if (flushing_ || !canvas) return;
    const int i = find(canvas);
    if (i >= 0)
        entries_[static_cast<std::size_t>(i)].area.unite(world);
    else
        entries_.push_back({canvas, world});
}

void CanvasRedrawQueue::remove(GraphicCanvas* canvas) {
    const int i = find(canvas);
    if (i < 0) return;
    if (flushing_)
        entries_[static_cast<std::size_t>(i)].canvas = nullptr;
    else
        entries_.erase(entries_.begin() + i);
}

int CanvasRedrawQueue::find(const GraphicCanvas* canvas) const {
    // Entries blanked during a flush hold null, so a null argument must not be searched for.
    if (!canvas) return -1;
    const int n = count();
    for (int i = 0; i < n; ++i)
        if (entries_[static_cast<std::size_t>(i)].canvas == canvas) return i;
    return -1;
}

void CanvasRedrawQueue::flush() {
    if (flushing_) return;
    flushing_ = true;
    // Indexed, and the canvas read again at every step: drawing code may
    // delete a queued canvas, which only clears its entry.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        GraphicCanvas* c = entries_[i].canvas;
        // From here on c may dangle after any call that draws, so the entry is tested again before
        // each further use.
        if (!c) continue;
        const BoundRect area = entries_[i].area;
        c->set_being_redrawn(true);
        if (c->is_ready()) {
            QORRectangle r(Vector2(0.0, 0.0), Vector2(0.0, 0.0));
            if (!area.is_empty()) r = area.rect();
            c->draw_rect(r);
            if (entries_[i].canvas && !area.is_empty()) c->before_show(r);
            if (entries_[i].canvas) c->show_rect(r);
            if (entries_[i].canvas) c->after_show(r);
        }
        if (entries_[i].canvas) c->set_being_redrawn(false);
    }
    // Canvases that were not ready lose their request here as well; they have to ask again.
    entries_.clear();
    flushing_ = false;
}

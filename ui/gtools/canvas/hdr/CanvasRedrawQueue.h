// The one queue of canvas repaints: per canvas the union of every area asked
// for since the last flush, in the order of first request. Every update of
// all windows flushes it last (it is the window registry's last late-list
// entry), so each canvas repaints once however often it was damaged.
#pragma once
#include <cstdint>
#include <vector>

#include "QORObject.h"
#include "Rectangle.h"

class GraphicCanvas;

class CanvasRedrawQueue : public QORObject {
public:
    // Made on first use and entered in the window registry's late list.
    static CanvasRedrawQueue& instance();

    CanvasRedrawQueue(const CanvasRedrawQueue&) = delete;
    CanvasRedrawQueue& operator=(const CanvasRedrawQueue&) = delete;
    ~CanvasRedrawQueue() override;

    // Each is ignored while flushing.
    void add_canvas(GraphicCanvas* canvas);
    void add_rect(GraphicCanvas* canvas, const QORRectangle& world);
    void add_bound_rect(GraphicCanvas* canvas, const BoundRect& world);
    // Later entries keep their order. During a flush the entry is only
    // marked, so that a canvas deleted by drawing code is never drawn.
    void remove(GraphicCanvas* canvas);
    // -1 when the canvas has no entry.
    int find(const GraphicCanvas* canvas) const;
    void flush();
    void update() override { flush(); }

    int count() const { return static_cast<int>(entries_.size()); }
    bool flushing() const { return flushing_; }
    // The usual number of canvases between flushes, held without allocating;
    // more make the queue grow rather than lose a repaint.
    static constexpr int kCapacity = 128;

private:
    CanvasRedrawQueue();

    struct Entry {
        GraphicCanvas* canvas;  // null once removed during a flush
        BoundRect area;
    };
    std::vector<Entry> entries_;
    bool flushing_ = false;
};

// The portable part of the key-cell timing back-end (the "Timing" tab): sets
// blank, hold or in-between, the sampling and the timing curve on the keys of
// a key selection, each as one undo step, and refreshes its page.
#pragma once
#include "InspectorClient.h"

class KeySelection;
class TimingGraphCanvas;

class KeyCellTimingInspector_PBC : public InspectorClient {
public:
    // The platform part refreshes instead.
    void inspect() override {}
    QORString item_kind() const override { return QORString("Timing"); }

    // The selection whose keys are inspected; null for none.
    virtual KeySelection* inq_selection() = 0;
    // Refills the page from that selection.
    virtual void refresh() = 0;
    virtual void hook_after_refresh() {}

    // Tag 1 in-between, 2 hold, 3 blank; any other is reported and sets no key.
    void set_inbetween_kind(int tag);
    // n frames per drawing; nothing at all below 1.
    void set_samples(int n);
    // The graph's curve onto every in-between key of the selection.
    void apply_curve();

    TimingGraphCanvas* graph_canvas() const { return graph_canvas_; }

protected:
    // Set by the platform part, which owns the canvas.
    void set_graph_canvas(TimingGraphCanvas* canvas) { graph_canvas_ = canvas; }

private:
    TimingGraphCanvas* graph_canvas_ = nullptr;
};

using KeyCellTimingInspector = KeyCellTimingInspector_PBC;

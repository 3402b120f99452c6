// The platform part of the key-cell timing back-end: owns the timing-curve
// graph (in the form with one) and the "Timing" page, and fills the page from
// the key selection of the current scene's exposure-sheet window.
#pragma once
#include <memory>

#include "KeyCellTimingInspector_PBC.h"

class MFCKeyCellTimingInspector;

class KeyCellTimingInspector_WIN32 : public KeyCellTimingInspector_PBC {
public:
    explicit KeyCellTimingInspector_WIN32(bool with_canvas);
    ~KeyCellTimingInspector_WIN32() override;

    void inspect() override { refresh(); }
    KeySelection* inq_selection() override;
    void refresh() override;
    InspectorPage* inspector_page() override;
    ControlResizer* page_resizer() override;
    // The descriptive text no caller shows yet.
    QORString description() const { return QORString("Not implemented yet\n"); }

    bool without_canvas() const { return no_canvas_; }
    MFCKeyCellTimingInspector& page() const { return *page_; }

    // Where the inspected selection comes from: the current scene's exposure
    // sheet, installed by the application; null (no selection) without one.
    using SelectionSource = KeySelection* (*)();
    static void install_selection_source(SelectionSource source);

private:
    std::unique_ptr<TimingGraphCanvas> canvas_;
    std::unique_ptr<MFCKeyCellTimingInspector> page_;
    bool no_canvas_;
};

// The two shared back-ends, made on first use and kept for the run.
KeyCellTimingInspector_WIN32& shared_timing_inspector(bool with_canvas);
// Lets every key-cell view answer the shared back-ends.
void install_timing_inspectors();

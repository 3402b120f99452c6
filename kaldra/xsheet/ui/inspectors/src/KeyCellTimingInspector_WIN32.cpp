/*
 * Joins the timing page to the key selection and the graph. refresh() carries the keys' state to
 * the screen: it reads the selection's summary and common curve, fills the canvas and the page's
 * fields, then has the page write those fields to its controls. An edit in the graph comes back
 * through the change callback to apply_curve(), which ends in refresh() again. The selection
 * source is one slot shared by every instance, and the two shared inspectors, with and without a
 * graph, are built on first request.
 */
#include "KeyCellTimingInspector_WIN32.h"

#include <QComboBox>
#include <QWidget>

#include "KeyCellView.h"
#include "MFCKeyCellTimingInspector.h"
#include "ProgramError.h"
#include "TimingGraphCanvas.h"
#include "XSheetSelection.h"

namespace {

KeyCellTimingInspector_WIN32::SelectionSource& source_slot() {
    static KeyCellTimingInspector_WIN32::SelectionSource source = nullptr;
    return source;
}

// The page's in-between choice for a common interpolation state.
int inbetween_choice_of(int state) {
    // States 0, 1 and 2 run opposite to the page's button order of Blank, Hold, Inbetween, so
    // state 0 gives index 2. State 3 gives -1, which is no button's index.
    switch (state) {
    case 0: return 2;
    case 1: return 1;
    case 2: return 0;
    case 3: return -1;
    default:
        program_error_stream("kaldra/xsheet/ui/src/KeyCellTimingInspector_WIN32", 118)
            << "Unrecognised keyframe interpolation state\n";
        return -1;
    }
}

// The maker has to return the portable base, so this turns the reference to the derived class into
// that pointer.
KeyCellTimingInspector_PBC* shared_as_pbc(bool with_canvas) { return &shared_timing_inspector(with_canvas); }

}  // namespace

KeyCellTimingInspector_WIN32::KeyCellTimingInspector_WIN32(bool with_canvas) : no_canvas_(!with_canvas) {
    if (with_canvas) {
        canvas_ = std::make_unique<TimingGraphCanvas>();
        canvas_->set_change_callback([this] { apply_curve(); });
        set_graph_canvas(canvas_.get());
    }
    // The page's constructor ends in on_set_active(), which asks this object for its canvas. The
    // canvas must be set by now, or the graph would get no window.
    page_ = std::make_unique<MFCKeyCellTimingInspector>(*this);
    page_->set_inspector(this);
}

KeyCellTimingInspector_WIN32::~KeyCellTimingInspector_WIN32() {
    // The canvas draws in the page's window: it goes first.
    set_graph_canvas(nullptr);
    canvas_.reset();
}

void KeyCellTimingInspector_WIN32::install_selection_source(SelectionSource source) { source_slot() = source; }

KeySelection* KeyCellTimingInspector_WIN32::inq_selection() {
    return source_slot() != nullptr ? source_slot()() : nullptr;
}

InspectorPage* KeyCellTimingInspector_WIN32::inspector_page() { return page_.get(); }

ControlResizer* KeyCellTimingInspector_WIN32::page_resizer() { return page_->resizer(); }

void KeyCellTimingInspector_WIN32::refresh() {
    KeySelection* selection = inq_selection();
    Fairing* curve = selection != nullptr ? selection->common_curve() : nullptr;
    if (canvas_ != nullptr) {
        canvas_->set_curve(curve);
        canvas_->update();
    }
    using P = MFCKeyCellTimingInspector;
    // available is indexed by interpolation state, 0 in-between, 1 hold, 2 blank, and not by the
    // page's button order. Without a selection a default Summary stands in, so the page is still
    // brought up to date.
    const KeySelection::Summary keys = selection != nullptr ? selection->summary() : KeySelection::Summary{};
    // Without a graph there is no curve to in-between along.
    page_->control(P::kInbetween)->setEnabled(!no_canvas_ && keys.available[0]);
    page_->control(P::kHold)->setEnabled(keys.available[1]);
    page_->control(P::kBlank)->setEnabled(keys.available[2]);
    page_->inbetween_choice = inbetween_choice_of(keys.state);
    // The sampling counts from 1 and the choice from 0: samples 2 gives index 1, the 2's button.
    if (canvas_ != nullptr) page_->samples_choice = keys.samples - 1;
    page_->control(P::kPresets)->setEnabled(canvas_ != nullptr && canvas_->curve() != nullptr);
    if (canvas_ != nullptr) canvas_->layout();
    // Writes the fields to the controls, so it has to come after they are filled in.
    page_->update_data(false);
}

KeyCellTimingInspector_WIN32& shared_timing_inspector(bool with_canvas) {
    // Kept for the run, as the pages the inspector window holds are.
    static KeyCellTimingInspector_WIN32* with = nullptr;
    static KeyCellTimingInspector_WIN32* without = nullptr;
    // A reference to the chosen static pointer, so that the assignment below stores the new
    // inspector there and later calls find it.
    KeyCellTimingInspector_WIN32*& one = with_canvas ? with : without;
    if (one == nullptr) one = new KeyCellTimingInspector_WIN32(with_canvas);
    return *one;
}

void install_timing_inspectors() { install_timing_inspector_maker(&shared_as_pbc); }

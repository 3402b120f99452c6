/*
 * Turns the timing page's choices into edits of the inspected key selection. Each setter asks
 * inq_selection() afresh, passes the edit on if there is a selection, and then calls refresh() so
 * that the controls show what the keys now hold. Having no selection is no error: the refresh
 * still runs.
 */
#include "KeyCellTimingInspector_PBC.h"

#include "ProgramError.h"
#include "TimingGraphCanvas.h"
#include "XSheetSelection.h"

namespace {

// The source position the program-error report names, kept stable for readers of the log.
constexpr const char* kReportSource = "kaldra/xsheet/ui/src/KeyCellTimingInspector_PBC";
constexpr int kReportLine = 56;

}  // namespace

void KeyCellTimingInspector_PBC::set_inbetween_kind(int tag) {
    // Tags 1, 2 and 3 become modes 0, 1 and 2. An unknown tag, say 7, is reported and still goes
    // on to the selection as mode 3.
    int mode = 3;
    switch (tag) {
    case 1: mode = 0; break;
    case 2: mode = 1; break;
    case 3: mode = 2; break;
    default:
        program_error_stream(kReportSource, kReportLine) << "Unrecognised tag setting inbetween state.\n";
        break;
    }
    KeySelection* selection = inq_selection();
    if (selection != nullptr) selection->set_interpolation(mode);
    refresh();
    if (graph_canvas_ != nullptr && selection != nullptr) graph_canvas_->set_curve(selection->common_curve());
}

void KeyCellTimingInspector_PBC::set_samples(int n) {
    // A count below 1 leaves the keys and the page alone, without even a refresh.
    if (n < 1) return;
    if (KeySelection* selection = inq_selection()) selection->set_samples(n);
    refresh();
}

void KeyCellTimingInspector_PBC::apply_curve() {
    if (KeySelection* selection = inq_selection()) selection->apply_curve();
    refresh();
}

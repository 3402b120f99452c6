// What the exposure-sheet benchmarks share: a window host that the sheet's
// views can ask and that answers nothing.
#pragma once
#include "QORWindow.h"
#include "XSheetViewHost.h"

struct BenchSheetHost : QORWindow, XSheetViewHost {
    CoverSheet* inq_cover_sheet() const override { return nullptr; }
    CNodeGraph* inq_graph() const override { return nullptr; }
    void sheet_resized() override {}
    void show_frame_number(int) override {}
    void make_frame_current(int) override {}
};

// What the exposure-sheet benchmarks share: a window host that the sheet's
// views can ask and that answers nothing, and the root view of a sheet put
// on its canvas and laid out, and taken off again.
#pragma once
#include <memory>

#include "QORWindow.h"
#include "XSheet.h"
#include "XSheetCanvas.h"
#include "XSheetView.h"
#include "XSheetViewHost.h"

struct BenchSheetHost : QORWindow, XSheetViewHost {
    CoverSheet* inq_cover_sheet() const override { return nullptr; }
    CNodeGraph* inq_graph() const override { return nullptr; }
    void sheet_resized() override {}
    void show_frame_number(int) override {}
    void make_frame_current(int) override {}
};

inline std::unique_ptr<XSheetView> show_sheet(XSheet& sheet, XSheetCanvas& canvas) {
    auto root = std::make_unique<XSheetView>(&sheet);
    canvas.add_graphic(root.get());
    canvas.set_root_view(root.get());
    root->attach_cell_views();
    root->fit_to_canvas();
    root->layout_children();
    root->compute_bounds();
    return root;
}

inline void take_sheet_off(XSheetView& root, XSheetCanvas& canvas) {
    root.detach_cell_views();
    canvas.detach_graphic(&root);
    canvas.set_root_view(nullptr);
}

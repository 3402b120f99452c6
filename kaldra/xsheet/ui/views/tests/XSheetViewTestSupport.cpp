/*
 * Builds a sheet of plain columns with its root view on a canvas, and records what drawing it
 * paints. The sheet is filled first, then the canvas gets its host and size, and only then is the
 * view fitted and laid out.
 */
#include "XSheetViewTestSupport.h"

#include "QtTestEnv.h"

TestSheet::TestSheet(int frames, int columns, double height, double width) {
    test_app();
    sheet.adopt_frame_count(frames);
    Column* last = nullptr;
    for (int i = 0; i < columns; ++i) {
        auto* c = new Column;
        c->make_header_cells();
        // Each column goes in after the one before, so view indices match column indices at the
        // start.
        sheet.add_column(c, last);
        last = c;
        columns_.push_back(c);
    }
    canvas = std::make_unique<XSheetCanvas>();
    canvas->attach(&host);
    canvas->set_device_rect(QORRectangle(Vector2(0, 0), Vector2(width, height)));
    root = std::make_unique<XSheetView>(&sheet);
    canvas->add_graphic(root.get());
    canvas->set_root_view(root.get());
    root->attach_cell_views();
    root->fit_to_canvas();
    relayout();
    painter = std::make_unique<RecordingPainter>(canvas.get());
}

TestSheet::~TestSheet() {
    // The canvas must let go of the root before the members are destroyed.
    root->detach_cell_views();
    canvas->detach_graphic(root.get());
    canvas->set_root_view(nullptr);
}

ColumnView& TestSheet::view(int i) const {
    return *static_cast<ColumnView*>(root->children().at(static_cast<std::size_t>(i)));
}

void TestSheet::relayout() {
    root->layout_children();
    root->compute_bounds();
}

void TestSheet::draw() { draw(canvas->inq_world_rect()); }

void TestSheet::draw(const QORRectangle& clip) {
    painter->calls.clear();
    root->draw_sheet(*painter, clip);
}

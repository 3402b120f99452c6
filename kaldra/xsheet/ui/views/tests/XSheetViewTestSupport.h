// A sheet on an exposure-sheet canvas for the view tests: an XSheet of some
// frames and plain columns, its root view on a canvas of a given size held
// by a stand-in window, and a recording painter over the canvas.
#pragma once
#include <memory>
#include <vector>

#include "Column.h"
#include "CoverSheet.h"
#include "QORWindow.h"
#include "RecordingPainter.h"
#include "XSheet.h"
#include "XSheetCanvas.h"
#include "XSheetView.h"
#include "XSheetViewHost.h"

// The window the views reach through the canvas: it records what they ask.
struct TestSheetHost : QORWindow, XSheetViewHost {
    CoverSheet* cover = nullptr;
    int resized = 0;
    int shown_frame = -1;
    int made_current = -1;
    int selection_notices = 0;
    CoverSheet* inq_cover_sheet() const override { return cover; }
    CNodeGraph* inq_graph() const override { return nullptr; }
    void sheet_resized() override { ++resized; }
    void show_frame_number(int f) override { shown_frame = f; }
    void make_frame_current(int f) override { made_current = f; }
    void selection_changed() override { ++selection_notices; }
};

struct TestSheet {
    // The canvas's world runs from (0, 0) to (width, height).
    explicit TestSheet(int frames, int columns = 3, double height = 300.0, double width = 400.0);
    ~TestSheet();
    TestSheet(const TestSheet&) = delete;
    TestSheet& operator=(const TestSheet&) = delete;

    Column& column(int i) const { return *columns_.at(static_cast<std::size_t>(i)); }
    ColumnView& view(int i) const;
    // Lays the root out and recomputes its bounds, as the window does after a command.
    void relayout();
    // Every pass of the sheet over the clip (the whole world by default) onto the painter.
    void draw();
    void draw(const QORRectangle& clip);

    XSheet sheet;
    TestSheetHost host;
    std::unique_ptr<XSheetCanvas> canvas;
    std::unique_ptr<XSheetView> root;
    std::unique_ptr<RecordingPainter> painter;

private:
    std::vector<Column*> columns_;
};

// What the exposure-sheet benchmarks share: a window host that the sheet's
// views can ask and that answers nothing, the root view of a sheet put on its
// canvas and laid out, and taken off again, a shown window of a sheet
// repainted as scrolling brings new rows, and the QPainter peer's loop over
// the rows such a window shows.
#pragma once
#include <benchmark/benchmark.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <memory>

#include "CanvasHostWidget.h"
#include "CanvasRedrawQueue.h"
#include "QORWindow.h"
#include "XSheet.h"
#include "XSheetCanvas.h"
#include "XSheetView.h"
#include "XSheetViewHost.h"
#include "bench_support.h"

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

// A shown window of the given size whose canvas shows a sheet once show() is
// called; declared after the sheet, so that it takes the sheet off first.
struct BenchSheetWindow {
    BenchSheetWindow(int width, int height) {
        widget.resize(width, height);
        widget.set_graphic_canvas(&canvas);
        canvas.attach(&host);
        widget.show();
    }
    ~BenchSheetWindow() {
        if (root) take_sheet_off(*root, canvas);
        widget.set_graphic_canvas(nullptr);
    }
    void show(XSheet& sheet) { root = show_sheet(sheet, canvas); }
    // Each iteration a new stretch of rows of the sheet's frames, as
    // scrolling brings, damaged and repainted.
    void repaint_scrolled(benchmark::State& state, int frames) {
        int f = 1;
        for (auto _ : state) {
            f = f < frames - 200 ? f + 37 : 1;
            root->set_first_frame(f);
            canvas.damage();
            CanvasRedrawQueue::instance().flush();
            benchmark::DoNotOptimize(widget.front().constBits());
        }
        state.SetItemsProcessed(state.iterations());
    }

    bool app = (ensure_bench_app(), true);  // before the widget
    BenchSheetHost host;
    XSheetCanvas canvas;
    CanvasHostWidget widget;
    std::unique_ptr<XSheetView> root;
};

// The QPainter peer of repaint_scrolled: each iteration a Format_RGB32 image
// of the window's size filled white, 8-point text without antialiasing, and
// for every 14-pixel row shown from a first frame that moves as the window's
// does, the row's grid line, then draw_row(painter, frame, y, row height)
// with a black pen.
template <class DrawRow>
void qpainter_repaint_scrolled(benchmark::State& state, int width, int height, int frames, DrawRow draw_row) {
    ensure_bench_app();
    QImage image(width, height, QImage::Format_RGB32);
    constexpr double row = 14.0;
    const int rows = static_cast<int>(height / row);
    QFont font;
    font.setPointSize(8);
    int first = 1;
    for (auto _ : state) {
        first = first < frames - 200 ? first + 37 : 1;
        QPainter p(&image);
        p.fillRect(image.rect(), Qt::white);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setFont(font);
        for (int i = 0; i < rows; ++i) {
            const double y = i * row;
            p.setPen(QColor(204, 204, 204));
            p.drawLine(QPointF(0, y + row), QPointF(width, y + row));
            p.setPen(Qt::black);
            draw_row(p, first + i, y, row);
        }
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}

// The exposure sheet scrolled one row per event and redrawn: a 1600 x 1000
// window over a sheet of 100 columns and 10,000 frames, beside a QTableView
// over a QAbstractTableModel of the same cells scrolled the same way, in its
// fastest form (uniform row heights, fixed section sizes, no word wrap).
#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTableView>
#include <memory>

#include "CanvasHostWidget.h"
#include "CanvasRedrawQueue.h"
#include "Column.h"
#include "QORWindow.h"
#include "SubColumn.h"
#include "XSheet.h"
#include "XSheetCanvas.h"
#include "XSheetView.h"
#include "XSheetViewHost.h"
#include "bench_support.h"
#include "bench_xsheet_support.h"

namespace {

// Two benchmarks time the same action, moving a tall grid down one row and painting it, once
// through the canvas classes and once through Qt's table view. Each builds its grid before the
// timed loop, so an iteration covers only the scroll and the paint. The constants here give both
// the same cell counts and window size.
constexpr int kSheetColumns = 100, kSheetFrames = 10000, kSheetWidth = 1600, kSheetHeight = 1000;

struct ShownSheet {
    ShownSheet() {
        sheet.adopt_frame_count(kSheetFrames);
        Column* last = nullptr;
        for (int i = 0; i < kSheetColumns; ++i) {
            auto* c = new Column;
            c->make_header_cells();
            auto* track = new SubColumn;
            track->make_header_cells();
            c->add_sub_column(track, nullptr);
            sheet.add_column(c, last);
            last = c;
        }
        widget.resize(kSheetWidth, kSheetHeight);
        widget.set_graphic_canvas(&canvas);
        canvas.attach(&host);
        widget.show();
        root = show_sheet(sheet, canvas);
        CanvasRedrawQueue::instance().flush();
    }
    // The body runs before any member is destroyed, so the sheet and the widget let go of the
    // canvas while root, canvas and widget all still exist.
    ~ShownSheet() {
        take_sheet_off(*root, canvas);
        widget.set_graphic_canvas(nullptr);
    }
    // Members are initialised in declaration order, and a QWidget needs the application object
    // first, so this must stay above widget. The comma expression turns the call into an
    // initialiser.
    bool app = (ensure_bench_app(), true);  // before the widget
    XSheet sheet;
    BenchSheetHost host;
    XSheetCanvas canvas;
    CanvasHostWidget widget;
    std::unique_ptr<XSheetView> root;
};

void BM_XSheetScrollRowAndRedraw(benchmark::State& state) {
    ShownSheet s;
    int f = 1;
    for (auto _ : state) {
        // Frames count from 1 here: f runs 2, 3, up to 9900, then returns to 1, so every iteration
        // changes the position.
        f = f < kSheetFrames - 100 ? f + 1 : 1;
        s.root->set_first_frame(f);
        s.canvas.damage();
        CanvasRedrawQueue::instance().flush();
        benchmark::DoNotOptimize(s.widget.front().constBits());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_XSheetScrollRowAndRedraw)->Unit(benchmark::kMillisecond);

class SheetModel : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& = {}) const override { return kSheetFrames; }
    int columnCount(const QModelIndex& = {}) const override { return kSheetColumns; }
    // An empty QVariant for every role leaves the view no text, colour or size hint to handle.
    QVariant data(const QModelIndex&, int) const override { return {}; }
};

void BM_QTableViewScrollRowAndRedraw(benchmark::State& state) {
    ensure_bench_app();
    SheetModel model;
    QTableView view;
    view.setModel(&model);
    view.setWordWrap(false);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // At 13 pixels a row, 1000 pixels hold at most 77 rows, fewer than the 100 kept back at the
    // wrap, so setValue is not clamped at the end.
    view.verticalHeader()->setDefaultSectionSize(13);
    view.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.horizontalHeader()->setDefaultSectionSize(16);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    view.resize(kSheetWidth, kSheetHeight);
    view.show();
    // Allocated once, outside the timed loop.
    QImage image(kSheetWidth, kSheetHeight, QImage::Format_RGB32);
    int row = 0;
    for (auto _ : state) {
        row = row < kSheetFrames - 100 ? row + 1 : 0;
        view.verticalScrollBar()->setValue(row);
        // Painted into an image: the offscreen platform skips a repaint of the screen.
        view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QTableViewScrollRowAndRedraw)->Unit(benchmark::kMillisecond);

}  // namespace

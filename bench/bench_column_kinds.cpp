// The column kinds' views repainted: a 1600 x 1000 window over a sheet of
// 10,000 frames with a frame-number, a colour (half-transparent swatches on
// every frame), a sample, an on/off and a notes column (a note every 8
// frames, a sketched line every 20), beside the same numbers, swatch
// triangles, diamonds, hold polylines, labels, notes and lines drawn with
// QPainter on a Format_RGB32 QImage of the window's size. And a frame-number column
// lengthened from 100 frames to n, which should grow linearly.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <memory>

#include "CanvasHostWidget.h"
#include "CanvasRedrawQueue.h"
#include "ColourSubColumn.h"
#include "Column.h"
#include "FrameNumberSubColumn.h"
#include "CellData.h"
#include "KeyCell.h"
#include "NotesSubColumn.h"
#include "NotesViews.h"
#include "SampleSubColumn.h"
#include "ScribbleLine.h"
#include "SubColumnView.h"
#include "SampleViews.h"
#include "XSheet.h"
#include "XSheetCanvas.h"
#include "XSheetView.h"
#include "bench_support.h"
#include "bench_xsheet_support.h"

namespace {

constexpr int kFrames = 10000, kWidth = 1600, kHeight = 1000;
constexpr int kNoteStep = 8, kLineStep = 20, kLinePoints = 12;

Column* add_track(XSheet& sheet, SubColumn* track, Column* after) {
    auto* c = new Column;
    c->make_header_cells();
    track->make_header_cells();
    c->add_sub_column(track, nullptr);
    sheet.add_column(c, after);
    track->adopt_frame_count(kFrames);
    return c;
}

struct KindsSheet {
    KindsSheet() {
        register_on_off_key_cell_view();
        sheet.adopt_frame_count(kFrames);
        Column* last = add_track(sheet, new FrameNumberSubColumn, nullptr);
        auto* colours = new ColourSubColumn(true);
        last = add_track(sheet, colours, last);
        for (int f = 1; f <= kFrames; f += 4) {
            KeyCell* k = colours->make_key_at(f);
            k->set_interpolation_mode(kKeyInterpolate);
            k->set_data(new ColourCellData(k, QORColour(f % 3 == 0 ? 1.0 : 0.2, 0.4, 0.8, 0.5, false)));
        }
        auto* samples = new SampleSubColumn;
        last = add_track(sheet, samples, last);
        for (int f = 1; f <= kFrames; f += 6) samples->make_key_at(f)->set_step(2);
        auto* on_off = new OnOffSubColumn;
        last = add_track(sheet, on_off, last);
        for (int f = 5; f <= kFrames; f += 15) on_off->make_key_at(f)->set_hold_length(5);
        auto* notes = new NotesSubColumn;
        add_track(sheet, notes, last);
        for (int f = 1; f <= kFrames; f += kNoteStep)
            notes->make_key_at(f)->data()->set_label(QORString("take two"));
        window.show(sheet);
        // A zigzag over two rows every kLineStep frames, placed by the rows the view shows.
        auto* notes_view = dynamic_cast<NotesSubColumnView*>(SubColumnView::view_of(notes));
        const Vector2 origin = notes_view->line_origin();
        for (int f = 1; f + 2 <= kFrames; f += kLineStep) {
            QORRectangle r;
            notes_view->inq_row_rect(r, f);
            auto* line = new ScribbleLine;
            for (int i = 0; i < kLinePoints; ++i)
                line->add_point(Vector2(4.0 + 3.0 * i, r.max_y() - (i % 2 == 0 ? 2.0 : 26.0)) - origin);
            notes->add_scribble(line);
            notes_view->show_line(line);
        }
        CanvasRedrawQueue::instance().flush();
    }
    XSheet sheet;
    BenchSheetWindow window{kWidth, kHeight};
};

void BM_ColumnKindsRepaint(benchmark::State& state) {
    KindsSheet s;
    s.window.repaint_scrolled(state, kFrames);
}
BENCHMARK(BM_ColumnKindsRepaint)->Unit(benchmark::kMillisecond);

// The same marks for the rows a 1000-pixel window shows: per row a grid
// line, a frame number, a swatch of two triangles, a diamond, a hold
// polyline and an "ON"/"OFF" label, and the notes and zigzags that fall in
// the rows, in five columns of the sheet's widths.
void BM_QPainterColumnKindsRepaint(benchmark::State& state) {
    qpainter_repaint_scrolled(state, kWidth, kHeight, kFrames, [](QPainter& p, int frame, double y, double row) {
        p.drawText(QRectF(2, y, 36, row), Qt::AlignRight | Qt::AlignVCenter, QString::number(frame));
        // The half-transparent swatch: over black below the diagonal, over white above.
        const QRectF sw(42, y + 2, 26, row - 3);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(26, 51, 102));
        p.drawPolygon(QPolygonF({sw.topLeft(), sw.bottomRight(), sw.bottomLeft()}));
        p.setBrush(QColor(153, 179, 230));
        p.drawPolygon(QPolygonF({sw.topLeft(), sw.topRight(), sw.bottomRight()}));
        const QRectF d(93, y + 3, 19, row - 6);
        p.setBrush(frame % 6 == 1 ? QBrush(Qt::black) : QBrush(Qt::NoBrush));
        p.setPen(Qt::black);
        p.drawPolygon(QPolygonF({QPointF(d.center().x(), d.top()), QPointF(d.right(), d.center().y()),
                                 QPointF(d.center().x(), d.bottom()), QPointF(d.left(), d.center().y())}));
        p.drawPolyline(QPolygonF({QPointF(155, y), QPointF(155, y + row - 2), QPointF(152, y + row - 5),
                                  QPointF(155, y + row - 2), QPointF(158, y + row - 5)}));
        p.drawText(QRectF(170, y, 30, row), Qt::AlignCenter, frame % 15 == 5 ? QStringLiteral("ON") : QStringLiteral("OFF"));
        if (frame % kNoteStep == 1) p.drawText(QRectF(210, y, 60, row), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("take two"));
        if (frame % kLineStep == 1) {
            QPointF zigzag[kLinePoints];
            for (int k = 0; k < kLinePoints; ++k) zigzag[k] = QPointF(214.0 + 3.0 * k, y + (k % 2 == 0 ? 2.0 : 26.0));
            p.drawPolyline(zigzag, kLinePoints);
        }
    });
}
BENCHMARK(BM_QPainterColumnKindsRepaint)->Unit(benchmark::kMillisecond);

void BM_FrameNumberColumnLengthen(benchmark::State& state) {
    ensure_bench_app();
    const int frames = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto sheet = std::make_unique<XSheet>();
        sheet->adopt_frame_count(100);
        auto* track = new FrameNumberSubColumn;
        auto* c = new Column;
        c->make_header_cells();
        track->make_header_cells();
        c->add_sub_column(track, nullptr);
        sheet->add_column(c, nullptr);
        track->adopt_frame_count(100);
        XSheetView root(sheet.get());
        root.attach_cell_views();
        state.ResumeTiming();
        sheet->adopt_frame_count(frames);
        track->adopt_frame_count(frames);
        root.sheet_lengthened();
        benchmark::DoNotOptimize(SubColumnView::view_of(track)->inq_width());
        state.PauseTiming();
        root.detach_cell_views();
        state.ResumeTiming();
    }
    state.SetComplexityN(frames);
}
BENCHMARK(BM_FrameNumberColumnLengthen)->RangeMultiplier(4)->Range(625, 10000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace

// A painted level's drawing column repainted: a 1600 x 1000 window over a
// sheet of 10,000 frames with a key on every other frame, each key showing
// its name, a load-state circle, a pegging letter and a paper-orientation
// mark, beside the same texts, circles, lines and triangles drawn with
// QPainter on a Format_RGB32 QImage of the window's size. And a level of n
// drawings checked against a column that lacks one key and reloaded.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <memory>

#include "AlertHandler.h"
#include "CanvasHostWidget.h"
#include "CanvasRedrawQueue.h"
#include "Column.h"
#include "DopingColumnViews.h"
#include "DopingDrawingAccess.h"
#include "DopingLevelSupport.h"
#include "KeyCell.h"
#include "LevelChecker.h"
#include "XSheet.h"
#include "XSheetCanvas.h"
#include "XSheetView.h"
#include "bench_support.h"
#include "bench_xsheet_support.h"

namespace {

constexpr int kFrames = 10000, kWidth = 1600, kHeight = 1000;

// Drawings loaded in three states, pegging 0 to 3 by id.
class BenchDrawings : public DopingDrawingAccess {
public:
    BenchDrawings() { set_doping_drawing_access(this); }
    ~BenchDrawings() override { set_doping_drawing_access(nullptr); }
    int load_status(int id) override { return id % 3; }
    bool read_pegging(int id, double& v) override {
        v = id % 4;
        return true;
    }
    bool write_pegging(int, double) override { return true; }
    QORString prescan_pegging(int) override { return QORString(""); }
    void set_prescan_pegging(int, const QORString&) override {}
};

// A level of drawings "A 1", "A 3", ... on every other frame.
std::unique_ptr<dopingtest::FakeLevel> odd_level(int frames, int skip = -1) {
    auto level = std::make_unique<dopingtest::FakeLevel>();
    for (int f = 1; f <= frames; f += 2)
        if (f != skip) level->drawings.push_back({"A " + std::to_string(f), f, 1});
    return level;
}

dopingtest::LevelTrack* add_level_track(XSheet& sheet, dopingtest::FakeLevel* level, int frames) {
    auto* c = new Column;
    c->make_header_cells();
    auto* track = new dopingtest::LevelTrack(level, frames);
    track->make_header_cells();
    sheet.add_column(c, nullptr);
    c->add_sub_column(track, nullptr);
    track->adopt_frame_count(frames);
    return track;
}

struct DrawingColumnSheet {
    DrawingColumnSheet() : level(odd_level(kFrames)) {
        sheet.adopt_frame_count(kFrames);
        dopingtest::LengtheningServices services;
        track = add_level_track(sheet, level.get(), kFrames);
        track->set_pegging_display(DopingSubColumn::kPegLetters);
        window.show(sheet);
        if (auto* v = dynamic_cast<DopingSubColumnView*>(SubColumnView::view_of(track))) v->set_show_orientation(true);
        window.root->layout_children();
        window.root->compute_bounds();
        CanvasRedrawQueue::instance().flush();
    }
    BenchDrawings drawings;
    std::unique_ptr<dopingtest::FakeLevel> level;
    XSheet sheet;
    dopingtest::LevelTrack* track = nullptr;
    BenchSheetWindow window{kWidth, kHeight};
};

void BM_DrawingColumnRepaint(benchmark::State& state) {
    DrawingColumnSheet s;
    s.window.repaint_scrolled(state, kFrames);
}
BENCHMARK(BM_DrawingColumnRepaint)->Unit(benchmark::kMillisecond);

// The same marks for the rows a 1000-pixel window shows: per row a grid
// line; per key row the name, a filled and outlined circle, a peg letter,
// three peg-bar lines and a triangle; per held row a hold line.
void BM_QPainterDrawingColumnRepaint(benchmark::State& state) {
    qpainter_repaint_scrolled(state, kWidth, kHeight, kFrames, [](QPainter& p, int frame, double y, double row) {
        if (frame % 2 == 0) {
            p.drawLine(QPointF(40, y), QPointF(40, y + row));
            return;
        }
        p.drawText(QRectF(7, y, 60, row), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("A ") + QString::number(frame));
        const int status = frame % 3;
        p.setBrush(QColor::fromRgbF(status == 0 ? 1.0 : status == 1 ? 0.5 : 0.0, status == 0 ? 1.0 : status == 1 ? 0.5 : 0.0,
                                    status == 0 ? 1.0 : status == 1 ? 0.5 : 0.0));
        p.drawEllipse(QPointF(111, y + row / 2), 4.0, 4.0);
        p.setBrush(Qt::NoBrush);
        p.drawText(QRectF(82, y, 18, row), Qt::AlignLeft | Qt::AlignVCenter, QString(QChar('A' + frame % 4)));
        const double x = 62, t = y - 1;
        p.drawLine(QPointF(x + 2, t + 2), QPointF(x + 5, t + 2));
        p.drawLine(QPointF(x + 7, t + 2), QPointF(x + 9, t + 2));
        p.drawLine(QPointF(x + 11, t + 2), QPointF(x + 14, t + 2));
        p.drawPolygon(QPolygonF({QPointF(x + 5, t + 4), QPointF(x + 11, t + 4), QPointF(x + 8, t + 14)}));
    });
}
BENCHMARK(BM_QPainterDrawingColumnRepaint)->Unit(benchmark::kMillisecond);

// Every question answered with its first choice: check, then reload.
struct FirstChoice : AlertHandler {
    int show(const QORMessage*, const QORMessage*, const QORMessage*, const QORMessage*, const QORMessage*) override {
        return 1;
    }
};

dopingtest::FakeLevel* bench_reload_level = nullptr;

void BM_LevelCheckAndReload(benchmark::State& state) {
    ensure_bench_app();
    const int drawings = static_cast<int>(state.range(0));
    const int frames = 2 * drawings;
    FirstChoice answers;
    ScopedAlertHandler scoped(&answers);
    dopingtest::LengtheningServices services;
    set_reload_column_maker([](const DopingSubColumn&) -> DopingSubColumn* {
        return new dopingtest::LevelTrack(bench_reload_level, 2 * bench_reload_level->drawing_count() + 2);
    });
    for (auto _ : state) {
        state.PauseTiming();
        // The column was made when the level lacked drawing 3.
        auto level = odd_level(frames, 3);
        bench_reload_level = level.get();
        auto sheet = std::make_unique<XSheet>();
        sheet->adopt_frame_count(frames);
        add_level_track(*sheet, level.get(), frames);
        level->drawings.insert(level->drawings.begin() + 1, {"A 3", 3, 1});
        state.ResumeTiming();
        check_levels_after_load(*sheet, true);
        state.PauseTiming();
        sheet.reset();
        state.ResumeTiming();
    }
    set_reload_column_maker(nullptr);
    state.SetComplexityN(drawings);
}
BENCHMARK(BM_LevelCheckAndReload)->Arg(2500)->Arg(5000)->Arg(10000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace

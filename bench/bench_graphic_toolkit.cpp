// The graphic toolkit over 10,000 display graphics (a 100 x 100 grid of 8 x 8
// squares): a selection-tool click (pick under the pointer and select) and a
// band selection, beside QGraphicsScene::itemAt and items(QRectF) with its
// BSP index on the same rectangles; and the canvas scroller's extent update.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <cstdlib>
#include <vector>

#include "CanvasRedrawQueue.h"
#include "CanvasScroller.h"
#include "GraphicEvent.h"
#include "GraphicSelectionTool.h"
#include "QtApplication.h"
#include "TestCanvas.h"
#include "bench_support.h"

namespace {

constexpr int kSide = 100;
constexpr double kStep = 10.0, kSize = 8.0;

struct Square : DisplayGraphic {
    explicit Square(const QORRectangle& r) { bounds() = r; }
    void draw(const QORRectangle&) override {}
    void attached() override {}
    double hit_distance(const Vector2& p, int, bool) override { return bounds().distance_squared_to(p); }
    bool keeps_hits_near_bounds() const override { return true; }
    bool select_on_press(int) override { return true; }
    bool select_in_rect(bool, const QORRectangle& r, int) override { return r.contains_rect(bounds()); }
};

QORRectangle square(int i, int j) {
    const Vector2 at(i * kStep, j * kStep);
    return QORRectangle(at, Vector2(at.x + kSize, at.y + kSize));
}

// Points inside squares, spread over the grid in a fixed order.
std::vector<Vector2> pick_points() {
    std::vector<Vector2> points;
    for (int k = 0; k < 256; ++k) {
        const int i = (k * 37) % kSide, j = (k * 61) % kSide;
        points.emplace_back(i * kStep + 4.0, j * kStep + 4.0);
    }
    return points;
}

struct Grid {
    TestCanvas canvas{1000, 1000};
    Grid() {
        for (int j = 0; j < kSide; ++j)
            for (int i = 0; i < kSide; ++i) canvas.add_graphic(new Square(square(i, j)));
        // Zoomed in so that the gaps between squares are out of pick reach.
        canvas.set_view(0, 0, 10, false);
    }
    ~Grid() { CanvasRedrawQueue::instance().remove(&canvas); }
    GraphicEvent event(int kind, const Vector2& p) {
        GraphicEvent e;
        e.kind = kind;
        e.canvas = &canvas;
        e.position = p;
        return e;
    }
};

struct Scene {
    bool app = (ensure_bench_app(), true);  // before the scene
    QGraphicsScene scene;
    Scene() {
        scene.setItemIndexMethod(QGraphicsScene::BspTreeIndex);
        for (int j = 0; j < kSide; ++j)
            for (int i = 0; i < kSide; ++i) scene.addRect(i * kStep, j * kStep, kSize, kSize);
        QCoreApplication::processEvents();  // the scene builds its index from the event loop
        scene.itemAt(QPointF(0, 0), QTransform());
    }
};

void click(Grid& g, GraphicSelectionTool& tool, const Vector2& p) {
    GraphicEvent down = g.event(GraphicEvent::kButtonDown, p);
    tool.press(down);
    GraphicEvent up = g.event(GraphicEvent::kButtonUp, p);
    tool.release(up);
    tool.move(up);  // the next click is not a repeat on the same spot
}

// The list's pick index is built by a first click before the timing, as the
// scene's BSP index is built before its timing.
void BM_ToolkitClickPick(benchmark::State& state) {
    Grid g;
    GraphicSelectionTool tool;
    const std::vector<Vector2> points = pick_points();
    click(g, tool, points.back());
    std::size_t k = 0;
    for (auto _ : state) {
        click(g, tool, points[k++ % points.size()]);
        benchmark::DoNotOptimize(g.canvas.inq_selection().data());
    }
}
BENCHMARK(BM_ToolkitClickPick);

// One graphic moves (and asks for its repaint) before every click, so every
// pick rebuilds the index; beside an item moved before every itemAt.
void BM_ToolkitClickPickAfterMove(benchmark::State& state) {
    Grid g;
    GraphicSelectionTool tool;
    const std::vector<Vector2> points = pick_points();
    DisplayGraphic* moving = g.canvas.inq_display_list().first();
    std::size_t k = 0;
    for (auto _ : state) {
        moving->bounds().translate(Vector2(k % 2 ? -0.5 : 0.5, 0.0));
        moving->damage();
        click(g, tool, points[k++ % points.size()]);
        benchmark::DoNotOptimize(g.canvas.inq_selection().data());
    }
}
BENCHMARK(BM_ToolkitClickPickAfterMove);

void BM_QGraphicsSceneItemAtAfterMove(benchmark::State& state) {
    Scene s;
    const std::vector<Vector2> points = pick_points();
    QGraphicsItem* moving = s.scene.items(Qt::AscendingOrder).front();
    std::size_t k = 0;
    for (auto _ : state) {
        moving->setPos(k % 2 ? 0.0 : 0.5, 0.0);
        const Vector2& p = points[k++ % points.size()];
        benchmark::DoNotOptimize(s.scene.itemAt(QPointF(p.x, p.y), QTransform()));
    }
}
BENCHMARK(BM_QGraphicsSceneItemAtAfterMove);

void BM_QGraphicsSceneItemAt(benchmark::State& state) {
    Scene s;
    const std::vector<Vector2> points = pick_points();
    std::size_t k = 0;
    for (auto _ : state) {
        const Vector2& p = points[k++ % points.size()];
        benchmark::DoNotOptimize(s.scene.itemAt(QPointF(p.x, p.y), QTransform()));
    }
}
BENCHMARK(BM_QGraphicsSceneItemAt);

// A band over about a tenth of the squares.
const Vector2 kBandFrom(99.0, 99.0), kBandTo(415.0, 415.0);

void BM_ToolkitBandSelect(benchmark::State& state) {
    Grid g;
    GraphicSelectionTool tool;
    for (auto _ : state) {
        GraphicEvent down = g.event(GraphicEvent::kButtonDown, kBandFrom);
        tool.press(down);
        GraphicEvent drag = g.event(GraphicEvent::kDrag, kBandTo);
        tool.drag(drag);
        GraphicEvent up = g.event(GraphicEvent::kButtonUp, kBandTo);
        tool.release(up);
        benchmark::DoNotOptimize(g.canvas.inq_selection().size());
    }
    state.counters["selected"] = static_cast<double>(g.canvas.inq_selection().size());
}
BENCHMARK(BM_ToolkitBandSelect);

void BM_QGraphicsSceneItemsInRect(benchmark::State& state) {
    Scene s;
    const QRectF band(QPointF(kBandFrom.x, kBandFrom.y), QPointF(kBandTo.x, kBandTo.y));
    std::size_t n = 0;
    for (auto _ : state) {
        const QList<QGraphicsItem*> items = s.scene.items(band, Qt::ContainsItemShape);
        n = static_cast<std::size_t>(items.size());
        benchmark::DoNotOptimize(items.data());
    }
    state.counters["selected"] = static_cast<double>(n);
}
BENCHMARK(BM_QGraphicsSceneItemsInRect);

void BM_CanvasScrollerExtent(benchmark::State& state) {
    Grid g;
    CanvasScroller scroller(&g.canvas, nullptr, nullptr);
    for (auto _ : state) {
        scroller.update_scroll_bars();
        benchmark::DoNotOptimize(&scroller);
    }
}
BENCHMARK(BM_CanvasScrollerExtent);

}  // namespace

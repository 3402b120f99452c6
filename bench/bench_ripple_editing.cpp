// A wave ripple's handle dragged round its centre in the drawing window:
// 10,000 moves through the ripple glyph (each the handle's scale and turn
// about the centre and the carried handles, line and ring of the preview)
// and the release's key edit through the editor; beside a QGraphicsScene
// (NoIndex) moving the same three handle items, line and ring to the same
// 10,000 places.
#include <benchmark/benchmark.h>

#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QTransform>
#include <cmath>
#include <memory>

#include "DWEditorHost.h"
#include "Matrix.h"
#include "QORScene.h"
#include "RippleEditor.h"
#include "RippleGlyph.h"
#include "RippleNodes.h"
#include "SceneBuilder.h"
#include "bench_support.h"

namespace {

constexpr int kMoves = 10000;
constexpr double kRipplePi = 3.14159265358979323846;

// The drag's pointer after move i of a quarter turn about the origin from the handle at a0.
Vector2 ripple_pointer(double a0, double r, int i) {
    const double a = a0 + 0.5 * kRipplePi * (i + 1) / kMoves;
    return {r * std::cos(a), r * std::sin(a)};
}

struct RippleBenchHost : DWEditorHost {
    int frame() const override { return 1; }
    void begin_drawing_update(int) override {}
    void end_drawing_update() override {}
    void commit(const char*) override {}
    QORRectangle camera_rect() const override { return QORRectangle(Vector2(-360, -270), Vector2(360, 270)); }
};

void BM_RippleHandleDrag(benchmark::State& state) {
    QORScene scene;
    SceneBuilder build(scene);
    auto* wave = build.node<CNodeRipple1D>();
    RippleBenchHost host;
    RippleEditor editor(&host, wave, 1);
    std::unique_ptr<RippleGlyph> glyph(static_cast<RippleGlyph*>(editor.glyph()));
    glyph->select(0);
    Matrix44 drag;
    for (auto _ : state) {
        glyph->update_handles();
        const Vector2 grab = glyph->handles()[2];
        glyph->pick_distance(grab, 0, 0);
        const double a0 = std::atan2(grab.y, grab.x), r = std::hypot(grab.x, grab.y);
        for (int i = 0; i < kMoves; ++i) {
            const Vector2 p = ripple_pointer(a0, r, i);
            drag.set_translation(Vector2(p.x - grab.x, p.y - grab.y));
            glyph->drag_transform(drag);
        }
        glyph->apply_transform(drag);
        benchmark::DoNotOptimize(wave->angle_at(1));
    }
    state.SetItemsProcessed(state.iterations() * kMoves);
}

void BM_RippleHandleDragQGraphicsScenePeer(benchmark::State& state) {
    ensure_bench_app();
    QGraphicsScene gs;
    gs.setItemIndexMethod(QGraphicsScene::NoIndex);
    const QPointF centre(0, 0);
    QPointF handles[3] = {centre, {-30, 0}, {30, 0}};
    QGraphicsEllipseItem* items[3];
    for (int i = 0; i < 3; ++i) items[i] = gs.addEllipse(QRectF(-3, -3, 6, 6));
    QGraphicsLineItem* line = gs.addLine(QLineF(36, 0, -36, 0));
    QGraphicsEllipseItem* ring = gs.addEllipse(QRectF(-30, -30, 60, 60));
    for (auto _ : state) {
        const QPointF grab = handles[2];
        const double a0 = std::atan2(grab.y(), grab.x()), r = std::hypot(grab.x(), grab.y());
        const double from = std::atan2(grab.y(), grab.x()) * 180 / kRipplePi;
        QTransform turn;
        for (int i = 0; i < kMoves; ++i) {
            const Vector2 p = ripple_pointer(a0, r, i);
            // The handle's scale and turn about the centre carry every part.
            const double scale = std::hypot(p.x, p.y) / r;
            turn = QTransform().rotate(std::atan2(p.y, p.x) * 180 / kRipplePi - from).scale(scale, scale);
            for (int k = 0; k < 3; ++k) items[k]->setPos(turn.map(handles[k]));
            line->setLine(QLineF(turn.map(QPointF(36, 0)), turn.map(QPointF(-36, 0))));
            const double radius = 30 * scale;
            ring->setRect(QRectF(-radius, -radius, 2 * radius, 2 * radius));
        }
        for (QPointF& h : handles) h = turn.map(h);
        benchmark::DoNotOptimize(items[2]->pos());
    }
    state.SetItemsProcessed(state.iterations() * kMoves);
}

}  // namespace

BENCHMARK(BM_RippleHandleDrag)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RippleHandleDragQGraphicsScenePeer)->Unit(benchmark::kMillisecond);

// The scene-graph window's full redraw: 500 nodes and 600 wires filling a
// 1600 x 1000 window, at the three view levels, beside QGraphicsScene::render
// of the same boxes, texts, wires and wire ends into an RGB32 image (no
// antialiasing, no index: Qt's fastest form for a full redraw). And attaching
// a 1,000-node graph to the window.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QPainter>
#include <memory>
#include <vector>

#include "CNode.h"
#include "CNodeChannel.h"
#include "CNodeGraph.h"
#include "CanvasHostWidget.h"
#include "CanvasRedrawQueue.h"
#include "NodeGlyph.h"
#include "NodeGraphCanvas.h"
#include "QORClass.h"
#include "SceneGraphWindow.h"
#include "bench_support.h"

// A node with two inputs and an output.
class BenchWindowNode : public CNode {
    CNODE_DECLARE_CLASS(BenchWindowNode)
public:
    BenchWindowNode() = default;
    explicit BenchWindowNode(QORIStream& in) : CNode(in) {}
    QORString name() const override { return QORString("node"); }
    CNodeOp* make_op(int) override { return nullptr; }
};

static CNode* make_bench_window_node(CNodeGraph*, unsigned char* more) {
    if (more != nullptr) *more = 0;
    return new BenchWindowNode;
}

CNODE_DEFINE_CLASS_COMMON(BenchWindowNode, "CNode", -1, "Bench", 20, false, 2, 1, 0, &make_bench_window_node)

namespace {

constexpr int kColumns = 25, kRows = 20, kWires = 600;
constexpr double kWidth = 1600, kHeight = 1000, kStepX = kWidth / kColumns, kStepY = kHeight / kRows;

// Nodes on a grid across the window; wire k joins node k to node k + 1, and
// the last 101 also join node k to the node below it.
void build(CNodeGraph& graph, int nodes, int wires) {
    std::vector<CNode*> made;
    for (int i = 0; i < nodes; ++i) {
        unsigned char more = 0;
        CNode* n = BenchWindowNode::node_descriptor()->make_node(&graph, &more);
        graph.add_node(n);
        n->set_position(Vector2((i % kColumns) * kStepX + kStepX / 2 - kWidth / 2, -((i / kColumns) * kStepY + kStepY / 2)));
        made.push_back(n);
    }
    int w = 0;
    for (int i = 0; i + 1 < nodes && w < wires; ++i, ++w)
        graph.connect(made[i]->output_channel(0), made[i + 1]->input_channel(0), false);
    for (int i = 0; i + kColumns < nodes && w < wires; ++i, ++w)
        graph.connect(made[i]->output_channel(0), made[i + kColumns]->input_channel(1), false);
    graph.set_output_node(made.back());
}

struct ShownGraph {
    ShownGraph() {
        build(graph, kColumns * kRows, kWires);
        window.widget()->resize(int(kWidth), int(kHeight));
        window.widget()->show();
        window.set_graph(nullptr, &graph);
        window.reset_view(true);
        CanvasRedrawQueue::instance().flush();
    }
    ~ShownGraph() { window.detach_graph(); }
    bool app = (ensure_bench_app(), true);  // before the window
    CNodeGraph graph;
    SceneGraphWindow window;
};

void BM_SceneGraphWindowRedraw(benchmark::State& state) {
    ShownGraph s;
    s.window.set_view_level(int(state.range(0)));
    s.window.reset_view(true);
    NodeGraphCanvas& canvas = s.window.canvas_view();
    for (auto _ : state) {
        canvas.damage();
        CanvasRedrawQueue::instance().flush();
        benchmark::DoNotOptimize(s.window.widget()->front().constBits());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SceneGraphWindowRedraw)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The peer draws what the window draws at level 1, item for item: per node
// the framed outer box, the framed inner box, three slot boxes, the label's
// backing and two texts in the window's aliased pixel font; per wire a
// straight line (the window's wires are straight at every level, so neither
// side flattens a curve) and a disc at each end. No antialiasing on either
// side.
void BM_QGraphicsSceneRenderGraph(benchmark::State& state) {
    ensure_bench_app();
    QGraphicsScene scene(0, 0, kWidth, kHeight);
    scene.setItemIndexMethod(QGraphicsScene::NoIndex);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    font.setStyleStrategy(QFont::NoAntialias);
    const QBrush category(QColor(128, 0, 0)), box(QColor(228, 228, 228)), slot(QColor(204, 170, 119)),
        white(Qt::white), red(Qt::red);
    std::vector<QPointF> outs, ins0, ins1;
    for (int i = 0; i < kColumns * kRows; ++i) {
        const double x = (i % kColumns) * kStepX + kStepX / 2, y = (i / kColumns) * kStepY + kStepY / 2;
        scene.addRect(QRectF(x - 26, y - 16, 52, 32), QPen(Qt::black), category);
        scene.addRect(QRectF(x - 24, y - 10, 48, 20), QPen(Qt::black), box);
        scene.addRect(QRectF(x - 24, y - 15, 48, 4), QPen(Qt::NoPen), slot);
        scene.addRect(QRectF(x - 24, y + 11, 22, 4), QPen(Qt::NoPen), slot);
        scene.addRect(QRectF(x + 1, y + 11, 22, 4), QPen(Qt::NoPen), slot);
        scene.addRect(QRectF(x - 10, y + 1, 22, 8), QPen(Qt::NoPen), white);
        auto* title = scene.addSimpleText(QStringLiteral("Bench"), font);
        title->setPos(x - 22, y - 10);
        auto* label = scene.addSimpleText(QStringLiteral("node"), font);
        label->setPos(x - 9, y - 1);
        outs.emplace_back(x, y - 16);
        ins0.emplace_back(x - 12, y + 16);
        ins1.emplace_back(x + 12, y + 16);
    }
    auto wire = [&](QPointF a, QPointF b) {
        scene.addLine(QLineF(a, b), QPen(Qt::red));
        scene.addEllipse(QRectF(a - QPointF(3, 3), QSizeF(6, 6)), QPen(Qt::NoPen), red);
        scene.addEllipse(QRectF(b - QPointF(3, 3), QSizeF(6, 6)), QPen(Qt::NoPen), red);
    };
    const int n = kColumns * kRows;
    int w = 0;
    for (int i = 0; i + 1 < n && w < kWires; ++i, ++w) wire(outs[i], ins0[i + 1]);
    for (int i = 0; i + kColumns < n && w < kWires; ++i, ++w) wire(outs[i], ins1[i + kColumns]);
    QImage image(int(kWidth), int(kHeight), QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        scene.render(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QGraphicsSceneRenderGraph)->Unit(benchmark::kMillisecond);

void BM_SceneGraphWindowAttach1000(benchmark::State& state) {
    ensure_bench_app();
    CNodeGraph graph;
    build(graph, 1000, 999);
    SceneGraphWindow window;
    for (auto _ : state) {
        window.set_graph(nullptr, &graph);
        window.detach_graph();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_SceneGraphWindowAttach1000)->Unit(benchmark::kMillisecond);

}  // namespace

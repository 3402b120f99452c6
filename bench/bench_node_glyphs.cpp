// Scene-graph hover: one pointer move over 1,000 node glyphs with three
// inputs and an output each, as the select tool runs it on every move (the
// bounds walk, then cursor_for through the channel hit test and the
// tooltip), beside QGraphicsScene::itemAt over the same box and channel
// rectangles with its BSP index. And laying out 1,000 node bodies, counting
// the fonts made (one per face and size is the goal).
#include <benchmark/benchmark.h>

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <memory>
#include <random>
#include <vector>

#include "CNode.h"
#include "CNodeChannel.h"
#include "CNodeGraph.h"
#include "GraphicEvent.h"
#include "NodeGlyph.h"
#include "NodeGlyphBody.h"
#include "NodeGlyphRegistry.h"
#include "QORClass.h"
#include "SceneGraphGlyphManager.h"
#include "SceneGraphSelectTool.h"
#include "TestCanvas.h"
#include "bench_support.h"

// A node with three inputs and an output.
class BenchGlyphNode : public CNode {
    CNODE_DECLARE_CLASS(BenchGlyphNode)
public:
    BenchGlyphNode() = default;
    explicit BenchGlyphNode(QORIStream& in) : CNode(in) {}
    QORString name() const override { return QORString("bench node"); }
    // No op is needed: these nodes are laid out and hit-tested, not evaluated.
    CNodeOp* make_op(int) override { return nullptr; }
};

static CNode* make_bench_node(CNodeGraph*, unsigned char* more) {
    if (more != nullptr) *more = 0;
    return new BenchGlyphNode;
}

CNODE_DEFINE_CLASS_COMMON(BenchGlyphNode, "CNode", -1, "Bench", 20, false, 3, 1, 0, &make_bench_node)

namespace {

// 40 columns give 25 rows of nodes.
constexpr int kNodes = 1000, kColumns = 40;

// Builds the nodes, their glyphs and the canvas they stand on. A node joins the graph and gets its
// position before its glyph is made from it.
struct GlyphScene {
    GlyphScene() {
        for (int i = 0; i < kNodes; ++i) {
            unsigned char more = 0;
            CNode* n = BenchGlyphNode::node_descriptor()->make_node(&graph, &more);
            graph.add_node(n);
            // Fills the grid row by row, 120 units across and 90 up: node 41 is in column 1 of row
            // 1, at (120, 90).
            n->set_position(Vector2((i % kColumns) * 120.0, (i / kColumns) * 90.0));
            NodeGlyph* g = make_node_glyph(QORString(n->class_name()), n, &manager);
            canvas.add_graphic(g);
            glyphs.push_back(g);
        }
    }
    // Members are destroyed in reverse order, so the canvas goes last. Clearing it here removes
    // the glyphs while the nodes and the manager they were made with still exist.
    ~GlyphScene() { canvas.clear_graphics(); }
    TestCanvas canvas{1600, 1000};
    CNodeGraph graph;
    SceneGraphGlyphManager manager{&graph, &canvas};
    std::vector<NodeGlyph*> glyphs;
};

// The fixed seed gives both hover benchmarks the same 4096 points. They range over x from -50 to
// 4800 and y from -50 to 2250, the whole grid with a margin, so moves fall on nodes as well as
// between them.
std::vector<Vector2> pointer_path() {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(-50, kColumns * 120.0), y(-50, (kNodes / kColumns) * 90.0);
    std::vector<Vector2> path(4096);
    for (Vector2& p : path) p = Vector2(x(random), y(random));
    return path;
}

void BM_NodeGlyphHover(benchmark::State& state) {
    ensure_bench_app();
    GlyphScene scene;
    SceneGraphSelectTool tool(&scene.canvas, &scene.manager);
    const std::vector<Vector2> path = pointer_path();
    GraphicEvent e;
    e.kind = GraphicEvent::kMove;
    e.canvas = &scene.canvas;
    std::size_t i = 0;
    for (auto _ : state) {
        // Only the position changes from move to move; the index wraps round after 4096 points, so
        // the path repeats on long runs.
        e.position = path[i++ % path.size()];
        tool.move(e);
        benchmark::DoNotOptimize(tool.cursor_state());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NodeGlyphHover)->Unit(benchmark::kMicrosecond);

void BM_NodeGlyphHoverPeerItemAt(benchmark::State& state) {
    ensure_bench_app();
    GlyphScene scene;  // for the same rectangles
    QGraphicsScene peer;
    peer.setItemIndexMethod(QGraphicsScene::BspTreeIndex);
    for (NodeGlyph* g : scene.glyphs) {
        const CNode& n = *g->node();
        QORRectangle box = n.box_rect();
        // The box is relative to its node, so it is shifted by the glyph's position into the
        // scene's coordinates. The channel rectangles below are treated in the same way.
        box.translate(g->position());
        peer.addRect(QRectF(box.min_x(), box.min_y(), box.width(), box.height()));
        for (const CNodeChannelSet* set : {n.inputs(), n.outputs()}) {
            // A node may have no set of inputs or outputs; the test in the loop condition skips a
            // null one.
            for (int c = 0; set != nullptr && c < set->count(); ++c) {
                QORRectangle r = set->channel(c)->rect();
                r.translate(g->position());
                peer.addRect(QRectF(r.min_x(), r.min_y(), r.width(), r.height()));
            }
        }
    }
    const std::vector<Vector2> path = pointer_path();
    peer.itemAt(QPointF(0, 0), QTransform());  // builds the index
    std::size_t i = 0;
    for (auto _ : state) {
        const Vector2& p = path[i++ % path.size()];
        benchmark::DoNotOptimize(peer.itemAt(QPointF(p.x, p.y), QTransform()));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NodeGlyphHoverPeerItemAt)->Unit(benchmark::kMicrosecond);

void BM_NodeBodyLayout(benchmark::State& state) {
    ensure_bench_app();
    GlyphScene scene;
    for (auto _ : state) {
        // One iteration lays out all the glyphs, which is why the item count is multiplied by
        // kNodes.
        for (NodeGlyph* g : scene.glyphs) g->relayout();
        benchmark::DoNotOptimize(scene.glyphs.back()->body()->x_extent());
    }
    // A class-wide count, read once after the loop and reported as it stands, not divided by the
    // iterations. A figure that grows with the iterations would mean that layouts make fonts anew.
    state.counters["fonts_made"] = NodeGlyphBody::fonts_made();
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_NodeBodyLayout)->Unit(benchmark::kMillisecond);

}  // namespace

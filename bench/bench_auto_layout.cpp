// Scene-graph auto layout: trees of 1,000 and 2,000 nodes and diamond
// ladders of 20 to 40 levels, beside Graphviz's layered "dot" layout of the
// same graphs through libgvc; and one node moved plus the layout of a
// 1,000-node graph, as an edit runs it with the auto-layout switch on.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#if KALDRA_BENCH_GRAPHVIZ
#include <graphviz/gvc.h>
#endif

#include "AutoLayout.h"
#include "CNode.h"
#include "CNodeChannel.h"
#include "CNodeGraph.h"
#include "NodeGlyph.h"
#include "NodeGlyphRegistry.h"
#include "QORClass.h"
#include "SceneGraphChanges.h"
#include "SceneGraphGlyphManager.h"
#include "TestCanvas.h"
#include "bench_support.h"

// A node with two inputs and an output.
class BenchLayoutNode : public CNode {
    CNODE_DECLARE_CLASS(BenchLayoutNode)
public:
    BenchLayoutNode() = default;
    explicit BenchLayoutNode(QORIStream& in) : CNode(in) {}
    QORString name() const override { return QORString("layout node"); }
    CNodeOp* make_op(int) override { return nullptr; }
};

static CNode* make_layout_node(CNodeGraph*, unsigned char* more) {
    if (more != nullptr) *more = 0;
    return new BenchLayoutNode;
}

CNODE_DEFINE_CLASS_COMMON(BenchLayoutNode, "CNode", -1, "Layout", 20, false, 2, 1, 0, &make_layout_node)

namespace {

struct Edge {
    int from, to, input;
};

// A binary tree of n nodes fed upward to node 0, or a ladder of diamonds.
std::vector<Edge> tree_edges(int n) {
    std::vector<Edge> e;
    for (int i = 1; i < n; ++i) e.push_back({i, (i - 1) / 2, (i - 1) % 2});
    return e;
}

int ladder_nodes(int levels) { return 3 * levels + 1; }

std::vector<Edge> ladder_edges(int levels) {
    // Node 0 is the top joint; joint k is 3k, its two feeders 3k+1 and 3k+2.
    std::vector<Edge> e;
    for (int k = 0; k < levels; ++k) {
        const int joint = 3 * k, l = joint + 1, r = joint + 2, below = joint + 3;
        e.push_back({l, joint, 0});
        e.push_back({r, joint, 1});
        e.push_back({below, l, 0});
        e.push_back({below, r, 0});
    }
    return e;
}

struct LayoutScene {
    LayoutScene(int n, const std::vector<Edge>& edges) {
        for (int i = 0; i < n; ++i) {
            unsigned char more = 0;
            CNode* node = BenchLayoutNode::node_descriptor()->make_node(&graph, &more);
            graph.add_node(node);
            node->set_position(Vector2((i % 40) * 70.0, (i / 40) * 60.0));
            nodes.push_back(node);
            NodeGlyph* g = make_node_glyph(QORString(node->class_name()), node, &manager);
            canvas.add_graphic(g);
        }
        // Built without the type check, which the layout does not need, and
        // from the sources up: each connection invalidates what lies
        // downstream of it, over every path, and a ladder has 2^levels.
        graph.stop_type_checking();
        for (auto e = edges.rbegin(); e != edges.rend(); ++e)
            graph.connect(nodes[e->from]->output_channel(0), nodes[e->to]->input_channel(e->input), false);
        graph.set_output_node(nodes[0]);
    }
    ~LayoutScene() { canvas.clear_graphics(); }
    TestCanvas canvas{1600, 1000};
    CNodeGraph graph;
    SceneGraphGlyphManager manager{&graph, &canvas};
    std::vector<CNode*> nodes;
};

void run_layout(benchmark::State& state, int n, const std::vector<Edge>& edges) {
    ensure_bench_app();
    LayoutScene scene(n, edges);
    for (auto _ : state) {
        // Computed in full; without a canvas nothing moves, so each run is the same.
        const BoundRect r = auto_layout_graph(&scene.graph, false, nullptr, false);
        benchmark::DoNotOptimize(r);
    }
    state.counters["nodes"] = n;
}

void BM_AutoLayoutTree(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    run_layout(state, n, tree_edges(n));
}
BENCHMARK(BM_AutoLayoutTree)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_AutoLayoutLadder(benchmark::State& state) {
    const int levels = static_cast<int>(state.range(0));
    run_layout(state, ladder_nodes(levels), ladder_edges(levels));
}
BENCHMARK(BM_AutoLayoutLadder)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_AutoLayoutAfterOneMove(benchmark::State& state) {
    ensure_bench_app();
    LayoutScene scene(1000, tree_edges(1000));
    auto_layout_graph(&scene.graph, false, &scene.canvas, false);
    NodeGlyph* moved = NodeGlyph::of(scene.nodes[500]);
    const Vector2 home = moved->node()->position();
    bool away = false;
    for (auto _ : state) {
        away = !away;
        NodeMoveChange move(moved, home + Vector2(away ? 200.0 : -200.0, 40.0));
        move.toggle();
        const BoundRect r = auto_layout_graph(&scene.graph, false, &scene.canvas, false);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_AutoLayoutAfterOneMove)->Unit(benchmark::kMillisecond);

#if KALDRA_BENCH_GRAPHVIZ
// The peer: the same graph laid out by dot, the layered layout of Graphviz.
void run_dot(benchmark::State& state, int n, const std::vector<Edge>& edges) {
    GVC_t* gvc = gvContext();
    Agraph_t* g = agopen(const_cast<char*>("g"), Agdirected, nullptr);
    std::vector<Agnode_t*> nodes;
    for (int i = 0; i < n; ++i) {
        const std::string name = std::to_string(i);
        Agnode_t* v = agnode(g, const_cast<char*>(name.c_str()), 1);
        agsafeset(v, const_cast<char*>("width"), const_cast<char*>("0.65"), const_cast<char*>(""));
        agsafeset(v, const_cast<char*>("height"), const_cast<char*>("0.47"), const_cast<char*>(""));
        nodes.push_back(v);
    }
    for (const Edge& e : edges) agedge(g, nodes[e.from], nodes[e.to], nullptr, 1);
    for (auto _ : state) {
        gvLayout(gvc, g, "dot");
        gvFreeLayout(gvc, g);
    }
    agclose(g);
    gvFreeContext(gvc);
    state.counters["nodes"] = n;
}

void BM_AutoLayoutTreePeerDot(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    run_dot(state, n, tree_edges(n));
}
BENCHMARK(BM_AutoLayoutTreePeerDot)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_AutoLayoutLadderPeerDot(benchmark::State& state) {
    const int levels = static_cast<int>(state.range(0));
    run_dot(state, ladder_nodes(levels), ladder_edges(levels));
}
BENCHMARK(BM_AutoLayoutLadderPeerDot)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

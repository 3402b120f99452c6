// Pasting copied nodes with their inner wires into a shown scene graph
// (1,000 nodes and 1,200 wires, then twice that, to see it grow linearly),
// and the repository window filled with 500 prototypes and searched by each
// letter, beside a QListView in icon mode with uniform item sizes (its
// fastest form) laid out and searched by keyboard over the same names. Both
// take items made beforehand, show them in name order and size their cells
// to the widest name, as the window sizes its grid to the widest box.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontMetrics>
#include <QListView>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <memory>
#include <string>
#include <vector>

#include "CNode.h"
#include "CNodeChannel.h"
#include "CNodeDescriptor.h"
#include "CNodeGraph.h"
#include "CanvasHostWidget.h"
#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "NodeGlyph.h"
#include "NodeGraphCanvas.h"
#include "NodePanel.h"
#include "QORClass.h"
#include "RepositoryWindow.h"
#include "SceneGraphPasteboard.h"
#include "SceneGraphWindow.h"
#include "StandInCNode.h"
#include "bench_support.h"

// A node with two inputs and an output that copies itself, as pasted nodes do.
class BenchPasteNode : public CNode {
    CNODE_DECLARE_CLASS(BenchPasteNode)
public:
    BenchPasteNode() = default;
    BenchPasteNode(const BenchPasteNode&) = default;
    explicit BenchPasteNode(QORIStream& in) : CNode(in) {}
    QORString name() const override { return QORString("node"); }
    CNodeOp* make_op(int) override { return nullptr; }
    QORObject* copy() const override { return new BenchPasteNode(*this); }
};

static CNode* make_bench_paste_node(CNodeGraph*, unsigned char* more) {
    if (more != nullptr) *more = 0;
    return new BenchPasteNode;
}

CNODE_DEFINE_CLASS_COMMON(BenchPasteNode, "CNode", -1, "Paste", 20, false, 2, 1, 0, &make_bench_paste_node)

namespace {

// n nodes on a grid; wire k joins node k to k + 1 and the rest join node k
// to the node 40 further on, 1.2 wires a node.
// The application comes before the window's widgets.
struct BenchApp {
    BenchApp() { ensure_bench_app(); }
};

struct CopiedGraph {
    explicit CopiedGraph(int nodes) {
        graph.set_change_recorder(&recorder);
        std::vector<CNode*> made;
        for (int i = 0; i < nodes; ++i) {
            unsigned char more = 0;
            CNode* n = BenchPasteNode::node_descriptor()->make_node(&graph, &more);
            graph.add_node(n);
            n->set_position(Vector2((i % 40) * 80.0, -(i / 40) * 60.0));
            made.push_back(n);
        }
        const int wires = nodes * 6 / 5;
        int w = 0;
        graph.stop_type_checking();
        for (int i = 0; i + 1 < nodes && w < wires; ++i, ++w)
            graph.connect(made[i]->output_channel(0), made[i + 1]->input_channel(0), false);
        for (int i = 0; i + 40 < nodes && w < wires; ++i, ++w)
            graph.connect(made[i]->output_channel(0), made[i + 40]->input_channel(1), false);
        graph.set_output_node(made.back());
        graph.check_all_types();
        window.widget()->resize(800, 600);
        window.set_graph(nullptr, &graph);
        for (DisplayGraphic* d = window.canvas_view().inq_display_list().first(); d != nullptr; d = d->next())
            if (auto* g = dynamic_cast<NodeGlyph*>(d)) g->set_selected(true);
        SceneGraphPasteboard::instance().copy(window);
    }
    ~CopiedGraph() {
        SceneGraphPasteboard::instance().clear();
        window.detach_graph();
        graph.set_change_recorder(nullptr);
    }
    BenchApp app;
    CNodeGraph graph;
    ChangeManager history{4};
    ChangeRecorder recorder{history};
    SceneGraphWindow window;
};

void BM_PasteNodesWithInnerWires(benchmark::State& state) {
    CopiedGraph g(static_cast<int>(state.range(0)));
    SceneGraphPasteboard& board = SceneGraphPasteboard::instance();
    const int wires = board.copied_connections().count();
    for (auto _ : state) {
        board.paste(g.window, 0);
        state.PauseTiming();
        // Undone without a type check per wire, then checked once.
        g.graph.stop_type_checking();
        g.history.undo();
        g.history.clear();
        g.graph.check_all_types();
        state.ResumeTiming();
    }
    state.counters["nodes"] = static_cast<double>(board.copied_nodes().count());
    state.counters["wires"] = wires;
}
BENCHMARK(BM_PasteNodesWithInnerWires)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kPrototypes = 500;

// Menu names spread over the letters, as node type names are.
const std::vector<std::string>& prototype_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (int i = 0; i < kPrototypes; ++i)
            v.push_back(std::string(1, char('A' + (i * 7) % 26)) + "node " + std::to_string(i));
        return v;
    }();
    return names;
}

// Descriptors of their own, not registered: the window's prototypes only.
const std::vector<std::unique_ptr<CNodeDescriptor>>& prototype_classes() {
    static const std::vector<std::unique_ptr<CNodeDescriptor>> classes = [] {
        std::vector<std::unique_ptr<CNodeDescriptor>> v;
        for (const std::string& name : prototype_names())
            v.push_back(std::make_unique<CNodeDescriptor>("BenchPasteNode", "CNode", nullptr, -1, nullptr, name.c_str(),
                                                          20, false, 1, 1, 0, &make_bench_paste_node));
        return v;
    }();
    return classes;
}

void BM_RepositoryFillAndJump(benchmark::State& state) {
    ensure_bench_app();
    const auto& classes = prototype_classes();
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<RepositoryWindow>();
        window->set_up();
        window->canvas_widget()->resize(400, 300);
        window->canvas_view().set_device_rect(QORRectangle(Vector2(0, 0), Vector2(400, 300)));
        window->add_category(QORString("Bench"));
        window->select_category(QORString("Bench"), true);
        const int category = window->category_index(QORString("Bench"));
        // The prototypes are made beforehand, as the peer's names are.
        std::vector<std::unique_ptr<StandInCNode>> prototypes;
        for (const auto& d : classes) {
            prototypes.push_back(std::make_unique<StandInCNode>(d.get()));
            prototypes.back()->create_channels();
        }
        state.ResumeTiming();
        for (auto& n : prototypes) window->insert_prototype(std::move(n), category);
        window->refresh();
        for (int key = 'A'; key <= 'Z'; ++key) benchmark::DoNotOptimize(window->key_jump(key));
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RepositoryFillAndJump)->Unit(benchmark::kMillisecond)->UseRealTime();

// With uniform item sizes the view sizes every cell from the first row's
// size hint, which would cut the wider names; this gives the first row the
// hint of the widest name.
class WidestNameDelegate : public QStyledItemDelegate {
public:
    int widest_row = 0;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QStyledItemDelegate::sizeHint(option, index.sibling(widest_row, 0));
    }
};

void BM_RepositoryPeerQListView(benchmark::State& state) {
    ensure_bench_app();
    QStringList names;
    for (const std::string& n : prototype_names()) names << QString::fromStdString(n);
    // The widest name's row in name order is found once, before the loop:
    // the repository's title widths come from its font's cache after the
    // first fill, and measuring every name each time would cost the peer more.
    int widest_row = 0;
    {
        QStringList sorted = names;
        sorted.sort();
        const QFontMetrics metrics(QListView().font());
        int widest = -1;
        for (int i = 0; i < sorted.size(); ++i)
            if (const int w = metrics.horizontalAdvance(sorted[i]); w > widest) {
                widest = w;
                widest_row = i;
            }
    }
    // Every search starts afresh, as each jump of the repository does.
    QApplication::setKeyboardInputInterval(0);
    for (auto _ : state) {
        // In name order, byte-wise as the repository's.
        QStringList sorted = names;
        sorted.sort();
        QStringListModel model(sorted);
        WidestNameDelegate delegate;
        delegate.widest_row = widest_row;
        QListView view;
        view.setItemDelegate(&delegate);
        view.setViewMode(QListView::IconMode);
        view.setUniformItemSizes(true);
        view.resize(400, 300);
        view.setModel(&model);
        view.doItemsLayout();
        for (int key = 'A'; key <= 'Z'; ++key) view.keyboardSearch(QString(QChar(key)));
        benchmark::DoNotOptimize(view.currentIndex().row());
    }
}
BENCHMARK(BM_RepositoryPeerQListView)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Graph evaluation: a graph of 200 nodes (100 sources, 100 two-input nodes in a
// chain, each fed by its own source) evaluated for 1,000 frames, building the
// evaluation for every frame as the renderer does, and with one evaluation kept
// and requested again as a view does. The work per node is a few adds, so the
// figure is the graph machinery's own cost per node per frame. A second graph
// chains 200 nodes, order and registration nodes in turn, each merging two
// connections, over 1,000 frames, beside the same chain of null nodes: the
// tracks' per-frame cost. The registration nodes read their tracks for every
// frame as their op does; their drawing and image work is left out (this data
// stands in for neither), so they merge like the null nodes.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "CData.h"
#include "CNode.h"
#include "CNodeChannel.h"
#include "CNodeEvaluation.h"
#include "CNodeGraph.h"
#include "CNodeOp.h"
#include "CNodeNullTransform.h"
#include "CNodeOrder.h"
#include "CNodeReg.h"
#include "CNodeRegOp.h"
#include "OrderColumn.h"
#include "OrderPlugin.h"
#include "QORClass.h"
#include "RegColumn.h"
#include "RegPlugin.h"

namespace {
constexpr int kBenchType = 900;
constexpr int kChain = 100;
constexpr int kNodes = 2 * kChain;
constexpr int kFrames = 1000;

class BenchData : public CData {
public:
    CDataTypeInfo* type_info() const override { return info(); }
    int type() const override { return kBenchType; }
    int frame() const override { return request; }
    void copy_request_from(const CData& other) override { request = other.frame(); }
    void pass_result_to(CData& other, ProgressMonitor*) override { static_cast<BenchData&>(other).value = value; }
    void reset_request() override { request = -1; }
    void release_result() override { value = 0; }
    static CDataTypeInfo* info() {
        static CDataTypeInfo* record =
            new CDataTypeInfo("CDataBench", "Bench", kBenchType, [] { return static_cast<CData*>(new BenchData); },
                              false, false);
        return record;
    }
    int request = -1;
    long value = 0;
};

class BenchOp : public CNodeOp {
public:
    using CNodeOp::CNodeOp;
    // Nothing to describe: the request stays as it came.
    void init_data(ProgressMonitor*) override {}
    void generate_data(ProgressMonitor*) override {
        auto* mine = static_cast<BenchData*>(own_data());
        long v = mine->request;
        for (int i = 0; i < input_count(); ++i) {
            if (auto* d = static_cast<BenchData*>(input(i)->data())) v += d->value;
        }
        mine->value = v;
    }
};

class BenchNode : public CNode {
public:
    BenchNode() = default;
    explicit BenchNode(QORIStream& in) : CNode(in) {}
    QORString name() const override { return "bench"; }
    CNodeOp* make_op(int) override { return new BenchOp(this); }
};

#define BENCH_NODE(X)                                      \
    class X : public BenchNode {                           \
        CNODE_DECLARE_CLASS(X)                             \
    public:                                                \
        X() = default;                                     \
        explicit X(QORIStream& in) : BenchNode(in) {}      \
    };
BENCH_NODE(BenchSourceNode)
BENCH_NODE(BenchMixNode)
#undef BENCH_NODE

template <class T>
CNode* make(CNodeGraph*, unsigned char* result) {
    if (result != nullptr) *result = 0;
    return new T;
}
}  // namespace

CNODE_DEFINE_CLASS_COMMON(BenchSourceNode, "CNode", -1, "Bench source", 0, true, 0, 1, kBenchType,
                          &make<BenchSourceNode>)
CNODE_DEFINE_CLASS_COMMON(BenchMixNode, "CNode", -1, "Bench mix", 0, true, 2, 1, kBenchType, &make<BenchMixNode>)

namespace {
struct BenchGraph {
    BenchGraph() {
        BenchData::info();
        graph.stop_type_checking();
        CNode* previous = nullptr;
        for (int i = 0; i < kChain; ++i) {
            CNode* source = BenchSourceNode::node_descriptor()->make_node(&graph, nullptr);
            CNode* mix = BenchMixNode::node_descriptor()->make_node(&graph, nullptr);
            graph.add_node(source);
            graph.add_node(mix);
            if (previous != nullptr) graph.connect(previous->output_channel(0), mix->input_channel(0), false);
            graph.connect(source->output_channel(0), mix->input_channel(1), false);
            previous = mix;
        }
        graph.set_output_node(previous);
    }
    CNodeGraph graph;
};

long expected_value(int frame) {
    // Every node adds the frame once.
    return static_cast<long>(frame) * kNodes;
}

void report(benchmark::State& state) {
    // Seconds per node and frame: the invert of node-frames per second.
    state.counters["node_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames * kNodes,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_GraphEvaluationPerFrame(benchmark::State& state) {
    BenchGraph g;
    for (auto _ : state) {
        for (int frame = 0; frame < kFrames; ++frame) {
            CNodeEvaluation e(kBenchType, g.graph.output_node(), 0);
            static_cast<BenchData*>(e.result_data())->request = frame;
            e.prepare();
            e.generate(nullptr);
            if (static_cast<BenchData*>(e.result_data())->value != expected_value(frame)) {
                state.SkipWithError("wrong result");
                return;
            }
        }
    }
    report(state);
}
BENCHMARK(BM_GraphEvaluationPerFrame)->Unit(benchmark::kMillisecond);

void BM_GraphEvaluationKept(benchmark::State& state) {
    BenchGraph g;
    CNodeEvaluation e(kBenchType, g.graph.output_node(), 0);
    auto* result = static_cast<BenchData*>(e.result_data());
    for (auto _ : state) {
        for (int frame = 0; frame < kFrames; ++frame) {
            result->request = frame;
            e.prepare();
            e.generate(nullptr);
            benchmark::DoNotOptimize(result->value);
        }
    }
    if (result->value != expected_value(kFrames - 1)) state.SkipWithError("wrong result");
    report(state);
}
BENCHMARK(BM_GraphEvaluationKept)->Unit(benchmark::kMillisecond);

// Data whose connections merge: the merged request is the largest one asked,
// the merged value the sum of the connections' values in their order.
constexpr int kMergeType = 901;
constexpr int kStack = 200;

class MergeData : public CData {
public:
    CDataTypeInfo* type_info() const override { return info(); }
    int type() const override { return kMergeType; }
    int frame() const override { return request; }
    void copy_request_from(const CData& other) override { request = other.frame(); }
    void init_merged(OpInput& input, ProgressMonitor*) override {
        for (int i = 0; i < input.count(); ++i)
            if (CData* d = input.connection_data(i)) request = d->frame() > request ? d->frame() : request;
    }
    void generate_merged(OpInput& input, ProgressMonitor*) override {
        value = 0;
        for (int i = 0; i < input.count(); ++i)
            if (auto* d = static_cast<MergeData*>(input.connection_data(i))) value += d->value;
    }
    void pass_result_to(CData& other, ProgressMonitor*) override { static_cast<MergeData&>(other).value = value; }
    void reset_request() override { request = -1; }
    void release_result() override { value = 0; }
    static CDataTypeInfo* info() {
        static CDataTypeInfo* record =
            new CDataTypeInfo("CDataMergeBench", "Merge bench", kMergeType,
                              [] { return static_cast<CData*>(new MergeData); }, true, false);
        return record;
    }
    int request = -1;
    long value = 0;
};

class MergeSourceOp : public CNodeOp {
public:
    using CNodeOp::CNodeOp;
    void init_data(ProgressMonitor*) override {}
    void generate_data(ProgressMonitor*) override {
        auto* mine = static_cast<MergeData*>(own_data());
        mine->value = mine->request;
    }
};

class MergeSourceNode : public CNode {
    CNODE_DECLARE_CLASS(MergeSourceNode)
public:
    MergeSourceNode() = default;
    explicit MergeSourceNode(QORIStream& in) : CNode(in) {}
    QORString name() const override { return "source"; }
    CNodeOp* make_op(int) override { return new MergeSourceOp(this); }
};
}  // namespace

CNODE_DEFINE_CLASS_COMMON(MergeSourceNode, "CNode", -1, "Merge source", 0, true, 0, 1, kMergeType,
                          &make<MergeSourceNode>)

namespace {
// The registration op reading its tracks at every frame, merging its inputs
// as the null node does.
class BenchRegOp : public CNodeRegOp {
public:
    using CNodeRegOp::CNodeRegOp;
    void copy_request_data_to_inputs() override { CNodeOp::copy_request_data_to_inputs(); }
    void init_data(ProgressMonitor* p) override { CNodeOp::init_data(p); }
    void generate_data(ProgressMonitor* p) override { CNodeOp::generate_data(p); }
};

// A "Reg" node whose channels carry the merging data.
class BenchRegNode : public CNodeReg {
    CNODE_DECLARE_CLASS(BenchRegNode)
public:
    BenchRegNode() = default;
    explicit BenchRegNode(QORIStream& in) : CNodeReg(in) {}
    CNodeOp* make_op(int) override { return new BenchRegOp(this); }
};
}  // namespace

CNODE_DEFINE_CLASS_COMMON(BenchRegNode, "CNodeReg", -1, "Bench reg", 0, true, 2, 1, kMergeType, &make<BenchRegNode>)

namespace {
// A chain of kStack nodes, each taking the one before and its own source on
// channel 0: order and registration nodes in turn, whose order tracks swap the
// two connections from frame 500 on and whose registration tracks hold a link
// from frame 300 on, or null nodes.
struct StackGraph {
    explicit StackGraph(bool ordering) {
        MergeData::info();
        order_plugin_start_up();
        reg_plugin_start_up();
        unsigned char result = 0;
        CNode* previous = MergeSourceNode::node_descriptor()->make_node(&graph, &result);
        graph.add_node(previous);
        QOROrdering swapped(2);
        swapped.move(1, 0);
        for (int i = 0; i < kStack; ++i) {
            CNodeDescriptor* d = !ordering   ? CNodeNullTransform::node_descriptor()
                                 : i % 2 == 0 ? CNodeOrder::node_descriptor()
                                              : BenchRegNode::node_descriptor();
            CNode* node = d->make_node(&graph, &result);
            CNode* source = MergeSourceNode::node_descriptor()->make_node(&graph, &result);
            graph.add_node(node);
            graph.add_node(source);
            graph.connect(previous->output_channel(0), node->input_channel(0), true);
            graph.connect(source->output_channel(0), node->input_channel(0), true);
            OrderSubColumn* track = nullptr;
            if (auto* order = dynamic_cast<CNodeOrder*>(node)) track = order->order_track();
            if (auto* reg = dynamic_cast<CNodeReg*>(node)) {
                track = reg->order_track();
                reg->change_input_type(0, kRegInkPaint);
                reg->change_input_type(1, kRegBGLines);
                auto* key = dynamic_cast<RegKeyCell*>(reg->reg_track()->make_key_at(300));
                ReggingLinks links;
                links.add_link(1, 0);
                key->reg_data()->set_links(links);
            }
            if (track != nullptr) {
                auto* key = dynamic_cast<OrderKeyCell*>(track->make_key_at(500));
                key->order_data()->set_ordering(swapped);
            }
            previous = node;
        }
        graph.set_output_node(previous);
    }
    CNodeGraph graph;
};

void stack_frames(benchmark::State& state, bool ordering) {
    StackGraph g(ordering);
    CNodeEvaluation e(kMergeType, g.graph.output_node(), 0);
    auto* result = dynamic_cast<MergeData*>(e.result_data());
    if (result == nullptr) {
        state.SkipWithError("no evaluation");
        return;
    }
    for (auto _ : state) {
        for (int frame = 0; frame < kFrames; ++frame) {
            result->request = frame;
            e.prepare();
            e.generate(nullptr);
            // Every source gives the frame once.
            if (result->value != static_cast<long>(frame) * (kStack + 1)) {
                state.SkipWithError("wrong result");
                return;
            }
        }
    }
    state.counters["node_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames * kStack,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_GraphEvaluationOrderAndRegNodes(benchmark::State& state) { stack_frames(state, true); }
BENCHMARK(BM_GraphEvaluationOrderAndRegNodes)->Unit(benchmark::kMillisecond);

void BM_GraphEvaluationNullNodes(benchmark::State& state) { stack_frames(state, false); }
BENCHMARK(BM_GraphEvaluationNullNodes)->Unit(benchmark::kMillisecond);
}  // namespace

// Test data types, nodes and operations for the scene-graph tests: data that
// records its request and builds its result as text, nodes of the kinds the
// type check tells apart, and a journal of what the operations were asked.
#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "CData.h"
#include "CNode.h"
#include "CNodeChannel.h"
#include "CNodeEvaluation.h"
#include "CNodeGenericOp.h"
#include "CNodeGraph.h"
#include "CNodeOp.h"
#include "IntBuffer.h"

namespace testsupport {

// What operations and converters were asked to do, in order.
std::vector<std::string>& journal();
inline void note(const std::string& s) { journal().push_back(s); }
bool noted(const std::string& s);
std::atomic<int>& live_data();
std::atomic<int>& live_ops();
std::atomic<int>& live_nodes();

class TestDataBase : public CData {
public:
    TestDataBase() { ++live_data(); }
    ~TestDataBase() override { --live_data(); }
    int frame() const override { return request_frame; }
    IntBuffer* input_order(OpInput& input) const override;
    void merge_requests(OpInput& input, ProgressMonitor* p, const IntBuffer& order) override;
    void merge_request_from(CData& source, ProgressMonitor*) override;
    void init_merged(OpInput& input, ProgressMonitor* p) override;
    void generate_merged_in_order(OpInput& input, ProgressMonitor* p, const IntBuffer& order) override;
    void merge_result_from(CData& source, ProgressMonitor*) override;
    void generate_merged(OpInput& input, ProgressMonitor* p) override;
    void copy_request_from(const CData& other) override { request_frame = other.frame(); }
    void pass_result_to(CData& other, ProgressMonitor*) override;
    void reset_request() override { request_frame = -1; }
    void release_result() override { result.clear(); }

    int request_frame = -1;
    std::string result;
};

template <int N>
class TestData : public TestDataBase {
public:
    CDataTypeInfo* type_info() const override { return info(); }
    int type() const override { return N; }
    static CDataTypeInfo* info();
};

// The five registered types, with the table's names and flags.
void register_test_data_types();

// Nodes: a label given by the test names them.
class TestNodeBase : public CNode {
public:
    TestNodeBase() { ++live_nodes(); }
    explicit TestNodeBase(QORIStream& in);
    TestNodeBase(const TestNodeBase& other) : CNode(other), label(other.label) { ++live_nodes(); }
    ~TestNodeBase() override { --live_nodes(); }
    void storer(QOROStream& out) const override;
    QORString name() const override { return label; }
    CNodeOp* make_op(int output_index) override;
    bool bind_to_owner() override { return fail_bind; }
    // Each refresh enters the node's label in the log, when there is one.
    void refresh() override {
        if (refresh_log != nullptr) refresh_log->push_back(label.c_str());
    }
    bool accepts_input_connection(int i) const override {
        return accepts_several ? input_channel(i) != nullptr : CNode::accepts_input_connection(i);
    }
    QORString label;
    bool fail_bind = false;
    std::vector<std::string>* refresh_log = nullptr;
    bool always = false;         // its op always evaluates
    bool accepts_several = false;
};

#define TEST_NODE(X)                                    \
    class X : public TestNodeBase {                     \
        CNODE_DECLARE_CLASS(X)                          \
    public:                                             \
        X() = default;                                  \
        explicit X(QORIStream& in) : TestNodeBase(in) {} \
    };
// Image source, filter (one input) and mix (two inputs).
TEST_NODE(TestSource)
TEST_NODE(TestFilter)
TEST_NODE(TestMix)
// Drawing, vector and multi-plane sources and a node with a drawing input.
TEST_NODE(TestDrawSource)
TEST_NODE(TestVectorSource)
TEST_NODE(TestPlaneSource)
TEST_NODE(TestDrawInput)
TEST_NODE(TestPlaneInput)
// Variable-type nodes: one that follows its input (ops for 100, 101, 104) and
// one derived from it by name only; no factory for the last.
TEST_NODE(TestNoFactory)
#undef TEST_NODE

class TestAffine : public TestNodeBase {
    CNODE_DECLARE_CLASS(TestAffine)
public:
    TestAffine() = default;
    explicit TestAffine(QORIStream& in) : TestNodeBase(in) {}
    bool follows_input_type() const override { return true; }
};
class TestAffineChild : public TestAffine {
    CNODE_DECLARE_CLASS(TestAffineChild)
public:
    TestAffineChild() = default;
    explicit TestAffineChild(QORIStream& in) : TestAffine(in) {}
};

// Structural: passes what it receives, one input or none.
class TestStructural : public TestNodeBase {
    CNODE_DECLARE_CLASS(TestStructural)
public:
    TestStructural() = default;
    explicit TestStructural(QORIStream& in) : TestNodeBase(in) {}
    bool is_structural() const override { return true; }
};
class TestStructuralSource : public TestNodeBase {
    CNODE_DECLARE_CLASS(TestStructuralSource)
public:
    TestStructuralSource() = default;
    explicit TestStructuralSource(QORIStream& in) : TestNodeBase(in) {}
    bool is_structural() const override { return true; }
};

class TestOp : public CNodeOp {
public:
    explicit TestOp(TestNodeBase* node) : CNodeOp(node), always_(node->always) { ++live_ops(); }
    ~TestOp() override { --live_ops(); }
    void reset(CNode& node) override;
    void init_data(ProgressMonitor* p) override;
    void generate_data(ProgressMonitor* p) override;
    bool always_evaluate() const override { return always_; }

private:
    bool always_;
};

// A converter that hands the result over with a mark of the conversion.
class TestConvertor : public CDataConvertor {
public:
    void convert_request_data_from(CData& data, CData& requested) override;
    void convert_immediate_data_to(CData& data, CData& requested) override;
    void convert_generated_data_to(CData& data, CData& requested, ProgressMonitor* p) override;
};

// A node made by its descriptor's factory, with its channels, labelled.
template <class T>
T* make(const char* label) {
    unsigned char result = 1;
    auto* n = static_cast<T*>(T::node_descriptor()->make_node(nullptr, &result));
    n->label = label;
    return n;
}

// A node in the graph.
template <class T>
T* add(CNodeGraph& g, const char* label) {
    T* n = make<T>(label);
    g.add_node(n);
    return n;
}

// Wires output o of a to input i of b without checks.
CNodeConnection* wire(CNodeGraph& g, CNode* a, CNode* b, int i = 0, int o = 0);

// An object that writes a record of another class with a storer of the test's
// making: streams of old layouts.
class RecordOf : public QORObject {
public:
    RecordOf(ClassDescriptor* d, std::function<void(QOROStream&)> f) : d_(d), f_(std::move(f)) {}
    ClassDescriptor* class_descriptor() const override { return d_; }
    void storer(QOROStream& out) const override { f_(out); }

private:
    ClassDescriptor* d_;
    std::function<void(QOROStream&)> f_;
};

}  // namespace testsupport

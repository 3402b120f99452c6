/*
 * Provides data, node, op and convertor classes whose results are plain strings, so that a test
 * can read from the text which nodes ran and how their data was merged or converted. Ops and
 * convertors also write their steps to a shared journal, and atomic counters track live objects.
 * Data types, node classes and op descriptors are registered during static initialisation, and
 * wire() joins nodes into a graph. Requests carry a frame number, which appears at the end of each
 * generated string.
 */
#include "CompositorTestSupport.h"

#include <algorithm>

#include "QORClass.h"

namespace testsupport {

// A function-local static is built on first use, so the journal can be written to even during
// static initialisation.
std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

bool noted(const std::string& s) { return std::find(journal().begin(), journal().end(), s) != journal().end(); }

std::atomic<int>& live_data() {
    static std::atomic<int> n{0};
    return n;
}

std::atomic<int>& live_nodes() {
    static std::atomic<int> n{0};
    return n;
}

std::atomic<int>& live_ops() {
    static std::atomic<int> n{0};
    return n;
}

namespace {
TestDataBase* as_test(CData* d) { return dynamic_cast<TestDataBase*>(d); }
}  // namespace

IntBuffer* TestDataBase::input_order(OpInput& input) const { return CData::input_order(input); }

// Goes through the sources in the given order, not by connection number, and skips connections
// without data.
void TestDataBase::merge_requests(OpInput& input, ProgressMonitor* p, const IntBuffer& order) {
    for (unsigned i = 0; i < order.length; ++i) {
        if (CData* s = input.connection_data(order.at(static_cast<int>(i)))) merge_request_from(*s, p);
    }
}

// The highest frame wins: with request_frame at 3, sources at frames 5 and 4 leave it at 5.
void TestDataBase::merge_request_from(CData& source, ProgressMonitor*) {
    request_frame = std::max(request_frame, source.frame());
}

// The buffer from input_order() belongs to the caller, so it is deleted here once the merge is
// done; generate_merged() does the same.
void TestDataBase::init_merged(OpInput& input, ProgressMonitor* p) {
    IntBuffer* order = input_order(input);
    merge_requests(input, p, *order);
    delete order;
}

void TestDataBase::generate_merged_in_order(OpInput& input, ProgressMonitor* p, const IntBuffer& order) {
    for (unsigned i = 0; i < order.length; ++i) {
        if (CData* s = input.connection_data(order.at(static_cast<int>(i)))) merge_result_from(*s, p);
    }
}

// Joins results with a plus sign, so "a" followed by "b" gives "a+b" and the string shows the
// merge order. Sources that are not test data add nothing.
void TestDataBase::merge_result_from(CData& source, ProgressMonitor*) {
    if (auto* s = as_test(&source)) result += (result.empty() ? "" : "+") + s->result;
}

void TestDataBase::generate_merged(OpInput& input, ProgressMonitor* p) {
    IntBuffer* order = input_order(input);
    generate_merged_in_order(input, p, *order);
    delete order;
}

void TestDataBase::pass_result_to(CData& other, ProgressMonitor*) {
    if (auto* o = as_test(&other)) o->result = result;
}

// N selects the row at N - 100, so only 100 to 104 are valid: 102 reads the third row. Each N gets
// one record, made on the first call and never deleted.
template <int N>
CDataTypeInfo* TestData<N>::info() {
    struct Row {
        const char* class_name;
        const char* display;
        bool a;
        bool b;
    };
    static const Row rows[] = {{"CDataImage", "BG/OL", true, true},
                               {"CDataDrawing", "I&P Drawing", false, true},
                               {"CDataVector", "Vector", false, true},
                               {"CDataMultiPlane", "CDataMultiPlane", false, false},
                               {"QORDataBacklight", "Backlight Image", true, true}};
    static CDataTypeInfo* record = [] {
        const Row& r = rows[N - 100];
        return new CDataTypeInfo(r.class_name, r.display, N, [] { return static_cast<CData*>(new TestData<N>); },
                                 r.a, r.b);
    }();
    return record;
}

class Pair : public CDataTypeCompat {
public:
    using CDataTypeCompat::CDataTypeCompat;
    CDataConvertor* make_converter(CNodeOp&) override { return new TestConvertor; }
};

// The static guard runs the body once, and later calls do nothing. The type records are made
// before the pairs that refer to their numbers; both pairs include 100, which links 101, 100 and
// 104 in a chain.
void register_test_data_types() {
    static const bool done = [] {
        TestData<100>::info();
        TestData<101>::info();
        TestData<102>::info();
        TestData<103>::info();
        TestData<104>::info();
        new Pair(101, 100);
        new Pair(100, 104);
        return true;
    }();
    (void)done;
}

namespace {
// Runs the registration during static initialisation, ahead of affine_ops, which is defined
// further down and uses the same type numbers.
[[maybe_unused]] const bool registered = (register_test_data_types(), true);
}

// The label comes after the base class data, in the order storer() writes it, and is read only
// while the stream has no error. The live count goes up first, so a node whose read failed is
// counted too.
TestNodeBase::TestNodeBase(QORIStream& in) : CNode(in) {
    ++live_nodes();
    if (in.error() == 0) read_string(in, label);
}

void TestNodeBase::storer(QOROStream& out) const {
    CNode::storer(out);
    store_string(out, label);
}

CNodeOp* TestNodeBase::make_op(int) { return new TestOp(this); }

void TestOp::reset(CNode&) { note("reset " + std::string(node_name().c_str())); }

void TestOp::init_data(ProgressMonitor* p) {
    note("init " + std::string(node_name().c_str()));
    CNodeOp::init_data(p);
}

// Builds a trace of the form name(inputs)@frame: a node "mix" at request frame 3 with input
// results "a@3" and "b@3" gives "mix(a@3,b@3)@3". Inputs without test data are left out, and with
// none at all the brackets go too, as in "src@3".
void TestOp::generate_data(ProgressMonitor*) {
    note("generate " + std::string(node_name().c_str()));
    auto* mine = as_test(own_data());
    if (mine == nullptr) return;
    std::string r = node_name().c_str();
    std::string inner;
    for (int i = 0; i < input_count(); ++i) {
        auto* d = as_test(input(i) != nullptr ? input(i)->data() : nullptr);
        if (d == nullptr) continue;
        inner += (inner.empty() ? "" : ",") + d->result;
    }
    if (!inner.empty()) r += "(" + inner + ")";
    r += "@" + std::to_string(mine->request_frame);
    mine->result = r;
}

// Requests travel against the results: here data takes over what requested asks for, while
// convert_generated_data_to() writes from data into requested.
void TestConvertor::convert_request_data_from(CData& data, CData& requested) {
    note("convert request");
    data.copy_request_from(requested);
}

void TestConvertor::convert_immediate_data_to(CData&, CData&) { note("convert init"); }

// Wraps the text so that a conversion can be seen in the final result: "src@3" becomes
// "conv[src@3]". Nothing is written unless both sides are test data.
void TestConvertor::convert_generated_data_to(CData& data, CData& requested, ProgressMonitor*) {
    note("convert result");
    if (auto* d = as_test(&data)) {
        if (auto* r = as_test(&requested)) r->result = "conv[" + d->result + "]";
    }
}

// Note the order of the indices: i is the input on b and o the output on a. Type checking is
// stopped while the connection is made; if it was on before, all types are checked afterwards,
// with the new connection in place.
CNodeConnection* wire(CNodeGraph& g, CNode* a, CNode* b, int i, int o) {
    const bool checking = g.type_checking();
    g.stop_type_checking();
    CNodeConnection* c = g.connect(a->output_channel(o), b->input_channel(i), false);
    if (checking) g.check_all_types();
    return c;
}

// The result pointer is optional; when given, it is set to 0 before the node is made.
template <class T>
CNode* factory(CNodeGraph*, unsigned char* result) {
    if (result != nullptr) *result = 0;
    return new T;
}

namespace {
const int kDrawIn[] = {101};
const int kDrawOut[] = {101};
const int kPlaneIn[] = {103};
const int kPlaneOut[] = {103};
}  // namespace

// TestNoFactory alone passes a null factory, which gives tests a registered class that has no such
// function to create its nodes.
CNODE_DEFINE_CLASS_COMMON(TestSource, "CNode", -1, "Source", 30, false, 0, 1, 100, &factory<TestSource>)
CNODE_DEFINE_CLASS_COMMON(TestFilter, "CNode", -1, "Filter", 20, false, 1, 1, 100, &factory<TestFilter>)
CNODE_DEFINE_CLASS_COMMON(TestMix, "CNode", -1, "Mix", 20, false, 2, 1, 100, &factory<TestMix>)
CNODE_DEFINE_CLASS_COMMON(TestDrawSource, "CNode", -1, "Drawing", 40, false, 0, 1, 101, &factory<TestDrawSource>)
CNODE_DEFINE_CLASS_COMMON(TestVectorSource, "CNode", -1, "Vector", 40, false, 0, 1, 102, &factory<TestVectorSource>)
CNODE_DEFINE_CLASS_COMMON(TestPlaneSource, "CNode", -1, "Plane", 40, false, 0, 1, 103, &factory<TestPlaneSource>)
CNODE_DEFINE_CLASS_TYPED(TestDrawInput, "CNode", -1, "Ink", 40, false, 1, 1, kDrawIn, kDrawOut, &factory<TestDrawInput>)
CNODE_DEFINE_CLASS_TYPED(TestPlaneInput, "CNode", -1, "Planes", 40, false, 1, 1, kPlaneIn, kPlaneOut, &factory<TestPlaneInput>)
CNODE_DEFINE_CLASS_COMMON(TestAffine, "CNode", -1, "Affine", 10, false, 1, 1, 2, &factory<TestAffine>)
CNODE_DEFINE_CLASS_COMMON(TestAffineChild, "TestAffine", -1, "Child", 10, false, 1, 1, 2, &factory<TestAffineChild>)
CNODE_DEFINE_CLASS_COMMON(TestNoFactory, "CNode", -1, "None", 0, false, 0, 1, 100, nullptr)
CNODE_DEFINE_CLASS_COMMON(TestStructural, "CNode", -1, "Null", 1, false, 1, 1, 1, &factory<TestStructural>)
CNODE_DEFINE_CLASS_COMMON(TestStructuralSource, "CNode", -1, "Null source", 1, false, 0, 1, 1,
                          &factory<TestStructuralSource>)

// The affine node handles images, drawings and backlight images.
namespace {
// Supplies the class name and read function for the descriptors below; affine_op() makes a TestOp,
// not an object of this class.
class TestAffineOp : public CNodeGenericOp {
    QOR_DECLARE_CLASS(TestAffineOp)
public:
    explicit TestAffineOp(QORIStream& in) : CNodeGenericOp(in) {}
};
}  // namespace
QOR_DEFINE_CLASS(TestAffineOp, "CNodeGenericOp", -1)

namespace {
// The cast is unchecked, so n must derive from TestNodeBase.
CNodeOp* affine_op(CNode* n) { return new TestOp(static_cast<TestNodeBase*>(n)); }
[[maybe_unused]] const bool affine_ops = [] {
    // Makes one descriptor for each type number, all for TestAffine and with the same maker
    // function.
    for (int t : {100, 101, 104}) {
        new CNodeGenericOpDescriptor("TestAffineOp", "CNodeGenericOp", &TestAffineOp::read_function, -1, nullptr,
                                     "TestAffine", t, &affine_op);
    }
    return true;
}();
}  // namespace

}  // namespace testsupport

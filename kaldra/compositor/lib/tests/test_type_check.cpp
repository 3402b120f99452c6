/*
 * Tests how data types are worked out along the wires of a graph. The set operations come first,
 * then whole graphs run through a type-checking pass, and last a single connection before and
 * after a conversion is registered. In the graph cases a node's incoming types are intersected,
 * widened by conversions or filtered for merging, and the outcome is read from the node's resolved
 * types and the first notice code. Data types and conversions are shared by the whole process, so
 * the order of the tests matters.
 */
#include <gtest/gtest.h>

#include <memory>

#include "CdataTDArray.h"
#include "CompositorTestSupport.h"
#include "DAGPass.h"
#include "TypeCheck.h"

using namespace testsupport;

namespace {
// A null array gives an empty vector, so a node without resolved types compares equal to an empty
// expectation.
std::vector<int> elements(const cdata_tDArray* a) {
    std::vector<int> out;
    for (int i = 0; a != nullptr && i < a->length(); ++i) out.push_back(a->at(i));
    return out;
}

// Keeps order and duplicates as given, which the intersection test relies on.
cdata_tDArray set_of(std::initializer_list<int> v) {
    cdata_tDArray a(0);
    for (int t : v) a.append(t);
    return a;
}

std::vector<int> registered_numbers() {
    std::vector<int> out;
    for (const CDataTypeInfo* r : data_types()) out.push_back(r->number());
    return out;
}

// Runs the whole-graph check with results applied; the code of the first notice.
int check(CNodeGraph& g) {
    DAGPass pass(g, "type_checker", new DAGDefaultParticipant);
    DAGCodeCollector collector;
    // Attached before prepare, so that notices raised there are collected too.
    pass.set_collector(&collector);
    pass.prepare();
    pass.set_apply(true);
    // Prepare can already end in a notice. The run is then skipped and that code is returned.
    if (collector.code() == 0) pass.run();
    return collector.code();
}
}  // namespace

TEST(TypeCheckSets, IntersectWidenAndFilter) {
    cdata_tDArray a = set_of({101, 100, 101, 103});
    // The first set decides order and repeats: 100 drops out and both entries of 101 stay.
    typecheck::intersect(a, set_of({101, 103}));
    EXPECT_EQ(elements(&a), (std::vector<int>{101, 101, 103}));
    // 101 converts to 100, which converts to 104: each lands after its type.
    cdata_tDArray w = set_of({101, 102});
    typecheck::widen(w);
    EXPECT_EQ(elements(&w), (std::vector<int>{101, 100, 104, 102}));
    cdata_tDArray f = set_of({100, 101, 102, 103, 104, 2, 555});
    // Drops the types that several wires cannot merge, here 101, 102 and 103. The other numbers
    // keep their order.
    typecheck::merge_filter(f);
    EXPECT_EQ(elements(&f), (std::vector<int>{100, 104, 2, 555}));
    std::unique_ptr<cdata_tDArray> all(typecheck::all_types());
    const std::vector<int> found = elements(all.get());
    // Guards the begin() + 5 below, which would run past the end of a shorter list.
    ASSERT_GE(found.size(), 5u);
    EXPECT_EQ(std::vector<int>(found.begin(), found.begin() + 5), (std::vector<int>{100, 101, 102, 103, 104}));
    EXPECT_EQ(found.size(), data_types().size());
}

TEST(TypeCheck, PropagationCases) {
    // The code is the first notice of the whole graph, while resolved belongs to the one node that
    // build returns. They can differ in outcome, as in the last case.
    struct Case {
        const char* what;
        std::function<CNode*(CNodeGraph&)> build;  // answers the node whose types are looked at
        int code;
        std::vector<int> resolved;  // empty: none
    };
    Case cases[] = {
        {"affine fed a drawing",
         [](CNodeGraph& g) {
             auto* n = add<TestAffine>(g, "affine");
             wire(g, add<TestDrawSource>(g, "d"), n);
             return n;
         },
         0, {101}},
        {"affine fed multi-plane data: nothing it handles",
         [](CNodeGraph& g) {
             auto* n = add<TestAffine>(g, "affine");
             wire(g, add<TestPlaneSource>(g, "p"), n);
             return n;
         },
         1002, {}},
        {"affine fed vector data: widened to nothing it handles",
         [](CNodeGraph& g) {
             auto* n = add<TestAffine>(g, "affine");
             wire(g, add<TestVectorSource>(g, "v"), n);
             return n;
         },
         1002, {}},
        {"affine without input handles its own types",
         [](CNodeGraph& g) { return add<TestAffine>(g, "affine"); }, 0, {100, 101, 104}},
        {"affine child receives none of the parent's operations",
         [](CNodeGraph& g) {
             auto* n = add<TestAffineChild>(g, "child");
             wire(g, add<TestDrawSource>(g, "d"), n);
             return n;
         },
         1002, {}},
        {"two image wires merge",
         [](CNodeGraph& g) {
             // Both wires carry 100, which can be merged, so no widening takes place and 104 does
             // not appear.
             auto* n = add<TestStructural>(g, "null");
             wire(g, add<TestSource>(g, "a"), n);
             wire(g, add<TestSource>(g, "b"), n);
             return n;
         },
         0, {100}},
        {"two drawings widen to images",
         [](CNodeGraph& g) {
             // Drawings cannot be merged as 101. Widening gives 101, 100, 104, and the merge
             // filter leaves 100 and 104.
             auto* n = add<TestStructural>(g, "null");
             wire(g, add<TestDrawSource>(g, "a"), n);
             wire(g, add<TestDrawSource>(g, "b"), n);
             return n;
         },
         0, {100, 104}},
        {"two multi-plane wires cannot merge",
         [](CNodeGraph& g) {
             // The wires agree on a type, but neither it nor a conversion of it can be merged.
             // That is 1001, whereas 1002 means that no common type is left.
             auto* n = add<TestStructural>(g, "null");
             wire(g, add<TestPlaneSource>(g, "a"), n);
             wire(g, add<TestPlaneSource>(g, "b"), n);
             return n;
         },
         1001, {}},
        {"an image and a multi-plane wire have nothing in common",
         [](CNodeGraph& g) {
             auto* n = add<TestStructural>(g, "null");
             wire(g, add<TestSource>(g, "a"), n);
             wire(g, add<TestPlaneSource>(g, "b"), n);
             return n;
         },
         1002, {}},
        {"structural node without inputs passes every type",
         [](CNodeGraph& g) { return add<TestStructuralSource>(g, "null"); }, 0, registered_numbers()},
        {"structural node passes what it receives",
         [](CNodeGraph& g) {
             auto* n = add<TestStructural>(g, "null");
             wire(g, add<TestVectorSource>(g, "v"), n);
             return n;
         },
         0, {102}},
        {"unconnected ordinary input",
         [](CNodeGraph& g) { return add<TestDrawInput>(g, "ink"); }, 0, {}},
        {"drawing through a structural node into an image input",
         [](CNodeGraph& g) {
             // The node keeps 101 although an image input follows. The conversion belongs to that
             // input and does not change what passes through here.
             auto* n = add<TestStructural>(g, "null");
             wire(g, add<TestDrawSource>(g, "d"), n);
             wire(g, n, add<TestFilter>(g, "image"));
             return n;
         },
         0, {101}},
        {"image through a structural node into a drawing input",
         [](CNodeGraph& g) {
             // No conversion leads from an image to a drawing, so the notice comes from the input
             // downstream. The structural node still resolves to 100.
             auto* n = add<TestStructural>(g, "null");
             wire(g, add<TestSource>(g, "s"), n);
             wire(g, n, add<TestDrawInput>(g, "ink"));
             return n;
         },
         1002, {100}},
    };
    for (const Case& c : cases) {
        CNodeGraph g;
        // Building the graph must not check types by itself. The explicit check below is the one
        // being tested.
        g.stop_type_checking();
        CNode* n = c.build(g);
        EXPECT_EQ(check(g), c.code) << c.what;
        EXPECT_EQ(elements(n->resolved_types()), c.resolved) << c.what;
    }
}

TEST(TypeCheck, ImageInputTakesVectorDataOnlyThroughAPair) {
    class Pair : public CDataTypeCompat {
    public:
        // Data type first, accepted type second: 102 may go where 100 is expected.
        Pair() : CDataTypeCompat(102, 100) {}
        CDataConvertor* make_converter(CNodeOp&) override { return new TestConvertor; }
    };
    CNodeGraph g;
    auto* v = add<TestVectorSource>(g, "v");
    auto* image = add<TestFilter>(g, "image");
    // Asks about the connection without making it, so the same two channels can be asked again
    // below.
    EXPECT_EQ(CNodeGraph::check_connect(g, v->output_channel(0), image->input_channel(0), nullptr), 1002);
    // Constructing the pair registers it for good. This test therefore has to run after those
    // above that need 102 to have no conversion: widen would otherwise add 100 after 102, and the
    // affine node fed vector data would find a type it handles.
    static Pair* pair = new Pair;  // pairs live for the whole process
    (void)pair;
    EXPECT_EQ(CNodeGraph::check_connect(g, v->output_channel(0), image->input_channel(0), nullptr), 0);
}

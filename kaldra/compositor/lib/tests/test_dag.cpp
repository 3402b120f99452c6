/*
 * Checks the rules for wiring a graph, from the sorted DAG up to the graph calls that accept or
 * refuse an edit. A DAG is built from the graph's nodes and wires, and wires can be added to it or
 * removed from it without touching the graph, so an edit can be judged before it is made. In a
 * pass, the collector is set and the DAG edited first, then prepare runs, which can already report
 * a loop, and run follows if the code is still 0. The codes seen here are 1000 for a loop, 1001
 * for too many wires on an input, 1002 for types that do not fit and 1003 for a second wire on an
 * output.
 */
#include <gtest/gtest.h>

#include <memory>

#include "CdataTDArray.h"
#include "CompositorTestSupport.h"
#include "DAGPass.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using namespace testsupport;

namespace {
std::vector<std::string> op_labels(const DAG& dag) {
    std::vector<std::string> out;
    // name() returns a temporary string, so its characters are copied into the vector before it
    // goes away. The labels follow the DAG's current order, which lets the tests compare it before
    // and after sorting.
    for (const DAGOp* op : dag.ops()) out.emplace_back(op->node()->name().c_str());
    return out;
}

// Code of a "type_checker" pass over the graph with the extra wire.
int pass_code(CNodeGraph& g, CNodeChannel* source, CNodeChannel* target) {
    DAGPass pass(g, "type_checker", new DAGDefaultParticipant);
    DAGCodeCollector collector;
    pass.set_collector(&collector);
    // A null source adds nothing, so the pass then judges the graph as it stands.
    if (source != nullptr) pass.dag().add_connection(source, target);
    pass.prepare();
    // A code from prepare ends the check, so the result is the first finding and not one from a
    // run over a DAG that failed to prepare.
    if (collector.code() == 0) pass.run();
    return collector.code();
}
}  // namespace

TEST(DAG, SortsSourcesFirstAndFindsLoops) {
    CNodeGraph g;
    g.stop_type_checking();
    // The nodes are added against the flow, so the unsorted list starts with the sink. As a feeds
    // both b and out, and b feeds out, the one valid order is a, b, out.
    auto* out = add<TestMix>(g, "out");
    auto* b = add<TestFilter>(g, "b");
    auto* a = add<TestSource>(g, "a");
    wire(g, a, b);
    wire(g, b, out, 0);
    wire(g, a, out, 1);
    DAG dag(g);
    EXPECT_EQ(op_labels(dag), (std::vector<std::string>{"out", "b", "a"}));
    ASSERT_TRUE(dag.sort());
    EXPECT_EQ(op_labels(dag), (std::vector<std::string>{"a", "b", "out"}));

    CNodeGraph loose;
    add<TestSource>(loose, "x");
    add<TestFilter>(loose, "y");
    DAG flat(loose);
    // Without wires there is nothing to reorder, and the nodes keep the order in which they were
    // added.
    ASSERT_TRUE(flat.sort());
    EXPECT_EQ(op_labels(flat), (std::vector<std::string>{"x", "y"}));

    // A -> B -> A: the loop notice, and the list keeps its order.
    CNodeGraph cyclic;
    cyclic.stop_type_checking();
    auto* p = add<TestFilter>(cyclic, "p");
    auto* q = add<TestFilter>(cyclic, "q");
    wire(cyclic, p, q);
    DAGPass pass(cyclic, "type_checker", new DAGDefaultParticipant);
    DAGCodeCollector collector;
    pass.set_collector(&collector);
    // The wire that closes the loop goes into the DAG alone; the graph keeps its single wire from
    // p to q. That is why check_connect can be asked about the same wire below and must reach the
    // same code.
    pass.dag().add_connection(q->output_channel(0), p->input_channel(0));
    pass.prepare();
    EXPECT_EQ(collector.code(), 1000);
    EXPECT_EQ(op_labels(pass.dag()), (std::vector<std::string>{"p", "q"}));
    EXPECT_EQ(CNodeGraph::check_connect(cyclic, q->output_channel(0), p->input_channel(0), nullptr), 1000);
}

TEST(DAG, RemovingAnAbsentWireReportsBothEnds) {
    CNodeGraph g;
    g.stop_type_checking();
    auto* a = add<TestSource>(g, "a");
    auto* b = add<TestFilter>(g, "b");
    // This wire names both channels but was never put into the graph, so the DAG does not know it.
    // The removal complains once for the output and once for the input, hence the line expected
    // twice.
    CNodeConnection stranger(a->output_channel(0), b->input_channel(0));
    DAG dag(g);
    CaptureStderr();
    dag.remove_connection(stranger);
    const std::string line = "kaldra/compositor/lib/src/DAGOpChannel(163): Program error.\n";
    EXPECT_EQ(GetCapturedStderr(), line + line);
    EXPECT_EQ(dag.op_of(a)->output(0)->connection_count(), 0);
    CNodeConnection* real = wire(g, a, b);
    // A second DAG is built because the first was made before the real wire existed.
    DAG with(g);
    with.remove_connection(*real);
    EXPECT_EQ(with.op_of(b)->input(0)->connection_count(), 0);
}

TEST(DAGMessage, NoticeTextsAndStatus) {
    struct Case {
        std::unique_ptr<DAGMessage> notice;
        int code;
        const char* text;
    };
    Case cases[] = {
        {std::make_unique<DAGFailureNotice>(), 0, "Failed!"},
        {std::make_unique<DAGLoopNotice>(), 1000, "No Loops allowed in the DAG"},
        {std::make_unique<DAGMultipleConnectionsNotice>(), 1001, "Multiple Connections not allowed"},
        {std::make_unique<DAGIncompatibleTypesNotice>(), 1002, "Incompatiable Types"},
        {std::make_unique<CNodeEvalStatus>(), 32, "Initialising"},
        {std::make_unique<CNodeEvalStatus>(QORString("Camera")), 32, "Rendering Camera"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.notice->code(), c.code);
        EXPECT_EQ(c.notice->text(), c.text);
    }
    CNodeEvalStatus named(QORString("Camera"));
    EXPECT_EQ(named.value(), 400);
    std::unique_ptr<QORObject> copy(named.copy());
    // The copy comes back as a plain QORObject; the cast and the text show that both the class and
    // the name given to it survive copying.
    auto* status = dynamic_cast<CNodeEvalStatus*>(copy.get());
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), "Rendering Camera");
}

TEST(CNodeGraphChecks, EditCodes) {
    CNodeGraph g;
    auto* s = add<TestSource>(g, "s");
    auto* t = add<TestSource>(g, "t");
    auto* image = add<TestFilter>(g, "image");
    auto* d1 = add<TestDrawSource>(g, "d1");
    auto* d2 = add<TestDrawSource>(g, "d2");
    auto* ink = add<TestDrawInput>(g, "ink");
    auto* target = add<TestFilter>(g, "target");
    ASSERT_NE(g.connect(s->output_channel(0), image->input_channel(0), true), nullptr);
    ASSERT_NE(g.connect(d1->output_channel(0), ink->input_channel(0), true), nullptr);
    // A second image wire may be merged; a second drawing wire may not.
    EXPECT_EQ(CNodeGraph::check_connect(g, t->output_channel(0), image->input_channel(0), nullptr), 0);
    // Two drawings on one drawing input give 1001 from check_connect, while a bare type pass over
    // the same situation gives 1002, as the splicing test shows.
    EXPECT_EQ(CNodeGraph::check_connect(g, d2->output_channel(0), ink->input_channel(0), nullptr), 1001);
    EXPECT_EQ(g.connect(d2->output_channel(0), ink->input_channel(0), true), nullptr);
    // One connection per output.
    g.set_single_output_connection(true);
    CNodeConnection* existing = s->output_channel(0)->connection(0);
    EXPECT_EQ(CNodeGraph::check_connect(g, s->output_channel(0), target->input_channel(0), nullptr), 1003);
    // The last argument names a wire to leave out of the count. With the wire from s to image
    // discounted, the output is free again and the code falls from 1003 to 0.
    EXPECT_EQ(CNodeGraph::check_connect(g, s->output_channel(0), target->input_channel(0), existing), 0);
    // No wire is being moved here, so nothing is discounted and the output still counts as taken.
    EXPECT_EQ(CNodeGraph::check_reconnect(g, nullptr, s->output_channel(0), target->input_channel(0)), 1003);
    g.set_single_output_connection(false);
    // A drawing into an image input converts; an image into a drawing input does not.
    EXPECT_EQ(CNodeGraph::check_connect(g, d2->output_channel(0), target->input_channel(0), nullptr), 0);
    // A fresh ink node has no wire yet, so the refusal can come from the types and not from a
    // second connection.
    auto* ink2 = add<TestDrawInput>(g, "ink2");
    EXPECT_EQ(CNodeGraph::check_connect(g, t->output_channel(0), ink2->input_channel(0), nullptr), 1002);
    EXPECT_TRUE(g.check_connection(d2->output_channel(0), target->input_channel(0)));
    EXPECT_FALSE(g.check_connection(t->output_channel(0), ink2->input_channel(0)));
    // Re-wiring checks without the wire that moves.
    CNodeConnection* inked = ink->input_channel(0)->connection(0);
    // The same two ends gave 1001 above. Here the wire from d1 is the one that moves, so the input
    // is left with a single drawing.
    EXPECT_EQ(CNodeGraph::check_reconnect(g, inked, d2->output_channel(0), ink->input_channel(0)), 0);
    EXPECT_TRUE(CNodeGraph::check_graph(g));
}

TEST(CNodeGraphChecks, SplicingChecksTheTwoNewWires) {
    // d -> ink; splicing another ink node into the wire must not see ink fed twice.
    CNodeGraph g;
    auto* d = add<TestDrawSource>(g, "d");
    auto* ink = add<TestDrawInput>(g, "ink");
    auto* spliced = add<TestDrawInput>(g, "spliced");
    CNodeConnection* c = g.connect(d->output_channel(0), ink->input_channel(0), true);
    ASSERT_NE(c, nullptr);
    DAGPass pass(g, "type_checker", new DAGDefaultParticipant);
    DAGCodeCollector collector;
    pass.set_collector(&collector);
    // The old wire leaves the DAG before the two new ones enter, giving d to spliced to ink with
    // one drawing at each input. The graph itself still holds the wire from d to ink.
    pass.dag().remove_connection(*c);
    pass.dag().add_connection(spliced->output_channel(0), ink->input_channel(0));
    pass.dag().add_connection(d->output_channel(0), spliced->input_channel(0));
    pass.prepare();
    ASSERT_EQ(collector.code(), 0);
    EXPECT_TRUE(pass.run());
    EXPECT_EQ(collector.code(), 0);
    EXPECT_EQ(pass.dag().op_of(ink)->input(0)->connection_count(), 1);
    // Without removing the old wire, ink would be fed two drawings: they widen to
    // images, which an ink input cannot take.
    EXPECT_EQ(pass_code(g, spliced->output_channel(0), ink->input_channel(0)), 1002);
}

TEST(CNodeGraphChecks, BindingFailureSkipsTheTypeCheck) {
    CNodeGraph g;
    auto* d = add<TestDrawSource>(g, "d");
    auto* affine = add<TestAffine>(g, "affine");
    g.connect(d->output_channel(0), affine->input_channel(0), true);
    // Connecting has already resolved the types, so they are cleared; whatever is found later must
    // come from binding.
    affine->set_resolved_types(nullptr);
    d->fail_bind = true;
    // bind_to_scene returns true for failure, as bind_to_owner does for a node. The types stay
    // unresolved because the check is not reached.
    EXPECT_TRUE(g.bind_to_scene(nullptr));
    EXPECT_EQ(affine->resolved_types(), nullptr);
    d->fail_bind = false;
    EXPECT_FALSE(g.bind_to_scene(nullptr));
    ASSERT_NE(affine->resolved_types(), nullptr);
    // The affine node follows its input, so the drawing that feeds it narrows its types to 101
    // alone.
    EXPECT_EQ(affine->resolved_types()->length(), 1);
    EXPECT_EQ(affine->resolved_types()->at(0), 101);
}

TEST(CNodeGraphChecks, BindingRefreshesEveryNodeTwiceOnlyWhenAllBound) {
    CNodeGraph g;
    auto* a = add<TestSource>(g, "a");
    auto* b = add<TestFilter>(g, "b");
    std::vector<std::string> log;
    // Both nodes write to one log, so it shows the order across nodes and not just how often each
    // was refreshed.
    a->refresh_log = b->refresh_log = &log;
    // The second node fails after the first has had its turn, and still not even the first may be
    // refreshed.
    b->fail_bind = true;
    EXPECT_TRUE(g.bind_to_scene(nullptr));
    EXPECT_TRUE(log.empty());
    b->fail_bind = false;
    EXPECT_FALSE(g.bind_to_scene(nullptr));
    // The first pass is over before the second begins.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a", "b"}));
}

TEST(CNodeGraph, ConnectRefusesWhatTheCheckRefuses) {
    CNodeGraph g;
    auto* s = add<TestSource>(g, "s");
    auto* ink = add<TestDrawInput>(g, "ink");
    {
        EXPECT_EQ(g.connect(s->output_channel(0), ink->input_channel(0), true), nullptr);
        EXPECT_EQ(ink->input_channel(0)->connection_count(), 0);
    }
    g.stop_type_checking();
    EXPECT_NE(g.connect(s->output_channel(0), ink->input_channel(0), true), nullptr);
    // The unchecked wire is found now: the call returns false, and type checking is on again
    // afterwards despite the failure.
    EXPECT_FALSE(g.check_all_types());
    EXPECT_TRUE(g.type_checking());
}

TEST(CNodeGraph, RefusedConnectLeavesResolvedTypesAlone) {
    // null -> ink; an image into null would reach ink, which cannot take it.
    CNodeGraph g;
    auto* null = add<TestStructural>(g, "null");
    auto* ink = add<TestDrawInput>(g, "ink");
    ASSERT_NE(g.connect(null->output_channel(0), ink->input_channel(0), true), nullptr);
    ASSERT_NE(null->resolved_types(), nullptr);
    // With no input the structural node can still stand for several types. The refused image must
    // not narrow that list, so its length is compared before and after; the drawing accepted later
    // cuts it down to the single entry 101.
    const int before = null->resolved_types()->length();
    EXPECT_GT(before, 1);
    auto* s = add<TestSource>(g, "s");
    EXPECT_EQ(g.connect(s->output_channel(0), null->input_channel(0), true), nullptr);
    EXPECT_EQ(null->resolved_types()->length(), before);
    auto* d = add<TestDrawSource>(g, "d");
    ASSERT_NE(g.connect(d->output_channel(0), null->input_channel(0), true), nullptr);
    EXPECT_EQ(null->resolved_types()->length(), 1);
    EXPECT_EQ(null->resolved_types()->at(0), 101);
}

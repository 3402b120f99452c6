/*
 * Runs evaluations over small graphs of test nodes and checks the result text, the journal of
 * steps and the number of live operations and data objects. Constructing an evaluation builds
 * operations from the requested node back to its sources; prepare() then carries the requested
 * frame up to the sources, and generate() brings the results back down. The result text nests in
 * the same way as the graph, so one string shows which nodes ran, in what order their inputs were
 * merged and which frame each was asked for. The journal and the live counters are shared by all
 * tests, so tests clear the first and compare the second with a value taken beforehand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CdataTDArray.h"
#include "CompositorTestSupport.h"
#include "ProgressMonitor.h"

using namespace testsupport;

namespace {
// Stops the work once it has been polled `limit` times (never for -1).
class Aborter : public ProgressMonitor {
public:
    explicit Aborter(int limit) : limit_(limit) {}
    // The counter moves only for a limit of zero or more. With limit 0 the first poll already
    // stops the work; with limit 2 the first two polls let it go on and the third stops it.
    bool poll(int) override { return limit_ >= 0 && ++polls_ > limit_; }

private:
    int limit_;
    int polls_ = 0;
};

class Listener : public CNodeEvalListener {
public:
    // The record belongs to this call and is destroyed when it returns, so the text is copied into
    // a string of its own.
    void status(std::unique_ptr<CNodeEvalStatus> record) override { texts.emplace_back(record->text().c_str()); }
    std::vector<std::string> texts;
};

// Runs one request for frame 7 of the node's output 0 and answers the result.
std::string evaluate(CNode* node, const std::function<void(CNodeEvaluation&)>& setup = {}, int type = 100,
                     ProgressMonitor* progress = nullptr) {
    // Cleared before the evaluation is built, so the journal holds what this run noted and nothing
    // from an earlier one.
    journal().clear();
    CNodeEvaluation e(type, node, 0);
    // Runs after the operations are built but before any request is made. Settings of the
    // evaluation and node flags such as disabled still take effect here; edits that are taken at
    // building time must be made before evaluate() is called.
    if (setup) setup(e);
    if (e.root() == nullptr) return "<no root>";
    auto* result = dynamic_cast<TestDataBase*>(e.result_data());
    // The frame has to be set before prepare(), which passes it on to the inputs.
    result->request_frame = 7;
    e.prepare();
    e.generate(progress);
    // The text is copied out before e goes out of scope and releases its operations and data, so
    // callers can compare the live counters straight after the call.
    return result->result;
}

// s -> f -> out
struct Chain {
    Chain() {
        g.stop_type_checking();
        s = add<TestSource>(g, "s");
        f = add<TestFilter>(g, "f");
        out = add<TestFilter>(g, "out");
        wire(g, s, f);
        wire(g, f, out);
        g.set_output_node(out);
    }
    // The graph owns the three nodes; the pointers below are borrowed and valid as long as it
    // lives.
    CNodeGraph g;
    TestSource* s;
    TestFilter* f;
    TestFilter* out;
};
}  // namespace

TEST(CNodeEvaluation, RequestsReachTheSourcesAndResultsComeBack) {
    Chain c;
    const int ops = live_ops();
    const int data = live_data();
    // Read from the inside out: s was asked for frame 7, f wrapped its result, and out wrapped
    // that. A wrong number after an @ would mean that the request was lost on the way up.
    EXPECT_EQ(evaluate(c.out), "out(f(s@7)@7)@7");
    EXPECT_EQ(journal().front(), "reset out");  // requests first, root first
    EXPECT_TRUE(noted("init s"));
    EXPECT_EQ(journal().back(), "generate out");
    EXPECT_EQ(live_ops(), ops);
    EXPECT_EQ(live_data(), data);

    // One evaluation, requested again for another frame.
    CNodeEvaluation e(100, c.out, 0);
    // The result object stays the same from frame to frame, so the pointer is fetched once and
    // only its request changes.
    auto* result = dynamic_cast<TestDataBase*>(e.result_data());
    for (int frame : {3, 8}) {
        result->request_frame = frame;
        e.prepare();
        e.generate(nullptr);
        const std::string f = std::to_string(frame);
        EXPECT_EQ(result->result, "out(f(s@" + f + ")@" + f + ")@" + f);
    }
    // One operation for each of the three nodes, and still three after two frames: preparing again
    // does not add any. The root stands last because its inputs have to be generated before it.
    EXPECT_EQ(e.operations().count(), 3);
    EXPECT_EQ(static_cast<CNodeOp*>(e.operations().tail()->object()), e.root());
}

TEST(CNodeEvaluation, PassThroughAndModes) {
    // Each row gives the expected result text and the journal entries that must and must not
    // appear. The entries catch work that was done needlessly but left no trace in the result.
    struct Case {
        const char* what;
        std::function<void(Chain&, CNodeEvaluation&)> setup;
        std::string result;
        std::vector<std::string> done;
        std::vector<std::string> not_done;
        // Graph edits the operations take when they are built.
        std::function<void(Chain&)> before = {};
    } cases[] = {
        {"disabled node passes its input",
         [](Chain& c, CNodeEvaluation&) { c.f->set_disabled(true); }, "out(s@7)@7", {"reset out", "generate s"},
         {"reset f", "generate f"}},
        {"view-disabled node, views that heed it",
         [](Chain& c, CNodeEvaluation& e) {
             c.f->set_view_disabled(true);
             // The flag is on by default, so this row has to switch it off, and the next row gets
             // the opposite result by leaving it alone.
             e.ignore_view_disabled = false;
         },
         "out(s@7)@7", {}, {"generate f"}},
        {"view-disabled node, renders that ignore it",
         [](Chain& c, CNodeEvaluation&) { c.f->set_view_disabled(true); }, "out(f(s@7)@7)@7", {"generate f"}, {}},
        {"bypassed serial",
         [](Chain& c, CNodeEvaluation& e) {
             const int serial = c.f->serial();
             e.set_bypass_serials(&serial, 1);
         },
         "out(s@7)@7", {}, {"generate f"}},
        {"mode 0 combines: a source without inputs gives nothing",
         [](Chain&, CNodeEvaluation& e) { e.set_mode(0); }, "", {"reset out"}, {"generate out", "generate f"}},
        {"mode 0 renders below a marked channel",
         [](Chain&, CNodeEvaluation& e) { e.set_mode(0); },
         "f(s@7)@7", {"generate f", "generate s"}, {"generate out"},
         [](Chain& c) { c.out->input_channel(0)->set_marked(true); }},
        {"mode 1 renders except below a marked channel",
         [](Chain&, CNodeEvaluation& e) { e.set_mode(1); },
         "out(f@7)@7", {"generate f"}, {"generate s"}, [](Chain& c) { c.f->input_channel(0)->set_marked(true); }},
        {"isolated node; a source that always evaluates",
         [](Chain& c, CNodeEvaluation& e) {
             // With isolation the result is that of the isolated node, and out downstream of it is
             // not even reset. Whether s runs depends on its always flag: set, the text is
             // f(s@7)@7; clear, f works without input and gives f@7.
             e.isolate = true;
             e.isolated_serial = c.f->serial();
         },
         "f(s@7)@7", {"generate s", "generate f"}, {"generate out", "reset out"}, [](Chain& c) { c.s->always = true; }},
        {"isolated node; a source that does not",
         [](Chain& c, CNodeEvaluation& e) {
             e.isolate = true;
             e.isolated_serial = c.f->serial();
         },
         "f@7", {"generate f"}, {"generate s"}},
    };
    for (const Case& k : cases) {
        // A fresh graph for each row, since the rows set flags and marks on nodes and channels
        // that would otherwise carry over to the next.
        Chain c;
        if (k.before) k.before(c);
        const std::string r = evaluate(c.out, [&](CNodeEvaluation& e) { k.setup(c, e); });
        EXPECT_EQ(r, k.result) << k.what;
        for (const std::string& s : k.done) EXPECT_TRUE(noted(s)) << k.what << ": " << s;
        for (const std::string& s : k.not_done) EXPECT_FALSE(noted(s)) << k.what << ": " << s;
    }
}

// Operations follow paths, not nodes: s is wired to both inputs of m, so the count is one for m
// plus two for s. Each operation has its own data, hence three data objects as well.
TEST(CNodeEvaluation, NodeOnTwoPathsGetsTwoOperations) {
    CNodeGraph g;
    g.stop_type_checking();
    auto* s = add<TestSource>(g, "s");
    auto* m = add<TestMix>(g, "m");
    wire(g, s, m, 0);
    wire(g, s, m, 1);
    const int ops = live_ops();
    const int data = live_data();
    {
        CNodeEvaluation e(100, m, 0);
        EXPECT_EQ(e.operations().count(), 3);
        EXPECT_EQ(live_ops(), ops + 3);
        EXPECT_EQ(live_data(), data + 3);
        auto* result = dynamic_cast<TestDataBase*>(e.result_data());
        result->request_frame = 2;
        e.prepare();
        e.generate(nullptr);
        EXPECT_EQ(result->result, "m(s@2,s@2)@2");
        // Two separate operations, though both stand for the same node; the serial in the data
        // leads back to s.
        EXPECT_NE(e.root()->input(0)->source(0), e.root()->input(1)->source(0));
        EXPECT_EQ(e.root()->input(0)->source(0)->own_data()->producer_serial(), s->serial());
    }
    EXPECT_EQ(live_ops(), ops);
    EXPECT_EQ(live_data(), data);
}

TEST(CNodeEvaluation, SeveralWiresMergeLastFirst) {
    CNodeGraph g;
    g.stop_type_checking();
    auto* f = add<TestFilter>(g, "f");
    // The wires are made in the order s1, s2, s3, which gives the sources the indices 0, 1 and 2
    // used by the orders further down.
    for (const char* name : {"s1", "s2", "s3"}) wire(g, add<TestSource>(g, name), f);
    CNodeEvaluation e(100, f, 0);
    OpInput* in = e.root()->input(0);
    ASSERT_EQ(in->count(), 3);
    ASSERT_NE(in->merged(), nullptr);
    EXPECT_EQ(in->merged()->type(), 100);
    auto* result = dynamic_cast<TestDataBase*>(e.result_data());
    result->request_frame = 5;
    e.prepare();
    e.generate(nullptr);
    EXPECT_EQ(result->result, "f(s3@5+s2@5+s1@5)@5");

    // Sources in another order: the operation list follows.
    IntBuffer order;
    // The indices 2, 0, 1 arrange the sources as s3, s1, s2. Merging goes from the last to the
    // first, so the text becomes s2+s1+s3.
    for (int i : {2, 0, 1}) order.append(i);
    in->set_order(order, false);
    e.prepare();
    e.generate(nullptr);
    EXPECT_EQ(result->result, "f(s2@5+s1@5+s3@5)@5");
    EXPECT_EQ(static_cast<CNodeOp*>(e.operations().tail()->object()), e.root());
    // An order that is no permutation of the sources puts them back in their own.
    IntBuffer wrong;
    // Three entries, as many as there are sources, but 7 is no valid index. The whole order is
    // dropped, not just the bad entry, so order() answers null.
    for (int i : {0, 7, 1}) wrong.append(i);
    in->set_order(wrong, false);
    EXPECT_EQ(in->order(), nullptr);
    e.prepare();
    e.generate(nullptr);
    EXPECT_EQ(result->result, "f(s3@5+s2@5+s1@5)@5");
}

// Only inputs of several sources merge: whatever the other channel holds
// (nothing, one source or several), each merging channel's merged data is
// asked for and made at every frame, and the others pass their one source on.
TEST(CNodeEvaluation, MergingChannelsBesideEmptyAndSingleOnes) {
    const struct {
        // Numbers of sources wired to channel 0 and channel 1. In the expected text F stands for
        // the frame, so one row serves both frames.
        int first, second;
        const char* expected;
    } cases[] = {
        // Without data on channel 0 the node's own request is reset.
        {0, 2, "m(b2@F+b1@F)@-1"},
        {2, 0, "m(a2@F+a1@F)@F"},
        {1, 2, "m(a1@F,b2@F+b1@F)@F"},
        {2, 1, "m(a2@F+a1@F,b1@F)@F"},
        {3, 2, "m(a3@F+a2@F+a1@F,b2@F+b1@F)@F"},
        {1, 1, "m(a1@F,b1@F)@F"},
    };
    for (const auto& c : cases) {
        CNodeGraph g;
        g.stop_type_checking();
        auto* m = add<TestMix>(g, "m");
        for (int i = 1; i <= c.first; ++i) wire(g, add<TestSource>(g, ("a" + std::to_string(i)).c_str()), m, 0);
        for (int i = 1; i <= c.second; ++i) wire(g, add<TestSource>(g, ("b" + std::to_string(i)).c_str()), m, 1);
        CNodeEvaluation e(100, m, 0);
        auto* result = dynamic_cast<TestDataBase*>(e.result_data());
        ASSERT_NE(result, nullptr);
        // Two frames of one kept evaluation: nothing merged for the first may linger.
        for (int frame : {7, 9}) {
            result->request_frame = frame;
            e.prepare();
            e.generate(nullptr);
            std::string expected = c.expected;
            // The search starts from the beginning each time and ends because the digits put in
            // contain no F, and neither do the node names.
            for (size_t at = expected.find('F'); at != std::string::npos; at = expected.find('F'))
                expected.replace(at, 1, std::to_string(frame));
            EXPECT_EQ(result->result, expected) << c.first << " and " << c.second << " sources at " << frame;
        }
    }
}

TEST(CNodeEvaluation, AbortsReleaseEverything) {
    const int ops = live_ops();
    const int data = live_data();
    // Stops the work at different points, from the first poll onwards. Wherever it stops, the
    // evaluation must release what it has built, so both counters return to their starting values.
    for (int limit : {0, 1, 2, 3, 4, 5}) {
        CNodeGraph g;
        g.stop_type_checking();
        auto* m = add<TestMix>(g, "m");
        auto* s = add<TestSource>(g, "s");
        wire(g, s, m, 0);
        wire(g, s, m, 1);
        Aborter stop(limit);
        const std::string r = evaluate(m, {}, 100, &stop);
        if (limit == 0) {
            EXPECT_TRUE(r.empty());
            // rfind() with position 0 can match only at the start of the text, so npos means that
            // the entry does not begin with "init".
            for (const std::string& e : journal()) EXPECT_EQ(e.rfind("init", 0), std::string::npos) << e;
            EXPECT_FALSE(noted("generate s"));
        }
        EXPECT_EQ(live_ops(), ops) << limit;
        EXPECT_EQ(live_data(), data) << limit;
    }
}

TEST(CNodeEvaluation, ProgressRecords) {
    Chain c;
    Listener listener;
    // The listener is declared outside and outlives the evaluation, which ends inside evaluate().
    evaluate(c.out, [&](CNodeEvaluation& e) { e.add_listener(&listener); });
    EXPECT_EQ(listener.texts, (std::vector<std::string>{"Initialising", "Rendering s", "Rendering f", "Rendering out"}));
    Listener quiet;
    evaluate(c.out, [&](CNodeEvaluation& e) {
        e.add_listener(&quiet);
        // An isolated run reports nothing at all, not even the initialising step.
        e.isolate = true;
        e.isolated_serial = c.f->serial();
    });
    EXPECT_TRUE(quiet.texts.empty());
}

TEST(CNodeEvaluation, ConvertsWhatTheConsumerAsksFor) {
    CNodeGraph g;
    g.stop_type_checking();
    auto* d = add<TestDrawSource>(g, "d");
    auto* out = add<TestFilter>(g, "out");
    wire(g, d, out);
    const std::string r = evaluate(out);
    EXPECT_EQ(r, "out(conv[d@7])@7");
    // The conversion sits between producer and consumer in all three phases. The request passes
    // out, the conversion and then d; initialising and generating run the other way, so d has
    // finished before the conversion touches its result and out sees converted data.
    const std::vector<std::string> expected{"reset out", "convert request", "reset d", "init d", "convert init",
                                            "init out", "generate d", "convert result", "generate out"};
    EXPECT_EQ(journal(), expected);
}

TEST(CNodeEvaluation, UnbuildableNodesGiveNoOperation) {
    CNodeGraph g;
    g.stop_type_checking();
    auto* affine = add<TestAffine>(g, "affine");
    auto* out = add<TestFilter>(g, "out");
    wire(g, add<TestSource>(g, "s"), affine);
    wire(g, affine, out);
    auto* set = new cdata_tDArray(0);
    set->append(101);
    set->append(104);
    affine->set_resolved_types(set);
    const int ops = live_ops();
    const int data = live_data();
    EXPECT_EQ(evaluate(affine), "<no root>");  // neither type serves an image request
    {
        // A node that cannot be built does not stop its consumer: out still gets an operation, and
        // the input it would have filled stays empty. As a root the same node leaves the
        // evaluation without any operation, as the check above shows.
        CNodeEvaluation e(100, out, 0);
        ASSERT_NE(e.root(), nullptr);
        EXPECT_EQ(e.root()->input(0)->source(0), nullptr);  // an empty slot
        EXPECT_EQ(e.root()->input(0)->data(), nullptr);
        EXPECT_EQ(e.operations().count(), 1);  // the source built for it went too
    }
    EXPECT_EQ(live_ops(), ops);
    // No pair converts images into multi-plane data; no record for 105.
    EXPECT_EQ(evaluate(out, {}, 103), "<no root>");
    EXPECT_EQ(evaluate(out, {}, 105), "<no root>");
    // The same graph builds again once the set is gone, so the earlier failures left nothing
    // behind in the nodes.
    affine->set_resolved_types(nullptr);  // no set: images
    EXPECT_EQ(evaluate(out), "out(affine(s@7)@7)@7");
    EXPECT_EQ(live_ops(), ops);
    EXPECT_EQ(live_data(), data);
}

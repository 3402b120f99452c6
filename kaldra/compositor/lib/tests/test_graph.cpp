/*
 * Tests the node graph as a structure: adding, removing and wiring nodes, telling watchers,
 * walking up and down the wires, recording undoable steps and streaming. The graph owns its nodes
 * until remove_node() hands one back, and a connection is one object listed by the channels at
 * both of its ends, which many of the checks rest on. Walks downstream are checked by counting
 * calls of inputs_changed(), and failed reads by comparing the number of live nodes before and
 * after.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>
#include <set>

#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "CompositorTestSupport.h"
#include "NodeDisabledChange.h"
#include "QORClass.h"
#include "QORMessage.h"
#include "StreamRoundTrip.h"

using namespace testsupport;

namespace {
class CountingWatcher : public CNodeGraphWatcher {
public:
    using CNodeGraphWatcher::CNodeGraphWatcher;
    // Keeps the argument of each call, so a test can check both how often it was told and whether
    // the change reached the output.
    void frames_changed(bool reaches) override { frames.push_back(reaches); }
    void structure_changed() override {
        ++structure;
        // Leaves from inside the callback, while the graph is still telling its watchers, so the
        // graph's loop has to cope with its list changing under it.
        if (leave_on_structure) graph()->remove_watcher(this);
    }
    std::vector<bool> frames;
    int structure = 0;
    bool leave_on_structure = false;
};

// Names in list order; callers that do not care about the order put them into a set.
std::vector<std::string> labels(const QORLinkedList& list) {
    std::vector<std::string> out;
    ListWalker w(list);
    while (w.next() != nullptr) out.emplace_back(static_cast<CNode*>(w.current())->name().c_str());
    return out;
}

// s1 -> f -> m.0; s2 -> m.1 and s1 -> m.1; m is the output.
struct SmallGraph {
    // The order of these calls matters to the stream test: nodes come back as s1, s2, f, m, so
    // index 3 is m, and on channel 1 of m the wire from s2 precedes the one from s1.
    SmallGraph() {
        s1 = add<TestSource>(g, "s1");
        s2 = add<TestSource>(g, "s2");
        f = add<TestFilter>(g, "f");
        m = add<TestMix>(g, "m");
        wire(g, s1, f);
        wire(g, f, m, 0);
        wire(g, s2, m, 1);
        wire(g, s1, m, 1);
        g.set_output_node(m);
    }
    CNodeGraph g;
    TestSource* s1;
    TestSource* s2;
    TestFilter* f;
    TestMix* m;
};

// A step without effect, for tests that need something to commit but look only at the name of the
// step.
class DoneChange : public Change {
public:
    void apply() override {}
    void revert() override {}
};
}  // namespace

TEST(CNodeGraph, WatchersHearNodesAndConnections) {
    CNodeGraph g;
    g.stop_type_checking();
    CountingWatcher w(&g);
    auto* a = add<TestSource>(g, "a");
    auto* b = add<TestFilter>(g, "b");
    // One call for each node added.
    EXPECT_EQ(w.structure, 2);
    EXPECT_EQ(a->graph(), &g);
    EXPECT_TRUE(a->is_modified());
    wire(g, a, b);
    EXPECT_EQ(w.frames, (std::vector<bool>{false}));  // b leads to no output
    g.set_output_node(b);
    // Now that b is the output, a new wire into it reaches the output and the watcher is told
    // true.
    CNodeConnection* c = wire(g, add<TestSource>(g, "c"), b);
    EXPECT_EQ(w.frames.back(), true);
    // Only the wire from c goes; the one from a stays, so one connection is left.
    g.disconnect(c, true);
    EXPECT_EQ(b->input_channel(0)->connection_count(), 1);

    TestSource stranger;
    const int before = w.structure;
    // A node that is not in the graph gives null, yet the watchers are still told once that the
    // structure changed.
    EXPECT_EQ(g.remove_node(&stranger), nullptr);
    EXPECT_EQ(w.structure, before + 1);
    {
        CountingWatcher leaving(&g);
        leaving.leave_on_structure = true;
        g.structure_changed();
        // The watcher left during the first call and does not hear this one, so its count stays at
        // 1.
        g.structure_changed();
        EXPECT_EQ(leaving.structure, 1);
        leaving.detach();
    }
    EXPECT_EQ(g.node_by_serial(a->serial()), a);
    EXPECT_FALSE(g.contains_serial(stranger.serial()));
}

TEST(CNodeGraph, WatcherMayOutliveItsGraph) {
    auto g = std::make_unique<CNodeGraph>();
    CountingWatcher w(g.get());
    // The graph dies first and has to clear the pointer held by the watcher, whose destructor runs
    // later.
    g.reset();
    EXPECT_EQ(w.graph(), nullptr);
}

TEST(CNodeGraph, RemovedNodeLeavesItsConnections) {
    CNodeGraph g;
    g.stop_type_checking();
    auto* a = add<TestSource>(g, "a");
    auto* b = add<TestFilter>(g, "b");
    CNodeConnection* c = wire(g, a, b);
    // The caller owns the removed node from here on. Its input still lists the connection, so the
    // connection is deleted while b exists, which also clears the output of a, and b is deleted
    // last.
    EXPECT_EQ(g.remove_node(b), b);
    EXPECT_EQ(b->graph(), nullptr);
    EXPECT_EQ(b->input_channel(0)->connection(0), c);
    g.delete_connection(c);
    EXPECT_EQ(a->output_channel(0)->connection_count(), 0);
    delete b;
}

TEST(CNodeGraph, LoopTestsAndQueries) {
    CNodeGraph g;
    g.stop_type_checking();
    auto* a = add<TestSource>(g, "a");
    auto* b = add<TestFilter>(g, "b");
    auto* c = add<TestFilter>(g, "c");
    auto* d = add<TestMix>(g, "d");
    auto* e = add<TestFilter>(g, "e");
    add<TestFilter>(g, "loose");
    // The wires form a diamond: a feeds b and c, and these feed the two inputs of d. The nodes e
    // and loose have no wires.
    wire(g, a, b);
    wire(g, a, c);
    wire(g, b, d, 0);
    wire(g, c, d, 1);
    // Joining a node to itself is a loop. From d to e is fine because e leads nowhere, while d to
    // b would close the ring b, d, b.
    EXPECT_FALSE(g.connects_without_loop(b->output_channel(0), b->input_channel(0)));
    EXPECT_TRUE(g.connects_without_loop(d->output_channel(0), e->input_channel(0)));
    EXPECT_FALSE(g.connects_without_loop(d->output_channel(0), b->input_channel(0)));
    // The loop test must leave no path mark behind on the nodes.
    for (CNode* n : {static_cast<CNode*>(a), static_cast<CNode*>(d)}) EXPECT_EQ(n->flags() & kNodeOnPath, 0);

    g.set_output_node(d);
    EXPECT_TRUE(g.is_upstream_of_output(a));
    EXPECT_TRUE(g.is_upstream_of_output(d));
    EXPECT_FALSE(g.is_upstream_of_output(e));
    std::unique_ptr<QORLinkedList> feeding(g.nodes_feeding_output());
    const std::vector<std::string> fed = labels(*feeding);
    // Compared as sets because the order does not matter here; the count of 4 shows that a,
    // reached through both b and c, is listed once.
    EXPECT_EQ(std::set<std::string>(fed.begin(), fed.end()),
              (std::set<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(feeding->count(), 4);
    std::unique_ptr<QORLinkedList> sources(g.source_nodes());
    // A node counts as a source when nothing is wired into it, so the unconnected filters e and
    // loose belong here too.
    EXPECT_EQ(labels(*sources), (std::vector<std::string>{"a", "e", "loose"}));
    QORLinkedList some(false);
    some.append(b);
    some.append(d);
    std::unique_ptr<QORLinkedList> wires(g.connections_of(some));
    EXPECT_EQ(wires->count(), 3);  // a-b, b-d, c-d; b-d once

    g.frames_changed(true);  // incomplete marks: e, loose and b? every node not fully connected and below
    EXPECT_NE(e->flags() & kNodeIncomplete, 0);
    EXPECT_NE(d->flags() & kNodeIncomplete, 0);  // its output is not connected
    EXPECT_EQ(a->flags() & kNodeIncomplete, 0);
    EXPECT_TRUE(g.neither_is_joint(a->output_channel(0), b->input_channel(0)));

    // Channel positions follow the node: with d at 100, 100 its first input is hit at 95, 85 and
    // its output at 100, 115.
    d->set_position({100, 100});
    CNodeChannel* hit = g.channel_at({100 - 5, 100 - 15});
    EXPECT_EQ(hit, d->input_channel(0));
    EXPECT_EQ(g.channel_at({100, 100 + 15}), d->output_channel(0));
    EXPECT_EQ(g.channel_at({500, 500}), nullptr);
    // The shift moves the channels, not the point: the input at 95, 85 moved by -10 lies at 95,
    // 75, which is the point asked for.
    EXPECT_EQ(g.channel_at_shifted({100 - 5, 100 - 25}, {0, -10}), d->input_channel(0));
    EXPECT_FALSE(g.has_marked_channel());
    c->output_channel(0)->set_marked(true);
    EXPECT_TRUE(g.has_marked_channel());
}

TEST(CNodeGraph, InvalidateDownstreamStopsAtTheOutput) {
    struct Counting : public TestFilter {
        void inputs_changed() override { ++changes; }
        int changes = 0;
    };
    CNodeGraph g;
    g.stop_type_checking();
    auto* a = add<TestSource>(g, "a");
    auto* b = new Counting;
    b->create_channels();
    g.add_node(b);
    auto* c = new Counting;
    c->create_channels();
    g.add_node(c);
    wire(g, a, b);
    wire(g, b, c);
    g.set_output_node(b);
    // Wiring may already have counted some calls, so the counters start again from zero just
    // before the call under test.
    b->changes = c->changes = 0;
    g.invalidate_downstream(a);
    EXPECT_EQ(b->changes, 1);
    EXPECT_EQ(c->changes, 0);
}

namespace {
// Counts what reaches a node from upstream.
template <class Base>
struct Counted : public Base {
    void inputs_changed() override { ++changes; }
    int changes = 0;
};

// The number in the label is read back as the level by one of the tests, so labels need one letter
// followed by digits.
template <class T>
Counted<T>* add_counted(CNodeGraph& g, const std::string& label) {
    auto* n = new Counted<T>;
    n->label = label.c_str();
    n->create_channels();
    g.add_node(n);
    return n;
}

// Levels of diamonds: each joint feeds a left and a right filter that both
// feed the next joint, 2^levels paths from the source to the last joint.
// The wires are made from the last joint towards the source, so that each new wire has the
// whole ladder below it.
struct DiamondLadder {
    // Level k has joint k and two sides, kept at 2(k-1) and 2(k-1)+1: level 3 uses sides 4 and 5.
    // Joint 0 is the source, so there is one more joint than there are levels.
    explicit DiamondLadder(int levels) {
        g.stop_type_checking();
        joints.push_back(add_counted<TestSource>(g, "j0"));
        for (int k = 1; k <= levels; ++k) {
            const std::string n = std::to_string(k);
            sides.push_back(add_counted<TestFilter>(g, "l" + n));
            sides.push_back(add_counted<TestFilter>(g, "r" + n));
            joints.push_back(add_counted<TestMix>(g, "j" + n));
        }
        for (int k = levels; k >= 1; --k) {
            CNode* l = sides[2 * (k - 1)];
            CNode* r = sides[2 * (k - 1) + 1];
            wire(g, l, joints[k], 0);
            wire(g, r, joints[k], 1);
            wire(g, joints[k - 1], l);
            wire(g, joints[k - 1], r);
        }
    }
    std::vector<CNode*> all() const {
        std::vector<CNode*> out(joints.begin(), joints.end());
        out.insert(out.end(), sides.begin(), sides.end());
        return out;
    }
    // The counter lives in the derived template, so the concrete type has to be found first. The
    // last cast is unchecked and relies on the ladder holding nothing but these three kinds of
    // node.
    static int changes(CNode* n) {
        if (auto* c = dynamic_cast<Counted<TestSource>*>(n)) return c->changes;
        if (auto* c = dynamic_cast<Counted<TestFilter>*>(n)) return c->changes;
        return static_cast<Counted<TestMix>*>(n)->changes;
    }
    void reset() {
        for (CNode* n : all()) {
            if (auto* c = dynamic_cast<Counted<TestSource>*>(n)) c->changes = 0;
            if (auto* c = dynamic_cast<Counted<TestFilter>*>(n)) c->changes = 0;
            if (auto* c = dynamic_cast<Counted<TestMix>*>(n)) c->changes = 0;
        }
    }
    CNodeGraph g;
    std::vector<CNode*> joints;
    std::vector<CNode*> sides;
};
}  // namespace

TEST(CNodeGraph, InvalidationReachesEachDownstreamNodeOnce) {
    // Every node below the start is told once, however many paths lead to
    // it; nodes above it, and below the output, are not told.
    DiamondLadder ladder(6);
    ladder.g.set_output_node(ladder.joints[5]);
    ladder.reset();
    // Starts in the middle with the output one level before the end, so there are nodes on both
    // sides that must not be told.
    ladder.g.invalidate_downstream(ladder.joints[1]);
    for (CNode* n : ladder.all()) {
        const std::string label = n->name().c_str();
        const int level = std::stoi(label.substr(1));
        // The starting joint j1 is told as well, so joints count from level 1. The sides l1 and r1
        // lie above it, so sides count from level 2. Level 6 is beyond the output j5.
        const bool below = label[0] == 'j' ? level >= 1 && level <= 5 : level >= 2 && level <= 5;
        EXPECT_EQ(DiamondLadder::changes(n), below ? 1 : 0) << label;
    }
}

TEST(CNodeGraph, WiringADeepDiamondLadderFromTheOutputDownFinishes) {
    // 2^40 paths from the source to the last joint: a walk of every path
    // would never end.
    const auto start = std::chrono::steady_clock::now();
    DiamondLadder ladder(40);
    ladder.g.set_output_node(ladder.joints.back());
    ladder.reset();
    ladder.g.invalidate_downstream(ladder.joints[0]);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 1.0);
    for (CNode* n : ladder.all()) EXPECT_EQ(DiamondLadder::changes(n), 1) << n->name().c_str();
}

TEST(CNodeGraph, CommitsNamedAndUnnamedSteps) {
    ChangeManager manager(10);
    ChangeRecorder recorder(manager);
    CNodeGraph g;
    g.commit_changes(MessageText("ignored"));  // no recorder: nothing
    g.set_change_recorder(&recorder);
    struct Case {
        const char* message;
        const char* default_message;
        const char* expected;
    } cases[] = {{"", nullptr, ""}, {"", "Move", "Move"}, {"Connect", "Move", "Connect"}};
    // The message of the step wins, then the default, and without either the name is empty. The
    // row without a default comes first, before any has been set.
    for (const Case& c : cases) {
        if (c.default_message != nullptr) g.set_default_message(MessageText(c.default_message));
        g.add_change(new DoneChange);
        g.commit_changes(MessageText(c.message));
        QORMessage name(nullptr);
        // can_undo() puts the name of the step in place of %0, so the text ends up as exactly that
        // name.
        name.text = "%0";
        ASSERT_TRUE(manager.can_undo(&name)) << c.message;
        EXPECT_EQ(name.text, c.expected) << c.message;
    }
}

TEST(NodeRefList, RemembersNodesBySerial) {
    CNodeGraph g;
    auto* a = add<TestSource>(g, "a");
    auto* b = add<TestSource>(g, "b");
    NodeRefList list;
    // An empty list does not count as complete.
    EXPECT_FALSE(list.all_present());
    list.start(a);
    list.add(b, 3);
    EXPECT_TRUE(list.all_present());
    NodeRefList other;
    other.start(a);
    EXPECT_FALSE(list.same_as(&other));
    other.add(b, 3);
    EXPECT_TRUE(list.same_as(&other));
    EXPECT_FALSE(list.same_as(nullptr));
    // The node is really deleted here, so the list can find out that b is gone only by asking for
    // its serial, not by following a pointer.
    delete g.remove_node(b);
    EXPECT_FALSE(list.all_present());
}

TEST(CNodeGraph, RoundTripsWithOneConnectionPerWire) {
    SmallGraph small;
    for (bool binary : {false, true}) {
        const std::string bytes = roundtrip::write_object(binary, &small.g);
        auto back = roundtrip::read_object<CNodeGraph>(bytes);
        ASSERT_NE(back.object, nullptr) << binary;
        EXPECT_EQ(back.error, 0);
        CNodeGraph& g = *back.object;
        EXPECT_EQ(labels(g.nodes()), (std::vector<std::string>{"s1", "s2", "f", "m"}));
        ASSERT_NE(g.output_node(), nullptr);
        EXPECT_EQ(g.output_node()->name(), "m");
        // A set of addresses: a wire read in as two objects, one for each end, would fail the
        // index check below, and four distinct entries match the four wires made.
        std::set<const QORObject*> wires;
        ListWalker w(g.nodes());
        while (w.next() != nullptr) {
            auto* n = static_cast<CNode*>(w.current());
            EXPECT_EQ(n->graph(), &g);
            EXPECT_FALSE(n->is_modified());
            QORLinkedList in(false);
            n->input_connections(in);
            ListWalker cw(in);
            while (cw.next() != nullptr) {
                auto* c = static_cast<CNodeConnection*>(cw.current());
                EXPECT_EQ(c->target()->node(), n);
                EXPECT_GE(c->source()->index_of_connection(c), 0);  // the same object at both ends
                wires.insert(c);
            }
        }
        EXPECT_EQ(wires.size(), 4u);
        auto* m = static_cast<CNode*>(g.nodes().at(3));
        EXPECT_EQ(m->input_channel(1)->connection_count(), 2);
        EXPECT_EQ(m->input_channel(1)->connection(0)->source()->node()->name(), "s2");
    }
}

TEST(CNodeGraph, BadStreamsGiveAnErrorAndNoGraph) {
    struct Case {
        const char* what;
        std::function<std::string(bool)> bytes;
    };
    SmallGraph small;
    const int nodes_before = live_nodes();
    // Replaces every occurrence, in both stream forms. The two names used below have the same
    // length, so any lengths stored in the binary form still fit.
    auto mangled = [&](bool binary, const char* from, const char* to) {
        std::string b = roundtrip::write_object(binary, &small.g);
        for (size_t at = b.find(from); at != std::string::npos; at = b.find(from, at + 1)) b.replace(at, strlen(from), to);
        return b;
    };
    // The wire into f stays listed by its source while f is not in the graph.
    auto without_node = [&](bool binary) {
        CNodeGraph g;
        auto* a = add<TestSource>(g, "a");
        auto* b = add<TestFilter>(g, "b");
        wire(g, a, b);
        g.remove_node(b);
        std::string bytes = roundtrip::write_object(binary, &g);
        // The node goes back once the bytes are written, so that the graph owns it again and frees
        // it at the end.
        g.add_node(b);
        return bytes;
    };
    // The wire is listed by its source only.
    auto one_end = [&](bool binary) {
        CNodeGraph g;
        auto* a = add<TestSource>(g, "a");
        auto* b = add<TestFilter>(g, "b");
        CNodeConnection* c = wire(g, a, b);
        b->input_channel(0)->remove_connection(c);
        std::string bytes = roundtrip::write_object(binary, &g);
        // Restores the second end before the graph is destroyed; only the stream is meant to be
        // damaged.
        b->input_channel(0)->add_connection(c);
        return bytes;
    };
    Case cases[] = {
        {"unknown node class", [&](bool binary) { return mangled(binary, "TestFilter", "TestFiltez"); }},
        {"dangling connection", without_node},
        {"connection at one end", one_end},
    };
    for (const Case& c : cases) {
        for (bool binary : {false, true}) {
            auto back = roundtrip::read_object<CNodeGraph>(c.bytes(binary));
            EXPECT_EQ(back.object, nullptr) << c.what << " " << binary;
            EXPECT_NE(back.error, 0) << c.what << " " << binary;
            // Nodes already read when the error turns up must be released again. The graphs built
            // by the lambdas are gone by now, so what is left are the nodes of small.
            EXPECT_EQ(live_nodes(), nodes_before) << c.what;
        }
    }
    // Every truncation fails cleanly or reads the whole graph.
    for (bool binary : {false, true}) {
        const std::string whole = roundtrip::write_object(binary, &small.g);
        // Tries each proper prefix, from no bytes at all to one byte short of the whole.
        for (size_t n = 0; n < whole.size(); ++n) {
            auto back = roundtrip::read_object<CNodeGraph>(whole.substr(0, n));
            if (back.object == nullptr) {
                EXPECT_NE(back.error, 0) << n;
            }
            // A graph that was read successfully holds live nodes, so it has to go before they are
            // counted.
            back.object.reset();
            EXPECT_EQ(live_nodes(), nodes_before) << binary << " " << n;
        }
    }
}

TEST(CNodeGraph, ReadsTheOldHeader) {
    constexpr int kSentinel = 4242;
    const std::string bytes = roundtrip::write(
        false,
        [](QOROStream& o) {
            RecordOf rec(CNodeGraph::descriptor(), [](QOROStream& s) {
                s << 7 << static_cast<const QORObject*>(nullptr) << static_cast<const QORObject*>(nullptr)
                  << static_cast<const QORObject*>(nullptr);
                s.store(Vector2(1, 2));
                s << static_cast<const QORObject*>(nullptr) << static_cast<const QORObject*>(nullptr);
            });
            // The sentinel follows the record directly. Reading it back intact shows that the old
            // header was consumed to its end and not beyond.
            o << &rec << kSentinel;
        },
        91);
    roundtrip::Reading r(bytes);
    std::unique_ptr<QORObject> ob(r.in.read_object(CNodeGraph::descriptor()));
    int next = 0;
    r.in >> next;
    auto* g = dynamic_cast<CNodeGraph*>(ob.get());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(r.in.error(), 0);
    EXPECT_EQ(next, kSentinel);
    EXPECT_TRUE(g->nodes().is_empty());
    EXPECT_TRUE(g->type_checking());
}

// The first toggle gives every node the flag; undo gives each node its own
// flag back, redo the new one, and each step marks what lies downstream stale.
TEST(NodeDisabledChange, UndoGivesEachNodeItsOwnFlagBack) {
    struct Counting : public TestFilter {
        void inputs_changed() override { ++changes; }
        int changes = 0;
    };
    ChangeManager manager(10);
    ChangeRecorder recorder(manager);
    CNodeGraph g;
    g.stop_type_checking();
    g.set_change_recorder(&recorder);
    auto* a = add<TestSource>(g, "a");
    auto* b = add<TestSource>(g, "b");
    auto* down = new Counting;
    down->create_channels();
    g.add_node(down);
    wire(g, a, down);
    // The two nodes start with different flags, so an undo that gave both the same value would be
    // noticed.
    b->set_disabled(true);
    down->changes = 0;

    auto* change = new NodeDisabledChange({a, b}, true);
    // The change is carried out by hand before it is recorded. The count of 1 afterwards shows
    // that adding and committing it does not carry it out a second time.
    change->toggle();
    g.add_change(change);
    g.commit_changes(MessageText("Disable"));
    EXPECT_TRUE(a->disabled());
    EXPECT_TRUE(b->disabled());
    // One call, coming from a; b is not wired to down. Undo and redo each have to mark it stale
    // again, and undo brings the count to 2.
    EXPECT_EQ(down->changes, 1);
    manager.undo();
    EXPECT_FALSE(a->disabled());
    EXPECT_TRUE(b->disabled());
    EXPECT_EQ(down->changes, 2);
    manager.redo();
    EXPECT_TRUE(a->disabled());
    EXPECT_TRUE(b->disabled());
    EXPECT_FALSE(down->disabled());
    g.set_change_recorder(nullptr);
}

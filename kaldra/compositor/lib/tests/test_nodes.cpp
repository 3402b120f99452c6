/*
 * Pins down what nodes share through CNode: default sizes, copying, channel counts, upstream
 * walks, geometry, grouping, type-check participants and the reading of stream records. A node
 * built with make belongs to the test, while one built with add goes into a CNodeGraph, which then
 * owns it and through which it is wired. Tests that wire nodes just for their shape stop the
 * graph's type checking first. The stream tests make their bytes first, by hand or from live
 * nodes, then read them back and compare state, error code and the number of live nodes.
 */
#include <gtest/gtest.h>

#include <memory>

#include "CNodeChannel.h"
#include "CompositorTestSupport.h"
#include "DAGPass.h"
#include "QORClass.h"
#include "TypeCheck.h"
#include "StreamRoundTrip.h"

using namespace testsupport;

namespace {
// The walker starts before the first entry, so next() has to succeed before current() is used. The
// cast is unchecked: pass lists of nodes only. The list's order is kept, which lets callers
// compare the order of a walk as well as its members.
std::vector<std::string> labels(const QORLinkedList& list) {
    std::vector<std::string> out;
    ListWalker w(list);
    while (w.next() != nullptr) out.emplace_back(static_cast<CNode*>(w.current())->name().c_str());
    return out;
}
}  // namespace

TEST(CNode, DefaultsSerialsAndCopies) {
    // Made directly before b, with no other node in between, because the test expects the two
    // serials to be consecutive.
    TestMix* a = make<TestMix>("a");
    std::unique_ptr<CNode> hold_a(a);
    TestMix b;
    EXPECT_EQ(b.serial(), a->serial() + 1);
    EXPECT_FALSE(b.disabled());
    EXPECT_DOUBLE_EQ(b.get_height(), 25.0);
    EXPECT_DOUBLE_EQ(b.get_width(), 24.0);
    EXPECT_EQ(b.input_count(), 0);  // no sets until create_channels
    EXPECT_DOUBLE_EQ(b.channel_pitch(), 25.0);
    EXPECT_DOUBLE_EQ(b.stub_length(), 8.0);
    EXPECT_TRUE(b.default_true_query());
    EXPECT_EQ(b.kind_code(), 0);
    EXPECT_TRUE(b.description().is_empty());

    CNodeGraph g;
    TestSource* s = add<TestSource>(g, "s");
    g.add_node(a);
    // The graph owns the node from here on. Without the release, both hold_a and the graph would
    // delete it.
    hold_a.release();
    wire(g, s, a);
    a->set_disabled(true);
    a->set_position({5, 6});
    // Copied while wired, disabled and placed, to separate what travels from what stays. The copy
    // has channels of its own, without connections, and belongs to no graph; the disabled state
    // and the position come along.
    TestMix copy(*a);
    EXPECT_EQ(copy.input_count(), 2);
    EXPECT_EQ(copy.output_count(), 1);
    EXPECT_EQ(copy.input_channel(0)->connection_count(), 0);
    EXPECT_EQ(copy.graph(), nullptr);
    EXPECT_TRUE(copy.disabled());
    EXPECT_DOUBLE_EQ(copy.position().x, 5);
    // Greater, not plus one, since b and s took serials after a.
    EXPECT_GT(copy.serial(), a->serial());
}

TEST(CNode, ReportedChannelCounts) {
    std::unique_ptr<TestMix> n(make<TestMix>("n"));
    n->set_inputs_hidden(true);
    EXPECT_EQ(n->input_count(), 0);
    // Hiding changes the reported count, not the channel set. Code that needs the real channels
    // has to ask the set, which still holds 2.
    EXPECT_EQ(n->inputs()->count(), 2);
    n->set_outputs_shown(false);
    EXPECT_EQ(n->output_count(), 0);
    EXPECT_FALSE(n->set_inputs(nullptr));
}

TEST(CNode, AcceptsSecondConnectionByDataType) {
    CNodeGraph g;
    g.stop_type_checking();
    auto* image = add<TestFilter>(g, "image");
    auto* drawing = add<TestDrawInput>(g, "drawing");
    EXPECT_TRUE(image->accepts_input_connection(0));
    EXPECT_FALSE(image->accepts_input_connection(1));
    wire(g, add<TestSource>(g, "s"), image);
    wire(g, add<TestDrawSource>(g, "d"), drawing);
    // Both inputs now hold one wire. The image input takes another and the drawing input does not,
    // so being occupied does not by itself make an input full.
    EXPECT_TRUE(image->accepts_input_connection(0));
    EXPECT_FALSE(drawing->accepts_input_connection(0));
}

TEST(CNode, UpstreamNodesAndSourceNames) {
    CNodeGraph g;
    g.stop_type_checking();
    auto* a = add<TestSource>(g, "a");
    auto* b = add<TestFilter>(g, "b");
    auto* c = add<TestFilter>(g, "c");
    wire(g, a, b);
    wire(g, b, c);
    // The caller owns the returned list. For a to b to c the walk from c gives the nearest node
    // first: b, then a.
    std::unique_ptr<QORLinkedList> up(c->upstream_nodes(true, true));
    EXPECT_EQ(labels(*up), (std::vector<std::string>{"b", "a"}));

    auto* m = add<TestMix>(g, "m");
    wire(g, a, m, 0);
    wire(g, a, m, 1);
    // Node a feeds both inputs of m, yet the walk lists it once. The direct list and source_names
    // below work per connection and repeat it.
    up.reset(m->upstream_nodes(true, true));
    EXPECT_EQ(labels(*up), (std::vector<std::string>{"a"}));
    std::unique_ptr<QORLinkedList> direct(m->upstream_direct());
    EXPECT_EQ(direct->count(), 2);  // one entry per connection
    EXPECT_EQ(m->source_names(), "a, a");

    b->set_inputs_hidden(true);
    // With b's inputs hidden and the second argument false, the walk still lists b but does not go
    // on to a.
    up.reset(c->upstream_nodes(true, false));
    EXPECT_EQ(labels(*up), (std::vector<std::string>{"b"}));
    // Shown again first, so that the next results depend on the group state alone.
    b->set_inputs_hidden(false);
    b->set_in_group(true);
    // With the first argument false, the grouped b is left out and a behind it is not reached
    // either. source_names, in contrast, looks through b and names a.
    up.reset(c->upstream_nodes(false, true));
    EXPECT_TRUE(up->is_empty());
    EXPECT_EQ(c->source_names(), "a");
}

TEST(CNode, BoxAndChannelGeometry) {
    std::unique_ptr<TestMix> n(make<TestMix>("n"));
    const QORRectangle& in0 = n->input_channel(0)->rect();
    const QORRectangle& in1 = n->input_channel(1)->rect();
    const QORRectangle& out = n->output_channel(0)->rect();
    // The height of 25 runs along x and the width of 24 along y. Two inputs share the 25 from
    // -12.5 to 12.5 and meet at 0. Half the width puts the box edge at -12, and the stub of 8
    // takes the inputs down to -20; the output mirrors this from 12 to 20.
    EXPECT_DOUBLE_EQ(in0.min_x(), -12.5);
    EXPECT_DOUBLE_EQ(in0.max_x(), 0.0);
    EXPECT_DOUBLE_EQ(in1.max_x(), 12.5);
    EXPECT_DOUBLE_EQ(in0.min_y(), -20.0);
    EXPECT_DOUBLE_EQ(in0.max_y(), -12.0);
    EXPECT_DOUBLE_EQ(out.min_y(), 12.0);
    EXPECT_DOUBLE_EQ(out.max_y(), 20.0);
    EXPECT_DOUBLE_EQ(out.min_x(), -12.5);

    QORRectangle box = n->box_rect();
    EXPECT_DOUBLE_EQ(box.min_x(), -12.5);
    EXPECT_DOUBLE_EQ(box.max_y(), 12.0);
    // The box stops at the node's body, while the bounds add the stubs. A source has no input
    // stub, so its bounds start at the body's edge, -12.
    QORRectangle bounds = n->bounds_rect();
    EXPECT_DOUBLE_EQ(bounds.min_y(), -20.0);
    EXPECT_DOUBLE_EQ(bounds.max_y(), 20.0);
    std::unique_ptr<TestSource> s(make<TestSource>("s"));
    EXPECT_DOUBLE_EQ(s->bounds_rect().min_y(), -12.0);

    n->set_position({100, 0});
    // The point is in graph coordinates. With the node at x 100 the inputs span 87.5 to 100 and
    // 100 to 112.5, so 105 falls in the second. Points beyond either end, such as 80 and 150, go
    // to the nearest input.
    EXPECT_EQ(n->input_index_at({80, 0}), 0);
    EXPECT_EQ(n->input_index_at({105, 0}), 1);
    EXPECT_EQ(n->input_index_at({150, 0}), 1);

    n->set_width(30);
    // The width reads back 2 larger than it was set, but the channels are placed from the 30
    // itself: half of it is 15, and the stub of 8 leads to -23.
    EXPECT_DOUBLE_EQ(n->get_width(), 32.0);
    EXPECT_DOUBLE_EQ(n->input_channel(0)->rect().max_y(), -15.0);
    EXPECT_DOUBLE_EQ(n->input_channel(0)->rect().min_y(), -23.0);
    EXPECT_DOUBLE_EQ(n->input_channel(0)->rect().min_x(), -12.5);  // keeps its x range
    n->update_height(10);
    // Both results fit 2 added to the larger of the given value and 25: 10 gives 27 and 40 gives
    // 42.
    EXPECT_DOUBLE_EQ(n->get_height(), 27.0);
    n->update_height(40);
    EXPECT_DOUBLE_EQ(n->get_height(), 42.0);
}

TEST(CNode, GroupPositionAndModifiedNotice) {
    CNodeGraph g;
    g.stop_type_checking();
    auto* group = add<TestSource>(g, "group");
    auto* a = add<TestSource>(g, "a");
    auto* out = add<TestFilter>(g, "out");
    auto* loose = add<TestSource>(g, "loose");
    // Decides the notices below: a feeds this output node, loose feeds nothing.
    g.set_output_node(out);
    wire(g, a, out);
    group->set_position({10, 20});
    a->set_position({15, 25});
    a->set_group_node(group);
    a->set_in_group(true);
    // Inside the group a position reads relative to the group node: 15 - 10 = 5. Leaving the group
    // gives the graph position back, y 25.
    EXPECT_DOUBLE_EQ(a->position().x, 5);
    a->set_in_group(false);
    EXPECT_DOUBLE_EQ(a->position().y, 25);

    EXPECT_TRUE(a->set_modified(true, true));
    EXPECT_EQ(g.last_changed_node(), a);
    // The node is marked as modified all the same, but the answer is false and the graph goes on
    // naming a as the last changed node.
    EXPECT_FALSE(loose->set_modified(true, true));
    EXPECT_EQ(g.last_changed_node(), a);
    EXPECT_TRUE(loose->is_modified());
    EXPECT_FALSE(a->set_modified(false, false));
    EXPECT_FALSE(a->is_modified());
}

TEST(CNode, TypeParticipantByKind) {
    std::unique_ptr<CNode> ordinary(make<TestFilter>("o"));
    std::unique_ptr<CNode> follows(make<TestAffine>("f"));
    std::unique_ptr<CNode> structural(make<TestStructural>("s"));
    std::unique_ptr<DAGOpParticipant> p(ordinary->type_participant(QORString("type_checker")));
    EXPECT_NE(dynamic_cast<TypeCheckOrdinaryParticipant*>(p.get()), nullptr);
    p.reset(structural->type_participant(QORString("type_checker")));
    auto* s = dynamic_cast<TypeCheckPassThroughParticipant*>(p.get());
    ASSERT_NE(s, nullptr);
    // Structural and affine nodes share one participant class. The restriction tells them apart:
    // an affine node passes on just the types it has operations for.
    EXPECT_FALSE(s->restricts());
    p.reset(follows->type_participant(QORString("type_checker")));
    auto* f = dynamic_cast<TypeCheckPassThroughParticipant*>(p.get());
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->restricts());
    p.reset(ordinary->type_participant(QORString("layout")));
    EXPECT_EQ(p, nullptr);
    // The cast picks the overload for a general object key. A key that is not a string gets no
    // participant.
    EXPECT_EQ(ordinary->type_participant(static_cast<const QORObject*>(ordinary.get())), nullptr);
}

TEST(CNode, MarkedAndFlaggedChannels) {
    std::unique_ptr<TestFilter> n(make<TestFilter>("n"));
    EXPECT_FALSE(n->has_marked_channel());
    EXPECT_FALSE(n->has_flagged_channel());
    n->output_channel(0)->set_marked(true);
    EXPECT_TRUE(n->has_marked_channel());
    n->set_outputs_shown(false);
    // A mark on a hidden output does not count, although the channel itself is still marked.
    EXPECT_FALSE(n->has_marked_channel());
    n->input_channel(0)->set_flagged(true);
    EXPECT_TRUE(n->has_flagged_channel());
}

namespace {
// A TestSource record in the layout of an old stream version.
std::string node_stream(int version, int flags, int disabled, bool with_tag) {
    return roundtrip::write(
        false,
        [=](QOROStream& o) {
            // The fields are written by hand under TestSource's descriptor, so reading builds a
            // real TestSource. Their order and the version conditions have to match what the node
            // reads, or every later field shifts.
            RecordOf rec(TestSource::descriptor(), [=](QOROStream& s) {
                if (version > 145) s << 30.0;
                if (version > 155) s << flags;
                s << disabled;
                if (version < 92) s << static_cast<const QORObject*>(nullptr);
                s << static_cast<const QORObject*>(nullptr) << static_cast<const QORObject*>(nullptr);
                s.store(Vector2(3, 4));
                // The leading 1 is the group state, which is why the test expects in_group just
                // for versions above 101.
                if (version > 101) s << 1 << 0 << static_cast<const QORObject*>(nullptr);
                if (version >= 144) s << static_cast<const QORObject*>(nullptr);
                if (with_tag) s << 2.5;
                store_string(s, "old");
            });
            o << &rec;
        },
        version);
}
}  // namespace

TEST(CNode, ReadsEveryStreamVersion) {
    // The fields version, flags, disabled and tags_present shape the record that is written; the
    // others are what has to come back. A height of -1.0 marks a record that stored none.
    struct Case {
        int version;
        int flags;
        int disabled;
        bool tags_present;
        double height;
        int flags_read;
        bool disabled_read;
        double tag;
    } cases[] = {
        {156, 0xFF, 1, true, 30.0, 0x1E, true, 2.5},   // selection, 0x20, 0x40 and modified go
        {150, 0xFF, 0, true, 30.0, 0, false, 2.5},     // no flags before 156
        {140, 0, 1, true, -1.0, 0, true, 2.5},         // no height before 146
        {130, 0, 1, true, -1.0, 0, false, 2.5},        // disabled only from 136; tag when tags are present
        {130, 0, 0, false, -1.0, 0, false, 0.0},       // a scene without tags
        {91, 0, 0, true, -1.0, 0, false, 2.5},         // the old graph reference
    };
    for (const Case& c : cases) {
        set_drawing_window_tags_present(c.tags_present);
        // Has to agree with the switch set above: the reader would otherwise take the name for the
        // tag or the tag for the name. Version 140 stores the tag either way, version 130 just
        // when tags are present.
        const bool tag_stored = c.version > 138 || c.tags_present;
        auto back = roundtrip::read_object<TestSource>(node_stream(c.version, c.flags, c.disabled, tag_stored));
        // The switch outlives this test, so it is put back before the first assertion that could
        // leave the function.
        set_drawing_window_tags_present(true);
        ASSERT_NE(back.object, nullptr) << c.version;
        EXPECT_EQ(back.error, 0) << c.version;
        const TestSource& n = *back.object;
        EXPECT_DOUBLE_EQ(n.get_height(), c.height) << c.version;
        EXPECT_DOUBLE_EQ(n.get_width(), 24.0);
        EXPECT_EQ(n.flags(), c.flags_read) << c.version;
        EXPECT_EQ(n.disabled(), c.disabled_read) << c.version;
        EXPECT_DOUBLE_EQ(n.position().x, 3.0);
        EXPECT_EQ(n.in_group(), c.version > 101);
        EXPECT_EQ(n.get_outer_node(), nullptr);
        EXPECT_DOUBLE_EQ(n.drawing_window_tag(), c.tag) << c.version;
        EXPECT_EQ(n.name(), "old") << c.version;
        EXPECT_TRUE(n.outputs_shown());
    }
}

// A node read alone (a clipboard or drag payload, say) has no graph to hold
// the nodes and wires its record brings: one that names another node as its
// group or outer node, or holds a wire, gives an error and leaves nothing
// behind; one whose group is itself reads.
TEST(CNode, NodeReadAloneKeepsNoForeignParts) {
    struct Case {
        const char* what;
        std::function<std::string(bool)> bytes;
        bool reads;
    };
    // The group node is written along with the node that names it, so reading the record makes a
    // second, foreign node.
    auto grouped = [](bool binary) {
        TestSource a, g;
        a.set_group_node(&g);
        return roundtrip::write_object(binary, &a);
    };
    auto outer = [](bool binary) {
        TestSource a, o;
        a.set_outer_node(&o);
        return roundtrip::write_object(binary, &a);
    };
    // Writing b brings its input wire and, through that, node a.
    auto wired = [](bool binary) {
        CNodeGraph g;
        auto* a = add<TestSource>(g, "a");
        auto* b = add<TestFilter>(g, "b");
        wire(g, a, b);
        return roundtrip::write_object(binary, b);
    };
    auto own_group = [](bool binary) {
        TestSource a;
        a.set_group_node(&a);
        return roundtrip::write_object(binary, &a);
    };
    const Case cases[] = {
        {"fresh group node", grouped, false},
        {"fresh outer node", outer, false},
        {"wired input", wired, false},
        {"itself as its group", own_group, true},
    };
    for (const Case& c : cases) {
        for (bool binary : {false, true}) {
            const std::string bytes = c.bytes(binary);
            // Counted once the bytes exist, when the nodes they were made from are already gone.
            const int nodes_before = live_nodes();
            {
                // The inner block destroys what was read before the nodes are counted again, so
                // any surplus is a node left behind by a failed read.
                auto back = roundtrip::read_object<CNode>(bytes);
                EXPECT_EQ(back.object != nullptr, c.reads) << c.what << " " << binary;
                EXPECT_EQ(back.error != 0, !c.reads) << c.what << " " << binary;
                if (back.object) {
                    // The reference resolves to the object just read, not to another copy of it.
                    EXPECT_EQ(back.object->get_group_node(), back.object.get());
                }
            }
            EXPECT_EQ(live_nodes(), nodes_before) << c.what << " " << binary;
        }
    }
}

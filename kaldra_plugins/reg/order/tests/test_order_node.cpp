/*
 * Tests the order node from its descriptor down to the op that applies its ordering. Most tests
 * wire labelled sources into an OrderScene, edit the ordering of a key cell and read the result
 * back through the track, the node's names or an evaluation. Orderings list input indexes by
 * position, so {2, 0, 1} over A, B, C reads C, A, B. Connecting and disconnecting change the names
 * and remap the orderings that keys hold, while a frame without a key reads as the identity.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CNodeOrder.h"
#include "Column.h"
#include "IntBuffer.h"
#include "ClassManager.h"
#include "OrderColumn.h"
#include "OrderPlugin.h"
#include "OrderTestSupport.h"
#include "QORMessage.h"
#include "BuiltinPluginProvider.h"
#include "StreamRoundTrip.h"

namespace {

using ordertest::entries;
using ordertest::names_of;
using ordertest::ordering_of;
using ordertest::OrderScene;

TEST(OrderNode, DescriptorAndTrack) {
    CNodeDescriptor* d = CNodeOrder::node_descriptor();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->menu_name(), QORString("Order"));
    EXPECT_EQ(d->base_name(), QORString("DWNode"));
    EXPECT_EQ(d->category(), 0);
    EXPECT_EQ(d->input_count(), 1);
    EXPECT_EQ(d->output_count(), 1);
    // Looking the class up by name must give the very same descriptor object, not an equal one.
    EXPECT_EQ(ClassManager::instance()->inq_descriptor("CNodeOrder"), d);
    OrderScene s;
    ASSERT_NE(s.track(), nullptr);
    EXPECT_EQ(QORString(*s.track()->name()), QORString("Order"));
    EXPECT_EQ(s.track()->type_code(), 2002);
    EXPECT_EQ(s.key_at(3)->type_code(), 2002);
    EXPECT_EQ(s.node->names().size, 0);
    EXPECT_TRUE(s.node->is_structural()) << "its type follows its inputs";
}

TEST(OrderNode, ConnectionsNameTheInputsAndRemapTheKeys) {
    OrderScene s;
    s.wire(s.source("A"));
    s.wire(s.source("B"));
    s.wire(s.source("C"));
    EXPECT_EQ(names_of(s.node->names()), (std::vector<std::string>{"A", "B", "C"}));
    OrderKeyCell* key = s.key_at(5);
    // Reads C, A, B by name.
    key->set_ordering_with_undo(ordering_of({2, 0, 1}));
    EXPECT_EQ(entries(s.track()->ordering_at(5)), (std::vector<int>{2, 0, 1}));

    // A goes, then D and A come: each edit remaps once, so A comes back last.
    CNodeConnection* a = s.node->input_channel(0)->connection(0);
    s.graph.disconnect(a, true);
    // Without A the inputs are B = 0 and C = 1, so C, A, B shrinks to C, B, which is {1, 0}.
    EXPECT_EQ(entries(s.track()->ordering_at(5)), (std::vector<int>{1, 0}));
    s.wire(s.source("D"));
    s.wire(s.source("A"));
    EXPECT_EQ(names_of(s.node->names()), (std::vector<std::string>{"B", "C", "D", "A"}));
    // New inputs join at the end of the ordering: D is input 2 and the returning A is input 3,
    // while C and B keep their places in front.
    EXPECT_EQ(entries(s.track()->ordering_at(5)), (std::vector<int>{1, 0, 2, 3}));
    EXPECT_EQ(entries(s.track()->ordering_at(2)), (std::vector<int>{0, 1, 2, 3})) << "no key: the identity";

    // Every connection gone: every ordering empty.
    while (s.node->input_channel(0)->connection_count() > 0)
        s.graph.disconnect(s.node->input_channel(0)->connection(0), true);
    EXPECT_EQ(s.node->names().size, 0);
    // The key itself survives; only its entries are gone.
    EXPECT_EQ(key->order_data()->entry_count(), 0);
}

// The filter has a single connection on its input, so the name is taken from the source behind it,
// and its own label does not show.
TEST(OrderNode, InputNamesFollowSingleConnectionsUpstream) {
    OrderScene s;
    auto* filter = new testsupport::TestFilter();
    filter->label = QORString("filter");
    filter->create_channels();
    s.graph.add_node(filter);
    s.graph.connect(s.source("level")->output_channel(0), filter->input_channel(0), true);
    s.wire(filter);
    EXPECT_EQ(names_of(s.node->names()), (std::vector<std::string>{"level"}));
    EXPECT_EQ(order_input_name(nullptr), QORString("(no node?)"));
}

TEST(OrderNode, MovesFileOneUndoStepEach) {
    OrderScene s;
    for (const char* n : {"A", "B", "C"}) s.wire(s.source(n));
    // Wiring may have filed steps of its own; clearing leaves just the moves below to be undone.
    s.manager.clear();
    OrderCellData* data = s.key_at(1)->order_data();
    // The rows build on one another, each starting from the ordering the row before it left. The
    // key starts as the identity, so the first row takes entry 2 from position 2 to 1 and gives
    // {0, 2, 1}. The result is the entry's new position, or -1 for an unknown move.
    const struct {
        int position, how, result;
        std::vector<int> after;
    } rows[] = {
            {2, 0, 1, {0, 2, 1}},   // up
            {1, 1, 2, {0, 1, 2}},   // down
            {2, 2, 0, {2, 0, 1}},   // top
            {0, 3, 2, {0, 1, 2}},   // bottom
            {0, 0, 0, {0, 1, 2}},   // up from the top: refused, still one step
            {1, 9, -1, {0, 1, 2}},  // no such move
    };
    int steps = 0;
    for (const auto& r : rows) {
        EXPECT_EQ(data->move_entry(r.position, r.how), r.result) << r.position << " " << r.how;
        EXPECT_EQ(entries(data->ordering()), r.after) << r.position << " " << r.how;
        // A refused move up returns its own position, 0, and counts as a step; only the unknown
        // move is left out.
        if (r.result != -1) ++steps;
    }
    QORMessage name(nullptr);
    // The bare placeholder is replaced by the name of the step on top of the undo stack, which is
    // then compared with the message text.
    name.text = "%0";
    ASSERT_TRUE(s.manager.can_undo(&name));
    EXPECT_EQ(QORString(name.text), QORString(QORMessage("xsheet/UndoOrderChange").text));
    // A message key that was not found would show up as this marker.
    EXPECT_EQ(std::string(name.text.c_str()).find("[Unknown:"), std::string::npos);
    EXPECT_EQ(steps, 5);
    // The first undo takes back the refused move, which changed nothing, and the second takes back
    // the move to the bottom.
    for (int i = 0; i < 2; ++i) s.manager.undo();
    EXPECT_EQ(entries(data->ordering()), (std::vector<int>{2, 0, 1})) << "back to after the top move";
    EXPECT_EQ(QORString(data->name_at(0)), QORString("C"));
    // A position past the end gives an empty name.
    EXPECT_EQ(QORString(data->name_at(7)), QORString(""));
}

TEST(OrderNode, OpOrdersTheConnectionsFromTheTrack) {
    OrderScene s;
    for (const char* n : {"s1", "s2", "s3"}) s.wire(s.source(n));
    s.key_at(5)->set_ordering_with_undo(ordering_of({2, 0, 1}));
    CNodeEvaluation e(100, s.node, 0);
    auto* result = dynamic_cast<testsupport::TestDataBase*>(e.result_data());
    ASSERT_NE(result, nullptr);
    OpInput* in = e.root()->input(0);
    ASSERT_NE(in, nullptr);
    // The frame is set on the result before prepare(), which is when the op reads the track for
    // that frame.
    result->request_frame = 5;
    e.prepare();
    ASSERT_NE(in->order(), nullptr);
    EXPECT_EQ(in->order()->length, 3u);
    // The first place goes to connection 2, as the key at frame 5 says.
    EXPECT_EQ(in->order()->at(0), 2);
    result->request_frame = 2;
    e.prepare();
    ASSERT_NE(in->order(), nullptr);
    EXPECT_EQ(in->order()->at(0), 0) << "the identity where no key is";
}

// The op keeps the track's ordering over the frames it holds for: every kind
// of edit made between two frames of one evaluation, at frames the ordering
// kept would still cover, shows at the next frame.
TEST(OrderNode, OpFollowsEveryEditBetweenFrames) {
    // Both differ from the identity and from each other, so a stale ordering, a missing key and a
    // new key can all be told apart.
    const QOROrdering x = ordering_of({2, 0, 1});
    const QOROrdering y = ordering_of({1, 2, 0});
    // Made ahead of the first frame, so that only the edit itself is between.
    struct Fixture {
        OrderScene& s;
        OrderKeyCell* held;                           // at frame 1, ordering x
        std::unique_ptr<OrderKeyCell> spare;          // at frame 5, ordering y, in no list
        std::unique_ptr<OrderCellData> data;          // ordering y, in no cell
        std::unique_ptr<OrderSubColumn> replacement;  // a track whose key at 1 holds y
    };
    using Step = void (*)(Fixture&);
    auto none = [](Fixture&) {};
    // Swaps the node's whole track. The old one is deleted once it is out of the column, and the
    // new one gets its id before it goes in. owner_bound() then lets the node take up the new
    // track, which the later reads through s.track() need.
    auto replace_track = [](Fixture& f) {
        Column* column = f.s.node->column();
        delete column->remove_sub_column(f.s.track());
        f.replacement->set_id(1);
        column->add_sub_column(f.replacement.release(), nullptr);
        f.s.node->owner_bound();
    };
    // The steps are plain function pointers, so they capture nothing, reach everything through the
    // fixture and write orderings out where they need them. Several edits go past the track's own
    // methods, straight to the key list or the cell, because the op has to notice those as well.
    const struct {
        const char* what;
        Step before;  // ahead of the first frame
        Step edit;
    } cases[] = {
        {"key inserted", none, [](Fixture& f) { f.s.track()->insert_key_cell(f.spare.release(), 5); }},
        {"key put straight into the list", none, [](Fixture& f) { f.s.track()->keys().insert(f.spare.release()); }},
        {"key removed", none, [](Fixture& f) { delete f.s.track()->remove_key_cell(f.held); }},
        {"key taken straight from the list", none, [](Fixture& f) { delete f.s.track()->keys().remove(f.held); }},
        {"key moved", none, [](Fixture& f) { f.s.track()->move_key(f.held, 7); }},
        {"key's frame set", none, [](Fixture& f) { f.held->set_frame(7); }},
        {"key's stored length set", none, [](Fixture& f) { f.held->set_stored_length(2); }},
        {"key's hold limited", none, [](Fixture& f) { f.held->set_hold_length(2); }},
        {"key shown on its own frame only", none,
         [](Fixture& f) { f.held->set_interpolation_mode(kKeyOwnFrame); }},
        {"ordering changed", none, [](Fixture& f) { f.held->order_data()->set_ordering(ordering_of({1, 2, 0})); }},
        {"cell data replaced", none, [](Fixture& f) { f.held->set_data(f.data.release()); }},
        {"change undone",
         [](Fixture& f) {
             // With the history cleared, the single step on the stack is the change from x to {1,
             // 2, 0}, and undoing it brings x back.
             f.s.manager.clear();
             f.held->set_ordering_with_undo(ordering_of({1, 2, 0}));
         },
         [](Fixture& f) { f.s.manager.undo(); }},
        {"change redone",
         [](Fixture& f) {
             f.s.manager.clear();
             f.held->set_ordering_with_undo(ordering_of({1, 2, 0}));
             // Undone ahead of the first frame, so that frame shows x and the redo brings {1, 2,
             // 0}.
             f.s.manager.undo();
         },
         [](Fixture& f) { f.s.manager.redo(); }},
        {"track replaced", none, replace_track},
        {"track replaced by one read back",
         [](Fixture& f) {
             // Sends the replacement through a binary stream first, so the track swapped in is one
             // built by reading.
             auto back = roundtrip::round_trip<OrderSubColumn>(true, f.replacement.get());
             ASSERT_NE(back.object, nullptr);
             f.replacement = std::move(back.object);
         },
         replace_track},
    };
    // Every case gets a fresh scene, since an edit may delete the key or the track.
    for (const auto& c : cases) {
        OrderScene s;
        for (const char* n : {"A", "B", "C"}) s.wire(s.source(n));
        Fixture f{s, s.key_at(1), nullptr, std::make_unique<OrderCellData>(), nullptr};
        f.held->order_data()->set_ordering(x);
        // A spare key is made on a side track, which borrows the node's names so that its cell is
        // made for three inputs. It is then taken off that track and pointed at the real one, so a
        // case can put it into the list directly.
        OrderSubColumn side;
        side.set_names(&s.node->names());
        f.spare.reset(dynamic_cast<OrderKeyCell*>(side.make_key_at(5)));
        f.spare->order_data()->set_ordering(y);
        side.remove_key_cell(f.spare.get());
        f.spare->set_subcolumn(s.track());
        f.data->set_ordering(y);
        // A copy of the track in which only the key at frame 1 is changed, from x to y.
        f.replacement = std::make_unique<OrderSubColumn>(*s.track());
        dynamic_cast<OrderKeyCell*>(f.replacement->find_key(1))->order_data()->set_ordering(y);
        c.before(f);
        CNodeEvaluation e(100, s.node, 0);
        auto* result = dynamic_cast<testsupport::TestDataBase*>(e.result_data());
        ASSERT_NE(result, nullptr);
        OpInput* in = e.root()->input(0);
        ASSERT_NE(in, nullptr);
        // What the op applies. No order on the input means the connections are taken as they
        // stand, so the index itself is used.
        auto shown = [&] {
            std::vector<int> v;
            for (int i = 0; i < in->count(); ++i) v.push_back(in->order() != nullptr ? in->order()->at(i) : i);
            return v;
        };
        // What the track says at a frame, read afresh and without the op, as the measure for
        // shown().
        auto wanted = [&](int frame) {
            std::unique_ptr<IntBuffer> order = s.track()->ordering_at(frame).indexes_in_order();
            std::vector<int> v;
            for (int i = 0; i < static_cast<int>(order->length); ++i) v.push_back(order->at(i));
            return v;
        };
        // The key at 1 covers both 3 and 6 before the edit, so an op that kept its ordering from
        // frame 3 would reuse it at 6. A key inserted at 5 lies between them: 3 still reads x, but
        // 6 reads y.
        result->request_frame = 3;
        e.prepare();
        const std::vector<int> before = shown();
        ASSERT_EQ(before, wanted(6)) << c.what << ": frame 6 reads as frame 3 before the edit";
        c.edit(f);
        result->request_frame = 6;
        e.prepare();
        // Guards the case itself: if the edit left frame 6 as it was, a stale ordering would pass
        // unnoticed.
        ASSERT_NE(wanted(6), before) << c.what << ": the edit changes frame 6";
        EXPECT_EQ(shown(), wanted(6)) << c.what;
    }
}

TEST(OrderNode, OneConnectionIsLeftAsItIs) {
    OrderScene s;
    s.wire(s.source("only"));
    CNodeEvaluation e(100, s.node, 0);
    auto* result = dynamic_cast<testsupport::TestDataBase*>(e.result_data());
    ASSERT_NE(result, nullptr);
    result->request_frame = 1;
    e.prepare();
    // With a single input there is nothing to reorder, so the op sets no order at all.
    EXPECT_EQ(e.root()->input(0)->order(), nullptr);
}

TEST(OrderNode, NamesAndCellsRoundTrip) {
    // Unconnected: a node read alone would hold the sources it was wired to.
    OrderScene s;
    QORStringDArray names(2);
    names.elements[0] = QORString("A");
    names.elements[1] = QORString("B");
    // Names are set by hand here, as no connection supplies them.
    s.node->set_names(names);
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<CNodeOrder>(binary, s.node);
        ASSERT_EQ(back.error, 0) << binary;
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(names_of(back.object->names()), (std::vector<std::string>{"A", "B"})) << binary;
        OrderSubColumn free_track;
        // The track only points at the node's names, so the node has to outlive its use here.
        free_track.set_names(&s.node->names());
        free_track.make_key_at(1);
        dynamic_cast<OrderKeyCell*>(free_track.find_key(1))->order_data()->set_ordering(ordering_of({1, 0}));
        auto track = roundtrip::round_trip<OrderSubColumn>(binary, &free_track);
        ASSERT_EQ(track.error, 0) << binary;
        ASSERT_NE(track.object, nullptr);
        EXPECT_EQ(track.object->name_count(), 0) << "names come from the node";
        // Names have to be back before the ordering is read: one that does not fit the number of
        // names reads as the identity, and {1, 0} needs two.
        track.object->set_names(&back.object->names());
        EXPECT_EQ(entries(track.object->ordering_at(1)), (std::vector<int>{1, 0})) << binary;
    }
}

TEST(OrderNode, OrderingThatDoesNotFitTheInputsReadsAsTheIdentity) {
    OrderScene s;
    for (const char* n : {"A", "B", "C"}) s.wire(s.source(n));
    OrderKeyCell* key = s.key_at(1);
    // Set straight on the cell, past any remapping: two entries for three inputs.
    key->order_data()->set_ordering(ordering_of({1, 0}));
    EXPECT_EQ(entries(s.track()->ordering_at(1)), (std::vector<int>{0, 1, 2}));
    // Reading gave the identity without mending the cell; binding writes three entries into it.
    s.node->owner_bound();
    EXPECT_EQ(entries(key->order_data()->ordering()), (std::vector<int>{0, 1, 2})) << "repaired on binding";
}

TEST(OrderNode, CopyKeepsNamesAndItsOwnTrack) {
    OrderScene s;
    for (const char* n : {"A", "B"}) s.wire(s.source(n));
    std::unique_ptr<QORObject> copy(s.node->copy());
    auto* twin = dynamic_cast<CNodeOrder*>(copy.get());
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(names_of(twin->names()), (std::vector<std::string>{"A", "B"}));
    ASSERT_NE(twin->order_track(), nullptr);
    EXPECT_NE(twin->order_track(), s.track());
    // The copied track must point at the copy's own names; pointing at the original's would leave
    // it dangling once that node is deleted.
    EXPECT_EQ(twin->order_track()->names(), &twin->names());
}

TEST(OrderNode, LibraryFillsItsBuiltinSlot) {
    // Called outright, so the check does not depend on the static initializer having run; its
    // result is ignored, since only the filled slot matters.
    register_order_plugin();
    EXPECT_NE(BuiltinPluginTable::instance().at(BuiltinPlugin::OrderLibrary), nullptr);
}

}  // namespace

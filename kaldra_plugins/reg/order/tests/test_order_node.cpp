#include <gtest/gtest.h>

#include "CNodeOrder.h"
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
    key->set_ordering_with_undo(ordering_of({2, 0, 1}));
    EXPECT_EQ(entries(s.track()->ordering_at(5)), (std::vector<int>{2, 0, 1}));

    // A goes, then D and A come: each edit remaps once, so A comes back last.
    CNodeConnection* a = s.node->input_channel(0)->connection(0);
    s.graph.disconnect(a, true);
    EXPECT_EQ(entries(s.track()->ordering_at(5)), (std::vector<int>{1, 0}));
    s.wire(s.source("D"));
    s.wire(s.source("A"));
    EXPECT_EQ(names_of(s.node->names()), (std::vector<std::string>{"B", "C", "D", "A"}));
    EXPECT_EQ(entries(s.track()->ordering_at(5)), (std::vector<int>{1, 0, 2, 3}));
    EXPECT_EQ(entries(s.track()->ordering_at(2)), (std::vector<int>{0, 1, 2, 3})) << "no key: the identity";

    // Every connection gone: every ordering empty.
    while (s.node->input_channel(0)->connection_count() > 0)
        s.graph.disconnect(s.node->input_channel(0)->connection(0), true);
    EXPECT_EQ(s.node->names().size, 0);
    EXPECT_EQ(key->order_data()->entry_count(), 0);
}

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
    s.manager.clear();
    OrderCellData* data = s.key_at(1)->order_data();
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
        if (r.result != -1) ++steps;
    }
    QORMessage name(nullptr);
    name.text = "%0";
    ASSERT_TRUE(s.manager.can_undo(&name));
    EXPECT_EQ(QORString(name.text), QORString(QORMessage("xsheet/UndoOrderChange").text));
    EXPECT_EQ(std::string(name.text.c_str()).find("[Unknown:"), std::string::npos);
    EXPECT_EQ(steps, 5);
    for (int i = 0; i < 2; ++i) s.manager.undo();
    EXPECT_EQ(entries(data->ordering()), (std::vector<int>{2, 0, 1})) << "back to after the top move";
    EXPECT_EQ(QORString(data->name_at(0)), QORString("C"));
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
    result->request_frame = 5;
    e.prepare();
    ASSERT_NE(in->order(), nullptr);
    EXPECT_EQ(in->order()->length, 3u);
    EXPECT_EQ(in->order()->at(0), 2);
    result->request_frame = 2;
    e.prepare();
    ASSERT_NE(in->order(), nullptr);
    EXPECT_EQ(in->order()->at(0), 0) << "the identity where no key is";
}

TEST(OrderNode, OneConnectionIsLeftAsItIs) {
    OrderScene s;
    s.wire(s.source("only"));
    CNodeEvaluation e(100, s.node, 0);
    auto* result = dynamic_cast<testsupport::TestDataBase*>(e.result_data());
    ASSERT_NE(result, nullptr);
    result->request_frame = 1;
    e.prepare();
    EXPECT_EQ(e.root()->input(0)->order(), nullptr);
}

TEST(OrderNode, NamesAndCellsRoundTrip) {
    // Unconnected: a node read alone would hold the sources it was wired to.
    OrderScene s;
    QORStringDArray names(2);
    names.elements[0] = QORString("A");
    names.elements[1] = QORString("B");
    s.node->set_names(names);
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<CNodeOrder>(binary, s.node);
        ASSERT_EQ(back.error, 0) << binary;
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(names_of(back.object->names()), (std::vector<std::string>{"A", "B"})) << binary;
        OrderSubColumn free_track;
        free_track.set_names(&s.node->names());
        free_track.make_key_at(1);
        dynamic_cast<OrderKeyCell*>(free_track.find_key(1))->order_data()->set_ordering(ordering_of({1, 0}));
        auto track = roundtrip::round_trip<OrderSubColumn>(binary, &free_track);
        ASSERT_EQ(track.error, 0) << binary;
        ASSERT_NE(track.object, nullptr);
        EXPECT_EQ(track.object->name_count(), 0) << "names come from the node";
        track.object->set_names(&back.object->names());
        EXPECT_EQ(entries(track.object->ordering_at(1)), (std::vector<int>{1, 0})) << binary;
    }
}

TEST(OrderNode, OrderingThatDoesNotFitTheInputsReadsAsTheIdentity) {
    OrderScene s;
    for (const char* n : {"A", "B", "C"}) s.wire(s.source(n));
    OrderKeyCell* key = s.key_at(1);
    key->order_data()->set_ordering(ordering_of({1, 0}));
    EXPECT_EQ(entries(s.track()->ordering_at(1)), (std::vector<int>{0, 1, 2}));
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
    EXPECT_EQ(twin->order_track()->names(), &twin->names());
}

TEST(OrderNode, LibraryFillsItsBuiltinSlot) {
    register_order_plugin();
    EXPECT_NE(BuiltinPluginTable::instance().at(BuiltinPlugin::OrderLibrary), nullptr);
}

}  // namespace

/*
 * Checks how a node descriptor answers channel types, makes nodes, takes functions over from a
 * live descriptor and comes back from text and binary streams, and how category ids map to names
 * and colours. The probe descriptors are built by hand, while those that take part in making nodes
 * come from the test node classes. The category test depends on registration that outlasts a
 * single call, so its steps have to run in the order written.
 */
#include <gtest/gtest.h>

#include <memory>

#include "CNodeCategory.h"
#include "CNodeDescriptor.h"
#include "CompositorTestSupport.h"
#include "QORClass.h"
#include "StreamRoundTrip.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using namespace testsupport;

namespace {
// Each channel has its own value, so an answer taken from the wrong index or the wrong side cannot
// match by chance.
const int kIn[] = {100, 101};
const int kOut[] = {102};
}  // namespace

// A descriptor built with a single type answers it whatever the index, even 5 with two inputs or
// -1. One built with type tables heeds the index: input 1 gives 101, while 2 and -1 lie outside
// the two entries and give 0.
TEST(CNodeDescriptor, ChannelTypes) {
    CNodeDescriptor common("CNodeCommonProbe", "CNode", nullptr, -1, nullptr, "Common", 0, false, 2, 1, 2, nullptr);
    CNodeDescriptor typed("CNodeTypedProbe", "CNode", nullptr, -1, nullptr, "Typed", 0, false, 2, 1, kIn, kOut,
                          nullptr);
    struct Case {
        const CNodeDescriptor* d;
        bool input;
        int index;
        int expected;
    } cases[] = {
        {&common, true, 0, 2}, {&common, true, 1, 2}, {&common, true, 5, 2},  {&common, false, -1, 2},
        {&typed, true, 0, 100}, {&typed, true, 1, 101}, {&typed, true, 2, 0}, {&typed, true, -1, 0},
        {&typed, false, 0, 102}, {&typed, false, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.input ? c.d->input_type(c.index) : c.d->output_type(c.index), c.expected)
            << c.d->name().c_str() << (c.input ? " input " : " output ") << c.index;
    }
}

TEST(CNodeDescriptor, MakesNodesWithTheirChannels) {
    // Starts non-zero, so the 0 expected below proves that make_node() wrote it.
    unsigned char result = 1;
    std::unique_ptr<CNode> n(TestMix::node_descriptor()->make_node(nullptr, &result));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(n->input_count(), 2);
    EXPECT_EQ(n->output_count(), 1);
    EXPECT_EQ(n->type_label(), "Mix");
    EXPECT_EQ(n->graph(), nullptr);

    // Without a factory the answer is null and a report goes to stderr. The expected text includes
    // the source line of that report, so moving the statement in CNodeDescriptor means changing
    // the number here.
    CaptureStderr();
    EXPECT_EQ(TestNoFactory::node_descriptor()->make_node(nullptr, &result), nullptr);
    EXPECT_EQ(GetCapturedStderr(),
              "kaldra/compositor/lib/src/CNodeDescriptor(246): Can not make new node (null function): "
              "TestNoFactory.\n");
}

TEST(CNodeDescriptor, TakesTheLiveFactoryWithTheReadFunction) {
    CNodeDescriptor stored("TestMix", "CNode", nullptr, -1, nullptr, "Mix", 20, false, 2, 1, 100, nullptr);
    // One call has to bring over both the factory and the read function, which is why both are
    // compared with the live descriptor.
    stored.set_read_function(TestMix::node_descriptor());
    EXPECT_EQ(stored.factory(), TestMix::node_descriptor()->factory());
    EXPECT_EQ(stored.read_fn(), TestMix::node_descriptor()->read_fn());
}

TEST(CNodeDescriptor, StreamsByVersion) {
    CNodeDescriptor typed("CNodeTypedStream", "CNode", nullptr, -1, nullptr, "Typed", 11, true, 2, 1, kIn, kOut,
                          nullptr);
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<CNodeDescriptor>(binary, &typed);
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.error, 0);
        const CNodeDescriptor& d = *back.object;
        EXPECT_EQ(d.name(), "CNodeTypedStream");
        EXPECT_EQ(d.menu_name(), "Typed");
        EXPECT_EQ(d.category(), 11);
        EXPECT_TRUE(d.hidden());
        EXPECT_EQ(d.input_type(1), 101);
        EXPECT_EQ(d.output_type(0), 102);
        EXPECT_EQ(d.factory(), nullptr);
        EXPECT_EQ(d.generic_ops(), nullptr);
    }
    // Before version 106 no hidden flag was stored: the int that follows is not read.
    auto old = [](int version) {
        return roundtrip::write(false, [](QOROStream& o) {
            // The record is written by hand so that the same fields can be stamped with either
            // version. The last 1 is the hidden flag: version 106 reads it and gives true, version
            // 105 leaves it unread and gives false.
            RecordOf rec(CNodeDescriptor::descriptor(), [](QOROStream& s) {
                store_string(s, "CNodeOld");
                store_string(s, "CNode");
                s << 105;
                s.store(QORString("Old"));
                s << 0 << 1 << 1 << 100 << 1;
            });
            o << &rec;
        }, version);
    };
    for (int version : {105, 106}) {
        roundtrip::Reading r(old(version));
        std::unique_ptr<QORObject> ob(r.in.read_object(CNodeDescriptor::descriptor()));
        auto* d = dynamic_cast<CNodeDescriptor*>(ob.get());
        ASSERT_NE(d, nullptr) << version;
        EXPECT_EQ(d->menu_name(), "Old");
        EXPECT_EQ(d->input_type(0), 100);
        EXPECT_EQ(d->hidden(), version == 106) << version;
    }
}

TEST(CNodeCategory, RegisteredTableAndFallback) {
    EXPECT_EQ(find_category(20), nullptr);  // nothing before registration
    register_categories(false);
    ASSERT_NE(find_category(20), nullptr);
    EXPECT_EQ(find_category(20)->name, "Misc.");
    EXPECT_EQ(category_colour(20), 7);
    EXPECT_EQ(category_name(10), "Position");
    EXPECT_EQ(category_colour(11), 2);
    EXPECT_TRUE(category_name(1).is_empty());
    EXPECT_EQ(category_colour(1), 6);
    // Registering again with the other argument changes existing ids: 20 goes from "Misc." with
    // colour 7 to "Filters" with colour 3. Id 55 shows the fallback name.
    register_categories(true);
    EXPECT_EQ(category_name(20), "Filters");
    EXPECT_EQ(category_colour(20), 3);
    EXPECT_EQ(category_colour(41), 7);
    EXPECT_EQ(category_name(100), "3D");
    EXPECT_EQ(category_name(55), "Misc.");
}

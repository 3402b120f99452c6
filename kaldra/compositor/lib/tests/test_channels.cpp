/*
 * Checks how channels and channel sets answer look-ups, keep their wires in order and place wire
 * ends on screen, and how channels and connections are read from older streams. The nodes stand
 * alone, without a graph, so the tests put local wires into the channels by hand and take them out
 * again before those wires go out of scope. The stream tests write a record under a chosen version
 * through RecordOf, read it back with read_then_sentinel and compare the int that follows it,
 * which shows whether the reader took the right number of fields.
 */
#include <gtest/gtest.h>

#include <memory>

#include "CNodeChannel.h"
#include "ChannelDataType.h"
#include "CompositorTestSupport.h"
#include "QORClass.h"
#include "StreamRoundTrip.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using namespace testsupport;

TEST(CNodeChannelSet, LookupsAndResize) {
    std::unique_ptr<TestMix> n(make<TestMix>("n"));
    CNodeChannelSet* in = n->inputs();
    EXPECT_TRUE(in->is_input_set());
    EXPECT_FALSE(in->is_output_set());
    EXPECT_TRUE(n->outputs()->is_output_set());
    EXPECT_EQ(in->channel(-1), nullptr);
    EXPECT_EQ(in->channel(2), nullptr);
    // A channel that belongs to another set has no index here, so the answer is -1 rather than its
    // index in its own set.
    EXPECT_EQ(in->index_of(n->output_channel(0)), -1);
    EXPECT_EQ(in->index_of(in->channel(1)), 1);
    EXPECT_DOUBLE_EQ(in->total_pitch(), 50.0);
    // Resizing must keep the surviving channel objects: this pointer is compared again after
    // growing to 3 and after shrinking to 1.
    CNodeChannel* first = in->channel(0);
    in->resize(3);
    EXPECT_EQ(in->count(), 3);
    EXPECT_EQ(in->channel(0), first);
    EXPECT_EQ(in->channel(2)->set(), in);
    in->resize(1);
    EXPECT_EQ(in->count(), 1);
    EXPECT_EQ(in->channel(0), first);
    // With one channel left, index 1 is just past the end, so nothing is set and the call returns
    // false.
    EXPECT_FALSE(in->set_channel(1, nullptr));
    EXPECT_EQ(first->data_type(), 100);
    EXPECT_EQ(first->node(), n.get());
    // A channel outside any set has neither a type nor a position, and must answer 0 and -1
    // instead of failing.
    CNodeChannel loose;
    EXPECT_EQ(loose.data_type(), 0);
    EXPECT_EQ(loose.index(), -1);
}

TEST(CNodeChannel, ConnectionsAndRemovalOfAStranger) {
    std::unique_ptr<TestFilter> n(make<TestFilter>("n"));
    CNodeChannel* c = n->input_channel(0);
    CNodeConnection a;
    CNodeConnection b;
    CNodeConnection z;
    c->add_connection(&a);
    // Position 0 puts b in front, which moves a from 0 to 1; without a position the wire goes to
    // the end.
    c->add_connection(&b, 0);
    EXPECT_EQ(c->connection(0), &b);
    EXPECT_EQ(c->index_of_connection(&a), 1);
    EXPECT_EQ(c->connection(5), nullptr);
    EXPECT_EQ(c->index_of_connection(&z), -1);
    CaptureStderr();
    c->remove_connection(&z);
    // The whole text is compared, with the number in parentheses, so a change to either fails
    // here. The refused removal must leave both real wires in place.
    EXPECT_EQ(GetCapturedStderr(), "kaldra/compositor/lib/src/CNodeChannel(188): Program error.\n");
    EXPECT_EQ(c->connection_count(), 2);
    c->remove_connection(&a);
    c->remove_connection(&b);
    EXPECT_EQ(c->connection_count(), 0);
}

TEST(CNodeChannel, WireEndsAndInsertPositions) {
    std::unique_ptr<TestFilter> image(make<TestFilter>("image"));
    std::unique_ptr<TestPlaneInput> plane(make<TestPlaneInput>("plane"));
    std::unique_ptr<TestDrawInput> drawing(make<TestDrawInput>("drawing"));
    // The same four wires are listed in three channels at once, so the cases differ in the
    // channel's data type and not in the number of wires.
    CNodeConnection wires[4];
    for (CNode* n : {static_cast<CNode*>(image.get()), static_cast<CNode*>(plane.get()),
                     static_cast<CNode*>(drawing.get())}) {
        CNodeChannel* c = n->input_channel(0);
        c->set_rect(QORRectangle(-20, 0, -12, 100));  // bottom, left, top, right
        for (CNodeConnection& w : wires) c->add_connection(&w);
    }
    CNodeChannel* c = image->input_channel(0);
    struct Case {
        int a;
        bool between;
        double x;
    } cases[] = {{0, false, 12.5}, {3, false, 87.5}, {0, true, 6.25}, {2, true, 50.0}, {4, true, 93.75}};
    for (const Case& k : cases) {
        // Four wires share the width 0 to 100, so wire a ends at (a + 0.5) * 25: 12.5 for 0 and
        // 87.5 for 3. With between set, a is a gap: gap 2 lies midway between 37.5 and 62.5, at
        // 50, and the outer gaps lie midway between the edge and the nearest wire, at 6.25 and
        // 93.75.
        const Vector2 p = c->wire_end(k.a, k.between);
        EXPECT_DOUBLE_EQ(p.x, k.x) << k.a << " " << k.between;
        EXPECT_DOUBLE_EQ(p.y, -20.0);  // the outer end of the stub
    }
    // 40 falls between the second wire at 37.5 and the third at 62.5, so a new wire would become
    // number 2. Points beyond either side give the first index or the count.
    EXPECT_EQ(c->insert_index_at({40, 0}), 2);
    EXPECT_EQ(c->insert_index_at({-50, 0}), 0);
    EXPECT_EQ(c->insert_index_at({500, 0}), 4);
    EXPECT_DOUBLE_EQ(plane->input_channel(0)->wire_end(0, false).x, 50.0);  // multi-plane wires meet
    EXPECT_DOUBLE_EQ(plane->input_channel(0)->wire_end(3, false).x, 50.0);
    EXPECT_DOUBLE_EQ(drawing->input_channel(0)->wire_end(3, false).x, 87.5);  // drawing wires spread
    // Outputs append; their wire ends lie at the middle, on the outer edge.
    CNodeChannel* out = image->output_channel(0);
    EXPECT_EQ(out->insert_index_at({0, 0}), 0);
    EXPECT_DOUBLE_EQ(out->wire_end(0, false).y, 20.0);
    // The wires are declared after the nodes and are destroyed before them, so they are taken out
    // while both still exist.
    for (CNode* n : {static_cast<CNode*>(image.get()), static_cast<CNode*>(plane.get()),
                     static_cast<CNode*>(drawing.get())}) {
        for (CNodeConnection& w : wires) n->input_channel(0)->remove_connection(&w);
    }
    CNodeChannel empty;
    EXPECT_EQ(empty.insert_index_at({1, 1}), 0);
}

namespace {
// An int after the object shows how much of the record the reader consumed.
constexpr int kSentinel = 4242;

template <class T>
std::pair<std::unique_ptr<T>, int> read_then_sentinel(const std::string& bytes) {
    // The bytes must hold one object followed by an int. Ownership passes to the result only if
    // the object has the class asked for; otherwise ob deletes it and the pointer returned is
    // null. A stream error turns the second value into -1, which cannot be mistaken for the
    // sentinel.
    roundtrip::Reading r(bytes);
    std::unique_ptr<QORObject> ob(r.in.read_object(T::descriptor()));
    int next = 0;
    r.in >> next;
    auto* typed = dynamic_cast<T*>(ob.get());
    if (typed != nullptr) ob.release();
    return {std::unique_ptr<T>(typed), r.in.error() == 0 ? next : -1};
}
}  // namespace

TEST(CNodeChannel, ReadsOldLayouts) {
    QORLinkedList none(false);
    ChannelDataType old_type;
    old_type.count = 2;
    old_type.types = new int[2]{100, 101};
    struct Case {
        int version;
        bool old_type_record;
        bool flag_stored;
        bool flagged;
    } cases[] = {{91, true, false, false}, {143, false, false, false}, {144, false, true, true}};
    // The versions differ in what the record holds: 91 has a type record and a null list, 143 has
    // just the list, and 144 adds the flag. The neighbours 143 and 144 pin down where the flag
    // begins.
    for (const Case& c : cases) {
        const std::string bytes = roundtrip::write(
            false,
            [&](QOROStream& o) {
                RecordOf rec(CNodeChannel::descriptor(), [&](QOROStream& s) {
                    if (c.old_type_record) s << static_cast<const QORObject*>(&old_type);
                    // Lists of streams before 105 have a layout of their own: none here.
                    s << static_cast<const QORObject*>(c.version < 105 ? nullptr : &none);
                    if (c.flag_stored) s << 1;
                });
                o << &rec << kSentinel;
            },
            c.version);
        auto [channel, next] = read_then_sentinel<CNodeChannel>(bytes);
        ASSERT_NE(channel, nullptr) << c.version;
        EXPECT_EQ(next, kSentinel) << c.version;
        EXPECT_EQ(channel->flagged(), c.flagged) << c.version;
        EXPECT_EQ(channel->connection_count(), 0);
        EXPECT_FALSE(channel->marked());
    }
}

TEST(CNodeConnection, ReadsOldLayouts) {
    for (int version : {101, 120, 131, 132}) {
        // Versions 120 and 131 carry one more int, 101 and 132 do not. A reader that left the 77
        // behind would not find the sentinel next.
        const bool extra = version > 101 && version < 132;
        const std::string bytes = roundtrip::write(
            false,
            [&](QOROStream& o) {
                RecordOf rec(CNodeConnection::descriptor(), [&](QOROStream& s) {
                    s << static_cast<const QORObject*>(nullptr) << static_cast<const QORObject*>(nullptr);
                    if (extra) s << 77;
                });
                o << &rec << kSentinel;
            },
            version);
        auto [connection, next] = read_then_sentinel<CNodeConnection>(bytes);
        ASSERT_NE(connection, nullptr) << version;
        EXPECT_EQ(next, kSentinel) << version;
        EXPECT_EQ(connection->source(), nullptr);
    }
}

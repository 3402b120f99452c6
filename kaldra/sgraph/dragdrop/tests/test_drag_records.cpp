// The node drag records: the record's fields, what the scene-graph drag source
// writes, and the drop-side refusal of tokens from another process, an earlier
// drag or a closed view, and of payloads that are not one token.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "DragRecord.h"
#include "LiveViewRegistry.h"
#include "NodeDragCheck.h"
#include "SceneGraphDragSource.h"

namespace {

// Reads a field by its stored length and not up to a NUL, so a stray terminator would show in a
// comparison. The "<absent>" result keeps a missing field distinct from an empty one.
std::string field_text(const DragRecord& record, const char* name) {
    const unsigned char* data = nullptr;
    int length = -1;
    if (!record.get_field(name, data, length)) return "<absent>";
    return std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
}

// A copy of the value with one change made to it.
template <class T, class Change>
T changed(T value, Change change) {
    change(value);
    return value;
}

}  // namespace

// Takes one record through setting, replacing, refusing and clearing, and checks contents, count
// and order along the way.
TEST(DragRecord, FieldsAreCopiedReplacedLastAndClearedWithTheirNames) {
    DragRecord record;
    char type[] = "CNodeFoo";
    ASSERT_TRUE(record.set_field("SourceType", "Scene2D", 7));
    ASSERT_TRUE(record.set_field("NodeType", type, 8));
    type[0] = 'X';  // the record kept its own copy
    EXPECT_EQ(field_text(record, "NodeType"), "CNodeFoo");
    ASSERT_TRUE(record.set_field("NodeType", "CNodeBar", 8));
    // Still two, because replacing NodeType removed its old field.
    EXPECT_EQ(record.field_count(), 2);
    EXPECT_EQ(field_text(record, "NodeType"), "CNodeBar");
    // The replacement went last.
    ASSERT_TRUE(record.set_field("Other", "x", 1));
    ASSERT_TRUE(record.set_field("SourceType", "World3D", 7));
    EXPECT_EQ(field_text(record, "SourceType"), "World3D");
    ASSERT_EQ(record.field_count(), 3);
    // SourceType was set first but moved to the end when it was set again, which leaves NodeType
    // in front.
    const char* order[] = {"NodeType", "Other", "SourceType"};
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(record.field_at(i)->name().c_str(), order[i]);
    EXPECT_EQ(record.field_at(3), nullptr);

    // Missing data with a length of 3 and a negative length are both refused before the list is
    // touched, so no Bad field appears below.
    EXPECT_FALSE(record.set_field("Bad", nullptr, 3));
    EXPECT_FALSE(record.set_field("Bad", "abc", -1));
    // Null data is accepted with length 0 and makes a field that exists but is empty.
    EXPECT_TRUE(record.set_field("Empty", nullptr, 0));
    EXPECT_EQ(field_text(record, "Empty"), "");
    EXPECT_EQ(field_text(record, "Bad"), "<absent>");
    EXPECT_EQ(record.find_field("Bad"), nullptr);

    record.clear();
    EXPECT_EQ(record.field_count(), 0);
    EXPECT_EQ(field_text(record, "NodeType"), "<absent>");
}

// Fills one record twice, with a node and then without, to show that nothing carries over between
// drags.
TEST(DragRecord, SceneGraphSourceWritesItsFieldsAndATokenForEachDrag) {
    DragRecord record;
    // The source does not write this field itself, so only the clearing in begin_drag can remove
    // it.
    record.set_field("WorldName", "left over", 9);
    SceneGraphDragSource source(record);
    // The serial's four bytes all differ, so the label check below would catch a wrong byte order.
    const NodeDragToken token = source.fill(42, "CNodeRasterImage", 0x01020304);
    EXPECT_EQ(token.process_id, static_cast<std::uint32_t>(::getpid()));
    EXPECT_EQ(token.view_handle, 42u);
    EXPECT_EQ(token.drag_serial, record.drag_serial());
    EXPECT_EQ(field_text(record, "SourceType"), "Scene2D");  // 7 bytes, no terminator
    EXPECT_EQ(field_text(record, "NodeType"), "CNodeRasterImage");
    EXPECT_EQ(field_text(record, "NodeLabel"), std::string("\x04\x03\x02\x01", 4));
    EXPECT_EQ(field_text(record, "WorldName"), "<absent>");  // the drag started a fresh record
    // The graph field holds the token, not an address.
    const DragRecordField* graph = record.find_field("NodeGraph");
    ASSERT_NE(graph, nullptr);
    const auto recorded = decode_node_drag_token(graph->data(), static_cast<std::size_t>(graph->length()));
    ASSERT_TRUE(recorded.has_value());
    EXPECT_EQ(*recorded, token);

    // A drag of the graph alone leaves no node fields of the drag before.
    const NodeDragToken next = source.fill(42, nullptr, 0);
    EXPECT_GT(next.drag_serial, token.drag_serial);
    EXPECT_EQ(field_text(record, "NodeType"), "<absent>");
    EXPECT_EQ(field_text(record, "NodeLabel"), "<absent>");
    EXPECT_EQ(record.field_count(), 2);
}

// Makes two drags from one live view, then offers the current token and variants that differ from
// it in one part, expecting the refusal that belongs to that part.
TEST(DragRecord, DropsNameOnlyALiveViewOfThisProcessesLatestDrag) {
    DragRecord record;
    LiveViewRegistry views;
    // The registry only stores and returns the addresses, so plain ints can serve as views.
    int first_view = 0, second_view = 0;
    const std::uint64_t first = views.add(&first_view);
    const std::uint64_t closed = views.add(&second_view);
    SceneGraphDragSource source(record);
    // Same view and node as the next drag, so the two tokens differ only in serial.
    const NodeDragToken old_drag = source.fill(first, "CNodeFoo", 1);
    const NodeDragToken current = source.fill(first, "CNodeFoo", 1);
    views.remove(closed);
    // A view made after the close gets a handle of its own.
    int third_view = 0;
    EXPECT_NE(views.add(&third_view), closed);

    // changed takes its value by copy, so no case alters the token the others start from.
    auto with = [&current](auto change) { return changed(current, change); };
    const struct {
        const char* name;
        NodeDragToken token;
        NodeDragRefusal refusal;
    } cases[] = {
        {"the current drag", current, NodeDragRefusal::kNone},
        {"another process", with([](NodeDragToken& t) { t.process_id += 1; }), NodeDragRefusal::kOtherProcess},
        {"an earlier drag", old_drag, NodeDragRefusal::kOldSerial},
        {"a later serial", with([](NodeDragToken& t) { t.drag_serial += 1; }), NodeDragRefusal::kOldSerial},
        {"another view than recorded", with([closed](NodeDragToken& t) { t.view_handle = closed; }),
         NodeDragRefusal::kNotRecorded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PayloadBytes payload = make_param_node_payload(c.token);
        // Not null beforehand, so a refusal is seen to reset it.
        void* view = &third_view;
        EXPECT_EQ(check_param_node_payload(payload.data(), payload.size(), record, views, view), c.refusal);
        EXPECT_EQ(view, c.refusal == NodeDragRefusal::kNone ? &first_view : nullptr);
    }

    // The source view closes during its own drag.
    const NodeDragToken on_closed = source.fill(closed, "CNodeFoo", 1);
    // This token agrees with the record, since fill does not consult the registry; only the handle
    // lookup fails.
    const PayloadBytes payload = make_param_node_payload(on_closed);
    void* view = nullptr;
    EXPECT_EQ(check_param_node_payload(payload.data(), payload.size(), record, views, view),
              NodeDragRefusal::kClosedView);
    EXPECT_EQ(view, nullptr);
    // So does the record of a drag that never happened.
    DragRecord fresh;
    // The process id stays right, so the check gets past its first test and stops at the zero
    // serial.
    NodeDragToken never = current;
    never.drag_serial = 0;
    EXPECT_EQ(check_node_drag_token(never, fresh, views, view), NodeDragRefusal::kOldSerial);
}

// Each damaged block must be refused while it is unpacked, before its token is compared with the
// record.
TEST(DragRecord, PayloadsThatAreNotOneTokenAreMalformed) {
    DragRecord record;
    LiveViewRegistry views;
    int live = 0;
    SceneGraphDragSource source(record);
    const PayloadBytes good = make_param_node_payload(source.fill(views.add(&live), "CNodeFoo", 1));
    // The edits below rely on this layout: byte 0 is the low byte of the length, and byte 4 is the
    // first tag byte.
    ASSERT_EQ(good.size(), 4 + kNodeDragTokenBytes);

    auto edited = [&good](auto change) { return changed(good, change); };
    const struct {
        const char* name;
        PayloadBytes bytes;
    } cases[] = {
        {"nothing", {}},
        {"a 4-byte address", {0x10, 0x20, 0x30, 0x40}},
        {"a length past the end", edited([](PayloadBytes& b) { b[0] = 25; })},
        {"a huge length", edited([](PayloadBytes& b) { b[3] = 0xff; })},
        {"a short token", edited([](PayloadBytes& b) {
             // The length drops from 24 to 23 along with the bytes, so the block agrees with
             // itself and the token's size is what fails.
             b.pop_back();
             b[0] = 23;
         })},
        {"bytes after the token", edited([](PayloadBytes& b) { b.push_back(0); })},
        {"another tag", edited([](PayloadBytes& b) { b[4] = 'X'; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        void* view = &live;
        EXPECT_EQ(check_param_node_payload(c.bytes.data(), c.bytes.size(), record, views, view),
                  NodeDragRefusal::kMalformed);
        EXPECT_EQ(view, nullptr);
    }
    // The unedited block passes, so the cases above failed for their edits and not for the setup.
    void* view = nullptr;
    EXPECT_EQ(check_param_node_payload(good.data(), good.size(), record, views, view), NodeDragRefusal::kNone);
    EXPECT_EQ(view, &live);
}

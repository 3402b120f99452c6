/*
 * Tests the sheet as a tree: a sheet holds columns, columns hold tracks or further columns, and
 * tracks hold key cells. Most tests build a small tree with the helpers track, column or
 * sample_sheet, edit it, and compare frames, ids and counts with values worked out by hand.
 * Storage is checked by writing a tree, reading it back and writing it again, in text and in
 * binary. Further tests cover undo through a recorder, the binding of nodes to columns, and the
 * edit count. Objects made with new pass to the parent they are added to, and removing one hands
 * it back to the caller.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "StreamRoundTrip.h"
#include "CNodeDescriptor.h"
#include "CNodeGraph.h"
#include "CellData.h"
#include "Change.h"
#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "ClassManager.h"
#include "ColumnInsertChange.h"
#include "DWNode.h"
#include "Fairing.h"
#include "KeyCell.h"
#include "QORColour.h"
#include "QORMessage.h"
#include "QORStringList.h"
#include "SheetEdits.h"
#include "XSNode.h"
#include "XSheet.h"
#include "XSheetTestSupport.h"

// A column node of the tests, named in menus "Col Test", category 3.
class TestColumnNode : public DWNode {
    CNODE_DECLARE_CLASS(TestColumnNode)
public:
    TestColumnNode() = default;
    // The reading constructor lets the binding test build a node straight from stored bytes. It
    // leaves all the work to DWNode, since this class adds no stored fields.
    explicit TestColumnNode(QORIStream& in) : DWNode(in) {}
    CNodeOp* make_op(int) override { return nullptr; }
};
// The name and the category given here come back in NodeAndColumnBindBothWays, where the node is
// called "Col Test" and its column has category 3. Change them together with that test.
CNODE_DEFINE_CLASS_COMMON(TestColumnNode, "DWNode", -1, "Col Test", 3, false, 0, 0, 0, nullptr)

namespace {

using xstest::add_keys;

// A track of the sheet with its name, keys at the frames.
SubColumn* track(const char* name, std::initializer_list<int> frames, int mode = kKeyHold) {
    // The caller owns the new track until add_sub_column hands it to a column, so the tests do not
    // delete tracks they have added.
    auto* t = new SubColumn();
    t->make_header_cells();
    t->set_name(name);
    add_keys(*t, frames, mode);
    return t;
}

// Makes a titled column without tracks. The title is kept as the label of the first header cell,
// so the header cells are made before the name is set. The caller owns the result until it is
// added to a sheet or column.
Column* column(const char* name) {
    auto* c = new Column();
    c->make_header_cells();
    c->set_name(name);
    return c;
}

TEST(Sheet, NewSheetGeometryAndHeaderCells) {
    XSheet sheet;
    // The figures depend on each other: 100 frames, 7 header rows and 5 extra rows make 112 rows,
    // and the sentinel lies one step beyond the header rows, at -(7 + 1) = -8.
    EXPECT_EQ(sheet.frame_count(), 100);
    EXPECT_EQ(sheet.header_rows(), 7);
    EXPECT_EQ(sheet.extra_rows(), 5);
    EXPECT_EQ(sheet.total_rows(), 112);
    EXPECT_EQ(sheet.header_sentinel(), -8);
    EXPECT_EQ(sheet.xsheet(), &sheet);
    // Without any key the incoming range does not survive: 50 to 60 becomes 1 to 1.
    int first = 50, last = 60;
    sheet.widen_key_range(first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 1);

    Column* c = column("Cam");
    sheet.add_column(c, nullptr);
    std::vector<int> frames;
    std::vector<std::string> labels;
    // The title lands in the first cell, at frame -6, and the other five cells hold a single
    // blank. A track keeps its own title at frame 0, so frames -6 to 0 account for the seven
    // header rows.
    for (BaseCell* h = c->headers().head(); h; h = h->next()) {
        frames.push_back(h->frame());
        labels.push_back(h->stored_data()->label()->c_str());
    }
    EXPECT_EQ(frames, (std::vector<int>{-6, -5, -4, -3, -2, -1}));
    EXPECT_EQ(labels, (std::vector<std::string>{"Cam", " ", " ", " ", " ", " "}));
    EXPECT_STREQ(c->header_cell()->class_name(), "ColumnHeaderCell");
    // The full name puts the parent's name and " - " before the column's own. The sheet's name is
    // empty, yet the separator stays.
    EXPECT_EQ(c->full_name(), QORString(" - Cam"));
    EXPECT_EQ(sheet.full_name(), QORString(""));
    EXPECT_EQ(c->frame_count(), 100);
    // Keys belong to tracks; a column refuses them even at a valid frame such as 1.
    EXPECT_FALSE(c->can_add_key(1));
}

TEST(Sheet, SubColumnsAreNumberedFromOne) {
    Column c;
    SubColumn* a = new SubColumn();
    SubColumn* b = new SubColumn();
    SubColumn* given = new SubColumn();
    // An id set before the track is added is kept, and it does not move the counter: the track
    // added after id 9 still gets 3, the next number after a and b.
    given->set_id(9);
    SubColumn* d = new SubColumn();
    for (SubColumn* s : {a, b, given, d}) c.add_sub_column(s, nullptr);
    EXPECT_EQ(a->id(), 1);
    EXPECT_EQ(b->id(), 2);
    EXPECT_EQ(given->id(), 9);
    EXPECT_EQ(d->id(), 3);
    EXPECT_EQ(c.find_sub_column(1), a);
    EXPECT_EQ(a->parent(), &c);
    // A track that already has a parent is refused, so it cannot be listed twice and later deleted
    // twice.
    EXPECT_FALSE(c.add_sub_column(a, nullptr));

    // The second argument is the track to stand behind. A null one means the front for a move,
    // whereas for an add it means the end.
    EXPECT_TRUE(c.move_sub_column(d, a));
    std::vector<SubColumn*> order = c.leaf_sub_columns();
    EXPECT_EQ(order, (std::vector<SubColumn*>{a, d, b, given}));
    EXPECT_TRUE(c.move_sub_column(given, nullptr));
    EXPECT_EQ(c.leaf_sub_columns().front(), given);

    // Removal clears the parent and gives the track to the caller, hence the unique_ptr. Removing
    // it again finds nothing and returns null, and the three other tracks stay with the column.
    std::unique_ptr<SubColumn> out(c.remove_sub_column(b));
    EXPECT_EQ(out.get(), b);
    EXPECT_EQ(b->parent(), nullptr);
    EXPECT_EQ(c.remove_sub_column(b), nullptr);
    EXPECT_EQ(c.track_count(), 3);
}

TEST(Sheet, TrimmingSearchingAndNaming) {
    XSheet sheet;
    Column* body = column("Body");
    Column* arm = column("Arm");
    sheet.add_column(body, nullptr);
    sheet.add_column(arm, body);
    body->add_sub_column(track("X", {1, 12, 60}), nullptr);
    arm->add_sub_column(track("X", {7, 45}), nullptr);
    arm->add_sub_column(track("Angle", {}), nullptr);
    for (SubColumn* s : sheet.all_sub_columns())
        for (BaseCell* k = s->keys().head(); k; k = k->next()) k->stored_data()->set_label("hit");

    // The search takes the nearest hit over the whole sheet, not the first track's. Forward from 2
    // the candidates are 12 in Body and 7 in Arm, so 7 wins; backward from 50 they are 12 and 45,
    // so 45 wins.
    EXPECT_EQ(sheet.find_text("hit", 2, kSearchForward), 7);
    EXPECT_EQ(sheet.find_text("hit", 50, 0), 45);
    EXPECT_EQ(sheet.find_text("miss", 2, kSearchForward), 0);
    // A title is found regardless of case and reported as -1. Its cell lies at frame 0, but 0
    // already means that nothing was found.
    EXPECT_EQ(sheet.find_text("angle", 1, kSearchHeaders), -1);

    SubColumn* found = nullptr;
    EXPECT_EQ(arm->find_by_name("Angle", found, false), 1);
    // The result pointer is cleared before the next search, so a track found earlier cannot be
    // taken for a result of this one.
    found = nullptr;
    EXPECT_EQ(sheet.find_by_name("X", found, true), -1);
    found = nullptr;
    EXPECT_EQ(sheet.find_by_name("Angle", found, false), 0);
    EXPECT_EQ(sheet.all_columns().size(), 2u);
    // Five matches the three tracks plus the two columns, while the five key cells below are 3 in
    // Body and 2 in Arm; the track "Angle" has none.
    EXPECT_EQ(sheet.tracks_of_type(1).size(), 5u);
    EXPECT_EQ(sheet.list_key_cells().size(), 5u);

    int first = 0, last = 0;
    sheet.widen_key_range(first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 60);
    // Shortening the sheet to 40 frames drops the keys at 45 and 60 and leaves 1, 12 and 7. The
    // key at 12 is now the last of its track and runs to the end of the sheet, so its length is 40
    // - 12 = 28.
    sheet.adopt_frame_count(40);
    EXPECT_EQ(sheet.frame_count(), 40);
    EXPECT_EQ(sheet.list_key_cells().size(), 3u);
    SubColumn* x = body->find_sub_column(1);
    EXPECT_EQ(static_cast<KeyCell*>(x->last_key_cell())->length(), 28);
    EXPECT_FALSE(sheet.is_past_last_key(0));
    // The last key's own frame already counts as past it: 12 gives true and 11 gives false.
    EXPECT_TRUE(sheet.is_past_last_key(12));
    EXPECT_FALSE(sheet.is_past_last_key(11));
}

TEST(Sheet, ReadOnlySheetsAreNotMarkedModified) {
    XSheet sheet;
    Column* c = column("C");
    sheet.add_column(c, nullptr);
    SubColumn* t = track("T", {});
    c->add_sub_column(t, nullptr);
    // Building the tree has marked it modified, so the flag is cleared first; otherwise the checks
    // below would see the marks of the setup.
    sheet.clear_modified();
    sheet.set_read_only(true);
    add_keys(*t, {3});
    EXPECT_FALSE(sheet.is_modified());
    sheet.set_read_only(false);
    add_keys(*t, {5});
    // One edit of a track marks its column and the sheet as well, once the sheet may be written
    // again.
    EXPECT_TRUE(t->is_modified());
    EXPECT_TRUE(c->is_modified());
    EXPECT_TRUE(sheet.is_modified());
}

// A sheet with keys of every mode, a coloured column and nested columns.
std::unique_ptr<XSheet> sample_sheet() {
    auto sheet = std::make_unique<XSheet>();
    Column* a = column("A");
    sheet->add_column(a, nullptr);
    a->set_colour(QORColour(0.25, 0.5, 0.75));
    a->set_category(4);
    a->add_sub_column(track("Ease", {1, 9}, kKeyInterpolate), nullptr);
    a->add_sub_column(track("Own", {3, 20}, kKeyOwnFrame), nullptr);
    Column* b = column("B");
    sheet->add_column(b, a);
    SubColumn* held = track("Held", {2, 30});
    b->add_sub_column(held, nullptr);
    // A limited hold on the first key gives the round trip a length that does not follow from the
    // distance to the next key, which is 30 - 2 = 28.
    static_cast<KeyCell*>(held->first_key_cell())->set_hold_length(5);
    Column* inner = column("Inner");
    b->add_sub_column(inner, nullptr);
    inner->add_sub_column(track("Deep", {4}), nullptr);
    // At 60 frames no key is cut off, since the last one stands at 30. The finished sheet has
    // three columns, counting the nested one, and 2 + 2 + 2 + 1 = 7 keys; the tests below rely on
    // these numbers.
    sheet->adopt_frame_count(60);
    return sheet;
}

TEST(Sheet, SheetRoundTripsByteIdenticallyInBothCodecs) {
    XSheet empty;
    // This column has no header cells, name or tracks, so the reader must cope with empty lists.
    empty.add_column(new Column(), nullptr);
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<XSheet>(binary, &empty);
        ASSERT_EQ(back.error, 0) << binary;
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.object->track_count(), 1);
    }
    std::unique_ptr<XSheet> sheet = sample_sheet();
    for (bool binary : {false, true}) {
        const std::string bytes = roundtrip::write_object(binary, sheet.get());
        auto back = roundtrip::read_object<XSheet>(bytes);
        ASSERT_EQ(back.error, 0);
        ASSERT_NE(back.object, nullptr);
        // Writing the read sheet again must give the same bytes, which covers stored fields that
        // the checks below do not name.
        EXPECT_EQ(roundtrip::write_object(binary, back.object.get()), bytes) << binary;
        XSheet& r = *back.object;
        EXPECT_EQ(r.frame_count(), 60);
        ASSERT_EQ(r.all_columns().size(), 3u);
        auto* a = static_cast<Column*>(r.all_columns()[0]);
        ASSERT_NE(a->colour(), nullptr);
        EXPECT_EQ(a->category(), 4);
        EXPECT_EQ(a->parent(), &r);
        // Parents and frame counts are needed on nested tracks too, so this goes through the
        // flattened list and not just the top columns.
        for (SubColumn* s : r.all_sub_columns()) {
            ASSERT_NE(s->parent(), nullptr);
            EXPECT_EQ(s->frame_count(), 60);
        }
        EXPECT_EQ(r.list_key_cells().size(), 7u);
    }
}

// Ids are issued per column from a counter that a read must set past every
// id it read: a column added after loading must not take an id in use.
TEST(Sheet, ReadColumnsIssueIdsPastTheLargestIdRead) {
    std::unique_ptr<XSheet> sheet = sample_sheet();
    Column* c = column("C");
    sheet->add_column(c, nullptr);
    // A gap below the largest id: A (1) goes, B (2) and C (3) stay.
    delete sheet->remove_column(static_cast<Column*>(sheet->tracks().head()->object()));
    // Looks at the direct tracks only, because ids are issued per column. It returns 0 for a
    // column without tracks.
    auto largest_id = [](const Column& col) {
        int most = 0;
        for (const QORLinkOb* l = col.tracks().head(); l != nullptr; l = l->next())
            most = std::max(most, static_cast<const SubColumn*>(l->object())->id());
        return most;
    };
    for (bool binary : {false, true}) {
        auto back = roundtrip::read_object<XSheet>(roundtrip::write_object(binary, sheet.get()));
        ASSERT_EQ(back.error, 0) << binary;
        XSheet& read = *back.object;
        auto* b = static_cast<Column*>(read.tracks().head()->object());
        // A copy keeps its tracks' ids, so it must count past them too.
        std::unique_ptr<Column> copy(static_cast<Column*>(b->clone()));
        // The expected new ids are 4 in the sheet, after B with 2 and C with 3; 3 in the column,
        // after 1 and 2; and 2 in the copy. In the sheet, a counter taken from the number of
        // tracks would give 2 + 1 = 3, which C already has.
        const std::pair<const char*, Column*> owners[] = {{"sheet", &read}, {"column", b}, {"copy", copy.get()}};
        for (const auto& [what, owner] : owners) {
            // Taken before the add, since the new column would otherwise count towards the largest
            // id itself.
            const int before = largest_id(*owner);
            // (A copied column's own columns lose their ids: the copy's one track keeps 1.)
            ASSERT_GE(before, 1) << what;
            auto* added = new Column();
            ASSERT_TRUE(owner->add_sub_column(added, nullptr));
            EXPECT_EQ(added->id(), before + 1) << binary << " in " << what;
        }
    }
}

// Sets a key's label; the label is the state the change moves between.
class LabelChange : public Change {
public:
    // Both texts are copied into strings. The test passes the label's own characters as the text
    // before, and these must outlast the label's replacement in apply.
    LabelChange(CellData* data, const char* before, const char* after) : data_(data), before_(before), after_(after) {}
    void apply() override { data_->set_label(after_.c_str()); }
    void revert() override { data_->set_label(before_.c_str()); }

private:
    // Not owned: the data belongs to a key cell, which must outlive the change.
    CellData* data_;
    std::string before_, after_;
};

TEST(Sheet, UndoingAnEditGivesTheStoredBytesBack) {
    std::unique_ptr<XSheet> sheet = sample_sheet();
    ChangeManager manager(10);
    ChangeRecorder recorder(manager);
    sheet->set_recorder(&recorder);
    const std::string before = roundtrip::write_object(true, sheet.get());

    CellData* data = sheet->list_key_cells()[0]->stored_data();
    auto* change = new LabelChange(data, data->label()->c_str(), "edited");
    // The edit is made first and then handed over; add_change and commit_changes record it so that
    // undo can call revert later.
    change->apply();
    sheet->add_change(change);
    EXPECT_TRUE(sheet->commit_changes(QORMessage("xsheet/UndoEmptyXSheet")));
    EXPECT_NE(roundtrip::write_object(true, sheet.get()), before);
    QORMessage name("xsheet/UndoEmptyXSheet");
    // Makes sure that the message key used for the undo entry is found in the message texts and
    // does not yield the "[Unknown:" text.
    EXPECT_EQ(std::string(name.text.c_str()).find("[Unknown:"), std::string::npos);
    ASSERT_TRUE(manager.can_undo());
    manager.undo();
    EXPECT_EQ(roundtrip::write_object(true, sheet.get()), before);
    // The recorder is declared after the sheet and so is destroyed before it; detaching it keeps
    // the sheet from holding a dangling pointer.
    sheet->set_recorder(nullptr);

    // Without a recorder the change is applied by the editor and not kept.
    auto* loose = new LabelChange(data, "x", "y");
    loose->apply();
    sheet->add_change(loose);
    EXPECT_FALSE(sheet->commit_changes(QORMessage("xsheet/UndoEmptyXSheet")));
}

TEST(Sheet, DamagedSheetsGiveTheStreamError) {
    std::unique_ptr<XSheet> sheet = sample_sheet();
    for (bool binary : {false, true}) {
        const std::string bytes = roundtrip::write_object(binary, sheet.get());
        // The longest prefix tried lacks the last two bytes. Each one must end in an error or in
        // no object, never in a half-read sheet that is taken for a whole one.
        for (size_t cut = 0; cut + 1 < bytes.size(); cut += 2) {
            auto back = roundtrip::read_object<XSheet>(bytes.substr(0, cut));
            EXPECT_TRUE(back.error != 0 || back.object == nullptr) << cut;
        }
        for (size_t i = 0; i < bytes.size(); i += 2) {
            // The masks flip the lowest bit, the bit that separates upper from lower case in ASCII
            // letters, and the whole byte.
            for (unsigned char mask : {0x01, 0x20, 0xff}) {
                std::string damaged = bytes;
                damaged[i] = static_cast<char>(damaged[i] ^ mask);
                auto back = roundtrip::read_object<XSheet>(damaged);
                // A changed byte may fall into a label or a number and still give a readable
                // sheet, so no error is demanded. What does load must be properly linked, with a
                // parent for each track.
                if (back.error == 0 && back.object) {
                    for (SubColumn* s : back.object->all_sub_columns()) EXPECT_NE(s->parent(), nullptr);
                }
            }
        }
    }
}

TEST(ColumnNodes, NodeAndColumnBindBothWays) {
    XSheet sheet;
    CNodeGraph graph(&sheet);
    auto* node = new TestColumnNode();
    // The node has its column, header cells included, from construction on, before it joins any
    // graph.
    ASSERT_NE(node->column(), nullptr);
    EXPECT_EQ(node->column()->node(), node);
    EXPECT_EQ(node->column()->headers().head()->frame(), -6);
    node->create_channels();
    EXPECT_EQ(node->name(), QORString("Col Test"));
    EXPECT_EQ(node->column()->category(), 3);
    node->add_sub_column(0, new SubColumn(), "Size");
    ASSERT_NE(node->first_sub_column(), nullptr);
    EXPECT_STREQ(node->first_sub_column()->name()->c_str(), "Size");

    node->add_to_graph(&graph);
    EXPECT_EQ(node->column()->parent(), &sheet);
    EXPECT_EQ(sheet.track_count(), 1);
    EXPECT_EQ(XSNode::graph_columns(graph).size(), 1u);
    // Stores the column's id in the node. This must come before the node is written, because the
    // stored id is the one link the read node has to its column.
    node->remember_column_id();
    EXPECT_EQ(node->column_id(), node->column()->id());

    // A node read back has no column until it is bound through its id.
    node->set_modified(false, false);
    const std::string bytes = roundtrip::write_object(false, node);
    auto back = roundtrip::read_object<TestColumnNode>(bytes);
    ASSERT_NE(back.object, nullptr);
    EXPECT_EQ(back.object->column(), nullptr);
    EXPECT_EQ(back.object->column_id(), node->column_id());
    EXPECT_EQ(roundtrip::write_object(false, back.object.get()), bytes);

    // Removed from the graph, the column leaves the sheet and stays the node's.
    Column* col = node->column();
    node->remove_from_graph();
    EXPECT_EQ(sheet.track_count(), 0);
    EXPECT_EQ(col->parent(), nullptr);
    EXPECT_EQ(node->column(), col);

    back.object->set_graph(&graph);
    sheet.add_column(col, nullptr);
    // Unbinding the first node leaves the column free to be found again by its id. The false
    // returned by bind_to_owner is no failure here, as the next two checks show both directions of
    // the link in place.
    col->set_node(nullptr);
    EXPECT_FALSE(back.object->bind_to_owner());
    EXPECT_EQ(back.object->column(), col);
    EXPECT_EQ(col->node(), back.object.get());
    back.object->set_graph(nullptr);
    // The column now belongs to the read node's binding, so it survives the deletion of the first
    // node and can still be removed and deleted below.
    delete node;
    // The sheet deletes the column; the node it was bound to forgets it.
    sheet.remove_column(col);
    delete col;
    EXPECT_EQ(back.object->column(), nullptr);
}

TEST(ColumnNodes, DrawingWindowDefaults) {
    TestColumnNode node;
    EXPECT_FALSE(node.is_drawable());
    EXPECT_TRUE(node.canvas_bounds(1).is_empty());
    EXPECT_FALSE(node.is_camera());
    EXPECT_EQ(node.depth(1), 0.0);
    // The bounds call is static and takes the node as an argument, so it must give an empty result
    // for a node that draws nothing as well.
    EXPECT_TRUE(DWNode::output_bounds(1, &node, Matrix44(), false, 0.0, nullptr).is_empty());
    EXPECT_TRUE(node.is_a("DWNode"));
    // One track: its title sums the node up.
    SubColumn* t = new SubColumn();
    node.add_sub_column(0, t, "Only");
    add_keys(*t, {3});
    EXPECT_EQ(node.description(), QORString("..."));
    // The class check follows the chain of bases, so XSNode matches although the class names only
    // DWNode as its base.
    EXPECT_TRUE(node.is_a("XSNode"));
}

}  // namespace

namespace {

TEST(Sheet, TextListingOfATwoTrackSheet) {
    XSheet sheet;
    // The frame count shows up twice in the listing: as the 10 that closes the sheet's last line,
    // and in the key at frame 2, whose length is 10 - 2 = 8.
    sheet.adopt_frame_count(10);
    Column* c = column("C");
    sheet.add_column(c, nullptr);
    c->add_sub_column(track("T", {2}), nullptr);
    c->add_sub_column(track("U", {}), nullptr);
    // Field order of every record; the tracks name their column by back reference (@4).
    const std::string expected =
        "@QOR-ASCII:118\n"
        "0 #XSheet{\n"
        "0 0 @-1 \n"
        "0 1 0 1 1 #Column{\n"
        "0 6 #ColumnHeaderCell{\n"
        "0 -6 0 #CellData{\n"
        "#QORString{\n"
        "1 C\n"
        "}\n"
        "@7 \n"
        "0 \n"
        "}\n"
        "\n"
        "}\n"
        "#BaseCell{\n"
        "0 -5 0 #CellData{\n"
        "#QORString{\n"
        "1  \n"
        "}\n"
        "@10 \n"
        "0 \n"
        "}\n"
        "\n"
        "}\n"
        "#BaseCell{\n"
        "0 -4 0 #CellData{\n"
        "#QORString{\n"
        "1  \n"
        "}\n"
        "@13 \n"
        "0 \n"
        "}\n"
        "\n"
        "}\n"
        "#BaseCell{\n"
        "0 -3 0 #CellData{\n"
        "#QORString{\n"
        "1  \n"
        "}\n"
        "@16 \n"
        "0 \n"
        "}\n"
        "\n"
        "}\n"
        "#BaseCell{\n"
        "0 -2 0 #CellData{\n"
        "#QORString{\n"
        "1  \n"
        "}\n"
        "@19 \n"
        "0 \n"
        "}\n"
        "\n"
        "}\n"
        "#BaseCell{\n"
        "0 -1 0 #CellData{\n"
        "#QORString{\n"
        "1  \n"
        "}\n"
        "@22 \n"
        "0 \n"
        "}\n"
        "\n"
        "}\n"
        "@0 \n"
        "1 1 0 1 2 #SubColumn{\n"
        "1 #KeyCell{\n"
        "0 2 0 #CellData{\n"
        "#QORString{\n"
        "1 2\n"
        "}\n"
        "@28 \n"
        "0 \n"
        "}\n"
        "8 -1 1 1 @-1 \n"
        "\n"
        "}\n"
        "1 #ColumnHeaderCell{\n"
        "0 0 0 #CellData{\n"
        "#QORString{\n"
        "1 T\n"
        "}\n"
        "@32 \n"
        "0 \n"
        "}\n"
        "\n"
        "}\n"
        "@4 \n"
        "1 1 0 \n"
        "}\n"
        "#SubColumn{\n"
        "0 1 #ColumnHeaderCell{\n"
        "0 0 0 #CellData{\n"
        "#QORString{\n"
        "1 U\n"
        "}\n"
        "@38 \n"
        "0 \n"
        "}\n"
        "\n"
        "}\n"
        "@4 \n"
        "2 1 0 \n"
        "}\n"
        "1 @-1 \n"
        "-1 \n"
        "}\n"
        "1 @-1 \n"
        "-1 5 7 10 \n"
        "}\n";
    // Back reference numbers grow with the objects written before them. Each header cell brings a
    // cell, its data and a string, so the numbers there rise by three: 7, 10, 13. One more object
    // in an early record therefore shifts the later references too.
    EXPECT_EQ(roundtrip::write_object(false, &sheet), expected);
}

}  // namespace

namespace {

// Data naming a file that is lost.
class LostFileData : public CellData {
public:
    using CellData::CellData;
    // True means that the file is lost; attach passes this answer on as its own result.
    bool file_check() override { return true; }
};

TEST(Sheet, AttachingStopsAtALostFileAndClearsNarrowTracks) {
    XSheet sheet;
    Column* c = column("C");
    sheet.add_column(c, nullptr);
    SubColumn* narrow = track("N", {1});
    c->add_sub_column(narrow, nullptr);
    narrow->make_narrow();
    QORObject scene;
    // False means that no lost file was met. The scene is kept, and the narrow track is back to
    // display 0.
    EXPECT_FALSE(sheet.attach(&scene));
    EXPECT_EQ(sheet.scene(), &scene);
    EXPECT_EQ(narrow->display(), 0);

    SubColumn* lost = track("L", {4});
    c->add_sub_column(lost, nullptr);
    lost->first_key_cell()->set_data(new LostFileData());
    EXPECT_TRUE(sheet.attach(&scene));
    // A column is the same at two frames if its tracks are. The key at 4 holds through 5 and 6,
    // but between 3 and 4 track "L" goes from no key to its first one.
    EXPECT_TRUE(c->same_at(5, 6));
    EXPECT_FALSE(c->same_at(3, 4));
}

// A track whose cells name files and use assets, as the file-based families do.
class FileTrack : public SubColumn {
public:
    explicit FileTrack(std::vector<std::string> files) : files_(std::move(files)) {}
    // The list is shared by the tracks, so with unique set a name that another track has added
    // already is left out as well.
    void collect_file_names(QORStringList& list, bool unique) override {
        for (const std::string& f : files_) list.add(f.c_str(), unique);
    }
    void mark_assets_used() override { ++marked; }
    // A counter and not a flag, so that a second visit to the same track would show.
    int marked = 0;

private:
    std::vector<std::string> files_;
};

TEST(Sheet, FileNamesAndAssetUseReachEveryTrackOfEveryColumn) {
    XSheet sheet;
    Column* a = column("A");
    Column* b = column("B");
    sheet.add_column(a, nullptr);
    sheet.add_column(b, a);
    auto* one = new FileTrack({"/s/bg.tif", "/s/ol.tif"});
    auto* two = new FileTrack({"/s/bg.tif"});
    a->add_sub_column(one, nullptr);
    b->add_sub_column(track("T", {1}), nullptr);
    b->add_sub_column(two, nullptr);

    QORStringList all, once;
    // Without unique the list has 2 + 1 = 3 names. With it "/s/bg.tif" of column B is dropped as a
    // repeat, which leaves 2 in the order first met.
    sheet.collect_file_names(all, false);
    sheet.collect_file_names(once, true);
    EXPECT_EQ(all.count(), 3);
    ASSERT_EQ(once.count(), 2);
    EXPECT_STREQ(once.nth(0).c_str(), "/s/bg.tif");
    sheet.mark_assets_used();
    EXPECT_EQ(one->marked, 1);
    EXPECT_EQ(two->marked, 1);
}

}  // namespace

// Readers keep what a track showed until the sheet's edit count moves: every
// edit of what a track shows moves it, whichever way it is made.
TEST(Sheet, EveryEditMovesTheEditCount) {
    struct Fixture {
        Column* owner = column("C");
        xstest::TestTrack* keyed = new xstest::TestTrack(30);
        SubColumn* other = track("other", {3});
        std::unique_ptr<SubColumn> free_track = std::make_unique<SubColumn>();
        std::unique_ptr<SubColumn> taken;
        KeyCell* first = nullptr;   // at frame 5
        KeyCell* second = nullptr;  // at frame 12
        std::string track_bytes;
        Fixture() {
            owner->add_sub_column(keyed, nullptr);
            owner->add_sub_column(other, nullptr);
            add_keys(*keyed, {5, 12});
            first = keyed->find_key(5);
            second = keyed->find_key(12);
            // A free track: one in a column is written with its column.
            add_keys(*free_track, {2});
            track_bytes = roundtrip::write_object(true, free_track.get());
        }
        // Deleting the column also deletes the tracks still in it. A track taken out is held by
        // taken and a free one by free_track, so nothing is deleted twice.
        ~Fixture() { delete owner; }
    };
    const struct {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing and reach their
        // objects through the fixture.
        void (*edit)(Fixture&);
    } cases[] = {
        {"cell put into a list", [](Fixture& f) { f.keyed->keys().insert(new KeyCell(f.keyed, 20)); }},
        {"cell taken from a list", [](Fixture& f) { delete f.keyed->keys().remove(f.second); }},
        {"list emptied", [](Fixture& f) { f.keyed->keys().delete_all(); }},
        {"track read",
         [](Fixture& f) {
             auto back = roundtrip::read_object<SubColumn>(f.track_bytes);
             ASSERT_NE(back.object, nullptr);
         }},
        {"cell's frame set", [](Fixture& f) { f.second->set_frame(13); }},
        {"cell's data set", [](Fixture& f) { f.first->set_data(new CellData()); }},
        {"key's stored length set", [](Fixture& f) { f.second->set_stored_length(1); }},
        {"key's length worked out anew",
         [](Fixture& f) {
             // With 20 frames the last key, at 12, comes to a length of 20 - 12 = 8, so there is a
             // new value to work out.
             f.keyed->set_frames(20);
             f.second->update_length();
         }},
        {"key's mode set", [](Fixture& f) { f.first->set_interpolation_mode(kKeyOwnFrame); }},
        {"key's hold limited", [](Fixture& f) { f.first->set_hold_length(2); }},
        {"key's step set", [](Fixture& f) { f.first->set_step(2); }},
        {"key's timing curve set", [](Fixture& f) { f.first->set_fairing(new Fairing(3)); }},
        {"key's timing copied", [](Fixture& f) { f.first->copy_timing(*f.second); }},
        {"key re-timed", [](Fixture& f) { f.first->retime(); }},
        {"key given a track", [](Fixture& f) { f.first->set_subcolumn(f.other); }},
        {"track's id set", [](Fixture& f) { f.keyed->set_id(9); }},
        {"track destroyed", [](Fixture& f) { f.free_track.reset(); }},
        {"track added to a column", [](Fixture& f) { f.owner->add_sub_column(f.free_track.release(), nullptr); }},
        {"track moved in its column", [](Fixture& f) { f.owner->move_sub_column(f.other, nullptr); }},
        {"track taken from its column", [](Fixture& f) { f.taken.reset(f.owner->remove_sub_column(f.other)); }},
    };
    for (const auto& c : cases) {
        // A fresh fixture for each case, as some edits delete or move what others use. The count
        // is read after it is built and compared before it is destroyed, since both of these are
        // edits too.
        Fixture f;
        const std::uint64_t before = SheetEdits::count();
        c.edit(f);
        EXPECT_NE(SheetEdits::count(), before) << c.what;
    }
}

TEST(Sheet, SheetNamingItselfAsParentOrTrackIsRefused) {
    // A text stream whose sheet is its own parent and lists itself as a track.
    const std::string bytes = "@QOR-ASCII:128\n0 #XSheet{\n0 0 @-0 \n0 1 0 1 1 @0 \n0 0 0 0 0 0 0 0\n}\n";
    auto back = roundtrip::read_object<XSheet>(bytes);
    // If such a sheet were accepted, a walk up its parents or down its tracks would never end.
    EXPECT_NE(back.error, 0);
    EXPECT_EQ(back.object, nullptr);
}

namespace {

// Joins the names of the top columns in sheet order, so one-letter names make a string such as
// "abc" that shows order and presence at once. The cast relies on the sheet's direct tracks being
// columns.
std::string column_names(const XSheet& sheet) {
    std::string out;
    for (const QORLinkOb* l = sheet.tracks().head(); l != nullptr; l = l->next())
        out += static_cast<const Column*>(l->object())->name()->c_str();
    return out;
}

}  // namespace

// Undo takes the inserted column out and Redo puts it back where it stood;
// a column still out when its change goes is deleted with it.
TEST(Sheet, ColumnInsertChangeTakesTheColumnOutAndBackInPlace) {
    const struct {
        const char* what;
        // The -1 of the last case is never used as an index, because new_column then selects a
        // newly made column.
        int inserted;  // index into abc of the column the change records
        bool new_column;
        const char* after_undo;
        const char* after_redo;
    } cases[] = {
        {"first", 0, false, "bc", "abc"},
        {"middle", 1, false, "ac", "abc"},
        {"last", 2, false, "ab", "abc"},
        {"a new column goes last", -1, true, "abc", "abcn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        XSheet sheet;
        ChangeManager manager(10);
        ChangeRecorder recorder(manager);
        sheet.set_recorder(&recorder);
        std::vector<Column*> abc;
        for (const char* n : {"a", "b", "c"}) {
            abc.push_back(column(n));
            sheet.add_column(abc.back(), nullptr);
        }
        Column* subject = c.new_column ? column("n") : abc[static_cast<std::size_t>(c.inserted)];
        auto* change = new ColumnInsertChange(subject, &sheet, c.new_column);
        // A new column is not in the sheet yet, so toggle puts it in, at the end. The other cases
        // record a column that already stands there, and a toggle would take it out.
        if (c.new_column) change->toggle();
        sheet.add_change(change);
        ASSERT_TRUE(sheet.commit_changes(QORMessage("xsheet/UndoAddColumn")));
        manager.undo();
        EXPECT_EQ(column_names(sheet), c.after_undo);
        EXPECT_EQ(subject->parent(), nullptr);
        manager.redo();
        EXPECT_EQ(column_names(sheet), c.after_redo);
        EXPECT_EQ(subject->parent(), &sheet);
        // The last undo leaves the column outside the sheet, so deleting the change and then the
        // sheet frees it just once.
        manager.undo();
        sheet.set_recorder(nullptr);
    }  // the recorder deletes the change, and with it the column that is out
}

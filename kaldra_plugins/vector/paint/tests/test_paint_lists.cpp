// Paint lists of a level: numbers and labels from the paint table, copies
// that keep labels, frames prepared on a drawing's curves, stored forms and
// orderings rebuilt by label.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CapturedStderr.h"
#include "Fill.h"
#include "FrameElements.h"
#include "FramePaintOb.h"
#include "FrameSet.h"
#include "PaintLabelOrdering.h"
#include "PaintList.h"
#include "PaintTable.h"
#include "PaintTestSupport.h"
#include "QOROStream.h"
#include "SquidgeTable.h"
#include "StreamRoundTrip.h"

namespace {

using roundtrip::Record;

// Squares 10 apart with side 4 do not overlap, so each fill has a curve of its own.
FrameSquidge* square(FrameSet& set, double x0) {
    auto* s = static_cast<FrameSquidge*>(set.new_set_curve());
    for (Vector2 p : {Vector2(x0, 0), Vector2(x0 + 4, 0), Vector2(x0 + 4, 4), Vector2(x0, 4)})
        s->append(s->make_knot(p, p, p));
    s->set_closed();
    set.add_squidge(s);
    return s;
}

// The fill has no owner yet; the caller passes it to a list, which then frees it.
Fill* fill_on(SetSquidge* c, double red = 1.0) {
    SetSquidge* curves[] = {c};
    return new Fill(1, curves, ColourValue(red, 0, 0), OpacityValue(1));
}

// Reads the labels in list order through the delegates, so it also works for a list that has no
// table.
std::vector<int> labels(const PaintList& list) {
    std::vector<int> out;
    for (const QORLinkOb* l = list.delegates().head(); l != nullptr; l = l->next())
        out.push_back(static_cast<SetPaintOb*>(l->object())->label());
    return out;
}

TEST(PaintTables, ListsGetNewNumbersAndPaintNewLabels) {
    PaintTable table;
    PaintFrame a(&table), b(&table);
    EXPECT_EQ(a.list_number(), 1);
    EXPECT_EQ(b.list_number(), 2);
    // Leaving the table resets the number to 0. On return the list gets 3, one more than the
    // largest in use, and not its old 1.
    table.unregister_list(&a);
    EXPECT_EQ(a.list_number(), 0);
    EXPECT_TRUE(table.register_list(&a));
    EXPECT_EQ(a.list_number(), 3);
    // A list that has a number is refused, so it cannot be registered twice.
    EXPECT_FALSE(table.register_list(&a));

    FrameSet set;
    a.add_paint(fill_on(square(set, 0)));
    a.add_paint(fill_on(square(set, 10)));
    b.add_paint(fill_on(square(set, 20)));
    EXPECT_EQ(labels(a), (std::vector<int>{1, 2}));
    // Labels count across the whole table: list a took 1 and 2, so the first paint in b gets 3.
    EXPECT_EQ(labels(b), (std::vector<int>{3}));
    EXPECT_EQ(b.paint_by_label(3), static_cast<SetPaintOb*>(b.delegates().head()->object())->get_paint());
    // A label is looked up together with the list's number, so paint of another list is not found.
    EXPECT_EQ(a.paint_by_label(3), nullptr);
}

TEST(PaintTables, CopiedFramesKeepLabelsUnderANewNumber) {
    PaintTable table;
    FrameSet set;
    PaintFrame a(&table);
    a.add_paint(fill_on(square(set, 0)));
    a.add_paint(fill_on(square(set, 10)));
    PaintFrame copy(a);
    EXPECT_NE(copy.list_number(), a.list_number());
    EXPECT_EQ(labels(copy), labels(a));
    for (int label : labels(a)) {
        ASSERT_NE(copy.paint_by_label(label), nullptr);
        // The same label leads to a separate paint in each list, and the copy's paint names the
        // copy as its owner.
        EXPECT_NE(copy.paint_by_label(label), a.paint_by_label(label));
        EXPECT_EQ(copy.paint_by_label(label)->owner(), &copy);
    }
    // A second delegate of a label the list has is not linked.
    auto* twin = static_cast<SetPaintOb*>(static_cast<SetPaintOb*>(copy.delegates().head()->object())->copy_with_paint());
    EXPECT_FALSE(copy.add(twin));
    // The failed link does not keep the delegate out of the list: two copied and the twin make
    // three, and the list now holds the twin.
    EXPECT_EQ(copy.count(), 3);
}

TEST(PaintTables, FramesKeepOnlyPaintThatFindsItsCurves) {
    SquidgeTable curves;
    PaintTable table;
    // This set has a table, unlike those in the tests above, because the paint has to find its
    // curves in another drawing by id.
    FrameSet key(&curves);
    FrameSquidge* kept = square(key, 0);
    FrameSquidge* gone = square(key, 10);
    PaintFrame list(&table);
    list.add_paint(fill_on(kept));
    list.add_paint(fill_on(gone));

    FrameSet later(key);
    FrameSquidge* copy_of_gone = later.curve(gone->get_id());
    // The copied drawing keeps both curve ids, so taking out this one leaves the second fill
    // without its curve. Removal does not free the curve, hence the delete.
    later.remove_squidge(copy_of_gone);
    delete copy_of_gone;

    // Building a frame on a drawing drops the unmatched paint at once: label 2 goes, label 1
    // stays.
    PaintFrame frame(list, &later);
    EXPECT_EQ(frame.frame_set(), &later);
    EXPECT_EQ(labels(frame), (std::vector<int>{1}));

    PaintFrame purged(list);
    // With false the drawing is set but the unmatched paint stays; the second call, with true,
    // removes it.
    purged.set_frame_set(&later, false);
    EXPECT_EQ(purged.count(), 2);
    purged.set_frame_set(&later, true);
    EXPECT_EQ(labels(purged), (std::vector<int>{1}));
    // Purged paint must leave the table too, or a later lookup would return a freed object.
    EXPECT_EQ(table.find_paint(2, purged.list_number()), nullptr);
}

TEST(PaintTables, RemovingPaint) {
    PaintTable table;
    FrameSet set;
    PaintFrame list(&table);
    PaintLabelOrdering order;
    // Attached before the paint is added, so that adding and removing paint also updates the
    // order.
    list.set_ordering(&order);
    Fill* f = fill_on(square(set, 0));
    list.add_paint(f);
    EXPECT_EQ(order.count(), 1);
    // The caller owns what remove_paint() returns; the list, the order and the table must all have
    // let go of it.
    std::unique_ptr<PaintOb> taken(list.remove_paint(f));
    EXPECT_EQ(taken.get(), f);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(order.count(), 0);
    EXPECT_EQ(table.find_paint(1, list.list_number()), nullptr);
    // A copy made after the removal belongs to no list, so removing it has to report and return
    // null.
    Fill stray(*f);
    EXPECT_NE(stderr_of([&] { EXPECT_EQ(list.remove_paint(&stray), nullptr); }).find("paint isn't in this frame\n"),
              std::string::npos);
}

TEST(PaintTables, UnlinkedListsAndEmptyDelegatesReport) {
    PaintFrame loose;
    struct Case {
        const char* text;
        std::function<void()> act;
    };
    // A delegate without paint. Its methods must report the missing paint or table and carry on,
    // not follow a null pointer.
    FramePaintOb empty;
    // The first two texts differ by a single space, so each case pins the exact wording of its own
    // method.
    const std::vector<Case> cases = {
        {"tried to find paint when not linked to paint table\n", [&] { EXPECT_EQ(loose.find(&empty), nullptr); }},
        {"tried to find paint when notlinked to paint table\n", [&] { EXPECT_EQ(loose.find_by_label(1), nullptr); }},
        {"inquired paint type for NULL paint\n", [&] { EXPECT_EQ(empty.paint_type(), -1); }},
        {"tried to set label when no paint present\n", [&] { empty.set_label(4); }},
        {"SetPaintOb: no table to link to\n", [&] { EXPECT_FALSE(empty.link()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_NE(stderr_of(c.act).find(c.text), std::string::npos);
    }
}

TEST(PaintTables, ListsRoundTripWithTheirPaint) {
    PaintTable table;
    FrameSet set;
    PaintFrame list(&table);
    list.add_paint(fill_on(square(set, 0), 0.25));
    list.add_paint(fill_on(square(set, 10), 0.5));
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        PaintTable again;  // outlives the list read
        // The fills name their curves, which the level writes first.
        auto back = painttest::read_after<PaintFrame>(binary, -1, {&set}, list);
        ASSERT_EQ(back.error, 0);
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.object->table(), nullptr);
        // Without a table the list has no number, but its labels are stored and come back
        // unchanged.
        EXPECT_EQ(back.object->list_number(), 0);
        EXPECT_EQ(labels(*back.object), labels(list));
        // Lookup by label goes through the table, so the list must be linked before the next step.
        back.object->link_to_table(&again);
        // Label 2 belongs to the second fill added, the one with red 0.5.
        auto* f = dynamic_cast<Fill*>(back.object->paint_by_label(2));
        ASSERT_NE(f, nullptr);
        EXPECT_DOUBLE_EQ(f->colour().red, 0.5);
        EXPECT_EQ(f->owner(), back.object.get());
        // Paint and delegate must point to each other again after reading.
        EXPECT_EQ(f->delegate()->get_paint(), f);
    }
}

TEST(PaintTables, WrongFormatMarkersAreReported) {
    // Typed so that the stream writes a null object reference.
    const QORObject* none = nullptr;
    struct Case {
        const char* text;
        ClassDescriptor* cls;
        std::function<void(QOROStream&)> body;
    };
    const std::vector<Case> cases = {
        {"FramePaintOb: unknown version\n", FramePaintOb::descriptor(), [&](QOROStream& o) { o << none << 91 << 100201 << 1; }},
        {"PaintList: unknown version \n", PaintFrame::descriptor(),
         [&](QOROStream& o) {
             o << none;
             o.store(QORString(""));
             o << 100701 << none;
         }},
        {"unknown version\n", FramePaintOb::descriptor(), [&](QOROStream& o) { o << none << 92 << 100200 << 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Record rec(c.cls, c.body);
        const std::string bytes = roundtrip::write_object(true, &rec);
        // Read as the base class because the cases mix two classes. Just the message matters here,
        // so the result is dropped.
        std::string err = stderr_of([&] { roundtrip::read_object<QORObject>(bytes); });
        EXPECT_NE(err.find(c.text), std::string::npos) << err;
    }
}

TEST(PaintTables, OrderingsAreRebuiltByLabel) {
    PaintTable table;
    FrameSet set;
    PaintFrame list(&table);
    PaintLabelOrdering order;
    list.set_ordering(&order);
    // Each new paint goes to the front of the order.
    for (double x : {0.0, 10.0, 20.0}) list.add_paint(fill_on(square(set, x)));
    // Front to back: 3, 2, 1.
    PaintFrame copy(list);
    delete copy.remove_paint(copy.paint_by_label(2));
    PaintLabelOrdering rebuilt;
    // Goes by the labels 3, 2, 1 and takes the copy's own paint for each. Label 2 was removed from
    // the copy and is skipped, which leaves 3, 1.
    rebuilt.copy_from(order, &copy);
    ASSERT_EQ(rebuilt.count(), 2);
    EXPECT_EQ(rebuilt.at(0), copy.paint_by_label(3));
    EXPECT_EQ(rebuilt.at(1), copy.paint_by_label(1));

    auto* d1 = static_cast<SetPaintOb*>(copy.paint_by_label(1)->delegate());
    auto* d3 = static_cast<SetPaintOb*>(copy.paint_by_label(3)->delegate());
    // A null replacement removes the entry.
    rebuilt.replace(d1, nullptr);
    EXPECT_EQ(rebuilt.count(), 1);
    // A null first argument adds at the back, so the order is 3, 1 again.
    rebuilt.replace(nullptr, d1);
    EXPECT_EQ(rebuilt.at(1), d1->get_paint());
    // The new paint takes the place of the old one at the front.
    rebuilt.replace(d3, d1);
    EXPECT_EQ(rebuilt.at(0), d1->get_paint());
    delete copy.remove_paint(nullptr);
}

}  // namespace

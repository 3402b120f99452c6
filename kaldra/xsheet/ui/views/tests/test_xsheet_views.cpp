// The exposure-sheet views on a canvas: the root's sheet-wide geometry and
// scrolling, the canvas's scroll adjustment and the scroller, contracting,
// hiding and expanding columns, the drawing passes and the registry's
// sub-column views by class name.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "ColumnView.h"
#include "CellData.h"
#include "Fairing.h"
#include "KeyCell.h"
#include "QORMessage.h"
#include "RecordingAlerts.h"
#include "Settings.h"
#include "SubColumn.h"
#include "XSheetScroller.h"
#include "XSheetSelection.h"
#include "XSheetViewRegistry.h"
#include "XSheetViewTestSupport.h"

namespace {

struct Fill {
    double r, g, b, x, y, w, h;
};

// The fills the painter recorded, each with the colour set before it.
std::vector<Fill> fills_of(const RecordingPainter& p) {
    std::vector<Fill> out;
    double r = 0, g = 0, b = 0;
    for (const std::string& line : p.calls) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "colour") in >> r >> g >> b;
        if (word == "fill") {
            Fill f{r, g, b, 0, 0, 0, 0};
            in >> f.x >> f.y >> f.w >> f.h;
            out.push_back(f);
        }
    }
    return out;
}

// The colour of the full-width row line at the world height, or -1 grey for none.
Fill row_line_at(const std::vector<Fill>& fills, double y) {
    for (const Fill& f : fills)
        if (f.h == 1.0 && f.y == y && f.w > 10.0) return f;
    return Fill{-1, -1, -1, 0, 0, 0, 0};
}

}  // namespace

// A sheet of 100 frames, 7 header rows and 5 trailing rows on a canvas 300
// units high with rows 13 high.
TEST(XSheetView, GeometryAndScrollingOfTheSheet) {
    ScopedDefault rows("*.XSheetRowHeight", "0");
    ColumnView::reset_row_height_setting();
    TestSheet s(100);
    XSheetView& root = *s.root;
    ASSERT_EQ(root.inq_row_height(), 13.0);
    EXPECT_EQ(root.inq_visible_rows(), 16);
    root.scroll_to_fraction(1.0);
    EXPECT_EQ(root.inq_first_frame(), 89);
    root.set_first_frame(1);
    root.show_frame(100);
    EXPECT_EQ(root.inq_first_frame(), 90) << "h + 1, not the scroll limit";
    root.set_first_frame(30);
    root.scroll_by_key(0x27);
    EXPECT_EQ(root.inq_first_frame(), 17);
    root.set_first_frame(1);
    root.scroll_by_key(0x29);
    EXPECT_EQ(root.inq_first_frame(), 14);

    root.set_current_frame(7, false);
    for (int f : {0, 101}) {
        root.set_current_frame(f, false);
        EXPECT_EQ(root.current_frame(), 7) << f;
    }
    EXPECT_EQ(s.host.shown_frame, 7);

    root.set_first_frame(5);
    QORRectangle r;
    SubColumnView& v = *root.children().front();
    v.inq_row_rect(r, 3);
    EXPECT_DOUBLE_EQ(r.min_y(), v.origin().y - (7 - 20) * 13.0) << "20 rows above the last header row";
    v.inq_row_rect(r, 0);
    EXPECT_DOUBLE_EQ(r.min_y(), v.origin().y - 7 * 13.0) << "the last header row";
    v.inq_row_rect(r, 5);
    EXPECT_DOUBLE_EQ(r.min_y(), v.origin().y - 8 * 13.0) << "the first frame shown, under the header";
    const double x = v.origin().x + 2.0;
    EXPECT_EQ(v.frame_at(Vector2(x, v.origin().y + 5.0)), -14);
    EXPECT_EQ(v.frame_at(Vector2(x, v.bounds().min_y() - 5.0)), 200);
    EXPECT_EQ(v.frame_at(Vector2(x, v.origin().y - 0.5)), -6) << "the name row";
    EXPECT_EQ(v.frame_at(Vector2(x, v.origin().y - 7 * 13.0 - 0.5)), 5);

    // Scroll offsets move the first frame by whole rows, rounded.
    struct Delta {
        double rows;
        int moved;
    };
    for (const Delta& d : {Delta{2.4, 2}, Delta{2.6, 3}, Delta{0.4, 0}}) {
        root.set_first_frame(50);
        const Vector2 left = s.canvas->adjust_scroll_delta(Vector2(0.0, d.rows * 13.0));
        EXPECT_EQ(root.inq_first_frame(), 50 - d.moved) << d.rows;
        EXPECT_EQ(left.y, 0.0) << "the canvas itself never scrolls vertically";
    }
}

TEST(XSheetScroller, BarsMoveTheFirstFrameAndThePinnedColumn) {
    TestSheet s(100);
    auto* scroller = new XSheetScroller(s.canvas.get(), nullptr, nullptr);
    s.canvas->set_scroller(scroller);
    s.root->set_first_frame(40);
    scroller->scrolled(-1.0, 0.25);
    EXPECT_DOUBLE_EQ(scroller->vertical(), 0.75);
    EXPECT_DOUBLE_EQ(scroller->horizontal(), 0.0) << "the horizontal bar did not move";
    EXPECT_EQ(s.root->inq_first_frame(), static_cast<int>(std::floor(89 * 0.75)) + 1);

    // Three plain columns are narrower than the canvas: no sideways scrolling.
    const Vector2 d = s.canvas->adjust_scroll_delta(Vector2(35.0, 0.0));
    EXPECT_EQ(d.x, 0.0);
    s.canvas->set_origin(20.0, 0.0);
    scroller->canvas_resized();
    EXPECT_EQ(s.canvas->inq_origin().x, 0.0);
    EXPECT_DOUBLE_EQ(s.root->pinned_column()->origin().x, 1.0);
}

// Every clamp takes the upper limit first and then 1, and a fraction with a
// denominator of 0 or less is 0: sheets shorter than the canvas show from frame 1.
TEST(XSheetView, ShortSheetsOnTallCanvasesStayAtTheFirstFrame) {
    for (int frames : {1, 5, 10, 11}) {
        TestSheet s(frames);
        XSheetView& root = *s.root;
        root.scroll_to_fraction(1.0);
        EXPECT_EQ(root.inq_first_frame(), 1) << frames;
        root.set_first_frame(frames + 50);
        EXPECT_EQ(root.inq_first_frame(), 1) << frames;
        root.show_frame(frames);
        EXPECT_EQ(root.inq_first_frame(), 1) << frames;
        EXPECT_EQ(root.inq_scroll_fraction(), 0.0) << frames;
        s.canvas->adjust_scroll_delta(Vector2(0.0, -5 * 13.0));
        EXPECT_EQ(root.inq_first_frame(), 1) << frames << ": dragging up past the end";
        s.canvas->adjust_scroll_delta(Vector2(0.0, 5 * 13.0));
        EXPECT_EQ(root.inq_first_frame(), 1) << frames;
    }
}

TEST(XSheetView, AnUnsizedCanvasKeepsTheFirstFrameWhenTheCursorMoves) {
    TestSheet s(100, 3, 1.0, 1.0);
    ASSERT_LE(s.root->inq_visible_rows(), 0);
    s.root->set_current_frame(1, false);
    EXPECT_EQ(s.root->inq_first_frame(), 1);
    EXPECT_EQ(s.root->current_frame(), 1);
}

TEST(ColumnView, ContractHideAndExpand) {
    TestSheet s(20, 7, 300.0, 600.0);
    for (int i = 1; i <= 5; ++i) s.view(i).contract();
    s.relayout();
    const double widths[] = {4, 8, 0, 0, 4};
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(s.view(i).inq_width(), widths[i - 1]) << i;
    s.draw();
    // The 8-unit marker of the run's middle shows three black lines.
    const double x = s.view(2).origin().x;
    std::set<double> marks;
    for (const Fill& f : fills_of(*s.painter))
        if (f.w == 1.0 && f.r == 0 && f.g == 0 && f.b == 0 && f.x > x + 2 && f.x < x + 8) marks.insert(f.x - x);
    EXPECT_EQ(marks, (std::set<double>{3, 5, 7}));
    s.root->expand();
    s.relayout();
    for (int i = 1; i <= 5; ++i) EXPECT_GT(s.view(i).inq_width(), 8.0) << i;

    // Two contracted neighbours are 4 and 4; a hidden column is 0 wide.
    s.view(1).contract();
    s.view(2).contract();
    s.view(4).hide();
    s.relayout();
    EXPECT_EQ(s.view(1).inq_width(), 4.0);
    EXPECT_EQ(s.view(2).inq_width(), 4.0);
    EXPECT_EQ(s.view(4).inq_width(), 0.0);
    s.root->expand();

    // Contract Unselected expands the selected views and contracts the others.
    s.view(3).set_selected(true);
    s.view(3).contract();
    s.root->collapse(0, 1);
    s.relayout();
    EXPECT_GT(s.view(3).inq_width(), 8.0);
    EXPECT_EQ(s.view(1).inq_width(), 4.0);
}

TEST(ColumnView, AColumnWithASelectedChildIsNotContractedByContractUnselected) {
    TestSheet s(20, 2);
    Column& c = s.column(1);
    auto* track = new SubColumn;
    track->make_header_cells();
    c.add_sub_column(track, nullptr);
    s.view(1).add_child_for(track, false);
    ASSERT_EQ(s.view(1).children().size(), 1u);
    s.view(1).children().front()->set_selected(true);
    s.root->collapse(0, 1);
    s.relayout();
    EXPECT_GT(s.view(1).inq_width(), 8.0);
    EXPECT_EQ(s.view(0).inq_width(), 4.0);
    EXPECT_EQ(s.root->inq_column_selection()->count(), 1);
    EXPECT_GE(s.host.selection_notices, 1);
}

TEST(SubColumnView, RowLinesBackgroundsAndTheCursor) {
    ScopedDefault rows("*.XSheetRowHeight", "0");
    ColumnView::reset_row_height_setting();
    TestSheet s(40);
    const double under_header = s.root->origin().y - 7 * 13.0;
    s.draw();
    std::vector<Fill> fills = fills_of(*s.painter);
    Fill f = row_line_at(fills, under_header);
    EXPECT_EQ((std::vector<double>{f.r, f.g, f.b}), (std::vector<double>{1, 0, 0})) << "red under the header at frame 1";
    s.root->set_first_frame(20);
    s.draw();
    fills = fills_of(*s.painter);
    f = row_line_at(fills, under_header);
    EXPECT_EQ((std::vector<double>{f.r, f.g, f.b}), (std::vector<double>{0, 0, 0})) << "black once scrolled";
    // The line under frame 16 is below row 16 - 19 = -3 of the frames shown: off the view.
    s.root->set_first_frame(5);
    s.draw();
    fills = fills_of(*s.painter);
    f = row_line_at(fills, under_header - (16 - 4) * 13.0);
    EXPECT_NEAR(f.r, 0.23, 1e-9);
    EXPECT_NEAR(f.b, 0.38, 1e-9);

    // Columns without a colour (index -1) fill no background.
    s.root->set_first_frame(1);
    s.draw();
    for (const Fill& x : fills_of(*s.painter)) EXPECT_FALSE(x.w > 2.0 && x.h > 100.0 && x.r < 1.0) << x.x;

    // The current frame: red outline in the pinned column.
    s.root->set_current_frame(3, false);
    s.draw();
    bool outlined = false, red = false;
    for (const std::string& line : s.painter->calls) {
        if (line.rfind("colour 1 0 0", 0) == 0) red = true;
        else if (line.rfind("colour", 0) == 0) red = false;
        if (red && line.rfind("stroke_rect", 0) == 0) outlined = true;
    }
    EXPECT_TRUE(outlined);
}

// Drawing visits the cells of the rows shown, however long the sheet.
TEST(SubColumnView, CellsVisitedFollowTheVisibleRows) {
    long visited[2] = {0, 0};
    const int lengths[2] = {100, 10000};
    for (int i = 0; i < 2; ++i) {
        TestSheet s(lengths[i], 1);
        auto* track = new SubColumn;
        track->make_header_cells();
        s.column(0).add_sub_column(track, nullptr);
        track->adopt_frame_count(lengths[i]);
        for (int f = 1; f <= lengths[i]; ++f) track->make_key_at(f);
        s.view(0).add_child_for(track, false);
        s.relayout();
        s.root->set_first_frame(lengths[i] / 2);
        SubColumnView::reset_cells_visited();
        s.draw();
        visited[i] = SubColumnView::cells_visited();
        EXPECT_GT(visited[i], 0);
        EXPECT_LT(visited[i], 4 * (s.root->inq_visible_rows() + 10)) << lengths[i];
    }
    EXPECT_EQ(visited[0], visited[1]);
}

TEST(ColumnView, TheRowHeightSettingIsReadOnce) {
    ColumnView::reset_row_height_setting();
    std::unique_ptr<ScopedDefault> nine = std::make_unique<ScopedDefault>("*.XSheetRowHeight", "9");
    TestSheet s(10, 1);
    const double first = s.view(0).inq_needed_row_height();
    nine.reset();
    ScopedDefault rows("*.XSheetRowHeight", "30");
    EXPECT_EQ(s.view(0).inq_needed_row_height(), first) << "remembered for the process";
    ColumnView::reset_row_height_setting();
    EXPECT_EQ(s.view(0).inq_needed_row_height(), first + 21);
    ColumnView::reset_row_height_setting();
}

namespace {

struct MarkedView : SubColumnView {
    using SubColumnView::SubColumnView;
    double preferred_width() const override { return 42.0; }
};

}  // namespace

// Sub-column views come from the nearest registered class on the chain of
// base classes, classes registered later included.
TEST(XSheetViewRegistry, SubColumnViewsByClassName) {
    SubColumn track;
    std::unique_ptr<SubColumnView> plain(make_subcolumn_view(&track));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->inq_graphic_type(), SubColumnView::kSubColumnType);
    Column column;
    std::unique_ptr<SubColumnView> col(make_subcolumn_view(&column));
    EXPECT_NE(dynamic_cast<ColumnView*>(col.get()), nullptr);
    EXPECT_EQ(col->inq_id(), SubColumnView::kColumnType);

    register_subcolumn_view(new SubColumnViewFunction([](SubColumn* s, SubColumnView* parent) -> SubColumnView* {
        return new MarkedView(s, parent);
    }), "TestMarkedBase");
    // Both classes join the class registry after the view was registered.
    static ClassDescriptor base("TestMarkedBase", "SubColumn", nullptr, 1, nullptr);
    static ClassDescriptor derived("TestMarkedDerived", "TestMarkedBase", nullptr, 1, nullptr);
    ClassManager::instance()->add(&base);
    ClassManager::instance()->add(&derived);
    std::unique_ptr<SubColumnView> v(make_subcolumn_view(QORString("TestMarkedDerived"), &track, nullptr));
    ASSERT_NE(dynamic_cast<MarkedView*>(v.get()), nullptr);
    EXPECT_EQ(v->subcolumn(), &track);
    EXPECT_EQ(make_subcolumn_view(QORString("TestNotAClass"), &track, nullptr), nullptr);
}

namespace {

// A key of the track at the frame with the mode and a curve over the span.
KeyCell* key_at(SubColumn& track, int frame, int mode, int span) {
    KeyCell* k = track.make_key_at(frame);
    k->set_interpolation_mode(mode);
    if (k->fairing() == nullptr) k->set_fairing(new Fairing(span));
    k->fairing()->set_length(span);
    return k;
}

struct KeySheet {
    KeySheet() : s(40, 1) {
        track = new SubColumn;
        track->make_header_cells();
        s.column(0).add_sub_column(track, nullptr);
        track->adopt_frame_count(40);
        s.sheet.set_recorder(&recorder);
    }
    ~KeySheet() { s.sheet.set_recorder(nullptr); }
    TestSheet s;
    SubColumn* track = nullptr;
    ChangeManager manager{10};
    ChangeRecorder recorder{manager};
};

}  // namespace

TEST(KeySelection, CommonCurveAndModesOfTheSelectedKeys) {
    KeySheet k;
    // Each curve spans the frames up to the next key.
    KeyCell* a = key_at(*k.track, 1, kKeyInterpolate, 4);
    KeyCell* b = key_at(*k.track, 6, kKeyInterpolate, 7);
    KeyCell* c = key_at(*k.track, 14, kKeyHold, 3);
    key_at(*k.track, 30, kKeyHold, 1);
    ASSERT_EQ(a->fairing()->length(), 4);
    ASSERT_EQ(b->fairing()->length(), 7);
    KeySelection& sel = *k.s.root->inq_key_selection();
    EXPECT_EQ(sel.common_curve(), nullptr) << "nothing selected";
    EXPECT_EQ(sel.common_interpolation_state(), 3);
    sel.add(a);
    ASSERT_NE(sel.common_curve(), nullptr);
    EXPECT_EQ(sel.common_curve()->length(), 4);
    EXPECT_FALSE(sel.common_curve()->multiple_keys());
    sel.add(b);
    EXPECT_EQ(sel.common_curve()->length(), 6) << "5.5 rounded up";
    EXPECT_TRUE(sel.common_curve()->multiple_keys());
    EXPECT_EQ(sel.common_interpolation_state(), 0);
    sel.add(c);
    EXPECT_EQ(sel.common_interpolation_state(), 3);
    const int notices = k.s.host.selection_notices;
    sel.remove(k.track);  // not in the selection
    EXPECT_EQ(sel.count(), 3);
    EXPECT_EQ(k.s.host.selection_notices, notices + 1) << "still told";

    // Hold on every key is one undo step; Undo puts the modes back.
    k.s.root->set_hold();
    EXPECT_EQ(sel.common_interpolation_state(), 1);
    QORMessage step(nullptr);
    ASSERT_TRUE(k.manager.can_undo(&step));
    k.manager.undo();
    EXPECT_EQ(a->mode(), kKeyInterpolate);
    EXPECT_EQ(c->mode(), kKeyHold);
    sel.remove(a);
    sel.remove(b);
    // Every selected key already holds: nothing is recorded.
    k.manager.redo();
    const bool before = k.manager.can_redo();
    k.s.root->set_hold();
    EXPECT_EQ(k.manager.can_redo(), before);
    EXPECT_EQ(c->mode(), kKeyHold);

    // Ring and unring are undo steps too.
    c->set_data(c->make_data());
    ASSERT_NE(c->stored_data(), nullptr);
    const bool ringed = c->stored_data()->flag();
    k.s.root->ring_selected();
    EXPECT_NE(c->stored_data()->flag(), ringed);
    k.manager.undo();
    EXPECT_EQ(c->stored_data()->flag(), ringed);
}

TEST(XSheetView, EmptySheetAsksThenRemovesEveryKeyInOneStep) {
    KeySheet k;
    for (int f : {1, 5, 9}) key_at(*k.track, f, kKeyHold, 1);
    RecordingAlerts alerts;
    ScopedAlertHandler scoped(&alerts);
    alerts.answer = 1;  // "base/Cancel"
    k.s.root->empty_sheet();
    EXPECT_EQ(k.track->keys().count(), 3);
    EXPECT_FALSE(k.manager.can_undo());
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(alerts.texts[0], QORMessage("xsheet/RemoveAllKeys").text.c_str());
    alerts.answer = 0;  // "base/Yes"
    k.s.root->empty_sheet();
    EXPECT_EQ(k.track->keys().count(), 0);
    ASSERT_TRUE(k.manager.can_undo());
    k.manager.undo();
    ASSERT_EQ(k.track->keys().count(), 3) << "one undo step puts every key back";
    EXPECT_EQ(k.track->keys().head()->frame(), 1);
    k.manager.redo();
    EXPECT_EQ(k.track->keys().count(), 0);
}

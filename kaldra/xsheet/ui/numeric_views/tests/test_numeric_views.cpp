// Numeric tracks in the exposure sheet: the widths the display code and the
// widest value give, what keys and in-betweens show, and values and
// increments typed into a key as one undo step each.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "CellTextEditor.h"
#include "ClassDescriptor.h"
#include "Fairing.h"
#include "FairingCP.h"
#include "MeasureUnits.h"
#include "NumericSheet.h"
#include "NumericViews.h"
#include "RemoveKeyCellUndo.h"
#include "XSheetCanvas.h"

namespace {

// A track in internal units (one unit one unit) with its keys, on a canvas
// with an edit box.
struct Numeric {
    // The initialiser of n calls init() before the sheet and the view are built, so they meet a
    // track that already has its unit and precision. The canvas owns the edit box; the raw pointer
    // kept here is valid only as long as the canvas keeps that box.
    explicit Numeric(NumericSubColumn* track, int precision = 2) : track(track), n(init(track, precision)) {
        auto e = std::make_unique<CellTextEditor>();
        editor = e.get();
        n.t.s.canvas->set_cell_editor(std::move(e));
    }
    static NumericSubColumn* init(NumericSubColumn* track, int precision) {
        track->set_measure_type(MeasureUnits::kInternal);
        track->set_precision(precision);
        return track;
    }
    NumericSubColumnView& view() const { return *dynamic_cast<NumericSubColumnView*>(n.t.view); }
    NumericKeyCellView* key_view(int frame) const {
        return dynamic_cast<NumericKeyCellView*>(view().find_cell_view(frame));
    }
    // The value goes into both components of a two-component track, since key_at() ignores the
    // second number where there is only one. The views are refreshed once, after the last key.
    void keys(std::initializer_list<std::pair<int, double>> ks) {
        for (auto [f, v] : ks) NumericSheet::key_at(*track, f, v, v);
        n.t.refresh();
    }
    // The centre of field i of the key row (fields as laid out: value,
    // opening bracket, increment, closing bracket per component).
    Vector2 field_point(int frame, std::size_t i) const {
        QORRectangle row;
        view().inq_row_rect(row, frame);
        const QORRectangle r = view().fields_in(row).at(i).rect;
        return Vector2(0.5 * (r.min_x() + r.max_x()), 0.5 * (r.min_y() + r.max_y()));
    }
    // Opens the field and types the text into it.
    bool type(int frame, std::size_t field, const char* text) {
        // False means that the field could not be opened, whereas text that the key refuses still
        // gives true. Callers have to look at the key's value and the history to see whether the
        // text was taken.
        NumericKeyCellView* v = key_view(frame);
        if (v == nullptr || !v->edit_on_open(field_point(frame, field))) return false;
        editor->set_text(QORString(text));
        editor->finish(CellTextEditor::kNone);
        return true;
    }
    // The texts drawn in each frame's row, joined by spaces.
    std::map<int, std::string> texts() {
        std::map<int, std::string> out;
        for (const Shape& s : n.t.draw()) {
            if (s.kind != "text") continue;
            const int f = n.t.frame_at_height(s.cy() + 4.0);
            // Text that lies above the first frame belongs to no key or in-between and is left
            // out.
            if (f < 1) continue;
            std::string& line = out[f];
            line += (line.empty() ? "" : " ") + s.text;
        }
        return out;
    }

    NumericSubColumn* track;
    NumericSheet n;
    CellTextEditor* editor = nullptr;
};

}  // namespace

TEST(NumericViews, RegisteredForEveryNumericKind) {
    // The casts give the list elements one type, without which the compiler could not deduce the
    // list that the loop runs over.
    for (NumericSubColumn* t : {static_cast<NumericSubColumn*>(new NumericSubColumn(1)),
                                static_cast<NumericSubColumn*>(new NumericTSubColumn), static_cast<NumericSubColumn*>(new AngleSubColumn)}) {
        Numeric s(t);
        SCOPED_TRACE(t->class_descriptor()->name().c_str());
        EXPECT_NE(dynamic_cast<NumericSubColumnView*>(s.n.t.view), nullptr);
        s.keys({{2, 1.0}});
        EXPECT_NE(s.key_view(2), nullptr);
    }
}

TEST(NumericViews, WidthFromTheDisplayCodeAndComponents) {
    auto* two = new NumericTSubColumn;
    NumericSubColumnView fresh(two, nullptr);
    // Before anything is measured a component counts as 60 wide, so with the 20 of the key part
    // two components give 140.
    EXPECT_DOUBLE_EQ(fresh.preferred_width(), 20.0 + 2 * 60.0) << "before the first measurement";
    delete two;

    Numeric s(new NumericTSubColumn);
    const double vw = s.view().value_width(), bw = NumericSubColumnView::bracket_width();
    ASSERT_GT(bw, 0.0);
    struct Case {
        int code;
        double width;
    };
    // The hundreds digit decides whether the 20 of the key part and the values count: 111 has
    // both, 211 and 411 only the values, 311 only the key part. A tens digit of 2 or 3 adds a
    // value width and two brackets to each component, hence 4 vw + 4 bw for two. It adds nothing
    // to 321, where no values show.
    for (const Case& c : {Case{111, 20 + 2 * vw}, Case{211, 2 * vw}, Case{311, 20.0}, Case{411, 2 * vw},
                          Case{121, 20 + 4 * vw + 4 * bw}, Case{231, 4 * vw + 4 * bw}, Case{321, 20.0}}) {
        SCOPED_TRACE(c.code);
        s.view().set_display_code(c.code);
        EXPECT_DOUBLE_EQ(s.view().preferred_width(), std::max(c.width, 10.0 + 0.0 * vw));
        EXPECT_DOUBLE_EQ(s.view().inq_width(), s.view().preferred_width());
    }
}

TEST(NumericViews, ValueWidthFollowsTheWidestValue) {
    struct Case {
        const char* name;
        int precision;
        std::vector<double> values;
        const char* widest;  // the widest value's text
        int units_width;
    };
    // At precision 0 the 12.6 is measured as shown, "13", two characters. With 3.0 and -1.0 the
    // minimum counts as 10, which beats 3 and gives the five characters of "10.00". All zeros
    // still yield the text "0", but the units' width is 0.
    const std::vector<Case> cases = {
        {"rounded at precision 0", 0, {12.6}, "13", 2},
        {"ten times a negative minimum", 2, {3.0, -1.0}, "10.00", 5},
        {"all zero: no logarithm of 0", 0, {0.0}, "0", 0},
        {"large values in fixed form", 3, {123456789.0}, "123456789.000", 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Numeric s(new NumericSubColumn(1), c.precision);
        int f = 1;
        // The values go to frames 1, 2 and so on, one key each.
        for (double v : c.values) s.keys({{f++, v}});
        s.view().recompute_value_width();
        EXPECT_STREQ(s.view().widest_text().c_str(), c.widest);
        EXPECT_EQ(s.track->units().width, c.units_width);
        EXPECT_EQ(s.track->units().decimals, c.precision);
        EXPECT_TRUE(std::isfinite(s.view().value_width()));
    }
}

TEST(NumericViews, NonFiniteDefaultsLeaveTheValueWidthFinite) {
    Numeric s(new NumericSubColumn(1), 1);
    // An infinite default must not take part in the search for the widest value. The key's 4.0
    // decides instead, three characters at precision 1.
    s.track->set_defaults(Vector(1, std::numeric_limits<double>::infinity()));
    s.keys({{1, 4.0}});
    s.view().recompute_value_width();
    EXPECT_STREQ(s.view().widest_text().c_str(), "4.0");
    EXPECT_EQ(s.track->units().width, 3);
}

TEST(NumericViews, KeysAndInbetweensShowByDisplayCode) {
    struct Case {
        int code;
        std::map<int, std::string> rows;  // frames 1 to 4 of keys at 1 (1.0) and 3 (3.0), interpolated; the last key holds
    };
    // The keys are 1.0 and 3.0, so frame 2 lies halfway at 2.00. With 121 the brackets hold the
    // distance from the previous key: 2 - 1 at frame 2 and 3 - 1 at frame 3. Frame 4 is held by
    // the last key, so it shows no value, only an increment of 0. A ones digit of 2 leaves the
    // in-betweens blank.
    const std::vector<Case> cases = {
        {111, {{1, "1.00"}, {2, "2.00"}, {3, "3.00"}}},
        {112, {{1, "1.00"}, {3, "3.00"}}},
        {121, {{1, "1.00"}, {2, "2.00 [ 1.00 ]"}, {3, "3.00 [ 2.00 ]"}, {4, "[ 0.00 ]"}}},
        {311, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Numeric s(new NumericSubColumn(1));
        s.keys({{1, 1.0}, {3, 3.0}});
        // Interpolation is set explicitly because the 2.00 expected at frame 2 depends on it.
        for (int f : {1, 3}) s.track->find_key(f)->set_interpolation_mode(kKeyInterpolate);
        s.view().set_display_code(c.code);
        s.n.t.refresh();
        std::map<int, std::string> rows = s.texts();
        // The last key's hold runs on past frame 4, so later rows are dropped before comparing.
        // erase() returns the next entry, which keeps the walk valid while entries go.
        for (auto it = rows.begin(); it != rows.end();) it = it->first > 4 ? rows.erase(it) : std::next(it);
        EXPECT_EQ(rows, c.rows);
    }
}

// Hold marks run down a held key's frames and end with the exposure's end
// marks: an arrow on the key's last frame, a bar on the sheet's last one.
TEST(NumericViews, HoldMarksEndWithAnArrowOrAtTheSheetsEndABar) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, double>> keys;
        int held_frame;  // the key held
        int last_frame;  // its last frame
        bool bar;
    };
    const Case cases[] = {
        {"held up to the next key", {{1, 1.0}, {4, 3.0}}, 1, 3, false},
        {"held to the sheet's end", {{1, 1.0}}, 1, 12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Numeric s(new NumericSubColumn(1));
        // A sheet short enough to show its last row.
        s.n.t.s.sheet.adopt_frame_count(12);
        // The track is shortened as well as the sheet, since NumericSheet gave it 40 frames.
        s.track->adopt_frame_count(12);
        for (auto [f, v] : c.keys) NumericSheet::key_at(*s.track, f, v);
        s.n.t.refresh();
        s.track->find_key(c.held_frame)->set_interpolation_mode(kKeyHold);
        s.view().set_display_code(112);  // values on keys, hold marks between
        s.n.t.refresh();
        // The mark's position is taken from the layout of an in-between row: the middle of the
        // first value field, cut to a whole number as the drawn marks are.
        QORRectangle row;
        s.view().inq_row_rect(row, c.held_frame + 1);
        const QORRectangle value = s.view().fields_in(row).at(0).rect;
        const double mark_x = std::trunc(0.5 * (value.min_x() + value.max_x()));
        int rects = 0, ends = 0;
        for (const Shape& sh : s.n.t.draw()) {
            const int f = s.n.t.frame_at_height(sh.cy());
            // Only marks strictly between the key and its last frame count here, and only those on
            // the centre line, so other rectangles in the row are not taken for hold marks.
            if (sh.kind == "rect" && sh.points.size() == 2 && std::abs(sh.points[0].x - mark_x) < 0.01 &&
                f > c.held_frame && f < c.last_frame)
                ++rects;
            if (sh.kind == "stroked" && f == c.last_frame) {
                ++ends;
                // An arrow's two strokes rise from its tip; a bar is level.
                const bool level = std::abs(sh.points.back().y - sh.points[sh.points.size() - 2].y) < 0.01;
                EXPECT_EQ(level, c.bar);
            }
        }
        // Held from 1 to 3 there is one such mark, at frame 2; held from 1 to 12 there are ten, at
        // frames 2 to 11.
        EXPECT_EQ(rects, c.last_frame - c.held_frame - 1) << "one mark a held frame before the last";
        EXPECT_EQ(ends, 1) << "the last frame's mark ends the line";
    }
}

TEST(NumericViews, GreyComponentLinesBySeparatorCode) {
    struct Case {
        int code;
        int lines;  // for two components
    };
    // With the key part after the values, both components are closed by a line. Without it the
    // last value ends at the column's edge, so one line between the two is enough, and without
    // values there is none.
    for (const Case& c : {Case{111, 2}, Case{211, 1}, Case{311, 0}}) {
        SCOPED_TRACE(c.code);
        Numeric s(new NumericTSubColumn);
        s.view().set_display_code(c.code);
        s.n.t.refresh();
        const double left = s.view().bounds().min_x(), vw = s.view().value_width();
        int lines = 0;
        for (const Shape& sh : s.n.t.draw())
            if (sh.kind == "rect" && sh.r == 0.8 && sh.g == 0.8 && std::abs(sh.points[0].x - left - vw * (lines + 1)) < 0.5)
                ++lines;
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(NumericViews, TypedValuesAndIncrements) {
    struct Case {
        const char* name;
        int code;
        int frame;
        std::size_t field;  // see field_point
        const char* text;
        double value;  // of the key afterwards
        bool step;     // one undo step "xsheet/UndoNumberEdit"
    };
    // Keys at 1 (2.0), 5 (6.0), 9 (7.0), interpolated: frame 8 shows 6.75.
    const std::vector<Case> cases = {
        {"an absolute value", 111, 5, 0, "8.5", 8.5, true},
        {"the same value again", 111, 5, 0, "6.000000000", 6.0, false},
        {"text that is no number", 111, 5, 0, "abc", 6.0, false},
        {"not a number", 111, 5, 0, "nan", 6.0, false},
        {"infinite", 111, 5, 0, "inf", 6.0, false},
        {"out of range", 111, 5, 0, "1e999", 6.0, false},
        {"increment 0 from the previous key", 121, 5, 2, "0", 2.0, true},
        {"increment from the previous key", 121, 9, 2, "-1.5", 4.5, true},
        {"increment from the previous frame", 131, 9, 2, "2", 6.75 + 2.0, true},
        {"an increment on the first key", 121, 1, 2, "3", 2.0, false},
        {"an increment that is no number", 131, 9, 2, "x", 7.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Numeric s(new NumericSubColumn(1));
        s.keys({{1, 2.0}, {5, 6.0}, {9, 7.0}});
        s.view().set_display_code(c.code);
        s.n.t.refresh();
        // The field must open in every case, the refused texts included; the refusal shows only in
        // the unchanged value and the missing step.
        ASSERT_TRUE(s.type(c.frame, c.field, c.text));
        EXPECT_FALSE(s.editor->active());
        EXPECT_DOUBLE_EQ(NumericSheet::value(*s.track, c.frame), c.value);
        EXPECT_EQ(s.n.undo_step_is("xsheet/UndoNumberEdit"), c.step);
        // Where the text was refused there is no step to take back, so the undo checks are
        // skipped.
        if (!c.step) continue;
        EXPECT_EQ(s.n.steps(), 1);
        s.n.manager.undo();
        EXPECT_DOUBLE_EQ(NumericSheet::value(*s.track, c.frame), c.frame == 1 ? 2.0 : c.frame == 5 ? 6.0 : 7.0);
    }
}

TEST(NumericViews, EditingRefusedWhereNothingIsEditable) {
    Numeric s(new NumericSubColumn(1));
    s.keys({{1, 2.0}});
    s.view().set_display_code(311);
    s.n.t.refresh();
    QORRectangle row;
    s.view().inq_row_rect(row, 1);
    EXPECT_FALSE(s.key_view(1)->edit_on_open(Vector2(row.min_x() + 2.0, row.min_y() + 5.0))) << "keys only";
    s.view().set_display_code(111);
    s.n.t.refresh();
    // The row is read again because 111 makes the column wider than 311 did, so the old right edge
    // would no longer lie in the key part.
    s.view().inq_row_rect(row, 1);
    EXPECT_FALSE(s.key_view(1)->edit_on_open(Vector2(row.max_x() - 2.0, row.min_y() + 5.0))) << "the key part";
    // This is the place that was refused under 311, so it is the display code that decides whether
    // a value can be edited there.
    EXPECT_TRUE(s.key_view(1)->edit_on_open(Vector2(row.min_x() + 2.0, row.min_y() + 5.0)));
    EXPECT_STREQ(s.editor->text().c_str(), "2.00") << "opens with the value as shown";
}

// With code 121 each key offers four stops in order: value and increment of component 0, then
// value and increment of component 1. Brackets are passed over. Going back from the first stop of
// the track leads to the last stop of the last key, which is the increment of component 1.
TEST(NumericViews, TabWalksTheFieldsAndWrapsRoundTheTrack) {
    Numeric s(new NumericTSubColumn);
    s.keys({{1, 2.0}, {5, 6.0}, {9, 7.0}});
    s.view().set_display_code(121);
    s.n.t.refresh();
    ASSERT_TRUE(s.key_view(1)->edit_on_open(s.field_point(1, 0)));
    // Shift+Tab on the first field of the first key: the last key's last field.
    s.editor->finish(CellTextEditor::kShiftTab);
    ASSERT_TRUE(s.editor->active());
    EXPECT_EQ(s.editor->cell(), s.track->find_key(9));
    EXPECT_EQ(s.key_view(9)->edit_part(), NumericKeyCellView::kFromKey);
    EXPECT_EQ(s.key_view(9)->edit_component(), 1);
    // Tab from there: round to the first key's first field.
    s.editor->finish(CellTextEditor::kTab);
    EXPECT_EQ(s.editor->cell(), s.track->find_key(1));
    EXPECT_EQ(s.key_view(1)->edit_part(), NumericKeyCellView::kAbsolute);
    EXPECT_EQ(s.key_view(1)->edit_component(), 0);
    // And on through the key: its increment, then the second component's value.
    s.editor->finish(CellTextEditor::kTab);
    EXPECT_EQ(s.key_view(1)->edit_part(), NumericKeyCellView::kFromKey);
    s.editor->finish(CellTextEditor::kTab);
    EXPECT_EQ(s.key_view(1)->edit_part(), NumericKeyCellView::kAbsolute);
    EXPECT_EQ(s.key_view(1)->edit_component(), 1);
    // Leaving a field by Tab finishes its edit each time, so the unchanged text has to be
    // recognised in all of them or the walk would fill the history.
    EXPECT_FALSE(s.n.manager.can_undo()) << "moving between fields with the same text changes nothing";
}

TEST(NumericViews, GraphEditWritesValuesBackIntoOneComponentTracksOnly) {
    Numeric s(new NumericSubColumn(1));
    s.keys({{1, 0.0}, {11, 10.0}});
    for (int f : {1, 11}) s.track->find_key(f)->set_interpolation_mode(kKeyInterpolate);
    std::unique_ptr<Fairing> graph(s.track->make_timing_graph());
    ASSERT_NE(graph, nullptr);
    // The curve's heights run from 0 to 1 between these two bounds, so they are needed to turn a
    // value into a height.
    const double lo = s.track->graph_min(), hi = s.track->graph_max();
    ASSERT_GT(hi, lo);
    FairingCP* moved = nullptr;
    // Points are matched by their key and not by index, so the test does not depend on how many
    // points the curve has.
    for (int i = 0; i < graph->count(); ++i)
        if (graph->point(i)->key == s.track->find_key(11)) moved = graph->point(i);
    ASSERT_NE(moved, nullptr);
    // The height for 4.0 is its share of the range; with bounds of 0 and 10, for example, it would
    // be 0.4. apply_graph_edit() has to reverse this to arrive at 4.0.
    moved->point.y = (4.0 - lo) / (hi - lo);
    s.view().apply_graph_edit(*graph);
    EXPECT_NEAR(NumericSheet::value(*s.track, 11), 4.0, 1e-9);
    EXPECT_NEAR(NumericSheet::value(*s.track, 1), 0.0, 1e-9) << "an unmoved key keeps its value";
    EXPECT_TRUE(s.n.undo_step_is("xsheet/UndoInterpChange"));
    EXPECT_EQ(s.n.steps(), 1);
    s.n.manager.undo();
    EXPECT_NEAR(NumericSheet::value(*s.track, 11), 10.0, 1e-9);

    // The same curve over the keys of a two-component track writes nothing.
    Numeric two(new NumericTSubColumn);
    two.keys({{1, 0.0}, {11, 10.0}});
    // Only the key pointers change. The curve still asks for 4.0 at the moved point, so the 10.0
    // that remains shows that the write was held back for the two-component track.
    graph->point(0)->key = two.track->find_key(1);
    moved->key = two.track->find_key(11);
    two.view().apply_graph_edit(*graph);
    EXPECT_DOUBLE_EQ(NumericSheet::value(*two.track, 11), 10.0);
    EXPECT_FALSE(two.n.manager.can_undo());
}

// The window closes before its history goes: a removed key's view, kept by
// its undo record, must not reach back into the sub-column view it left.
TEST(NumericViews, ARemovedKeysViewKeptForUndoOutlivesTheViews) {
    // Declared outside the block so that the record, with the key and view it holds, is destroyed
    // after the sheet and its views.
    std::unique_ptr<RemoveKeyCellUndo> record;
    {
        Numeric s(new NumericSubColumn(1));
        s.keys({{2, 1.0}, {5, 2.0}});
        ASSERT_NE(s.key_view(5), nullptr);
        record = std::make_unique<RemoveKeyCellUndo>(s.track->find_key(5));
        // The record is toggled directly and not filed with the sheet, so the undo history that
        // dies with the block does not own it.
        record->toggle();
        EXPECT_EQ(s.key_view(5), nullptr) << "the view left its sub-column view";
    }
    record.reset();  // deletes the key and its view, after the views went
}

// The views of drawing columns: the marks beside each drawing name, the widths
// they take, typed names and pegging as undo steps, and re-timing by numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "DopingCellChanges.h"
#include "DopingKeyCell.h"
#include "DrawingColumnTestSupport.h"
#include "XSheetSelection.h"
#include "XSheetTextStyle.h"

using namespace drawingcols;

namespace {

// What the painter drew, read back per call.
struct Call {
    std::string op;
    std::vector<double> v;
};

// Splits a recorded line into its first word, the operation, and the numbers after it: a line
// "move 3 4" gives op "move" and v {3, 4}. Reading stops at the first word that is not a number.
std::vector<Call> calls_of(const RecordingPainter& p) {
    std::vector<Call> out;
    for (const std::string& line : p.calls) {
        std::istringstream in(line);
        Call c;
        in >> c.op;
        for (double x; in >> x;) c.v.push_back(x);
        out.push_back(std::move(c));
    }
    return out;
}

// The load circles: each arc's centre height and the grey it was filled with.
struct Circle {
    double cy, fill;
};
// Follows the calls in order and remembers the last grey set, since a fill call does not name its
// colour. An arc counts as a circle only if the very next call fills it, which leaves out arcs
// that are merely stroked.
std::vector<Circle> circles_of(const RecordingPainter& p) {
    std::vector<Circle> out;
    // Stays -1 until a colour is set, so a circle filled before that cannot pass for one of the
    // expected greys.
    double grey = -1.0;
    const std::vector<Call> calls = calls_of(p);
    // Written as i + 1 < size because the body reads the next call, and because size() - 1 would
    // wrap round on an empty list.
    for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
        if (calls[i].op == "colour" && calls[i].v.size() >= 3) grey = calls[i].v[0];
        if (calls[i].op == "arc" && calls[i + 1].op == "fill_path") out.push_back({calls[i].v[1], grey});
    }
    return out;
}

}  // namespace

TEST(DrawingColumnMarks, LoadStateIsACircleGreyedByStatus) {
    DrawingSheet e(5);
    StatusDrawings drawings;
    // Frame 4's drawing cannot be loaded; frame 5's key names no drawing.
    drawings.status = {{101, 0}, {102, 1}, {103, 2}};
    // The level holds drawings 1 to 5, so the name 9 finds none. Drawing 4 is found as id 104, but
    // that id has no status entry, so StatusDrawings answers -1 for it.
    e.rename({"1", "2", "3", "4", "9"});
    e.t.s.painter->calls.clear();
    e.t.draw();
    std::map<int, double> fill_by_frame;
    for (const Circle& c : circles_of(*e.t.s.painter)) fill_by_frame[e.t.frame_at_height(c.cy)] = c.fill;
    // Status 0 fills with 1.0, status 1 with 0.5 and status 2 with 0.0. Comparing whole maps also
    // proves that frames 4 and 5 got no circle, since one there would add an entry.
    EXPECT_EQ(fill_by_frame, (std::map<int, double>{{1, 1.0}, {2, 0.5}, {3, 0.0}}));
}

TEST(DrawingColumnMarks, OrientationMarkFollowsTheTable) {
    // The peg bar's three segments and the paper triangle, as offsets in the
    // 16-unit square from its top-left corner (y downward).
    struct Case {
        int orientation;
        std::vector<std::vector<double>> bars;  // x0 y0 x1 y1
        std::vector<double> triangle;           // x y three times
    } cases[] = {
        {0, {{2, 14, 5, 14}, {7, 14, 9, 14}, {11, 14, 14, 14}}, {5, 2, 11, 2, 8, 12}},
        {1, {{2, 2, 5, 2}, {7, 2, 9, 2}, {11, 2, 14, 2}}, {5, 4, 11, 4, 8, 14}},
        {2, {{2, 2, 2, 5}, {2, 7, 2, 9}, {2, 11, 2, 14}}, {5, 4, 11, 4, 8, 14}},
        {3, {{14, 2, 14, 5}, {14, 7, 14, 9}, {14, 11, 14, 14}}, {5, 4, 11, 4, 8, 14}},
        {4, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        auto level = DrawingSheet::make_level(1);
        level->drawings[0].orientation = c.orientation;
        // The track already points at this sheet's own level, so the prepared drawing is copied
        // into that level instead of putting another level in its place.
        DrawingSheet e(0);
        e.level->drawings = level->drawings;
        // Bound again: the column takes the level's paper orientation.
        e.track->bind_to_level();
        e.t.refresh();
        e.view->set_show_orientation(true);
        e.t.s.painter->calls.clear();
        e.t.draw();
        // Paths stroked in black, kept whole: move, lines, optional close.
        std::vector<std::vector<double>> paths;
        // Collects the points of the path being built as x, y pairs; a move starts it afresh.
        std::vector<double> path;
        double grey = -1.0;
        for (const Call& k : calls_of(*e.t.s.painter)) {
            if (k.op == "colour") grey = k.v[0];
            if (k.op == "move") path = {k.v[0], k.v[1]};
            if (k.op == "line") path.insert(path.end(), {k.v[0], k.v[1]});
            // The comma makes both the push and the clear depend on the condition. A path stroked
            // in another grey is not kept, and the next move overwrites it.
            if (k.op == "stroke" && grey == 0.0 && !path.empty()) paths.push_back(path), path.clear();
        }
        const QORRectangle row = e.t.row(1);
        std::vector<std::vector<double>> marks;
        // Two points make a bar segment and three the triangle, hence 4 or 6 numbers. The height
        // of the first point picks out what belongs to row 1, so lines that start in other rows
        // are left out.
        for (const auto& p : paths)
            if (p.size() >= 4 && p[1] <= row.max_y() && p[1] >= row.min_y() && (p.size() == 4 || p.size() == 6))
                marks.push_back(p);
        // Orientation 4 has no mark, and with no bars there is no corner to work back from.
        if (c.bars.empty()) {
            EXPECT_TRUE(marks.empty());
            continue;
        }
        // The comparisons below rely on the drawing order: the three bar segments first, the
        // triangle last.
        ASSERT_EQ(marks.size(), 4u);
        // Works back from the first bar to the top-left corner of the square. Heights on the
        // canvas grow upward while the table counts down, so y is added here and subtracted below:
        // for orientation 0 a bar starting at (102, 50) gives x = 102 - 2 = 100 and y = 50 + 14 =
        // 64.
        const double x = marks[0][0] - c.bars[0][0], y = marks[0][1] + c.bars[0][1];
        // The corner has to lie on a whole unit.
        EXPECT_EQ(x, std::trunc(x));
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(marks[i], (std::vector<double>{x + c.bars[i][0], y - c.bars[i][1], x + c.bars[i][2],
                                                     y - c.bars[i][3]}));
        const auto& t = c.triangle;
        EXPECT_EQ(marks[3], (std::vector<double>{x + t[0], y - t[1], x + t[2], y - t[3], x + t[4], y - t[5]}));
        // The mark's square stands left of the load circle's area.
        EXPECT_NEAR(x, row.max_x() - 22 - 20 + 2, 1.0);
    }
}

TEST(DrawingColumnMarks, PeggingIsALetterOrAMeasure) {
    struct Case {
        int display;
        double pegging;
        std::string text;  // empty: none drawn
        int width;         // of the pegging area of every cell
    } cases[] = {
        {DopingSubColumn::kPegLetters, 0.0, "A", 20},
        {DopingSubColumn::kPegLetters, 2.0, "C", 20},
        // Not a whole number: a measure even in letter mode, and wide.
        {DopingSubColumn::kPegLetters, 1.5, "measure", 80},
        {DopingSubColumn::kPegLetters, -1.0, "measure", 80},
        {DopingSubColumn::kPegNumeric, 2.0, "measure", 80},
        {DopingSubColumn::kPegNone, 2.0, "", 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pegging);
        DrawingSheet e(2);
        StatusDrawings drawings;
        drawings.status = {{101, 1}, {102, 1}};
        // Only frame 1 takes the pegging of the case. Frame 2 stays at 0.0, which needs no more
        // than a letter, so its width shows what frame 1 does to the whole column.
        drawings.pegging = {{101, c.pegging}, {102, 0.0}};
        e.view->set_pegging_display(c.display);
        e.t.refresh();
        // The result is not used; the call has the cells measured before they are drawn and their
        // widths read.
        e.view->inq_needed_width();
        // The word "measure" in the table is a marker for the text the column's own converter
        // makes from the pegging times 480, so a pegging of 2.0 is formatted from 960.
        const std::string expected =
            c.text == "measure" ? e.view->pegging_units_converter()->format_x(c.pegging * 480.0, false).c_str() : c.text;
        e.t.s.painter->calls.clear();
        const std::vector<Shape> shapes = e.t.draw();
        bool found = false;
        for (const Shape& s : shapes)
            if (s.kind == "text" && e.t.frame_at_height(s.cy() + 4) == 1 && s.text == expected) found = true;
        EXPECT_EQ(found, !expected.empty()) << expected;
        // With the pegging hidden the width is not compared, so the 80 in the last row of the
        // table plays no part.
        if (c.display != DopingSubColumn::kPegNone) {
            // One wide pegging widens the area of both cells: with 1.5 on frame 1, frame 2 gets 80
            // as well although its own 0.0 would fit in 20.
            EXPECT_EQ(e.cell_view(1)->pegging_width, c.width);
            EXPECT_EQ(e.cell_view(2)->pegging_width, c.width);
        }
        // The display was set on the view, and the track has to report the same value.
        EXPECT_EQ(e.track->pegging_display(), c.display);
    }
}

TEST(DrawingColumnMarks, CellWidthAddsTheShownAreas) {
    struct Case {
        int display;
        bool orientation, resolution;
        // The sum of the areas shown: 22 in each row, 20 for a pegging letter or 80 for a measure,
        // 20 for the orientation and 40 for the resolution. The last row therefore adds 162.
        int added;
    } cases[] = {
        {DopingSubColumn::kPegNone, false, false, 22},
        {DopingSubColumn::kPegNumeric, false, false, 22 + 80},
        {DopingSubColumn::kPegLetters, true, false, 22 + 20 + 20},
        {DopingSubColumn::kPegNone, true, true, 22 + 20 + 40},
        {DopingSubColumn::kPegNumeric, true, true, 22 + 80 + 20 + 40},
    };
    for (const Case& c : cases) {
        DrawingSheet e(1);
        e.view->set_pegging_display(c.display);
        e.view->set_show_orientation(c.orientation);
        e.view->set_show_resolution(c.resolution);
        e.view->inq_needed_width();
        DopingKeyCellView* v = e.cell_view(1);
        // Taking off the label's own width leaves just the areas, whatever the font makes of the
        // text.
        const int label = static_cast<int>(v->inq_text_width());
        EXPECT_EQ(v->preferred_width() - label, c.added) << c.display << c.orientation << c.resolution;
    }
}

// The prefix may be typed or left out, and blanks around the text do not count. A valid name is a
// number with optional small letters after it, so 12B fails on the capital, 1a2 on the digit after
// a letter, and a bare A on the missing number. With the prefix placed after, the name is looked
// for in front of it, as in "12b A".
TEST(DrawingCellEditing, TypedNamesRenameTheDrawingInOneStep) {
    struct Case {
        bool prefix_first;
        std::string typed;
        std::string name;  // empty: refused with "kalinkpaint/InvalidDrawingName"
        bool step;         // an undo step was made
    } cases[] = {
        {true, "A 12b", "12b", true},
        {true, "  7 ", "7", true},
        {true, "A=8", "8", true},
        // "12-b" reads as "12 b": the part after the last blank is "b".
        {true, "12-b", "", false},
        {true, "12B", "", false},
        {true, "1a2", "", false},
        {true, "A", "", false},
        // The same name again changes nothing.
        {true, "A 1", "1", false},
        {false, "12b A", "12b", true},
        {false, "12b", "12b", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        DrawingSheet e(3);
        e.track->set_prefix_first(c.prefix_first);
        e.t.refresh();
        // The script is empty, so an alert is noted in asked and answered with the fallback at
        // once.
        ScriptedAnswers alerts;
        const std::string before = e.keys();
        const std::string label_before = e.data(1)->label()->c_str();
        e.view->commit_text(e.track->find_key(1), QORString(c.typed.c_str()));
        // A refused name raises exactly one alert and leaves both the keys and the history as they
        // were.
        if (c.name.empty()) {
            EXPECT_EQ(alerts.texts(), std::vector<std::string>{msg("kalinkpaint/InvalidDrawingName")});
            EXPECT_EQ(e.keys(), before);
            EXPECT_FALSE(e.manager.can_undo());
            continue;
        }
        EXPECT_TRUE(alerts.asked.empty());
        EXPECT_EQ(std::string(e.data(1)->drawing_name().c_str()), c.name);
        // The label is put together again from the prefix and the new name in the column's own
        // order, so 12b reads "A 12b" or "12b A".
        EXPECT_EQ(std::string(e.data(1)->label()->c_str()), c.prefix_first ? "A " + c.name : c.name + " A");
        ASSERT_EQ(e.manager.can_undo(), c.step);
        // Typing A 1 over A 1 is accepted without an alert but records nothing, so there is
        // nothing to undo.
        if (!c.step) continue;
        // The message has to occur somewhere in the step's name; other text around it is allowed.
        EXPECT_NE(e.undo_name().find(msg("xsheet/UndoEditCellText")), std::string::npos) << e.undo_name();
        // One undo puts the old name and label back; redo renames again.
        e.manager.undo();
        EXPECT_EQ(e.keys(), before);
        EXPECT_EQ(std::string(e.data(1)->label()->c_str()), label_before);
        // An empty history after a single undo proves that name and label changed in one step.
        EXPECT_FALSE(e.manager.can_undo());
        e.manager.redo();
        EXPECT_EQ(std::string(e.data(1)->drawing_name().c_str()), c.name);
    }
}

TEST(DrawingCellEditing, RenamedKeyFindsItsDrawing) {
    DrawingSheet e(3);
    // A new name makes the key look up its drawing again. Ids start at 101, so A 3 is 103, and
    // undoing the name must bring the old id back too.
    e.view->commit_text(e.track->find_key(1), QORString("A 3"));
    EXPECT_EQ(e.data(1)->drawing_id(), 103);
    e.manager.undo();
    EXPECT_EQ(e.data(1)->drawing_id(), 101);
}

// Letters count from A as 0, so c gives 2 and z gives 25; case and surrounding blanks do not
// matter, and a single letter is taken in numeric mode as well. Text that does not fit the mode,
// such as 10 for a letter or pegs for a number, leaves the pegging alone.
TEST(DrawingCellEditing, PressInThePeggingAreaEditsPegging) {
    struct Case {
        int display;
        double pegging;
        std::string typed;
        double after;  // NAN: ignored, no undo step
    } cases[] = {
        {DopingSubColumn::kPegLetters, 0.0, "c", 2.0},
        {DopingSubColumn::kPegLetters, 0.0, " C ", 2.0},
        {DopingSubColumn::kPegLetters, 1.0, "10", NAN},
        {DopingSubColumn::kPegLetters, 1.0, "", NAN},
        {DopingSubColumn::kPegNumeric, 0.0, "z", 25.0},
        {DopingSubColumn::kPegNumeric, 0.0, "pegs", NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        DrawingSheet e(2);
        StatusDrawings drawings;
        // StatusDrawings reads and writes peggings only for ids that have a status, so without
        // this entry the edit could not be stored.
        drawings.status = {{101, 1}};
        drawings.pegging = {{101, c.pegging}};
        e.view->set_pegging_display(c.display);
        e.t.refresh();
        DopingKeyCellView* v = e.cell_view(1);
        const QORRectangle row = e.t.row(1);
        // Just inside the pegging area, left of the load circle.
        v->hit_to_edit(Vector2(row.max_x() - v->status_width - 3.0, 0.5 * (row.min_y() + row.max_y())));
        EXPECT_EQ(v->edit_mode, c.display == DopingSubColumn::kPegLetters ? DopingKeyCellView::kEditPegLetter
                                                                          : DopingKeyCellView::kEditPegNumber);
        e.view->commit_text(e.track->find_key(1), QORString(c.typed.c_str()));
        auto* key = static_cast<DopingKeyCell*>(e.track->find_key(1));
        // NAN compares unequal even to itself, so the marker can only be recognised with isnan.
        if (std::isnan(c.after)) {
            EXPECT_EQ(key->pegging(), c.pegging);
            EXPECT_FALSE(e.manager.can_undo());
            continue;
        }
        EXPECT_EQ(key->pegging(), c.after);
        EXPECT_NE(e.undo_name().find(msg("kalinkpaint/UndoEditPegging")), std::string::npos);
        e.manager.undo();
        EXPECT_EQ(key->pegging(), c.pegging);
    }
}

TEST(DrawingCellEditing, NumericPeggingRoundTripsThroughTheUnits) {
    DrawingSheet e(1);
    StatusDrawings drawings;
    drawings.status = {{101, 1}};
    drawings.pegging = {{101, 1.5}};
    e.view->set_pegging_display(DopingSubColumn::kPegLetters);
    e.t.refresh();
    DopingKeyCellView* v = e.cell_view(1);
    // Letter mode is set on purpose, to see edit_text() switch it over to numbers when it meets
    // 1.5.
    v->edit_mode = DopingKeyCellView::kEditPegLetter;
    // A pegging that is no whole number is edited as a measure.
    const QORString shown = v->edit_text();
    EXPECT_EQ(v->edit_mode, DopingKeyCellView::kEditPegNumber);
    // Zeroed behind the view's back, so that 1.5 can return only by way of the text.
    drawings.pegging[101] = 0.0;
    e.view->commit_text(e.track->find_key(1), shown);
    // The text carries the measure with limited digits, so the value comes back close to 1.5 and
    // need not be equal.
    EXPECT_NEAR(static_cast<DopingKeyCell*>(e.track->find_key(1))->pegging(), 1.5, 1e-4);
    // Outside the pegging area the press edits the name, in the text area.
    v->hit_to_edit(Vector2(e.t.row(1).min_x() + 2.0, e.t.row(1).min_y() + 2.0));
    EXPECT_EQ(v->edit_mode, DopingKeyCellView::kEditName);
    EXPECT_EQ(std::string(v->edit_text().c_str()), "A 1");
    QORRectangle r;
    v->edit_rectangle(r);
    // The box for the name ends where the pegging area begins, so it covers neither that area nor
    // the circle.
    EXPECT_EQ(r.max_x(), e.t.row(1).max_x() - v->status_width - v->pegging_width);
}

// A key goes to the frame of its number, and lettered keys of the same number take the frames
// after it, wherever they stood before. So 3, 3a and 5 land on 3, 4 and 5. With 3b added, three
// keys need frames 3 to 5 while drawing 5 claims the last, and the whole retiming is refused. The
// number 0 is refused too.
TEST(DrawingRetime, KeysGoToTheirDrawingNumbers) {
    struct Case {
        std::vector<std::string> names;
        std::string after;  // empty: refused
    } cases[] = {
        {{"3", "3a", "5"}, "3:3 4:3a 5:5 "},
        {{"5", "3a", "3"}, "3:3 4:3a 5:5 "},
        {{"3", "3a", "3b", "5"}, ""},
        {{"2", "10"}, "2:2 10:10 "},
        // Letters order the keys of one number.
        {{"4c", "4", "4ab"}, "4:4 5:4ab 6:4c "},
        {{"0"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.front());
        DrawingSheet e(static_cast<int>(c.names.size()));
        e.rename(c.names);
        ScriptedAnswers alerts;
        const std::string before = e.keys();
        // The result is false when a key finds no place, and then not even the keys that would fit
        // are moved.
        EXPECT_EQ(e.view->retime_all(), !c.after.empty());
        if (c.after.empty()) {
            EXPECT_EQ(alerts.texts(), std::vector<std::string>{msg("kalinkpaint/CantRetime")});
            EXPECT_EQ(e.keys(), before);
            EXPECT_FALSE(e.manager.can_undo());
            continue;
        }
        EXPECT_EQ(e.keys(), c.after);
        // A single undo has to bring back all the keys, however many were moved.
        e.manager.undo();
        EXPECT_EQ(e.keys(), before);
    }
}

TEST(DrawingRetime, SelectedKeysKeepClearOfTheOthers) {
    struct Case {
        std::vector<std::string> names;
        // Frames before the retiming, which are the positions in names counted from 1: {2, 3}
        // picks the drawings 8 and 6.
        std::vector<int> selected;
        std::string after;  // empty: refused
    } cases[] = {
        {{"1", "8", "6"}, {2, 3}, "1:1 6:6 8:8 "},
        // The unselected key on frame 4 holds it against the selected 4.
        {{"1", "2", "3", "x", "4"}, {5}, ""},
        {{"1", "2"}, {}, ""},
    };
    for (const Case& c : cases) {
        DrawingSheet e(static_cast<int>(c.names.size()));
        e.rename(c.names);
        for (int f : c.selected) e.t.s.root->select_key(e.track->find_key(f), true);
        ScriptedAnswers alerts;
        const std::string before = e.keys();
        // An empty selection is refused with the same alert as a collision; it does not count as
        // done.
        EXPECT_EQ(e.view->retime_selection(), !c.after.empty());
        if (c.after.empty()) {
            EXPECT_EQ(alerts.texts(), std::vector<std::string>{msg("kalinkpaint/CantRetime")});
            EXPECT_EQ(e.keys(), before);
        } else {
            EXPECT_EQ(e.keys(), c.after);
        }
    }
}

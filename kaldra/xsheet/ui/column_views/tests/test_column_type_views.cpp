// The column types' views in the exposure sheet, drawn onto the recording
// painter: sample diamonds and hold marks, on/off labels, colour strips and
// swatches, frame numbers, and their places in the view registry.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "ColourSubColumn.h"
#include "ColourViews.h"
#include "ColumnTypeTestSupport.h"
#include "FrameNumberSubColumn.h"
#include "FrameNumberViews.h"
#include "KeyCell.h"
#include "RasterSeqSubColumn.h"
#include "RasterSeqViews.h"
#include "SampleSubColumn.h"
#include "SampleViews.h"
#include "XSheetViewRegistry.h"

namespace {

// What a path draws: "D" filled diamond, "d" outlined diamond; hold lines
// (starting with a vertical stroke) "|" plain, "v" with an arrow, "b" with a bar.
char mark_of(const Shape& s) {
    // The vertical test comes first because a hold line with a bar has four points, just like a
    // diamond; a diamond's first edge slants, so it falls through to the point count.
    const std::vector<Vector2>& q = s.points;
    if (q.size() >= 2 && q[0].x == q[1].x) return q.size() == 2 ? '|' : q.size() == 4 ? 'b' : 'v';
    if (q.size() == 4) return s.kind == "filled" ? 'D' : 'd';
    return '?';
}

// The marks of each frame's row inside the strip of the given width at the
// left of the view ("." for none).
std::string strip_marks(const TrackSheet& t, const std::vector<Shape>& shapes, int frames, double width,
                        double* grey = nullptr) {
    std::string out(static_cast<std::size_t>(frames), '.');
    const double left = t.view->bounds().min_x();
    for (const Shape& s : shapes) {
        if (s.kind != "filled" && s.kind != "stroked") continue;
        if (s.cx() < left || s.cx() > left + width) continue;
        const int f = t.frame_at_height(s.cy());
        if (f < 1 || f > frames) continue;
        const char c = mark_of(s);
        // A later mark in the same row replaces an earlier one, so the string holds what was drawn
        // last.
        out[static_cast<std::size_t>(f - 1)] = c;
        if (grey != nullptr && (c == 'd' || c == 'D')) *grey = s.r;
    }
    return out;
}

KeyCell* key(SubColumn& track, int frame, int step = 1) {
    KeyCell* k = track.make_key_at(frame);
    k->set_step(step);
    return k;
}

}  // namespace

TEST(ColumnTypeViews, RegisteredByClassName) {
    // Twice, as two start-ups of the module would.
    register_on_off_key_cell_view();
    register_on_off_key_cell_view();
    // The typeid names are compared so that each class name must give its exact view type; a view
    // of a base class would fail.
    const std::map<std::string, std::string> subcolumns = {
        {"FrameNumberSubColumn", typeid(FrameNumberSubColumnView).name()},
        {"SampleSubColumn", typeid(SampleSubColumnView).name()},
        {"ColourSubColumn", typeid(ColourSubColumnView).name()},
        {"RasterSeqSubColumn", typeid(RasterSeqSubColumnView).name()},
    };
    // One plain column serves every lookup, because the view is chosen by the name passed in and
    // not by the column's own type.
    SubColumn plain;
    for (const auto& [name, type] : subcolumns) {
        std::unique_ptr<SubColumnView> v(make_subcolumn_view(QORString(name.c_str()), &plain, nullptr));
        ASSERT_NE(v, nullptr) << name;
        EXPECT_EQ(typeid(*v).name(), type) << name;
    }
    const std::map<std::string, std::string> cells = {
        {"FrameNumberKeyCell", typeid(FrameNumberKeyCellView).name()},
        {"SampleKeyCell", typeid(SampleKeyCellView).name()},
        {"OnOffKeyCell", typeid(OnOffKeyCellView).name()},
        {"ColourKeyCell", typeid(ColourKeyCellView).name()},
        {"RasterSeqKeyCell", typeid(RasterSeqKeyCellView).name()},
    };
    KeyCell cell;
    for (const auto& [name, type] : cells) {
        std::unique_ptr<KeyCellView> v(make_key_cell_view(QORString(name.c_str()), &cell, nullptr, 1));
        ASSERT_NE(v, nullptr) << name;
        EXPECT_EQ(typeid(*v).name(), type) << name;
        EXPECT_FALSE(v->begins_text_edit()) << name << " is not typed into";
    }
}

TEST(SampleViews, EmptyColumnShowsGreyOutlinedDiamondsOnTheFramesShown) {
    struct Case {
        int frames, first;
        std::string marks;  // frames 1 to 12
    } cases[] = {
        {12, 1, "dddddddddddd"},
        {5, 1, "ddddd......."},    // never past the sheet's last frame
        {12, 8, ".......ddddd"},   // from the first frame shown on
    };
    for (const Case& c : cases) {
        TrackSheet t(new SampleSubColumn, c.frames);
        t.s.root->set_first_frame_value(c.first);
        t.s.relayout();
        // -1 is no colour, so the check below fails if no diamond set it.
        double grey = -1;
        // All twelve rows are read even for the sheet of 5 frames: frame_at_height() also looks
        // through the trailing rows, so a diamond drawn there would show up in the string.
        EXPECT_EQ(strip_marks(t, t.draw(), 12, 25.0, &grey), c.marks) << c.frames << " frames from " << c.first;
        EXPECT_DOUBLE_EQ(grey, 0.5);
        EXPECT_DOUBLE_EQ(t.view->preferred_width(), 50.0);
    }
}

// A step of n draws a diamond at every n-th frame counted from the key and hold marks between:
// step 3 from frame 3 samples 6 and 9, giving "D|vd|vd" for frames 3 to 9. The exposure ends
// before the key at 10, which has a filled diamond of its own whatever the step.
TEST(SampleViews, KeysFillTheirDiamondAndTheirStepMarksTheExposedFrames) {
    // Keys at 3 and 10 on a sheet of 12: frames 4 to 9 are the first key's exposure.
    struct Case {
        int step;
        std::string marks;
    } cases[] = {
        {1, "ddDddddddDdd"},
        {2, "ddDvdvdvdDdd"},  // every hold ends in an arrow before a diamond
        {3, "ddD|vd|vdDdd"},
    };
    for (const Case& c : cases) {
        auto* track = new SampleSubColumn;
        TrackSheet t(track, 12);
        KeyCell* first = key(*track, 3, c.step);
        key(*track, 10);
        t.refresh();
        // The length leaves out the key's own frame: 4 to 9 are 6 frames.
        ASSERT_EQ(first->length(), 6);
        EXPECT_EQ(strip_marks(t, t.draw(), 12, 25.0), c.marks) << "step " << c.step;
    }
}

TEST(SampleViews, HoldMarksEndInAnArrowBeforeASampleAndInABarOnTheLastFrame) {
    struct Case {
        int frames, step;
        std::string marks;
    } cases[] = {
        {6, 3, "dD|vdd"},  // an arrow before the sampled frame 5; frame 6 is blank
        {5, 3, "dD|vd"},
        {4, 3, "dD|b"},     // the exposure's last frame is the sheet's last
    };
    for (const Case& c : cases) {
        auto* track = new SampleSubColumn;
        TrackSheet t(track, c.frames);
        KeyCell* k = key(*track, 2, c.step);
        k->set_interpolation_mode(kKeyHold);
        // The hold is cut to the frames left after the key at 2: a sheet of 6 or 5 holds frames 3
        // to 5, a sheet of 4 only 3 and 4. The samples of step 3 fall on 2 and 5, so with 4 frames
        // no sample follows and the mark ends in a bar.
        k->set_hold_length(std::min(3, c.frames - 2));
        t.refresh();
        EXPECT_EQ(strip_marks(t, t.draw(), c.frames, 25.0), c.marks) << c.frames << " frames";
    }
}

// With a hold of 5, the key at 5 covers frames 5 to 10 and the key at 20 covers 20 to 25, so the
// OFF runs start at 1, 11 and 26. A run that began above the first frame shown writes its OFF on
// that frame: starting at 14, the run from 11 is labelled at 14. A key scrolled off writes
// nothing.
TEST(OnOffViews, KeysReadOnAndEachStretchWithoutAKeyReadsOff) {
    struct Case {
        int first;
        std::map<int, std::string> labels;  // frame: text
    } cases[] = {
        {1, {{1, "OFF"}, {5, "ON"}, {11, "OFF"}, {20, "ON"}, {26, "OFF"}}},
        {14, {{14, "OFF"}, {20, "ON"}, {26, "OFF"}}},
        {19, {{19, "OFF"}, {20, "ON"}, {26, "OFF"}}},  // a run's last frame as the first shown
        {22, {{26, "OFF"}}},  // the key at 20 scrolled off above writes no "ON"
    };
    for (const Case& c : cases) {
        auto* track = new OnOffSubColumn;
        TrackSheet t(track, 30, 600.0);
        for (int f : {5, 20}) {
            KeyCell* k = track->make_key_at(f);
            k->set_interpolation_mode(kKeyHold);
            k->set_hold_length(5);
            ASSERT_EQ(k->length(), 5);
        }
        t.refresh();
        t.s.root->set_first_frame_value(c.first);
        t.s.relayout();
        std::map<int, std::string> seen;
        for (const Shape& s : t.draw()) {
            if (s.kind != "text" || s.text.find("O") == std::string::npos) continue;
            // A text is known only by its drawing position, so 3.0 is added to bring it towards
            // the row's centre before the frame is looked up.
            const int f = t.frame_at_height(s.cy() + 3.0);
            seen[f] = s.text;
            const double expected = s.text == "ON" ? 1.0 : 0.0;
            EXPECT_EQ(s.r, expected) << s.text << " at " << f << ": white on the key, black elsewhere";
        }
        EXPECT_EQ(seen, c.labels) << "first frame " << c.first;
    }
}

TEST(ColourViews, WidthByDisplayType) {
    struct Case {
        int type;
        // The full width is the 30 wide colour strip plus the 20 wide key part; the other types
        // show just one of the two: type 3 the keys, types 2 and 4 the strip.
        double width;
    } cases[] = {{1, 50}, {2, 30}, {3, 20}, {4, 30}};
    for (const Case& c : cases) {
        TrackSheet t(new ColourSubColumn, 10);
        auto* v = dynamic_cast<ColourSubColumnView*>(t.view);
        ASSERT_NE(v, nullptr);
        EXPECT_DOUBLE_EQ(v->inq_width(), 50.0) << "a new view shows colours and keys";
        v->set_display_type(c.type);
        EXPECT_DOUBLE_EQ(v->inq_width(), c.width) << "type " << c.type;
        // The name counts towards preferred_width() whatever the display type: each of the four
        // cases must exceed 60, more than the widest view's 50.
        t.track->set_name(QORString("A rather long colour column name"));
        EXPECT_GT(v->preferred_width(), 60.0) << "the name is wider";
    }
}

// Each half shows the colour laid over black or white: red at alpha 0.5 gives 0.5 * 1 = 0.5 red
// over black, and over white 0.5 * 1 + 0.5 = 1 red with 0.5 * 0 + 0.5 = 0.5 green and blue. At
// alpha 0 nothing of the colour is left, so the halves are plain black and white. An opaque colour
// needs no split and is one rectangle.
TEST(ColourViews, SwatchesSplitTranslucentColoursOnTheDiagonal) {
    struct Case {
        QORColour colour;
        std::vector<std::string> fills;  // "kind r g b" inside the swatch, in order
    } cases[] = {
        {QORColour(1.0, 0.0, 0.0, 1.0, false), {"rect 1 0 0"}},
        {QORColour(1.0, 0.0, 0.0, 0.5, false), {"lower 0.5 0 0", "upper 1 0.5 0.5"}},
        {QORColour(0.2, 0.4, 0.6, 0.0, false), {"lower 0 0 0", "upper 1 1 1"}},
    };
    for (const Case& c : cases) {
        auto* track = new ColourSubColumn(true);
        TrackSheet t(track, 10);
        KeyCell* k = track->make_key_at(2);
        dynamic_cast<ColourCellData*>(k->stored_data())->set_colour(c.colour);
        t.refresh();
        // The arguments run low y, left x, high y, right x; the strip is the left 30 of frame 2's
        // row.
        const QORRectangle strip(t.row(2).min_y(), t.row(2).min_x(), t.row(2).max_y(), t.row(2).min_x() + 30.0);
        std::vector<std::string> seen;
        bool framed = false;
        for (const Shape& s : t.draw()) {
            if (!strip.contains(Vector2(s.cx(), s.cy()))) continue;
            if (s.kind == "rect" && (s.points[0].x < strip.min_x() || s.points[1].x > strip.max_x())) continue;
            std::ostringstream line;
            if (s.kind == "frame" && std::abs(s.r - 0.7) < 1e-6) framed = true;
            if (s.kind == "rect" && s.points[1].x - s.points[0].x > 20.0) line << "rect";
            else if (s.kind == "filled" && s.points.size() == 3) {
                // Lower left holds the bottom-left corner: two points share the lowest y.
                double lo = 1e9, hi = -1e9, left_x = 1e9;
                for (const Vector2& q : s.points) lo = std::min(lo, q.y), hi = std::max(hi, q.y), left_x = std::min(left_x, q.x);
                int low_corners = 0;
                for (const Vector2& q : s.points) low_corners += q.y == lo ? 1 : 0;
                const bool lower = low_corners == 2;
                // Each triangle starts at the top-left corner, one end of the diagonal.
                EXPECT_EQ(s.points[0].x, left_x);
                EXPECT_EQ(s.points[0].y, hi);
                line << (lower ? "lower" : "upper");
            } else continue;
            // Printed with the stream's default six digits, so tiny rounding errors do not spoil
            // the text comparison.
            line << " " << s.r << " " << s.g << " " << s.b;
            seen.push_back(line.str());
        }
        EXPECT_EQ(seen, c.fills) << "alpha " << c.colour.alpha();
        EXPECT_TRUE(framed) << "the key's own swatch has a grey frame";
    }
}

// With step 2, swatches fall on 2, 4 and 6, each followed by an arrowed hold on the frame between;
// the key at 8 then shows its own swatch, a plain line on 9 and the bar on 10: ".SvSvSvS|b". Type
// 4 keeps only the swatches on the key frames 2 and 8.
TEST(ColourViews, StripOfTheExposedFramesByDisplayTypeAndStep) {
    // Keys at 2 and 8 on a sheet of 10: frames 3 to 7 are the first key's
    // exposure; the last key holds to the sheet's end (a bar on frame 10).
    struct Case {
        int type, step;
        std::string swatches;  // frames 1 to 10: "S" swatch, "|"/"v" hold mark
    } cases[] = {
        {1, 1, ".SSSSSSS|b"}, {1, 2, ".SvSvSvS|b"}, {2, 2, ".SvSvSvS|b"},
        {3, 2, ".........."},  // keys only: no strip
        {4, 2, ".S.....S.."},  // key colours only: no in-betweens
    };
    for (const Case& c : cases) {
        auto* track = new ColourSubColumn;
        TrackSheet t(track, 10);
        KeyCell* a = key(*track, 2, c.step);
        a->set_interpolation_mode(kKeyInterpolate);
        key(*track, 8);
        dynamic_cast<ColourSubColumnView*>(t.view)->set_display_type(c.type);
        t.refresh();
        ASSERT_EQ(a->length(), 5);
        std::string seen(10, '.');
        const double left = t.view->bounds().min_x();
        for (const Shape& s : t.draw()) {
            if (s.cx() < left || s.cx() > left + 30.0) continue;
            const int f = t.frame_at_height(s.cy());
            if (f < 1 || f > 10) continue;
            const bool in_strip = s.points[0].x >= left && s.points[1].x <= left + 30.0;
            // A swatch overrides whatever the row held, while a hold mark counts only in a row
            // with nothing noted yet. The mark must stand within 1.0 of the middle of the 30 wide
            // strip, 15 from its left, and its first stroke may be no longer than a row plus 3.0.
            if (s.kind == "rect" && in_strip && s.points[1].x - s.points[0].x > 20.0 && s.points[1].y - s.points[0].y > 3.0)
                seen[f - 1] = 'S';
            else if (s.kind == "stroked" && seen[f - 1] == '.' && s.points[0].x == s.points[1].x &&
                     std::abs(s.points[0].x - (t.row(f).min_x() + 15.0)) < 1.0 &&
                     std::abs(s.points[0].y - s.points[1].y) <= t.view->inq_row_height() + 3.0)
                seen[f - 1] = mark_of(s);
        }
        EXPECT_EQ(seen, c.swatches) << "type " << c.type << " step " << c.step;
    }
}

TEST(FrameNumberViews, CellsAreNeitherDraggedNorTypedAndTheColumnNeverCollapses) {
    TrackSheet t(new FrameNumberSubColumn, 10);
    ASSERT_NE(dynamic_cast<FrameNumberSubColumnView*>(t.view), nullptr);
    auto* cell = dynamic_cast<FrameNumberKeyCellView*>(t.view->find_cell_view(4));
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->is_draggable());
    EXPECT_FALSE(cell->is_movable());
    EXPECT_FALSE(cell->drags_keys());
    EXPECT_TRUE(cell->is_pickable());
    EXPECT_FALSE(cell->edit_on_open(Vector2(0, 0)));
    for (auto collapse : {&SubColumnView::contract, &SubColumnView::hide}) {
        (t.view->*collapse)();
        EXPECT_TRUE(t.view->is_expanded());
    }
}

namespace {

// A window whose display mode shows only some rows, filtered by one view.
struct FilterHost : TestSheetHost {
    std::set<int> shown;
    const SubColumnView* filter = nullptr;
    int refilters = 0;
    const SubColumnView* row_filter_view() const override { return filter; }
    void refilter_rows() override {
        // Clearing the flag is what makes the work happen once: shows_row() refilters only while
        // it is set, and the counter lets the test see how often that was.
        rows_pending = false;
        ++refilters;
    }
    bool shows_row(int frame) override {
        if (rows_pending) refilter_rows();
        return shown.count(frame) != 0;
    }
};

}  // namespace

TEST(FrameNumberViews, SelectedNumbersArePaintedBluePalerWhereTheDisplayModeHidesTheRow) {
    struct Case {
        bool selected;
        bool row_shown;
        int blue, pale, pink;
    } cases[] = {{false, true, 0, 0, 0}, {true, true, 1, 0, 0}, {true, false, 0, 1, 0}};
    for (const Case& c : cases) {
        TrackSheet t(new FrameNumberSubColumn, 10);
        FilterHost host;
        host.filter = t.view;
        if (c.row_shown) host.shown.insert(4);
        t.s.canvas->attach(&host);
        KeyCellView* cell = t.view->find_cell_view(4);
        ASSERT_NE(cell, nullptr);
        t.view->select_cell_view(cell, c.selected);
        EXPECT_EQ(host.rows_pending, c.selected) << "the rows shown follow the filter view's selection";
        const QORRectangle row = t.row(4);
        int blue = 0, pale = 0, pink = 0;
        for (const Shape& s : t.draw()) {
            if (s.kind != "rect" || !row.contains(Vector2(s.cx(), s.cy())) || s.points[1].x - s.points[0].x < 10.0)
                continue;
            // The painter's fractions have been through text and may be rounded, so they are
            // compared with n / 255 to within 1e-6.
            auto is = [&](double r, double g, double b) {
                return std::abs(s.r - r / 255.0) < 1e-6 && std::abs(s.g - g / 255.0) < 1e-6 && std::abs(s.b - b / 255.0) < 1e-6;
            };
            if (is(96, 186, 255)) ++blue;
            if (is(161, 214, 255)) ++pale;
            if (is(221, 133, 155)) ++pink;
        }
        // Capped at 1, since the row may be filled by more than one rectangle; pink is not capped
        // because none is allowed.
        EXPECT_EQ(std::min(blue, 1), c.blue) << "selected " << c.selected << " shown " << c.row_shown;
        EXPECT_EQ(std::min(pale, 1), c.pale) << "selected " << c.selected << " shown " << c.row_shown;
        EXPECT_EQ(pink, c.pink) << "not the other cells' selection colour";
        EXPECT_LE(host.refilters, 1) << "worked out once for the drawing";
        // host is declared after t and so is destroyed first; the canvas goes back to the sheet's
        // own host before that, or it would keep a pointer to a dead object.
        t.s.canvas->attach(&t.s.host);
    }
}

TEST(FrameNumberViews, CellViewsFollowTheSheetsLength) {
    auto* track = new FrameNumberSubColumn;
    TrackSheet t(track, 99);
    const double narrow = t.view->inq_width();
    auto lengthen = [&](int n) {
        // The sheet and the track take the new length before the view is told, so the view finds
        // the new frames in place when it adds cell views.
        t.s.sheet.adopt_frame_count(n);
        track->adopt_frame_count(n);
        t.s.root->sheet_lengthened();
    };
    lengthen(100);
    ASSERT_NE(t.view->find_cell_view(100), nullptr);
    EXPECT_GT(t.view->inq_width(), narrow) << "\"100\" needs more room than \"99\"";
    t.s.sheet.adopt_frame_count(80);
    track->adopt_frame_count(80);
    t.s.root->sheet_shortened(80);
    EXPECT_NE(t.view->find_cell_view(80), nullptr);
    for (int f : {81, 100}) EXPECT_EQ(t.view->find_cell_view(f), nullptr) << f;
    // Growing again from 80 checks that cell views dropped by the shortening, such as 81, are made
    // anew.
    lengthen(120);
    for (int f : {81, 120}) EXPECT_NE(t.view->find_cell_view(f), nullptr) << f;
}

TEST(RasterSeqViews, KeysShowTheirImageNameAndOpenNoEditBox) {
    struct Case {
        const char* file;  // null: none set
        std::string shown;
    } cases[] = {{nullptr, ""}, {"/scans/ball 12.tif", "/scans/ball 12.tif"}};
    for (const Case& c : cases) {
        auto* track = new RasterSeqSubColumn;
        TrackSheet t(track, 10);
        KeyCell* k = track->make_key_at(3);
        // A key made by the column already carries raster data, so only the file name is set; the
        // null case leaves it unset and expects an empty name.
        if (c.file != nullptr) dynamic_cast<RasterSeqCellData*>(k->stored_data())->set_file_name(QORString(c.file));
        t.refresh();
        auto* v = dynamic_cast<RasterSeqKeyCellView*>(t.view->find_cell_view(3));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(std::string(v->image_name().c_str()), c.shown);
        EXPECT_FALSE(v->edit_on_open(Vector2(0, 0)));
    }
}

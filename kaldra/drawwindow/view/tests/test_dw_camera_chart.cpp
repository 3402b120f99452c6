// The camera frame and the field chart of a glyph scene: what each draws for
// its settings, recorded in canvas coordinates (and once through a device
// painter), and how the chart follows the charted node.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CoverSheet.h"
#include "DWCameraGlyph.h"
#include "DWFieldChartGlyph.h"
#include "DWGlyph.h"
#include "DWRenderedImageGlyph.h"
#include "AffineTestSupport.h"
#include "DWTestSupport.h"
#include "DWViewGlyph.h"
#include "GlyphCanvas.h"
#include "GlyphCanvasRoot.h"
#include "GlyphFont.h"
#include "GlyphPainter.h"
#include "QORColour.h"
#include "QORFieldChart.h"
#include "RecordingAlerts.h"
#include "RecordingPainter.h"
#include "XSheet.h"

using dwtest::ChainNode;
using dwtest::Rig;

namespace camera_chart_test {

// Rounds to three decimals so that tests can compare points as text. Adding 0.0 turns a negative
// zero into a plain one: -0.0001 rounds to -0 and would otherwise print as "-0".
std::string fmt(const Vector2& p) {
    std::ostringstream out;
    out << std::round(p.x * 1000) / 1000 + 0.0 << ' ' << std::round(p.y * 1000) / 1000 + 0.0;
    return out.str();
}

// Records what a glyph asks of its drawing context, in canvas coordinates.
class ChartRecorder : public GlyphPainter {
public:
    // Local units times zoom, over a canvas area of the given size centred on the origin.
    explicit ChartRecorder(double zoom = 1.0, double area = 1e6) {
        Matrix44 m;
        m.set_scale(Vector2(zoom, zoom));
        set_matrix(m);
        set_area(QORRectangle(Vector2(-area / 2, -area / 2), Vector2(area / 2, area / 2)));
    }
    using GlyphPainter::set_matrix;

    // One string per drawing call, in call order, starting with the name of the call. The tests
    // search this list and also step to neighbouring entries, so an added or reordered entry
    // changes what they see.
    std::vector<std::string> calls;
    std::vector<std::string> texts;

    // Red and green are rounded by fmt, while blue is cut after four decimals. Two thirds
    // therefore reads "0.667 0.667 0.6666", and expected strings must be written that way.
    void set_colour(const QORColour& c) override {
        calls.push_back("colour " + fmt({c.red(), c.green()}) + " " + std::to_string(c.blue()).substr(0, 6));
    }
    void set_grey(double g) override { calls.push_back("grey " + std::to_string(g).substr(0, 4)); }
    void set_font(GlyphFont* f) override { calls.push_back("font " + std::to_string(int(f->inq_size()))); }
    void stroke_path() override { calls.push_back("stroke"); }
    void move_to_canvas(const Vector2& p) override { calls.push_back("move " + fmt(p)); }
    void line_to_canvas(const Vector2& p) override { calls.push_back("line " + fmt(p)); }
    void curve_to_canvas(const Vector2& a, const Vector2& b, const Vector2& e) override {
        calls.push_back("curve " + fmt(a) + " " + fmt(b) + " " + fmt(e));
    }
    void text_at_canvas(const Vector2& p, const Vector2& offset, const QORString& text) override {
        calls.push_back("text " + fmt(p) + " " + fmt(offset) + " " + text.c_str());
        texts.push_back(text.c_str());
    }
    // This override gets its point in local units, unlike the canvas calls above, so it maps the
    // point itself. The width and height are recorded as given, without the zoom.
    void fill_centred_box(const Vector2& p, double w, double h) override {
        calls.push_back("box " + fmt(map(p)) + " " + fmt({w, h}));
    }

    int count(const std::string& word) const {
        return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) {
            return c.compare(0, word.size() + 1, word + " ") == 0 || c == word;
        }));
    }
    // The lines drawn (a move followed by a line), as "x0 y0 x1 y1".
    std::vector<std::string> segments() const {
        std::vector<std::string> out;
        // Only the line directly after a move makes a segment. A bracket, drawn as a move and two
        // lines, thus counts once, and the later sides of a polyline are left out.
        for (size_t i = 1; i < calls.size(); ++i)
            if (calls[i - 1].rfind("move ", 0) == 0 && calls[i].rfind("line ", 0) == 0)
                out.push_back(calls[i - 1].substr(5) + " " + calls[i].substr(5));
        return out;
    }
    // Segments that run straight up (x0 == x1) or across (y0 == y1).
    int segments_where(bool vertical) const {
        int n = 0;
        for (const std::string& s : segments()) {
            std::istringstream in(s);
            double x0, y0, x1, y1;
            in >> x0 >> y0 >> x1 >> y1;
            // The ends are compared exactly, on the rounded numbers in the text. Diagonals count
            // in neither direction, and neither does a segment whose two ends coincide.
            if (vertical ? (x0 == x1 && y0 != y1) : (y0 == y1 && x0 != x1)) ++n;
        }
        return n;
    }
};

struct CameraRig : Rig {
    DWCameraGlyph& camera_glyph() { return *view->main_scene()->camera_glyph(); }
    void switches(bool show, bool action, bool title, bool cross) {
        view->set_show_camera(show);
        view->set_action_safe(action);
        view->set_title_safe(title);
        view->set_crosshair(cross);
    }
};

}  // namespace camera_chart_test
using namespace camera_chart_test;

TEST(DWCameraGlyph, TakesTheScenesCameraRectangle) {
    CameraRig rig;
    rig.make_view();
    // The rig's camera is 4:3: 720 by 540 about the origin.
    EXPECT_EQ(fmt(rig.camera_glyph().camera_rect().inq_min()), "-360 -270");
    EXPECT_EQ(fmt(rig.camera_glyph().camera_rect().inq_max()), "360 270");
    EXPECT_EQ(fmt(rig.camera_glyph().inq_bounds().rect().inq_max()), "360 270");
    // The width stays at 720 and the height follows the ratio: 720 / (16 / 9) = 405, half of which
    // is 202.5. The view is told to refresh before the rectangle is read again.
    rig.scene.cover_sheet()->set_camera_ratio(16.0 / 9.0);
    rig.view->refresh_camera_glyphs();
    EXPECT_EQ(fmt(rig.camera_glyph().camera_rect().inq_max()), "360 202.5");
}

TEST(DWCameraGlyph, SafeAreasAreTheLargestCentredFourByThree) {
    struct Case {
        const char* name;
        double w, h, fraction;
        const char* max;
    };
    // Expected values are half-sizes. For 720 by 405 the largest 4:3 area is 540 by 405; times 0.9
    // that is 486 by 364.5, so the corner lies at 243, 182.25. For the square, 400 by 300 becomes
    // 360 by 270, giving 180, 135.
    const Case cases[] = {
        {"4:3 action-safe: 0.9 both ways", 720, 540, 0.9, "324 243"},
        {"4:3 title-safe", 720, 540, 0.8, "288 216"},
        {"16:9: the full height, 4:3 wide", 720, 405, 0.9, "243 182.25"},
        {"square: the full width, 3:4 high", 400, 400, 0.9, "180 135"},
    };
    DWCameraGlyph camera(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        camera.set_rect(QORRectangle(Vector2(-c.w / 2, -c.h / 2), Vector2(c.w / 2, c.h / 2)));
        const QORRectangle r = camera.safe_rect(c.fraction);
        EXPECT_EQ(fmt(r.inq_max()), c.max);
        EXPECT_EQ(fmt(r.centre()), "0 0");
    }
}

TEST(DWCameraGlyph, TheSwitchesChooseWhatIsDrawn) {
    struct Case {
        const char* name;
        bool show, action, title, cross;
        int strokes, curves, segments;
    };
    // Each bracket is a stroke of two lines; the crosshair four arms in one
    // stroke and the arrowhead in another; a safe area four curves.
    const Case cases[] = {
        {"everything off but the camera", true, false, false, false, 4, 0, 4},
        {"camera off hides the rest", false, true, true, true, 0, 0, 0},
        {"action-safe", true, true, false, false, 5, 4, 5},
        {"both safe areas", true, true, true, false, 6, 8, 6},
        {"crosshair", true, false, false, true, 6, 0, 9},
    };
    // The segment counts follow from the recorder's rule of one segment per move. The crosshair
    // row has 4 brackets, 4 arms and 1 arrowhead, which makes 9. A safe area runs on from a single
    // move, so it adds one segment although it has four straight sides.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraRig rig;
        rig.make_view();
        rig.switches(c.show, c.action, c.title, c.cross);
        ChartRecorder p;
        rig.camera_glyph().draw(&p);
        EXPECT_EQ(p.count("stroke"), c.strokes);
        EXPECT_EQ(p.count("curve"), c.curves);
        EXPECT_EQ(static_cast<int>(p.segments().size()), c.segments);
    }
}

TEST(DWCameraGlyph, BracketsCrosshairAndRoundedCornersHaveTheirProportions) {
    CameraRig rig;
    rig.make_view();
    rig.switches(true, true, false, true);
    ChartRecorder p;
    rig.camera_glyph().draw(&p);
    const std::vector<std::string>& c = p.calls;
    // The first bracket: a third along the top side, the corner, a third down the left side.
    auto at = std::find(c.begin(), c.end(), "move -120.024 270");
    // The third is taken as 0.3333: 720 * 0.3333 = 239.976, which puts the start at -360 + 239.976
    // = -120.024. Down the side, 270 - 540 * 0.3333 gives 90.018.
    ASSERT_NE(at, c.end());
    EXPECT_EQ(*(at + 1), "line -360 270");
    EXPECT_EQ(*(at + 2), "line -360 90.018");
    // The action-safe area (324 by 243 half-sizes) cut at 0.9 with controls at 0.9551.
    at = std::find(c.begin(), c.end(), "move -291.6 243");
    // The straight side stops at 324 * 0.9 = 291.6 and the curve ends at 243 * 0.9 = 218.7. Its
    // control points lie at 324 * 0.9551 = 309.452 and 243 * 0.9551 = 232.089.
    ASSERT_NE(at, c.end());
    EXPECT_EQ(*(at + 1), "line 291.6 243");
    EXPECT_EQ(*(at + 2), "curve 309.452 243 324 232.089 324 218.7");
    EXPECT_EQ(*(at + 3), "line 324 -218.7");
    // The arms run from 2.5 % to 10 % of the width on either side of the
    // centre, the vertical ones scaled by the aspect to the same length.
    const std::vector<std::string> s = p.segments();
    for (const char* arm : {"-18 0 -72 0", "18 0 72 0", "0 18 0 72", "0 -18 0 -72"})
        EXPECT_NE(std::find(s.begin(), s.end(), arm), s.end()) << arm;
    // The arrowhead at the upper arm's end points up.
    at = std::find(c.rbegin(), c.rend(), "line 0 72").base() - 1;
    ASSERT_NE(at, c.end());
    EXPECT_EQ(*(at - 1), "move -10.8 55.8");
    EXPECT_EQ(*(at + 1), "line 10.8 55.8");
}

TEST(DWCameraGlyph, ADragMatrixMovesTheWholeFrame) {
    CameraRig rig;
    rig.make_view();
    rig.switches(true, false, false, false);
    Matrix44 shift;
    shift.set_translation(Vector2(100, 10));
    ChartRecorder p;
    rig.camera_glyph().draw_camera(&p, &shift);
    // The third call is the corner of the first bracket. Unshifted it is -360, 270; the matrix
    // adds 100 and 10, which gives -260, 280.
    EXPECT_EQ(p.calls[2], "line -260 280");
}

TEST(DWCameraGlyph, FadedLightBoxScenesDrawItOnlyWhenTheViewAsks) {
    // Both rounds use the same nodes, frames and switches. Only the marked node differs, so a
    // difference in what is drawn must come from the mark.
    for (bool camera_marked : {true, false}) {
        SCOPED_TRACE(camera_marked ? "the camera is marked" : "a level is marked");
        CameraRig rig;
        auto* level = rig.add<ChainNode>();
        level->level = true;
        auto* camera = rig.add<ChainNode>();
        camera->camera = true;
        rig.wire(level, camera);
        rig.wire(camera, rig.camera);
        rig.scene.xsheet()->adopt_frame_count(4);
        DWView& view = rig.make_view(1);
        SlotList frames;
        // Two frames in the set give the view two scenes, and the second one is faded. The xsheet
        // was given four frames above so that frame 3 exists.
        frames.add_slot(1);
        frames.add_slot(3);
        view.set_frame_set(frames);
        view.set_light_box_marks({camera_marked ? camera->serial() : level->serial()});
        view.set_display_mode(DWView::kLightBox);
        view.rebuild_scenes();
        ASSERT_EQ(view.scenes().size(), 2u);
        DWGlyphScene& faded = *view.scenes()[1];
        ASSERT_TRUE(faded.faded());
        EXPECT_EQ(view.light_box_has_camera(), camera_marked);
        // The camera switch is on in both rounds. This shows that the faded scene leaves the
        // camera out because of the marks and not because the switch hides it.
        EXPECT_TRUE(view.show_camera());
        ChartRecorder p;
        faded.camera_glyph()->draw(&p);
        EXPECT_EQ(p.count("stroke") > 0, camera_marked);
    }
}

TEST(DWFieldChartSize, WidthAndHeightByType) {
    struct Case {
        int type, n;
        double aspect, width, height;
    };
    // A millimetre measures about 2.362 units here. The last case is therefore 120 * 2.362 =
    // 283.46 wide and 87 * 2.362 = 205.51 high.
    const double mm = 60 * 0.03937007874015748;
    const Case cases[] = {
        {0, 12, 1.0, 720, 720},
        {0, 12, 4.0 / 3.0, 720, 540},
        {1, 12, 4.0 / 3.0, 720, 540},
        // 67.5 tenths round up to 68.
        {1, 12, 1.7777777, 720, 408},
        // 84.5 round up to 85, made even: 84.
        {1, 13, 1.5384615, 780, 504},
        {2, 20, 1.0, (30 + 90) * mm, (22 + 65) * mm},
    };
    // Types 0 and 1 take 60 units a field, so 12 fields are 720 wide. Type 0 divides that by the
    // aspect, while type 1 first makes the height a whole, even number of tenths of 6 units: 120 /
    // 1.7777777 gives 68 tenths or 408, and 130 / 1.5384615 gives 84 tenths or 504.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.n));
        EXPECT_NEAR(field_chart_width(c.type, c.n), c.width, 1e-9);
        EXPECT_NEAR(field_chart_height(c.type, c.n, c.aspect), c.height, 1e-9);
    }
}

namespace camera_chart_test {

// Sets up a chart ready to draw. set_path(nullptr) toggles the chart, so it is called only while
// the chart is hidden; a call on a visible chart would hide it.
DWFieldChartGlyph& shown(DWFieldChartGlyph& chart, int type, int n, double aspect) {
    chart.set_settings(type, n, aspect);
    if (!chart.visible()) chart.set_path(nullptr);
    return chart;
}

std::vector<std::string> sorted_unique(std::vector<std::string> v) {
    // std::unique removes only neighbouring duplicates, so the sort has to come first.
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

}  // namespace camera_chart_test

TEST(DWFieldChartStandard, TheLabelStepIsTheFirstDivisorOverTenPixels) {
    struct Case {
        const char* name;
        int n;
        double step_pixels;
        int lines_each_way;
        std::vector<std::string> labels;
    };
    // At 4 pixels a field the divisors 1, 2 and 3 of 12 give 4, 8 and 12 pixels, so 3 is the first
    // over ten, with 2 * 12 / 3 + 1 = 9 lines each way. For 110880 the step 27720 comes out just
    // above 10 pixels while the next smaller divisor, 22176, gives about 8; that leaves 2 * 4 + 1
    // = 9 lines.
    const Case cases[] = {
        {"4 px a field: step 3", 12, 4.0, 9, {" 3", " 6", " 9", "12", "E", "N", "S", "W"}},
        {"11 px: every field", 12, 11.0, 25,
         {" 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8", " 9", "10", "11", "12", "E", "N", "S", "W"}},
        {"N x Q at 10: only the edges and the centre", 12, 10.0 / 12, 3, {"12", "E", "N", "S", "W"}},
        // 110880 has 144 divisors; the first over ten pixels is the 141st.
        {"more divisors than a fixed table holds", 110880, 10.0 / 27720 + 1e-9, 9, {"110880", "27720", "55440", "83160", "E", "N", "S", "W"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DWFieldChartGlyph chart;
        shown(chart, 0, c.n, 1.0);
        // One field is 30 units of the half-width.
        ChartRecorder p(c.step_pixels / 30.0);
        chart.draw(&p);
        // The grid, the centre cross (drawn again in black) and the two diagonals.
        EXPECT_EQ(p.segments_where(true), c.lines_each_way + 1);
        EXPECT_EQ(p.segments_where(false), c.lines_each_way + 1);
        // Two grids of lines, two centre lines and two diagonals: with 9 lines each way that is 18
        // + 4 = 22 segments.
        EXPECT_EQ(static_cast<int>(p.segments().size()), 2 * c.lines_each_way + 4);
        std::vector<std::string> want = c.labels;
        // Labels are padded with blanks, which are dropped on both sides before comparing. Both
        // lists are then sorted again, because dropping the blanks changes the order: " 3" comes
        // before "12", but "3" comes after it.
        for (std::string& w : want) w = w.substr(w.find_first_not_of(' '));
        std::vector<std::string> got;
        for (const std::string& t : sorted_unique(p.texts)) got.push_back(t.substr(t.find_first_not_of(' ')));
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want);
    }
}

TEST(DWFieldChartStandard, CompassLettersAtTheCentreAndTheCentreLinesInBlack) {
    DWFieldChartGlyph chart;
    shown(chart, 0, 12, 1.0);
    // At this zoom the label step is 3 fields, or 12 units. The label 9 therefore appears at 9 * 4
    // = 36 units from the centre, on the bottom edge and on the right edge among others.
    ChartRecorder p(4.0 / 30.0);
    chart.draw(&p);
    const std::vector<std::string>& c = p.calls;
    // At 4 device units a field, the chart's half-width 360 is 48 units.
    for (const char* t : {"text 0 -48 -4.667 -14 S", "text 0 48 -4.667 1.556 N", "text 48 0 1.556 -7 E",
                          "text -48 0 -14 -4.667 W", "text -36 -48 -5 -10  9", "text 48 -36 0 -5  9"})
        EXPECT_NE(std::find(c.begin(), c.end(), t), c.end()) << t;
    auto black = std::find(c.begin(), c.end(), "grey 0.00");
    ASSERT_NE(black, c.end());
    // The comparison runs to the end of the recording. It therefore also demands that the black
    // cross is drawn last, on top of the grid, with nothing after it.
    EXPECT_EQ(std::vector<std::string>(black + 1, c.end()),
              (std::vector<std::string>{"move 0 -48", "line 0 48", "move -48 0", "line 48 0", "stroke"}));
}

TEST(DWFieldChart5000, TenthLinesAndLabelsFromTheCentre) {
    struct Case {
        const char* name;
        int n;
        double aspect, zoom;
        int across, up, labels;
        const char* centre_label;
    };
    // A field is 60 units and a tenth 6, counted from the centre. Twelve fields put the border at
    // 6 fields, so the field lines inside are -5 to 5, which is 11; 90 tenths put it at 4.5
    // fields, leaving -4 to 4, which is 9. At zoom 0.2 the two borders are added to these: 13
    // across and 11 up.
    const Case cases[] = {
        // 120 by 90 tenths; labels on the field lines inside the border.
        {"12 fields at 4:3", 12, 4.0 / 3.0, 1.0, 121, 91, 11 + 9, "5000"},
        {"ratio 1.7777777: 68 tenths up", 12, 1.7777777, 1.0, 121, 69, 11 + 7, "5000"},
        // A tenth 1.2 px apart: only the field lines and the borders.
        {"tenths under 2 px are left out", 12, 4.0 / 3.0, 0.2, 13, 11, 11 + 9, "5000"},
        // Fields 1.8 px apart: only the borders.
        {"fields under 2 px too", 12, 4.0 / 3.0, 0.03, 2, 2, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DWFieldChartGlyph chart;
        shown(chart, 1, c.n, c.aspect);
        ChartRecorder p(c.zoom);
        chart.draw(&p);
        EXPECT_EQ(p.segments_where(true), c.across);
        EXPECT_EQ(p.segments_where(false), c.up);
        // Each label comes with one filled box, so both counts must agree.
        EXPECT_EQ(p.count("box"), c.labels);
        EXPECT_EQ(static_cast<int>(p.texts.size()), c.labels);
        if (c.centre_label != nullptr) {
            EXPECT_EQ(std::count(p.texts.begin(), p.texts.end(), c.centre_label), 2) << "both centre lines";
        }
    }
}

TEST(DWFieldChart5000, FieldLinesAddAHundredAFieldAndTenthsArePaler) {
    DWFieldChartGlyph chart;
    shown(chart, 1, 12, 4.0 / 3.0);
    ChartRecorder p(1.0);
    chart.draw(&p);
    // The set folds together labels that occur in both directions. Across, the field lines run
    // from -5 to 5 and give 4500 to 5500; the lines up the chart, -4 to 4, repeat values from that
    // range.
    std::set<std::string> labels(p.texts.begin(), p.texts.end());
    EXPECT_EQ(labels, (std::set<std::string>{"4500", "4600", "4700", "4800", "4900", "5000", "5100", "5200", "5300",
                                             "5400", "5500"}));
    // Three greys: tenths, fields, borders.
    for (const char* grey : {"colour 0.667 0.667 0.6666", "colour 0.4 0.4 0.3999", "colour 0.333 0.333 0.3333"})
        EXPECT_NE(std::find(p.calls.begin(), p.calls.end(), grey), p.calls.end()) << grey;
}

TEST(DWFieldChartJapanese, OneRectangleAndLabelPerTwentyFields) {
    struct Case {
        int n;
        std::vector<std::string> labels;
    };
    // Only whole groups of twenty fields count: 19 gives none, 20 gives one and 100 gives five.
    // The labels are compared in drawing order, so the smallest rectangle must come first.
    const Case cases[] = {{19, {}}, {20, {"20"}}, {100, {"20", "40", "60", "80", "100"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        DWFieldChartGlyph chart;
        shown(chart, 2, c.n, 1.0);
        ChartRecorder p(1.0);
        chart.draw(&p);
        EXPECT_EQ(p.texts, c.labels);
        // Four sides a rectangle, then the diagonals and the centre lines.
        EXPECT_EQ(p.count("line"), 4 * static_cast<int>(c.labels.size()) + 4);
    }
    // Below 20 fields the diagonals are those of the rectangle scaled by
    // width(0) / width(19).
    DWFieldChartGlyph chart;
    shown(chart, 2, 19, 1.0);
    ChartRecorder p(1.0);
    chart.draw(&p);
    const double f = field_chart_width(2, 0) / field_chart_width(2, 19);
    const double w = field_chart_width(2, 19) / 2 * f, h = field_chart_height(2, 19, 1.0) / 2 * f;
    // As no rectangle comes before it, the first segment is a diagonal. It runs from the upper
    // right corner to the lower left.
    EXPECT_EQ(p.segments()[0], fmt({w, h}) + " " + fmt({-w, -h}));
}

// The darkened greys of the Japanese chart fall below 0; the device painter
// gets them clamped.
namespace camera_chart_test {
// A canvas whose painter is the recording device. The pointer is kept as a field so that a test
// can read the device's calls after drawing.
struct RecordingCanvas : GlyphGraphicCanvas {
    RecordingCanvas() : device(new RecordingPainter(this)) { set_painter(device); }
    GraphicCanvasPainter* inq_painter() const override { return device; }
    RecordingPainter* device;
};
}  // namespace camera_chart_test

TEST(DWFieldChartJapanese, DarkenedGreysReachThePainterClamped) {
    RecordingCanvas canvas;
    RecordingPainter* device = canvas.device;
    DWFieldChartGlyph chart;
    shown(chart, 2, 40, 1.0);
    // Uses the real painter and not ChartRecorder, because ChartRecorder overrides set_colour and
    // would record the values before they are clamped. The wide area keeps the chart from being
    // clipped away.
    GlyphPainter p(&canvas);
    p.set_area(QORRectangle(Vector2(-1e5, -1e5), Vector2(1e5, 1e5)));
    chart.draw(&p);
    const std::vector<std::string> colours = device->calls_of("colour");
    ASSERT_EQ(colours.size(), 3u);
    EXPECT_EQ(colours[1], "colour 0 0 0");
    EXPECT_EQ(colours[2], "colour 0 0 0");
}

TEST(DWFieldChart, AnUnknownTypeReportsAProgramErrorAndDrawsNothing) {
    DWFieldChartGlyph chart;
    // The drawing code knows the types 0 to 2, so 3 is the first unknown one. The chart is made
    // visible first; a hidden chart would draw nothing whatever its type, and the test would prove
    // little.
    shown(chart, 3, 12, 1.0);
    ChartRecorder p;
    testing::internal::CaptureStderr();
    chart.draw(&p);
    const std::string err = testing::internal::GetCapturedStderr();
    // The message must match to the character, including the number in brackets and the line end.
    EXPECT_EQ(err, "\\kaldra\\drawwindow\\src\\DWFieldChartGlyph(314): Program error.\n");
    EXPECT_TRUE(p.calls.empty());
}

TEST(DWFieldChart, HiddenUntilChartedAndBoundsOneAndAFifthTheChart) {
    DWFieldChartGlyph chart;
    ChartRecorder p;
    chart.draw(&p);
    EXPECT_TRUE(p.calls.empty());
    chart.set_settings(1, 12, 4.0 / 3.0);
    // Half of 720 by 540 is 360 by 270, and 1.2 times that is 432 by 324. The chart is still
    // hidden at this point, so its bounds do not depend on its being shown.
    EXPECT_EQ(fmt(chart.inq_bounds().rect().inq_max()), "432 324");
    // No path twice toggles.
    chart.set_path(nullptr);
    EXPECT_TRUE(chart.visible());
    chart.set_path(nullptr);
    EXPECT_FALSE(chart.visible());
}

TEST(DWFieldChart, HostileSettingsDrawBoundedOrNothing) {
    struct Case {
        int type, n;
        double aspect;
    };
    // Covers zero, negative and largest int field counts, and aspects that are tiny, negative,
    // zero, infinite or not a number. A NaN makes ordinary comparisons false, so a limit written
    // as a comparison can let it through.
    const Case cases[] = {{0, 0, 1.0},       {0, -5, 1.0},        {0, 2147483647, 1.0}, {1, 999, 1e-300},
                          {1, 999, -1.0},    {1, 999, NAN},       {1, 2147483647, 1.0}, {2, -59, 1.0},
                          {2, 2147483647, 1.0}, {0, 12, INFINITY}, {1, 12, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.n) + " " + std::to_string(c.aspect));
        DWFieldChartGlyph chart;
        shown(chart, c.type, c.n, c.aspect);
        for (double zoom : {1e-6, 1.0, 1e3}) {
            // The area is 4000 units square at each zoom. The limit on calls then holds only if
            // the number of lines depends on what fits the area and not on the field count alone;
            // a chart that draws nothing passes too.
            ChartRecorder p(zoom, 4000);
            chart.draw(&p);
            EXPECT_LT(p.calls.size(), 40000u) << zoom;
        }
    }
}

TEST(DWFieldChartPath, FieldChartButtonChartsTheCameraThenHidesIt) {
    Rig rig;
    auto* level = rig.add<ChainNode>();
    level->level = true;
    rig.wire(level, rig.camera);
    DWView& view = rig.make_view();
    DWFieldChartGlyph& chart = *view.main_scene()->field_chart();
    EXPECT_FALSE(chart.visible());
    // The handler catches alerts for the rest of the test, and the last check makes sure that
    // charting without a selection raises none.
    RecordingAlerts alerts;
    ScopedAlertHandler answer(&alerts);
    // Nothing selected: the output (the camera, which feeds nothing) is charted.
    view.toggle_field_chart();
    EXPECT_TRUE(chart.visible());
    EXPECT_EQ(view.chart_path(), (std::vector<CNode*>{rig.camera}));
    view.toggle_field_chart();
    EXPECT_FALSE(chart.visible());
    // The second press also forgets the path and does not merely hide the chart, so a later
    // rebuild has nothing to restore.
    EXPECT_FALSE(view.has_chart_path());
    EXPECT_TRUE(alerts.texts.empty());
}

TEST(DWFieldChartPath, TheChartFollowsTheChartedNodeAndSurvivesARebuild) {
    Rig rig;
    auto* level = rig.add<ChainNode>();
    level->level = true;
    level->bounds = BoundRect(QORRectangle(Vector2(-10, -10), Vector2(10, 10)));
    auto* peg = rig.add<ChainNode>();
    peg->matrices[0].set_translation(Vector2(30, 0));
    auto* inner = rig.add<ChainNode>();
    rig.wire(level, inner);
    rig.wire(inner, peg);
    rig.wire(peg, rig.camera);
    DWView& view = rig.make_view();
    DWGlyphScene& scene = *view.main_scene();
    // The path lists nodes from the output inwards: camera, peg, inner. It ends inside the peg, so
    // the peg's shift of 30 applies to the chart and shows up in element (0, 3), the x
    // translation.
    view.replace_chart_path({rig.camera, peg, inner});
    scene.restore_chart_path();
    DWFieldChartGlyph& chart = *scene.field_chart();
    ASSERT_TRUE(chart.visible());
    // Drawn inside the peg's frame.
    EXPECT_EQ(chart.chart_matrix().at(0, 3), 30.0);
    peg->matrices[0].set_translation(Vector2(50, 0));
    // Changing the matrix alone tells nobody. Updating the bounds of the peg's glyph is what makes
    // the chart take up the new shift of 50, without its path being set again.
    scene.glyph_of(peg)->update_bounds();
    EXPECT_EQ(chart.chart_matrix().at(0, 3), 50.0);
    view.rebuild_scenes();
    // After the rebuild the chart is looked up through the view again, because the references
    // taken earlier belong to the scenes before it.
    ASSERT_TRUE(view.main_scene()->field_chart()->visible());
    EXPECT_EQ(view.main_scene()->field_chart()->chart_matrix().at(0, 3), 50.0);
    // A path whose nodes are gone hides the chart.
    CNode* gone = rig.scene.graph()->remove_node(inner);
    view.rebuild_scenes();
    EXPECT_FALSE(view.main_scene()->field_chart()->visible());
    EXPECT_FALSE(view.has_chart_path());
    rig.scene.graph()->add_node(gone);
}

TEST(DWFieldChartPath, TheSceneHandsTheCoverSheetSettingsToTheChart) {
    Rig rig;
    rig.scene.cover_sheet()->set_chart_units(1);
    rig.scene.cover_sheet()->set_field_size(16);
    DWView& view = rig.make_view();
    DWFieldChartGlyph& chart = *view.main_scene()->field_chart();
    EXPECT_EQ(chart.chart_type(), 1);
    EXPECT_EQ(chart.field_count(), 16);
    // The first values were set before the view was made and arrive with it. This change comes
    // later and reaches the existing chart through the notification on the next line.
    rig.scene.cover_sheet()->set_field_size(20);
    rig.scene.field_chart()->notify_watchers();
    EXPECT_EQ(chart.field_count(), 20);
}
// At a zoom of 2^78 the redrawn area cannot be mapped back into the chart;
// the drawing must still stop after a bounded number of lines.
TEST(DWFieldChart, AViewTooLargeToInvertStillDrawsBounded) {
    DWFieldChartGlyph chart;
    shown(chart, 0, 1262896136, 329466618189.64655);
    ChartRecorder p;
    Matrix44 m;
    // Both axes get the same scale, about 3.02e23, and the shift moves the origin far outside the
    // area of 1000 by 800. Clipping by mapping that area back is not available here, so another
    // limit has to end the loops.
    m.elem(0, 0) = m.elem(1, 1) = std::exp2(78.0);
    m.elem(0, 3) = -1480523701;
    m.elem(1, 3) = 939887335;
    p.set_matrix(m);
    p.set_area(QORRectangle(Vector2(-500, -400), Vector2(500, 400)));
    chart.draw(&p);
    EXPECT_LT(p.calls.size(), 400000u);
}

namespace camera_chart_test {
// A cursor from the canvas root through the scene's content, tile group and
// view glyph, then down the glyphs given.
GlyphCanvas* path_through(DWGlyphScene& scene, std::initializer_list<Glyph*> below_view) {
    // The caller owns the returned cursor. Each glyph is looked up as an instance in the glyph
    // pushed before it, so below_view must run from the outside inwards without leaving out a
    // level.
    auto* path = new GlyphCanvas;
    GlyphCanvasRoot* root = scene.canvas()->inq_root();
    path->set_root(root);
    Glyph* previous = root;
    auto push = [&](Glyph* g) {
        path->push_instance(g->find_instance_in(dynamic_cast<GlyphGroup*>(previous)));
        previous = g;
    };
    push(root->inq_content());
    push(scene.tile_group());
    push(scene.view_glyph());
    for (Glyph* g : below_view) push(g);
    // The cursor's root starts as the canvas root and is moved to the last glyph only after the
    // pushes are done.
    path->set_root(previous);
    return path;
}
}  // namespace camera_chart_test

TEST(DWFieldChartPath, WrongSelectionsAreReportedAndChangeNothing) {
    struct Case {
        const char* name;
        int selected;  // 0 the rendered image, 2 two level glyphs
        const char* alert;
    };
    const Case cases[] = {{"not a node glyph", 0, "drawwindow/ChartNodes"},
                          {"two node glyphs", 2, "drawwindow/OneBorderChart"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        auto* a = rig.add<ChainNode>();
        auto* b = rig.add<ChainNode>();
        a->level = b->level = true;
        a->bounds = b->bounds = BoundRect(QORRectangle(Vector2(-10, -10), Vector2(10, 10)));
        auto* join = rig.add<ChainNode>();
        rig.wire(a, join);
        rig.wire(b, join);
        rig.wire(join, rig.camera);
        DWView& view = rig.make_view();
        DWGlyphScene& scene = *view.main_scene();
        std::vector<std::unique_ptr<GlyphCanvas>> picks;
        // The rendered image lies in the view glyph but stands for no node. The other case picks
        // both levels through the output and the join they share, so each pick alone would be
        // valid and only their number is wrong.
        if (c.selected == 0) {
            picks.emplace_back(path_through(scene, {scene.rendered_image()}));
        } else {
            for (CNode* n : {static_cast<CNode*>(a), static_cast<CNode*>(b)})
                picks.emplace_back(path_through(scene, {scene.output_glyph(), scene.glyph_of(join), scene.glyph_of(n)}));
        }
        // An assertion and not an expectation: if a pick failed to select, the toggle would chart
        // the output as if nothing were selected.
        for (auto& p : picks) ASSERT_TRUE(p->select(1));
        RecordingAlerts alerts;
        ScopedAlertHandler answer(&alerts);
        view.toggle_field_chart();
        ASSERT_EQ(alerts.texts.size(), 1u);
        // The expected text is looked up by its key, so the test does not depend on the wording of
        // the message.
        EXPECT_EQ(alerts.texts[0], QORMessage(c.alert).text.c_str());
        EXPECT_FALSE(scene.field_chart()->visible());
        EXPECT_FALSE(view.has_chart_path());
        // Each pick is deselected while the rig and its glyphs are still alive.
        for (auto& p : picks) p->deselect();
    }
}

// The camera frame lies in the output glyph beside the inputs; the output's
// box is still that of its inputs alone.
TEST(DWCameraGlyph, TheOutputsBoxLeavesTheCameraOut) {
    Rig rig;
    auto* a = rig.add<ChainNode>();
    auto* b = rig.add<ChainNode>();
    a->level = b->level = true;
    // The two boxes meet at the origin, and together they span -10, -10 to 20, 10. If the camera
    // frame were included, the box would reach the camera's -360, -270 and 360, 270.
    a->bounds = BoundRect(QORRectangle(Vector2(-10, -10), Vector2(0, 0)));
    b->bounds = BoundRect(QORRectangle(Vector2(0, 0), Vector2(20, 10)));
    auto* join = rig.add<ChainNode>();
    rig.wire(a, join);
    rig.wire(b, join);
    // Makes the join the output, so that the output glyph has two inputs whose boxes have to be
    // united.
    rig.scene.graph()->set_output_node(join);
    DWView& view = rig.make_view();
    DWGlyph* out = view.main_scene()->output_glyph();
    ASSERT_EQ(out->node(), join);
    ASSERT_TRUE(out->has_box());
    EXPECT_EQ(fmt(out->box().rect().inq_min()), "-10 -10");
    EXPECT_EQ(fmt(out->box().rect().inq_max()), "20 10");
}

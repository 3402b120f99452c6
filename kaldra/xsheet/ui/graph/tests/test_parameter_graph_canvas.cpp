/*
 * Checks the graph canvas and its dialog bar without a panel: sample steps, zoom and scroll,
 * coordinate mapping, dragging of key points and following a track. GraphRig attaches a canvas to
 * a shown host window, watches a track with three keys and sets its curve, so that tests can make
 * mouse, key and zoom calls directly on the canvas. A changed track reaches the curve through
 * track_changed or changed_range, followed by refresh_curve.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QStandardItemModel>
#include <memory>

#include "CanvasHostWidget.h"
#include "Fairing.h"
#include "FairingCP.h"
#include "GraphTestTracks.h"
#include "GraphicKeyEvent.h"
#include "NumericCellData.h"
#include "ParameterGraphCanvas.h"
#include "ParameterGraphDialogBar.h"

namespace {

// The graph of a track of 11 frames with keys at 1, 6 and 11 on a canvas
// shown 600 by 400.
struct GraphRig {
    GraphRig() {
        add_key(track, 1, {0.0});
        add_key(track, 6, {10.0});
        add_key(track, 11, {0.0});
        // Sizing, attaching and processing the show events come before lay_out, so that the layout
        // works on the real 600 by 400.
        host.resize(600, 400);
        canvas.attach_to_window(&host);
        host.show();
        QApplication::processEvents();
        canvas.watch(&track);
        canvas.set_curve(track.make_timing_graph());
        canvas.lay_out();
    }
    ~GraphRig() { canvas.watch(nullptr); }
    Fairing& curve() const { return *canvas.current_curve(); }
    // The curve's point of the key at the frame.
    int point_of(int frame) {
        for (int i = 0; i < curve().count(); ++i)
            if (curve().point(i)->key != nullptr && curve().point(i)->key->frame() == frame) return i;
        return -1;
    }
    Vector2 at(int i) const { return canvas.curve_to_canvas(curve().point(i)->point); }

    // Members are destroyed in reverse order, so the canvas goes before the host and the track it
    // refers to.
    SizedTrack track{11};
    CanvasHostWidget host;
    ParameterGraphCanvas canvas;
};

TEST(ParameterGraphCanvas, SampleStepsFromTheSampleLists) {
    struct Case {
        const char* name;
        int unit, index, fps, step;
    };
    // Below entry 12 the value is the index plus 1: index 5 gives 6 frames, and in seconds index 2
    // gives 3 x 24 = 72. Entries 12 to 15 in frames multiply the rate, so index 13 gives 2 x 24 =
    // 48; in seconds index 12 counts as 1001 and gives 24024.
    const Case cases[] = {
        {"1's", 0, 0, 24, 1},
        {"6s, the sixth entry", 0, 5, 24, 6},
        {"12's", 0, 11, 24, 12},
        {"Frames / Sec x 1", 0, 12, 24, 24},
        {"Frames / Sec x 2 at 24", 0, 13, 24, 48},
        {"Frames / Sec x 4", 0, 15, 24, 96},
        {"seconds: 3's are 3 seconds", 1, 2, 24, 72},
        {"seconds: no offset of 1000 is taken off", 1, 12, 24, 1001 * 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphRig rig;
        // Without a scene the rate is 24; other rates come from the cover sheet.
        ParameterGraphCanvas& canvas = rig.canvas;
        canvas.set_samples(c.unit, ParameterGraphDialogBar::samples_value_for(c.index));
        EXPECT_EQ(canvas.frames_per_second(), 24);
        EXPECT_EQ(canvas.sample_step(), c.step);
    }
}

// With seconds chosen the four frame-rate entries are greyed; a choice of
// one already made keeps its arithmetic.
TEST(ParameterGraphDialogBar, SecondsGreyTheFrameRateEntries) {
    // Without a panel the handlers still save the fields and then stop before the canvas.
    ParameterGraphDialogBar bar(nullptr);
    auto* unit = static_cast<QComboBox*>(bar.control(ParameterGraphDialogBar::kSamplesUnit));
    auto* value = static_cast<QComboBox*>(bar.control(ParameterGraphDialogBar::kSamplesValue));
    auto* model = qobject_cast<QStandardItemModel*>(value->model());
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->rowCount(), 16);
    value->setCurrentIndex(13);
    for (int chosen : {1, 0, 1}) {
        unit->setCurrentIndex(chosen);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(model->item(i)->isEnabled(), i < 12 || chosen == 0) << chosen << " " << i;
        EXPECT_EQ(bar.samples_value, 13) << "the choice made stays";
    }
}

TEST(ParameterGraphCanvas, SampleFramesAreMultiplesOfTheStep) {
    GraphRig rig;
    // Here the argument is the step itself, not a list index. The multiples of 4 within 11 frames
    // are 4 and 8, as 12 lies past the end; step 1 gives all 11 frames.
    rig.canvas.set_samples(0, 4);
    EXPECT_EQ(rig.canvas.sample_frames(), (std::vector<int>{4, 8}));
    rig.canvas.set_samples(0, 1);
    EXPECT_EQ(rig.canvas.sample_frames().size(), 11u);
}

TEST(ParameterGraphCanvas, ZoomPerAxis) {
    GraphRig rig;
    ParameterGraphCanvas& c = rig.canvas;
    const double width = c.content_width(), height = c.content_height();
    c.zoom_out_x();
    EXPECT_EQ(c.x_zoom(), 1.0) << "zooming out at factor 1 shows all";
    EXPECT_EQ(c.content_width(), width);
    c.zoom_in_x();
    c.zoom_in_x();
    EXPECT_EQ(c.x_zoom(), 4.0);
    EXPECT_EQ(c.content_width(), 4 * width);
    EXPECT_EQ(c.y_zoom(), 1.0) << "the other axis stays";
    EXPECT_EQ(c.content_height(), height);
    c.set_horizontal_scroll_fraction(0.5);
    const double scroll = c.h_scroll();
    EXPECT_GT(scroll, 0.0);
    // Halving the factor from 4 to 2 halves the scroll offset too, which keeps the same part of
    // the content at the left edge.
    c.zoom_out_x();
    EXPECT_EQ(c.x_zoom(), 2.0);
    EXPECT_DOUBLE_EQ(c.h_scroll(), scroll / 2);
    c.show_all_x();
    EXPECT_EQ(c.x_zoom(), 1.0);
    EXPECT_EQ(c.h_scroll(), 0.0);
    c.zoom_in_y();
    EXPECT_EQ(c.content_height(), 2 * height);
    EXPECT_DOUBLE_EQ(c.visible_fraction_y(), 0.5);
    // The zoom keys act on both axes, only with their key flag.
    GraphicKeyEvent key;
    key.kind = GraphicKeyEvent::kKeyDown;
    key.key_code = ParameterGraphCanvas::kZoomInKey;
    c.key_pressed(key);
    EXPECT_EQ(c.x_zoom(), 1.0);
    // The y factor is already 2 from the zoom_in_y call above, so one key press takes x from 1 to
    // 2 and y from 2 to 4.
    key.modifiers = ParameterGraphCanvas::kZoomKeyFlag;
    c.key_pressed(key);
    EXPECT_EQ(c.x_zoom(), 2.0);
    EXPECT_EQ(c.y_zoom(), 4.0);
    key.key_code = ParameterGraphCanvas::kZoomOutKey;
    c.key_pressed(key);
    EXPECT_EQ(c.x_zoom(), 1.0);
    EXPECT_EQ(c.y_zoom(), 2.0);
}

TEST(ParameterGraphCanvas, CurveAndCanvasMappingsInvertEachOtherWhenScrolledAndZoomed) {
    GraphRig rig;
    ParameterGraphCanvas& c = rig.canvas;
    // The passes run at factors 1, 2 and 4 on both axes, since the zoom comes at the end of the
    // loop body.
    for (int zoom = 0; zoom < 3; ++zoom) {
        SCOPED_TRACE(zoom);
        c.set_horizontal_scroll_fraction(0.3);
        c.set_vertical_scroll_fraction(0.6);
        for (const Vector2& p : {Vector2(0, 0), Vector2(0.25, 0.75), Vector2(1, 1)}) {
            const Vector2 back = c.canvas_to_curve(c.curve_to_canvas(p));
            EXPECT_NEAR(back.x, p.x, 1e-12);
            EXPECT_NEAR(back.y, p.y, 1e-12);
        }
        c.zoom_in_x();
        c.zoom_in_y();
    }
    // At zoom 1 the sheet's first frame sits on the plot's left edge.
    c.show_all_x();
    c.show_all_y();
    EXPECT_EQ(c.curve_to_canvas(Vector2(0, 0)).x, c.plot_rect().min_x());
    // Curve y 1 lies on max_y, so canvas y grows with the value.
    EXPECT_EQ(c.curve_to_canvas(Vector2(1, 1)).y, c.plot_rect().max_y());
}

TEST(ParameterGraphCanvas, MarksMakeRoomForLabels) {
    GraphRig rig;
    EXPECT_EQ(rig.canvas.plot_rect().min_x(), 56.0);
    EXPECT_EQ(rig.canvas.plot_rect().min_y(), 42.0);
    rig.canvas.set_option(ParameterGraphCanvas::kMarks, false);
    // The labels took 54 at min_x and 40 at min_y; without them a margin of 2 remains, as in max_x
    // = 600 - 2.
    EXPECT_EQ(rig.canvas.plot_rect().min_x(), 2.0);
    EXPECT_EQ(rig.canvas.plot_rect().min_y(), 2.0);
    EXPECT_EQ(rig.canvas.plot_rect().max_x(), 598.0);
}

TEST(ParameterGraphCanvas, DraggingAKeyPointChangesItsValueOnly) {
    GraphRig rig;
    std::vector<bool> calls;
    rig.canvas.set_edit_callback([&](Fairing&, bool finished) { calls.push_back(finished); });
    const int i = rig.point_of(6);
    ASSERT_GE(i, 0);
    const Vector2 p = rig.at(i);
    const Vector2 out_before = rig.curve().point(i)->out_handle;
    ASSERT_TRUE(rig.canvas.mouse_down(p));
    // Offsets count from the press, not from the last drag: -20 and then -40 move the point by 40,
    // not 60. The 30 in x is ignored.
    rig.canvas.mouse_drag(Vector2(p.x + 30, p.y - 20));
    rig.canvas.mouse_drag(Vector2(p.x + 30, p.y - 40));
    rig.canvas.mouse_up(Vector2(p.x + 30, p.y - 40));
    // Each drag step makes one call, and the release makes a last one with finished set; the press
    // makes none.
    EXPECT_EQ(calls, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(rig.at(i).x, p.x) << "a key keeps its frame";
    EXPECT_NEAR(rig.at(i).y, p.y - 40, 1e-9);
    // canvas_to_curve(p).y is the point's value before the drag, so both sides are the distance
    // moved.
    EXPECT_NEAR(rig.curve().point(i)->out_handle.y - out_before.y, rig.curve().point(i)->point.y - rig.canvas.canvas_to_curve(p).y, 1e-9)
        << "the handles travel with the point";
    EXPECT_FALSE(rig.canvas.dragging());
}

TEST(ParameterGraphCanvas, PointsOfRatioedKeysCannotBeGrabbed) {
    GraphRig rig;
    static_cast<NumericKeyCell*>(rig.track.find_key(6))->set_ratio_linked(true);
    rig.canvas.track_changed();
    rig.canvas.refresh_curve();
    // Looked up only after refresh_curve, since a rebuilt curve has points of its own.
    const int i = rig.point_of(6);
    ASSERT_GE(i, 0);
    const Vector2 p = rig.at(i);
    const Vector2 before = rig.curve().point(i)->point;
    EXPECT_FALSE(rig.canvas.mouse_down(p));
    rig.canvas.mouse_drag(Vector2(p.x, p.y + 50));
    rig.canvas.mouse_up(Vector2(p.x, p.y + 50));
    EXPECT_EQ(rig.curve().point(i)->point.y, before.y);
    // The plain key at frame 1 still can.
    EXPECT_TRUE(rig.canvas.mouse_down(rig.at(rig.point_of(1))));
}

TEST(ParameterGraphCanvas, FollowsItsTrackButNotDuringItsOwnDrag) {
    auto rig = std::make_unique<GraphRig>();
    const int i = rig->point_of(6);
    const double y = rig->curve().point(i)->point.y;
    ASSERT_TRUE(rig->canvas.mouse_down(rig->at(i)));
    static_cast<BaseNumericCellData*>(rig->track.find_key(11)->data())->set_component(0, 20.0);
    rig->track.changed_range(1, 11);
    rig->canvas.refresh_curve();
    EXPECT_EQ(rig->curve().point(i)->point.y, y) << "the curve being dragged stays";
    rig->canvas.mouse_up(rig->at(i));
    rig->canvas.refresh_curve();
    // The key at frame 6 still holds 10, yet its point moves once frame 11 goes from 0 to 20: a
    // point's height depends on the other keys too.
    EXPECT_NE(rig->curve().point(i)->point.y, y) << "a fresh curve of the changed values";
}

TEST(ParameterGraphCanvas, ATrackThatGoesAwayClearsTheGraph) {
    auto* track = new SizedTrack(11);
    add_key(*track, 1, {0.0});
    add_key(*track, 11, {4.0});
    ParameterGraphCanvas canvas;
    canvas.watch(track);
    canvas.set_curve(track->make_timing_graph());
    ASSERT_NE(canvas.current_curve(), nullptr);
    // The canvas must drop its curve and its track by itself here, as no watch(nullptr) comes
    // first.
    delete track;
    EXPECT_EQ(canvas.current_curve(), nullptr);
    EXPECT_EQ(canvas.watched(), nullptr);
    // Two-component tracks have no graph.
    SizedTrack pair(11, 2);
    canvas.watch(&pair);
    canvas.track_changed();
    canvas.refresh_curve();
    EXPECT_EQ(canvas.current_curve(), nullptr);
    // pair is declared after the canvas and so destroyed before it; the watch has to end first.
    canvas.watch(nullptr);
}

}  // namespace

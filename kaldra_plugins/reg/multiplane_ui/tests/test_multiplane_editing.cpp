// The multiplane editors driven through their seams: the drawing window's
// depth and camera editors, and the multiplane window's camera, layer and
// translation glyphs. Each checks the values written and the undo steps filed.
#include <gtest/gtest.h>

#include <cmath>

#include "AffineNodeLibrary.h"
#include "CDataImage.h"
#include "CNodeAffineNodes.h"
#include "CNodeCategory.h"
#include "FakeEditing.h"
#include "MPDrawingEditors.h"
#include "MPWindowGlyphs.h"
#include "MultiplaneNodes.h"
#include "MultiplanePlugin.h"
#include "MultiplaneTestSupport.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Sets the value without the key editor, so the preparation leaves no trace in the edit log.
void set_value(NumericSubColumn* track, double v) {
    ASSERT_NE(track, nullptr);
    track->set_defaults(Vector(1, v));
}

Matrix44 translation(double x, double y) {
    Matrix44 m;
    m.set_translation(Vector2(x, y));
    return m;
}

// Scales about the origin: with k = 2 the press point (10, 5) is carried to (20, 10).
Matrix44 scaling(double k) {
    Matrix44 m;
    m.set_scale(Vector2(k, k));
    return m;
}

// The log is the first member, so the fake key editor is in place and the log empty before
// anything else is built. The log is one shared object, so a second live Fixture would wipe the
// first one's record.
struct Fixture {
    EditLog& log = start_edit_log();
    FakeHost host;
    CNodeMPCamera camera;  // depth -360, lens 90: true size at depth 0
    CNodeDepth layer;
    Fixture() { install_multiplane_nodes(); }
};

TEST(MPDepthHandle, DragScalesTheApparentSizeByMovingTheLayer) {
    // Apparent size goes as one over the distance to the camera at -360, so the new distance is
    // the old one divided by k. From depth 0 the distance 360 becomes 180 for k = 2, giving -180,
    // or 720 for k = 0.5, giving 360. From depth 360 the distance 720 becomes 360, giving 0.
    const struct Case {
        const char* what;
        double layer_depth;
        double k;  // the press point carried k times farther from the origin
        double want;
    } cases[] = {
        {"twice the distance: twice as large, half-way to the camera", 0, 2, -180},
        {"half the distance: pushed back to half size", 0, 0.5, 360},
        {"a layer beyond true size keeps its relative place", 360, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        set_value(f.layer.depth_track(), c.layer_depth);
        MPDepthEditor editor(f.host, f.layer);
        MPDepthHandle handle(editor, &f.camera);
        ASSERT_TRUE(handle.active());
        handle.press(Vector2(10, 5));
        ASSERT_TRUE(handle.drag_step(scaling(c.k)));
        EXPECT_NEAR(f.layer.depth_at(1), c.want, 1e-9);
        // The live step has already moved the layer, yet nothing may be filed before release.
        EXPECT_EQ(f.log.filed(), 0u);
        ASSERT_TRUE(handle.release(scaling(c.k)));
        ASSERT_EQ(f.log.steps.size(), 1u);
        EXPECT_EQ(f.log.steps[0].name, "multiplane/UndoDepth");
        // Undo must lead back to the depth before the press, not to the value of the live step.
        EXPECT_EQ(f.log.steps[0].writes[0].old_value, c.layer_depth);
        EXPECT_NEAR(f.log.steps[0].writes[0].new_value, c.want, 1e-9);
    }
}

TEST(MPDepthHandle, NoRatioOrNoCameraWritesNothing) {
    Fixture f;
    MPDepthEditor editor(f.host, f.layer);
    {
        // The press point carried onto the origin.
        MPDepthHandle handle(editor, &f.camera);
        handle.press(Vector2(10, 5));
        // Carried onto the origin, the point has a ratio of 0, which no finite distance can
        // satisfy.
        EXPECT_FALSE(handle.drag_step(scaling(0)));
        EXPECT_FALSE(handle.release(scaling(0)));
    }
    {
        // With no camera the handle still counts as active, but it has no distance to scale and so
        // must refuse both calls.
        MPDepthHandle handle(editor, nullptr);
        EXPECT_TRUE(handle.active());
        handle.press(Vector2(10, 5));
        EXPECT_FALSE(handle.drag_step(scaling(2)));
        EXPECT_FALSE(handle.release(scaling(2)));
    }
    EXPECT_TRUE(f.log.writes.empty());
    // A layer at or in front of the camera has no active handle.
    set_value(f.layer.depth_track(), -400);
    // The camera stands at -360, so a layer at -400 lies 40 behind it.
    EXPECT_FALSE(MPDepthHandle(editor, &f.camera).active());
}

TEST(MPDepthHandle, CameraIsFoundFromTheInnermostPlacement) {
    Fixture f;
    CNodeMPCamera outer;
    CNodeDepth other;
    // The camera in the third place is expected, although another one fills the first two. In the
    // next list the only cameras sit in those first two places, and the answer is null.
    EXPECT_EQ(camera_on_path({&outer, &outer, &f.camera, &other, &f.layer}), &f.camera);
    EXPECT_EQ(camera_on_path({&f.camera, &outer, &f.layer}), nullptr);  // the window's own entries
    EXPECT_EQ(camera_on_path({}), nullptr);
}

TEST(MPCameraHandle, TranslateAndRotateFileOneStepEach) {
    Fixture f;
    MPCameraEditor editor(f.host, f.camera);
    MPCameraHandle handle(editor);
    handle.press(MPCameraHandle::kTranslate);
    handle.drag_step(translation(30, -20), 0);
    handle.release(translation(30, -20));
    EXPECT_EQ(f.camera.east_at(1), 30);
    EXPECT_EQ(f.camera.north_at(1), -20);
    ASSERT_EQ(f.log.steps.size(), 1u);
    EXPECT_EQ(f.log.steps[0].name, "multiplane/UndoCameraTranslate");
    // East and north are separate tracks, so one translation files two writes that must close as a
    // single step.
    EXPECT_EQ(f.log.steps[0].writes.size(), 2u);

    handle.press(MPCameraHandle::kRotate);
    handle.drag_step(Matrix44(), 0.5);
    handle.release(Matrix44());
    // The drag angle is in radians and the track in degrees: 0.5 * 180 / pi = 28.6479. The release
    // matrix is the identity here, so the angle can only come from the drag step.
    EXPECT_NEAR(f.camera.angle_track()->value(0, 1), 28.6479, 1e-4);
    ASSERT_EQ(f.log.steps.size(), 2u);
    EXPECT_EQ(f.log.steps[1].name, "multiplane/UndoRotate");

    // Scaling writes nothing; a click without a move neither.
    handle.press(MPCameraHandle::kScale);
    handle.drag_step(scaling(2), 0);
    handle.release(scaling(2));
    // No drag step comes between press and release, so the (5, 5) handed to release must be
    // ignored.
    handle.press(MPCameraHandle::kTranslate);
    handle.release(translation(5, 5));
    EXPECT_EQ(f.log.steps.size(), 2u);
}

TEST(MPCameraHandle, BoundsFrameTheLayersBeyondTheCamera) {
    Fixture f;
    MPCameraEditor editor(f.host, f.camera);
    MPCameraHandle handle(editor);
    // At -400 the only layer is behind the camera, which leaves nothing to frame.
    handle.compute_bounds({{-400, QORRectangle(Vector2(-10, -10), Vector2(10, 10))}});
    EXPECT_TRUE(handle.empty());
    handle.compute_bounds({{0, QORRectangle(Vector2(-10, -10), Vector2(10, 10))},
                           {360, QORRectangle(Vector2(-40, -4), Vector2(40, 4))}});
    ASSERT_FALSE(handle.empty());
    // True size at 0, half size at 360.
    EXPECT_NEAR(handle.bounds().min_x(), -20, 1e-9);
    // The layer at 360 is 720 from the camera, twice the true-size distance, so its 40 shrinks to
    // 20 and still sets the width. Its height shrinks from 4 to 2, so the layer at depth 0 sets
    // the height at 10.
    EXPECT_NEAR(handle.bounds().max_x(), 20, 1e-9);
    EXPECT_NEAR(handle.bounds().max_y(), 10, 1e-9);
}

// ---- the window's glyphs ----

TEST(MPCameraGlyph, BodyDragsWriteDepthOrPosition) {
    const struct Case {
        const char* what;
        int view;
        bool control;
        double dx, dy;
        double depth, east, north;
        const char* step;
    } cases[] = {
        {"plain drag in Side: depth only", MPDiagram::kSide, false, 40, 25, -320, 0, 0, "multiplane/UndoCameraDepth"},
        {"Control in Side: N/S only", MPDiagram::kSide, true, 40, 25, -360, 0, 25, "multiplane/UndoCameraPisition"},
        {"Control in Top: E/W against the motion", MPDiagram::kTop, true, 40, 25, -360, -25, 0,
         "multiplane/UndoCameraPisition"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        MPDiagram diagram;
        diagram.view = c.view;
        MPCameraGlyph glyph(diagram, f.camera);
        // The body reaches 100 back from the origin at x = -360, so x = -400 falls inside it. This
        // call also selects the body handle that press() may turn into the position handle.
        EXPECT_EQ(glyph.hit_distance(Vector2(-400, 0)), 0.1);
        glyph.press(c.control);
        EXPECT_EQ(glyph.hit_distance(Vector2(-400, 0)), -1);  // not pickable while dragged
        const Matrix44 drag = translation(c.dx, c.dy);
        glyph.drag(&drag);
        EXPECT_TRUE(diagram.hold);
        // Live writes change the camera but stay unfiled until release.
        EXPECT_EQ(f.log.filed(), 0u);
        glyph.release(&drag);
        EXPECT_FALSE(diagram.hold);
        // Each case moves by (40, 25) and must change one value only: -360 + 40 = -320 for depth,
        // or 25 sideways, which Top turns into -25 east.
        EXPECT_NEAR(f.camera.depth_at(1), c.depth, 1e-9);
        EXPECT_NEAR(f.camera.east_at(1), c.east, 1e-9);
        EXPECT_NEAR(f.camera.north_at(1), c.north, 1e-9);
        ASSERT_EQ(f.log.steps.size(), 1u);
        EXPECT_EQ(f.log.steps[0].name, c.step);
    }
}

TEST(MPCameraGlyph, LensDragClampsAtOneDegree) {
    Fixture f;
    MPDiagram diagram;  // Top: no aspect correction
    MPCameraGlyph glyph(diagram, f.camera);
    // On the upper ray of the 90 degree lens, 100 ahead.
    const Vector2 on_ray(-260, 100);
    EXPECT_NEAR(glyph.hit_distance(on_ray), 0.0, 1e-9);
    EXPECT_EQ(glyph.handle(), MPCameraGlyph::kLens);
    EXPECT_EQ(glyph.hit_distance(Vector2(-500, 300)), kMissed);  // behind the camera, off the body
    // The miss just above cleared the handle, so the ray must be hit again before the press.
    glyph.hit_distance(on_ray);
    glyph.press(false);
    const Matrix44 half = translation(0, -50);
    glyph.drag(&half);
    // The anchor drops from 100 to 50 above the axis while still 100 ahead, so the half angle is
    // atan(50 / 100).
    EXPECT_NEAR(glyph.lens(), 2 * std::atan(0.5), 1e-12);
    // Nearly onto the axis: held 0.1 above it, then at least a degree.
    const Matrix44 flat = translation(0, -200);
    glyph.drag(&flat);
    glyph.release(&flat);
    // The drag would put the anchor 100 below the axis. Clamping leaves 0.1 over 100, about 0.11
    // degrees for the full angle, which the floor raises to one degree.
    EXPECT_NEAR(glyph.lens(), kPi / 180, 1e-12);
    EXPECT_NEAR(f.camera.lens_angle_track()->value(0, 1), -1.0, 1e-9);
    ASSERT_EQ(f.log.steps.size(), 1u);
    EXPECT_EQ(f.log.steps[0].name, "multiplane/UndoLensAngle");
    // The filed write starts from the lens before the press, although live writes have changed the
    // track since.
    EXPECT_NEAR(f.log.steps[0].writes[0].old_value, -90, 1e-9);
}

TEST(MPLayerGlyph, SmallMovesWriteNothingLiveAndReleaseFiles) {
    Fixture f;
    MPDiagram diagram;
    diagram.view = MPDiagram::kSide;
    MPLayerGlyph layer(diagram, f.layer, QORRectangle(Vector2(-30, -20), Vector2(50, 40)));
    // In Side the y range of -20 to 40 gives the centre 10 and the half length 30. The asymmetric
    // rectangle would expose a mix-up with x, whose centre is also 10 but whose half length is 40.
    EXPECT_EQ(layer.centre(), 10);
    EXPECT_EQ(layer.half_length(), 30);
    // Hit distances are squared: 3 away from the line at depth 0 gives 9.
    EXPECT_NEAR(layer.hit_distance(Vector2(3, 0)), 9, 1e-12);
    EXPECT_EQ(layer.hit_distance(Vector2(3, 45)), kMissed);  // beyond the segment's end
    layer.press();
    // Half of the 0.001 threshold, so no live write may follow.
    layer.drag(translation(0.0005, 0));
    EXPECT_TRUE(f.log.writes.empty());
    layer.drag(translation(12, 7));
    EXPECT_EQ(f.log.writes.size(), 1u);
    // The 7 of sideways motion is dropped; a layer moves in depth only.
    EXPECT_EQ(f.layer.depth_at(1), 12);
    layer.release(translation(12, 7));
    ASSERT_EQ(f.log.steps.size(), 1u);
    EXPECT_EQ(f.log.steps[0].name, "multiplane/UndoDepth");
    EXPECT_EQ(f.log.steps[0].writes[0].old_value, 0);
}

TEST(MPTranslateGlyph, PickableByAxisAndView) {
    Fixture f;
    CNodeEWTranslate ew;
    CNodeNSTranslate ns;
    CNodeTranslate both;
    const struct Case {
        const char* what;
        CNodeTranslate* node;
        bool top, side;
    } cases[] = {{"east-west", &ew, true, false}, {"north-south", &ns, false, true}, {"two-axis", &both, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MPDiagram diagram;
        // A null layer is enough here, since pickable() looks only at the node's axes and the
        // view.
        MPTranslateGlyph glyph(diagram, *c.node, nullptr);
        EXPECT_EQ(glyph.pickable(), c.top);
        diagram.view = MPDiagram::kSide;
        EXPECT_EQ(glyph.pickable(), c.side);
    }
    // A north-south node dragged up in Side.
    MPDiagram diagram;
    diagram.view = MPDiagram::kSide;
    MPTranslateGlyph glyph(diagram, ns, nullptr);
    // Press records the start value of 0 that both the drag and the release are measured from.
    glyph.press();
    glyph.drag(4);
    glyph.release(6);
    // The release offset replaces the drag offset rather than adding to it, so the result is 6 and
    // not 10.
    EXPECT_EQ(ns.position_at(1).y, 6);
    ASSERT_EQ(f.log.steps.size(), 1u);
    EXPECT_EQ(f.log.steps[0].name, "multiplane/UndoMove");
    EXPECT_EQ(f.log.steps[0].writes[0].old_value, 0);
}

}  // namespace

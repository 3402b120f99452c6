// Perspective editing: parameters solved from a dragged quadrilateral must
// reproduce it through the node's own matrix; refused shapes write nothing;
// live writes leave no undo step and the end of a drag leaves exactly one.
#include <gtest/gtest.h>

#include <random>

#include "../../../multiplane_ui/tests/FakeEditing.h"
#include "AffineNodeLibrary.h"
#include "CDataImage.h"
#include "CNodeCategory.h"
#include "QORMessage.h"
#include "QuadEditor.h"
#include "TiltNodes.h"
#include "TiltPlugin.h"

namespace {

constexpr double kPi = 3.141592653589793;

void install() {
    static const bool done = [] {
        register_categories(true);
        CDataImage::info();
        AffineNodeLibrary::install();
        perspective_plugin_start_up();
        return true;
    }();
    (void)done;
}

void set_value(SubColumn* track, double v) {
    auto* t = dynamic_cast<NumericSubColumn*>(track);
    // A fatal assertion returns from this helper alone; the calling test runs on, but it is still
    // marked as failed.
    ASSERT_NE(t, nullptr);
    t->set_defaults(Vector(1, v));
}

// Degrees and scales as stored in the node's tracks.
void set_parameters(CNodePerspective& n, double ew, double ns, double z, double xa, double ya, double sx, double sy,
                    double shear) {
    // Values and track numbers pair up by index. The Y angle is stored in track 8 and the X angle
    // in track 7, so ya stands before xa here although the arguments come the other way round.
    const double values[] = {ew, ns, z, ya, xa, sx, sy, shear};
    const int numbers[] = {1, 2, 3, 8, 7, 4, 5, 6};
    for (int i = 0; i < 8; ++i) set_value(n.get_sub_column(numbers[i]), values[i]);
}

// Corners run from the minimum through (max x, min y) and the maximum to (min x, max y). The
// editor tests rely on this order: corner 2 is the maximum corner, and edge 1 joins corners 1 and
// 2.
Quad corners_of(CNodePerspective& n, const QORRectangle& r) {
    const Matrix44 m = n.perspective_at(1);
    return Quad{project_point(m, r.inq_min()), project_point(m, r.inq_max_x_min_y()), project_point(m, r.inq_max()),
                project_point(m, r.inq_min_x_max_y())};
}

Matrix44 translation(double x, double y) {
    Matrix44 m;
    m.set_translation(Vector2(x, y));
    return m;
}

// Centred on the origin and small against the projection distance of 1. In the random trials a
// corner lies 0.25 from the centre, grows by at most 2 x 1.504 through scale and shear, and so
// reaches a depth of at most 0.752, which keeps w positive.
const QORRectangle kReference(Vector2(-0.2, -0.15), 0.4, 0.3);

TEST(PerspectiveSolve, SolvedParametersReproduceTheCorners) {
    install();
    start_edit_log();
    std::mt19937 random(11);
    std::uniform_real_distribution<double> offset(-0.5, 0.5), tilt(-50, 50), turn(-80, 80), scale(0.3, 2.0),
        shear(-40, 40);
    for (int trial = 0; trial < 200; ++trial) {
        CNodePerspective source;
        // Each third trial mirrors x, so the solver also meets quadrilaterals of the opposite
        // orientation.
        set_parameters(source, offset(random), offset(random), turn(random), tilt(random), tilt(random),
                       scale(random) * (trial % 3 == 0 ? -1 : 1), scale(random), shear(random));
        const Quad want = corners_of(source, kReference);
        Matrix44 n;
        ASSERT_TRUE(solve_matrix(kReference, want, n)) << trial;
        // Corners are compared, not parameters, because different parameters can give one map: a
        // half turn with both scales negated equals no turn at all.
        const PerspectiveParameters p = matrix_to_parameters(n);
        CNodePerspective solved;
        // The solver speaks radians and the tracks degrees. The node uses -tan(shear), so the
        // angle is negated too: a factor of 1 is stored as -45, and -tan(-45) gives 1 back.
        set_parameters(solved, p.ew, p.ns, p.z_angle * 180 / kPi, p.x_angle * 180 / kPi, p.y_angle * 180 / kPi,
                       p.x_scale, p.y_scale, -std::atan(p.shear_factor) * 180 / kPi);
        const Quad got = corners_of(solved, kReference);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(got[i].x, want[i].x, 1e-6) << trial << " corner " << i;
            EXPECT_NEAR(got[i].y, want[i].y, 1e-6) << trial << " corner " << i;
        }
    }
}

TEST(PerspectiveSolve, ParallelogramsHaveNoTiltAndFoldsAreRefused) {
    Matrix44 n;
    // Opposite corners have equal sums, (2.7, 1.5), so an affine map reaches this shape. Both
    // tilts must then be exactly zero, not merely small.
    const Quad parallelogram{Vector2(0, 0), Vector2(2, 0.5), Vector2(2.7, 1.5), Vector2(0.7, 1)};
    ASSERT_TRUE(solve_matrix(kReference, parallelogram, n));
    const PerspectiveParameters p = matrix_to_parameters(n);
    EXPECT_EQ(p.x_angle, 0.0);
    EXPECT_EQ(p.y_angle, 0.0);
    const struct {
        const char* what;
        Quad quad;
        QORRectangle reference;
    } refused[] = {
        {"three corners on a line", {Vector2(0, 0), Vector2(1, 0), Vector2(2, 0), Vector2(0, 1)}, kReference},
        {"all corners at one point", {Vector2(1, 1), Vector2(1, 1), Vector2(1, 1), Vector2(1, 1)}, kReference},
        {"a reference of no area", {Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)},
         QORRectangle(Vector2(0, 0), 0.0, 1.0)},
    };
    for (const auto& r : refused) EXPECT_FALSE(solve_matrix(r.reference, r.quad, n)) << r.what;
    EXPECT_TRUE(diagonals_cross(parallelogram));
    // With the last two corners swapped, the diagonals are the vertical lines x = 0 and x = 1,
    // which never meet.
    EXPECT_FALSE(diagonals_cross(Quad{Vector2(0, 0), Vector2(1, 0), Vector2(0, 1), Vector2(1, 1)}));
}

struct EditorScene {
    FakeHost host;
    CNodePerspective node;
    EditLog& log = start_edit_log();
    EditorScene() {
        install();
        // The neutral node projects the reference onto itself, so the tests can write expected
        // corners as the reference plus the drag.
        set_parameters(node, 0, 0, 0, 0, 0, 1, 1, 0);
    }
};

TEST(PerspectiveEditor, CornerDragTiltsTheNodeOntoTheDraggedCorner) {
    EditorScene s;
    PerspectiveEditor editor(s.host, s.node, kReference);
    editor.select_corner(2);
    const Matrix44 outwards = translation(0.05, 0.04);
    ASSERT_TRUE(editor.drag(outwards, false));
    EXPECT_NE(s.node.x_angle_at(1), 0.0);
    EXPECT_NE(s.node.y_angle_at(1), 0.0);
    const Quad got = corners_of(s.node, kReference);
    EXPECT_NEAR(got[2].x, kReference.max_x() + 0.05, 1e-9);
    EXPECT_NEAR(got[2].y, kReference.max_y() + 0.04, 1e-9);
    // The corners that were not selected must stay put, which is what forces the tilts to become
    // non-zero.
    EXPECT_NEAR(got[0].x, kReference.min_x(), 1e-9);
    EXPECT_NEAR(got[3].y, kReference.max_y(), 1e-9);
    // Live writes are applied and dropped.
    EXPECT_EQ(s.log.filed(), 0u);
    EXPECT_TRUE(s.log.steps.empty());
    ASSERT_TRUE(editor.finish(outwards, false));
    ASSERT_EQ(s.log.steps.size(), 1u);
    EXPECT_EQ(s.log.steps[0].name, "perspective/UndoPerspective");
    EXPECT_STREQ(QORMessage("perspective/UndoPerspective").text.c_str(), "Change Perspective");
    // Eight writes, as many as the node has tracks, filed as one step.
    EXPECT_EQ(s.log.steps[0].writes.size(), 8u);
    // Filed from the values before the drag, so that undo restores them.
    for (const KeyWrite& w : s.log.steps[0].writes) {
        // The live drag has already made both tilts non-zero, so an old value of 0 can only come
        // from before the drag.
        if (w.track == s.node.x_angle_track() || w.track == s.node.y_angle_track()) {
            EXPECT_EQ(w.old_value, 0.0);
        }
    }
}

TEST(PerspectiveEditor, EdgeDragMovesBothCornersAndCrossingDragsAreRefused) {
    EditorScene s;
    PerspectiveEditor editor(s.host, s.node, kReference);
    editor.select_edge(1);  // corners 1 and 2
    Quad moved = editor.corners();
    // Moves the corners in the passed quad; corner 0, which is not on the selected edge, must come
    // back unchanged.
    ASSERT_TRUE(editor.move_corners(moved, translation(0.1, 0), false));
    EXPECT_NEAR(moved[1].x, kReference.max_x() + 0.1, 1e-12);
    EXPECT_NEAR(moved[2].x, kReference.max_x() + 0.1, 1e-12);
    EXPECT_NEAR(moved[0].x, kReference.min_x(), 1e-12);

    // Corner 2 carried beyond the other diagonal.
    editor.select_corner(2);
    // Takes corner 2 from (0.2, 0.15) to (-0.4, -0.3), past corner 0 at (-0.2, -0.15), so the
    // diagonals no longer cross.
    const Matrix44 across = translation(-0.6, -0.45);
    // Counted beforehand, so that even a live write from a refused drag would show.
    const size_t before = s.log.writes.size();
    EXPECT_FALSE(editor.drag(across, false));
    EXPECT_FALSE(editor.finish(across, false));
    EXPECT_EQ(s.log.writes.size(), before);
    EXPECT_TRUE(s.log.steps.empty());
    EXPECT_EQ(s.node.x_angle_at(1), 0.0);
    // The whole shape moves freely.
    EXPECT_TRUE(editor.finish(translation(0.3, 0.1), true));
    EXPECT_NEAR(s.node.offset_at(1).x, 0.3, 1e-9);
    EXPECT_NEAR(s.node.offset_at(1).y, 0.1, 1e-9);
    EXPECT_NEAR(s.node.x_angle_at(1), 0.0, 1e-9);
}

TEST(PerspectiveEditor, NestedEditWritesNothing) {
    EditorScene s;
    PerspectiveEditor editor(s.host, s.node, kReference);
    ASSERT_FALSE(editor.begin_edit()) << "the first begin opens the bracket";
    // While the bracket opened by begin_edit is held, the setters must not write. The same kind of
    // call goes through again once end_edit has closed it.
    editor.set_x_angle(0, 0.3, true);
    editor.set_y_angle(0, 0.3, true);
    EXPECT_TRUE(s.log.writes.empty());
    editor.end_edit();
    editor.set_x_angle(0, kPi / 6, true);
    ASSERT_EQ(s.log.writes.size(), 1u);
    // The setter takes radians and the track stores degrees: pi / 6 becomes 30.
    EXPECT_NEAR(s.log.writes[0].new_value, 30.0, 1e-12);
    EXPECT_EQ(s.log.writes[0].track, s.node.x_angle_track());
}

}  // namespace

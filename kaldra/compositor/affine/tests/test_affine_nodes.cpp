// The transform and camera nodes: their matrices at a frame, the library that
// registers them, and how their worker carries a chain of matrices upstream to
// the one source that draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AffineNodeLibrary.h"
#include "AffineTestSupport.h"
#include "CDataImage.h"
#include "CNodeAffineNodes.h"
#include "CNodeCamera.h"
#include "CNodeCategory.h"
#include "CNodeEvaluation.h"
#include "CNodeGenericOp.h"
#include "CNodeGraph.h"
#include "CNodeImageAffineOps.h"
#include "Column.h"
#include "MoveColumn.h"
#include "NumericCellData.h"
#include "NumericKeyCell.h"
#include "NumericSubColumn.h"
#include "PixmapMipmap.h"
#include "QORPixmap.h"
#include "SampleSubColumn.h"

namespace {

// An operation for the flip registered before the library exists: attached when
// the library's registrar merges.
CNodeGenericOpDescriptor* const early_flip_op = new CNodeGenericOpDescriptor(
    "CNodeEarlyFlipTestOp", "CNodeGenericOp", nullptr, -1, nullptr, "CNodeHorFlip", 101, nullptr);

// The library and the image operations, once per run.
void install() { install_affine_for_tests(); }

// The aliases below let TEST_F list the tests under separate suite names while they share this
// start-up. SetUp runs before each test, but the installation behind it happens once.
class Affine : public testing::Test {
protected:
    void SetUp() override { install(); }
};
using AffineMatrices = Affine;
using AffineCamera = Affine;
using AffineLibrary = Affine;
using AffineImageOps = Affine;

Vector2 map(const Matrix44& m, double x, double y) { return project_point(m, Vector2(x, y)); }

// A macro and not a function, so that a failure reports the line of the test that used it. The
// loop makes it a single statement, and the point is projected once for both coordinates.
#define EXPECT_MAPS(M_, X_, Y_, EX_, EY_)             \
    do {                                              \
        const Vector2 p_ = map((M_), (X_), (Y_));     \
        EXPECT_NEAR(p_.x, (EX_), 1e-9);               \
        EXPECT_NEAR(p_.y, (EY_), 1e-9);               \
    } while (0)

// Each node is keyed on its own tracks and its matrix is checked by where it sends a point, which
// shows the order of the steps as well as their values.
TEST_F(AffineMatrices, EachMemberBuildsItsMatrix) {
    CNodeTransform t;
    key(t.angle_track(), 1, 90);
    key(t.scale_track(), 1, 2);
    key(t.center_track(), 1, 10, 0);
    key(t.move_track(), 1, 5, 5);
    EXPECT_MAPS(t.transform_at(1), 10, 0, 15, 5);  // the centre stays, then moves
    // The offset from the centre is (1, 0); scaled by 2 and turned by 90 degrees it is (0, 2),
    // which gives (10, 2) and, after the move by (5, 5), (15, 7).
    EXPECT_MAPS(t.transform_at(1), 11, 0, 15, 7);

    CNodeShearTransform shear;
    key(shear.shear_track(), 1, 45);
    // A shear of 45 degrees has the factor -tan(45) = -1, so a point one unit up slides one unit
    // to the left.
    EXPECT_MAPS(shear.transform_at(1), 0, 1, -1, 1);
    EXPECT_NEAR(shear.shear_factor_at(1), -1.0, 1e-12);
    key(shear.ew_track(), 2, 3);
    key(shear.angle_track(), 2, 90);
    key(shear.x_scale_track(), 2, 2);
    // The shear keyed at frame 1 still holds at frame 2. (1, 0) turns to (0, 1), which the x scale
    // leaves alone; the shear makes it (-1, 1) and the E/W move of 3 gives (2, 1). Scaling before
    // turning would end at (1, 2) instead.
    EXPECT_MAPS(shear.transform_at(2), 1, 0, 3 - 1 * 1, 1);  // turned, scaled, sheared, moved

    CNodeTranslate move;
    key(move.move_track(), 1, 7, -2);
    const Matrix44 m = move.transform_at(1);
    EXPECT_MAPS(m, 1, 1, 8, -1);
    EXPECT_EQ(m.at(2, 3), 1.0);  // z of the translation

    // The one-axis moves have a single value on their first track: 4 raises y from 1 to 5 here and
    // x from 1 to 5 in the next node.
    CNodeNSTranslate ns;
    key(ns.first_sub_column(), 1, 4);
    EXPECT_MAPS(ns.transform_at(1), 1, 1, 1, 5);
    CNodeEWTranslate ew;
    key(ew.first_sub_column(), 1, 4);
    EXPECT_MAPS(ew.transform_at(1), 1, 1, 5, 1);

    CNodeRotate rotate;
    key(rotate.angle_track(), 1, 90);
    // Positive angles turn anticlockwise with y up.
    EXPECT_MAPS(rotate.transform_at(1), 1, 0, 0, 1);

    struct ScaleCase {
        const char* what;
        std::unique_ptr<CNodeAffineTransform> node;
        double ex, ey;
    };
    ScaleCase scales[] = {
        {"scale", std::make_unique<CNodeScale>(), 3, 3},
        {"x scale", std::make_unique<CNodeXScale>(), 3, 1},
        {"y scale", std::make_unique<CNodeYScale>(), 1, 3},
        {"xy scale", std::make_unique<CNodeXYScale>(), 3, 3},
    };
    for (ScaleCase& c : scales) {
        SCOPED_TRACE(c.what);
        key(c.node->first_sub_column(), 1, 3);
        // A node that has a second track gets it keyed too, so that both axes are scaled by 3.
        if (SubColumn* second = c.node->get_sub_column(2)) key(second, 1, 3);
        EXPECT_MAPS(c.node->transform_at(1), 1, 1, c.ex, c.ey);
    }
}

TEST_F(AffineMatrices, FlipsAreOnFromTheFirstFrameAndOffWithoutAKey) {
    CNodeHorFlip hor;
    CNodeVerFlip ver;
    ASSERT_NE(hor.flip_track(), nullptr);
    EXPECT_EQ(hor.flip_track()->type_code(), 19);  // the on/off track
    // No key was set: the track's unkeyed value already means on.
    EXPECT_TRUE(hor.is_flipped_at(1));
    EXPECT_MAPS(hor.transform_at(1), 2, 3, -2, 3);
    EXPECT_MAPS(ver.transform_at(1), 2, 3, 2, -3);
    // Without the track (a damaged scene) the flip does nothing until the
    // parameters are made again.
    SubColumn* track = hor.flip_track();
    // remove_sub_column hands the track back to the caller, which therefore deletes it.
    delete hor.column()->remove_sub_column(track);
    EXPECT_FALSE(hor.is_flipped_at(1));
    EXPECT_MAPS(hor.transform_at(1), 2, 3, 2, 3);
    // Making the parameters again restores the missing track, and with it the flip that is on
    // without keys.
    hor.create_parameters();
    EXPECT_TRUE(hor.is_flipped_at(1));
}

// The same key of -2 is tried before and after binding, at different frames, to show that binding
// is what lifts the lower limit of the scale.
TEST_F(AffineMatrices, ShearScalesMayGoNegativeOnceBound) {
    CNodeShearTransform shear;
    key(shear.x_scale_track(), 1, -2);
    EXPECT_GT(shear.scale_at(1).x, 0);  // the scale track's own minimum
    // False is the ordinary result: the binding did its work, as the next key shows.
    EXPECT_FALSE(shear.bind_to_owner());
    key(shear.x_scale_track(), 2, -2);
    EXPECT_DOUBLE_EQ(shear.scale_at(2).x, -2);
    // The shear track holds 120 back to 89.99, short of 90 degrees, where the tangent has no
    // value. The turning angle is a separate track and stays 0.
    key(shear.shear_track(), 3, 120);
    EXPECT_NEAR(shear.angle_degrees_at(3), 0, 1e-12);
    EXPECT_NEAR(shear.shear_track()->value(0, 3), 89.99, 1e-9);
}

TEST_F(AffineMatrices, BindingAddsAMissingMoveTrack) {
    struct Case {
        const char* what;
        std::unique_ptr<CNodeAffineTransform> node;
        int number;
        // A move adds the position, so x = 1 goes to 11; the camera subtracts it, so x = 1 goes to
        // -9.
        double to_x;  // where x = 1 goes once the Move is keyed to (10, 0)
    };
    Case cases[] = {
        {"transform", std::make_unique<CNodeTransform>(), 6, 11},
        {"camera", std::make_unique<CNodeCamera>(), 5, -9},
        {"translate", std::make_unique<CNodeTranslate>(), 2, 11},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Checks first that the table's number really is the Move track, because the removal below
        // would otherwise test some other track.
        EXPECT_NE(dynamic_cast<MoveColumn*>(c.node->get_sub_column(c.number)), nullptr);
        delete c.node->column()->remove_sub_column(c.node->get_sub_column(c.number));
        ASSERT_EQ(c.node->get_sub_column(c.number), nullptr);
        // With no Move track and nothing else keyed, the matrix is the identity.
        EXPECT_MAPS(c.node->transform_at(1), 1, 1, 1, 1);
        EXPECT_FALSE(c.node->bind_to_owner());
        // The new track must sit at the number the old one had, since the lookups go by number.
        ASSERT_NE(dynamic_cast<MoveColumn*>(c.node->get_sub_column(c.number)), nullptr);
        key(c.node->get_sub_column(c.number), 1, 10, 0);
        EXPECT_MAPS(c.node->transform_at(1), 1, 1, c.to_x, 1);
    }
}

// Older scenes kept the position in tracks 1 and 2 (x and y) or in track 1
// alone; binding hands them to the new Move column, keys and all.
TEST_F(AffineMatrices, BindingHandsOldPositionTracksToTheMoveColumn) {
    struct Case {
        const char* what;
        std::unique_ptr<CNodeAffineTransform> node;
        int number;
        bool old_y;  // an old track 2 beside track 1
        int mode;    // the Move column's mode afterwards
        // With the position at (7, -3), a move takes (1, 1) to (8, -2) and the camera, which
        // subtracts, takes it to (-6, 4).
        Vector2 to;  // where (1, 1) goes at frame 1
    };
    Case cases[] = {
        {"transform, x and y", std::make_unique<CNodeTransform>(), 6, true, MoveColumn::kSeparate, Vector2(8, -2)},
        {"transform, x alone", std::make_unique<CNodeTransform>(), 6, false, MoveColumn::kCombined, Vector2(8, -2)},
        {"camera, x and y", std::make_unique<CNodeCamera>(), 5, true, MoveColumn::kSeparate, Vector2(-6, 4)},
        {"translate, x alone", std::make_unique<CNodeTranslate>(), 2, false, MoveColumn::kCombined, Vector2(8, -2)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        CNodeAffineTransform& n = *c.node;
        // A new node already has its Move column, so it is taken out to give the node the tracks
        // of an older scene.
        delete n.column()->remove_sub_column(n.get_sub_column(c.number));
        // Two tracks of one component each must become a Move column in separate mode; a single
        // track of two components must become one in combined mode.
        if (c.old_y) {
            n.add_sub_column(1, new NumericXSubColumn(), "E/W");
            n.add_sub_column(2, new NumericYSubColumn(), "N/S");
            key(n.get_sub_column(1), 1, 7);
            key(n.get_sub_column(2), 1, -3);
        } else {
            n.add_sub_column(1, new NumericTSubColumn(), "E/W - N/S");
            key(n.get_sub_column(1), 1, 7, -3);
        }
        // Counted once the old tracks are in place and before binding, so that the check below
        // sees the hand-over alone.
        const int tracks = n.column()->track_count();
        EXPECT_FALSE(n.bind_to_owner());
        auto* move = dynamic_cast<MoveColumn*>(n.get_sub_column(c.number));
        ASSERT_NE(move, nullptr);
        EXPECT_EQ(move->mode(), c.mode);
        EXPECT_EQ(n.get_sub_column(1), nullptr);
        // One Move column comes and the old tracks go: the total falls by one when there were two
        // and stays equal when there was one.
        EXPECT_EQ(n.column()->track_count(), tracks + 1 - (c.old_y ? 2 : 1));
        EXPECT_NEAR(move->position(1).x, 7, 1e-12);
        EXPECT_NEAR(move->position(1).y, -3, 1e-12);
        EXPECT_MAPS(n.transform_at(1), 1, 1, c.to.x, c.to.y);
        // Bound again, the node keeps its Move column as it is.
        EXPECT_FALSE(n.bind_to_owner());
        EXPECT_EQ(n.get_sub_column(c.number), move);
        EXPECT_EQ(move->mode(), c.mode);
    }
    // The translate move sits at number 2, so an old track 2 is never its y.
    CNodeTranslate t;
    delete t.column()->remove_sub_column(t.move_track());
    t.add_sub_column(1, new NumericXSubColumn(), "E/W");
    key(t.get_sub_column(1), 1, 5);
    EXPECT_FALSE(t.bind_to_owner());
    ASSERT_NE(t.move_track(), nullptr);
    // An E/W track on its own still passes its key on as the x of the new Move.
    EXPECT_NEAR(t.position_at(1).x, 5, 1e-12);
}

// The camera's matrix undoes its placement: it subtracts the position, turns back by the angle and
// scales by 720 over the width. A width of 360 thus doubles (10, 0) to (20, 0), and an angle of 90
// takes (0, 10) to (10, 0).
TEST_F(AffineCamera, MatrixTakesTheSceneToTheCameraView) {
    struct Case {
        const char* what;
        double x, y, angle, size;
        Vector2 in, out;
    } cases[] = {
        {"default is the identity", 0, 0, 0, 720, Vector2(13, -4), Vector2(13, -4)},
        {"half width doubles", 0, 0, 0, 360, Vector2(10, 0), Vector2(20, 0)},
        {"position to the origin", 100, 50, 0, 720, Vector2(100, 50), Vector2(0, 0)},
        {"turn undone", 0, 0, 90, 720, Vector2(0, 10), Vector2(10, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CNodeCamera cam;
        key(cam.move_track(), 1, c.x, c.y);
        key(cam.angle_track(), 1, c.angle);
        key(cam.size_track(), 1, c.size);
        EXPECT_MAPS(cam.transform_at(1), c.in.x, c.in.y, c.out.x, c.out.y);
    }
    EXPECT_EQ(CNodeCamera().size_track()->measure_type(), 2);

    // A width of 0 (past the track's minimum) is reported and renders at 720.
    CNodeCamera zero;
    // The track's own minimum would hold a key of 0 back, so the limit is lowered first.
    zero.size_track()->set_limits(Vector(1, 0.0), zero.size_track()->maximum());
    key(zero.size_track(), 1, 0);
    // The capture has to start before the matrix is asked for and is ended by GetCapturedStderr,
    // so transform_at stands between the two.
    testing::internal::CaptureStderr();
    const Matrix44 m = zero.transform_at(1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Minimum camera width reached.\n"), std::string::npos);
    EXPECT_NE(err.find("CNodeCamera(240)"), std::string::npos);
    // At 720 the scale is 1 and the point stays where it is.
    EXPECT_MAPS(m, 10, 0, 10, 0);

    // Without a Move track the position is the origin.
    CNodeCamera bare;
    delete bare.column()->remove_sub_column(bare.move_track());
    EXPECT_EQ(bare.position_at(1).x, 0);
    EXPECT_MAPS(bare.transform_at(1), 3, 4, 3, 4);
}

TEST_F(AffineLibrary, PositionCategoryOffersTheThirteenInOrder) {
    std::vector<std::string> menu;
    // Hidden nodes are left out of the list. The comparison below covers order as well as names,
    // so registering the nodes in another order fails the test.
    for (CNodeDescriptor* d : CNodeGenericOpRegistry::instance().node_descriptors())
        if (d->category() == 10 && !d->hidden()) menu.emplace_back(d->menu_name().c_str());
    const std::vector<std::string> expected = {"Transform", "Camera",   "Move",     "N/S Move", "E/W Move",
                                               "Rotate",    "Scale",    "XScale",   "YScale",   "XYScale",
                                               "E/W Flip",  "N/S Flip", "Shear Transform"};
    EXPECT_EQ(menu, expected);
    EXPECT_STREQ(find_category(10)->name.c_str(), "Position");

    // Class membership follows the base class names: the one-axis moves count as translations,
    // while the rotation does not.
    CNodeNSTranslate ns;
    EXPECT_TRUE(ns.is_a("CNodeTranslate"));
    EXPECT_TRUE(CNodeEWTranslate().is_a("CNodeTranslate"));
    EXPECT_TRUE(ns.is_a("CNodeAffineTransform"));
    EXPECT_FALSE(CNodeRotate().is_a("CNodeTranslate"));
    ASSERT_NE(CNodeCamera::descriptor(), nullptr);
    // The class's own descriptor and the one looked up by name must be the same object, or
    // operations attached to one would be missing from the other.
    EXPECT_EQ(CNodeCamera::descriptor(), ClassManager::instance()->inq_descriptor("CNodeCamera"));

    // Made by the descriptor's factory, with its channels and tracks.
    auto* d = dynamic_cast<CNodeDescriptor*>(CNodeTransform::descriptor());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->common_type(), 2);
    EXPECT_EQ(d->input_count(), 1);
    // Starts at 1 so that the 0 checked below must have been written by the factory.
    unsigned char result = 1;
    std::unique_ptr<CNode> made(d->make_node(nullptr, &result));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_NE(static_cast<CNodeTransform*>(made.get())->move_track(), nullptr);
}

TEST_F(AffineLibrary, ImageOperationsAttachByExactClassName) {
    const char* classes[] = {"CNodeTransform", "CNodeCamera",  "CNodeTranslate", "CNodeNSTranslate", "CNodeEWTranslate",
                             "CNodeRotate",    "CNodeScale",   "CNodeXScale",    "CNodeYScale",      "CNodeXYScale",
                             "CNodeHorFlip",   "CNodeVerFlip", "CNodeShearTransform"};
    for (const char* name : classes) {
        SCOPED_TRACE(name);
        auto* d = dynamic_cast<CNodeDescriptor*>(ClassManager::instance()->inq_descriptor(name));
        ASSERT_NE(d, nullptr);
        const std::vector<int> types = d->handled_types();
        // Exactly one entry: zero would mean that no image operation was attached, two that it was
        // attached twice.
        EXPECT_EQ(std::count(types.begin(), types.end(), 100), 1);
    }
    // The operation registered before the library reached the flip at the merge.
    auto* flip = dynamic_cast<CNodeDescriptor*>(CNodeHorFlip::descriptor());
    // The order shows the history: 101 was waiting from static initialisation and went in when the
    // library merged, and 100 followed with the image operations.
    EXPECT_EQ(flip->handled_types(), (std::vector<int>{101, 100}));
    (void)early_flip_op;

    // A subclass gets none through the rows of its base.
    static CNodeDescriptor* child = [] {
        auto* c = new CNodeDescriptor("CNodeTestMoveChild", "CNodeTranslate", nullptr, -1, nullptr, "Child", 10,
                                      true, 1, 1, 2, nullptr);
        ClassRegistrar r;
        r.add(c);
        r.register_all();
        return c;
    }();
    // The base handles type 100, yet the child's list is empty: operations are matched by exact
    // class name and are not inherited.
    EXPECT_TRUE(child->handled_types().empty());
    ASSERT_NE(CNodeImageCameraOp::descriptor(), nullptr);
    EXPECT_STREQ(CNodeImageCameraOp().class_name(), "CNodeImageCameraOp");
}

}  // namespace

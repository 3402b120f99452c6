/*
 * Tests the two curve fitters. The CubicFit tests check chord-length parameters, handle lengths
 * and reparameterising on small point sets with known answers. The StrokeFit tests pass lists of
 * points through fit_stroke and check knot counts, corners, closing and the distance from the
 * points to the curve. fit_stroke also thins the list it is given, so some checks look at the list
 * after the call.
 */
#include <memory>
#include <random>

#include "CubicFit.h"
#include "CurveTestSupport.h"
#include "StrokeFit.h"

using namespace curvetest;

TEST(CubicFit, ParametersAndTangentLengths) {
    const Vector2 d[3] = {{0, 0}, {1, 0}, {3, 0}};
    double u[3];
    // The last argument is the index of the last point, not the count. The chords are 1 and 2
    // long, so the middle point lies at 1/3.
    chord_length_parameterise(d, u, 2);
    EXPECT_EQ(u[0], 0.0);
    EXPECT_NEAR(u[1], 1.0 / 3.0, 1e-15);
    EXPECT_EQ(u[2], 1.0);

    // No interior point: both alphas stay 1.2.
    const Vector2 two[2] = {{0, 0}, {4, 0}};
    double u2[2];
    Vector2 bez[4];
    // The handles are the end points plus 1.2 times each tangent: (0,0) + 1.2 (1,0) and (4,0) +
    // 1.2 (0,1).
    fit_cubic(bez, two, u2, Vector2(1, 0), Vector2(0, 1), 1, true, 8, 1e-4);
    expect_near(bez[0], Vector2(0, 0), 0);
    expect_near(bez[1], Vector2(1.2, 0), 1e-15);
    expect_near(bez[2], Vector2(4, 1.2), 1e-15);
    expect_near(bez[3], Vector2(4, 0), 0);

    // Points that pull the handles backwards: each alpha is held at 0.2.
    const Vector2 back[4] = {{0, 0}, {1, -5}, {3, -5}, {4, 0}};
    double ub[4] = {0, 1.0 / 3.0, 2.0 / 3.0, 1};
    double a1 = 0, a2 = 0;
    const Vector2 ends[4] = {{0, 0}, {0, 0}, {4, 0}, {4, 0}};
    // The inner points lie at y = -5 while both tangents point up, so a plain solution would make
    // the lengths negative.
    fit_tangent_lengths(a1, a2, back, ub, ends, Vector2(0, 1), Vector2(0, 1), 3);
    EXPECT_EQ(a1, 0.2);
    EXPECT_EQ(a2, 0.2);
}

TEST(CubicFit, RecoversASampledSegment) {
    const Vector2 seg[4] = {{0, 0}, {1, 3}, {4, 3}, {5, 0}};
    Vector2 d[21];
    double u[21];
    for (int i = 0; i <= 20; ++i) d[i] = bezier_point(seg, i / 20.0);
    Vector2 bez[4];
    // The tangents passed in are the full handle vectors of seg, so lengths of 1 would rebuild it
    // exactly. The fit starts from chord lengths, not from the i / 20 used for sampling, and has
    // to find its way back over the passes.
    fit_cubic(bez, d, u, seg[1] - seg[0], seg[2] - seg[3], 20, true, 50, 1e-9);
    for (int i = 0; i <= 20; ++i) {
        EXPECT_LT((bezier_point(bez, u[i]) - d[i]).length(), 1e-3) << i;
    }
    // One pass only: its error equals a pass started from the same parameters.
    double u1[21], u2[21];
    Vector2 once[4], manual[4];
    const double err = fit_cubic(once, d, u1, seg[1] - seg[0], seg[2] - seg[3], 20, true, 1, 1e-12);
    chord_length_parameterise(d, u2, 20);
    double a1 = 0, a2 = 0;
    manual[0] = d[0];
    manual[3] = d[20];
    fit_tangent_lengths(a1, a2, d, u2, manual, seg[1] - seg[0], seg[2] - seg[3], 20);
    manual[1] = manual[0] + a1 * (seg[1] - seg[0]);
    manual[2] = manual[3] + a2 * (seg[2] - seg[3]);
    double manual_err = 0;
    // Repeats by hand what a single pass does: chord parameters, tangent lengths, then a
    // correction that also reports the error.
    fit_reparameterise(d, u2, manual, 20, manual_err);
    EXPECT_DOUBLE_EQ(err, manual_err);
    // A correction that would leave (0, 1) is not applied.
    const Vector2 line[3] = {{0, 0}, {10, 0}, {1, 0}};
    // The middle point is at x = 10, far beyond the curve's end at x = 1. A Newton step from 0.999
    // would land at about 1.000001, just outside the range.
    double ul[3] = {0, 0.999, 1};
    const Vector2 flat[4] = {{0, 0}, {0, 0}, {1, 0}, {1, 0}};
    double e = 0;
    fit_reparameterise(line, ul, flat, 2, e);
    EXPECT_EQ(ul[1], 0.999);
}

TEST(StrokeFit, CloseTogetherPointsBecomeOneKnot) {
    QORLinkedList points(true);
    // The points reach only x = 0.5, short of the minimum step of 1.45, so all but the first are
    // dropped from the list as well.
    for (int i = 0; i < 6; ++i) points.append(new Vector2(0.1 * i, 0));
    Squidge s;
    fit_stroke(points, 1.0, s, false);
    EXPECT_EQ(s.knot_count(), 1);
    EXPECT_EQ(points.count(), 1);
    EXPECT_NEAR(stroke_fit_tolerances().minimum_step, 1.45, 1e-15);
    EXPECT_NEAR(stroke_fit_tolerances().close_distance, 2.0, 1e-15);
    EXPECT_NEAR(stroke_fit_tolerances().fit_error, 1.0, 1e-15);
    QORLinkedList none(true);
    Squidge empty;
    fit_stroke(none, 1.0, empty, false);
    EXPECT_EQ(empty.head(), nullptr);
}

TEST(StrokeFit, StraightRunsSquaresAndClosing) {
    // A straight run: one segment with its handles on the line.
    QORLinkedList line(true);
    // Steps of 2 exceed the minimum of 1.45, so no point is dropped.
    for (int i = 0; i <= 20; ++i) line.append(new Vector2(2.0 * i, 1.0));
    Squidge straight;
    fit_stroke(line, 1.0, straight, false);
    ASSERT_EQ(straight.knot_count(), 2);
    EXPECT_NEAR(straight.head()->out_handle().y, 1.0, 1e-9);
    EXPECT_NEAR(straight.tail()->in_handle().y, 1.0, 1e-9);

    for (bool no_close : {false, true}) {
        QORLinkedList square(true);
        const Vector2 corners[5] = {{0, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 0}};
        for (int side = 0; side < 4; ++side) {
            for (int i = 0; i < 20; ++i) square.append(new Vector2(corners[side].lerp(corners[side + 1], i / 20.0)));
        }
        // Ends 0.5 from the start, within the closing distance of 2. The last step, from (0, 2),
        // is about 2.06 long, so this point is kept.
        square.append(new Vector2(0.5, 0));
        Squidge s;
        fit_stroke(square, 1.0, s, no_close);
        EXPECT_EQ(s.closed(), !no_close);
        int corners_found = 0;
        for (Knot* k = s.head(); k != nullptr; k = k->next()) {
            if (k->tangent_broken()) {
                ++corners_found;
                EXPECT_LT(std::min({k->point().distance_to(corners[1]), k->point().distance_to(corners[2]),
                                    k->point().distance_to(corners[3]), k->point().distance_to(corners[0])}),
                          2.0);
            }
            if (k->next() == s.head()) break;
        }
        // The three inner corners must be found in both cases. The fourth lies at the seam, where
        // a break depends on closing.
        EXPECT_GE(corners_found, 3) << no_close;
    }
}

TEST(StrokeFit, EveryPointLiesNearTheCurve) {
    // A fixed seed repeats the same jitter, so a failure can be reproduced.
    std::mt19937 gen(31);
    std::uniform_real_distribution<double> jitter(-0.1, 0.1);
    QORLinkedList points(true);
    std::vector<Vector2> kept;
    for (int i = 0; i < 500; ++i) {
        const double a = i * 0.01;
        points.append(new Vector2(100 * std::cos(a) + 20 * a + jitter(gen), 60 * std::sin(2 * a) + jitter(gen)));
    }
    Squidge s;
    fit_stroke(points, 1.0, s, true);
    EXPECT_GT(s.knot_count(), 2);
    // Measures only the points that fit_stroke left in the list. A tolerance of 1 allows a squared
    // error of 1, hence the limit of 1.0.
    for (QORLinkOb* l = points.head(); l != nullptr; l = l->next()) {
        const Vector2 p = *static_cast<Vector2*>(l->object());
        EXPECT_LT(std::sqrt(s.nearest(p).distance_squared), 1.0) << p.x << "," << p.y;
    }
    for (Knot* k = s.head(); k != nullptr; k = k->next()) {
        EXPECT_TRUE(std::isfinite(k->in_handle().x) && std::isfinite(k->out_handle().y));
    }
}

/*
 * Checks measuring and walking along a curve by arc length: segment and total lengths, distances
 * between two positions, steps of a given distance, and the order of positions. A position is a
 * knot plus a parameter on the segment it starts. Most cases use straight_path, where parameter
 * and length are proportional and the answers can be worked out by hand. A circle then checks that
 * distance_along and step_along undo each other, and the last test repeats the measurements under
 * a transform.
 */
#include <memory>
#include <random>

#include "CurveTestSupport.h"

using namespace curvetest;

namespace {

// Three straight segments of length 3, 4 and 5 with handles at the thirds.
Squidge* straight_path() {
    Squidge* s = new Squidge;
    for (const Vector2& p : {Vector2(0, 0), Vector2(3, 0), Vector2(3, 4), Vector2(0, 0)}) s->append_point(p);
    return s;
}

}  // namespace

TEST(SquidgeWalks, Lengths) {
    std::unique_ptr<Squidge> s(straight_path());
    EXPECT_NEAR(s->total_length(), 12.0, 1e-10);
    // From 0.25 to 0.75 is half of the segment of length 4.
    EXPECT_NEAR(s->segment_length(nth(*s, 1), 0.25, 0.75), 2.0, 1e-12);
    // The tail of an open curve starts no segment, so its length is 0 and not an error.
    EXPECT_EQ(s->segment_length(s->tail(), 0, 1), 0.0);
    Squidge one;
    one.append_point(Vector2(2, 2));
    EXPECT_EQ(one.total_length(), 0.0);

    struct Case {
        const char* what;
        CurvePosition from, to;
        int direction;
        double want;
    } cases[] = {
        {"within a segment", {s->head(), 0.25}, {s->head(), 0.75}, 1, 1.5},
        {"across segments", {s->head(), 0.5}, {nth(*s, 2), 0.2}, 1, 1.5 + 4 + 1},
        {"backwards swaps the ends", {nth(*s, 2), 0.2}, {s->head(), 0.5}, -1, 6.5},
        {"no direction", {s->head(), 0.0}, {s->head(), 0.5}, 0, -1},
    };
    // The second case takes half of the first segment, all of the second and a fifth of the third:
    // 1.5 + 4 + 1 = 6.5. Direction 0 has no answer and gives -1.
    for (const Case& c : cases) EXPECT_NEAR(s->distance_along(c.from, c.to, c.direction), c.want, 1e-10) << c.what;

    StderrCapture err;
    // On an open curve a target behind the start cannot be reached going forward, so the result is
    // -1 with a message.
    EXPECT_EQ(s->distance_along({s->head(), 0.7}, {s->head(), 0.2}, 1), -1.0);
    EXPECT_NE(err.text().find("Invalid data passed to Squidge::distance_along\n"), std::string::npos);
    // Closed: once around, less the part between.
    s->set_closed();
    EXPECT_NEAR(s->distance_along({s->head(), 0.7}, {s->head(), 0.2}, 1), 12.0 - 1.5, 1e-10);
    // A knot of another curve is never reached: reported, not looped on.
    std::unique_ptr<Squidge> other(straight_path());
    StderrCapture err2;
    EXPECT_EQ(s->distance_along({s->head(), 0.0}, {other->head(), 0.0}, 1), -1.0);
    EXPECT_FALSE(err2.text().empty());

    Bead* b = nth(*s, 1)->add_bead_at(0.5);
    // All of the first segment and half of the second: 3 + 2.
    EXPECT_NEAR(s->distance_between(s->head(), b, 1), 5.0, 1e-10);
    EXPECT_EQ(position_of(nullptr).knot, nullptr);
}

TEST(SquidgeWalks, SteppingAlong) {
    std::unique_ptr<Squidge> s(straight_path());
    struct Case {
        const char* what;
        CurvePosition from;
        int direction;
        double d;
        int knot;  // index, -1 for null
        double t;
    } cases[] = {
        {"inside the first segment", {nullptr, 0.0}, 1, 1.5, 0, 0.5},
        {"onto the third segment", {nullptr, 0.0}, 1, 9.5, 2, 0.5},
        {"past the end", {nullptr, 0.0}, 1, 100, 2, 1.0},
        {"no direction", {nullptr, 0.0}, 0, 1, -1, -100.0},
        {"no distance", {nullptr, 0.25}, 1, 0, 0, 0.25},
        {"backwards past the start", {nullptr, 0.5}, -1, 100, 0, 0.0},
    };
    for (const Case& c : cases) {
        CurvePosition from = c.from;
        // The table leaves the knot null; every case starts on the head.
        from.knot = s->head();
        // A step of 9.5 uses up 3 and 4 and has 2.5 of the third segment's 5 left, hence 0.5. A
        // step past the end stops at parameter 1 of the last segment, not on the tail knot.
        // Without a direction the answer is a null knot with parameter -100.
        const CurvePosition got = s->step_along(from, c.direction, c.d);
        EXPECT_EQ(got.knot, c.knot < 0 ? nullptr : nth(*s, c.knot)) << c.what;
        EXPECT_NEAR(got.t, c.t, 1e-6) << c.what;
    }
    // Backwards from a knot moves onto its predecessor's segment.
    const CurvePosition back = s->step_along({nth(*s, 2), 0.0}, -1, 2.0);
    EXPECT_EQ(back.knot, nth(*s, 1));
    EXPECT_NEAR(back.t, 0.5, 1e-6);
    const CurvePosition from_end = s->step_along({s->tail(), 0.0}, -1, 2.5);
    EXPECT_EQ(from_end.knot, nth(*s, 2));
    EXPECT_NEAR(from_end.t, 0.5, 1e-6);
    // Closed: as many times round as the distance asks.
    s->set_closed();
    // A thousand rounds and then 1.5 of the first segment's 3. The tolerance is wider because
    // rounding can add up over the rounds.
    const CurvePosition round = s->step_along({s->head(), 0.0}, 1, 12.0 * 1000 + 1.5);
    EXPECT_EQ(round.knot, s->head());
    EXPECT_NEAR(round.t, 0.5, 1e-3);

    // The result is 1 if the first position comes no later than the second, equal ones included,
    // and -1 otherwise.
    EXPECT_EQ(s->compare_positions({s->head(), 0.3}, {s->head(), 0.3}), 1);
    EXPECT_EQ(s->compare_positions({s->head(), 0.6}, {s->head(), 0.3}), -1);
    std::unique_ptr<Squidge> open(straight_path());
    EXPECT_EQ(open->compare_positions({open->head(), 0}, {nth(*open, 2), 0}), 1);
    EXPECT_EQ(open->compare_positions({nth(*open, 2), 0}, {open->head(), 0}), -1);
    Bead* b = open->head()->add_bead_at(0.4);
    // Beads and knots can be compared with each other: the bead at 0.4 of the first segment comes
    // before the second knot.
    EXPECT_EQ(open->compare_elements(b, nth(*open, 1)), 1);
}

// A round of length zero never uses up the 5 units, so a walk that only counted distance would run
// forever. It has to stop by itself and still name a knot.
TEST(SquidgeWalks, ZeroLengthClosedCurveEnds) {
    std::unique_ptr<Squidge> s(make_squidge({{{1, 1}, {1, 1}, {1, 1}}, {{1, 1}, {1, 1}, {1, 1}}}, true));
    const CurvePosition fwd = s->step_along({s->head(), 0.0}, 1, 5.0);
    EXPECT_NE(fwd.knot, nullptr);
    const CurvePosition bwd = s->step_along({s->head(), 0.0}, -1, 5.0);
    EXPECT_NE(bwd.knot, nullptr);
}

// Distances between random positions are fed back into step_along, which must land on the other
// position. Points are compared rather than knots and parameters, since the end of one segment and
// the start of the next are the same place.
TEST(SquidgeWalks, StepAlongAgreesWithDistanceAlong) {
    std::mt19937 gen(23);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // A circle of radius 10 in four arcs.
    const double h = 10 * 0.5522847498;
    std::unique_ptr<Squidge> s(make_squidge({{{10, 0}, {10, -h}, {10, h}},
                                             {{0, 10}, {h, 10}, {-h, 10}},
                                             {{-10, 0}, {-10, h}, {-10, -h}},
                                             {{0, -10}, {-h, -10}, {h, -10}}},
                                            true));
    for (int i = 0; i < 100; ++i) {
        const CurvePosition a{nth(*s, static_cast<int>(gen() % 4)), unit(gen) * 0.99};
        const CurvePosition b{nth(*s, static_cast<int>(gen() % 4)), unit(gen) * 0.99};
        const int direction = gen() % 2 ? 1 : -1;
        // Going backwards from a to b covers the same stretch as going forward from b to a, so for
        // direction -1 the walks below swap the two ends.
        const double d = s->distance_along(a, b, direction);
        // A negative distance is the failure value and would make the walks below meaningless.
        ASSERT_GE(d, 0.0);
        const CurvePosition got = direction > 0 ? s->step_along(a, 1, d) : s->step_along(b, 1, d);
        const CurvePosition want = direction > 0 ? b : a;
        Vector2 gv[4], wv[4];
        got.knot->segment_points(gv);
        want.knot->segment_points(wv);
        // The tolerance is 1e-4 of the circumference, which is about 63 for radius 10.
        expect_near(bezier_point(gv, got.t), bezier_point(wv, want.t), 1e-4 * 63, "walk");
        // Walking back the same distance returns to the start.
        const CurvePosition home = direction > 0 ? s->step_along(b, -1, d) : s->step_along(a, -1, d);
        const CurvePosition start = direction > 0 ? a : b;
        Vector2 hv[4], sv[4];
        home.knot->segment_points(hv);
        start.knot->segment_points(sv);
        expect_near(bezier_point(hv, home.t), bezier_point(sv, start.t), 1e-4 * 63, "walk back");
    }
}

TEST(SquidgeWalks, MeasuredInWorldCoordinates) {
    std::unique_ptr<Squidge> s(straight_path());
    ScaleShift tr;  // doubles every length
    // Setting a transform on a finished curve recomputes the local values and keeps the world
    // ones, so the length does not double to 24.
    s->set_transform(&tr);
    EXPECT_NEAR(s->total_length(), 12.0, 1e-10);  // the world positions were kept
    // Moving the local points under the transform: a local length of 3 is 6 in the world.
    std::unique_ptr<Squidge> local(new Squidge);
    local->set_transform(&tr);
    // append_point takes world coordinates: with world = 2 * local + (10, 0), x = 10 and x = 16
    // become local 0 and 3.
    for (const Vector2& p : {Vector2(10, 0), Vector2(16, 0)}) local->append_point(p);
    EXPECT_NEAR(local->total_length(), 6.0, 1e-10);
    EXPECT_NEAR(local->head()->local_point().x, 0.0, 1e-12);
    EXPECT_NEAR(local->tail()->local_point().x, 3.0, 1e-12);
    // The step is measured in the world as well, so 3 is half of the length 6.
    const CurvePosition mid = local->step_along({local->head(), 0.0}, 1, 3.0);
    EXPECT_NEAR(mid.t, 0.5, 1e-6);
}

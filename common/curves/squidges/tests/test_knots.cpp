/*
 * Exercises a single knot and the segment that starts at it: tangents, handle edits, world against
 * local coordinates, and segment queries. Curves come from make_squidge as triples of point,
 * in-handle and out-handle, and the results are compared with values worked out by hand. A segment
 * takes its last two control points from the next knot, so the tangent and segment tests need a
 * whole curve, while the handle edits work on a free-standing knot.
 */
#include <memory>

#include "CurveTestSupport.h"

using namespace curvetest;

// The head's out-handle lies on its point, so the direction must come from further along. An
// in-handle at (1, 1) gives the diagonal; if that is at (0, 0) too, the next point (3, 0) gives
// (1, 0).
TEST(Knot, TangentDirectionFallsBackThroughTheNextKnot) {
    struct Case {
        const char* what;
        Vector2 next_in;
        Vector2 want;
    } cases[] = {
        {"next in-handle", {1, 1}, {std::sqrt(0.5), std::sqrt(0.5)}},
        {"next point when the in-handle coincides too", {0, 0}, {1, 0}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Squidge> s(make_squidge({{{0, 0}, {0, 0}, {0, 0}}, {{3, 0}, c.next_in, {3, 0}}}));
        expect_near(s->head()->tangent_direction(0), c.want, 1e-12, c.what);
    }
    std::unique_ptr<Squidge> s(make_squidge({{{0, 0}, {0, 0}, {1, 0}}, {{3, 0}, {2, 0}, {3, 0}}}));
    // A segment running in +x has the normal (0, -1).
    expect_near(s->head()->normal(0.5), Vector2(0, -1), 1e-12);
    expect_near(s->head()->tangent(0.5), Vector2(1, 0), 1e-12);
    expect_near(s->head()->tangent_direction(1), Vector2(1, 0), 1e-12);
    // The parameters 1.5 and -0.1 lie outside 0 to 1. Those calls must report on stderr and
    // return, so the capture has to exist before them.
    StderrCapture err;
    s->head()->tangent(1.5);
    s->tail()->tangent_direction(0.5);
    s->head()->normal(-0.1);
    const std::string text = err.text();
    EXPECT_NE(text.find("Invalid parameter in Knot::tangent(double)\n"), std::string::npos);
    EXPECT_NE(text.find("Invalid parameter in Knot::normal(double)\n"), std::string::npos);
}

TEST(Knot, MovingAndShapingHandles) {
    Knot k(Vector2(1, 1), Vector2(0, 1), Vector2(3, 1));
    // Moving by (1, 1) carries both handles along, whereas set_local_point below changes the point
    // alone.
    k.move_to(Vector2(2, 2));
    expect_near(k.in_handle(), Vector2(1, 2), 0);
    expect_near(k.out_handle(), Vector2(4, 2), 0);
    k.set_local_point(Vector2(5, 5));
    expect_near(k.in_handle(), Vector2(1, 2), 0);
    expect_near(k.point(), Vector2(5, 5), 0);

    // An in-handle on the point gives no direction to align with, so the out-handle has to stay as
    // it is.
    Knot on_point(Vector2(0, 0), Vector2(0, 0), Vector2(0, 3));
    on_point.align_out();
    expect_near(on_point.out_handle(), Vector2(0, 3), 0);
    // Aligning turns a handle opposite the other one but keeps its own length: the out-handle
    // stays 3 long and takes the direction (2, 1) / sqrt(5). Mirroring takes over the length as
    // well.
    Knot aligned(Vector2(0, 0), Vector2(-2, -1), Vector2(0, 3));
    EXPECT_FALSE(aligned.handles_aligned(0.05));
    aligned.align_out();
    expect_near(aligned.out_handle(), Vector2(2, 1) * (3 / std::sqrt(5.0)), 1e-12);
    EXPECT_TRUE(aligned.handles_aligned(0.05));
    aligned.mirror_in();
    expect_near(aligned.in_handle(), Vector2(-2, -1) * (3 / std::sqrt(5.0)), 1e-12);
    aligned.set_local_out(Vector2(0, 2));
    // The in-handle is still 3 long from the mirroring, so it becomes (0, -3) although the
    // out-handle is only 2 long.
    aligned.align_in();
    expect_near(aligned.in_handle(), Vector2(0, -3), 1e-12);
    aligned.mirror_out();
    expect_near(aligned.out_handle(), Vector2(0, 3), 1e-12);

    // The result is the state after the call, true for broken, so false from mend_tangent does not
    // mean failure.
    EXPECT_TRUE(k.break_tangent());
    EXPECT_TRUE(k.tangent_broken() && k.corner());
    EXPECT_FALSE(k.mend_tangent());
    EXPECT_FALSE(k.tangent_broken() || k.corner());

    Knot sel;
    EXPECT_TRUE(sel.select(false));
    EXPECT_TRUE(sel.plain_selected());
    // Passing true flips the selection and returns the new state: off here, on again at the next
    // such call.
    EXPECT_FALSE(sel.select(true));
    EXPECT_FALSE(sel.plain_selected());
    EXPECT_TRUE(sel.select(true));
    sel.deselect();
    EXPECT_FALSE(sel.is_selected());
}

TEST(Knot, WorldCoordinatesThroughTransforms) {
    ScaleShift tr;
    std::unique_ptr<Squidge> s(make_squidge({{{0, 0}, {-1, 0}, {1, 1}}, {{4, 0}, {3, 1}, {5, 0}}}));
    Knot* k = s->head();
    // The expected numbers follow world = 2 * local + (10, 0): local (-5, 0) lands on (0, 0) and
    // (-4.5, 0.5) on (1, 1).
    k->set_transform(&tr);
    // The world stays; the local values are its inverse image.
    expect_near(k->point(), Vector2(0, 0), 1e-12);
    expect_near(k->local_point(), Vector2(-5, 0), 1e-12);
    expect_near(k->local_out(), Vector2(-4.5, 0.5), 1e-12);
    k->move_to(Vector2(2, 2));
    expect_near(k->local_point(), Vector2(-4, 1), 1e-12);
    expect_near(k->out_handle(), Vector2(3, 3), 1e-12);
    k->place_out_handle(Vector2(20, 0));
    expect_near(k->out_handle(), Vector2(20, 0), 1e-12);
    expect_near(k->local_out(), Vector2(5, 0), 1e-12);
    // A moved transform is noticed, and the cache follows.
    tr.moved(1.0);
    EXPECT_TRUE(k->check_transform(false));
    expect_near(k->point(), Vector2(3, 2), 1e-12);
    EXPECT_FALSE(k->check_transform(true));  // asks its own transform, which is quiet now
    // Taken out from under the transform, it stays where it is.
    k->set_transform(nullptr);
    expect_near(k->point(), Vector2(3, 2), 1e-12);
    expect_near(k->local_point(), Vector2(3, 2), 1e-12);

    // A squidge's transform reaches the knots that have none.
    s->set_transform(&tr);
    expect_near(nth(*s, 1)->point(), Vector2(4, 0), 1e-12);
    expect_near(nth(*s, 1)->local_point(), Vector2(-3.5, 0), 1e-12);
    // The shift is 11 by now, so world (11, 2) is local (0, 1). The knot was not appended to the
    // curve, so it is deleted here.
    Knot* made = s->make_knot(Vector2(11, 2));
    expect_near(made->local_point(), Vector2(0, 1), 1e-12);
    delete made;
}

TEST(Knot, SegmentQueries) {
    std::unique_ptr<Squidge> s(make_squidge({{{0, 0}, {0, 0}, {1, 2}}, {{4, 0}, {3, 2}, {4, 0}}}));
    Knot* k = s->head();
    // At 0.5 the weights are 1, 3, 3, 1 over 8: x = (0 + 3 + 9 + 4) / 8 = 2 and y = (0 + 6 + 6 +
    // 0) / 8 = 1.5.
    expect_near(k->segment_point_fast(0.5), Vector2(2, 1.5), 1e-15);
    // The tail of an open curve starts no segment, so its own point comes back.
    expect_near(s->tail()->segment_point_fast(0.5), Vector2(4, 0), 0);
    NearestOnCurve n = k->nearest_on_segment(Vector2(2, 9));
    EXPECT_NEAR(n.t, 0.5, 1e-9);
    struct Case {
        const char* what;
        QORRectangle rect;
        bool touch;
    } cases[] = {
        {"holds the point", QORRectangle(Vector2(-1, -1), Vector2(0.5, 0.5)), true},
        {"holds the out-handle", QORRectangle(Vector2(0.5, 1.5), Vector2(1.5, 2.5)), true},
        {"inside the hull", QORRectangle(Vector2(1.9, 1), Vector2(2.1, 1.2)), true},
        {"outside", QORRectangle(Vector2(5, 5), Vector2(6, 6)), false},
    };
    // The answer is conservative. The third rectangle ends at y = 1.2, below the curve's 1.5 near
    // x = 2, and still counts as a possible touch.
    for (const Case& c : cases) EXPECT_EQ(k->segment_may_touch(c.rect), c.touch) << c.what;
    EXPECT_FALSE(k->inq_has_two_neighbours());
    s->set_closed();
    EXPECT_FALSE(k->inq_has_two_neighbours());  // both neighbours are the same knot
    s->append(s->make_knot(Vector2(2, -3)));
    EXPECT_TRUE(k->inq_has_two_neighbours());
}

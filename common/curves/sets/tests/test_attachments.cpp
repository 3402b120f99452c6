/*
 * Checks curves whose knots are attached to beads on another curve. attach_knot() is called on the
 * curve that carries the bead and ties a knot of the other curve to it; from then on that knot
 * follows the bead. The tests cover moving, detaching and deleting, refused cycles, and a cycle
 * built by hand.
 */
#include <cmath>

#include "SetTestSupport.h"

using namespace settest;

namespace {

// A stroke along y = 0 and a fill curve above it, both in one set.
struct Pair {
    // Pair does not delete the curves after adding them to the set. A test that takes one out with
    // remove_squidge() has to delete it itself.
    SquidgeSet set;
    SetSquidge* stroke = line(3, 0.0);
    SetSquidge* fill = line(3, 5.0);
    Pair() {
        set.add_squidge(stroke);
        set.add_squidge(fill);
    }
};

}  // namespace

TEST(Attachments, AttachedKnotFollowsItsBead) {
    Pair p;
    SetKnot* fk = knot_at(*p.fill, 1);
    ASSERT_TRUE(p.stroke->attach_knot(knot_at(*p.stroke, 0), 0.5, fk));
    ASSERT_NE(fk->attachment(), nullptr);
    SetBead* bead = fk->attachment()->bead();
    expect_near(fk->point(), bead->position(), 1e-9);
    EXPECT_TRUE(bead->is_selected());
    // The attached knot loses kFree, while its unattached neighbour on the same curve is marked
    // kDriven because the attachment now carries it along.
    EXPECT_EQ(fk->attach_flags() & SetKnot::kFree, 0);
    EXPECT_NE(knot_at(*p.fill, 0)->attach_flags() & SetKnot::kDriven, 0);
    // One attachment alone, own mode 1: placed along the bead's tangent.
    AttachTransform* own = fk->attachment()->own_transform();
    expect_near(own->apply(Vector2(1, 0)), bead->position() + bead->tangent(), 1e-9);
    EXPECT_EQ(p.fill->attachment_transform_for(fk), own);
    // Moving the stroke's knot carries the attached knot.
    knot_at(*p.stroke, 0)->move_to(Vector2(0, -1));
    // The order matters: the bead must get its new position from the moved knot before the fill
    // curve updates its own knots from that bead.
    knot_at(*p.stroke, 0)->refresh_beads();
    p.fill->check_transform();
    expect_near(fk->point(), bead->position(), 1e-9);
}

TEST(Attachments, CyclesAreRefused) {
    Pair p;
    ASSERT_TRUE(p.stroke->attach_knot(knot_at(*p.stroke, 0), 0.5, knot_at(*p.fill, 1)));
    // The first argument is the curve that hangs on the other. As fill already hangs on stroke,
    // attaching a stroke knot to fill would close a loop, so the call fails and leaves that knot
    // unattached.
    EXPECT_TRUE(SetSquidge::is_attached_to(p.fill, p.stroke));
    EXPECT_FALSE(p.fill->attach_knot(knot_at(*p.fill, 0), 0.5, knot_at(*p.stroke, 2)));
    EXPECT_EQ(knot_at(*p.stroke, 2)->attachment(), nullptr);
    // Attached knots cannot be selected.
    EXPECT_FALSE(knot_at(*p.fill, 1)->select(false));
}

TEST(Attachments, DeletingTheOnlyBeadFreesEveryKnot) {
    Pair p;
    SetKnot* fk = knot_at(*p.fill, 1);
    ASSERT_TRUE(p.stroke->attach_knot(knot_at(*p.stroke, 0), 0.5, fk));
    // Detaching also removes the bead from the stroke. With no attachment left on the fill curve,
    // its three knots all become free again, including those that were only driven.
    p.fill->detach_knot(fk);
    EXPECT_EQ(fk->attachment(), nullptr);
    EXPECT_EQ(knot_at(*p.stroke, 0)->beads()->head(), nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(knot_at(*p.fill, i)->attach_flags() & SetKnot::kFree, 0) << i;
        EXPECT_EQ(knot_at(*p.fill, i)->attach_flags() & SetKnot::kDriven, 0) << i;
    }
}

TEST(Attachments, DeletingEitherCurveFirstIsClean) {
    for (bool stroke_first : {false, true}) {
        Pair p;
        ASSERT_TRUE(p.stroke->attach_knot(knot_at(*p.stroke, 0), 0.5, knot_at(*p.fill, 1)));
        SetSquidge* gone = stroke_first ? p.stroke : p.fill;
        SetSquidge* kept = stroke_first ? p.fill : p.stroke;
        p.set.remove_squidge(gone);
        delete gone;
        // Whichever curve goes first, the survivor must not keep a link to it: the fill knot loses
        // its attachment, or the stroke loses its bead.
        if (stroke_first) {
            EXPECT_EQ(knot_at(*kept, 1)->attachment(), nullptr);
        } else {
            EXPECT_EQ(knot_at(*kept, 0)->beads()->head(), nullptr);
        }
    }
}

// Stroke parameters 0.0 and 1.0 put the beads at x = 0 and x = 10, holding the outer fill knots.
// The middle knot takes its transform from the first attachment's forward transform.
TEST(Attachments, TwoAttachmentsStretchTheKnotsBetween) {
    SquidgeSet set;
    SetSquidge* stroke = make_curve({{0, 0}, {10, 0}});
    SetSquidge* fill = make_curve({{0, 5}, {5, 5}, {10, 5}});
    set.add_squidge(stroke);
    set.add_squidge(fill);
    ASSERT_TRUE(stroke->attach_knot(knot_at(*stroke, 0), 0.0, knot_at(*fill, 0)));
    ASSERT_TRUE(stroke->attach_knot(knot_at(*stroke, 0), 1.0, knot_at(*fill, 2)));
    AttachBeadCargo* first = knot_at(*fill, 0)->attachment();
    EXPECT_EQ(knot_at(*fill, 2)->attachment()->neighbour_flags(), 1);
    EXPECT_EQ(fill->attachment_transform_for(knot_at(*fill, 1)), first->forward_transform());
    // The knot between keeps its place relative to the two beads.
    const Vector2 before = knot_at(*fill, 1)->point();
    knot_at(*stroke, 1)->move_to(Vector2(20, 0));
    // Both beads belong to the segment starting at knot 0, so that knot is refreshed although knot
    // 1 moved. The bead distance grows from 10 to 20 while the first bead stays at x = 0, so a
    // middle knot at x = 5 moves to x = 10.
    knot_at(*stroke, 0)->refresh_beads();
    fill->check_transform();
    EXPECT_NEAR(knot_at(*fill, 2)->point().x, 20.0, 1e-9);
    EXPECT_NEAR(knot_at(*fill, 1)->point().x, 2 * before.x, 1e-6);
}

TEST(Attachments, CyclicDataIsWalkedOnce) {
    Pair p;
    SetSquidge* other = line(2, 9.0);
    p.set.add_squidge(other);
    ASSERT_TRUE(p.stroke->attach_knot(knot_at(*p.stroke, 0), 0.5, knot_at(*p.fill, 1)));
    // A cycle the tools refuse, as a damaged file could hold it.
    auto* bead = static_cast<SetBead*>(knot_at(*p.fill, 0)->add_bead_at(0.5));
    // attach_knot() would refuse this, so both directions are linked by hand: the bead gets the
    // attachment, and so does the stroke's knot.
    auto* back = new AttachBeadCargo(bead, knot_at(*p.stroke, 2));
    bead->set_attachment(back);
    knot_at(*p.stroke, 2)->attach(back);
    EXPECT_TRUE(SetSquidge::is_attached_to(p.fill, p.stroke));
    EXPECT_TRUE(SetSquidge::is_attached_to(p.stroke, p.fill));
    // Asking for a curve outside the loop is the hard case: no match ends the search early, so it
    // must stop by itself on meeting a curve again.
    EXPECT_FALSE(SetSquidge::is_attached_to(p.stroke, other));
    EXPECT_FALSE(SetSquidge::is_attached_to(p.fill, other));
}

/*
 * Exercises edits and measurements of whole curves: list changes, deleting, splitting, refitting,
 * reversing, closing, joining, and the beads that ride on segments. A bead belongs to the knot
 * that starts its segment and stores a parameter from 0 to 1, so an edit that changes segments
 * also has to rescale beads and hand them to the right knot. Most tests start from wave(), an open
 * curve of three knots, and compare shapes through deviation against a clone taken before the
 * edit. Knots removed with del_knot or remove_knot_refit are unlinked but not freed, so the tests
 * delete them.
 */
#include <memory>
#include <random>

#include "CurveTestSupport.h"

using namespace curvetest;

TEST(Squidge, ListOperations) {
    std::unique_ptr<Squidge> s(wave());
    EXPECT_EQ(s->knot_count(), 3);
    s->set_closed();
    // A refused append_point returns null and leaves the count alone, while append still accepts a
    // ready-made knot on a closed curve and links it between the tail and the head.
    Knot* added = s->append_point(Vector2(1, -3));
    EXPECT_EQ(added, nullptr);  // not on a closed curve
    Knot* k = s->make_knot(Vector2(2, -2));
    s->append(k);
    EXPECT_EQ(k->next(), s->head());
    EXPECT_EQ(s->head()->prev(), k);
    EXPECT_EQ(k->squidge(), s.get());

    // Each null argument must be reported and otherwise ignored; the count of 4 afterwards shows
    // that the list was not touched.
    StderrCapture err;
    s->append(nullptr);
    s->prepend(nullptr);
    s->insert(s->head(), nullptr);
    s->del_knot(nullptr);
    s->del_knot_and_beads(nullptr);
    const std::string text = err.text();
    for (const char* m : {"Append NULL knot in Squidge::append\n", "Prepend NULL knot in Squidge::prepend\n",
                          "Insert null Knot in Squidge::insert\n\n", "Null deletion in del_knot\n",
                          "Null deletion in del_knot_and_beads\n"}) {
        EXPECT_NE(text.find(m), std::string::npos) << m;
    }
    EXPECT_EQ(s->knot_count(), 4);

    // Removing the only knot must clear both head and tail. With no other knot to receive them,
    // the beads stay with the removed knot.
    Squidge one;
    Knot* only = one.make_knot(Vector2(1, 1));
    one.append(only);
    only->add_bead_at(0.5);
    one.del_knot(only);
    EXPECT_EQ(one.head(), nullptr);
    EXPECT_EQ(one.tail(), nullptr);
    EXPECT_EQ(bead_ts(only), (std::vector<double>{0.5}));
    delete only;
}

TEST(Squidge, DeletingAKnotHandsItsBeadsOn) {
    struct Case {
        const char* what;
        bool closed;
        int index;
        int receiver;  // -1: the beads stay with the removed knot
        std::vector<double> receiver_ts;
    } cases[] = {
        {"open head keeps its beads", false, 0, -1, {}},
        {"open middle: both halves", false, 1, 0, {0.1, 0.3, 0.6, 0.8}},
        {"closed head: into the tail", true, 0, 2, {0.1, 0.3, 0.6, 0.8}},
        {"closed tail: into the new tail", true, 2, 1, {0.1, 0.3, 0.6, 0.8}},
    };
    // Every segment gets beads at 0.2 and 0.6. When two segments become one, the first maps to t /
    // 2 and the second to 0.5 + t / 2, which gives 0.1, 0.3, 0.6 and 0.8. On a closed curve the
    // receiver is the knot before the removed one, also across the seam.
    for (const Case& c : cases) {
        std::unique_ptr<Squidge> s(wave());
        if (c.closed) s->set_closed();
        for (int i = 0; i < 3; ++i) {
            nth(*s, i)->add_bead_at(0.2);
            nth(*s, i)->add_bead_at(0.6);
        }
        // The tail of an open curve starts no segment, so its beads are taken off. take_beads
        // hands over the container, which is deleted here.
        if (!c.closed) delete nth(*s, 2)->take_beads();
        // Looked up before the deletion, because removing a knot shifts the indices behind it.
        Knot* receiver = c.receiver >= 0 ? nth(*s, c.receiver) : nullptr;
        Knot* k = nth(*s, c.index);
        s->del_knot(k);
        if (receiver != nullptr) {
            const std::vector<double> got = bead_ts(receiver);
            ASSERT_EQ(got.size(), c.receiver_ts.size()) << c.what;
            for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.receiver_ts[i], 1e-12) << c.what;
            // The back pointers must follow the beads, otherwise they would lead to the knot that
            // is deleted below.
            for (Bead* b = receiver->beads()->head(); b != nullptr; b = b->next()) EXPECT_EQ(b->knot(), receiver);
            EXPECT_EQ(k->beads(), nullptr) << c.what;
        } else {
            EXPECT_EQ(bead_ts(k), (std::vector<double>{0.2, 0.6})) << c.what;
        }
        delete k;
    }
    // Deleting the tail of an open curve drops the new tail's beads.
    std::unique_ptr<Squidge> s(wave());
    nth(*s, 1)->add_bead_at(0.5);
    Knot* tail = s->tail();
    s->del_knot(tail);
    delete tail;
    EXPECT_EQ(s->tail()->beads(), nullptr);
}

TEST(Squidge, SplitAndMergeKeepTheShape) {
    std::unique_ptr<Squidge> s(wave());
    std::unique_ptr<Squidge> before(s->clone());
    Knot* k = s->head();
    k->add_bead_at(0.25);
    k->add_bead_at(0.75);
    // Beads are rescaled to the half they fall in: 0.25 / 0.5 = 0.5 on the first, and (0.75 - 0.5)
    // / 0.5 = 0.5 on the second.
    s->split_segment(k, 0.5);
    ASSERT_EQ(s->knot_count(), 4);
    EXPECT_EQ(bead_ts(k), (std::vector<double>{0.5}));
    EXPECT_EQ(bead_ts(k->next()), (std::vector<double>{0.5}));
    EXPECT_EQ(k->next()->beads()->head()->knot(), k->next());
    EXPECT_LT(deviation(*before, *s), 1e-7);
    EXPECT_LT(deviation(*s, *before), 1e-7);

    // Undoing a split at 0.3 with knot_to_bead gives the handles back.
    std::unique_ptr<Squidge> t(wave());
    const Vector2 out0 = t->head()->out_handle();
    const Vector2 in1 = nth(*t, 1)->in_handle();
    // Splitting at 0.3 shortens the head's out-handle to 0.3 of its length and the next knot's
    // in-handle to 0.7. Undoing it has to stretch them by the inverse factors, which works only if
    // knot_to_bead is given the same 0.3.
    t->split_segment(t->head(), 0.3);
    Bead* bead = t->knot_to_bead(nth(*t, 1), 0.3);
    ASSERT_NE(bead, nullptr);
    EXPECT_EQ(t->knot_count(), 3);
    expect_near(t->head()->out_handle(), out0, 1e-12, "out");
    expect_near(nth(*t, 1)->in_handle(), in1, 1e-12, "in");
    EXPECT_NEAR(bead->t(), 0.3, 1e-12);
    EXPECT_EQ(bead->knot(), t->head());
    // And the bead turns back into a knot at the same place.
    Knot* again = t->bead_to_knot(bead);
    ASSERT_NE(again, nullptr);
    expect_near(again->point(), bezier_point(before->head()->point(), out0, in1, nth(*before, 1)->point(), 0.3),
                1e-12, "bead to knot");

    // Refitting over a knot that a split made keeps the curve.
    std::unique_ptr<Squidge> r(wave());
    r->split_segment(r->head(), 0.4);
    nth(*r, 1)->add_bead_at(0.5);
    Knot* extra = nth(*r, 1);
    // The result is the parameter at which the removed knot lay on the joined segment, so it
    // should come out near the split at 0.4.
    const double a = r->remove_knot_refit(extra);
    delete extra;
    EXPECT_NEAR(a, 0.4, 0.05);
    EXPECT_EQ(r->knot_count(), 3);
    // The 21-sample fit with at most 8 passes recovers the segment to about 1%.
    EXPECT_LT(deviation(*before, *r), 0.05);
    ASSERT_EQ(bead_ts(r->head()).size(), 1u);
    // The bead was halfway along the second part, which covers 0.4 to 1 of the joined segment, so
    // it belongs near 0.7.
    EXPECT_NEAR(r->head()->beads()->head()->t(), 0.4 + 0.5 * 0.6, 0.05);
}

// With every point and handle at (1, 1) all lengths are zero, so any ratio of lengths would be 0 /
// 0. The results need not be meaningful, but they must be finite.
TEST(Squidge, RefitOverCoincidentKnotsWritesNoNaN) {
    std::unique_ptr<Squidge> s(make_squidge({{{1, 1}, {1, 1}, {1, 1}}, {{1, 1}, {1, 1}, {1, 1}}, {{1, 1}, {1, 1}, {1, 1}}}));
    s->head()->add_bead_at(0.5);
    Knot* middle = nth(*s, 1);
    const double a = s->remove_knot_refit(middle);
    delete middle;
    EXPECT_TRUE(std::isfinite(a));
    for (Knot* k : {s->head(), s->tail()}) {
        EXPECT_TRUE(std::isfinite(k->out_handle().x) && std::isfinite(k->in_handle().y));
    }
    EXPECT_TRUE(std::isfinite(s->head()->beads()->head()->t()));
    std::unique_ptr<Squidge> t(make_squidge({{{1, 1}, {1, 1}, {1, 1}}, {{1, 1}, {1, 1}, {1, 1}}, {{1, 1}, {1, 1}, {1, 1}}}));
    // A parameter of -1.0 lies outside the segment, and here the geometry offers no better value;
    // the bead must still get a finite one.
    Bead* b = t->knot_to_bead(nth(*t, 1), -1.0);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(std::isfinite(b->t()));
    EXPECT_TRUE(std::isfinite(t->head()->out_handle().x));
}

TEST(Squidge, ReverseRunsTheSameCurveBackwards) {
    std::unique_ptr<Squidge> s(wave());
    s->head()->add_bead_at(0.25);
    nth(*s, 1)->add_bead_at(0.1);
    const Vector2 bead0 = s->head()->beads()->head()->position();
    std::unique_ptr<Squidge> before(s->clone());
    s->reverse();
    expect_near(s->head()->point(), Vector2(8, 0), 0);
    // Reversal swaps the roles of the handles: the old tail's in-handle (7, -2) is the new head's
    // out-handle.
    expect_near(s->head()->out_handle(), Vector2(7, -2), 0);
    EXPECT_LT(deviation(*before, *s), 1e-7);
    // The bead at 0.25 of the first segment is now at 0.75 of the last one.
    Knot* last_segment = nth(*s, 1);
    ASSERT_EQ(bead_ts(last_segment).size(), 1u);
    EXPECT_NEAR(bead_ts(last_segment)[0], 0.75, 1e-12);
    expect_near(last_segment->beads()->head()->position(), bead0, 1e-12);
    // The bead at 0.1 of the second segment is now at 1 - 0.1 on the first, so it has moved from
    // the old middle knot to the new head.
    EXPECT_NEAR(bead_ts(s->head())[0], 0.9, 1e-12);
    s->reverse();
    // Exact comparison works because 0.25 and 0.75 have exact binary representations.
    EXPECT_EQ(bead_ts(s->head()), (std::vector<double>{0.25}));

    std::unique_ptr<Squidge> c(wave());
    c->set_closed();
    c->tail()->add_bead_at(0.2);
    c->reverse();
    // The closing segment starts at the tail before and after reversal, so here only the parameter
    // changes, from 0.2 to 0.8.
    EXPECT_NEAR(bead_ts(c->tail())[0], 0.8, 1e-12);
    EXPECT_EQ(c->tail()->next(), c->head());
}

TEST(Squidge, ClosingAndOpening) {
    struct Case {
        const char* what;
        int knots;
        double gap;
        int after;
        bool corner;
    } cases[] = {
        {"ends close together merge", 3, 0.001, 2, false},
        {"two knots get a straight segment", 2, 0.001, 2, true},
        {"far ends get a straight segment", 3, 1.0, 3, true},
    };
    // The ends merge only if they lie within 0.01 and more than two knots exist. Merging two knots
    // would leave a single one, so that case gets a segment and a corner despite its gap of 0.001.
    for (const Case& c : cases) {
        Squidge s;
        s.append_point(Vector2(0, 0));
        if (c.knots == 3) s.append_point(Vector2(3, 3));
        s.append_point(Vector2(c.gap, 0));
        s.close_if_near(0.01);
        EXPECT_TRUE(s.closed()) << c.what;
        EXPECT_EQ(s.knot_count(), c.after) << c.what;
        EXPECT_EQ(s.head()->tangent_broken(), c.corner) << c.what;
        EXPECT_EQ(s.tail()->next(), s.head()) << c.what;
    }
    std::unique_ptr<Squidge> s(wave());
    // The closing segment leaves through the tail's out-handle (9, 2) and enters through the
    // head's in-handle (-1, -2).
    s->close_with_segment();
    expect_near(s->head()->in_handle(), Vector2(-1, -2), 0);
    expect_near(s->tail()->out_handle(), Vector2(9, 2), 0);
    std::unique_ptr<Squidge> closed(s->clone());
    EXPECT_TRUE(closed->closed());
    // Opening at a knot doubles it, so 3 knots become 4 and both ends sit at (4, 1). The two outer
    // handles collapse onto that point, while the old closing segment stays as an ordinary inner
    // one.
    s->open_at(nth(*s, 1));
    EXPECT_FALSE(s->closed());
    EXPECT_EQ(s->knot_count(), 4);
    expect_near(s->head()->point(), Vector2(4, 1), 0);
    expect_near(s->tail()->point(), Vector2(4, 1), 0);
    expect_near(s->head()->in_handle(), Vector2(4, 1), 0);
    expect_near(s->tail()->out_handle(), Vector2(4, 1), 0);
    EXPECT_LT(deviation(*closed, *s), 1e-7);

    Squidge lone;
    lone.append_point(Vector2(1, 1));
    lone.close_merging_end();  // nothing to merge into
    EXPECT_EQ(lone.knot_count(), 1);
    EXPECT_FALSE(lone.closed());
    std::unique_ptr<Squidge> m(wave());
    m->close_merging_end();
    EXPECT_EQ(m->knot_count(), 2);
    // The last segment now ends at the head, so the head takes the removed tail's in-handle at its
    // old coordinates.
    expect_near(m->head()->in_handle(), Vector2(7, -2), 0);
}

TEST(Squidge, JoiningCurves) {
    std::unique_ptr<Squidge> a(wave());
    std::unique_ptr<Squidge> b(make_squidge({{{10, 0}, {10, 0}, {11, 0}}, {{12, 0}, {11, 1}, {12, 0}}}));
    // The knots move over rather than being copied: b is left empty and the moved knots name a as
    // their squidge, so deleting b cannot free them.
    a->join_after(b.get());
    EXPECT_EQ(a->knot_count(), 5);
    EXPECT_EQ(b->head(), nullptr);
    EXPECT_EQ(a->tail()->squidge(), a.get());
    std::unique_ptr<Squidge> c(make_squidge({{{-5, 0}, {-5, 0}, {-4, 0}}}));
    a->set_closed();
    // The receiving curve may be closed. It stays closed, and the new knots go in before the old
    // head.
    a->join_before(c.get());
    EXPECT_EQ(a->knot_count(), 6);
    EXPECT_EQ(a->tail()->next(), a->head());
    expect_near(a->head()->point(), Vector2(-5, 0), 0);
    // A closed curve is not spliced into another; it keeps its knots.
    std::unique_ptr<Squidge> ring(wave());
    ring->set_closed();
    std::unique_ptr<Squidge> d(wave());
    d->join_after(ring.get());
    EXPECT_EQ(d->knot_count(), 3);
    EXPECT_EQ(ring->knot_count(), 3);
    Squidge empty;
    // An empty curve has nothing to splice into, so it can take over a closed one whole,
    // closedness included.
    empty.join_after(ring.get());
    EXPECT_TRUE(empty.closed());
    EXPECT_EQ(empty.knot_count(), 3);
}

TEST(Squidge, BeadsAcrossKnotsAndMeasures) {
    std::unique_ptr<Squidge> s(wave());
    Bead* a = s->head()->add_bead_at(0.3);
    Bead* b = nth(*s, 1)->add_bead_at(0.6);
    // Null asks for the first bead, or for the last one with prev_bead. An open curve ends with
    // null, while a closed one wraps round.
    EXPECT_EQ(s->next_bead(nullptr), a);
    EXPECT_EQ(s->next_bead(a), b);
    EXPECT_EQ(s->next_bead(b), nullptr);
    EXPECT_EQ(s->prev_bead(nullptr), b);
    EXPECT_EQ(s->prev_bead(b), a);
    s->set_closed();
    EXPECT_EQ(s->next_bead(b), a);
    // The moved bead is filed in parameter order, ahead of the one at 0.6, and now belongs to the
    // other knot.
    s->move_bead(a, nth(*s, 1), 0.1);
    EXPECT_EQ(s->head()->beads()->count(), 0);
    EXPECT_EQ(bead_ts(nth(*s, 1)), (std::vector<double>{0.1, 0.6}));
    EXPECT_EQ(a->knot(), nth(*s, 1));
    s->move_bead(a, s->head(), 1.5);  // refused: it stays where it was
    EXPECT_EQ(a->knot(), nth(*s, 1));
    s->move_bead_to(a, CurvePosition{s->tail(), 0.5});
    EXPECT_EQ(bead_ts(s->tail()), (std::vector<double>{0.5}));

    Squidge single;
    single.append_point(Vector2(1, 1));
    // A single knot on an open curve starts no segment, so nothing is found: the knot is null and
    // the distance keeps its starting value of 1000000.
    const SquidgeHit none = single.nearest(Vector2(0, 0));
    EXPECT_EQ(none.knot, nullptr);
    EXPECT_EQ(none.distance_squared, 1000000.0);
    Vector2 closing[4];
    s->tail()->segment_points(closing);
    const SquidgeHit hit = s->nearest(bezier_point(closing, 0.5));
    EXPECT_EQ(hit.knot, s->tail());  // the closing segment starts at the tail
    EXPECT_NEAR(hit.t, 0.5, 1e-6);
    EXPECT_NEAR(hit.distance_squared, 0.0, 1e-9);
    EXPECT_EQ(hit.squidge, s.get());

    // The box spans the handles too: its corners are the head's in-handle (-1, -2) and the tail's
    // out-handle (9, 2), which the curve itself does not reach.
    const QORRectangle box = s->bounding_box();
    EXPECT_EQ(box.min_x(), -1);
    EXPECT_EQ(box.max_x(), 9);
    EXPECT_EQ(box.min_y(), -2);
    EXPECT_EQ(box.max_y(), 2);
    const QORRectangle nothing = Squidge().bounding_box();
    EXPECT_EQ(nothing.width(), 0);
    s->translate(Vector2(1, 1));
    expect_near(s->head()->point(), Vector2(1, 1), 0);
    expect_near(s->head()->out_handle(), Vector2(2, 3), 0);
}

// The fixed seed makes a failing round repeatable. Splitting, reversing and opening must keep the
// shape to 1e-7 in any order; the looser bound applies only after a refit.
TEST(Squidge, RandomEditsKeepTheShape) {
    std::mt19937 gen(17);
    std::uniform_real_distribution<double> unit(0.05, 0.95);
    for (int round = 0; round < 40; ++round) {
        std::unique_ptr<Squidge> s(wave());
        if (round % 2) s->close_with_segment();
        std::unique_ptr<Squidge> original(s->clone());
        double allowed = 1e-7;
        for (int step = 0; step < 6; ++step) {
            const int n = s->knot_count();
            Knot* k = nth(*s, static_cast<int>(gen() % static_cast<unsigned>(n)));
            switch (gen() % 4) {
            case 0:
                s->split_segment(k, unit(gen));
                break;
            case 1:
                s->reverse();
                break;
            case 2:
                if (s->closed()) s->open_at(k);
                break;
            default:
                // One refit per round: each is approximate.
                if (allowed < 0.1 && k->inq_has_two_neighbours() && s->knot_count() > 3) {
                    s->split_segment(k, 0.5);
                    Knot* made = k->next();
                    s->remove_knot_refit(made);
                    delete made;
                    allowed = 0.1;  // about 1% of a curve 10 units across
                }
            }
        }
        // Opening is the only edit here that changes closedness, so the second branch means a
        // closed original and an opened result.
        if (s->closed() == original->closed()) {
            EXPECT_LT(deviation(*original, *s), allowed) << round;
        } else {
            EXPECT_LT(deviation(*s, *original), allowed) << round;
        }
    }
}

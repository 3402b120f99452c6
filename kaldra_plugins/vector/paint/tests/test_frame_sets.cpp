// Per-frame curves: stored forms, copies in the level's table, replacing a
// curve and in-betweening two drawings.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "FrameElements.h"
#include "FrameSet.h"
#include "QOROStream.h"
#include "SquidgeTable.h"
#include "StreamRoundTrip.h"

namespace {

using roundtrip::Record;

// Builds a closed square whose handles lie on its knots, so the sides are straight. Knot 1 is the
// corner at x0 + size, whose x the in-between test measures.
FrameSquidge* square(FrameSet& set, double size, double x0 = 0.0) {
    auto* s = static_cast<FrameSquidge*>(set.new_set_curve());
    for (Vector2 p : {Vector2(x0, 0), Vector2(x0 + size, 0), Vector2(x0 + size, size), Vector2(x0, size)})
        s->append(s->make_knot(p, p, p));
    s->set_closed();
    set.add_squidge(s);
    return s;
}

std::vector<Vector2> points(const Squidge& s) {
    std::vector<Vector2> out;
    for (Knot* k = s.head(); k != nullptr; k = k->next()) {
        out.push_back(k->point());
        // A closed curve links its last knot back to the head, so waiting for null alone would not
        // end the loop.
        if (k->next() == s.head()) break;
    }
    return out;
}

// A FrameSquidge record of an old stream: an empty curve in the curve
// library's layout of version v (sub-version 1 before 20), then the frame part.
std::string old_curve_stream(int version, const std::function<void(QOROStream&)>& frame_part) {
    // A typed null makes the stream write an object reference instead of a number.
    const QORObject* none = nullptr;
    Record rec(FrameSquidge::descriptor(), [&](QOROStream& o) {
        // The order of fields must match the reader's for each version. Version 19 writes 0, 0 0,
        // 1, two nulls, 1, 0 0, null and 5; version 30 starts at 0 0, has no sub-version, and adds
        // 0 and a null after the id; version 57 writes just 0 0, 1, null, 5 and null before the
        // frame part.
        if (version < 20) o << 0;
        o << 0 << 0;                  // no knots, open
        if (version < 20) o << 1;     // the curve's own sub-version
        if (version < 36) o << none << none;  // two lists older curves kept
        o << 1;                               // paint flag
        if (version < 36) o << 0 << 0;
        o << none << 5L;                      // no set; the id
        if (version >= 20 && version < 36) o << 0;
        if (version >= 20) o << none;         // no group
        frame_part(o);
    });
    return roundtrip::write(true, [&](QOROStream& o) { o << static_cast<const QORObject*>(&rec); }, version);
}

TEST(FrameSets, CurvesRoundTripWithFlagsNumbersAndKinds) {
    SquidgeTable table;
    FrameSet set(&table);
    set.key = true;
    set.second = true;
    FrameSquidge* s = square(set, 10);
    s->key = true;
    // flag_d stays false, so a reader that mixes up the flags is noticed.
    s->flag_b = s->flag_c = true;
    s->number_a = 7;
    s->number_b = 3;
    auto* k = static_cast<FrameKnot*>(s->head());
    k->key = true;
    k->number_a = 5;
    k->add_bead_at(0.5);
    // Added second but at a smaller parameter: 0.25 comes before 0.5, so the inactive knot is
    // expected at the head of the beads and the bead at the tail.
    k->add_inactive_knot(0.25);
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        auto back = roundtrip::round_trip<FrameSet>(binary, &set);
        ASSERT_EQ(back.error, 0);
        ASSERT_NE(back.object, nullptr);
        EXPECT_TRUE(back.object->key);
        EXPECT_TRUE(back.object->second);
        // A set is read without a table, and joins one when it is linked later.
        EXPECT_EQ(back.object->table(), nullptr);
        auto* c = dynamic_cast<FrameSquidge*>(back.object->squidges().head()->object());
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->get_id(), s->get_id());
        EXPECT_TRUE(c->key && c->flag_b && c->flag_c && !c->flag_d);
        EXPECT_EQ(c->number_a, 7);
        EXPECT_EQ(c->number_b, 3);
        auto* ck = dynamic_cast<FrameKnot*>(c->head());
        ASSERT_NE(ck, nullptr);
        EXPECT_TRUE(ck->key);
        EXPECT_EQ(ck->number_a, 5);
        ASSERT_EQ(ck->beads()->count(), 2);
        EXPECT_NE(dynamic_cast<FrameInacKnot*>(ck->beads()->head()), nullptr);
        EXPECT_NE(dynamic_cast<FrameBead*>(ck->beads()->tail()), nullptr);
        const std::vector<Vector2> a = points(*c), b = points(*s);
        ASSERT_EQ(a.size(), b.size());
        // Exact comparison works because the coordinates are 0 and 10, which both stored forms can
        // hold without rounding.
        for (size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(a[i].x == b[i].x && a[i].y == b[i].y) << i;
    }
}

TEST(FrameSets, OldCurveFormsFillTheFlagsTheyLack) {
    struct Case {
        const char* name;
        int version;
        std::function<void(QOROStream&)> part;
        // The values expected after reading, in the order key, B, C, D, then the two numbers.
        bool key, b, c, d;
        int a, nb;
    };
    // Numbers missing from the stream become -1 for number_a and 0 for number_b. In the 1001 case
    // key is 1 and B is 0, so C becomes true and D false. The current form stores all six values,
    // here 0 1 1 0 9 4.
    const std::vector<Case> cases = {
        {"sub-version 1000: B is the key flag", 19, [](QOROStream& o) { o << 1000 << 1; }, true, true, true, true, -1, 0},
        {"sub-version 1001: C and D copy key and B", 19, [](QOROStream& o) { o << 1001 << 1 << 0; }, true, false, true, false, -1, 0},
        {"before 35: no numbers", 30, [](QOROStream& o) { o << 1 << 1 << 0 << 1; }, true, true, false, true, -1, 0},
        {"current", 57, [](QOROStream& o) { o << 0 << 1 << 1 << 0 << 9 << 4; }, false, true, true, false, 9, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto back = roundtrip::read_object<FrameSquidge>(old_curve_stream(c.version, c.part));
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.object->key, c.key);
        EXPECT_EQ(back.object->flag_b, c.b);
        EXPECT_EQ(back.object->flag_c, c.c);
        EXPECT_EQ(back.object->flag_d, c.d);
        EXPECT_EQ(back.object->number_a, c.a);
        EXPECT_EQ(back.object->number_b, c.nb);
    }
}

TEST(FrameSets, CopiesRegisterUnderTheirOwnSetNumberWithTheSameIds) {
    SquidgeTable table;
    FrameSet a(&table);
    FrameSquidge* s = square(a, 4);
    // The copy joins the same table. Ids can repeat there because each lookup also takes the set's
    // number, so the same curve id leads to s in one set and to c in the other, and likewise for
    // knots.
    FrameSet b(a);
    EXPECT_NE(b.get_id(), a.get_id());
    FrameSquidge* c = b.curve(s->get_id());
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, s);
    EXPECT_EQ(table.find_squidge(s->get_id(), a.get_id()), s);
    EXPECT_EQ(table.find_bead_knot(frame_element_id(s->head()), b.get_id()), c->head());
}

TEST(FrameSets, ReplacingCurves) {
    SquidgeTable table;
    FrameSet set(&table);
    FrameSquidge* s = square(set, 4);
    FrameSquidge stray;
    // On the heap because the set is to take it over; stray is a local curve that belongs to no
    // set.
    auto* fresh = new FrameSquidge;
    {
        testing::internal::CaptureStderr();
        // A failed replacement must leave both the set and fresh as they were, since fresh is used
        // again below.
        EXPECT_FALSE(set.replace_squidge(&stray, fresh));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Failed to find squidge to replace\n"), std::string::npos);
        EXPECT_EQ(set.squidges().count(), 1);
        EXPECT_EQ(set.squidges().head()->object(), s);
    }
    EXPECT_TRUE(set.replace_squidge(s, fresh));
    EXPECT_EQ(set.squidges().head()->object(), fresh);
    EXPECT_EQ(fresh->set(), &set);
    EXPECT_EQ(table.find_squidge(fresh->get_id(), set.get_id()), fresh);
    // The set lets go of the replaced curve without freeing it, so the caller has to.
    delete s;
    // A null replacement just takes the curve out; it is still the caller's to delete.
    EXPECT_TRUE(set.replace_squidge(fresh, nullptr));
    EXPECT_EQ(set.squidges().count(), 0);
    delete fresh;
}

// Two keys of one level: a square of side 10 and the same square grown to 20,
// and a curve only in each.
struct TwoKeys {
    // Declared before the sets so that it is destroyed after them, as they refer to it.
    SquidgeTable table;
    FrameSet first{&table};
    FrameSet second{&table};
    long shared = 0, only_first = 0, only_second = 0;
    TwoKeys() {
        FrameSquidge* s = square(first, 10);
        shared = s->get_id();
        // The copy keeps the curve ids, and that is what later lets the two keys' curves be
        // matched.
        FrameSet grown(first);
        for (QORLinkOb* l = grown.squidges().head(); l != nullptr; l = l->next()) {
            auto* c = static_cast<FrameSquidge*>(l->object());
            for (Knot* k = c->head(); k != nullptr; k = k->next()) {
                const Vector2 p = k->point() * 2.0;
                // Point and handles coincide, so all three get the doubled position and the sides
                // stay straight: the knot at (10, 0) moves to (20, 0).
                k->place_point(p);
                k->place_in_handle(p);
                k->place_out_handle(p);
                if (k->next() == c->head()) break;
            }
        }
        // The grown copy's curves, with their ids, become the second key's.
        while (QORLinkOb* l = grown.squidges().head()) {
            auto* c = static_cast<FrameSquidge*>(l->object());
            // Removal drops the link, so head() moves on and the loop ends. It also frees the
            // curve from its old set before another takes it.
            grown.remove_squidge(c);
            second.add_squidge(c);
        }
        // Made after the shared curve was copied, so each of these two exists in one key alone.
        only_first = square(first, 1, 50)->get_id();
        only_second = square(second, 1, 80)->get_id();
        // Set in the later key alone, so a corner on an in-between can only have come from there.
        static_cast<FrameKnot*>(second.curve(shared)->head())->set_corner(true);
    }
};

TEST(FrameSets, InbetweensMatchCurvesByNumber) {
    TwoKeys keys;
    struct Case {
        double t;
        bool has_first_only, has_second_only;
        // The knot goes from 10 to 20, so 0.25 gives 10 + 0.25 * 10 = 12.5. Unmatched curves
        // appear just at their own key's end: the first key's at 0, the second's at 1, neither in
        // between.
        double x1;  // the second knot's x
    };
    for (const Case& c : {Case{0.0, true, false, 10}, Case{0.25, false, false, 12.5}, Case{0.5, false, false, 15},
                          Case{1.0, false, true, 20}}) {
        SCOPED_TRACE(c.t);
        // Interpolation changes the set it is called on, so each case starts from a fresh copy of
        // the first key.
        FrameSet mid(keys.first);
        mid.interpolate_squidges(c.t, keys.second);
        mid.interpolate_cargo(c.t, keys.second, false);
        EXPECT_EQ(mid.curve(keys.only_first) != nullptr, c.has_first_only);
        EXPECT_EQ(mid.curve(keys.only_second) != nullptr, c.has_second_only);
        FrameSquidge* s = mid.curve(keys.shared);
        ASSERT_NE(s, nullptr);
        EXPECT_DOUBLE_EQ(points(*s)[1].x, c.x1);
        // The later key's corner counts as soon as t leaves 0; it is not held back until the end.
        EXPECT_EQ(s->head()->corner(), c.t > 0.0);
    }
}

TEST(FrameSets, BeadsFollowTheirPlaceOnTheLaterKey) {
    TwoKeys keys;
    FrameSquidge* a = keys.first.curve(keys.shared);
    auto* bead = static_cast<FrameBead*>(a->head()->add_bead_at(0.2));
    bead->register_ids(keys.table, keys.first.get_id());
    FrameSquidge* b = keys.second.curve(keys.shared);
    auto* later = static_cast<FrameBead*>(b->head()->add_bead_at(0.6));
    // The shared id marks the two beads as the same one. It is set before registering, so that the
    // table files the bead under that number.
    later->set_id(bead->get_id());
    later->register_ids(keys.table, keys.second.get_id());
    FrameSet mid(keys.first);
    mid.interpolate_squidges(0.5, keys.second);
    mid.interpolate_cargo(0.5, keys.second, false);
    Bead* moved = mid.curve(keys.shared)->head()->beads()->head();
    ASSERT_NE(moved, nullptr);
    // The test pins the range, not an exact value: the bead must have left 0.2 without reaching
    // 0.6.
    EXPECT_GT(moved->t(), 0.2);
    EXPECT_LT(moved->t(), 0.6);
    EXPECT_TRUE(std::isfinite(moved->t()));
}

TEST(FrameSets, BeadBetweenDegenerateNeighboursKeepsItsPlace) {
    // The later key's bead sits after a bead at parameter 1 on its segment,
    // which makes the target formula divide by zero.
    TwoKeys keys;
    FrameSquidge* a = keys.first.curve(keys.shared);
    FrameSquidge* b = keys.second.curve(keys.shared);
    auto* pa = static_cast<FrameBead*>(a->head()->add_bead_at(0.9));
    pa->register_ids(keys.table, keys.first.get_id());
    // Lies before pa on the earlier key, at 0.3 against 0.9, while both partners sit at 1.0 on the
    // later key.
    auto* ba = static_cast<FrameBead*>(a->head()->add_bead_at(0.3));
    ba->register_ids(keys.table, keys.first.get_id());
    auto* pb = static_cast<FrameBead*>(b->head()->add_bead_at(1.0));
    pb->set_id(pa->get_id());
    pb->register_ids(keys.table, keys.second.get_id());
    auto* bb = static_cast<FrameBead*>(b->head()->add_bead_at(1.0));
    bb->set_id(ba->get_id());
    bb->register_ids(keys.table, keys.second.get_id());
    FrameSet mid(keys.first);
    mid.interpolate_squidges(0.5, keys.second);
    mid.interpolate_cargo(0.5, keys.second, false);
    // Checks each bead on the segment, as a bad parameter on one could spread to its neighbour.
    for (Bead* x = mid.curve(keys.shared)->head()->beads()->head(); x != nullptr; x = x->next())
        EXPECT_TRUE(std::isfinite(x->t()));
}

TEST(FrameSets, SmoothingPutsAKeyedKnotBetweenItsHandles) {
    FrameSet set;
    auto* s = static_cast<FrameSquidge*>(set.new_set_curve());
    s->append(s->make_knot(Vector2(0, 0)));
    // The handles (2, 0) and (8, 0) lie on y = 0 while the knot is off their line at y = 5, so
    // smoothing has a visible effect.
    s->append(s->make_knot(Vector2(5, 5), Vector2(2, 0), Vector2(8, 0)));
    s->append(s->make_knot(Vector2(10, 0)));
    set.add_squidge(s);
    auto* mid = static_cast<FrameKnot*>(s->head()->next());
    s->smooth_knots();
    EXPECT_DOUBLE_EQ(mid->point().y, 5.0);  // not keyed: untouched
    mid->key = true;
    // The same call now moves the knot down to y = 0; x stays 5, which is also the middle of 2 and
    // 8.
    s->smooth_knots();
    EXPECT_DOUBLE_EQ(mid->point().x, 5.0);
    EXPECT_DOUBLE_EQ(mid->point().y, 0.0);
}

}  // namespace

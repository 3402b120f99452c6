/*
 * Checks the set's own kinds of knot, bead and inactive knot: how they are streamed, copied,
 * selected and changed. Stream tests either round-trip a live element or write a hand-built Record
 * field by field, which gives layouts of chosen versions and damaged bodies that a live element
 * would not write. The other tests put a curve in a SquidgeSet and watch the effect of an
 * element's call on the set's selection lists, its change count or its knot count. The stream
 * tests run in both text and binary form.
 */
#include <cmath>
#include <limits>

#include "SetTestSupport.h"

using namespace settest;

namespace {

// A SetKnot body in the layout of stream version v, with attach flags 3.
Record set_knot_record(int v) {
    // The lambda runs later, when the record is written, so v is captured by value; a reference
    // would dangle once this function returns.
    return Record(SetKnot::descriptor(), [v](QOROStream& o) {
        o.store(Vector2(1, 2));
        o.store(Vector2(0, 2));
        o.store(Vector2(2, 2));
        o << static_cast<const QORObject*>(nullptr);    // beads
        // Streams before version 47 carry a second reference after the beads. Writing it for 47,
        // or leaving it out for 46, would shift the fields that follow.
        if (v < 47) o << static_cast<const QORObject*>(nullptr);  // bead data
        o << 0;
        o << static_cast<const QORObject*>(nullptr);  // curve
        o << 0;
        o << 42L;
        o << static_cast<const QORObject*>(nullptr);  // attachment
        o << 3;
    });
}

}  // namespace

TEST(SetElements, InactiveKnotParameterIsKeptInside) {
    // The parameter comes back within 0.0001 to 0.9999, so a dormant knot never sits exactly on
    // the knot at either end of its segment. For example 0.00005 is raised to 0.0001, while 0.5 is
    // untouched.
    struct Case {
        double stored, read;
    } cases[] = {{0.0, 0.0001}, {1.0, 0.9999}, {0.5, 0.5}, {0.00005, 0.0001}};
    for (bool binary : {false, true}) {
        for (const Case& c : cases) {
            InactiveKnot k(c.stored, nullptr);
            auto back = roundtrip::round_trip<InactiveKnot>(binary, &k);
            ASSERT_NE(back.object, nullptr);
            EXPECT_EQ(back.error, 0);
            EXPECT_DOUBLE_EQ(back.object->t(), c.read) << c.stored;
            EXPECT_TRUE(back.object->is_inactive_knot());
            EXPECT_EQ(back.object->set_code(), 6);
        }
    }
}

TEST(SetElements, AttachmentFieldsByVersion) {
    for (bool binary : {false, true}) {
        for (int v : {45, 46, 47}) {
            Record rec = set_knot_record(v);
            auto back = roundtrip::read_object<SetKnot>(roundtrip::write_object(binary, &rec, v));
            ASSERT_NE(back.object, nullptr) << v;
            EXPECT_EQ(back.error, 0) << v;
            EXPECT_EQ(back.object->get_id(), 42) << v;
            EXPECT_EQ(back.object->attachment(), nullptr);
            // Only version 46 has its flags translated: a stored 3 reads as 5 there, but stays 3
            // in versions 45 and 47.
            EXPECT_EQ(back.object->attach_flags(), v == 46 ? 5 : 3) << v;
        }
    }
}

TEST(SetElements, ElementsRoundTripWithIds) {
    SetKnot k(Vector2(1, 2), Vector2(0, 2), Vector2(3, 1));
    k.set_id(9);
    auto* b = static_cast<SetBead*>(k.add_bead_at(0.25));
    b->set_id(10);
    k.add_inactive_knot(0.75)->deselect();
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<SetKnot>(binary, &k);
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.error, 0);
        EXPECT_EQ(back.object->get_id(), 9);
        // No flags were set on k, so 5 is what a new SetKnot starts with, and it must survive the
        // stream.
        EXPECT_EQ(back.object->attach_flags(), 5);
        ASSERT_NE(back.object->beads(), nullptr);
        // The bead at 0.25 comes first and the inactive knot at 0.75 last. The casts show that
        // each came back as its own class, not as a plain bead.
        auto* first = dynamic_cast<SetBead*>(back.object->beads()->head());
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->get_id(), 10);
        EXPECT_NE(dynamic_cast<InactiveKnot*>(back.object->beads()->tail()), nullptr);
    }
}

TEST(SetElements, DamagedElementsFailCleanly) {
    // Lives outside the records because their lambdas hold it by reference and run only when the
    // bytes are written.
    Knot plain(Vector2(0, 0));
    struct Case {
        const char* name;
        Record rec;
    } cases[] = {
        // An attachment reference that is no attachment.
        {"attachment of the wrong class", Record(SetKnot::descriptor(),
                                                 [&](QOROStream& o) {
                                                     o.store(Vector2(1, 2));
                                                     o.store(Vector2(0, 2));
                                                     o.store(Vector2(2, 2));
                                                     o << static_cast<const QORObject*>(nullptr);
                                                     o << 0 << static_cast<const QORObject*>(nullptr) << 0;
                                                     o << 1L;
                                                     o << static_cast<const QORObject*>(&plain);
                                                     o << 5;
                                                 })},
        // An attachment read fresh inside a bead whose knot it does not name.
        {"bead attachment of another bead", Record(SetBead::descriptor(),
                                                   [&](QOROStream& o) {
                                                       o << static_cast<const QORObject*>(nullptr);
                                                       o << 0.5;
                                                       o << 3L;
                                                       AttachBeadCargo a(nullptr, nullptr);
                                                       o << static_cast<const QORObject*>(&a);
                                                   })},
        {"truncated id", Record(SetBead::descriptor(),
                                [&](QOROStream& o) {
                                    o << static_cast<const QORObject*>(nullptr);
                                    o << 0.5;
                                })},
    };
    for (bool binary : {false, true}) {
        for (const Case& c : cases) {
            const std::string bytes = roundtrip::write_object(binary, &c.rec);
            // Read as the common base class, since the cases hold both knots and beads. A wrong
            // type asked for here could cause an error of its own and hide the one under test.
            auto back = roundtrip::read_object<QORObject>(bytes);
            EXPECT_NE(back.error, 0) << c.name;
        }
    }
}

TEST(SetElements, CopyKeepsIdsAndCloneDoesNot) {
    std::unique_ptr<SetSquidge> s(line(3));
    SquidgeTable table;
    SquidgeSet set;
    set.add_squidge(s.get());
    // Added after the curve joined the set but before register_ids, so the bead gets an id along
    // with the curve and its knots.
    knot_at(*s, 0)->add_bead_at(0.5);
    set.register_ids(table);
    std::unique_ptr<SetSquidge> copy(s->copy());
    EXPECT_EQ(copy->get_id(), s->get_id());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(knot_at(*copy, i)->get_id(), knot_at(*s, i)->get_id());
    auto* bead = static_cast<SetBead*>(knot_at(*s, 0)->beads()->head());
    auto* copied_bead = static_cast<SetBead*>(knot_at(*copy, 0)->beads()->head());
    EXPECT_EQ(copied_bead->get_id(), bead->get_id());
    // The copied bead must hang on the copied knot; a link to the original would dangle once that
    // curve is deleted.
    EXPECT_EQ(copied_bead->knot(), knot_at(*copy, 0));
    std::unique_ptr<Knot> clone(knot_at(*s, 1)->clone());
    // An id of 0 means none has been given yet. A cloned knot starts that way, unlike the knots of
    // a copied curve.
    EXPECT_EQ(static_cast<SetKnot*>(clone.get())->get_id(), 0);
    // The unique_ptr owns the curve too, and the set is destroyed before it, so the set must let
    // go or the curve would be deleted twice.
    set.remove_squidge(s.get());
}

TEST(SetElements, SelectionIsMirroredInTheSet) {
    SquidgeSet set;
    SetSquidge* s = line(3);
    set.add_squidge(s);
    SetKnot* k = knot_at(*s, 1);
    Bead* b = k->add_bead_at(0.5);
    // The argument asks for a toggle: false selects outright, while true on a selected knot
    // deselects it, as happens further down.
    k->select(false);
    b->select(false);
    EXPECT_EQ(set.select_list().knots().count(), 1);
    EXPECT_EQ(set.select_list().beads().count(), 1);
    k->select(true);  // toggled off
    EXPECT_EQ(set.select_list().knots().count(), 0);
    b->deselect();
    EXPECT_EQ(set.select_list().beads().count(), 0);
    // One switch on the set reaches both elements: the knot stops being editable and the bead
    // stops being visible.
    set.set_editable(false);
    EXPECT_FALSE(k->inq_editable());
    EXPECT_FALSE(b->inq_visible());
}

TEST(SetElements, ChangesAreBatched) {
    SquidgeSet set;
    SetSquidge* s = line(2);
    set.add_squidge(s);
    int changes = 0;
    s->add_cargo(new CountingCargo(&changes));
    s->changed();
    EXPECT_EQ(changes, 1);
    s->begin_changes();
    // Three changes inside the bracket reach the cargo as one, sent by end_changes, so the count
    // goes from 1 to 2 and not to 4.
    for (int i = 0; i < 3; ++i) s->changed();
    EXPECT_EQ(changes, 1);
    s->end_changes();
    EXPECT_EQ(changes, 2);
    s->begin_changes();
    s->end_changes();  // nothing pending
    EXPECT_EQ(changes, 2);
}

TEST(SetElements, DeactivateAndActivate) {
    SquidgeSet set;
    SetSquidge* s = make_curve({{0, 0}, {4, 2}, {8, 0}});
    set.add_squidge(s);
    // Only the middle knot qualifies. An end knot of an open curve has no segment on both sides
    // that could be joined over it.
    EXPECT_TRUE(knot_at(*s, 1)->inq_can_deactivate());
    EXPECT_FALSE(knot_at(*s, 0)->inq_can_deactivate());
    Bead* dormant = s->deactivate(knot_at(*s, 1));
    ASSERT_NE(dormant, nullptr);
    EXPECT_TRUE(dormant->is_inactive_knot());
    EXPECT_EQ(s->knot_count(), 2);
    // The segment now runs from the head straight to the old third knot, and the dormant knot
    // hangs as a bead on the knot that starts it.
    EXPECT_EQ(dormant->knot(), s->head());
    Knot* back = s->activate(dormant);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(s->knot_count(), 3);
    EXPECT_NE(dynamic_cast<SetKnot*>(back), nullptr);
}

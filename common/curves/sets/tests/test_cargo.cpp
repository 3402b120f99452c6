/*
 * Checks the cargo that beads and curves carry: handles that survive registration, ownership when
 * cargo is cloned, released or handed over, and the stored forms. Stored data is either written
 * from real objects and read back, or written field by field through a Record to produce layouts
 * that the current classes would not write. Most checks on stored data run in both text and
 * binary.
 */
#include "SetTestSupport.h"

using namespace settest;

TEST(Cargo, HandlesAreKeptAcrossRegistrations) {
    SquidgeTable table;
    SquidgeSet set;
    SetSquidge* s = line(2);
    set.add_squidge(s);
    auto* bead = static_cast<SetBead*>(s->head()->add_bead_at(0.5));
    auto* cargo = new BeadCargo;
    bead->set_cargo(cargo);
    EXPECT_EQ(cargo->bead(), bead);
    const long id = set.register_ids(table);
    const long handle = cargo->get_handle();
    EXPECT_NE(handle, 0);
    bead->unregister_ids(table, id, true);
    // Unregistering must leave the handle alone, so that registering again finds the same number
    // instead of drawing a new one.
    EXPECT_EQ(cargo->get_handle(), handle);
    bead->register_ids(table, id);
    EXPECT_EQ(cargo->get_handle(), handle);
    // A cloned bead gets its own cargo.
    std::unique_ptr<Bead> copy(bead->clone());
    auto* cloned = static_cast<SetBead*>(copy.get());
    ASSERT_NE(cloned->cargo(), nullptr);
    EXPECT_NE(cloned->cargo(), cargo);
    EXPECT_EQ(cloned->cargo()->bead(), cloned);
    // A bead gives up only its own cargo, so the clone's cargo is refused. After a successful
    // release the caller owns the cargo and has to delete it.
    EXPECT_FALSE(bead->release_cargo(cloned->cargo()));
    EXPECT_TRUE(bead->release_cargo(cargo));
    delete cargo;
}

TEST(Cargo, CurveCargoIsHandedOver) {
    std::unique_ptr<SetSquidge> a(line(2)), b(line(2)), c(line(2));
    int changes = 0;
    auto* first = new CountingCargo(&changes);
    a->add_cargo(first);
    EXPECT_EQ(first->squidge(), a.get());
    // Handing over moves the whole list: a is left with none, and the cargo's back pointer now
    // names b.
    EXPECT_TRUE(a->hand_over_cargo(b.get()));
    EXPECT_EQ(a->cargo_list(), nullptr);
    EXPECT_EQ(first->squidge(), b.get());
    c->add_cargo(new CountingCargo(&changes));
    // A refused hand-over leaves the giver's list in place, so first is still on b for the removal
    // below.
    EXPECT_FALSE(b->hand_over_cargo(c.get()));  // c already has a list
    EXPECT_NE(b->cargo_list(), nullptr);
    EXPECT_TRUE(b->remove_cargo(first));
    // Removing the last cargo drops the list itself, not just its entry. The cargo is not deleted
    // with it, which is why the test deletes first at the end.
    EXPECT_EQ(b->cargo_list(), nullptr);
    EXPECT_FALSE(b->remove_cargo(first));
    delete first;
}

TEST(Cargo, StoredFormsRoundTrip) {
    BeadCargo bead_cargo;
    bead_cargo.set_handle(12);
    SquidgeCargo curve_cargo;
    curve_cargo.set_handle(13);
    // Null bead and knot keep the test to the attachment's own data. The transform placed at (3,
    // 4) must map (1, 1) to (4, 5) after loading.
    AttachBeadCargo attach(nullptr, nullptr);
    attach.set_modes(8, 16);
    attach.own_transform()->place_at(Vector2(3, 4));
    for (bool binary : {false, true}) {
        auto b = roundtrip::round_trip<BeadCargo>(binary, &bead_cargo);
        ASSERT_NE(b.object, nullptr);
        EXPECT_EQ(b.error, 0);
        EXPECT_EQ(b.object->get_handle(), 12);
        auto s = roundtrip::round_trip<SquidgeCargo>(binary, &curve_cargo);
        ASSERT_NE(s.object, nullptr);
        EXPECT_EQ(s.error, 0);
        EXPECT_EQ(s.object->get_handle(), 13);
        auto a = roundtrip::round_trip<AttachBeadCargo>(binary, &attach);
        ASSERT_NE(a.object, nullptr);
        EXPECT_EQ(a.error, 0);
        EXPECT_EQ(a.object->own_mode(), 8);
        EXPECT_EQ(a.object->span_mode(), 16);
        expect_near(a.object->own_transform()->apply(Vector2(1, 1)), Vector2(4, 5), 1e-12);
    }
    // An attachment without its transforms is bad data.
    Record missing(AttachBeadCargo::descriptor(), [](QOROStream& o) {
        // The casts make each null an object pointer for the stream, and 0L and 0 differ in type,
        // so keep them as written.
        o << static_cast<const QORObject*>(nullptr) << 0L;
        o << static_cast<const QORObject*>(nullptr) << 0;
        AttachTransform t;
        // One transform is present, but the pointer after it is null; half a pair must already
        // count as an error.
        o << static_cast<const QORObject*>(&t) << static_cast<const QORObject*>(nullptr);
    });
    for (bool binary : {false, true}) {
        auto back = roundtrip::read_object<AttachBeadCargo>(roundtrip::write_object(binary, &missing));
        EXPECT_NE(back.error, 0);
    }
}

TEST(Cargo, OlderSetCurveForms) {
    // Version 19 curves: a marker m decides the fields that follow the flag.
    // (A marker of 1000 carries a list in the old chained form, not made here.)
    struct Case {
        int m;
        bool group_field;
    } cases[] = {{0, true}, {1001, false}, {1002, false}, {1003, true}};
    for (bool binary : {false, true}) {
        for (const Case& c : cases) {
            Record rec(SetSquidge::descriptor(), [&](QOROStream& o) {
                o << 0;      // placeholder of the curve part
                o << 0 << 0;  // no knots, open
                o << c.m;
                o << static_cast<const QORObject*>(nullptr) << static_cast<const QORObject*>(nullptr);
                o << 0;       // paint flag
                o << 7 << 8;  // ignored
                o << static_cast<const QORObject*>(nullptr);
                o << 21L;
                // After the id, marker 0 writes 2 and a null object, 1001 writes nothing, 1002
                // writes 1 and 2, and 1003 writes 2 and a null object. A reader that picks the
                // wrong branch would read too many or too few fields.
                if (c.m > 1001 || c.m == 0) {
                    if (c.m == 1002) o << 1;
                    o << 2;
                }
                if (c.group_field) o << static_cast<const QORObject*>(nullptr);
            });
            // The last argument stores the record as version 19, so that the reader takes its path
            // for older curves.
            auto back = roundtrip::read_object<SetSquidge>(roundtrip::write_object(binary, &rec, 19));
            ASSERT_NE(back.object, nullptr) << c.m;
            EXPECT_EQ(back.error, 0) << c.m;
            // The id follows the two ignored numbers, so getting 21 shows that the reader skipped
            // exactly those and stayed in step.
            EXPECT_EQ(back.object->get_id(), 21) << c.m;
            EXPECT_FALSE(back.object->paint_flag());
        }
    }
}

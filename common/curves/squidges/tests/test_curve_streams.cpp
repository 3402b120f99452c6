/*
 * Tests writing curves, knots and beads to a stream and reading them back, with each check run in
 * both the text and the binary form. Round trips compare the object read with the one written, and
 * some also compare the bytes of a second write. Hand-built Records stand for older layouts and
 * for damaged content that the writers would not produce. The last tests cut or alter the bytes of
 * a good curve and require an error or a consistent result.
 */
#include <functional>
#include <memory>

#include "ClassDescriptor.h"
#include "CurveTestSupport.h"
#include "QOROStream.h"
#include "StreamRoundTrip.h"

using namespace curvetest;

namespace {

using roundtrip::Record;

// Counts knots instead of waiting for null, because a closed curve has no null end. The back
// pointers of knots and beads are checked against b, so a copy that still pointed into a would be
// caught. A failed ASSERT leaves only this helper, not the calling test.
void expect_same_curve(const Squidge& a, const Squidge& b) {
    ASSERT_EQ(a.knot_count(), b.knot_count());
    EXPECT_EQ(a.closed(), b.closed());
    Knot* x = a.head();
    Knot* y = b.head();
    for (int i = 0; i < a.knot_count(); ++i, x = x->next(), y = y->next()) {
        expect_near(x->point(), y->point(), 1e-8, "point");
        expect_near(x->in_handle(), y->in_handle(), 1e-8, "in");
        expect_near(x->out_handle(), y->out_handle(), 1e-8, "out");
        EXPECT_EQ(x->tangent_broken(), y->tangent_broken());
        EXPECT_EQ(x->corner(), y->corner());
        EXPECT_EQ(y->squidge(), &b);
        const std::vector<double> tx = bead_ts(x), ty = bead_ts(y);
        ASSERT_EQ(tx.size(), ty.size());
        for (size_t j = 0; j < tx.size(); ++j) EXPECT_NEAR(tx[j], ty[j], 1e-9);
        if (y->beads() != nullptr) {
            for (Bead* bd = y->beads()->head(); bd != nullptr; bd = bd->next()) EXPECT_EQ(bd->knot(), y);
        }
    }
}

}  // namespace

TEST(CurveStreams, SquidgesRoundTripInBothCodecs) {
    for (bool closed : {false, true}) {
        std::unique_ptr<Squidge> s(wave());
        if (closed) s->set_closed();
        s->head()->add_bead_at(0.25);
        s->head()->add_bead_at(0.75);
        nth(*s, 1)->break_tangent();
        for (bool binary : {false, true}) {
            auto back = roundtrip::round_trip<Squidge>(binary, s.get());
            ASSERT_NE(back.object, nullptr);
            EXPECT_EQ(back.error, 0);
            expect_same_curve(*s, *back.object);
            // Writing the copy again must give the same bytes, which covers stored values that the
            // comparison above does not look at.
            EXPECT_EQ(roundtrip::write_object(binary, back.object.get()), roundtrip::write_object(binary, s.get()));
        }
    }
}

TEST(CurveStreams, ElementsRoundTripInBothCodecs) {
    for (bool binary : {false, true}) {
        // This knot belongs to no curve, so it has to load without a squidge around it.
        Knot k(Vector2(1, 2), Vector2(0, 2), Vector2(3, 1));
        k.set_corner(true);
        k.add_bead_at(0.5);
        auto knot = roundtrip::round_trip<Knot>(binary, &k);
        ASSERT_NE(knot.object, nullptr);
        EXPECT_EQ(knot.error, 0);
        expect_near(knot.object->local_out(), Vector2(3, 1), 1e-9);
        EXPECT_TRUE(knot.object->corner());
        EXPECT_EQ(bead_ts(knot.object.get()), (std::vector<double>{0.5}));

        BeadData data;
        auto bytes = roundtrip::write_object(binary, &data);
        roundtrip::Reading r(bytes);
        std::unique_ptr<QORObject> ob(r.in.read_object(BeadData::descriptor()));
        EXPECT_NE(dynamic_cast<BeadData*>(ob.get()), nullptr);
        // BeadData writes 1000.
        auto record = roundtrip::write(binary, [](QOROStream& o) {
            Record rec(BeadData::descriptor(), [](QOROStream& out) { out << 1000; });
            o << &rec;
        });
        EXPECT_EQ(bytes, record);

        BeadList list;
        // Inserted out of order on purpose: after loading, 0.1 must be at the head.
        list.insert(new Bead(0.3, nullptr));
        list.insert(new Bead(0.1, nullptr));
        auto beads = roundtrip::round_trip<BeadList>(binary, &list);
        ASSERT_NE(beads.object, nullptr);
        ASSERT_EQ(beads.object->count(), 2);
        EXPECT_NEAR(beads.object->head()->t(), 0.1, 1e-9);
    }
}

TEST(CurveStreams, SmallClassesRoundTrip) {
    for (bool binary : {false, true}) {
        ViewTransform vt;
        auto t = roundtrip::round_trip<ViewTransform>(binary, &vt);
        EXPECT_NE(t.object, nullptr);
        EXPECT_EQ(t.error, 0);
        BaseBeadKnot base;
        auto b = roundtrip::round_trip<BaseBeadKnot>(binary, &base);
        EXPECT_NE(b.object, nullptr);
        EXPECT_EQ(b.error, 0);
        // 0.625 is 5/8, exact in binary and short in decimal, so the parameter can be compared for
        // equality in both forms.
        Bead bead(0.625, nullptr);
        auto back = roundtrip::round_trip<Bead>(binary, &bead);
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.error, 0);
        EXPECT_EQ(back.object->t(), 0.625);
        EXPECT_EQ(back.object->knot(), nullptr);
        EXPECT_EQ(roundtrip::write_object(binary, back.object.get()), roundtrip::write_object(binary, &bead));
    }
}

TEST(CurveStreams, OlderForms) {
    for (bool binary : {false, true}) {
        // Version 19: a placeholder integer, then the legacy integer decides what follows.
        struct Case {
            int legacy;
            bool broken;
            // Each row gives the legacy integer and the flags expected after loading. For 1000
            // nothing follows, and the tangent counts as unbroken. For 1001 a 1 follows, which
            // marks it broken. For 1003 a null object and a 0 come after that, and the 0 clears
            // the corner flag. Where no corner value is written, corner() is expected to be true.
            bool corner;
        } cases[] = {{1000, false, true}, {1001, true, true}, {1003, true, false}};
        for (const Case& c : cases) {
            Record rec(Knot::descriptor(), [&](QOROStream& o) {
                o << 7;
                o.store(Vector2(0, 0));
                o.store(Vector2(-1, 0));
                o.store(Vector2(0, 1));  // not aligned with the in-handle
                o << c.legacy;
                o << static_cast<const QORObject*>(nullptr);
                BeadData data;
                o << static_cast<const QORObject*>(&data);
                // These tests are cumulative, as a higher number adds to what lower ones write.
                // The order of the writes is the layout the loader has to follow.
                if (c.legacy > 1000) o << 1;
                if (c.legacy > 1001) o << static_cast<const QORObject*>(nullptr);
                if (c.legacy > 1002) o << 0;
            });
            // The 19 is the version the bytes are written under, which makes the loader take its
            // path for the older layout.
            auto back = roundtrip::read_object<Knot>(roundtrip::write_object(binary, &rec, 19));
            ASSERT_NE(back.object, nullptr) << c.legacy;
            EXPECT_EQ(back.error, 0) << c.legacy;
            EXPECT_EQ(back.object->tangent_broken(), c.broken) << c.legacy;
            EXPECT_EQ(back.object->corner(), c.corner) << c.legacy;
            EXPECT_EQ(back.object->squidge(), nullptr);
        }
        // Beads outside [0, 1] are clamped with a report.
        for (double t : {-0.25, 1.5}) {
            Record rec(Bead::descriptor(), [&](QOROStream& o) {
                o << static_cast<const QORObject*>(nullptr);
                o << t;
            });
            StderrCapture err;
            auto back = roundtrip::read_object<Bead>(roundtrip::write_object(binary, &rec, 55));
            // The text is fetched before the ASSERT, which could leave the test and would
            // otherwise leave the capture open.
            const std::string text = err.text();
            ASSERT_NE(back.object, nullptr);
            // -0.25 becomes 0.0 and 1.5 becomes 1.0. The object still loads, and the report quotes
            // the value found in the stream.
            EXPECT_EQ(back.object->t(), t < 0 ? 0.0 : 1.0);
            EXPECT_NE(text.find(t < 0 ? "Parameter < 0.0 in Bead load function - CHANGED TO 0.0\n"
                                      : "Parameter > 1.0 in Bead load function - CHANGED TO 1.0\n"),
                      std::string::npos);
            EXPECT_NE(text.find(t < 0 ? "Parameter was -0.25\n" : "Parameter was 1.5\n"), std::string::npos);
        }
    }
}

TEST(CurveStreams, DamagedCurvesFailCleanly) {
    std::unique_ptr<Squidge> s(wave());
    s->head()->add_bead_at(0.5);
    Knot lone(Vector2(1, 1));
    struct Case {
        const char* what;
        // The body writes only the content of the record; Record supplies the Squidge descriptor
        // around it. Two of the bodies capture lone and s by reference, so those must be declared
        // before the table and outlive it.
        std::function<void(QOROStream&)> body;
    } cases[] = {
        {"negative knot count", [](QOROStream& o) { o << -2 << 0; }},
        {"more knots than stored", [](QOROStream& o) { o << 3 << 0; }},
        {"one knot twice", [&](QOROStream& o) {
             o << 2 << 0;
             // The same object is stored twice, so the count of 2 matches the entries but only one
             // distinct knot exists. Linking it in twice would spoil the chain, and the load must
             // fail.
             o << static_cast<const QORObject*>(&lone);
             o << static_cast<const QORObject*>(&lone);
         }},
        {"a knot where the squidge was expected", [&](QOROStream& o) {
             o << 1 << 0;
             o << static_cast<const QORObject*>(s->head()->beads());  // a bead list in place of a knot
         }},
    };
    for (bool binary : {false, true}) {
        for (const Case& c : cases) {
            Record rec(Squidge::descriptor(), c.body);
            auto back = roundtrip::read_object<Squidge>(roundtrip::write_object(binary, &rec));
            EXPECT_NE(back.error, 0) << c.what;
            EXPECT_EQ(back.object, nullptr) << c.what;
        }
        // A bead that claims another knot of the curve.
        std::unique_ptr<Squidge> t(wave());
        // The bead names the head as its knot but sits in the list of the second knot. The loader
        // has to notice the mismatch and return no object.
        auto* stray = new Bead(0.5, t->head());
        nth(*t, 1)->set_beads(new BeadList);
        nth(*t, 1)->beads()->insert(stray);
        auto back = roundtrip::round_trip<Squidge>(binary, t.get());
        EXPECT_NE(back.error, 0);
        EXPECT_EQ(back.object, nullptr);
        // Cut short anywhere: an error or a whole curve, never a crash.
        const std::string bytes = roundtrip::write_object(binary, s.get());
        // Prefixes from empty up to two bytes short of the whole are tried. A cut may still leave
        // a loadable curve, and in that case the error must be 0.
        for (size_t cut = 0; cut + 1 < bytes.size(); ++cut) {
            auto part = roundtrip::read_object<Squidge>(bytes.substr(0, cut));
            if (part.object != nullptr) {
                EXPECT_EQ(part.error, 0);
            }
        }
        // Knot and bead lists with bad counts.
        Record list(BeadList::descriptor(), [](QOROStream& o) { o << -1; });
        EXPECT_NE(roundtrip::read_object<BeadList>(roundtrip::write_object(binary, &list)).error, 0);
    }
}

// Alters one byte at a time, with the lowest bit, a higher bit or all eight bits flipped. A
// refused load is fine; an accepted one must have sound back pointers and bead parameters within
// [0, 1], since the walking code relies on both.
TEST(CurveStreams, FlippedBytesNeverCrash) {
    std::unique_ptr<Squidge> s(wave());
    s->set_closed();
    s->head()->add_bead_at(0.25);
    nth(*s, 2)->add_bead_at(0.5);
    for (bool binary : {false, true}) {
        const std::string bytes = roundtrip::write_object(binary, s.get());
        for (size_t i = 0; i < bytes.size(); ++i) {
            for (unsigned char mask : {0x01, 0x10, 0xff}) {
                // A fresh copy for each mask keeps the damage to a single byte.
                std::string bad = bytes;
                bad[i] = static_cast<char>(bad[i] ^ mask);
                auto back = roundtrip::read_object<Squidge>(bad);
                if (back.object == nullptr) continue;
                // Whatever was accepted is a curve that can be walked and measured.
                const int n = back.object->knot_count();
                EXPECT_GE(n, 0);
                // The result is not compared; the call is there to make the curve visit its own
                // data.
                back.object->bounding_box();
                for (Knot* k = back.object->head(); k != nullptr; k = k->next()) {
                    EXPECT_EQ(k->squidge(), back.object.get());
                    if (k->beads() != nullptr) {
                        for (Bead* b = k->beads()->head(); b != nullptr; b = b->next()) {
                            EXPECT_EQ(b->knot(), k);
                            EXPECT_GE(b->t(), 0.0);
                            EXPECT_LE(b->t(), 1.0);
                        }
                    }
                    // Altered bytes may turn the closed curve into an open one, so the loop has to
                    // end both at null and on the return to the head.
                    if (k->next() == back.object->head()) break;
                }
            }
        }
    }
}

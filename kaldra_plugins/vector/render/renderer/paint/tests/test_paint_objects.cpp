/*
 * Checks fills, strokes, stroke beads and their delegates, both in memory and through streams. The
 * layout tests write a stored record by hand at a chosen class version, read it back in text and
 * binary form, and compare the fields with what that version should give. The other tests build
 * curves in a CurveSet and put paint on them, since fills and beads take their geometry from
 * curves they only point to. Ownership matters throughout: strokes take the beads they accept, and
 * a paint and its delegate delete each other.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "CapturedStderr.h"
#include "Fill.h"
#include "PaintTestSupport.h"
#include "Stroke.h"

namespace {

using namespace painttest;
using roundtrip::Record;

constexpr double kPi = 3.14159265358979323846;

// The least a concrete PaintOb needs, so the tests see the base class's own rules. set_inherited
// writes the inherited mask directly, which lets a test start from that state without a merge
// first.
class TestPaint : public PaintOb {
public:
    TestPaint() = default;
    // The base must be named here: a hand-written copy constructor that left it out would
    // default-construct PaintOb, and the copy tests would then see a new object.
    TestPaint(const TestPaint& o) : PaintOb(o) {}
    int paint_type() const override { return 9; }
    QORRectangle bounds() override { return QORRectangle(); }
    PaintOb* clone() const override { return new TestPaint(*this); }
    void set_inherited(unsigned m) { inherited_ = m; }
};

// Counts its own destructions through a pointer, so the counter must outlive it. A clone shares
// the counter but starts without a paint.
class TestDelegate : public PaintObDelegate {
public:
    explicit TestDelegate(int* deleted, PaintOb* p = nullptr) : PaintObDelegate(p), deleted_(deleted) {}
    ~TestDelegate() override { ++*deleted_; }
    PaintObDelegate* clone() const override { return new TestDelegate(deleted_); }

private:
    int* deleted_;
};

// Counts destructions of the paint side. The clone it inherits makes a plain TestPaint, so copies
// of it are not counted.
struct DeletedPaint : TestPaint {
    explicit DeletedPaint(int* deleted) : deleted_(deleted) {}
    ~DeletedPaint() override { ++*deleted_; }
    int* deleted_;
};

TEST(PaintObs, FlagsOfNewCopiedAndMergedObjects) {
    TestPaint p;
    EXPECT_EQ(p.flags(), 0x9u);
    EXPECT_EQ(p.changed(), 0x9u);
    EXPECT_EQ(p.label(), 0);
    p.set_label(7);
    // select and notify_changed put state on the source that a copy should not repeat. The changed
    // bits are cleared just before copying, so the 0x1E expected in the copy comes from the
    // copying itself.
    p.select();
    p.notify_changed();
    p.clear_changed();
    TestPaint c(p);
    EXPECT_FALSE(c.is_selected());
    EXPECT_EQ(c.flags() & 0x2u, 0u);
    EXPECT_EQ(c.flags() & 0x8u, 0x8u);
    EXPECT_EQ(c.label(), 7);
    EXPECT_EQ(c.changed(), 0x2u | 0x4u | 0x8u | 0x10u);

    // Bits this object inherited are not taken from the other.
    TestPaint other;
    // The closed flag is bit 0x80, and the changed mask below names the same bit, so one bit can
    // be followed through both merges.
    other.set_flag(paint_flags::kClosed, true);
    other.set_changed_mask(0x80);
    TestPaint mine;
    mine.set_inherited(0x80);
    mine.add(&other, false);
    EXPECT_EQ(mine.flags() & 0x80u, 0u);
    // With nothing inherited beforehand the closed bit is taken over, and passing true also
    // records it in the inherited mask.
    TestPaint open;
    open.add(&other, true);
    EXPECT_EQ(open.flags() & 0x80u, 0x80u);
    EXPECT_EQ(open.inherited(), 0x80u);
}

// The counters run on through both blocks, so each expected number is a running total: two
// delegates and one paint after the first block, three and two after the second.
TEST(PaintObs, DelegateBindingDeletesEachSideOnce) {
    int delegates = 0, paints = 0;
    {
        auto* p = new DeletedPaint(&paints);
        // Giving the paint to the constructor binds both directions at once, so no set_delegate
        // call is needed.
        auto* d1 = new TestDelegate(&delegates, p);
        EXPECT_EQ(p->delegate(), d1);
        EXPECT_EQ(d1->get_paint(), p);
        p->set_delegate(new TestDelegate(&delegates));
        EXPECT_EQ(delegates, 1);  // the old delegate went
        delete p;
        EXPECT_EQ(delegates, 2);
        EXPECT_EQ(paints, 1);
    }
    {
        auto* p = new DeletedPaint(&paints);
        auto* d = new TestDelegate(&delegates, p);
        // Deleting from the delegate's side takes the paint with it, so p must not be deleted as
        // well.
        delete d;
        EXPECT_EQ(paints, 2);
        EXPECT_EQ(delegates, 3);
    }
    // Selection goes through the delegate when there is one.
    TestPaint* q = new TestPaint;
    TestDelegate holder(&delegates, q);
    PaintOb::select_paint(q);
    EXPECT_TRUE(PaintOb::paint_is_selected(q));
    EXPECT_TRUE(holder.is_selected());
    // TestDelegate::clone leaves the new delegate without a paint, so copy_with_paint has to copy
    // the paint too and bind the pair to each other. The unique_ptr then frees both.
    std::unique_ptr<PaintObDelegate> copy(holder.copy_with_paint());
    ASSERT_NE(copy->get_paint(), nullptr);
    EXPECT_NE(copy->get_paint(), q);
    EXPECT_EQ(copy->get_paint()->delegate(), copy.get());
}

TEST(Fills, NewCopiedAndInterpolated) {
    CurveSet cs;
    SetSquidge* c = cs.add({{0, 0}, {4, 0}, {4, 4}}, true);
    // The fill takes an array of curve pointers and its length; the address of a single pointer
    // serves as an array of one.
    Fill f(1, &c, ColourValue(0.5, 0.25, 1.0), OpacityValue(0.5));
    EXPECT_FALSE(f.winding());
    EXPECT_EQ(f.changed(), 0u);
    EXPECT_TRUE(f.is_valid());
    EXPECT_EQ(f.bounds().max_x(), 4.0);

    // Copying a fill brings the curve ids but not the curve pointers, so the copy is not valid
    // until share_curves or resolve gives it curves again.
    Fill copy(f);
    EXPECT_EQ(copy.curve_count(), 0);
    EXPECT_EQ(copy.id_count(), 1);
    // is_valid reports a bad fill on standard output, so the output is captured around the call to
    // compare the exact text.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(copy.is_valid());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Bad fill found.\n");
    copy.share_curves(f);
    EXPECT_TRUE(copy.is_valid());

    Fill same(f);
    same.interpolate(&f, 1.0, false, false);
    EXPECT_DOUBLE_EQ(same.colour().green, 0.25);
    EXPECT_DOUBLE_EQ(same.opacity().opacity, 0.5);
    // The weight is the share this fill keeps, and a null other counts as zeros: at weight 0 the
    // blue of 1.0 becomes 0.0 and the opacity of 0.5 becomes 0.0.
    same.interpolate(nullptr, 0.0, false, false);
    EXPECT_DOUBLE_EQ(same.colour().blue, 0.0);
    EXPECT_DOUBLE_EQ(same.opacity().opacity, 0.0);
    Fill hsv(f);
    // Both ends hold the same colour, so the blend must give red 0.5 again whatever path it takes.
    // The wider tolerance leaves room for rounding on this path.
    hsv.interpolate(&f, 0.5, false, true);
    EXPECT_NEAR(hsv.colour().red, 0.5, 1e-6);
}

TEST(Fills, ResolveKeepsTheCurvesFound) {
    CurveSet cs;
    SetSquidge* a = cs.add({{0, 0}, {1, 0}, {1, 1}}, true);
    SetSquidge* b = cs.add({{5, 5}, {6, 5}, {6, 6}}, true);
    // Ids have to be in place before the copy below, which has nothing but ids to find its curves
    // by.
    cs.register_ids();
    SetSquidge* both[2] = {a, b};
    Fill f(2, both, ColourValue(), OpacityValue(1.0));
    // Only the second curve is still in the set.
    cs.set->unregister_ids(cs.table);
    cs.table.add_squidge(b->get_id(), cs.set->get_id(), b);
    Fill copy(f);
    // One curve found is enough for success. The id of the missing curve is dropped with it, so
    // two ids become one and b moves to index 0.
    EXPECT_TRUE(copy.resolve(cs.set, &cs.table));
    ASSERT_EQ(copy.curve_count(), 1);
    EXPECT_EQ(copy.curve(0), b);
    EXPECT_EQ(copy.id_count(), 1);
    EXPECT_EQ(copy.curve_id(0), b->get_id());
    // With no curve left to find, resolve returns false.
    cs.table.remove_squidge(b->get_id(), cs.set->get_id());
    EXPECT_FALSE(copy.resolve(cs.set, &cs.table));
}

// Each row is one stored layout. The fields after colour and opacity vary: a winding rule, a
// format number of the fill's own, or neither, then the curves, and from version 125 a list of
// ids.
TEST(Fills, StoredLayoutsOfEveryVersion) {
    struct Case {
        const char* what;
        int version;
        int rule;        // -1: none stored
        int own_format;  // -1: none stored
        bool ids_stored;
        bool winding;
        const char* report;
    } cases[] = {
        {"own format 0", 0, -1, 0, false, false, ""},
        {"own format 3, reported", 0, -1, 3, false, false, "Unknown version number for Fill.\n"},
        {"version 2", 2, -1, -1, false, false, ""},
        {"version 40 with the rule", 40, 1, -1, false, true, ""},
        {"version 124", 124, -1, -1, false, false, ""},
        {"version 125", 125, -1, -1, true, false, ""},
    };
    for (const Case& c : cases) {
        for (bool binary : {false, true}) {
            Record stored(Fill::descriptor(), [&](QOROStream& o) {
                // Label 3, flags 0x9 and changed bits 0x5, the values looked for again after
                // reading.
                paint_part(o, 3, 0x9, 0x5);
                ColourValue colour(0.5, 0, 0);
                OpacityValue opacity(0.25);
                o.store(colour);
                o.store(opacity);
                if (c.rule >= 0) o << c.rule;
                if (c.own_format >= 0) o << c.own_format;
                // One curve, stored as a null reference. The fill still keeps an id for it, which
                // is why id_count is 1 in every row.
                o << 1 << static_cast<const QORObject*>(nullptr);
                if (c.ids_stored) o << 1 << 42L;
            });
            // Declared outside the lambda so that the object read survives the capture of standard
            // error.
            roundtrip::ReadBack<Fill> back;
            const std::string err = stderr_of([&] { back = read_after<Fill>(binary, c.version, {}, stored); });
            ASSERT_TRUE(back.object) << c.what;
            EXPECT_EQ(back.error, 0) << c.what;
            // Searching for an empty string succeeds at once, so this line proves something only
            // for rows with a report; the next check covers the silent rows.
            EXPECT_NE(err.find(c.report), std::string::npos) << c.what << err;
            if (*c.report == 0) {
                EXPECT_EQ(err, "") << c.what;
            }
            EXPECT_EQ(back.object->label(), 3) << c.what;
            EXPECT_EQ(back.object->winding(), c.winding) << c.what;
            EXPECT_EQ(back.object->changed(), 0x5u) << c.what;  // as stored, at every version
            EXPECT_DOUBLE_EQ(back.object->opacity().opacity, 0.25) << c.what;
            ASSERT_EQ(back.object->id_count(), 1) << c.what;
            // Before version 125 the id has to come from the curve, and a null curve gives 0; from
            // 125 the stored 42 is used.
            EXPECT_EQ(back.object->curve_id(0), c.ids_stored ? 42 : 0) << c.what;
        }
    }
}

TEST(Fills, CurvesAndIdsRoundTripAndDamagedCountsAreRefused) {
    CurveSet cs;
    SetSquidge* c = cs.add({{0, 0}, {4, 0}, {4, 4}}, true);
    c->set_id(17);
    for (bool binary : {false, true}) {
        Fill f(1, &c, ColourValue(0.5, 0.25, 1.0), OpacityValue(0.5));
        for (int version : {124, 125}) {
            // The curve set goes into the stream ahead of the fill, so the fill's curve reference
            // has something to point at.
            auto back = read_after<Fill>(binary, version, {cs.set}, f);
            ASSERT_TRUE(back.object) << version << " " << back.error;
            EXPECT_EQ(back.error, 0);
            ASSERT_EQ(back.object->curve_count(), 1);
            EXPECT_EQ(back.object->id_count(), 1);
            EXPECT_EQ(back.object->curve_id(0), 17) << "ids from the curves or stored, the same";
        }
        // Set and fill are written as one list, with the fill at index 1. Writing the list that
        // was read must give the same bytes, which also catches fields that no accessor here
        // compares.
        const std::string bytes = write_together(binary, {cs.set, &f});
        auto back = roundtrip::read_object<QORLinkedList>(bytes);
        ASSERT_TRUE(back.object);
        EXPECT_EQ(back.error, 0);
        ASSERT_TRUE(dynamic_cast<Fill*>(back.object->at(1)));
        EXPECT_EQ(roundtrip::write_object(binary, back.object.get()), bytes) << binary;
    }
    // Each tail replaces what follows the opacity. A case aimed at the id count writes a curve
    // count of 0 first, so that reading gets as far as the ids.
    struct Damage {
        const char* what;
        std::function<void(QOROStream&)> tail;
    } damages[] = {
        {"negative curve count", [](QOROStream& o) { o << -2; }},
        {"curve count beyond the stream", [](QOROStream& o) { o << 1000000; }},
        {"negative id count", [](QOROStream& o) { o << 0 << -1; }},
        {"id count beyond the stream", [](QOROStream& o) { o << 0 << 2000000000 << 5L; }},
        {"a curve of another class", [](QOROStream& o) {
             ColourValue v;
             o << 1 << static_cast<const QORObject*>(&v);
         }},
    };
    for (const Damage& d : damages) {
        Record stored(Fill::descriptor(), [&](QOROStream& o) {
            paint_part(o, 0, 0x9, 0);
            ColourValue colour;
            OpacityValue opacity;
            o.store(colour);
            o.store(opacity);
            d.tail(o);
        });
        for (bool binary : {false, true}) {
            // Only the error is checked: a refused stream need not give a null object for this
            // test to pass.
            auto back = read_after<Fill>(binary, 125, {}, stored);
            EXPECT_NE(back.error, 0) << d.what;
        }
    }
}

TEST(PaintObs, SelectedAndModifiedAreNotStored) {
    CurveSet cs;
    SetSquidge* c = cs.add({{0, 0}, {4, 0}, {4, 4}}, true);
    Fill f(1, &c, ColourValue(), OpacityValue(1.0));
    f.select();
    f.notify_changed();
    // Bits 0x2 and 0x4 are the selected and modified state. Together with 0x1 they make 0x7 here,
    // while the object read back has only 0x1 and 0x8.
    EXPECT_EQ(f.flags() & 0x7u, 0x7u);
    auto back = read_after<Fill>(false, -1, {cs.set}, f);
    ASSERT_TRUE(back.object);
    EXPECT_EQ(back.object->flags(), 0x9u);
    EXPECT_EQ(back.object->owner(), nullptr);
}

// ---- stroke beads ----

TEST(StrokeBeads, NewBeadsAnglesAndMirroring) {
    StrokeBead b;
    EXPECT_EQ(b.stored_extent().left, 0.0);
    EXPECT_EQ(b.stored_extent().angle, 0.0);
    EXPECT_TRUE(b.colour_profile() == ColourLProfile(ColourValue(1, 1, 1)));
    EXPECT_TRUE(b.opacity_profile() == OpacityLProfile(OpacityValue(1.0)));
    EXPECT_EQ(b.flags() & bead_kinds::kKeys, 0);

    // Angles are kept in the range from -pi up to but not including pi. So 3pi/2 loses a full turn
    // to become -pi/2, -4.0 gains one to become about 2.283, and pi itself becomes -pi.
    struct Case {
        double in, stored;
    } angles[] = {{3 * kPi / 2, -kPi / 2}, {-4.0, 2 * kPi - 4.0}, {kPi, -kPi}, {0.5, 0.5}};
    for (const Case& c : angles) {
        b.set_angle(c.in);
        EXPECT_NEAR(b.angle(), c.stored, 1e-12) << c.in;
    }

    StrokeBead m;
    m.set_extent(Extent(-1, 2, 0.5, 0.0));
    m.set_angle(0.3);
    // Uneven breakpoints and unlike regions, so that a profile left unreversed could not compare
    // equal by symmetry.
    const double bp[3] = {0.0, 0.25, 1.0};
    const ColourRegion regions[2] = {ColourRegion(ColourValue(0, 0, 0), ColourValue(1, 0, 0)),
                                     ColourRegion(ColourValue(0, 1, 0), ColourValue(0, 1, 0))};
    const ColourLProfile p(2, bp, regions);
    m.set_colour_profile(p);
    // A negative scale mirrors the bead: the sides swap and change sign, as in Extent::reverse.
    // Left -1 and right 2 become left -2 and right 1, the left slope 0.5 becomes a right slope of
    // -0.5, and the angle 0.3 becomes -0.3.
    m.scale_widths(-1.0);
    const Extent& e = m.stored_extent();
    EXPECT_DOUBLE_EQ(e.left, -2.0);
    EXPECT_DOUBLE_EQ(e.right, 1.0);
    EXPECT_DOUBLE_EQ(e.left_slope, 0.0);
    EXPECT_DOUBLE_EQ(e.right_slope, -0.5);
    EXPECT_DOUBLE_EQ(e.angle, -0.3);
    ColourLProfile reversed = p;
    reversed.reverse();
    EXPECT_TRUE(m.colour_profile() == reversed);

    // blend with a weight of 1 keeps the values but takes the other's keys.
    StrokeBead o;
    o.set_left(-5.0);
    StrokeBead k(m);
    k.blend(&o, 1.0);
    EXPECT_DOUBLE_EQ(k.stored_extent().left, -2.0);
    EXPECT_NE(k.flags() & bead_kinds::kWidths, 0);
}

// Whichever way a stroke runs along its curve, a bead's normal is its
// direction of travel turned the same way, and the edges lie along it.
TEST(StrokeBeads, NormalsTurnWithTheDirectionOfTravel) {
    struct Case {
        bool forward;
        // The normal is the tangent (x, y) turned to (y, -x): (1, 0) gives (0, -1), and (-1, 0)
        // gives (0, 1).
        Vector2 tangent, normal;
    } cases[] = {{true, {1, 0}, {0, -1}}, {false, {-1, 0}, {0, 1}}};
    for (const Case& c : cases) {
        CurveSet curves;
        SetSquidge* curve = curves.add({{0, 0}, {10, 0}, {10, 10}}, false);
        Stroke s;
        // Halfway along the first span, from (0, 0) to (10, 0), so the bead sits at (5, 0) and the
        // expected edge points start from there.
        auto* b = new StrokeBead(bead_on(*curve, 0, 0.5));
        s.add_bead(b);
        s.set_flag(paint_flags::kForward, c.forward);
        b->set_left(-1.0);
        b->set_right(2.0);
        const Vector2 t = b->tangent(), n = b->normal();
        EXPECT_NEAR(t.x, c.tangent.x, 1e-12) << c.forward;
        EXPECT_NEAR(t.y, c.tangent.y, 1e-12) << c.forward;
        EXPECT_NEAR(n.x, c.normal.x, 1e-12) << c.forward;
        EXPECT_NEAR(n.y, c.normal.y, 1e-12) << c.forward;
        Vector2 first, second;
        // Each edge is the position plus its width times the normal. Going forward, left -1 gives
        // (5, 1) and right 2 gives (5, -2).
        b->edge_points(first, second);
        EXPECT_NEAR(first.x, 5.0 - c.normal.x, 1e-12) << c.forward;
        EXPECT_NEAR(first.y, -c.normal.y, 1e-12) << c.forward;
        EXPECT_NEAR(second.x, 5.0 + 2.0 * c.normal.x, 1e-12) << c.forward;
        EXPECT_NEAR(second.y, 2.0 * c.normal.y, 1e-12) << c.forward;
    }
    // Given the tangent, the edges are those of the normal to the bit, on a
    // bead turned off its normal where the curve runs at a slant, either way.
    for (const bool forward : {true, false}) {
        for (const double t : {0.3, 0.5, 0.85}) {
            CurveSet curves;
            SetSquidge* curve = curves.add({{0, 0}, {3, 7}, {11, 2}}, false);
            Stroke s;
            auto* b = new StrokeBead(bead_on(*curve, 0, t));
            s.add_bead(b);
            s.set_flag(paint_flags::kForward, forward);
            b->set_left(-1.5);
            b->set_right(2.25);
            b->set_angle(0.4);
            const Extent e = b->world_extent();
            const Vector2 d = b->cross_direction(), at = b->position();
            Vector2 first, second;
            // Compared exactly, not within a tolerance: this overload, handed the tangent, must do
            // the same arithmetic in the same order as position plus width times cross direction.
            b->edge_points(b->tangent(), first, second);
            EXPECT_EQ(first.x, at.x + e.left * d.x) << forward << " " << t;
            EXPECT_EQ(first.y, at.y + e.left * d.y) << forward << " " << t;
            EXPECT_EQ(second.x, at.x + e.right * d.x) << forward << " " << t;
            EXPECT_EQ(second.y, at.y + e.right * d.y) << forward << " " << t;
        }
    }
}

// A pen at a zero angle turns the normal by cosine 1 and that zero's own
// sine, without the calls: the cross direction and edge points come to the
// bits cos and sin give, either zero, a turn too small to show and real turns,
// on a level curve (a zero in the normal, where the sine's sign shows) and a slant.
TEST(StrokeBeads, PenTurnsAsCosAndSin) {
    // Equality treats 0.0 and -0.0 as the same, so the bit patterns are compared to catch a lost
    // sign.
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    const std::vector<Vector2> curves[] = {{{0, 0}, {10, 0}}, {{0, 0}, {3, 7}, {11, 2}}};
    for (const auto& points : curves) {
        for (const bool forward : {true, false}) {
            for (const double angle : {0.0, -0.0, 1e-300, 1e-4, 0.4, -2.0}) {
                CurveSet set;
                SetSquidge* curve = set.add(points, false);
                Stroke s;
                auto* b = new StrokeBead(bead_on(*curve, 0, 0.3));
                s.add_bead(b);
                s.set_flag(paint_flags::kForward, forward);
                b->set_left(-1.5);
                b->set_right(2.25);
                b->set_angle(angle);
                // The angle is read back from the bead, not taken from the loop, because set_angle
                // may wrap what it is given.
                const double a = b->world_extent().angle, c = std::cos(a), sn = std::sin(a);
                const Vector2 n = b->normal(), at = b->position();
                // The normal turned by the angle with the usual rotation. The order of the terms
                // matters, since the results must agree to the last bit.
                const Vector2 want(n.x * c - n.y * sn, n.x * sn + n.y * c);
                const Vector2 d = b->cross_direction();
                EXPECT_EQ(bits(d.x), bits(want.x)) << forward << " " << angle;
                EXPECT_EQ(bits(d.y), bits(want.y)) << forward << " " << angle;
                Vector2 first, second;
                b->edge_points(b->tangent(), first, second);
                EXPECT_EQ(bits(first.x), bits(at.x + -1.5 * want.x)) << forward << " " << angle;
                EXPECT_EQ(bits(first.y), bits(at.y + -1.5 * want.y)) << forward << " " << angle;
                EXPECT_EQ(bits(second.x), bits(at.x + 2.25 * want.x)) << forward << " " << angle;
                EXPECT_EQ(bits(second.y), bits(at.y + 2.25 * want.y)) << forward << " " << angle;
            }
        }
    }
}

// A bead stores only the parts its key flags call for, so each row says which parts are in the
// record and what flags, changed bits and left width reading must produce from them.
TEST(StrokeBeads, StoredLayoutsOfEveryVersion) {
    struct Case {
        const char* what;
        int version;
        int flags;
        bool changed_stored;
        bool extent_stored, colour_stored, opacity_stored;
        int flags_after, changed_after;
        double left;
    } cases[] = {
        {"colour key, current", 161, 2, true, false, true, false, 2, 5, 0.0},
        {"colour key, version 45", 45, 2, true, false, true, false, 2 | 512, 5 | 512, 0.0},
        {"angle key carries the extent from 41", 45, 16, true, true, false, false, 16 | 512, 5 | 512, -1.5},
        {"version 40: changed not stored", 40, 1, false, true, false, false, 1 | 512, 87 | 512, -1.5},
        {"version 0: all stored without 256, angle key added", 0, 1, false, true, true, true, 17 | 512,
         87 | 512, -1.5},
    };
    for (const Case& c : cases) {
        for (bool binary : {false, true}) {
            Record stored(StrokeBead::descriptor(), [&](QOROStream& o) {
                o << static_cast<const QORObject*>(nullptr) << c.flags;
                if (c.changed_stored) o << 5;
                // From version 1 a long follows the flags and changed bits; version 0 has neither
                // it nor the changed bits.
                if (c.version >= 1) o << 9L;
                Extent e(-1.5, 1.5);
                if (c.extent_stored) o.store(e);
                ColourLProfile colour(ColourValue(0.5, 0.5, 0.5));
                if (c.colour_stored) o.store(colour);
                OpacityLProfile opacity(OpacityValue(0.5));
                if (c.opacity_stored) o.store(opacity);
                for (int i = 0; i < 3; ++i) o << static_cast<const QORObject*>(nullptr);
            });
            auto back = read_after<StrokeBead>(binary, c.version, {}, stored);
            ASSERT_TRUE(back.object) << c.what;
            EXPECT_EQ(back.error, 0) << c.what;
            EXPECT_EQ(back.object->flags(), c.flags_after) << c.what;
            EXPECT_EQ(back.object->changed(), c.changed_after) << c.what;
            EXPECT_EQ(back.object->stored_extent().left, c.left) << c.what;
            // A part that was not stored gets a default: red 0.0 here, unlike the white of a newly
            // built bead, and full opacity.
            EXPECT_DOUBLE_EQ(back.object->colour_profile().region(0).start.red, c.colour_stored ? 0.5 : 0.0)
                << c.what;
            EXPECT_DOUBLE_EQ(back.object->opacity_profile().region(0).start.opacity, c.opacity_stored ? 0.5 : 1.0)
                << c.what;
        }
    }
}

// ---- strokes ----

TEST(Strokes, NewStrokeAndValidity) {
    Stroke s;
    EXPECT_EQ(s.flags(), 0x130Bu);
    EXPECT_EQ(s.changed(), 0u);
    EXPECT_EQ(s.corner(), Stroke::kRoundCorner);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(s.is_valid());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Bad stroke found.\n");
}

TEST(Strokes, SecondBeadOnAClosedCurveTakesTheShorterWay) {
    struct Case {
        // The first bead is at knot 0 of four. Knot 1 is one step forward against three back, knot
        // 3 is one step back, and knot 2 is two steps either way, where forward wins.
        int knot;
        bool forward;
    } cases[] = {{1, true}, {3, false}, {2, true}};
    for (const Case& c : cases) {
        CurveSet cs;
        SetSquidge* sq = cs.add({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true);
        Stroke s;
        ASSERT_TRUE(s.add_bead(new StrokeBead(bead_on(*sq, 0, 0.0))));
        // Set to the wrong direction on purpose, so the test passes only if adding the second bead
        // decides it.
        s.set_flag(paint_flags::kForward, !c.forward);
        ASSERT_TRUE(s.add_bead(new StrokeBead(bead_on(*sq, c.knot, 0.0))));
        EXPECT_EQ(s.forward(), c.forward) << c.knot;
        EXPECT_EQ(s.bead_count(), 2);
        // One bead per curve bead: the refused bead stays the caller's.
        StrokeBead twice(s.last_bead()->bead());
        EXPECT_FALSE(s.add_bead(&twice));
        EXPECT_EQ(twice.stroke(), nullptr);
    }
}

TEST(Strokes, BeadsBeyondTheEndsOfAnOpenStroke) {
    CurveSet cs;
    SetSquidge* sq = cs.add({{0, 0}, {4, 0}, {8, 0}, {12, 0}});
    Stroke s;
    auto* mid = new StrokeBead(bead_on(*sq, 1, 0.5));
    s.add_bead(mid);
    auto* after = new StrokeBead(bead_on(*sq, 2, 0.5));
    s.add_bead(after);
    ASSERT_TRUE(s.forward());
    auto* before = new StrokeBead(bead_on(*sq, 0, 0.5));
    auto* end = new StrokeBead(bead_on(*sq, 2, 0.9));
    // A bead beyond either end of the stroke extends it there instead of being refused, giving the
    // order before, mid, after, end.
    s.add_bead(before);
    s.add_bead(end);
    EXPECT_EQ(s.first_bead(), before);
    EXPECT_EQ(s.last_bead(), end);
    EXPECT_EQ(before->next(), mid);

    // Keys only at the middle bead: the others copy it.
    mid->set_left(-4.0);
    for (StrokeBead* b : {before, after, end}) EXPECT_DOUBLE_EQ(b->left(), -4.0);
    // Without any key the default width applies.
    Stroke bare;
    auto* lone = new StrokeBead(bead_on(*sq, 0, 0.2));
    bare.add_bead(lone);
    EXPECT_DOUBLE_EQ(lone->right(), 1.0);
    // Between two keys the widths are blended.
    end->set_left(-2.0);
    before->set_left(-4.0);
    EXPECT_LT(after->left(), -2.0);
    EXPECT_GT(after->left(), -4.0);
}

// A delegate that counts the beads its stroke lets go of.
class RemovalCounter : public PaintObDelegate {
public:
    RemovalCounter(PaintOb* p, int* removed) : PaintObDelegate(p), removed_(removed) {}
    PaintObDelegate* clone() const override { return new RemovalCounter(nullptr, removed_); }
    void bead_removed(StrokeBead*) override { ++*removed_; }

private:
    int* removed_;
};

// Only a damaged stream puts two beads of a stroke on one curve bead. Putting
// the beads in order along the curve, as a frame's paint is before drawing,
// drops each one that cannot take a place of its own and tells the delegate
// (a frame's table of beads), so that no bead is lost or left in a table
// after it is freed. Beads in order already are left for attaching to drop.
TEST(Strokes, ReorderingDropsBeadsThatShareACurveBead) {
    struct Case {
        const char* what;
        std::vector<int> on;  // curve bead of each stroke bead, in list order
        int kept;
    } cases[] = {
        {"a repeat out of order", {2, 0, 0}, 2},
        {"a repeat in the middle", {0, 2, 0, 1}, 3},
        {"two on one, in order", {1, 1}, 2},
    };
    for (const Case& c : cases) {
        CurveSet cs;
        SetSquidge* sq = cs.add({{0, 0}, {4, 0}, {8, 0}, {12, 0}});
        Bead* curve_beads[] = {bead_on(*sq, 0, 0.5), bead_on(*sq, 1, 0.5), bead_on(*sq, 2, 0.5)};
        auto* s = new Stroke;
        int removed = 0;
        // Not leaked: the counter binds itself to the stroke and is deleted with it.
        new RemovalCounter(s, &removed);
        // A null position appends, which builds the damaged order directly; add_bead would refuse
        // a second bead on the same curve bead.
        for (int i : c.on) s->insert_before(new StrokeBead(curve_beads[i]), nullptr);
        const std::string err = stderr_of([&] { s->fix_bead_order(); });
        EXPECT_EQ(s->bead_count(), c.kept) << c.what;
        EXPECT_EQ(removed, static_cast<int>(c.on.size()) - c.kept) << c.what;
        EXPECT_EQ(err.find("two beads on one curve bead") != std::string::npos, removed > 0) << c.what << err;
        const StrokeBead* prev = nullptr;
        // Walks the list forwards while checking the back links and the owner, so a bead unlinked
        // on one side only is noticed.
        for (StrokeBead* b = s->first_bead(); b != nullptr; b = b->next()) {
            EXPECT_EQ(b->prev(), prev) << c.what;
            EXPECT_EQ(b->stroke(), s) << c.what;
            prev = b;
        }
        EXPECT_EQ(s->last_bead(), prev) << c.what;
        delete s;
    }
}

TEST(Strokes, BoundsGrowByTheWidestEdge) {
    struct Case {
        int corner;
        double growth;
    } cases[] = {{Stroke::kRoundCorner, 3.0}, {Stroke::kMiter, 3.0 * std::sqrt(5.0)}};
    for (const Case& c : cases) {
        CurveSet cs;
        SetSquidge* sq = cs.add({{0, 0}, {4, 0}});
        Stroke s;
        auto* b = new StrokeBead(bead_on(*sq, 0, 0.5));
        s.add_bead(b);
        b->set_left(-3.0);
        b->set_right(1.0);
        s.set_field(paint_flags::kCornerShift, static_cast<unsigned>(c.corner));
        const QORRectangle r = s.bounds();
        EXPECT_NEAR(r.min_x(), -c.growth, 1e-9) << c.corner;
        EXPECT_NEAR(r.max_x(), 4.0 + c.growth, 1e-9) << c.corner;
    }
}

TEST(Strokes, StoredLayoutsOfEveryVersion) {
    struct Case {
        const char* what;
        int version;
        std::vector<int> tail;  // after the two bead references
        int own_format;         // -1: none
        unsigned start_cap, end_cap;
        bool closed;
        unsigned changed_bits;  // that must be in changed
        const char* report;
    } cases[] = {
        {"current", 46, {}, -1, 1, 2, false, 0, ""},
        {"version 43: end cap follows the start cap", 43, {}, -1, 1, 1, false, 0xCC00, ""},
        {"version 40", 40, {1, 3, 2, 0, 1, 1}, -1, 2, 2, true, 0xCC00, ""},
        {"version 1", 1, {1, 3, 1}, -1, 1, 1, true, 0xCC00, ""},
        {"own format 2", 0, {1, 3, 1}, 2, 1, 1, true, 0xCC00, ""},
        {"own format 7, reported", 0, {}, 7, 1, 1, false, 0xCC00, "Unknown version number for stroke.\n"},
    };
    for (const Case& c : cases) {
        for (bool binary : {false, true}) {
            Record stored(Stroke::descriptor(), [&](QOROStream& o) {
                // The flags hold start cap 1 at bit 10 and end cap 2 at bit 14. The caps differ so
                // that it shows whether the end cap was read from the flags or copied from the
                // start cap.
                paint_part(o, 0, 0x1 | (1u << 10) | (2u << 14), 0);
                if (c.own_format >= 0) o << c.own_format;
                // After an unknown format number nothing more is written, because the reader must
                // stop there and still return a stroke without an error.
                if (c.own_format != 7) o << static_cast<const QORObject*>(nullptr) << static_cast<const QORObject*>(nullptr);
                for (size_t i = 0; i < c.tail.size(); ++i) {
                    o << c.tail[i];
                    // Old layouts hold a spare int and double after the caps.
                    if (i == 2 && (c.version == 1 || c.own_format >= 0)) o << 0 << 0.5;
                }
                if (c.version == 1 || c.own_format == 2) o << 1;
            });
            roundtrip::ReadBack<Stroke> back;
            const std::string err = stderr_of([&] { back = read_after<Stroke>(binary, c.version, {}, stored); });
            ASSERT_TRUE(back.object) << c.what;
            EXPECT_EQ(back.error, 0) << c.what;
            if (*c.report) {
                EXPECT_NE(err.find(c.report), std::string::npos) << c.what << err;
            }
            EXPECT_EQ(back.object->field(paint_flags::kStartCapShift), c.start_cap) << c.what;
            EXPECT_EQ(back.object->field(paint_flags::kEndCapShift), c.end_cap) << c.what;
            EXPECT_EQ(back.object->closed(), c.closed) << c.what;
            // 0xCC00 covers both two-bit cap fields, bits 10 to 11 and 14 to 15, which are marked
            // changed for the older layouts. The mask of 0 in the current row asks for nothing.
            EXPECT_EQ(back.object->changed() & c.changed_bits, c.changed_bits) << c.what;
            // Only these layouts hold corner and direction as separate integers, so only they have
            // stored values to compare.
            if (c.version <= 40 && c.own_format != 7) {
                EXPECT_EQ(back.object->corner(), 3) << c.what;
                EXPECT_TRUE(back.object->forward()) << c.what;
            }
        }
    }
}

}  // namespace

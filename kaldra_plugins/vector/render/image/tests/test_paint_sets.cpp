/*
 * Tests paint orderings, paint sets and the cargo that ties paint to curves. Orderings are checked
 * through strings of letter labels, and sets through numbering, lookup, resolving and round trips
 * in both stream forms. The attachment tests build a stroke and a fill on one curve, then
 * transform, detach or delete parts in different orders and look at what is still linked. The last
 * tests feed in shared curve beads, banded profiles and damaged streams.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "CapturedStderr.h"
#include "Fill.h"
#include "PaintCargo.h"
#include "PaintSet.h"
#include "PaintTestSupport.h"
#include "PaintWatchers.h"
#include "SourceRead.h"
#include "Stroke.h"

namespace {

using namespace painttest;

// Paint objects named by letter, in a set that owns them.
struct Lettered {
    // The letters serve as labels and survive add_paint() because numbering is off. They are given
    // in the order of adding, so the last one ends up at the front.
    explicit Lettered(const std::string& letters, const std::string& selected = "") {
        set.set_owns_paint(true);
        for (char c : letters) {
            auto* s = new Stroke;
            s->set_label(c);
            if (selected.find(c) != std::string::npos) s->select();
            set.add_paint(s);
        }
    }
    // Front to back.
    std::string order() {
        std::string out;
        OrderingIterator it(set.ordering()->order());
        while (PaintOb* p = it.next()) out += static_cast<char>(p->label());
        return out;
    }
    PaintSet set;
};

// Counts into an integer of the test, so the result can be read without keeping hold of the
// watcher.
struct CountingWatcher : OrderingWatcher {
    explicit CountingWatcher(int* n) : n_(n) {}
    void order_changed(PaintOrdering*) override { ++*n_; }
    int* n_;
};

TEST(PaintOrderings, InsertAndMovesOfTheSelection) {
    // Insertion puts new paint at the front: added A..E read E..A from the front.
    struct Case {
        const char* what;
        const char* front_to_back;
        const char* selected;
        // A pointer to the method lets one loop run every kind of move.
        bool (PaintOrdering::*move)();
        const char* after;
    } cases[] = {
        {"to the front", "ABCD", "BD", &PaintOrdering::move_selected_to_front, "BDAC"},
        {"to the front, head selected too", "ABCD", "ABD", &PaintOrdering::move_selected_to_front, "BDAC"},
        {"to the back", "ABCD", "AC", &PaintOrdering::move_selected_to_back, "BDAC"},
        {"one step forward", "ABCDE", "CE", &PaintOrdering::move_selected_forward, "ACEBD"},
        {"one step back", "ABCDE", "AC", &PaintOrdering::move_selected_backward, "BDACE"},
        {"nothing selected", "ABC", "", &PaintOrdering::move_selected_to_front, "ABC"},
    };
    for (const Case& c : cases) {
        // The table reads front to back, but each paint added goes to the front, so the letters
        // are added in reverse.
        std::string added(c.front_to_back);
        std::reverse(added.begin(), added.end());
        Lettered l(added, c.selected);
        // Checks the setup first, so that a failure below is down to the move.
        ASSERT_EQ(l.order(), c.front_to_back) << c.what;
        int changes = 0;
        l.set.ordering()->add_watcher(new CountingWatcher(&changes));
        // The single steps gather the selection: in ABCDE with C and E selected, the two close up
        // one place ahead of where C was, giving ACEBD. Moving ABD of ABCD to the front gives
        // BDAC, with B and D going ahead of A.
        const bool moved = (l.set.ordering()->*c.move)();
        EXPECT_EQ(l.order(), c.after) << c.what;
        // A move reports true just when the order has changed.
        EXPECT_EQ(moved, std::string(c.front_to_back) != c.after) << c.what;
        // One notice for a whole move, however many paints it shifted, and none when nothing
        // moved.
        EXPECT_EQ(changes, moved ? 1 : 0) << c.what;
    }
}

TEST(PaintOrderings, CopiesTakeTheSetsPaintByLabel) {
    // Each entry copied must be the paint find_paint names in the target set:
    // the frontmost of a label, none for a label the set lacks.
    struct Case {
        const char* what;
        const char* source;  // front to back
        const char* target;  // added in this order; the last added is the front
        const char* after;   // labels, front to back
    } cases[] = {
        {"same labels, other order", "ABC", "ABC", "ABC"},
        {"labels the set lacks", "ABCD", "CA", "AC"},
        {"a label twice in the set", "ABC", "BAB", "AB"},
        {"a label twice in the source", "ABA", "AB", "ABA"},
        {"a set sharing no label", "AB", "CD", ""},
    };
    for (const Case& c : cases) {
        std::string added(c.source);
        std::reverse(added.begin(), added.end());
        Lettered source(added);
        Lettered target(c.target);
        PaintOrdering copy;
        // The copy follows the source's order, not the target's. With source ABC and target B, A,
        // B it takes A, then the front B, and leaves out C, which gives AB.
        copy.copy_from(*source.set.ordering(), &target.set);
        std::string labels;
        for (int i = 0; i < copy.count(); ++i) {
            labels += static_cast<char>(copy.at(i)->label());
            // Compares the objects themselves, since a label alone would not tell two paints of
            // the same label apart.
            EXPECT_EQ(copy.at(i), target.set.find_paint(copy.at(i)->label())) << c.what << " at " << i;
        }
        EXPECT_EQ(labels, c.after) << c.what;
    }
    // Without a set, or with one without an ordering, the same objects in order.
    struct Bare : BasePaintSet {
        // The least a concrete set needs; nothing here makes an ordering, so it stays null.
        BasePaintSet* clone() const override { return new Bare; }
        void add_paint(PaintOb*) override {}
        PaintOb* remove_paint(PaintOb*) override { return nullptr; }
    } bare;
    Lettered source("BA");
    // The casts give both entries one type, as the braced list requires.
    for (BasePaintSet* set : {static_cast<BasePaintSet*>(nullptr), static_cast<BasePaintSet*>(&bare)}) {
        PaintOrdering copy;
        copy.copy_from(*source.set.ordering(), set);
        // Stops the test here if the count is wrong, before the entries are looked up by index.
        ASSERT_EQ(copy.count(), 2);
        EXPECT_EQ(copy.at(0), source.set.ordering()->at(0));
        EXPECT_EQ(copy.at(1), source.set.ordering()->at(1));
    }
}

TEST(PaintSets, NumberingAndLookups) {
    PaintSet set;
    set.set_owns_paint(true);
    // With numbering on, the three strokes added below get labels 1, 2 and 3.
    set.set_numbering(1);
    set.set_stored_flag(true);
    for (int i = 0; i < 3; ++i) set.add_paint(new Stroke);
    EXPECT_EQ(set.find_paint(1)->label(), 1);
    // Label 3 was added last and so stands at the front.
    EXPECT_EQ(set.find_paint(3), set.ordering()->at(0));
    EXPECT_EQ(set.find_paint(4), nullptr);
    // Runs the same checks on the text form and the binary form.
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<PaintSet>(binary, &set);
        ASSERT_TRUE(back.object) << binary;
        EXPECT_EQ(back.error, 0);
        EXPECT_EQ(back.object->last_label(), 3);
        EXPECT_EQ(back.object->numbering(), 1);
        EXPECT_TRUE(back.object->stored_flag());
        ASSERT_EQ(back.object->ordering()->count(), 3);
        EXPECT_EQ(back.object->ordering()->at(2)->label(), 1);
        // The owner is not merely copied: it must be the set just read, not the one written.
        EXPECT_EQ(back.object->ordering()->at(0)->owner(), back.object.get());
        // The counter came back with the set, so the next paint continues at 4 and does not reuse
        // a label.
        back.object->add_paint(new Stroke);
        EXPECT_EQ(back.object->find_paint(4)->label(), 4);
    }
    // A copy shares the paint, in the same order, with its own ordering.
    PaintSet copy(set);
    EXPECT_NE(copy.ordering(), set.ordering());
    EXPECT_EQ(copy.ordering()->at(0), set.ordering()->at(0));
    PaintOb* removed = copy.remove_paint(copy.ordering()->at(0));
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->owner(), nullptr);
    // A second removal finds nothing, since the first took the paint out of this ordering.
    EXPECT_EQ(copy.remove_paint(removed), nullptr);
    // Removing from the copy leaves the original's ordering as it was.
    EXPECT_EQ(set.ordering()->count(), 3);
}

TEST(PaintSets, WithoutAnOrdering) {
    struct Bare : BasePaintSet {
        BasePaintSet* clone() const override { return new Bare; }
        void add_paint(PaintOb*) override {}
        PaintOb* remove_paint(PaintOb*) override { return nullptr; }
    } bare;
    // order_iterator() hands over ownership, so the result is held here and freed with the test.
    std::unique_ptr<PaintSetIterator> it;
    const std::string err = stderr_of([&] { it.reset(bare.order_iterator()); });
    EXPECT_NE(err.find("order iterator invoked on null order\n"), std::string::npos) << err;
    // The iterator made for a null ordering can still be asked, and ends at once.
    EXPECT_EQ(it->next(), nullptr);
    EXPECT_EQ(bare.find_paint(1), nullptr);
}

TEST(PaintSets, ResolveAllDropsPaintWithoutCurves) {
    CurveSet cs;
    SetSquidge* a = cs.add({{0, 0}, {1, 0}, {1, 1}}, true);
    // Gives the curve set the number that resolve_all() insists on.
    cs.register_ids();
    PaintSet set;
    set.set_owns_paint(true);
    // The fill names a real curve and so survives resolving, unlike the empty stroke added next.
    set.add_paint(new Fill(1, &a, ColourValue(), OpacityValue(1.0)));
    set.add_paint(new Stroke);
    // A frame set without a number changes nothing.
    SquidgeSet unnumbered;
    EXPECT_FALSE(set.resolve_all(&unnumbered, &cs.table));
    EXPECT_EQ(set.ordering()->count(), 2);
    EXPECT_TRUE(set.resolve_all(cs.set, &cs.table));
    ASSERT_EQ(set.ordering()->count(), 1);  // the stroke had no bead
    // Type 1 is a fill, so the right one of the two was kept.
    EXPECT_EQ(set.ordering()->at(0)->paint_type(), 1);
}

// A curve without a cargo list counts as 0, so the tests need not tell a missing list from an
// empty one.
int cargo_count(const SetSquidge* c) { return c->cargo_list() != nullptr ? c->cargo_list()->count() : 0; }

// A stroke with a bead on each of a curve's first two knots, and a fill on the same curve, both
// attached. The fill is added last, so it is at index 0 of the ordering and the stroke at index 1.
// The plain pointers own nothing: the paint belongs to the set.
struct AttachedStroke {
    AttachedStroke() {
        curve = cs.add({{0, 0}, {4, 0}, {8, 0}});
        stroke = new Stroke;
        first = new StrokeBead(bead_on(*curve, 0, 0.5));
        second = new StrokeBead(bead_on(*curve, 1, 0.5));
        stroke->add_bead(first);
        stroke->add_bead(second);
        // The sides differ in size as well as sign, so swapping them and scaling them give
        // different results.
        first->set_extent(Extent(-1, 2, 0, 0));
        set.set_owns_paint(true);
        set.add_paint(stroke);
        set.add_paint(new Fill(1, &curve, ColourValue(), OpacityValue(1.0)));
        set.attach();
    }
    // Detaches while curve and paint both still exist. The set is declared after the curves and is
    // therefore destroyed before them.
    ~AttachedStroke() { set.detach(); }
    CurveSet cs;
    SetSquidge* curve;
    Stroke* stroke;
    StrokeBead* first;
    StrokeBead* second;
    PaintSet set;
};

TEST(PaintAttachment, AttachingTwiceKeepsOneCargoEach) {
    AttachedStroke a;
    // The constructor has attached once already, so this is the second time.
    a.set.attach();
    EXPECT_EQ(cargo_count(a.curve), 2);  // the stroke's holder and the fill's
    auto* fill = dynamic_cast<Fill*>(a.set.ordering()->at(0));
    ASSERT_NE(fill, nullptr);
    // The fill's own list must agree with the curve: the first attachment's holder was replaced,
    // not added to.
    EXPECT_EQ(fill->holders()->count(), 1);
    auto* sb = dynamic_cast<SetBead*>(a.first->bead());
    ASSERT_NE(sb, nullptr);
    auto* cargo = dynamic_cast<StrokeBeadCargo*>(sb->cargo());
    ASSERT_NE(cargo, nullptr);
    EXPECT_EQ(cargo->stroke_bead(), a.first);
    // The object is a StrokeBeadCargo, yet it reports the base class's name.
    EXPECT_STREQ(cargo->class_name(), "BeadCargo");
    // Detaching must clear both ends: the curve's cargo, the bead's cargo and the fill's holder
    // list.
    a.set.detach();
    EXPECT_EQ(cargo_count(a.curve), 0);
    EXPECT_EQ(sb->cargo(), nullptr);
    EXPECT_EQ(fill->holders(), nullptr);
}

// The extents start at -1 and 2. Scaling by (2, 1) has determinant 2 and gives -2 and 4. A mirror
// has determinant -1, so the sides change places and become -2 and 1. A rotation has determinant 1
// and must leave both the extents and the set's touched mark alone.
TEST(PaintAttachment, AutoScaleFollowsTheTransformDeterminant) {
    struct Case {
        const char* what;
        Matrix33 m;
        double left, right;
        bool touched;
    } cases[] = {
        {"scale (2, 1)", Matrix33(2, 0, 0, 0, 1, 0, 0, 0, 1), -2, 4, true},
        {"mirror", Matrix33(-1, 0, 0, 0, 1, 0, 0, 0, 1), -2, 1, true},
        {"rotation", Matrix33(0, -1, 0, 1, 0, 0, 0, 0, 1), -1, 2, false},
    };
    for (const Case& c : cases) {
        AttachedStroke a;
        auto* sb = dynamic_cast<SetBead*>(a.first->bead());
        // The cargo is called directly, which tests its response without transforming the curve
        // itself.
        sb->cargo()->transformed(c.m);
        EXPECT_DOUBLE_EQ(a.first->left(), c.left) << c.what;
        EXPECT_DOUBLE_EQ(a.first->right(), c.right) << c.what;
        EXPECT_EQ(a.set.touched(), c.touched) << c.what;
    }
    AttachedStroke off;
    // Without this flag the same scaling must leave the extents as they were.
    off.stroke->clear_flag(paint_flags::kAutoScale);
    dynamic_cast<SetBead*>(off.first->bead())->cargo()->transformed(Matrix33(2, 0, 0, 0, 1, 0, 0, 0, 1));
    EXPECT_DOUBLE_EQ(off.first->left(), -1.0);
}

// Counts the calls, so the tests can tell a bead that has gone from a stroke that has run empty.
struct RecordingObserver : BeadCargoObserver {
    void bead_going(StrokeBead*) override { ++beads_gone; }
    void stroke_empty(Stroke*) override { ++strokes_emptied; }
    int beads_gone = 0;
    int strokes_emptied = 0;
};

TEST(PaintAttachment, DeletingCurveBeadsAndCurves) {
    RecordingObserver observer;
    // The observer is shared by all cargo, so the previous one is kept and put back at the end for
    // the tests that follow.
    BeadCargoObserver* old = set_bead_cargo_observer(&observer);
    {
        AttachedStroke a;
        Bead* b = a.first->bead();
        // The bead is taken off its knot's list before it is deleted, so the curve does not keep a
        // pointer to it.
        b->knot()->beads()->remove(b);
        delete b;
        // Deleting a curve bead takes the stroke bead on it along: the observer hears of it once,
        // the second bead moves up to be first, and the stroke is marked as modified.
        EXPECT_EQ(observer.beads_gone, 1);
        EXPECT_EQ(a.stroke->bead_count(), 1);
        EXPECT_EQ(a.stroke->first_bead(), a.second);
        EXPECT_NE(a.stroke->flags() & paint_flags::kModified, 0u);
        Bead* c = a.second->bead();
        c->knot()->beads()->remove(c);
        delete c;
        // With its last bead gone the stroke is reported empty and gives up its hold on the curve.
        EXPECT_EQ(observer.strokes_emptied, 1);
        EXPECT_EQ(a.stroke->curve_holder(), nullptr);
        EXPECT_EQ(cargo_count(a.curve), 1);  // the fill's is left
    }
    {
        // A curve that goes away leaves the fill without curves or holders.
        AttachedStroke a;
        auto* fill = dynamic_cast<Fill*>(a.set.ordering()->at(0));
        // The stroke is detached, removed and deleted before attaching again, so the fill alone is
        // tied to the curve when the curve goes.
        a.set.detach();
        a.set.ordering()->remove(a.stroke);
        delete a.stroke;
        a.set.attach();
        // Taken out of its set first, since the set would otherwise still list a deleted curve.
        a.cs.set->remove_squidge(a.curve);
        delete a.curve;
        // The curve is the fill's only one, so its curves and ids both drop to none.
        EXPECT_EQ(fill->curve_count(), 0);
        EXPECT_EQ(fill->id_count(), 0);
        EXPECT_EQ(fill->holders(), nullptr);
    }
    set_bead_cargo_observer(old);
}

TEST(PaintAttachment, DeletingAnAttachedStrokeReleasesItsCargo) {
    RecordingObserver observer;
    BeadCargoObserver* old = set_bead_cargo_observer(&observer);
    {
        AttachedStroke a;
        // The curve beads are looked up first, because the stroke beads that lead to them are
        // destroyed with the stroke.
        auto* first = dynamic_cast<SetBead*>(a.first->bead());
        auto* second = dynamic_cast<SetBead*>(a.second->bead());
        ASSERT_NE(first->cargo(), nullptr);
        ASSERT_NE(second->cargo(), nullptr);
        // Removed from the ordering before the delete, so the set does not walk over a deleted
        // stroke later.
        a.set.ordering()->remove(a.stroke);
        delete a.stroke;
        // The curve beads outlive the stroke and must not be left naming its cargo.
        EXPECT_EQ(first->cargo(), nullptr);
        EXPECT_EQ(second->cargo(), nullptr);
        EXPECT_EQ(cargo_count(a.curve), 1);  // the fill's is left
        EXPECT_EQ(observer.beads_gone, 0);   // the curve's beads stay
        // The curve goes after the stroke without touching what it held.
        a.set.detach();
        a.cs.set->remove_squidge(a.curve);
        delete a.curve;
    }
    set_bead_cargo_observer(old);
}

// A curve bead carries one cargo. A stroke with two beads on one curve bead
// comes only from a damaged stream: the second bead is dropped with a report.
// A bead of another stroke on that curve bead loses its cargo to the stroke
// attached last. Either way every bead is left naming live cargo or none, so
// attaching again, detaching and deleting touch nothing freed.
TEST(PaintAttachment, CurveBeadsHeldTwice) {
    struct Case {
        const char* what;
        // Selects whether the second stroke bead joins the first stroke or a stroke of its own.
        bool same_stroke;
    } cases[] = {{"two beads of one stroke", true}, {"beads of two strokes", false}};
    for (const Case& c : cases) {
        CurveSet cs;
        SetSquidge* curve = cs.add({{0, 0}, {4, 0}, {8, 0}});
        // The one curve bead that both stroke beads are built on.
        auto* shared = dynamic_cast<SetBead*>(bead_on(*curve, 0, 0.5));
        ASSERT_NE(shared, nullptr);
        PaintSet set;
        set.set_owns_paint(true);
        auto* first = new Stroke;
        auto* held = new StrokeBead(shared);
        first->add_bead(held);
        auto* repeat = new StrokeBead(shared);
        set.add_paint(first);
        // Stays the same as first when there is only one stroke, which the clean-up below relies
        // on.
        Stroke* second = first;
        if (c.same_stroke) {
            first->insert_after(repeat, held);  // add_bead would refuse it
        } else {
            second = new Stroke;
            second->add_bead(repeat);
            set.add_paint(second);  // in front of the first: attached before it
        }
        const std::string err = stderr_of([&] {
            // The first pass meets the doubly held bead, and the second has to work with what the
            // first left behind.
            set.attach();
            set.attach();
        });
        auto* cargo = dynamic_cast<StrokeBeadCargo*>(shared->cargo());
        ASSERT_NE(cargo, nullptr) << c.what;
        // The same bead wins in both cases, for different reasons: within one stroke it comes
        // first and the repeat is dropped, while of two strokes its own is attached last.
        EXPECT_EQ(cargo->stroke_bead(), held) << c.what;
        // Both directions must agree: the cargo names the stroke bead and the stroke bead names
        // the cargo.
        EXPECT_EQ(held->cargo(), cargo) << c.what;
        if (c.same_stroke) {
            EXPECT_EQ(first->bead_count(), 1) << c.what;
            EXPECT_NE(err.find("two beads on one curve bead"), std::string::npos) << err;
        } else {
            // The stroke that lost out keeps its bead but no cargo, and sharing between strokes is
            // not reported.
            EXPECT_EQ(repeat->cargo(), nullptr) << c.what;
            EXPECT_EQ(second->bead_count(), 1) << c.what;
            EXPECT_EQ(err, "") << c.what;
        }
        set.detach();
        EXPECT_EQ(shared->cargo(), nullptr) << c.what;
        set.attach();
        // Deleted while attached: each stroke takes back only its own cargo.
        set.ordering()->remove(first);
        delete first;
        // With a single stroke both names mean the same object, which must be deleted only once.
        if (second != first) {
            set.ordering()->remove(second);
            delete second;
        }
        EXPECT_EQ(shared->cargo(), nullptr) << c.what;
    }
}

// The same damage read from a stream: a stored drawing whose second stroke
// bead names the first one's curve bead draws its one good bead.
TEST(PaintAttachment, StoredStrokeWithBothBeadsOnOneCurveBead) {
    AttachedStroke a;
    // The cargo is taken off before the bead is pointed elsewhere, so none stays behind on the old
    // curve bead.
    a.set.detach();
    Bead* kept = a.first->bead();
    // Makes the damage: both stroke beads now name the same curve bead, and the set is written
    // that way.
    a.second->set_bead(kept);
    for (bool binary : {false, true}) {
        // Curves and paint go into one stream so that the paint's references to the curves can be
        // resolved on reading.
        const std::string bytes = write_together(binary, {a.cs.set, &a.set});
        auto back = roundtrip::read_object<QORLinkedList>(bytes);
        ASSERT_TRUE(back.object) << binary;
        ASSERT_EQ(back.error, 0) << binary;
        // The objects come back in the order written, the curve set at 0 and the paint set at 1.
        auto* set = dynamic_cast<PaintSet*>(back.object->at(1));
        ASSERT_NE(set, nullptr);
        auto* stroke = dynamic_cast<Stroke*>(set->ordering()->at(1));
        ASSERT_NE(stroke, nullptr);
        // Reading keeps both beads. The repeat is dropped only on attaching, which is why the
        // count falls to 1 further down.
        ASSERT_EQ(stroke->bead_count(), 2);
        const std::string err = stderr_of([&] {
            set->attach();
            set->attach();
        });
        EXPECT_NE(err.find("two beads on one curve bead"), std::string::npos) << err;
        EXPECT_EQ(stroke->bead_count(), 1) << binary;
        EXPECT_NE(stroke->first_bead()->cargo(), nullptr) << binary;
        // Takes the cargo off before the objects read are destroyed, so neither side is left tied
        // to the other.
        set->detach();
    }
}

TEST(PaintSets, WholeSetRoundTripsWithItsCurves) {
    AttachedStroke a;
    // Three different channel values, so the check on green below would notice channels that had
    // changed places.
    a.first->set_colour_profile(ColourLProfile(ColourValue(0.5, 0.25, 0.0)));
    a.set.set_name(QORString("drawing"));
    for (bool binary : {false, true}) {
        const std::string bytes = write_together(binary, {a.cs.set, &a.set});
        // Profiles and extents are embedded in their beads, their regions named.
        for (const char* name : {"PaintSet", "PaintOrdering", "Fill", "Stroke", "StrokeBead", "ColourRegion"})
            EXPECT_NE(bytes.find(name), std::string::npos) << name;
        auto back = roundtrip::read_object<QORLinkedList>(bytes);
        ASSERT_TRUE(back.object) << binary;
        ASSERT_EQ(back.error, 0) << binary;
        auto* set = dynamic_cast<PaintSet*>(back.object->at(1));
        ASSERT_NE(set, nullptr);
        EXPECT_STREQ(set->name().text(), "drawing");
        auto* stroke = dynamic_cast<Stroke*>(set->ordering()->at(1));
        ASSERT_NE(stroke, nullptr);
        ASSERT_EQ(stroke->bead_count(), 2);
        EXPECT_EQ(stroke->first_bead()->stroke(), stroke);
        // The links between beads are rebuilt in both directions on reading.
        EXPECT_EQ(stroke->last_bead()->prev(), stroke->first_bead());
        EXPECT_NE(stroke->curve(), nullptr);
        EXPECT_DOUBLE_EQ(stroke->first_bead()->colour_profile().region(0).start.green, 0.25);
        EXPECT_EQ(stroke->owner(), set);
        auto* fill = dynamic_cast<Fill*>(set->ordering()->at(0));
        ASSERT_NE(fill, nullptr);
        // Fill and stroke must share a single curve object, as they did before writing, not have a
        // copy each.
        EXPECT_EQ(fill->curve(0), stroke->curve());
        // Writing what was read gives the same bytes, so nothing was lost or altered, including
        // whatever the checks above do not look at.
        EXPECT_EQ(roundtrip::write_object(binary, back.object.get()), bytes) << binary;
    }
}

// Strokes of three beads with three-band profiles, whose regions a stream in
// memory builds in place: the back references after them (the third bead's to
// the second) must still find their objects, as they do read a byte at a time.
TEST(PaintSets, BandedStrokesReadFromMemoryAndByteByByte) {
    PaintSet set;
    set.set_owns_paint(true);
    // Four breakpoints bound the three bands of each profile.
    const double bp[4] = {0.0, 0.3, 0.7, 1.0};
    for (int s = 0; s < 2; ++s) {
        auto* stroke = new Stroke;
        for (int b = 0; b < 3; ++b) {
            auto* bead = new StrokeBead;
            stroke->insert_before(bead, nullptr);
            bead->set_id(b + 1);
            bead->set_extent(Extent(-1.0 - s, 1.0 + b, 0.01, -0.01));
            ColourRegion c[3];
            OpacityRegion o[3];
            for (int i = 0; i < 3; ++i) {
                // Red varies with the band, green with the bead and blue with the stroke, so a
                // reference resolved to the wrong region changes the bytes written back. The end
                // colour lies outside 0 to 1 on purpose: it must be stored unclamped.
                c[i] = ColourRegion(ColourValue(0.1 * i, 0.2 * b, 0.01 * s), ColourValue(0.1 * i + 0.05, -0.3, 40));
                o[i] = OpacityRegion(OpacityValue(0.5), OpacityValue(0.5 + 0.1 * i + 0.01 * b));
            }
            bead->set_colour_profile(ColourLProfile(3, bp, c));
            bead->set_opacity_profile(OpacityLProfile(3, bp, o));
        }
        set.add_paint(stroke);
    }
    const std::string bytes = roundtrip::write_object(true, &set);
    for (int block : {0, 1}) {
        const SourceRead<PaintSet> read = read_through<PaintSet>(bytes, block);
        ASSERT_EQ(read.error, 0) << block;
        const PaintSet* back = read.object.get();
        ASSERT_NE(back, nullptr) << block;
        ASSERT_EQ(back->ordering()->count(), 2) << block;
        for (int s = 0; s < 2; ++s) {
            auto* stroke = dynamic_cast<Stroke*>(back->ordering()->at(s));
            ASSERT_NE(stroke, nullptr) << block;
            ASSERT_EQ(stroke->bead_count(), 3) << block;
            // Two steps back from the last bead must reach the first, which shows that all three
            // are linked.
            EXPECT_EQ(stroke->last_bead()->prev()->prev(), stroke->first_bead()) << block;
            EXPECT_EQ(stroke->last_bead()->opacity_profile().count(), 3) << block;
        }
        // The strongest check here: both ways of reading must give back a set that writes the
        // original bytes.
        EXPECT_EQ(roundtrip::write_object(true, back), bytes) << block;
    }
}

TEST(PaintSets, DamagedOrderingsAreRefused) {
    // An object that can be streamed but is not paint.
    ColourValue stray(0.5, 0.5, 0.5);
    struct Case {
        const char* what;
        // Writes the inside of the list record: a number saying whether the list owns its entries,
        // then the count, then the entries.
        std::function<void(QOROStream&)> body;
    } cases[] = {
        {"an ordering holding no paint", [&](QOROStream& o) {
             o << 1 << 1 << static_cast<const QORObject*>(&stray);
         }},
        {"a negative count", [](QOROStream& o) { o << 1 << -3; }},
        {"a count beyond the stream", [](QOROStream& o) { o << 1 << 1000000; }},
    };
    for (const Case& c : cases) {
        for (bool binary : {false, true}) {
            // Builds the two nested records by hand, since an ordering written in the normal way
            // could not hold such contents.
            Record ordering(PaintOrdering::descriptor(), [&](QOROStream& o) {
                Record list(QORLinkedList::descriptor(), c.body);
                o.store(list);
            });
            auto back = roundtrip::read_object<PaintOrdering>(roundtrip::write_object(binary, &ordering));
            // The error is what counts. An object may still come back, but then it must be empty.
            EXPECT_NE(back.error, 0) << c.what;
            if (back.object) {
                EXPECT_EQ(back.object->count(), 0) << c.what;
            }
        }
    }
    // Paint read in a list that says it does not own it is kept by the ordering.
    Stroke s;
    Record unowned(PaintOrdering::descriptor(), [&](QOROStream& o) {
        // The leading 0 says that the list does not own its single entry.
        Record list(QORLinkedList::descriptor(), [&](QOROStream& l) { l << 0 << 1 << static_cast<const QORObject*>(&s); });
        o.store(list);
    });
    auto back = roundtrip::read_object<PaintOrdering>(roundtrip::write_object(true, &unowned));
    ASSERT_TRUE(back.object);
    EXPECT_EQ(back.error, 0);
    // Whatever the stream said, the ordering read owns its paint, as nothing else would delete it.
    EXPECT_TRUE(back.object->order().owns());
}

}  // namespace

/*
 * Tests a SquidgeSet as a whole: comparing, copying, merging, watching, rebuilding the selection,
 * and above all writing and reading. Round trips compare the read set with the written one and
 * then write it again, where equal bytes show that nothing was lost. Damage tests either build a
 * faulty body with a Record or break a live set in memory, and expect a nonzero error from the
 * reader. A live set broken this way is mended before it is destroyed, because it still has to
 * free its curves and groups.
 */
#include "SetTestSupport.h"

using namespace settest;

namespace {

// Records what a set tells its watchers.
class Watcher : public SquidgeSetWatcher {
public:
    // The log belongs to the test and must outlive the set, which still reports set_deleting while
    // it is being destroyed.
    explicit Watcher(std::vector<std::string>* log) : log_(log) {}
    void curve_added(SetSquidge*) override { log_->push_back("added"); }
    void curve_removed(SetSquidge*) override { log_->push_back("removed"); }
    void set_changed() override { log_->push_back("changed"); }
    void set_deleting() override { log_->push_back("deleting"); }

private:
    std::vector<std::string>* log_;
};

// The caller owns the result. The first curve has three knots and a bead at 0.5 on its head, the
// second has four knots; tests rely on these positions.
SquidgeSet* two_curve_set() {
    auto* set = new SquidgeSet;
    SetSquidge* a = line(3);
    a->head()->add_bead_at(0.5);
    set->add_squidge(a);
    set->add_squidge(make_curve({{0, 0}, {2, 2}, {4, 0}, {2, -2}}, true));
    return set;
}

// Counts from 0 in the order the curves were added. The cast is unchecked, so the index must be
// that of a curve in the set.
SetSquidge* curve_of(const SquidgeSet& set, int i) { return static_cast<SetSquidge*>(set.squidges().nth(i)); }

}  // namespace

TEST(SquidgeSets, CompareWithEditedCopies) {
    struct Case {
        const char* name;
        std::function<void(SquidgeSet&)> edit;
        // The results mean: 2 for the same content, 1 when the set has something the other lacks,
        // 0 when the other has something more, and 3 when they differ in another way. Swapping the
        // sides therefore turns 1 into 0 and leaves 2 and 3 as they are.
        int expected, reversed;
    } cases[] = {
        {"copy", [](SquidgeSet&) {}, 2, 2},
        {"bead removed from the copy",
         [](SquidgeSet& c) {
             Knot* k = curve_of(c, 0)->head();
             Bead* b = k->beads()->head();
             // Taken out of the list and stripped of its links before it is deleted, so that
             // neither the list nor the bead still points at the other.
             k->beads()->remove(b);
             b->set_links(nullptr, nullptr);
             delete b;
         },
         1, 0},
        {"extra inactive knot in the copy",
         [](SquidgeSet& c) { static_cast<SetKnot*>(curve_of(c, 0)->head()->next())->add_inactive_knot(0.5); }, 0, 1},
        {"extra active knot in the copy",
         [](SquidgeSet& c) { curve_of(c, 0)->split_segment(curve_of(c, 0)->head()->next(), 0.5); }, 3, 3},
        {"extra curve in the copy", [](SquidgeSet& c) { c.add_squidge(line(2, 9)); }, 0, 1},
    };
    for (const Case& c : cases) {
        std::unique_ptr<SquidgeSet> set(two_curve_set());
        SquidgeTable ids;
        // Ids are given out before the copy is made, so that both sets start with the same ones.
        set->register_ids(ids);
        std::unique_ptr<SquidgeSet> copy(set->copy());
        c.edit(*copy);
        EXPECT_EQ(set->compare(copy.get()), c.expected) << c.name;
        EXPECT_EQ(copy->compare(set.get()), c.reversed) << c.name;
    }
    std::unique_ptr<SquidgeSet> set(two_curve_set());
    // Comparing with no set at all counts as different.
    EXPECT_EQ(set->compare(nullptr), 3);
}

TEST(SquidgeSets, SelectionIsRebuiltFromSelectedCurves) {
    std::unique_ptr<SquidgeSet> set(two_curve_set());
    SetSquidge* a = curve_of(*set, 0);
    SetSquidge* b = curve_of(*set, 1);
    a->select();
    a->head()->select(false);
    a->head()->beads()->head()->select(false);
    // The rebuild looks only inside selected curves, so this knot is passed over although it is
    // selected itself. That is why one knot is expected below and not two.
    b->head()->select(false);  // its curve is not selected
    set->rebuild_selection();
    EXPECT_EQ(set->selected_knots().count(), 1);
    EXPECT_EQ(set->selected_knots().head()->object(), a->head());
    EXPECT_EQ(set->select_list().beads().count(), 1);
}

TEST(SquidgeSets, WatchersHearAboutCurves) {
    std::vector<std::string> log;
    {
        SquidgeSet set;
        auto* w = new Watcher(&log);
        set.add_watcher(w);
        EXPECT_EQ(w->watched(), &set);
        SetSquidge* s = line(2);
        set.add_squidge(s);
        s->changed();
        EXPECT_TRUE(set.remove_squidge(s));
        EXPECT_EQ(s->set(), nullptr);
        // A curve that was never added: removal reports false and leaves it alone, which matters
        // because it lives on the stack.
        SetSquidge stranger;
        EXPECT_FALSE(set.remove_squidge(&stranger));
        // After its removal the curve is the caller's to delete.
        delete s;
    }
    // "removed" is expected twice, while only one of the two remove_squidge calls returns true.
    EXPECT_EQ(log, (std::vector<std::string>{"added", "changed", "removed", "removed", "deleting"}));
    SquidgeSet set;
    // Never added to the set, so there is nothing to take out and the answer is false.
    Watcher none(&log);
    EXPECT_FALSE(set.remove_watcher(&none));
}

TEST(SquidgeSets, SetCurvesFromPlainCurves) {
    std::unique_ptr<Squidge> plain(curvetest::wave());
    plain->head()->add_bead_at(0.25);
    plain->set_closed();
    SquidgeSet set;
    // The new curve is not put into the set; the caller owns it. Its knots and beads are made anew
    // as set elements, with the same shape and the same closed state.
    std::unique_ptr<SetSquidge> made(set.make_set_curve(*plain));
    EXPECT_EQ(made->knot_count(), 3);
    EXPECT_TRUE(made->closed());
    EXPECT_NE(dynamic_cast<SetKnot*>(made->head()), nullptr);
    ASSERT_NE(made->head()->beads(), nullptr);
    EXPECT_NE(dynamic_cast<SetBead*>(made->head()->beads()->head()), nullptr);
    EXPECT_LT(curvetest::deviation(*plain, *made), 1e-6);
}

TEST(SquidgeSets, MergeTakesEveryCurve) {
    std::unique_ptr<SquidgeSet> set(two_curve_set());
    SquidgeSet* other = two_curve_set();
    set->merge_from(other);
    EXPECT_EQ(set->squidges().count(), 4);
    // The curves of the other set go behind the two already there, so index 3 is its last one. It
    // must name its new set, not the one it came from.
    EXPECT_EQ(curve_of(*set, 3)->set(), set.get());
}

TEST(SquidgeSets, RoundTripKeepsCurvesAndIds) {
    std::unique_ptr<SquidgeSet> set(two_curve_set());
    SquidgeTable ids;
    set->register_ids(ids);
    curve_of(*set, 1)->set_paint_flag(false);
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<SquidgeSet>(binary, set.get());
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.error, 0);
        ASSERT_EQ(back.object->squidges().count(), 2);
        EXPECT_EQ(back.object->get_id(), set->get_id());
        for (int i = 0; i < 2; ++i) {
            SetSquidge* a = curve_of(*set, i);
            SetSquidge* b = curve_of(*back.object, i);
            // The link from curve to set must be restored by the reader.
            EXPECT_EQ(b->set(), back.object.get());
            EXPECT_EQ(b->get_id(), a->get_id());
            EXPECT_EQ(b->paint_flag(), a->paint_flag());
            EXPECT_EQ(b->closed(), a->closed());
            EXPECT_LT(curvetest::deviation(*a, *b), 1e-6);
        }
        EXPECT_EQ(back.object->compare(set.get()), 2);
        // Writing the read set again must give the same bytes. This also catches fields that the
        // checks above do not ask for.
        EXPECT_EQ(roundtrip::write_object(binary, back.object.get()), roundtrip::write_object(binary, set.get()));
    }
}

TEST(SquidgeSets, SetsWrittenInOneObjectKeepTheirOwnCurves) {
    // Two sets inside one list: each must come back with its own curves.
    std::unique_ptr<SquidgeSet> a(two_curve_set());
    std::unique_ptr<SquidgeSet> b(two_curve_set());
    // Moves one curve far away, so that reading a's curves into b would show up as a large
    // deviation.
    curve_of(*b, 0)->translate(Vector2(100, 0));
    // Does not own the sets, since the two unique_ptrs do.
    QORLinkedList both(false);
    both.append(a.get());
    both.append(b.get());
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        auto back = roundtrip::round_trip<QORLinkedList>(binary, &both);
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.error, 0);
        ASSERT_EQ(back.object->count(), 2);
        // The list was written as one that does not own its items, so it is told to own the sets
        // it read; otherwise they would not be freed with it.
        back.object->set_owns(true);
        auto* ra = dynamic_cast<SquidgeSet*>(back.object->at(0));
        auto* rb = dynamic_cast<SquidgeSet*>(back.object->at(1));
        ASSERT_NE(ra, nullptr);
        ASSERT_NE(rb, nullptr);
        ASSERT_EQ(rb->squidges().count(), 2);
        EXPECT_LT(curvetest::deviation(*curve_of(*b, 0), *curve_of(*rb, 0)), 1e-6);
        EXPECT_NE(curve_of(*ra, 0), curve_of(*rb, 0));
    }
}

TEST(SquidgeSets, DamagedSetsFailCleanly) {
    Knot plain(Vector2(0, 0));
    auto* not_curves = new QORLinkedList(true);
    not_curves->append(new Knot(Vector2(1, 1)));
    std::unique_ptr<QORLinkedList> owned(not_curves);
    std::unique_ptr<SetSquidge> once(line(2));
    // Holds the same curve twice without owning it. A set that took both entries would later
    // delete one curve two times.
    QORLinkedList twice;
    twice.append(once.get());
    twice.append(once.get());
    struct Case {
        const char* name;
        Record rec;
    } cases[] = {
        {"curve list holding a knot", Record(SquidgeSet::descriptor(),
                                             [&](QOROStream& o) {
                                                 // A set's body is its curve list, its id and its
                                                 // group list, in that order; each case spoils one
                                                 // part and keeps the rest plausible.
                                                 o << static_cast<const QORObject*>(not_curves);
                                                 o << 1L << static_cast<const QORObject*>(nullptr);
                                             })},
        {"curve listed twice", Record(SquidgeSet::descriptor(),
                                      [&](QOROStream& o) {
                                          o << static_cast<const QORObject*>(&twice);
                                          o << 1L << static_cast<const QORObject*>(nullptr);
                                      })},
        {"groups of the wrong class", Record(SquidgeSet::descriptor(),
                                             [&](QOROStream& o) {
                                                 o << static_cast<const QORObject*>(nullptr);
                                                 o << 1L << static_cast<const QORObject*>(&plain);
                                             })},
        {"truncated", Record(SquidgeSet::descriptor(), [&](QOROStream&) {})},
    };
    for (bool binary : {false, true}) {
        for (const Case& c : cases) {
            auto back = roundtrip::read_object<SquidgeSet>(roundtrip::write_object(binary, &c.rec));
            EXPECT_NE(back.error, 0) << c.name;
        }
    }
}

// Sets of streams before version 20 start with a count; one from 1 to 1000
// means no group list follows, and the set gets an empty one.
TEST(SquidgeSets, SetsWrittenWithACountReadWithTheirOwnGroups) {
    // The cases sit on both edges of the range: 0 and 1001 fall outside it, so a group reference
    // follows, while 1 and 1000 fall inside and none is written.
    struct Case {
        int count;
        bool group_reference;
    } cases[] = {{0, true}, {1, false}, {1000, false}, {1001, true}};
    for (bool binary : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << binary << " " << c.count);
            Record rec(SquidgeSet::descriptor(), [&](QOROStream& o) {
                o << c.count;
                o << static_cast<const QORObject*>(nullptr);
                o << 7L;
                // Comes last, after the id. Were it written for a count of 1, it would be left
                // over in the stream.
                if (c.group_reference) o << static_cast<const QORObject*>(nullptr);
            });
            auto back = roundtrip::read_object<SquidgeSet>(roundtrip::write_object(binary, &rec, 19));
            ASSERT_NE(back.object, nullptr);
            EXPECT_EQ(back.error, 0);
            EXPECT_EQ(back.object->get_id(), 7);
            // Even where the reference was read and was null, the set must end up with an empty
            // list of its own.
            ASSERT_NE(back.object->groups(), nullptr);
            EXPECT_EQ(back.object->groups()->count(), 0);
        }
    }
}

TEST(SquidgeSets, GroupedSetsRoundTrip) {
    std::unique_ptr<SquidgeSet> set(two_curve_set());
    set->add_squidge(line(2, 7));
    curve_of(*set, 0)->select();
    set->group_selection();
    // Curve 0 has not been deselected, so its group joins curves 1 and 2. The root list then has
    // one entry with three leaves below it, one of them a level deeper.
    curve_of(*set, 1)->select();
    curve_of(*set, 2)->select();
    set->group_selection();  // nests the first group with a new free curve
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<SquidgeSet>(binary, set.get());
        ASSERT_NE(back.object, nullptr);
        ASSERT_EQ(back.error, 0);
        SquidgeSet& b = *back.object;
        ASSERT_EQ(b.squidges().count(), 3);
        ASSERT_EQ(b.groups()->count(), 1);
        // The root list has to name the set that was read.
        EXPECT_EQ(b.groups()->set(), &b);
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(curve_of(b, i)->is_grouped()) << i;
            QORLinkedList all;
            curve_of(b, i)->collect_group(all);
            EXPECT_EQ(all.count(), 3) << i;
        }
        // Climbs from the leaf of curve 0 through its inner group to the entry in the root list,
        // so each link on the way up is tested.
        EXPECT_EQ(GroupList::outermost(curve_of(b, 0)->group())->list(), b.groups());
        EXPECT_EQ(roundtrip::write_object(binary, &b), roundtrip::write_object(binary, set.get()));
        // Removing a curve takes its leaf out of the read tree.
        SetSquidge* first = curve_of(b, 0);
        // Comes after the byte comparison, because it changes the set.
        EXPECT_TRUE(b.remove_squidge(first));
        delete first;
    }
}

TEST(SquidgeSets, DamagedGroupsFailCleanly) {
    struct Case {
        const char* name;
        std::function<void(SquidgeSet&)> damage;
    } cases[] = {
        // A leaf whose curve says it is in no group.
        {"curve not pointing at its leaf", [](SquidgeSet& s) { curve_of(s, 0)->set_group(nullptr); }},
        // A curve whose group entry is in no list of the set.
        {"leaf outside the tree",
         [](SquidgeSet& s) {
             // Empties the root list but leaves the entry alive, so the curves still point at
             // leaves that the set can no longer reach.
             s.groups()->disarm();
             s.groups()->set_set(&s);
         }},
    };
    for (const Case& c : cases) {
        for (bool binary : {false, true}) {
            std::unique_ptr<SquidgeSet> set(two_curve_set());
            curve_of(*set, 0)->select();
            curve_of(*set, 1)->select();
            set->group_selection();
            // Fetched before the damage, since one case empties the list it is found through and
            // the mending below needs it.
            GroupOb* group = static_cast<GroupOb*>(set->groups()->head()->object());
            c.damage(*set);
            const std::string bytes = roundtrip::write_object(binary, set.get());
            auto back = roundtrip::read_object<SquidgeSet>(bytes);
            EXPECT_NE(back.error, 0) << c.name;
            // Mend the fixture so that it frees what it made.
            if (set->groups()->is_empty()) {
                GroupList::add_entry(set->groups(), group);
            }
            // The first leaf is that of curve 0. Without this link, removing the curve could not
            // find its leaf.
            curve_of(*set, 0)->set_group(static_cast<GroupOb*>(group->sub_list()->head()->object()));
        }
    }
}

// Attachments reach across curves, so a bead or a knot is written inside the
// other curve first, in either order of the curves.
TEST(SquidgeSets, AttachedSetsRoundTrip) {
    for (bool stroke_first : {true, false}) {
        SquidgeSet set;
        SetSquidge* stroke = line(3, 0.0);
        SetSquidge* fill = line(3, 5.0);
        set.add_squidge(stroke_first ? stroke : fill);
        set.add_squidge(stroke_first ? fill : stroke);
        // Puts a bead at 0.5 on the stroke's first segment and ties the fill's middle knot to it,
        // so the two curves refer to each other.
        ASSERT_TRUE(stroke->attach_knot(knot_at(*stroke, 0), 0.5, knot_at(*fill, 1)));
        const int s = stroke_first ? 0 : 1;
        const int f = 1 - s;
        for (bool binary : {false, true}) {
            auto back = roundtrip::round_trip<SquidgeSet>(binary, &set);
            ASSERT_NE(back.object, nullptr);
            ASSERT_EQ(back.error, 0) << stroke_first;
            SetSquidge* b_stroke = curve_of(*back.object, s);
            SetSquidge* b_fill = curve_of(*back.object, f);
            SetKnot* k = knot_at(*b_fill, 1);
            ASSERT_NE(k->attachment(), nullptr);
            SetBead* bead = k->attachment()->bead();
            ASSERT_NE(bead, nullptr);
            // Bead and knot must each end up in their own curve, even though one of them was read
            // in the middle of the other curve.
            EXPECT_EQ(bead->knot(), b_stroke->head());
            EXPECT_EQ(bead->attachment(), k->attachment());
            EXPECT_EQ(k->squidge(), b_fill);
            EXPECT_LT(curvetest::deviation(*fill, *b_fill), 1e-6);
            EXPECT_EQ(roundtrip::write_object(binary, back.object.get()), roundtrip::write_object(binary, &set));
            // The read knot still follows its bead.
            b_stroke->head()->move_to(Vector2(0, -1));
            b_stroke->head()->refresh_beads();
            b_fill->check_transform();
            expect_near(k->point(), bead->position(), 1e-9);
        }
    }
}

TEST(SquidgeSets, DamagedAttachmentsFailCleanly) {
    SquidgeSet set;
    SetSquidge* stroke = line(3, 0.0);
    SetSquidge* fill = line(3, 5.0);
    set.add_squidge(stroke);
    set.add_squidge(fill);
    ASSERT_TRUE(stroke->attach_knot(knot_at(*stroke, 0), 0.5, knot_at(*fill, 1)));
    // Kept so that the link can be put back once the knot has forgotten it.
    AttachBeadCargo* a = knot_at(*fill, 1)->attachment();
    // The knot no longer names the attachment that names it.
    knot_at(*fill, 1)->forget_attachment();
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<SquidgeSet>(binary, &set);
        EXPECT_NE(back.error, 0);
    }
    // Undoes the first damage, so that the second half fails for its own reason alone.
    knot_at(*fill, 1)->attach(a);
    // An attached knot that is in no curve of the set.
    SetSquidge* other = line(2, 9.0);
    set.add_squidge(other);
    ASSERT_TRUE(stroke->attach_knot(knot_at(*stroke, 1), 0.5, knot_at(*other, 0)));
    set.remove_squidge(other);
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<SquidgeSet>(binary, &set);
        EXPECT_NE(back.error, 0);
    }
    // Goes back into the set, which then frees it with the others.
    set.add_squidge(other);
}

TEST(SquidgeSets, ElementsOfAnotherKindAreReportedAndSkipped) {
    // A bead answering a kind that is neither knot nor bead.
    class OddBead : public SetBead {
    public:
        using SetBead::SetBead;
        int kind() const override { return 2; }
    };
    SquidgeSet set;
    SetSquidge* s = line(2);
    set.add_squidge(s);
    // The rebuild visits only selected curves, so without this the odd bead would not be reached.
    s->select();
    auto* odd = new OddBead(0.5, s->head());
    s->head()->add_bead(odd);
    // The qualified call runs the base class version and passes by any override, so the bead is
    // marked selected and the rebuild is what deals with it.
    odd->BaseBeadKnot::select(false);
    StderrCapture err;
    set.rebuild_selection();
    EXPECT_NE(err.text().find("Invalid BeadKnotType in SetSelectList\n"), std::string::npos);
    // The odd bead is reported but lands in neither list.
    EXPECT_EQ(set.select_list().beads().count(), 0);
    EXPECT_EQ(set.selected_knots().count(), 0);
}

TEST(SquidgeSets, CutAndScrambledStreamsNeverCrash) {
    SquidgeSet set;
    SetSquidge* stroke = line(3, 0.0);
    SetSquidge* fill = line(3, 5.0);
    set.add_squidge(fill);
    set.add_squidge(stroke);
    // The set combines a dormant knot, two attachments and a group, so that cuts and changed bytes
    // fall into many kinds of record.
    knot_at(*stroke, 0)->add_inactive_knot(0.75);
    ASSERT_TRUE(stroke->attach_knot(knot_at(*stroke, 0), 0.5, knot_at(*fill, 1)));
    ASSERT_TRUE(stroke->attach_knot(knot_at(*stroke, 1), 0.5, knot_at(*fill, 2)));
    fill->select();
    stroke->select();
    set.group_selection();
    for (bool binary : {false, true}) {
        const std::string bytes = roundtrip::write_object(binary, &set);
        StderrCapture err;
        for (size_t cut = 0; cut < bytes.size(); cut += 3) {
            auto back = roundtrip::read_object<SquidgeSet>(bytes.substr(0, cut));
            // A cut stream must give an error or no object; a whole set without an error would
            // mean the missing end went unnoticed.
            EXPECT_TRUE(back.error != 0 || back.object == nullptr) << cut;
        }
        for (size_t i = 12; i < bytes.size(); i += 2) {
            std::string scrambled = bytes;
            // One byte is changed per run, and XOR with a nonzero value always alters it. The
            // result is not checked, as a changed coordinate may still read well; the read just
            // has to return.
            scrambled[i] = static_cast<char>(scrambled[i] ^ 0x5a);
            roundtrip::read_object<SquidgeSet>(scrambled);
        }
        // Takes the messages the damaged reads may have printed and drops them.
        err.text();
    }
}

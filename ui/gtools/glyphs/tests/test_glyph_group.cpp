// Groups and placements: the order of sub-glyphs, the records a placement
// makes, group bounds and what deleting a group or a placed glyph leaves.
#include <gtest/gtest.h>

#include "CapturedStderr.h"
#include "GlyphFakes.h"
#include "GlyphOffset.h"

namespace {
using Log = std::vector<std::string>;

// A group placed in a recording parent, so that its notices can be seen.
struct Group : ::testing::Test {
    // Declared before group and so destroyed after it, which keeps the parent alive for as long as
    // the group is placed in it.
    RecordingGroup parent;
    GlyphGroup group;
    TestGlyph a, b, c;
    // Gives the group a placement without calling add_sub on the parent, so the parent's log
    // starts empty and the parent does not list the group as a sub-glyph.
    void SetUp() override { group.add_placement(new GlyphOffset(&parent, &group)); }
    // Returns a copy, so a later change to the group does not alter a result already taken.
    std::vector<Glyph*> subs() { return *group.inq_sub_glyphs(); }
};

TEST_F(Group, WhereChoosesTheEndOrTheFront) {
    group.add_sub(0, &a);
    group.add_sub(1, &b);
    group.add_sub(0, &c);
    // 0 appends and 1 puts in front: a, then b a, then b a c.
    EXPECT_EQ(subs(), (std::vector<Glyph*>{&b, &a, &c}));
    ASSERT_NE(a.find_instance_in(&group), nullptr);
    EXPECT_EQ(a.find_instance_in(&group)->inq_glyph(), &a);
    EXPECT_FALSE(a.find_instance_in(&group)->is_selected());
}

TEST_F(Group, UnknownWhereLinksNothingButReportsAChange) {
    group.add_sub(2, &a);
    EXPECT_TRUE(subs().empty());
    EXPECT_TRUE(a.inq_placements().empty());
    // The change and the bounds update are reported even though the list stays as it was.
    EXPECT_EQ(parent.log, (Log{"changed 0", "update_bounds"}));
}

TEST_F(Group, TwoGroupsGiveTwoRecords) {
    GlyphGroup other;
    group.add_sub(0, &a);
    other.add_sub(0, &a);
    ASSERT_EQ(a.inq_placements().size(), 2u);
    EXPECT_EQ(a.find_instance_in(&group)->inq_parent(), &group);
    EXPECT_EQ(a.find_instance_in(&other)->inq_parent(), &other);
    EXPECT_EQ(a.find_instance_in(nullptr), nullptr);
}

TEST_F(Group, BoundsUniteTheSubGlyphs) {
    // next_bounds is only what the fake will answer at its next computation, so update_bounds has
    // to follow before the group can see it.
    a.next_bounds = box(0, 0, 1, 1);
    b.next_bounds = box(4, 5, 6, 7);
    a.update_bounds();
    b.update_bounds();
    group.add_sub(0, &a);
    group.add_sub(0, &c);
    // The empty bounds of c add nothing to the union; they are not taken as a point at the origin.
    EXPECT_TRUE(group.inq_bounds().rect() == QORRectangle(Vector2(0, 0), Vector2(1, 1)));
    group.add_sub(0, &b);
    EXPECT_TRUE(group.inq_bounds().rect() == QORRectangle(Vector2(0, 0), Vector2(6, 7)));
}

TEST_F(Group, SubGlyphsWithEmptyBoundsLeaveTheGroupEmpty) {
    group.add_sub(0, &a);
    group.add_sub(0, &b);
    EXPECT_TRUE(group.inq_bounds().is_empty());
}

TEST_F(Group, SubGlyphBoundsChangeUpdatesTheGroup) {
    group.add_sub(0, &a);
    CountingWatcher w;
    // Added after the sub-glyph, so the one notice counted below comes from the change of bounds
    // and not from add_sub.
    group.add_bounds_watcher(&w);
    a.next_bounds = box(1, 1, 2, 2);
    a.update_bounds();
    EXPECT_EQ(w.notices, 1);
    EXPECT_TRUE(group.inq_bounds().rect() == QORRectangle(Vector2(1, 1), Vector2(2, 2)));
}

TEST_F(Group, RemovingAnAbsentGlyphAnswersNullAndRecomputes) {
    group.add_sub(0, &a);
    a.next_bounds = box(0, 0, 3, 3);
    a.compute_bounds();  // the group has not heard of it yet
    parent.log.clear();
    EXPECT_EQ(group.remove_sub(&b), nullptr);
    // The group picks up the 3 by 3 box although nothing was removed, yet the parent hears
    // nothing.
    EXPECT_TRUE(group.inq_bounds().rect() == QORRectangle(Vector2(0, 0), Vector2(3, 3)));
    EXPECT_TRUE(parent.log.empty());
}

TEST_F(Group, RemovingAGlyphLeavesItsRecordWithIt) {
    group.add_sub(0, &a);
    parent.log.clear();
    EXPECT_EQ(group.remove_sub(&a), &a);
    EXPECT_TRUE(subs().empty());
    EXPECT_EQ(parent.log, Log{"changed 0"});
    // The removal takes the glyph off the group's list, but the glyph still holds its record for
    // that group. The test detaches the record before deleting it, so the glyph is not left with a
    // dangling pointer.
    GlyphOffset* record = a.find_instance_in(&group);
    ASSERT_NE(record, nullptr);
    a.remove_placement(record);
    delete record;
}

TEST_F(Group, DeletingAGroupLeavesItsSubGlyphsAlive) {
    auto* other = new GlyphGroup;
    other->add_sub(0, &a);
    group.add_sub(0, &a);
    delete other;
    // The record for the deleted group is gone from the glyph, and the one for the surviving group
    // remains.
    ASSERT_EQ(a.inq_placements().size(), 1u);
    EXPECT_EQ(a.inq_placements()[0]->inq_parent(), &group);
}

TEST_F(Group, DeletingAPlacedGlyphTakesItOutOfEveryGroup) {
    GlyphGroup other;
    auto* g = new TestGlyph;
    group.add_sub(0, g);
    other.add_sub(0, g);
    group.add_sub(0, &a);
    // The glyph is deleted directly, without remove_sub, so its own destruction must unlink it
    // from both groups.
    delete g;
    EXPECT_EQ(subs(), std::vector<Glyph*>{&a});
    EXPECT_TRUE(other.inq_sub_glyphs()->empty());
}

TEST_F(Group, DeleteSubDeletesOnlyAMember) {
    auto* g = new TestGlyph;
    CountingWatcher w;
    g->add_change_watcher(&w);
    // a is a member of the fixture and not a heap object, so a group that deleted it regardless
    // would break the test.
    group.delete_sub(&a);  // not a member: nothing
    group.add_sub(0, g);
    group.delete_sub(g);
    EXPECT_EQ(w.deletions, 1);
    EXPECT_TRUE(subs().empty());
}

TEST_F(Group, AddSubRelIsAProgramError) {
    const std::string text = stderr_of([&] { group.add_sub_rel(&b, 0, &a); });
    // The whole message is compared to the letter, and the call must link neither glyph.
    EXPECT_EQ(text, "\\ui\\glyph\\core\\src\\GlyphGroup(117): GlyphGroup::add_sub_rel not implemented\n");
    EXPECT_TRUE(subs().empty());
}

TEST_F(Group, DamageAndChangesTravelUpThroughTheGroup) {
    group.add_sub(0, &a);
    // add_sub has already written to the parent's log, so it is cleared to leave just the two
    // notices below.
    parent.log.clear();
    a.damage(QORRectangle(Vector2(0, 0), Vector2(2, 2)));
    a.changed(1);
    // The rectangle arrives unchanged, as this group has no transform of its own.
    EXPECT_EQ(parent.log, (Log{"damage 0 0 2 2", "changed 1"}));
}
}  // namespace

namespace {
TEST(GroupCycle, AGroupCannotContainItselfOrAnAncestor) {
    GlyphGroup outer, inner;
    TestGlyph g;
    g.next_bounds = box(0, 0, 1, 1);
    // Computed before the glyph is added, so both groups take in the box when the tree is built.
    g.compute_bounds();
    outer.add_sub(0, &inner);
    inner.add_sub(0, &g);
    // Adding inner would make it its own member, and adding outer would close a loop through its
    // parent. Both must be refused with the same message.
    for (GlyphGroup* refused : {&inner, &outer}) {
        const std::string text = stderr_of([&] { inner.add_sub(0, refused); });
        // The text is checked in two parts, before and after the number in brackets, so that
        // number may change freely.
        EXPECT_EQ(text.rfind("\\ui\\glyph\\core\\src\\GlyphGroup(", 0), 0u) << text;
        EXPECT_NE(text.find("): GlyphGroup::add_sub would place a group inside itself\n"), std::string::npos) << text;
    }
    EXPECT_EQ(*inner.inq_sub_glyphs(), std::vector<Glyph*>{&g});
    // A refused group gets no placement record either, and the last check shows that the bounds
    // are as they were.
    EXPECT_EQ(outer.inq_placements().size(), 0u);
    EXPECT_TRUE(outer.inq_bounds().rect() == QORRectangle(Vector2(0, 0), Vector2(1, 1)));
}
}  // namespace

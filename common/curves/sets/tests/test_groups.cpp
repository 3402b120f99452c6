/*
 * Exercises grouping, ungrouping and removal of curves in a set, and the stream round trip of a
 * bare group list. Tests choose curves with select_only, call group_selection or
 * ungroup_selection, then count the entries of the set's root list and the leaves that
 * collect_group finds. The selection decides what is grouped, so it must be in place before the
 * call. A set owns its curves until remove_squidge hands them back.
 */
#include "SetTestSupport.h"

using namespace settest;

namespace {

// A set of n straight curves.
struct Curves {
    SquidgeSet set;
    std::vector<SetSquidge*> c;
    explicit Curves(int n) {
        for (int i = 0; i < n; ++i) {
            c.push_back(line(2, i));
            set.add_squidge(c.back());
        }
    }
    // Clears the old selection first, so that a later grouping step does not pick up curves left
    // selected by the one before.
    void select_only(std::initializer_list<int> which) {
        for (SetSquidge* s : c) s->deselect();
        for (int i : which) c[i]->select();
    }
    int root_entries() const { return set.groups()->count(); }
};

}  // namespace

TEST(Groups, GroupingSelections) {
    Curves g(4);
    g.select_only({2});
    g.set.group_selection();  // one free curve makes a group of one
    ASSERT_EQ(g.root_entries(), 1);
    EXPECT_TRUE(g.c[2]->is_grouped());
    g.set.group_selection();  // one selected group alone: nothing
    EXPECT_EQ(g.root_entries(), 1);
    g.select_only({0, 1});
    g.set.group_selection();
    EXPECT_EQ(g.root_entries(), 2);
    // Curve 1 is not selected, yet its group {0, 1} goes in whole: with {2} that gives three
    // leaves under one root entry.
    g.select_only({0, 2});
    g.set.group_selection();  // two selected groups nest
    ASSERT_EQ(g.root_entries(), 1);
    QORLinkedList all;
    g.c[2]->collect_group(all);
    EXPECT_EQ(all.count(), 3);
    EXPECT_FALSE(g.c[3]->is_grouped());
    g.select_only({1});
    EXPECT_TRUE(g.c[0]->group_selected());
    EXPECT_FALSE(g.c[3]->group_selected());
}

TEST(Groups, UngroupingDeselectsAndLeavesAnEmptyEntry) {
    Curves g(2);
    g.select_only({0, 1});
    g.set.group_selection();
    g.c[0]->head()->select(false);
    g.c[1]->head()->next()->select(false);
    g.set.ungroup_selection();
    EXPECT_FALSE(g.c[0]->is_grouped());
    EXPECT_FALSE(g.c[1]->is_grouped());
    EXPECT_FALSE(g.c[0]->head()->is_selected());
    EXPECT_FALSE(g.c[1]->head()->next()->is_selected());
    // The emptied entry stays in the root list, so its count is not the number of groups that
    // still hold curves.
    ASSERT_EQ(g.root_entries(), 1);
    auto* entry = static_cast<GroupOb*>(g.set.groups()->head()->object());
    EXPECT_EQ(entry->sub_list()->count(), 0);
}

TEST(Groups, UngroupingANestedGroupKeepsItsSubgroups) {
    Curves g(3);
    g.select_only({0});
    g.set.group_selection();
    g.select_only({1});
    g.set.group_selection();
    g.select_only({0, 1, 2});
    g.set.group_selection();
    ASSERT_EQ(g.root_entries(), 1);
    // One root entry becomes three: the two inner groups and the emptied entry of the outer one.
    g.set.ungroup_selection();
    // The two inner groups come back to the root; the free curve is ungrouped.
    EXPECT_EQ(g.root_entries(), 3);
    EXPECT_TRUE(g.c[0]->is_grouped());
    EXPECT_FALSE(g.c[2]->is_grouped());
    QORLinkedList one;
    g.c[0]->collect_group(one);
    EXPECT_EQ(one.count(), 1);
}

TEST(Groups, RemovingAGroupedCurveTakesItsLeafOut) {
    Curves g(2);
    g.select_only({0, 1});
    g.set.group_selection();
    SetSquidge* s = g.c[0];
    EXPECT_TRUE(g.set.remove_squidge(s));
    EXPECT_FALSE(s->is_grouped());
    delete s;
    QORLinkedList rest;
    g.c[1]->collect_group(rest);
    EXPECT_EQ(rest.count(), 1);
}

TEST(Groups, GroupListRoundTripsOnItsOwn) {
    GroupList root(nullptr);
    GroupList::add_group(&root, new GroupList(nullptr));
    GroupList::add_group(&root, new GroupList(nullptr));
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<GroupList>(binary, &root);
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.error, 0);
        ASSERT_EQ(back.object->count(), 2);
        auto* entry = static_cast<GroupOb*>(back.object->head()->object());
        // The links must lead to the list just read, not back to root.
        EXPECT_EQ(entry->list(), back.object.get());
        ASSERT_NE(entry->sub_list(), nullptr);
        EXPECT_EQ(entry->sub_list()->parent(), entry);
    }
}

/*
 * Tests the table that finds curves, knots, beads and other objects by their id together with the
 * id of their set. Tests fill it directly with add_new_squidge and the like, or through a set's
 * register_ids, then look up and remove rows. The table holds plain pointers and owns nothing, so
 * the objects here belong to unique_ptrs or to their sets.
 */
#include "SetTestSupport.h"

using namespace settest;

TEST(SquidgeTable, HandsOutIncreasingIds) {
    SquidgeTable table;
    SquidgeSet a, b, c;
    EXPECT_EQ(table.add_new_set(&a), 1);
    EXPECT_EQ(table.add_new_set(&b), 2);
    EXPECT_EQ(table.add_new_set(&c), 3);
    std::unique_ptr<SetSquidge> s[4] = {std::unique_ptr<SetSquidge>(line(2)), std::unique_ptr<SetSquidge>(line(2)),
                                        std::unique_ptr<SetSquidge>(line(2)), std::unique_ptr<SetSquidge>(line(2))};
    EXPECT_EQ(table.add_new_squidge(1, s[0].get()), 1);
    // Curves share one run of numbers across sets: set 2 gets 2 and set 1 goes on with 3.
    EXPECT_EQ(table.add_new_squidge(2, s[1].get()), 2);
    EXPECT_EQ(table.add_new_squidge(1, s[2].get()), 3);
    EXPECT_TRUE(table.remove_squidge(2, 2));
    EXPECT_EQ(table.find_squidge(2, 2), nullptr);
    // Ids are never handed out twice.
    EXPECT_EQ(table.add_new_squidge(1, s[3].get()), 4);
    EXPECT_EQ(table.find_squidge(3, 1), s[2].get());
    EXPECT_EQ(table.find_squidge(3, 2), nullptr);
}

TEST(SquidgeTable, RemovalResults) {
    SquidgeTable table;
    std::unique_ptr<SetSquidge> s(line(2));
    EXPECT_TRUE(table.add_squidge(5, 7, s.get()));
    // An id of 0 on either side counts as success and removes nothing; the row is still there to
    // be removed below.
    EXPECT_TRUE(table.remove_squidge(0, 7));
    EXPECT_TRUE(table.remove_squidge(5, 0));
    EXPECT_FALSE(table.remove_squidge(6, 7));
    // Knots and beads have a table of their own, so the curve's ids find nothing there.
    EXPECT_FALSE(table.remove_bead_knot(5, 7));
    EXPECT_TRUE(table.remove_squidge(5, 7));
    EXPECT_FALSE(table.remove_squidge(5, 7));
    // The table never deletes what it finds.
    EXPECT_EQ(s->knot_count(), 2);
}

TEST(SquidgeTable, RemoveSetStopsAtTheFirstTableWithoutTheSet) {
    SquidgeTable table;
    SquidgeSet set;
    set.add_squidge(line(3));
    const long id = set.register_ids(table);
    table.add_new_object(id, &set);
    SetSquidge* s = static_cast<SetSquidge*>(set.squidges().head()->object());
    EXPECT_NE(table.find_bead_knot(knot_at(*s, 1)->get_id(), id), nullptr);
    // No bead cargo: the object table keeps its row.
    EXPECT_FALSE(table.remove_set(id));
    EXPECT_EQ(table.find_squidge(s->get_id(), id), nullptr);
    EXPECT_EQ(table.find_bead_knot(knot_at(*s, 1)->get_id(), id), nullptr);
    EXPECT_FALSE(table.remove_object(1, id + 1));
    EXPECT_TRUE(table.remove_object(1, id));
    EXPECT_TRUE(table.remove_set(0));
}

TEST(SquidgeTable, CopiesAreFoundUnderTheirOwnSetId) {
    SquidgeSet set;
    set.add_squidge(line(3));
    SquidgeTable table;
    const long a = set.register_ids(table);
    std::unique_ptr<SquidgeSet> copy(set.copy());
    const long b = copy->register_ids(table);
    EXPECT_NE(a, b);
    auto* original = static_cast<SetSquidge*>(set.squidges().head()->object());
    auto* copied = static_cast<SetSquidge*>(copy->squidges().head()->object());
    EXPECT_EQ(copied->get_id(), original->get_id());
    EXPECT_EQ(table.find_squidge(original->get_id(), b), copied);
    EXPECT_EQ(table.find_bead_knot(knot_at(*original, 2)->get_id(), b), knot_at(*copied, 2));
    // A fresh table keeps every id of the copy.
    SquidgeTable fresh;
    // Clears only the set's own id, so that the fresh table gives it a new one.
    copy->set_id(0);
    copy->register_ids(fresh);
    EXPECT_EQ(copied->get_id(), original->get_id());
    EXPECT_EQ(knot_at(*copied, 1)->get_id(), knot_at(*original, 1)->get_id());
}

TEST(SquidgeTable, FailedStoreIsReported) {
    SquidgeTable table;
    std::unique_ptr<SetSquidge> a(line(2)), b(line(2)), c(line(2));
    // A stored id of -1 is the largest the table can see; new ids wrap to 0.
    table.add_squidge(-1, 1, a.get());
    // The next id is one above the largest, and -1 plus 1 is 0. This row is stored, so the second
    // try gets 0 again and finds it taken. Both calls return 0; only the message tells failure
    // from success.
    EXPECT_EQ(table.add_new_squidge(1, b.get()), 0);
    StderrCapture err;
    EXPECT_EQ(table.add_new_squidge(1, c.get()), 0);
    EXPECT_NE(err.text().find("Error in add_new_squidge\n"), std::string::npos);
}

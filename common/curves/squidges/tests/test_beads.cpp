/*
 * Tests beads placed along a knot's segment: their order in the list, cloning, cached positions
 * and the walk through knots and beads. Most checks start from a small curve whose head knot
 * receives the beads, then change a bead or a neighbouring knot and look at what the list or cache
 * holds afterwards.
 */
#include <memory>

#include "CurveTestSupport.h"

using namespace curvetest;

TEST(BeadList, InsertKeepsParameterOrderAndRefusesOutOfRange) {
    std::unique_ptr<Squidge> s(wave());
    Knot* k = s->head();
    Bead* first = k->add_bead_at(0.5);
    k->add_bead_at(0.2);
    Bead* second = k->add_bead_at(0.5);
    EXPECT_EQ(bead_ts(k), (std::vector<double>{0.2, 0.5, 0.5}));
    // A bead with an equal parameter goes behind the one already there, so the order is 0.2,
    // first, second.
    EXPECT_EQ(k->beads()->head()->next(), first);
    EXPECT_EQ(k->beads()->tail(), second);
    // Capture has to start before the refused call. Reading the text ends it, so it can be read
    // only once.
    StderrCapture err;
    EXPECT_EQ(k->add_bead_at(1.0000001), nullptr);
    EXPECT_NE(err.text().find("Bad parameter in BeadList::insert\n"), std::string::npos);
    EXPECT_NE(k->add_bead_at(1.0), nullptr);
    EXPECT_NE(k->add_bead_at(0.0), nullptr);
    EXPECT_EQ(bead_ts(k), (std::vector<double>{0.0, 0.2, 0.5, 0.5, 1.0}));
    k->beads()->reposition(first, 0.9);
    EXPECT_EQ(bead_ts(k), (std::vector<double>{0.0, 0.2, 0.5, 0.9, 1.0}));
    k->beads()->remove(first);
    // remove() only takes the bead out of the list, so the test has to delete it.
    delete first;
    EXPECT_EQ(k->beads()->count(), 4);
}

namespace {
// A bead that remembers which one it was copied from.
class TaggedBead : public Bead {
public:
    TaggedBead(double t, Knot* k, int tag) : Bead(t, k), tag(tag) {}
    // The clone starts with the original's knot; the list clone below must point it at the knot it
    // was given.
    Bead* clone() const override { return new TaggedBead(t(), knot(), tag); }
    int tag;
};
}  // namespace

TEST(BeadList, CloneOfEqualParametersComesOutReversed) {
    std::unique_ptr<Squidge> s(wave());
    Knot* k = s->head();
    for (int tag = 1; tag <= 3; ++tag) k->add_bead(new TaggedBead(0.4, nullptr, tag));
    std::unique_ptr<BeadList> copy(k->beads()->clone(nth(*s, 1)));
    std::vector<int> tags;
    for (Bead* b = copy->head(); b != nullptr; b = b->next()) {
        tags.push_back(static_cast<TaggedBead*>(b)->tag);
        EXPECT_EQ(b->knot(), nth(*s, 1));
        EXPECT_EQ(b->t(), 0.4);
    }
    EXPECT_EQ(tags, (std::vector<int>{3, 2, 1}));
}

TEST(Bead, PositionsFollowTheirSegment) {
    std::unique_ptr<Squidge> s(make_squidge({{{0, 0}, {0, 0}, {1, 2}}, {{4, 0}, {3, 2}, {4, 0}}}));
    Knot* k = s->head();
    Bead* b = k->add_bead_at(0.5);
    // The control points (0,0), (1,2), (3,2), (4,0) give x = (0 + 3 + 9 + 4) / 8 = 2 and y = (6 +
    // 6) / 8 = 1.5 at t = 0.5.
    expect_near(b->position(), Vector2(2, 1.5), 1e-15);
    EXPECT_EQ(b->position_state(), Bead::kExactPosition);
    expect_near(b->tangent(), Vector2(1, 0), 1e-12);
    b->set_parameter(0.0);
    EXPECT_EQ(b->position_state(), Bead::kNoPosition);
    expect_near(b->position(), Vector2(0, 0), 0);
    expect_near(b->position_fast(), Vector2(0, 0), 0);
    // Moving the next knot drops the cache of the segment's beads.
    b->set_parameter(0.5);
    b->position_fast();
    EXPECT_EQ(b->position_state(), Bead::kFastPosition);
    s->tail()->move_to(Vector2(8, 0));
    EXPECT_EQ(b->position_state(), Bead::kNoPosition);
    // The in-handle moves with its knot, from x = 3 to 7, so x = (0 + 3 + 21 + 8) / 8 = 4 while y
    // stays 1.5.
    expect_near(b->position_fast(), Vector2(4, 1.5), 1e-12);
    // On the last knot of an open curve a bead sits on the knot.
    Bead* end = s->tail()->add_bead_at(0.7);
    expect_near(end->position(), Vector2(8, 0), 0);
    expect_near(end->position_fast(), Vector2(8, 0), 0);
    EXPECT_EQ(end->position_state(), Bead::kExactPosition);
    // Walking order: knot, its beads, the next knot.
    EXPECT_EQ(k->next_along(), b);
    EXPECT_EQ(b->next_along(), s->tail());
    EXPECT_EQ(s->tail()->prev_along(), b);
    EXPECT_EQ(b->prev_along(), k);
    EXPECT_EQ(b->next_knot(), s->tail());
    EXPECT_EQ(s->tail()->prev_knot(), k);
}

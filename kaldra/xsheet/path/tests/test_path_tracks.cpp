#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "BaseCellList.h"
#include "Fairing.h"
#include "PathTestSupport.h"
#include "StreamRoundTrip.h"

using namespace pathtest;

namespace {

// A square of side 10 and a path track of 21 frames whose curves hold it.
struct SquareTrack {
    Sized<PathSubColumn> track{21};
    PathNumericColumnPolicy& policy = *track.path_policy();
    SetSquidge* square = polygon(*policy.curves(), {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
};

void expect_point(const Vector2& got, const Vector2& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-3) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3) << what;
}

}  // namespace

TEST(PathTracks, KeysSitOnTheirBeadsAndTheSheetCannotEditThem) {
    SquareTrack f;
    PathSubColumn& t = f.track;
    EXPECT_EQ(t.components(), 2);
    EXPECT_EQ(t.type_code(), 3);
    EXPECT_TRUE(t.is_path(0));
    EXPECT_TRUE(t.is_vertical(1));
    PathKeyCell* k = path_key(t, 1, bead(f.policy, *f.square, 1, 0.5));
    expect_point(at(t, 1), {10, 5}, "key value is its bead's position");
    EXPECT_EQ(k->type_code(), 3);
    EXPECT_FALSE(t.can_add_key(5));
    EXPECT_FALSE(t.can_remove_key(k));
    EXPECT_FALSE(t.accepts_cell(*k));
    EXPECT_EQ(f.policy.key_for_bead(k->bead_id()), k);
    EXPECT_EQ(f.policy.key_for_bead(k->bead_id() + 1), nullptr);
    // A key whose bead is gone sits at the origin.
    PathKeyCell* lost = path_key(t, 9, nullptr);
    expect_point(at(t, 9), {0, 0}, "lost bead");
    EXPECT_EQ(lost->path_distance(), 0.0);
    EXPECT_EQ(lost->curve_length(), 0.0);
}

TEST(PathTracks, InbetweensTakeTheShorterWayRoundAClosedCurve) {
    struct Case {
        const char* name;
        int knot_a;
        int knot_b;
        Vector2 halfway;
    };
    // A quarter turn forwards, and a quarter turn backwards (three forwards).
    const Case cases[] = {
        {"forwards", 0, 1, {10, 0}},
        {"backwards", 1, 0, {10, 0}},
    };
    for (const Case& c : cases) {
        SquareTrack f;
        SetBead* a = bead(f.policy, *f.square, c.knot_a, 0.5);
        SetBead* b = bead(f.policy, *f.square, c.knot_b, 0.5);
        PathKeyCell* first = path_key(f.track, 1, a);
        path_key(f.track, 21, b);
        EXPECT_FALSE(first->is_break()) << c.name;
        for (int frame = 2; frame < 21; ++frame) {
            const Vector2 p = at(f.track, frame);
            // Every in-between lies on the two half sides between the beads.
            const bool bottom = std::fabs(p.y) < 1e-3 && p.x >= 5 - 1e-3 && p.x <= 10 + 1e-3;
            const bool right = std::fabs(p.x - 10) < 1e-3 && p.y >= -1e-3 && p.y <= 5 + 1e-3;
            EXPECT_TRUE(bottom || right) << c.name << " frame " << frame << " at " << p.x << "," << p.y;
        }
        // Halfway in time is where the timing curve says, along the 10 units.
        auto* mid = static_cast<InbetweenCell*>(f.track.cell_at(11));
        ASSERT_TRUE(mid && mid->is_inbetween()) << c.name;
        const double along = 10.0 * mid->ratio();
        const Vector2 want = c.knot_a == 0 ? (along <= 5 ? Vector2(5 + along, 0) : Vector2(10, along - 5))
                                           : (along <= 5 ? Vector2(10, 5 - along) : Vector2(15 - along, 0));
        expect_point(at(f.track, 11), want, c.name);
    }
}

TEST(PathTracks, KeysOnDifferentCurvesHoldAtTheFirstBead) {
    SquareTrack f;
    SetSquidge* other = polygon(*f.policy.curves(), {{20, 0}, {30, 0}}, false);
    PathKeyCell* first = path_key(f.track, 1, bead(f.policy, *f.square, 0, 0.5));
    PathKeyCell* last = path_key(f.track, 11, bead(f.policy, *other, 0, 0.5));
    EXPECT_TRUE(first->is_break());
    EXPECT_TRUE(last->is_break());  // no next key
    for (int frame = 1; frame < 11; ++frame) expect_point(at(f.track, frame), {5, 0}, "held");
    expect_point(at(f.track, 11), {25, 0}, "second key");
}

TEST(PathTracks, DistancesAlongOpenAndClosedCurves) {
    // Open: measured from the first knot.
    {
        Sized<PathSubColumn> t(30);
        PathNumericColumnPolicy& p = *t.path_policy();
        SetSquidge* line = polygon(*p.curves(), {{0, 0}, {10, 0}, {20, 0}}, false);
        PathKeyCell* a = path_key(t, 1, bead(p, *line, 0, 0.4));
        PathKeyCell* b = path_key(t, 11, bead(p, *line, 1, 0.5));
        EXPECT_NEAR(a->path_distance(), 4.0, 1e-9);
        EXPECT_NEAR(b->path_distance(), 15.0, 1e-9);
        EXPECT_NEAR(a->curve_length(), 20.0, 1e-9);
        auto* mid = static_cast<PathInbetweenCell*>(t.cell_at(6));
        ASSERT_NE(mid, nullptr);
        EXPECT_NEAR(t.path_distance_at(6), 4.0 + 11.0 * mid->ratio(), 1e-9);
        EXPECT_NEAR(t.path_distance_at(1), 4.0, 1e-9);
        EXPECT_NEAR(t.path_distance_at(25), 15.0, 1e-9);  // held after the last key
        // Placing a key moves its bead; re-timed, the key shows the new place.
        b->place_at_distance(17.0);
        b->retime();
        EXPECT_NEAR(b->path_distance(), 17.0, 1e-9);
        expect_point(at(t, 11), {17, 0}, "placed");
        double lo = -1;
        double hi = -1;
        t.value_range(lo, hi);
        EXPECT_EQ(lo, 0.0);
        EXPECT_NEAR(hi, 20.0, 1e-9);
    }
    // Closed: accumulated along the shorter way between keys, so it can go below 0.
    {
        SquareTrack f;
        PathKeyCell* a = path_key(f.track, 1, bead(f.policy, *f.square, 0, 0.5));
        PathKeyCell* b = path_key(f.track, 5, bead(f.policy, *f.square, 3, 0.5));
        PathKeyCell* c = path_key(f.track, 9, bead(f.policy, *f.square, 2, 0.5));
        EXPECT_NEAR(a->path_distance(), 5.0, 1e-9);
        EXPECT_NEAR(b->path_distance(), -5.0, 1e-9);  // back through the head knot
        EXPECT_NEAR(c->path_distance(), -15.0, 1e-9);
        // Placing on a closed curve counts from the head knot.
        a->place_at_distance(12.0);
        a->retime();
        expect_point(at(f.track, 1), {10, 2}, "placed on the square");
    }
}

TEST(PathTracks, TimingGraphMeasuresPathDistance) {
    Sized<PathSubColumn> t(9);
    PathNumericColumnPolicy& p = *t.path_policy();
    SetSquidge* line = polygon(*p.curves(), {{0, 0}, {10, 0}, {20, 0}}, false);
    path_key(t, 1, bead(p, *line, 0, 0.4));
    path_key(t, 9, bead(p, *line, 1, 0.2));
    std::unique_ptr<Fairing> graph(t.make_timing_graph());
    ASSERT_NE(graph, nullptr);
    // No margin: the range is the curve's length.
    EXPECT_EQ(t.graph_min(), 0.0);
    EXPECT_NEAR(t.graph_max(), 20.0, 1e-9);
    EXPECT_NEAR(graph->point(0)->point.y, 4.0 / 20.0, 1e-9);
    // A single key on a lost bead: a range of nothing is widened by 1 each side.
    Sized<PathSubColumn> lone(9);
    path_key(lone, 1, nullptr);
    delete lone.make_timing_graph();
    EXPECT_EQ(lone.graph_min(), -1.0);
    EXPECT_EQ(lone.graph_max(), 1.0);
}

TEST(PathStreams, StoredPolicyReloadsItsCurvesAndFindsTheBeads) {
    for (bool binary : {false, true}) {
        SquareTrack f;
        PathKeyCell* a = path_key(f.track, 1, bead(f.policy, *f.square, 0, 0.5));
        path_key(f.track, 21, bead(f.policy, *f.square, 1, 0.5));
        auto back = roundtrip::round_trip<PathSubColumn>(binary, &f.track);
        ASSERT_EQ(back.error, 0) << binary;
        ASSERT_NE(back.object, nullptr) << binary;
        PathSubColumn& t = *back.object;
        PathNumericColumnPolicy* p = t.path_policy();
        ASSERT_NE(p, nullptr) << binary;
        EXPECT_EQ(p->track(), &t);
        auto* k = static_cast<PathKeyCell*>(t.first_key_cell());
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->bead_id(), a->bead_id());
        ASSERT_NE(p->bead_of(k), nullptr) << binary;
        // The key index is filled by the file check.
        EXPECT_EQ(p->key_for_bead(k->bead_id()), nullptr);
        EXPECT_FALSE(t.has_modified_cells());
        EXPECT_EQ(p->key_for_bead(k->bead_id()), k);
        for (int frame : {1, 7, 11, 21}) expect_point(at(t, frame), at(f.track, frame), "same positions");
    }
}

TEST(PathStreams, CopiesHaveTheirOwnCurves) {
    SquareTrack f;
    SetBead* a = bead(f.policy, *f.square, 0, 0.5);
    PathKeyCell* k = path_key(f.track, 1, a);
    path_key(f.track, 21, bead(f.policy, *f.square, 1, 0.5));
    std::unique_ptr<PathSubColumn> copy(static_cast<PathSubColumn*>(f.track.clone()));
    PathNumericColumnPolicy* p = copy->path_policy();
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->curves(), f.policy.curves());
    auto* ck = static_cast<PathKeyCell*>(copy->first_key_cell());
    EXPECT_EQ(p->key_for_bead(ck->bead_id()), ck);
    Bead* cb = p->bead_of(ck);
    ASSERT_NE(cb, nullptr);
    EXPECT_NE(cb, a);
    // Moving the original's bead leaves the copy where it was.
    k->place_at_distance(3.0);
    k->retime();
    expect_point(at(f.track, 1), {3, 0}, "original");
    ck->retime();
    expect_point(at(*copy, 1), {5, 0}, "copy");
}

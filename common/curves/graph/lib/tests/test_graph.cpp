// Graph curves: values, edits, lookup tables, streams and damaged counts.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "CapturedStderr.h"
#include "ColourGraph.h"
#include "Graph.h"
#include "GraphListener.h"
#include "StreamRoundTrip.h"

namespace {

// Keeps the two callbacks apart but ignores which graph sent them, so one listener can total the
// calls of several graphs.
class CountingListener : public GraphListener {
public:
    void graph_changed(Graph&) override { ++changes; }
    void graph_destroyed(Graph&) override { ++destroyed; }
    int changes = 0;
    int destroyed = 0;
};

// Same count, and points and handles within the tolerance.
void expect_same_points(const Graph& a, const Graph& b, double tolerance) {
    // A failed ASSERT leaves only this helper, which stops the loop from dereferencing points b
    // lacks; the calling test carries on.
    ASSERT_EQ(a.count(), b.count());
    for (int i = 0; i < a.count(); ++i) {
        const GraphCP& p = *a.get_cp(i);
        const GraphCP& q = *b.get_cp(i);
        // Pointers to members let one pair of checks cover the position and both handles.
        for (auto m : {&GraphCP::point, &GraphCP::in_tangent, &GraphCP::out_tangent}) {
            EXPECT_NEAR((p.*m).x, (q.*m).x, tolerance) << i;
            EXPECT_NEAR((p.*m).y, (q.*m).y, tolerance) << i;
        }
    }
}

void expect_point(const Vector2& p, double x, double y) {
    EXPECT_NEAR(p.x, x, 1e-12);
    EXPECT_NEAR(p.y, y, 1e-12);
}

TEST(Graph, DefaultIsTheIdentity) {
    Graph g;
    for (int i = 0; i <= 256; ++i) EXPECT_NEAR(g.value(i / 256.0), i / 256.0, 1e-9) << i;
    const uint8_t* t8 = g.table_8bit();
    for (int i = 0; i < 256; ++i) EXPECT_EQ(t8[i], i);
    const uint16_t* t16 = g.table_16bit();
    // 65535 is 255 x 257, so this stride visits 256 evenly spaced entries, both ends included.
    for (int i = 0; i < 65536; i += 257) EXPECT_EQ(t16[i], i);
    EXPECT_EQ(t16[65535], 65535);
}

TEST(Graph, StraightLinesAndMirrors) {
    Graph g;
    g.set_straight_line(0.5);
    EXPECT_NEAR(g.value(1.0), 0.5, 1e-12);
    // Entries round to nearest with halves going up: 255 x 0.5 = 127.5 gives 128, and 65535 x 0.5
    // = 32767.5 gives 32768.
    EXPECT_EQ(g.table_8bit()[255], 128);
    EXPECT_EQ(g.table_16bit()[65535], 32768);

    Graph m;
    m.mirror_values(0.5);
    for (double x : {0.0, 0.25, 0.7, 1.0}) EXPECT_NEAR(m.value(x), 1 - x, 1e-9) << x;
    // A stale table is rebuilt from the mirrored curve.
    EXPECT_EQ(m.table_8bit()[0], 255);
}

TEST(Graph, HalfTurnTwiceGivesTheCurveBack) {
    Graph g;
    // Raising only the position leaves the handles behind, so the curve lacks half-turn symmetry
    // and a single turn must show.
    g.insert_cp(0, 0.3)->point.y = 0.6;
    g.get_cp(0)->set_broken();
    std::unique_ptr<Graph> before(static_cast<Graph*>(g.copy()));
    g.rotate_half_turn();
    // A half turn takes (x, y) to (1 - x, 1 - y), so the new value at 0.3 comes from the old one
    // at 0.7.
    EXPECT_NEAR(g.value(0.3), 1 - before->value(0.7), 1e-9);
    EXPECT_FALSE(g.inq_equal_points(*before));
    g.rotate_half_turn();
    expect_same_points(g, *before, 1e-15);
    EXPECT_TRUE(g.get_cp(0)->is_broken());
}

TEST(Graph, InsertKeepsTheCurve) {
    Graph g;
    std::vector<double> before;
    for (int i = 0; i <= 256; ++i) before.push_back(g.value(i / 256.0));
    GraphCP* p = g.insert_cp(0, 0.5);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(g.count(), 3);
    // Halving a cubic with controls 0, 1/3, 2/3, 1 averages neighbours: first 1/6, 1/2, 5/6, then
    // 1/3 and 2/3, then 1/2. The middle results become the new point and its handles, while the
    // outer handles shrink to 1/6 and 5/6.
    expect_point(p->point, 0.5, 0.5);
    expect_point(p->in_tangent, 1.0 / 3, 1.0 / 3);
    expect_point(p->out_tangent, 2.0 / 3, 2.0 / 3);
    expect_point(g.get_cp(0)->out_tangent, 1.0 / 6, 1.0 / 6);
    expect_point(g.get_cp(2)->in_tangent, 5.0 / 6, 5.0 / 6);
    for (int i = 0; i <= 256; ++i) EXPECT_NEAR(g.value(i / 256.0), before[static_cast<size_t>(i)], 1e-9) << i;
    // The index names the point that starts the segment. With three points the last segment starts
    // at 1, so 2 is refused with null, as is -1.
    EXPECT_EQ(g.insert_cp(2, 0.5), nullptr);
    EXPECT_EQ(g.insert_cp(-1, 0.5), nullptr);
}

TEST(Graph, RemoveRefusesEndsAndStrangers) {
    Graph g;
    g.insert_cp(0, 0.5);
    Graph other;
    EXPECT_FALSE(g.remove_cp(g.get_cp(0)));
    EXPECT_FALSE(g.remove_cp(g.get_cp(2)));
    EXPECT_FALSE(g.remove_cp(other.get_cp(0)));
    EXPECT_FALSE(g.remove_cp(nullptr));
    EXPECT_EQ(g.count(), 3);
    // Only the inner point may go; index 2 is then past the end and reads as null.
    EXPECT_TRUE(g.remove_cp(g.get_cp(1)));
    EXPECT_EQ(g.count(), 2);
    EXPECT_EQ(g.get_cp(2), nullptr);
}

TEST(Graph, EditsWithoutNotificationStillOutdateTables) {
    Graph g;
    // Builds the table before the edits, so that there is an old one to go out of date.
    EXPECT_EQ(g.table_8bit()[128], 128);
    g.insert_cp(0, 0.5)->point.y = 0.9;  // moved without a notification
    g.get_cp(1)->in_tangent.y = 0.9;
    g.get_cp(1)->out_tangent.y = 0.9;
    // The writes above go through bare pointers, so the graph is told of them here before its
    // table is read again.
    g.changed();
    // Entry i samples the curve at i / 255, which puts entry 255 exactly on x = 1.
    EXPECT_EQ(g.table_8bit()[128], std::lround(255 * g.value(128 / 255.0)));
    g.release_tables();
    EXPECT_EQ(g.table_8bit()[128], std::lround(255 * g.value(128 / 255.0)));
}

TEST(Graph, LimitTangentShortensAlongTheHandle) {
    struct Case {
        Vector2 handle;
        int side;
        Vector2 expected;
    } cases[] = {
        {{0.5, 0.5}, GraphCP::kOutgoing, {0.5, 0.5}},  // inside: kept
        {{2.0, 0.5}, GraphCP::kOutgoing, {1.0, 0.5}},  // beyond the next point's x
        {{0.3, 2.0}, GraphCP::kOutgoing, {0.1, 1.0}},  // above 1
        {{0.3, -1.0}, GraphCP::kOutgoing, {0.1, 0.0}},  // below 0
    };
    for (const Case& c : cases) {
        Graph g;
        // The handle's whole offset from the point is scaled, which keeps its direction. From (0,
        // 0.5) to (0.3, 2.0) the offset is (0.3, 1.5), but only 0.5 of height is left, so a third
        // of it remains and the handle ends at (0.1, 1.0).
        g.get_cp(0)->point = Vector2(0, 0.5);
        g.get_cp(0)->out_tangent = c.handle;
        g.limit_tangent(0, c.side);
        expect_point(g.get_cp(0)->out_tangent, c.expected.x, c.expected.y);
    }
}

TEST(Graph, InterpolateEnds) {
    Graph a;
    Graph b;
    b.set_straight_line(0.5);
    b.insert_cp(0, 0.25);
    Graph keep(a);
    keep.interpolate(b, 0.0);
    // Even at weight 0 the result takes on a point for b's extra one, though the shape stays that
    // of a.
    ASSERT_EQ(keep.count(), 3);
    for (double x : {0.0, 0.25, 0.6, 1.0}) EXPECT_NEAR(keep.value(x), a.value(x), 1e-9) << x;
    Graph take(a);
    take.interpolate(b, 1.0);
    for (int i = 0; i < take.count(); ++i) {
        // At full weight the comparison is made at the control points alone, each of which must
        // lie on b.
        const double x = take.get_cp(i)->point.x;
        EXPECT_NEAR(take.get_cp(i)->point.y, b.value(x), 1e-9) << x;
    }
    Graph half(a);
    half.interpolate(b, 0.5);
    EXPECT_NEAR(half.value(1.0), 0.75, 1e-9);
}

TEST(Graph, NearestPointAndHandle) {
    Graph g;
    double d = -1;
    EXPECT_EQ(g.nearest_point(0.9, 0.95, 0.01, &d), 1);
    // The distance handed back is squared: 0.1 x 0.1 + 0.05 x 0.05 = 0.0125.
    EXPECT_NEAR(d, 0.0125, 1e-12);
    EXPECT_EQ(g.nearest_point(0.5, 0.5, 0.01), -1);
    int side = 0;
    // The identity line's handles stand at thirds, so this spot is beside the first point's
    // outgoing handle and the next one beside the last point's incoming handle. The result names
    // the point, and side tells which handle.
    EXPECT_EQ(g.nearest_tangent(0.34, 0.33, 0.01, &side), 0);
    EXPECT_EQ(side, GraphCP::kOutgoing);
    EXPECT_EQ(g.nearest_tangent(0.66, 0.67, 0.01, &side), 1);
    EXPECT_EQ(side, GraphCP::kIncoming);
    // The first point's incoming handle sits on it and is not offered.
    EXPECT_EQ(g.nearest_tangent(0.0, 0.0, 0.01, &side), -1);
}

TEST(Graph, ListenerHearsChangesAndDestruction) {
    // Declared outside the block so that it outlives both graphs, which call it as they are
    // destroyed.
    CountingListener l;
    {
        Graph g;
        g.set_listener(&l);
        g.set_straight_line(0.3);
        g.mirror_values(0.5);
        Graph target;
        target.set_listener(&l);
        g.assign(target);
        // The line, the mirroring and the assignment count once each. Setting a listener is not
        // reported, and the assignment gives one call although both graphs have the listener.
        EXPECT_EQ(l.changes, 3);
    }
    EXPECT_EQ(l.destroyed, 2);
}

TEST(Graph, TangentSideOutOfRangeIsReported) {
    GraphCP p(Vector2(0.5, 0.25), Vector2(0.4, 0.2), Vector2(0.6, 0.3));
    const Vector2* got = nullptr;
    const std::string err = stderr_of([&] { got = &p.inq_tang(3); });
    EXPECT_NE(err.find("Invalid index in GraphCP::inq_tang\n"), std::string::npos);
    // Comparing addresses shows that the fallback is the point's own member and not a copy.
    EXPECT_EQ(got, &p.point);
    // Plain numbers pin the values behind kIncoming and kOutgoing.
    EXPECT_EQ(&p.inq_tang(1), &p.in_tangent);
    EXPECT_EQ(&p.inq_tang(2), &p.out_tangent);
}

TEST(GraphStreams, RoundTrip) {
    for (bool binary : {false, true}) {
        Graph g;
        g.insert_cp(0, 0.4)->set_broken();
        auto back = roundtrip::round_trip<Graph>(binary, &g);
        ASSERT_NE(back.object, nullptr) << binary;
        EXPECT_EQ(back.error, 0);
        // Neither codec keeps every bit of a double.
        const double tolerance = binary ? 1e-9 : 1e-6;
        expect_same_points(*back.object, g, tolerance);
        EXPECT_TRUE(back.object->get_cp(1)->is_broken());

        GraphCP cp(Vector2(0.5, 0.25), Vector2(0.4, 0.2), Vector2(0.6, 0.3), GraphCP::kBroken);
        auto cpb = roundtrip::round_trip<GraphCP>(binary, &cp);
        ASSERT_NE(cpb.object, nullptr);
        EXPECT_NEAR(cpb.object->out_tangent.x, 0.6, 1e-6);
        EXPECT_NEAR(cpb.object->out_tangent.y, 0.3, 1e-6);
        EXPECT_EQ(cpb.object->flags, GraphCP::kBroken);

        ColourGraph c;
        // High lies below low here, and the bounds must come back unswapped.
        c.set_high(0.25);
        c.set_low(0.75);
        c.mirror_values(0.4);
        auto cb = roundtrip::round_trip<ColourGraph>(binary, &c);
        ASSERT_NE(cb.object, nullptr);
        expect_same_points(*cb.object, c, tolerance);
        EXPECT_NEAR(cb.object->low(), 0.75, tolerance);
        EXPECT_NEAR(cb.object->high(), 0.25, tolerance);
    }
}

TEST(GraphStreams, TooFewPointsBecomeTheIdentityLine) {
    for (int n : {0, 1}) {
        // The record writes a hand-made body under Graph's descriptor, so the reader builds a
        // Graph from it. The body is a count, then flags and six coordinates for each point.
        roundtrip::Record record(Graph::descriptor(), [n](QOROStream& o) {
            o << n;
            for (int i = 0; i < n; ++i) o << 0 << 0.5 << 0.5 << 0.5 << 0.5 << 0.5 << 0.5;
        });
        roundtrip::ReadBack<Graph> back;
        const std::string err = stderr_of([&] { back = roundtrip::round_trip<Graph>(true, &record); });
        ASSERT_NE(back.object, nullptr) << n;
        EXPECT_EQ(back.object->count(), 2);
        EXPECT_NEAR(back.object->value(0.3), 0.3, 1e-9);
        EXPECT_NE(err.find("identity line"), std::string::npos);
    }
    Graph g;
    const std::string err = stderr_of([&] { g.set_count(1); });
    EXPECT_NE(err.find("identity line"), std::string::npos);
    EXPECT_EQ(g.count(), 2);
    EXPECT_NEAR(g.value(0.7), 0.7, 1e-9);
    // A count of four is accepted, but the identity line does not survive it: the curve now reads
    // 0 at the middle.
    g.set_count(4);
    EXPECT_EQ(g.count(), 4);
    EXPECT_EQ(g.value(0.5), 0.0);
}

TEST(GraphStreams, DamagedCountIsABadRead) {
    // Counts of 0 and 1 are repaired, but a negative count, or 1048576 with no points behind it,
    // must leave a read error.
    for (int n : {-1, 1 << 20}) {
        roundtrip::Record record(Graph::descriptor(), [n](QOROStream& o) { o << n; });
        auto back = roundtrip::round_trip<Graph>(true, &record);
        EXPECT_NE(back.error, 0) << n;
    }
    // Points cut short.
    roundtrip::Record cut(Graph::descriptor(), [](QOROStream& o) { o << 3 << 0 << 0.5; });
    // Three points are promised, but the data stops after the first one's flags and x.
    EXPECT_NE(roundtrip::round_trip<Graph>(true, &cut).error, 0);
}

TEST(ColourGraph, RangeMapsTheCurve) {
    ColourGraph c;
    c.set_high(0.0);
    c.set_low(1.0);
    // Swapped bounds do not flip the curve: the smaller one is the bottom of the range, whichever
    // name it has.
    EXPECT_NEAR(c.value(0.0), 0.0, 1e-12);
    EXPECT_NEAR(c.value(1.0), 1.0, 1e-12);
    ColourGraph narrow;
    narrow.set_high(0.75);
    narrow.set_low(0.25);
    EXPECT_NEAR(narrow.value(0.5), 0.5, 1e-9);
    // The top is 0.75 x 255 = 191.25, rounded to 191, and the bottom 0.25 x 255 = 63.75, rounded
    // to 64.
    EXPECT_EQ(narrow.table_8bit()[255], 191);
    EXPECT_EQ(narrow.table_8bit()[0], 64);
}

TEST(ColourGraph, InterpolateMirrorsWhenTheRangeTurnsOver) {
    ColourGraph reversed;
    reversed.set_high(0.0);
    reversed.set_low(1.0);
    ColourGraph half;
    half.interpolate(reversed, 0.5);
    // Blending high from 1 to 0 and low from 0 to 1 makes them meet halfway. They have not
    // crossed, so the points stay as they are.
    EXPECT_DOUBLE_EQ(half.high(), 0.5);
    EXPECT_DOUBLE_EQ(half.low(), 0.5);
    EXPECT_NEAR(half.get_cp(1)->point.y, 1.0, 1e-12);  // not mirrored
    ColourGraph most;
    most.interpolate(reversed, 0.75);
    // High is 1 - 0.75 = 0.25 and low is 0.75, so the bounds have crossed and the points are
    // mirrored to match.
    EXPECT_DOUBLE_EQ(most.high(), 0.25);
    EXPECT_DOUBLE_EQ(most.low(), 0.75);
    EXPECT_NEAR(most.get_cp(1)->point.y, 0.0, 1e-12);  // mirrored: y became 1 - y
}

TEST(GraphThreads, TablesBuiltOnceFromManyThreads) {
    ColourGraph g;
    g.set_straight_line(0.8);
    // Sized up front so that each thread writes its own slot without a lock and the vector never
    // reallocates under them.
    std::vector<const uint16_t*> got(4, nullptr);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop changes it while threads run. Both tables
    // are requested, so their first builds can overlap.
    for (size_t i = 0; i < got.size(); ++i) threads.emplace_back([&, i] { got[i] = g.table_16bit(); g.table_8bit(); });
    for (auto& t : threads) t.join();
    // Equal pointers mean that all the threads were given one shared table.
    for (const uint16_t* t : got) EXPECT_EQ(t, got[0]);
    EXPECT_EQ(got[0][65535], 52428);
}

}  // namespace

namespace {

TEST(Graph, PointsThatGiveNoNumberReadAsZeroInTheTables) {
    Graph g;
    // This makes the curve's start NaN. Converting NaN to an integer is undefined in C++, so the
    // table code has to catch it first, and entry 0 must read 0.
    g.get_cp(0)->point.y = std::nan("");
    g.get_cp(0)->out_tangent.y = 1e300;
    g.changed();
    ASSERT_NE(g.table_8bit(), nullptr);
    ASSERT_NE(g.table_16bit(), nullptr);
    EXPECT_EQ(g.table_8bit()[0], 0);
    EXPECT_EQ(g.table_16bit()[0], 0);
}

}  // namespace

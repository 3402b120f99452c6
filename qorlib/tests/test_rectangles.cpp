/*
 * Checks the integer and real rectangle classes and their bound variants, which carry an emptiness
 * state beside the rectangle. Most tests hold a table of inputs with hand-computed edges; a loop
 * runs each row and passes the result to an expect_rect overload, which compares the four edges
 * and prints the row's label on a mismatch. Operations on two rectangles are mostly tried in both
 * operand orders, so a rule that favours one side shows up. The integer and real classes differ on
 * purpose in places, such as inflation past zero size and the intersection of separate rectangles,
 * so an expectation can't be carried from one to the other.
 */
#include <gtest/gtest.h>

#include "IntRect.h"
#include "Rectangle.h"
#include "fake_streams.h"

namespace {

struct Corners {
    int x0, y0, x1, y1;
};

// EXPECT rather than ASSERT lets a failing rectangle report every wrong edge at once, and the
// caller's table loop carries on with its next row.
void expect_rect(const IntRect& r, const Corners& c, const char* what = "") {
    EXPECT_EQ(r.min_x(), c.x0) << what;
    EXPECT_EQ(r.min_y(), c.y0) << what;
    EXPECT_EQ(r.max_x(), c.x1) << what;
    EXPECT_EQ(r.max_y(), c.y1) << what;
}

void expect_rect(const QORRectangle& r, double x0, double y0, double x1, double y1, const char* what = "") {
    EXPECT_DOUBLE_EQ(r.min_x(), x0) << what;
    EXPECT_DOUBLE_EQ(r.min_y(), y0) << what;
    EXPECT_DOUBLE_EQ(r.max_x(), x1) << what;
    EXPECT_DOUBLE_EQ(r.max_y(), y1) << what;
}

// Takes the edges in the order of Corners and reorders them for the four-int constructor, which
// wants both y values before both x values. That constructor sorts each pair, so an inverted
// rectangle can't be built this way; the inflate test below gets one by shrinking instead.
IntRect pixels(int x0, int y0, int x1, int y1) { return IntRect(y1, y0, x0, x1); }

TEST(IntRectConstruction, ArgumentOrdersAndModes) {
    // The mode decides whether the second point is a pixel to cover or a plain corner. Points
    // (3,4) and (1,6) cover columns 1 to 3 and rows 4 to 6, so mode 1 puts the maximum edges one
    // past them, at 4 and 7, while mode 0 leaves them at 3 and 6. The enclosing row rounds
    // outwards: -0.5 goes down to -1 and 1.2 up to 2, while 2.0 is already whole and stays.
    const struct {
        const char* what;
        IntRect r;
        Corners c;
    } rows[] = {
        {"top, bottom, left, right normalised", IntRect(10, 0, 5, 2), {2, 0, 5, 10}},
        {"covering pixels (mode 1)", IntRect(IntVector2(3, 4), IntVector2(1, 6), 1), {1, 4, 4, 7}},
        {"one pixel (mode 1)", IntRect(IntVector2(3, 4), IntVector2(3, 4), 1), {3, 4, 4, 5}},
        {"corners (mode 0)", IntRect(IntVector2(3, 4), IntVector2(1, 6), 0), {1, 4, 3, 6}},
        {"corner and size", IntRect(IntVector2(2, 3), 4, 5), {2, 3, 6, 8}},
        {"corner and negative size", IntRect(IntVector2(2, 3), -4, -5), {-2, -2, 2, 3}},
        {"corner and zero size", IntRect(IntVector2(2, 3), 0, 0), {2, 3, 2, 3}},
        {"four points", IntRect(IntVector2(1, 9), IntVector2(-3, 2), IntVector2(4, 4), IntVector2(0, 0)), {-3, 0, 4, 9}},
        {"enclosing a real rectangle",
         IntRect::enclosing(QORRectangle(Vector2(-0.5, 0.2), Vector2(1.2, 2.0))), {-1, 0, 2, 2}},
    };
    for (const auto& r : rows) expect_rect(r.r, r.c, r.what);
    // Sizes are plain edge differences, 5 - 2 = 3 and 10 - 0 = 10, with no extra one for the last
    // pixel, because the maximum edge already lies one past it.
    EXPECT_EQ(IntRect(10, 0, 5, 2).width(), 3);
    EXPECT_EQ(IntRect(10, 0, 5, 2).height(), 10);
    EXPECT_TRUE(IntRect().is_empty());
    // One side of zero length is enough to be empty, even though the other is 5 long.
    EXPECT_TRUE(pixels(0, 0, 5, 0).is_empty());
    EXPECT_FALSE(pixels(0, 0, 1, 1).is_empty());
}

TEST(IntRectPoints, MaximumEdgeIsInsideForContainsButOutsideForOutcodes) {
    const IntRect r = pixels(0, 0, 10, 10);
    // The outcode adds 1 for x below the minimum, 2 for x at or past the maximum, 4 for y below
    // the minimum and 8 for y at or past the maximum. So (10,10) gives 2 + 8 although contains
    // accepts it, and (11,-1) gives 2 + 4. The minimum edges count as inside for both calls, as
    // (0,0) shows.
    const struct {
        IntVector2 p;
        bool contains;
        int outcode;
    } rows[] = {
        {{0, 0}, true, 0},     {{10, 10}, true, 2 + 8}, {{9, 9}, true, 0},
        {{-1, 5}, false, 1},   {{5, 11}, false, 8},     {{11, -1}, false, 2 + 4},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(r.contains(row.p), row.contains) << row.p.x << "," << row.p.y;
        EXPECT_EQ(r.is_outside(row.p), !row.contains);
        EXPECT_EQ(r.outcode(row.p), row.outcode) << row.p.x << "," << row.p.y;
    }
    // Sharing the maximum edges still counts as contained; one column further, at 11, does not.
    EXPECT_TRUE(r.contains_rect(pixels(2, 2, 10, 10)));
    EXPECT_FALSE(r.contains_rect(pixels(2, 2, 11, 10)));
    EXPECT_FALSE(r.contains_rect(pixels(2, 2, 2, 10)));  // an empty one is never contained
}

// Pixel rectangles overlap when they share a pixel, whichever side they touch
// on and in either order.
TEST(IntRectOverlap, TouchingOnAnySideIsNotAnOverlap) {
    // Expected intersections take the larger minimum and the smaller maximum on each axis. For the
    // crossing row x runs from max(0,5) = 5 to min(10,15) = 10 and y from max(0,-5) = 0 to
    // min(10,5) = 5. Without a shared pixel the result is the rectangle of four zeros, so callers
    // can't read a position or a gap out of it.
    const IntRect r = pixels(0, 0, 10, 10);
    const struct {
        const char* what;
        IntRect other;
        bool overlaps;
        Corners intersection;
    } rows[] = {
        {"touching right", pixels(10, 0, 20, 10), false, {0, 0, 0, 0}},
        {"touching left", pixels(-5, 0, 0, 10), false, {0, 0, 0, 0}},
        {"touching top", pixels(0, 10, 10, 15), false, {0, 0, 0, 0}},
        {"touching bottom", pixels(0, -5, 10, 0), false, {0, 0, 0, 0}},
        {"disjoint", pixels(20, 20, 30, 30), false, {0, 0, 0, 0}},
        {"one shared column", pixels(9, 0, 20, 10), true, {9, 0, 10, 10}},
        {"one shared row at the bottom", pixels(0, -5, 10, 1), true, {0, 0, 10, 1}},
        {"crossing", pixels(5, -5, 15, 5), true, {5, 0, 10, 5}},
        {"inside", pixels(2, 3, 4, 5), true, {2, 3, 4, 5}},
        {"around", pixels(-2, -2, 12, 12), true, {0, 0, 10, 10}},
        {"empty inside", pixels(5, 5, 5, 8), false, {0, 0, 0, 0}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(r.overlaps(row.other), row.overlaps) << row.what;
        EXPECT_EQ(row.other.overlaps(r), row.overlaps) << row.what << " (swapped)";
        expect_rect(r.intersected(row.other), row.intersection, row.what);
        expect_rect(row.other.intersected(r), row.intersection, row.what);
        // The in-place form changes its object, so it works on a copy and leaves r intact for the
        // later rows.
        IntRect in_place = r;
        in_place.intersect(row.other);
        EXPECT_EQ(in_place, r.intersected(row.other)) << row.what;
    }
}

TEST(IntRectGrowth, UnionsInclusionAndInflation) {
    // The empty rectangle lies far away at (100,100) so that a union which took in its corner
    // would stretch to 100 and fail. An empty operand must add nothing, on either side.
    const IntRect a = pixels(0, 0, 2, 2), b = pixels(5, -1, 6, 1), empty = pixels(100, 100, 100, 100);
    expect_rect(a.united(b), {0, -1, 6, 2}, "union");
    expect_rect(a + b, {0, -1, 6, 2}, "operator+");
    expect_rect(a.united(empty), {0, 0, 2, 2}, "empty right operand");
    expect_rect(empty.united(a), {0, 0, 2, 2}, "empty left operand");

    IntRect p = pixels(0, 0, 1, 1);
    // A pixel takes up a unit square, so including (3,-2) moves the maximum x to 3 + 1 = 4. The
    // same coordinates given to include_point below move it only to 3. In both cases the minimum y
    // drops to -2 and the maximum y stays at 1.
    p.include_pixel({3, -2});
    expect_rect(p, {0, -2, 4, 1}, "include_pixel");
    IntRect q = pixels(0, 0, 1, 1);
    q.include_point({3, -2});
    expect_rect(q, {0, -2, 3, 1}, "include_point");
    IntRect r = pixels(0, 0, 1, 1);
    r.include_rect(pixels(-1, 4, 2, 6));
    expect_rect(r, {-1, 0, 2, 6}, "include_rect");

    IntRect s = pixels(0, 0, 4, 4);
    // The minimum edges move to 0 + 3 = 3 and the maximum edges to 4 - 3 = 1, so the result is
    // inverted. Code that shrinks an IntRect has to expect this.
    s.inflate(-3);  // never normalised
    expect_rect(s, {3, 3, 1, 1}, "inflate -3");
    IntRect t = pixels(0, 0, 4, 4);
    // Inflating by (1,2) gives (-1,-2) to (5,6), and moving by (10,10) then gives (9,8) to
    // (15,16).
    t.inflate_by_vector({1, 2});
    t.translate({10, 10});
    expect_rect(t, {9, 8, 15, 16}, "inflate and translate");
    IntRect u = pixels(0, 0, 4, 4);
    // The x edges become 0 and -2 and are then swapped, so the value that was set ends up as the
    // minimum edge.
    u.set_max_x(-2);  // set, then normalised
    expect_rect(u, {-2, 0, 0, 4}, "set_max_x");
}

// Emptiness here is a state of the object and not a question of size, unlike IntRect::is_empty. A
// default-made object is empty, and one made from a rectangle is not, even at zero size. Unions
// treat the empty state as neutral, while an intersection with it is empty.
TEST(BoundIntRect, EmptyFlagInUnionsAndIntersections) {
    const BoundIntRect none;
    const BoundIntRect a(pixels(0, 0, 10, 10));
    const BoundIntRect zero_size(pixels(3, 3, 3, 3));
    EXPECT_TRUE(none.is_empty());
    EXPECT_FALSE(zero_size.is_empty());  // made from a rectangle, whatever its size

    EXPECT_EQ(none.united(a), a);
    EXPECT_EQ(a.united(none), a);
    EXPECT_EQ(none.united(none), none);
    expect_rect(a.united(BoundIntRect(pixels(-5, 2, 0, 20))).rect(), {-5, 0, 10, 20}, "union");

    // Rows marked empty leave their corners as {}, since those values are not compared.
    const struct {
        const char* what;
        BoundIntRect other;
        bool empty;
        Corners result;
    } rows[] = {
        {"shared edge", BoundIntRect(pixels(10, 0, 20, 10)), true, {}},
        {"shared bottom edge", BoundIntRect(pixels(0, -4, 10, 0)), true, {}},
        {"disjoint", BoundIntRect(pixels(30, 30, 40, 40)), true, {}},
        {"empty operand", none, true, {}},
        {"crossing", BoundIntRect(pixels(5, 5, 15, 15)), false, {5, 5, 10, 10}},
        {"inside", BoundIntRect(pixels(1, 2, 3, 4)), false, {1, 2, 3, 4}},
    };
    for (const auto& r : rows) {
        const BoundIntRect i = a.intersection(r.other);
        EXPECT_EQ(i.is_empty(), r.empty) << r.what;
        // The rectangle is examined only for a non-empty result; for an empty one the flag is all
        // the test relies on.
        if (!r.empty) expect_rect(i.rect(), r.result, r.what);
        EXPECT_EQ(r.other.intersection(a).is_empty(), r.empty) << r.what << " (swapped)";
        BoundIntRect in_place = a;
        in_place.intersect(r.other);
        EXPECT_EQ(in_place, i) << r.what;
    }
    EXPECT_TRUE(none.intersection(a).is_empty());

    // Growing must not turn the empty state into a real rectangle, or later unions would take in
    // an area that nobody added.
    BoundIntRect grown = none;
    grown.inflate_by_vector({5, 5});
    EXPECT_TRUE(grown.is_empty());
    EXPECT_NE(none, a);
    EXPECT_NE(a, BoundIntRect(pixels(0, 0, 10, 11)));
}

TEST(QORRectangleConstruction, ArgumentOrders) {
    const Vector2 pts[] = {{3, -1}, {-2, 5}, {0, 0}};
    // The four-double constructor takes y before x and keeps what it is given: (1,2,3,4) means x
    // from 2 to 4 and y from 1 to 3, and (3,4,1,2) stays inverted. The forms built from points
    // sort their edges, so a negative size reaches back from the corner: 1 - 2 = -1 and 1 - 3 =
    // -2.
    const struct {
        const char* what;
        QORRectangle r;
        double x0, y0, x1, y1;
    } rows[] = {
        {"four doubles: bottom, left, top, right", QORRectangle(1, 2, 3, 4), 2, 1, 4, 3},
        {"four doubles are not normalised", QORRectangle(3, 4, 1, 2), 4, 3, 2, 1},
        {"two corners normalised", QORRectangle(Vector2(4, 1), Vector2(2, 3)), 2, 1, 4, 3},
        {"four points", QORRectangle(Vector2(1, 1), Vector2(-1, 4), Vector2(2, 0), Vector2(0, 2)), -1, 0, 2, 4},
        {"array of points", QORRectangle(3, pts), -2, -1, 3, 5},
        {"corner and size", QORRectangle(Vector2(1, 1), 2.0, 3.0), 1, 1, 3, 4},
        {"corner and negative size", QORRectangle(Vector2(1, 1), -2.0, -3.0), -1, -2, 1, 1},
        {"corner and zero size", QORRectangle(Vector2(1, 1), 0.0, 0.0), 1, 1, 1, 1},
        {"from pixels", QORRectangle(pixels(1, 2, 3, 4)), 1, 2, 3, 4},
    };
    for (const auto& r : rows) expect_rect(r.r, r.x0, r.y0, r.x1, r.y1, r.what);
    const QORRectangle r(Vector2(0, 0), Vector2(4, 2));
    EXPECT_DOUBLE_EQ(r.size().x, 4);
    EXPECT_DOUBLE_EQ(r.size().y, 2);
    // The two mixed corners join the minimum of one axis to the maximum of the other, here (0,2)
    // and (4,0). Checking the coordinate that is not zero tells them apart from the plain minimum
    // corner.
    EXPECT_DOUBLE_EQ(r.inq_min_x_max_y().y, 2);
    EXPECT_DOUBLE_EQ(r.inq_max_x_min_y().x, 4);
}

TEST(QORRectangleEdits, InflationNormalisesAndEdgesDoNotCross) {
    const QORRectangle square(Vector2(0, 0), Vector2(2, 2));
    QORRectangle shrunk = square;
    shrunk.inflate(-2);
    expect_rect(shrunk, 0, 0, 2, 2, "inflate -2");  // (2,2)-(0,0), swapped back
    EXPECT_DOUBLE_EQ(shrunk.centre().x, 1);
    EXPECT_DOUBLE_EQ(shrunk.width(), 2);
    // Each axis is put in order by itself. x grows to -1 and 3, while y becomes 0 + 2 = 2 and 2 -
    // 2 = 0 and is swapped back to 0 and 2.
    QORRectangle mixed = square;
    mixed.inflate_by_vector({1, -2});
    expect_rect(mixed, -1, 0, 3, 2, "inflate_by_vector (1, -2)");

    QORRectangle r = square;
    // An edge setter that would pass the opposite edge leaves the rectangle as it was. It neither
    // clamps nor swaps, unlike IntRect::set_max_x, which swaps.
    r.set_min_x(3);  // would cross: ignored
    r.set_max_y(-1);
    expect_rect(r, 0, 0, 2, 2, "crossing edits");
    r.set_min_y(2);  // reaching the opposite edge is allowed
    // The width is measured from the minimum edge, which stays at 0, so the maximum x becomes 5.
    // The rectangle has no height at this point, and the refused negative height keeps it so.
    r.set_width(5);
    r.set_height(-1);  // ignored
    expect_rect(r, 0, 2, 5, 2, "allowed edits");

    QORRectangle c = square;
    // The size is kept: a side of 2 centred on 10 runs from 9 to 11.
    c.centre_on({10, 10});
    expect_rect(c, 9, 9, 11, 11, "centre_on");
    c.translate({-9, 1});
    expect_rect(c, 0, 10, 2, 12, "translate");
}

TEST(QORRectanglePoints, BorderInsideForContainsOutsideForOutcodes) {
    const QORRectangle r(Vector2(0, 0), Vector2(1, 1));
    // The outcode bits are those of IntRect, but here a point lying on a minimum edge also counts
    // as outside: (0,0.5) is contained and still gives 1. Distances are squared and run to the
    // nearest point of the rectangle, so (3,5) is 2 and 4 away from (1,1), giving 4 + 16 = 20. A
    // contained point has distance 0 and clamps to itself.
    const struct {
        Vector2 p;
        bool contains;
        int outcode;
        double distance_squared;
        Vector2 clamped;
    } rows[] = {
        {{0.5, 0.5}, true, 0, 0, {0.5, 0.5}},
        {{0, 0.5}, true, 1, 0, {0, 0.5}},
        {{1, 1}, true, 2 + 8, 0, {1, 1}},
        {{3, 5}, false, 2 + 8, 20, {1, 1}},
        {{0.5, 3}, false, 8, 4, {0.5, 1}},
        {{-2, -1}, false, 1 + 4, 5, {0, 0}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(r.contains(row.p), row.contains) << row.p.x << "," << row.p.y;
        EXPECT_EQ(r.outcode(row.p), row.outcode) << row.p.x << "," << row.p.y;
        EXPECT_DOUBLE_EQ(r.distance_squared_to(row.p), row.distance_squared) << row.p.x << "," << row.p.y;
        const Vector2 c = r.clamp_point(row.p);
        EXPECT_DOUBLE_EQ(c.x, row.clamped.x);
        EXPECT_DOUBLE_EQ(c.y, row.clamped.y);
    }
}

TEST(QORRectangleOverlap, SharedEdgesDoNotOverlapAndIntersectionOfApartIsTheGap) {
    const QORRectangle unit(Vector2(0, 0), Vector2(1, 1));
    const struct {
        const char* what;
        QORRectangle other;
        bool overlaps;
    } rows[] = {
        {"shared right edge", QORRectangle(Vector2(1, 0), Vector2(2, 1)), false},
        {"shared left edge", QORRectangle(Vector2(-1, 0), Vector2(0, 1)), false},
        {"apart", QORRectangle(Vector2(2, 2), Vector2(3, 3)), false},
        {"crossing", QORRectangle(Vector2(0.5, 0.5), Vector2(2, 2)), true},
        {"inside", QORRectangle(Vector2(0.2, 0.2), Vector2(0.4, 0.4)), true},
    };
    // The three queries overlaps, intersects and may_overlap must agree on each row, including the
    // shared edges, where all of them say no.
    for (const auto& r : rows) {
        EXPECT_EQ(unit.overlaps(r.other), r.overlaps) << r.what;
        EXPECT_EQ(r.other.overlaps(unit), r.overlaps) << r.what << " (swapped)";
        EXPECT_EQ(unit.intersects(r.other), r.overlaps) << r.what;
        EXPECT_EQ(unit.may_overlap(r.other), r.overlaps) << r.what;
    }
    // On each axis the larger minimum is 2 and the smaller maximum is 1, and the result has them
    // in order as 1 to 2. It has a positive size although nothing is shared, so call overlaps
    // first where that matters.
    expect_rect(unit.intersection(QORRectangle(Vector2(2, 2), Vector2(3, 3))), 1, 1, 2, 2, "gap");
    expect_rect(unit.intersection(QORRectangle(Vector2(0.5, -1), Vector2(3, 0.5))), 0.5, 0, 1, 0.5, "crossing");
    expect_rect(unit.united(QORRectangle(Vector2(2, -1), Vector2(3, 0))), 0, -1, 3, 1, "union");
    EXPECT_TRUE(unit.contains_rect(QORRectangle(Vector2(0, 0), Vector2(1, 0.5))));
    EXPECT_FALSE(unit.contains_rect(QORRectangle(Vector2(0, 0), Vector2(1.5, 0.5))));

    // Equality allows a small difference per edge: 5e-8 is still equal and 2e-7 is not. Two
    // rectangles that compare equal may therefore differ in their last digits.
    EXPECT_EQ(unit, QORRectangle(Vector2(0, 5e-8), Vector2(1, 1)));
    EXPECT_NE(unit, QORRectangle(Vector2(0, 2e-7), Vector2(1, 1)));
}

TEST(BoundRect, AreaTestEmptyOperandsAndPoints) {
    // Just large enough to have a real size, yet small enough in area for the BoundRect
    // constructor to treat it as empty. The calls below show which ways in apply that test and
    // which don't.
    const QORRectangle sliver(Vector2(0, 0), Vector2(1e-4, 1e-4));  // area 1e-8
    EXPECT_TRUE(BoundRect(sliver).is_empty());
    BoundRect taken;
    taken.unite_rect(sliver);  // no area test here
    EXPECT_FALSE(taken.is_empty());
    // A pixel rectangle of zero width has no area and gives an empty bound, unlike BoundIntRect,
    // which accepts zero size.
    EXPECT_TRUE(BoundRect(pixels(0, 0, 0, 4)).is_empty());
    EXPECT_FALSE(BoundRect(pixels(0, 0, 1, 4)).is_empty());

    const BoundRect none;
    const BoundRect a(QORRectangle(Vector2(0, 0), Vector2(1, 1)));
    const BoundRect b(QORRectangle(Vector2(2, 2), Vector2(3, 4)));
    EXPECT_EQ(none.united(a), a);
    EXPECT_EQ(a.united(none), a);
    expect_rect(a.united(b).rect(), 0, 0, 3, 4, "united");
    // Joining the sliver to an empty bound leaves it empty, so united_with_rect applies the area
    // test that unite_rect skips. Joined to a bound that already has an area, the result stays
    // non-empty.
    EXPECT_TRUE(none.united_with_rect(sliver).is_empty());
    EXPECT_FALSE(a.united_with_rect(sliver).is_empty());

    BoundRect grow;
    // The first point replaces the empty state with a rectangle of zero size at that point; it is
    // not joined with the origin. The bound then counts as non-empty without any area, which is
    // what lets points be gathered one at a time.
    grow.include_point({2, 3});
    EXPECT_FALSE(grow.is_empty());
    expect_rect(grow.rect(), 2, 3, 2, 3, "first point");
    grow.include_point({-1, 5});
    expect_rect(grow.rect(), -1, 3, 2, 5, "second point");
    grow.unite(none);
    expect_rect(grow.rect(), -1, 3, 2, 5, "unite with empty");
    BoundRect e;
    e.unite(b);
    EXPECT_EQ(e, b);

    // Neither way of inflating may give an empty bound a size, and queries on it must answer no
    // even for the origin, where a zeroed rectangle would lie.
    BoundRect still_empty;
    still_empty.inflate(5);
    still_empty.inflate_by_vector({1, 1});
    EXPECT_TRUE(still_empty.is_empty());
    EXPECT_FALSE(still_empty.contains({0, 0}));
    EXPECT_FALSE(still_empty.overlaps(a.rect()));
    EXPECT_TRUE(a.overlaps(QORRectangle(Vector2(0.5, 0.5), Vector2(4, 4))));
    // A rectangle asked about an empty bound answers no to both questions, so an empty set does
    // not count as contained.
    EXPECT_FALSE(a.rect().overlaps(none));
    EXPECT_FALSE(a.rect().contains_rect(none));

    const QORRectangle r(Vector2(0, 0), Vector2(1, 1));
    expect_rect(r.united_with_bound(none), 0, 0, 1, 1, "with an empty bound");
    expect_rect(r.united_with_bound(b), 0, 0, 3, 4, "with a bound");
    EXPECT_EQ(none, BoundRect());
    EXPECT_NE(none, a);
}

TEST(RectangleStreamForm, CornersAreStoredInPlace) {
    fake::OStream out;
    QORRectangle(Vector2(1, 2), Vector2(3, 4)).storer(out);
    IntRect(pixels(-1, -2, 5, 6)).storer(out);
    // Each rectangle is written as minimum x, minimum y, maximum x, maximum y; the real one gives
    // doubles and the integer one longs. The token types are part of the comparison, so a change
    // of type would fail as well as a change of order.
    const std::vector<fake::Token> expected = {1.0, 2.0, 3.0, 4.0, -1L, -2L, 5L, 6L};
    EXPECT_EQ(out.tokens, expected);
    // Two rectangles with two corners each make 4.
    EXPECT_EQ(out.stored_in_place, 4);

    fake::IStream in(expected);
    // The reading constructors take their tokens from the shared stream as they run, so r has to
    // be declared before i, in the order of writing.
    const QORRectangle r(in);
    const IntRect i(in);
    expect_rect(r, 1, 2, 3, 4, "read");
    expect_rect(i, {-1, -2, 5, 6}, "read");
    EXPECT_EQ(in.error(), 0);
}

}  // namespace

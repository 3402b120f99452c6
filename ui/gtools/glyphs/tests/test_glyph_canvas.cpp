/*
 * Checks a cursor that stands for one place in a glyph tree, named by the placement records from
 * the top down to it. Pushing a record takes the parent's transform into the cursor's matrix;
 * calls on the cursor then map canvas points to the glyph's local units, publish the cursor to the
 * glyph for the length of the call, and map the results back. Pick distances are squared, so the
 * tolerance of 26 shrinks with the square of the scale. Later tests hold the tree walker and the
 * path watcher to what a cursor pushed down the same path gives.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GlyphCanvas.h"
#include "GlyphCanvasRoot.h"
#include "GlyphFakes.h"
#include "GlyphMatrix.h"
#include "GlyphOffset.h"
#include "GlyphOverlayDrawer.h"
#include "GlyphPathWatcher.h"
#include "GlyphTreeWalker.h"

namespace {

Matrix44 translation(double x, double y) {
    Matrix44 m;
    m.set_translation(Vector2(x, y));
    return m;
}

Matrix44 scale(double sx, double sy) {
    Matrix44 m;
    m.set_scale(Vector2(sx, sy));
    return m;
}

// A group with a transform that applies to its members, or to itself as well
// when it is its own; change notices travel on as for any glyph.
class TransformGroup : public GlyphGroup {
public:
    // The default matrix is the identity: such a group still reports a transform but leaves its
    // members where they are, as host does in TwoPlaces.
    explicit TransformGroup(Matrix44 m = Matrix44(), bool own = false) : transform(m), own_(own) {}
    Matrix44 transform;
    bool visible = true;
    // Counts the questions, so a test can tell an answer the cursor remembered from one it asked
    // for again.
    int visibility_asks = 0;
    bool has_transform() override { return true; }
    bool is_visible() override {
        ++visibility_asks;
        return visible;
    }
    // Hands out the public member itself, so a test moves the members by assigning transform. No
    // notice goes out with that, and a cursor that has already composed its matrix keeps the old
    // one until update().
    Matrix44* inq_transform() override { return &transform; }
    bool transform_is_own() override { return own_; }

private:
    bool own_;
};

// A point that picks within the cursor's tolerance and snaps to itself.
class DotGlyph : public Glyph {
public:
    explicit DotGlyph(Vector2 at) : at_(at) {}
    bool visible = true;
    int visibility_asks = 0;
    // The cursor published during the latest draw or pick; it stays null until one of them reaches
    // the dot, which is how a test proves that a call was held back.
    GlyphCanvas* canvas_seen = nullptr;

    std::vector<std::string> drawn;

    void draw(GlyphPainter*) override {
        canvas_seen = inq_canvas();
        drawn.push_back("draw");
    }
    void draw_with_drag(GlyphPainter*, const Matrix44* drag, bool base) override {
        // A drag matrix is logged as the place it sends the origin to: a move by (7, 0) reads
        // "drag 7 0", a null matrix "drag none".
        drawn.push_back(std::string("drag ") + (drag ? point_text(project_point(*drag, {0, 0})) : "none") +
                        (base ? " base" : ""));
    }
    void compute_bounds() override { set_bounds(box(at_.x - 1, at_.y - 1, at_.x + 1, at_.y + 1)); }
    double pick_distance(const Vector2& p, int, int) override {
        canvas_seen = inq_canvas();
        const double dx = p.x - at_.x, dy = p.y - at_.y;
        const double d = dx * dx + dy * dy;
        // Both sides are squared distances in local units: at scale 2 the limit is about 6.5, so a
        // point 2 units off (4) hits and one 3 units off (9) misses. A miss is -1, since 0 is an
        // exact hit. Without a published cursor there is no tolerance to ask for, and that counts
        // as a miss.
        return canvas_seen && d <= canvas_seen->inq_scale() ? d : -1.0;
    }
    bool snap_point(Vector2& p) override {
        // Uses the pick rule, so snapping and picking share one tolerance, and a refusal returns
        // before p is touched.
        if (pick_distance(p, 0, 0) < 0.0) return false;
        p = at_;
        return true;
    }
    bool is_visible() override {
        ++visibility_asks;
        return visible;
    }
    bool select_in_rect(int, const QORRectangle* r, int) override {
        // Stored before the test, so a rectangle that misses can be examined too. The pointer is
        // followed unchecked, so the caller has to turn a null rectangle away.
        local_rect = rect_text(*r);
        return BoundRect(*r).contains(at_);
    }
    std::string local_rect;

private:
    Vector2 at_;
};

GlyphOffset* placement(Glyph* glyph, Glyph* parent) {
    // The cast is unchecked, so parent has to be a group in fact. The record found stands for the
    // glyph in that one parent; a glyph in two groups has a different record in each.
    return glyph->find_instance_in(static_cast<GlyphGroup*>(parent));
}

// host > top > {a: translated by (100, 0), b: scaled by 2 then moved by (0, 50)},
// with one dot at (10, 10) placed in both a and b.
struct TwoPlaces : ::testing::Test {
    TransformGroup host;
    GlyphGroup top;
    TransformGroup a{translation(100, 0)};
    // The right-hand matrix acts first: (10, 10) is scaled to (20, 20) and then moved to (20, 70).
    // The other order would put the dot at (20, 120).
    TransformGroup b{multiply(translation(0, 50), scale(2, 2))};
    DotGlyph dot{Vector2(10, 10)};
    GlyphCanvas cursor;

    void SetUp() override {
        host.add_sub(0, &top);
        top.add_sub(0, &a);
        top.add_sub(0, &b);
        a.add_sub(0, &dot);
        b.add_sub(0, &dot);
        // The path begins with the record of top in host, so walks from this cursor start at top
        // and already have one record behind them.
        cursor.push_instance(placement(&top, &host));
    }
    void TearDown() override {
        // Members are destroyed in reverse order, the dot before b and a, so it is taken out while
        // both groups and their records still exist.
        a.remove_sub(&dot);
        b.remove_sub(&dot);
    }

    GlyphCanvas at_dot_in(TransformGroup* group) {
        // Works on a copy, which leaves the shared cursor at top. The records go in from the
        // outside inwards, because each push builds on the matrix reached so far.
        GlyphCanvas c(cursor);
        c.push_instance(placement(group, &top));
        c.push_instance(placement(&dot, group));
        return c;
    }

    // The nearest occurrence within the pick tolerance, by its group.
    std::string pick(Vector2 p) {
        std::string hit = "none";
        // Distances come back in canvas units, so hits in a and b can be compared although their
        // local scales differ. The comparison below is strict: a distance equal to the limit is no
        // hit, and on a tie the place reached first stays.
        double best = cursor.pick_tolerance();
        for (GlyphTreeWalker walk(cursor, GlyphTreeWalker::kAll); walk.has_current(); walk.next()) {
            GlyphCanvas& c = *walk.current();
            const double d = c.pick_distance(p, 0, 0);
            if (d >= 0.0 && d < best) {
                best = d;
                // Both places hold the same dot, so the current glyph can't tell them apart, but
                // the parent in the last record can. The path is not empty here, because the walk
                // starts from a cursor with one record.
                const GlyphGroup* parent = c.inq_path().back()->inq_parent();
                hit = parent == &a ? "a" : parent == &b ? "b" : "other";
            }
        }
        return hit;
    }
};

TEST_F(TwoPlaces, PicksTheOccurrenceUnderThePoint) {
    struct Case {
        Vector2 canvas;
        const char* hit;
    };
    const Case cases[] = {
        {{110, 10}, "a"}, {{113, 10}, "a"},  // 9 < 26
        {{116, 10}, "none"},                 // 36 > 26
        {{20, 70}, "b"},  {{24, 70}, "b"},   // 2 local units at scale 2: 16 canvas
        {{26, 70}, "none"},                  // 36 canvas, 9 local against 6.5
        {{10, 10}, "none"},                  // where the dot would be untransformed
    };
    for (const Case& c : cases) EXPECT_EQ(pick(c.canvas), c.hit) << point_text(c.canvas);
    EXPECT_EQ(dot.inq_canvas(), nullptr) << "the canvas is published only during the call";
    EXPECT_EQ(cursor.inq_path().size(), 1u) << "the walk leaves the cursor where it was";
}

TEST_F(TwoPlaces, PickDistanceIsInCanvasUnitsAndMissesStayNegative) {
    GlyphCanvas in_b = at_dot_in(&b);
    // The scale of 2 divides 26 by 4. At (24, 70) the local point is (12, 10), 2 units off: 4
    // locally, times 4 is 16 on the canvas. At (40, 70) it is 10 units off, a miss, and the
    // negative answer has to survive the conversion.
    EXPECT_NEAR(in_b.inq_scale(), 6.5, 0.01);
    EXPECT_NEAR(in_b.pick_distance({24, 70}, 0, 0), 16.0, 0.02);
    EXPECT_EQ(dot.canvas_seen, &in_b);
    EXPECT_LT(in_b.pick_distance({40, 70}, 0, 0), 0.0);
}

TEST_F(TwoPlaces, SnapMapsTheAdjustedPointBackToTheCanvas) {
    GlyphCanvas in_a = at_dot_in(&a);
    // In a this is (12, 11), at squared distance 4 + 1 = 5, so the dot answers with (10, 10),
    // which maps back to (110, 10). The second point is 40 units off and has to return unchanged.
    Vector2 p(112, 11);
    EXPECT_TRUE(in_a.snap_point(p));
    EXPECT_EQ(point_text(p), "110 10");
    Vector2 far(150, 10);
    EXPECT_FALSE(in_a.snap_point(far));
    EXPECT_EQ(point_text(far), "150 10");
}

TEST_F(TwoPlaces, BoundsAreMappedToTheCanvas) {
    // Fills in the dot's local box, 9 to 11 both ways, before the cursors ask for it. In b the y
    // range becomes 2 * 9 + 50 = 68 to 2 * 11 + 50 = 72.
    dot.update_bounds();
    EXPECT_EQ(rect_text(at_dot_in(&a).inq_bounds().rect()), "109 9 111 11");
    EXPECT_EQ(rect_text(at_dot_in(&b).inq_bounds().rect()), "18 68 22 72");
}

TEST_F(TwoPlaces, SelectionBelongsToOnePlacementAndIsListedOnce) {
    GlyphCanvas in_a = at_dot_in(&a);
    GlyphInstancePtrEDList* before = cursor.inq_selection();
    ASSERT_NE(before, nullptr);
    EXPECT_TRUE(before->empty());

    EXPECT_TRUE(in_a.select(0));
    EXPECT_TRUE(in_a.is_current_selected());
    GlyphCanvas in_b = at_dot_in(&b);
    EXPECT_FALSE(in_b.is_current_selected()) << "the other placement stays unselected";
    // The comparison is about places, not glyphs: both cursors stand on the same dot and still
    // differ, while two cursors built separately along one path are equal.
    EXPECT_FALSE(GlyphCanvas::same_position(in_a, in_b));
    EXPECT_TRUE(GlyphCanvas::same_position(in_a, at_dot_in(&a)));

    // Asked for again instead of going on with the earlier pointer, since a change of selection
    // makes the list out of date.
    GlyphInstancePtrEDList* list = cursor.inq_selection();
    ASSERT_EQ(list->size(), 1u) << "the selection notice made the list stale";
    EXPECT_TRUE(GlyphCanvas::same_position(*(*list)[0], in_a));

    // Selecting again reports no change, so the list is kept as it is.
    CountingWatcher watcher;
    dot.add_change_watcher(&watcher);
    EXPECT_TRUE(in_a.select(0));
    EXPECT_EQ(watcher.notices, 0);
    in_a.deselect();
    EXPECT_EQ(watcher.notices, 2) << "told once per placement";
    EXPECT_FALSE(in_a.is_current_selected());
    EXPECT_TRUE(cursor.inq_selection()->empty());
    dot.remove_change_watcher(&watcher);
}

TEST_F(TwoPlaces, RectangleSelectionWorksInLocalCoordinates) {
    GlyphCanvas in_a = at_dot_in(&a);
    GlyphCanvas in_b = at_dot_in(&b);
    const QORRectangle around_b(Vector2(15, 65), Vector2(25, 75));
    EXPECT_FALSE(in_a.select_in_rect(0, &around_b, 0));
    // The rectangle less (100, 0). For b it is 15 / 2 = 7.5 across and (65 - 50) / 2 = 7.5 down,
    // up to 12.5 both ways, which takes in the dot at (10, 10).
    EXPECT_EQ(dot.local_rect, "-85 65 -75 75");
    EXPECT_TRUE(in_b.select_in_rect(0, &around_b, 0));
    EXPECT_EQ(dot.local_rect, "7.5 7.5 12.5 12.5");
    EXPECT_TRUE(in_b.is_current_selected());
    EXPECT_FALSE(in_a.is_current_selected());
    // The dot would follow the null pointer, so this false has to come from the cursor before the
    // glyph is called.
    EXPECT_FALSE(in_a.select_in_rect(0, nullptr, 0));
}

TEST_F(TwoPlaces, CopyKeepsThePositionAndMatrix) {
    GlyphCanvas in_b = at_dot_in(&b);
    const GlyphCanvas copy(in_b);
    EXPECT_TRUE(GlyphCanvas::same_position(copy, in_b));
    EXPECT_EQ(rect_text(transform_rect(copy.inq_matrix(), QORRectangle(Vector2(0, 0), Vector2(1, 1)))), "0 50 2 52");
    GlyphCanvas bare;
    // The same glyph as in_b, but with an empty path: standing on the dot as a root is another
    // position than standing on it inside b.
    bare.set_root(&dot);
    EXPECT_FALSE(GlyphCanvas::same_position(bare, in_b));
}

TEST_F(TwoPlaces, UpdateRereadsTheTransformsOnThePath) {
    GlyphCanvas in_a = at_dot_in(&a);
    a.transform = translation(0, 40);
    EXPECT_EQ(point_text(in_a.canvas_to_local({10, 50})), "-90 50") << "still the old matrix";
    in_a.update();
    EXPECT_EQ(in_a.inq_current(), &dot);
    EXPECT_EQ(point_text(in_a.canvas_to_local({10, 50})), "10 10");
}

TEST(GlyphCanvasMatrix, CanvasToLocalThroughNestedTransforms) {
    TransformGroup outer(translation(10, 20));
    TransformGroup inner(scale(2, 4));
    TransformGroup own(translation(1, 1), true);
    TestGlyph leaf;
    outer.add_sub(0, &inner);
    inner.add_sub(0, &own);
    own.add_sub(0, &leaf);

    GlyphCanvas c;
    c.set_root(&outer);
    // The root's move concerns its members, so the point is unchanged here. At inner it loses (10,
    // 20) and is (4, 12); at own it is divided by (2, 4) to (2, 3) and then loses own's (1, 1),
    // which leaves (1, 2).
    EXPECT_EQ(point_text(c.canvas_to_local({14, 32})), "14 32");
    c.push_instance(placement(&inner, &outer));
    EXPECT_EQ(point_text(c.canvas_to_local({14, 32})), "4 12");
    // A transform of its own applies at the glyph's level, then again to
    // its members through the parent.
    c.push_instance(placement(&own, &inner));
    EXPECT_EQ(point_text(c.canvas_to_local({14, 32})), "1 2");
    c.push_instance(placement(&leaf, &own));
    // The leaf sees the same point as own did: the move by (1, 1) counts once along the path.
    // Taken twice it would give (0, 1).
    EXPECT_EQ(point_text(c.canvas_to_local({14, 32})), "1 2");
    EXPECT_TRUE(c.inq_has_matrix());
    own.remove_sub(&leaf);
}

TEST(GlyphCanvasMatrix, IdentityCursorTolerance) {
    GlyphCanvas c;
    EXPECT_DOUBLE_EQ(c.pick_tolerance(), 26.0);
    // The scale lies slightly under the tolerance even without a transform, so the tests that
    // expect 6.5 at scale 2 allow a margin of 0.01.
    EXPECT_NEAR(c.inq_scale(), 25.992148, 1e-6);
}

TEST(GlyphCanvasMatrix, CameraZoomScalesTheTolerance) {
    GlyphCanvasRoot root(nullptr);
    root.set_view(0, 0, 2, false);
    GlyphCanvas c;
    c.set_root(&root);
    // The camera acts as the root's transform on its content, so zoom 2 shows once this record is
    // pushed: 26 / 4 = 6.5.
    c.push_instance(placement(root.inq_content(), &root));
    EXPECT_EQ(c.inq_current(), root.inq_content());
    EXPECT_NEAR(c.inq_scale(), 6.5, 0.01);
}

TEST(GlyphCanvasMatrix, SingularMatrixUsesTheIdentityAndSaysSo) {
    TransformGroup flat(scale(0, 0));
    TestGlyph leaf;
    flat.add_sub(0, &leaf);
    GlyphCanvas c;
    c.set_root(&flat);
    c.push_instance(placement(&leaf, &flat));
    ::testing::internal::CaptureStderr();
    // A scale of zero can't be undone, so the point comes back as it went in. The capture closes
    // before the checks, which keeps their own output out of the captured text.
    const Vector2 local = c.canvas_to_local({7, 8});
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(point_text(local), "7 8");
    EXPECT_THAT(err, ::testing::HasSubstr(std::string(kGlyphInvertFailed) + "\n"));
    flat.remove_sub(&leaf);
}

// The closed-form inverse agrees with the general one on 2D affine matrices
// and leaves every other matrix to it.
TEST(GlyphCanvasMatrix, AffineInverseAgreesWithTheGeneralInverse) {
    // Sets x' = a x + b y + tx and y' = c x + d y + ty; the depth row and the bottom row keep the
    // identity's values. An entry outside these six, as in the two matrices below, takes a matrix
    // out of the closed form's reach.
    auto affine = [](double a, double b, double c, double d, double tx, double ty) {
        Matrix44 m;
        m.elem(0, 0) = a, m.elem(0, 1) = b, m.elem(0, 3) = tx;
        m.elem(1, 0) = c, m.elem(1, 1) = d, m.elem(1, 3) = ty;
        return m;
    };
    Matrix44 perspective = affine(1, 0, 0, 1, 0, 0);
    perspective.elem(3, 0) = 0.01;
    Matrix44 deep = affine(2, 0, 0, 2, 0, 0);
    deep.elem(2, 2) = 3;
    const struct {
        const char* name;
        Matrix44 m;
        bool closed_form;
    } cases[] = {
        {"identity", Matrix44(), true},
        {"turn, scale and move", affine(0.6 * 3, -0.8 * 3, 0.8 * 2, 0.6 * 2, -120, 45.5), true},
        {"shear", affine(1, 2.5, 0, 1, 7, -3), true},
        {"tiny but regular", affine(1e-9, 0, 0, 1e-9, 1, 1), true},
        {"singular", affine(1, 2, 2, 4, 5, 5), false},
        {"perspective", perspective, false},
        {"depth scaled", deep, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix44 fast;
        // A marker: a refusal must leave the output alone, so 42 has to be there still after the
        // call.
        fast.elem(0, 0) = 42;
        ASSERT_EQ(affine_inverse_of(c.m, fast), c.closed_form);
        if (!c.closed_form) {
            EXPECT_EQ(fast.at(0, 0), 42);
            continue;
        }
        Matrix44 general;
        ASSERT_TRUE(inverse_of(c.m, general, "unexpected"));
        // The allowed error grows with the entry. Scaling by 1e-9 has determinant 1e-18 and
        // inverts to entries of 1e9, where neighbouring doubles lie about 1e-7 apart, so a fixed
        // 1e-9 would ask for more than they can hold.
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(fast.at(r, k), general.at(r, k), 1e-9 * (1 + std::fabs(general.at(r, k))));
    }
}

// Walking a tree of plain, transforming, self-transforming and hidden groups,
// every place the walk reaches carries what a cursor pushed straight down the
// same path carries: the glyph, visibility, matrix, tolerance and picks.
TEST(GlyphCanvasWalk, EveryPlaceMatchesACursorBuiltDownItsPath) {
    GlyphGroup host, plain, inner_plain;
    TransformGroup moved{translation(40, -5)};
    Matrix33 turn;
    turn.set_rotation_about(0.5, Vector2(1, 2));
    TransformGroup turned{multiply(translation(-30, 12), Matrix44(turn))};
    TransformGroup own{scale(3, 0.5), true};
    TransformGroup hidden{scale(0.25, 0.25)};
    TransformGroup deep{scale(2, 2)};
    // Each dot is placed at least twice below, under different transforms, so anything remembered
    // by glyph instead of by place would show up as a difference.
    DotGlyph dots[] = {DotGlyph({0, 0}), DotGlyph({3, 4}), DotGlyph({-7, 1}), DotGlyph({12, -9}), DotGlyph({5, 5})};
    hidden.visible = false;
    // host > {dot0, plain > {dot1, moved > {dot2, deep > {dot3, dot0}, dot4}, dot3},
    //         turned > {inner_plain > {dot4, dot1}, own > {dot2}}, hidden > {dot0, dot1}, dot4}
    host.add_sub(0, &dots[0]);
    host.add_sub(0, &plain);
    plain.add_sub(0, &dots[1]);
    plain.add_sub(0, &moved);
    moved.add_sub(0, &dots[2]);
    moved.add_sub(0, &deep);
    deep.add_sub(0, &dots[3]);
    deep.add_sub(0, &dots[0]);
    moved.add_sub(0, &dots[4]);
    plain.add_sub(0, &dots[3]);
    host.add_sub(0, &turned);
    turned.add_sub(0, &inner_plain);
    inner_plain.add_sub(0, &dots[4]);
    inner_plain.add_sub(0, &dots[1]);
    turned.add_sub(0, &own);
    own.add_sub(0, &dots[2]);
    host.add_sub(0, &hidden);
    hidden.add_sub(0, &dots[0]);
    hidden.add_sub(0, &dots[1]);
    host.add_sub(0, &dots[4]);

    GlyphCanvas start;
    start.set_root(&host);
    int places = 0;
    for (GlyphTreeWalker walk(start, GlyphTreeWalker::kAll); walk.has_current(); walk.next()) {
        GlyphCanvas& walked = *walk.current();
        GlyphCanvas fresh;
        fresh.set_root(&host);
        // Replays the walk's own records on a new cursor, so this one owes nothing to the places
        // visited before, while the walked cursor has moved up and down to get here.
        for (GlyphOffset* record : walked.inq_path()) fresh.push_instance(record);
        SCOPED_TRACE("place " + std::to_string(places));
        ++places;
        ASSERT_EQ(walked.inq_current(), fresh.inq_current());
        EXPECT_EQ(walked.inq_visible(), fresh.inq_visible());
        // Compared exactly, not nearly: the walk has to combine the same matrices in the same
        // order as the pushes do, because another grouping could round differently.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_EQ(walked.inq_matrix().at(r, c), fresh.inq_matrix().at(r, c));
        EXPECT_EQ(walked.inq_scale(), fresh.inq_scale());
        // Near the glyph, on it and far away.
        const BoundRect b = fresh.inq_bounds();
        // An empty box has no middle, so the origin stands in for it.
        const Vector2 centre = b.is_empty() ? Vector2(0, 0) : 0.5 * (b.rect().inq_min() + b.rect().inq_max());
        for (const Vector2& p : {centre, centre + Vector2(1.5, -2), Vector2(500, 500)}) {
            EXPECT_EQ(point_text(walked.canvas_to_local(p)), point_text(fresh.canvas_to_local(p)));
            EXPECT_EQ(walked.pick_distance(p, 0, 0), fresh.pick_distance(p, 0, 0));
        }
    }
    // The 20 placements listed above and host itself, whose path is empty. The hidden group and
    // its two dots are among them, so kAll does not leave out invisible places.
    EXPECT_EQ(places, 21);
}

TEST(GlyphCanvasPath, PushThenPopRestoresEveryLevel) {
    TransformGroup outer(translation(5, 0));
    TransformGroup inner(scale(3, 3));
    TransformGroup hidden;
    DotGlyph below{Vector2(0, 0)};
    hidden.visible = false;
    outer.add_sub(0, &inner);
    inner.add_sub(0, &hidden);
    hidden.add_sub(0, &below);

    GlyphCanvas c;
    c.set_root(&outer);
    struct Level {
        Glyph* current;
        Matrix44 matrix;
        bool visible;
    };
    std::vector<Level> levels;
    // Takes copies of what the cursor says at this level, so later pushes and pops can't alter the
    // record.
    auto remember = [&] { levels.push_back({c.inq_current(), c.inq_matrix(), c.inq_visible()}); };
    remember();
    c.push_instance(placement(&inner, &outer));
    remember();
    c.push_instance(placement(&hidden, &inner));
    EXPECT_FALSE(c.inq_visible());
    EXPECT_EQ(hidden.visibility_asks, 1);
    remember();
    c.push_instance(placement(&below, &hidden));
    EXPECT_FALSE(c.inq_visible()) << "the subtree of an invisible glyph is invisible";
    EXPECT_EQ(below.visibility_asks, 0) << "asked only while the cursor is visible";
    RecordingGlyphPainter painter;
    c.draw(&painter);
    EXPECT_EQ(below.canvas_seen, nullptr) << "an invisible cursor does not draw";
    EXPECT_EQ(c.pick_distance({0, 0}, 0, 0), -1.0);

    // Leaves below, which was not remembered, so the cursor is back on the last remembered level
    // when the loop starts.
    c.pop_instance();
    // Counts down with the test before the decrement, since an unsigned index can't go below zero
    // to end the loop. Each level is compared first and popped afterwards.
    for (size_t i = levels.size(); i-- > 0;) {
        EXPECT_EQ(c.inq_current(), levels[i].current) << i;
        EXPECT_EQ(c.inq_visible(), levels[i].visible) << i;
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) EXPECT_EQ(c.inq_matrix().at(r, k), levels[i].matrix.at(r, k)) << i;
        // No pop at level 0: the pop on an empty path is tried separately after the loop.
        if (i > 0) c.pop_instance();
    }
    EXPECT_TRUE(c.inq_path().empty());
    EXPECT_TRUE(c.inq_has_matrix());
    c.pop_instance();
    EXPECT_FALSE(c.inq_has_matrix()) << "a pop on an empty path clears the flag";
    EXPECT_EQ(c.inq_current(), &outer) << "and changes nothing else";
    hidden.remove_sub(&below);
}

TEST(GlyphCanvasPath, DrawPublishesTheCursorAndItsMatrix) {
    TransformGroup group(translation(3, 4));
    DotGlyph dot{Vector2(0, 0)};
    group.add_sub(0, &dot);
    GlyphCanvas c;
    c.set_root(&group);
    c.push_instance(placement(&dot, &group));
    struct Drawer : GlyphOverlayDrawer {
        std::vector<std::string>* calls;
        void draw_glyph_overlay(GlyphPainter*) override { calls->push_back("overlay"); }
    };
    RecordingGlyphPainter painter;
    Drawer drawer;
    // The overlay writes into the painter's own list, so its call would appear in order among
    // whatever the painter records.
    drawer.calls = &painter.calls;
    dot.set_overlay_drawer(&drawer);
    c.draw(&painter);
    EXPECT_EQ(painter.calls, std::vector<std::string>{"overlay"});
    EXPECT_EQ(dot.canvas_seen, &c);
    EXPECT_EQ(dot.inq_canvas(), nullptr);
    // The matrix is read from the painter after the draw, so the cursor has handed it over and
    // left it set: the dot's origin lands at the group's (3, 4).
    EXPECT_EQ(point_text(project_point(painter.inq_matrix(), {0, 0})), "3 4");

    // While dragged: the base unmoved, then the glyph moved by its drag matrix.
    dot.set_drag_matrix(translation(7, 0));
    dot.set_dragging(true);
    // Drops the "draw" of the first call. The list expected next has no plain "draw", so dragging
    // replaces that call with the two others.
    dot.drawn.clear();
    c.draw(&painter);
    EXPECT_EQ(dot.drawn, (std::vector<std::string>{"drag none base", "drag 7 0"}));
    group.remove_sub(&dot);
}

class CountingPathWatcher : public GlyphPathWatcher {
public:
    using GlyphPathWatcher::GlyphPathWatcher;
    int changes = 0;
    void path_changed() override { ++changes; }
};

TEST(GlyphPathWatcherTest, CameraChangeRebuildsTheCursorAlongTheSamePath) {
    GlyphCanvasRoot root(nullptr);
    DotGlyph dot{Vector2(1, 1)};
    root.inq_content()->add_sub(0, &dot);
    // Made with new because the watcher below takes it over; the test neither deletes it nor uses
    // this pointer again.
    auto* cursor = new GlyphCanvas;
    cursor->set_root(&root);
    cursor->push_instance(placement(root.inq_content(), &root));
    cursor->push_instance(placement(&dot, root.inq_content()));
    {
        CountingPathWatcher watcher(cursor);
        EXPECT_EQ(root.inq_bounds_watchers()->size(), 1u);
        EXPECT_EQ(dot.inq_bounds_watchers()->size(), 1u);
        root.set_view(0, 0, 2, false);
        // A lower bound, because one change of view may be told more than once along the path.
        EXPECT_GE(watcher.changes, 1);
        // Asked for anew after the change, as the watcher may have put another cursor in place of
        // the first. With zoom 2 the canvas point (4, 6) is (2, 3) locally.
        GlyphCanvas* now = watcher.inq_cursor();
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->inq_current(), &dot);
        EXPECT_EQ(now->inq_path().size(), 2u);
        EXPECT_EQ(point_text(now->canvas_to_local({4, 6})), "2 3");
    }
    EXPECT_TRUE(root.inq_bounds_watchers()->empty()) << "the watchers leave with their owner";
    EXPECT_TRUE(dot.inq_bounds_watchers()->empty());
    root.inq_content()->remove_sub(&dot);
}

}  // namespace

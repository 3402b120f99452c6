/*
 * Exercises dragging a glyph through a canvas: begin_drag, then steps that only preview the move,
 * then either an end that applies the matrix to the geometry or a cancel that drops it. The matrix
 * comes from a GlyphDragRecord or is handed over directly through drag_to and end_drag_to.
 * BoxGlyph logs the repaints, drawings and applied transforms in its own coordinates, and the
 * tests compare those logs with rectangles worked out by hand. NestedTree puts such a box below
 * transforming groups, so that a canvas matrix has to be converted before it fits the box.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GlyphCanvas.h"
#include "GlyphDragRecord.h"
#include "GlyphFakes.h"
#include "GlyphMatrix.h"
#include "GlyphOffset.h"

namespace glyph_drag_test {

Matrix44 translation(double x, double y) {
    Matrix44 m;
    m.set_translation(Vector2(x, y));
    return m;
}

// Zero factors are accepted and give a singular matrix, which one test below relies on.
Matrix44 scale(double sx, double sy) {
    Matrix44 m;
    m.set_scale(Vector2(sx, sy));
    return m;
}

// A group whose transform applies to its members.
class MovingGroup : public GlyphGroup {
public:
    explicit MovingGroup(Matrix44 m) : transform(m) {}
    Matrix44 transform;
    bool has_transform() override { return true; }
    // Returns the address of the member itself, so the pointer is good only while the group lives.
    Matrix44* inq_transform() override { return &transform; }
};

// A box that takes applied transforms into its geometry and records the
// repaint requests, drag steps and drawn images it sees, in local coordinates.
class BoxGlyph : public Glyph {
public:
    // The bounds are brought up to date at once, so a new box can be placed and dragged without a
    // further call. The counter is optional and belongs to the test, which can therefore still
    // read it after the glyph has been deleted.
    explicit BoxGlyph(QORRectangle r, int* applied = nullptr) : box(r), applied_(applied) { update_bounds(); }
    QORRectangle box;
    std::vector<std::string> damaged;
    std::vector<std::string> drawn;
    int drag_steps = 0;
    // The canvas is noted during the step because inq_canvas answers null again once the step is
    // over.
    GlyphCanvas* canvas_at_step = nullptr;

    void draw(GlyphPainter*) override { drawn.push_back("plain"); }
    void compute_bounds() override { set_bounds(BoundRect(box)); }
    // The request is logged and not passed on to a parent, so the text shows the area in the
    // coordinates of the box.
    void damage(const QORRectangle& r) override { damaged.push_back(rect_text(r)); }
    // Changes box but does not recompute the bounds. The tests that read canvas bounds after a
    // drag thus also check that the end of the drag brings them up to date.
    void apply_transform(const Matrix44& m) override {
        box = transform_rect(m, box);
        if (applied_) ++*applied_;
    }
    void drag_transform(Matrix44) override {
        ++drag_steps;
        canvas_at_step = inq_canvas();
    }
    void draw_with_drag(GlyphPainter*, const Matrix44* drag, bool base) override {
        // The flag tells the glyph in its old place from the dragged image. A null drag matrix
        // leaves the box as it is, so the base line shows the untouched geometry.
        drawn.push_back(std::string(base ? "base " : "image ") + rect_text(drag ? transform_rect(*drag, box) : box));
    }

private:
    int* applied_;
};

// The lines of text that start with the given words (the matrix code writes
// lines of its own).
std::vector<std::string> lines_starting(const std::string& text, const std::string& start) {
    std::vector<std::string> found;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // A last line without a newline is taken up to the end of the text, after which the loop
        // ends. Other lines keep their newline, so the expected strings must carry it too.
        if (end == std::string::npos) end = text.size() - 1;
        const std::string line = text.substr(at, end - at + 1);
        // Searching backwards from position 0 can match only at the start of the line, which makes
        // this a prefix test.
        if (line.rfind(start, 0) == 0) found.push_back(line);
        at = end + 1;
    }
    return found;
}

std::string canvas_bounds(GlyphCanvas& c) { return rect_text(c.inq_bounds().rect()); }

// host -> outer (translation (100, 0)) -> inner (scale 2) -> box (0, 0)-(5, 5),
// which the canvas sees at (100, 0)-(110, 10).
struct NestedTree {
    RecordingGroup host;
    MovingGroup outer{translation(100, 0)};
    MovingGroup inner{scale(2, 2)};
    BoxGlyph box{QORRectangle(Vector2(0, 0), Vector2(5, 5))};
    // Declared last and therefore destroyed first, while the glyphs it points into still exist.
    GlyphCanvas cursor;

    NestedTree() {
        host.add_sub(0, &outer);
        outer.add_sub(0, &inner);
        inner.add_sub(0, &box);
        cursor.set_root(&host);
        // The path is pushed from the outside in, each instance being the record that ties a glyph
        // to the parent pushed before it.
        cursor.push_instance(outer.find_instance_in(&host));
        cursor.push_instance(inner.find_instance_in(&outer));
        cursor.push_instance(box.find_instance_in(&inner));
    }
    ~NestedTree() {
        inner.remove_sub(&box);
        outer.remove_sub(&inner);
        host.remove_sub(&outer);
    }
};

struct RecordDrag {
    const char* name;
    void (*set_up)(GlyphDragRecord&);
    const char* moved;  // canvas bounds after the drag
};

TEST(GlyphDrag, PreviewThenApplyMovesTheGlyphByTheRecordThroughNestedTransforms) {
    const RecordDrag cases[] = {
        {"translate",
         [](GlyphDragRecord& r) {
             // The move is the difference of the two points, (10, 4), which takes (100, 0)-(110,
             // 10) to (110, 4)-(120, 14).
             r.set_points({0, 0}, {10, 4});
             r.set_translate();
         },
         "110 4 120 14"},
        {"rotate a quarter turn about the corner",
         [](GlyphDragRecord& r) {
             // Seen from the centre (100, 0) the points lie at (10, 0) and (0, 10), a quarter turn
             // that sends (x, y) to (-y, x). The box therefore ends up on the other side of its
             // corner, from x 90 to 100.
             r.set_points({110, 0}, {100, 10});
             r.set_rotate({100, 0});
         },
         "90 0 100 10"},
        {"mirror in the line through the corner along x",
         [](GlyphDragRecord& r) {
             // The line is y = 0, so the heights 0 to 10 become -10 to 0 and x stays.
             r.set_points({0, 0}, {110, 0});
             r.set_mirror({100, 0});
         },
         "100 -10 110 0"},
        {"uniform scale by 2 about the corner",
         [](GlyphDragRecord& r) {
             // The distance from the centre grows from 10 to 20, hence the factor 2 on both axes.
             // The two modes below use the same points but treat y differently.
             r.set_points({110, 0}, {120, 0});
             r.set_uniform_scale({100, 0});
         },
         "100 0 120 20"},
        {"directional scale by 2 along x",
         [](GlyphDragRecord& r) {
             r.set_points({110, 0}, {120, 0});
             r.set_directional_scale({100, 0});
         },
         "100 0 120 10"},
        {"area-preserving scale by 2 along x",
         [](GlyphDragRecord& r) {
             // Doubling x halves y, so the area stays 100: 10 by 10 becomes 20 by 5.
             r.set_points({110, 0}, {120, 0});
             r.set_area_scale({100, 0});
         },
         "100 0 120 5"},
        {"no mode", [](GlyphDragRecord& r) { r.set_points({0, 0}, {50, 50}); }, "100 0 110 10"},
    };
    for (const RecordDrag& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree for each case, since the end of a drag changes the box for good.
        NestedTree t;
        GlyphDragRecord record;
        c.set_up(record);
        t.cursor.begin_drag();
        t.cursor.drag(&record);
        // The preview leaves the geometry and draws the image where the end puts it.
        EXPECT_TRUE(t.box.is_dragging());
        EXPECT_EQ(canvas_bounds(t.cursor), "100 0 110 10");
        // The box can ask for its canvas during the step, but the answer is gone when drag
        // returns.
        EXPECT_EQ(t.box.canvas_at_step, &t.cursor);
        EXPECT_EQ(t.box.inq_canvas(), nullptr);
        RecordingGlyphPainter painter;
        t.cursor.draw(&painter);
        ASSERT_EQ(t.box.drawn.size(), 2u);
        EXPECT_EQ(t.box.drawn[0], "base 0 0 5 5");
        // Kept as text until after end_drag, where the applied box must match it. For the
        // translation, (10, 4) on the canvas is (5, 2) inside the scale of 2, so both read 5 2 10
        // 7.
        const std::string image = t.box.drawn[1];

        t.cursor.end_drag(&record);
        EXPECT_FALSE(t.box.is_dragging());
        EXPECT_EQ(canvas_bounds(t.cursor), c.moved);
        EXPECT_EQ(image, "image " + rect_text(t.box.box));
    }
}

TEST(GlyphDrag, RepaintsCoverWhereTheGlyphAndItsImageWereAndAre) {
    BoxGlyph g(QORRectangle(Vector2(0, 0), Vector2(5, 5)));
    GlyphCanvas c;
    // The box is the root and has no transform above it, so canvas and local coordinates are the
    // same here.
    c.set_root(&g);
    c.begin_drag();
    EXPECT_EQ(g.damaged, (std::vector<std::string>{"0 0 5 5"}));
    c.drag_to(Matrix44());
    EXPECT_EQ(g.damaged.back(), "0 0 5 5");
    c.drag_to(translation(10, 0));
    // The area covers the box at 0 to 5, the box moved by the matrix to 10 to 15, and the box
    // moved by its inverse to -10 to -5.
    EXPECT_EQ(g.damaged.back(), "-10 0 15 5");
    // The image moves on: the old image and the new one are both repainted.
    c.drag_to(translation(20, 0));
    EXPECT_EQ(g.damaged.back(), "-20 0 25 5");
    c.end_drag_to(translation(20, 0));
    EXPECT_EQ(rect_text(g.box), "20 0 25 5");
    // The box now lies at 20 to 25. Its bounds moved on by another 20 reach 45, while -20 comes
    // from the area of the step before.
    EXPECT_EQ(g.damaged.back(), "-20 0 45 5");
    // Three drag_to calls make three steps; ending the drag does not count as one.
    EXPECT_EQ(g.drag_steps, 3);
}

TEST(GlyphDrag, CancelLeavesTheGlyphAndRepaintsNothing) {
    int applied = 0;
    BoxGlyph g(QORRectangle(Vector2(0, 0), Vector2(5, 5)), &applied);
    GlyphCanvas c;
    c.set_root(&g);
    c.begin_drag();
    c.drag_to(translation(10, 0));
    // Taken just before the cancel, so the check below sees only what the cancel itself adds.
    const size_t repaints = g.damaged.size();
    c.cancel_drag();
    EXPECT_FALSE(g.is_dragging());
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(rect_text(g.box), "0 0 5 5");
    EXPECT_EQ(g.damaged.size(), repaints);
    RecordingGlyphPainter painter;
    g.drawn.clear();
    c.draw(&painter);
    // The plain draw is used again instead of draw_with_drag, which shows that no drag state is
    // left behind.
    EXPECT_EQ(g.drawn, (std::vector<std::string>{"plain"}));
}

TEST(GlyphDrag, SingularMatrixIsReportedAndTheIdentityStandsIn) {
    int applied = 0;
    BoxGlyph g(QORRectangle(Vector2(0, 0), Vector2(5, 5)), &applied);
    GlyphCanvas c;
    c.set_root(&g);
    Matrix44 zero;
    // A new matrix is the identity, so clearing its diagonal leaves all elements zero and no
    // inverse exists.
    for (int i = 0; i < 4; ++i) zero.elem(i, i) = 0.0;
    c.begin_drag();
    testing::internal::CaptureStderr();
    c.drag_to(zero);
    EXPECT_EQ(lines_starting(testing::internal::GetCapturedStderr(), "Glyph"),
              (std::vector<std::string>{"Glyph Instance drag invert matrix failed\n"}));
    // With the identity in place of the inverse, the area is just the box. The glyph is still
    // given its drag step.
    EXPECT_EQ(g.damaged.back(), "0 0 5 5");
    EXPECT_EQ(g.drag_steps, 1);

    testing::internal::CaptureStderr();
    c.end_drag_to(scale(0, 0));
    // Once for the held matrix, once for the applied one.
    const std::string failed = "Glyph Instance finished drag invert matrix failed\n";
    EXPECT_EQ(lines_starting(testing::internal::GetCapturedStderr(), "Glyph"),
              (std::vector<std::string>{failed, failed}));
    // A failed inversion does not stop the end of the drag: the transform is applied once and the
    // drag is over.
    EXPECT_EQ(applied, 1);
    EXPECT_FALSE(g.is_dragging());
    EXPECT_EQ(g.damaged.back(), "0 0 5 5");
}

TEST(GlyphDrag, GlyphDeletedWhileDraggedIsNeverApplied) {
    RecordingGroup host;
    int applied = 0;
    // Created on the heap because the test deletes it in the middle of the drag.
    auto* g = new BoxGlyph(QORRectangle(Vector2(0, 0), Vector2(5, 5)), &applied);
    host.add_sub(0, g);
    GlyphCanvas c;
    c.set_root(&host);
    c.push_instance(g->find_instance_in(&host));
    c.begin_drag();
    c.drag_to(translation(3, 0));
    delete g;
    EXPECT_EQ(c.inq_current(), nullptr);
    // The calls from here on run on a canvas whose current instance is gone. Both ways of ending
    // and the cancel are tried in turn, and none may reach the deleted glyph.
    c.drag_to(translation(6, 0));
    GlyphDragRecord record;
    record.set_points({0, 0}, {1, 1});
    record.set_translate();
    c.end_drag(&record);
    c.end_drag_to(translation(6, 0));
    c.cancel_drag();
    EXPECT_EQ(applied, 0);
}

// A box that grows by its width's worth to the right at every drag step.
class GrowingBox : public BoxGlyph {
public:
    using BoxGlyph::BoxGlyph;
    // Does not call the base version, so drag_steps and canvas_at_step stay untouched. Updating
    // the bounds here makes the next step start from the wider box.
    void drag_transform(Matrix44) override {
        box = QORRectangle(box.inq_min(), Vector2(box.max_x() + 5, box.max_y()));
        update_bounds();
    }
};

// Each step's area comes from that step's matrices and bounds, even when the
// matrix repeats, the bounds change between steps or a matrix is singular.
TEST(GlyphDrag, EachStepRepaintsFromItsOwnMatricesAndBounds) {
    Matrix44 zero;
    for (int i = 0; i < 4; ++i) zero.elem(i, i) = 0.0;
    struct Step {
        Matrix44 drag;
        const char* damaged;
        int failures;  // singular-matrix reports during the step
    };
    // The first step of the growing box still uses width 5 and reaches 15; the second uses width
    // 10 and reaches 20. A return to the identity still covers the previous image, and only the
    // second identity shrinks to the box. Two singular matrices in a row give two reports, one for
    // the held matrix and one for the new. The scale after them gives one, for the held matrix
    // alone.
    const struct {
        const char* name;
        bool grows;
        std::vector<Step> steps;
    } cases[] = {
        {"the same move twice", false, {{translation(10, 0), "-10 0 15 5", 0}, {translation(10, 0), "-10 0 15 5", 0}}},
        {"bounds grown between equal moves",
         true,
         {{translation(10, 0), "-10 0 15 5", 0}, {translation(10, 0), "-10 0 20 5", 0}}},
        {"back and forth", false, {{translation(10, 0), "-10 0 15 5", 0}, {translation(-10, 0), "-10 0 15 5", 0},
                                   {Matrix44(), "-10 0 15 5", 0}, {Matrix44(), "0 0 5 5", 0}}},
        {"singular twice, then a move", false, {{zero, "0 0 5 5", 1}, {zero, "0 0 5 5", 2}, {scale(2, 2), "0 0 10 10", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoxGlyph plain(QORRectangle(Vector2(0, 0), Vector2(5, 5)));
        GrowingBox growing(QORRectangle(Vector2(0, 0), Vector2(5, 5)));
        BoxGlyph& g = c.grows ? growing : plain;
        GlyphCanvas cursor;
        cursor.set_root(&g);
        cursor.begin_drag();
        for (const Step& s : c.steps) {
            // Captured anew for each step, so the count does not include reports from earlier
            // steps.
            testing::internal::CaptureStderr();
            cursor.drag_to(s.drag);
            EXPECT_EQ(lines_starting(testing::internal::GetCapturedStderr(), "Glyph").size(), size_t(s.failures));
            EXPECT_EQ(g.damaged.back(), s.damaged);
        }
        cursor.cancel_drag();
    }
}

}  // namespace glyph_drag_test

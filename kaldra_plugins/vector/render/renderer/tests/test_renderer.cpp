/*
 * Checks how an imager takes in, orders and steps drawing primitives row by row, and how quads,
 * colours and curves are turned into the numbers that walk needs. The walk tests use primitives
 * that append their names to a string shared with the test, so the painting order of each row can
 * be compared as text. Most of the geometry and colour tests hold a fast path against a slower or
 * more general calculation of the same answer, usually with exact equality. Primitives are handed
 * over as raw pointers and belong to the imager from then on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "CapturedStderr.h"
#include "FillOutlinePrimitive.h"
#include "Imager.h"
#include "QORPixelRow.h"
#include "QuadPrimitive.h"
#include "RendererDefaults.h"
#include "ShadeValue.h"
#include "StrokeLines.h"
#include "StreamRoundTrip.h"

namespace {

TEST(ShadeValues, StreamAsFixedPointInts) {
    for (bool binary : {false, true}) {
        ColourValue c(0.5, 0.25, 1.0);
        auto back = roundtrip::round_trip<ColourValue>(binary, &c);
        ASSERT_TRUE(back.object) << binary;
        EXPECT_EQ(back.object->red, 0.5);
        EXPECT_EQ(back.object->green, 0.25);
        EXPECT_EQ(back.object->blue, 1.0);
        // 0.1 x 4096 = 409.6 is stored as 410, so the value read back is 410 / 4096 and not 0.1:
        // the conversion rounds to nearest where truncation would give 409. The colour channels
        // above are whole multiples of 1/4096 and therefore survive exactly.
        OpacityValue o(0.1);
        auto ob = roundtrip::round_trip<OpacityValue>(binary, &o);
        ASSERT_TRUE(ob.object) << binary;
        EXPECT_EQ(ob.object->opacity, 410 / 4096.0);
    }
    // The ints themselves, as the text form shows them.
    ColourValue c(0.5, 0.25, 1.0);
    const std::string text = roundtrip::write_object(false, &c);
    EXPECT_NE(text.find("2048"), std::string::npos) << text;
    EXPECT_NE(text.find("1024"), std::string::npos) << text;
    EXPECT_NE(text.find("4096"), std::string::npos) << text;
    OpacityValue o(0.1);
    EXPECT_NE(roundtrip::write_object(false, &o).find("410"), std::string::npos);
}

class TestImager : public ListImager {
public:
    using ListImager::ListImager;
    // True keeps the primitive as the thing to be stepped. TracingImager below shows the other
    // answer, false, given once a primitive has been replaced by its pieces.
    bool make_scanner(ImagePrimitive&) override { return true; }
    bool walk() { return walk_row(); }
};

// Reports its fate through ints owned by the test, since the object itself is gone by the time the
// counts are read. Those ints must outlive both the primitive and the imager holding it.
struct Counted : ImagePrimitive {
    Counted(int kind, bool culled, int* deleted, int* decomposed)
        : kind_(kind), culled_(culled), deleted_(deleted), decomposed_(decomposed) {}
    ~Counted() override { ++*deleted_; }
    int kind() const override { return kind_; }
    bool is_culled(const Imager&) const override { return culled_; }
    int first_row() const override { return 0; }
    void decompose(Imager&) override { ++*decomposed_; }
    int kind_;
    bool culled_;
    int* deleted_;
    int* decomposed_;
};

TEST(ImagerBase, AddPrimitiveCullsDecomposesOrKeeps) {
    ImagerSettings s(10, 10, 1, 1.0, 0);
    int deleted = 0, decomposed = 0;
    {
        // The inner block destroys the imager before the last check while the counters are still
        // alive.
        TestImager im(&s);
        // Culling comes before any decomposing: this one is deleted at once and never decomposed.
        // The next, of kind 1, is decomposed and then deleted, bringing the counts to 1 and 2; the
        // one of kind 3 stays listed and is deleted only with the imager.
        im.add_primitive(new Counted(6, true, &deleted, &decomposed));
        EXPECT_EQ(deleted, 1);
        im.add_primitive(new Counted(1, false, &deleted, &decomposed));
        EXPECT_EQ(decomposed, 1);
        EXPECT_EQ(deleted, 2);
        im.add_primitive(new Counted(3, false, &deleted, &decomposed));
        EXPECT_EQ(im.primitive_count(), 1u);
    }
    EXPECT_EQ(deleted, 3);  // the imager deletes what is still listed
}

struct Piece {
    const char* name;
    int first, rows;
};

// A primitive of `rows` rows from `first` that steps itself, logging its name,
// or (scanned) comes with a scanner that does; one with children hands them
// back (scanned as asked) when its scanner is asked for.
struct Traced : ImagePrimitive {
    struct Stepper : Scanner {
        // The scanner belongs to the primitive it refers to, so the reference back cannot outlast
        // its target.
        explicit Stepper(Traced& t) : t(t) {}
        bool step() override { return t.step_self(); }
        Traced& t;
    };
    Traced(std::string name, int first, int rows, std::string* log, bool scanned = false)
        : name(std::move(name)), first(first), rows(rows), log(log), scanned(scanned) {
        // The scanner is in place before the primitive is added, so the walk steps through it
        // instead of calling step_self on the primitive directly. Both routes end in step_self and
        // write the same log.
        if (scanned) scanner = std::make_unique<Stepper>(*this);
    }
    // The answer depends on children, which are filled in after construction, so they must be set
    // before the primitive is added. With children it asks to be decomposed; with neither children
    // nor scanner it steps itself.
    int kind() const override { return children.empty() && !scanned ? kExternalScanner : kFlatQuad; }
    int first_row() const override { return first; }
    void decompose(Imager& im) override {
        // The pieces go through the ordinary add_primitive during the walk, in their painting
        // order. They log to the parent's string, and the imager owns them.
        for (const Piece& c : children) im.add_primitive(new Traced(c.name, c.first, c.rows, log, children_scanned));
    }
    bool step_self() override {
        *log += name;
        // Counts steps made, not image rows passed: a primitive starting at -3 with 4 rows still
        // steps four times, from row 0 to row 3. The last step returns false, which takes the
        // primitive out of the walk.
        return --rows > 0;
    }
    std::string name;
    int first, rows;
    std::string* log;
    bool scanned;
    std::vector<Piece> children;
    bool children_scanned = false;
};

class TracingImager : public ListImager {
public:
    using ListImager::ListImager;
    bool make_scanner(ImagePrimitive& p) override {
        if (p.kind() == kExternalScanner) return true;
        // Pieces are added while the imager is in the middle of a row, so those starting in this
        // row must still be stepped in it, at their parent's place. Returning false drops the
        // parent, which never logs its own name.
        p.decompose(*this);
        return false;
    }
    // Each row's steps, rows separated by '|'; a '!' where the idle flag
    // disagrees with the lists it stands for, a '?' where the walk's answer
    // disagrees with whether it stepped any.
    std::string run(int rows, std::string& log) {
        // Drives the base's own row counter, which the walk reads to decide who starts. The string
        // passed in must be the one the primitives were given, as the '?' check measures its
        // growth.
        for (row_ = 0; row_ < rows; ++row_) {
            if (idle() != (primitive_count() == 0)) log += '!';
            // Primitives starting above row 0 would have no row of their own to start in, so they
            // are taken up once, after the row is set and before the first walk.
            if (row_ == 0) make_early_scanners();
            // Measured after the early scanners are made and after a possible '!', so only the
            // names logged by the walk count as stepping.
            const size_t before = log.size();
            if (walk_row() != (log.size() > before)) log += '?';
            if (idle() != (primitive_count() == 0)) log += '!';
            log += '|';
        }
        return log;
    }
};

TEST(ImagerBase, RowsStepPrimitivesInPaintingOrder) {
    struct Prim {
        const char* name;
        int first, rows;
        std::vector<Piece> children;
    };
    struct Case {
        const char* what;
        std::vector<Prim> prims;
        // One group of names per row, for four rows. In the first case b and d start in row 0, c
        // joins between them in row 1, and a, painted first but starting in row 2, goes ahead of b
        // once c and d have finished: "bd|bcd|ab|ab|".
        const char* steps;
    } cases[] = {
        {"later starters go between by painting order",
         {{"a", 2, 2, {}}, {"b", 0, 4, {}}, {"c", 1, 1, {}}, {"d", 0, 2, {}}},
         "bd|bcd|ab|ab|"},
        {"finished ones leave the row and the rest close up",
         {{"a", 0, 1, {}}, {"b", 0, 3, {}}, {"c", 0, 1, {}}, {"d", 1, 2, {}}, {"e", 0, 3, {}}},
         "abce|bde|bde||"},
        {"above the image: stepped from the first row",
         {{"a", -3, 4, {}}, {"b", 0, 1, {}}, {"c", -1, 1, {}}},
         "abc|a|a|a|"},
        {"a decomposed primitive's pieces take its place, later ones waiting",
         {{"a", 0, 3, {}},
          {"s", 1, 1, {{"x", 1, 2}, {"y", 1, 1}, {"z", 2, 1}}},
          {"b", 1, 3, {}}},
         "a|axyb|axzb|b|"},
        {"pieces starting further down wait with the ones already waiting",
         {{"a", 0, 3, {}},
          {"s", 1, 1, {{"x", 1, 1}, {"z", 2, 1}, {"w", 2, 1}}},
          {"b", 3, 1, {}}},
         "a|ax|azw|b|"},
        {"many pieces start in their primitive's row, among the started ones",
         {{"a", 0, 2, {}},
          {"s", 1, 1, {{"c", 1, 2}, {"d", 1, 2}, {"e", 1, 2}, {"f", 1, 2}, {"g", 1, 2}, {"h", 1, 2}, {"i", 1, 2}}},
          {"b", 1, 2, {}}},
         "a|acdefghib|cdefghib||"},
        {"a row between primitives steps none while one still waits",
         {{"a", 0, 1, {}}, {"b", 2, 1, {}}},
         "a||b||"},
        {"a primitive whose only pieces start further down leaves them waiting",
         {{"s", 1, 1, {{"z", 2, 1}}}},
         "||z||"},
    };
    ImagerSettings s(10, 10, 1, 1.0, 0);
    // Stepped through their scanners, the walk keeps no cursor for an
    // insertion: the rows must come out as when each steps itself.
    for (bool scanned : {false, true}) {
        for (const Case& c : cases) {
            std::string log;
            TracingImager im(&s);
            for (const Prim& p : c.prims) {
                // Only childless primitives are given a scanner here; a parent has to reach
                // make_scanner to be decomposed, and passes the choice on to its pieces through
                // children_scanned.
                auto* t = new Traced(p.name, p.first, p.rows, &log, scanned && p.children.empty());
                t->children = p.children;
                t->children_scanned = scanned;
                im.add_primitive(t);
            }
            EXPECT_EQ(im.run(4, log), c.steps) << c.what << (scanned ? ", scanned" : "");
            // Every case is finished by row 3, so a primitive still listed after four rows was
            // lost or never stepped to its end.
            EXPECT_EQ(im.primitive_count(), 0u) << c.what;
            EXPECT_TRUE(im.idle()) << c.what;
        }
    }
}

// Many waiting primitives: added in painting order they are ordered by a
// counting sort on first rows, others (a far-off row among them) by a general
// sort; each row must step its starters in painting order either way, and
// those living several rows take each row's newcomers in among them.
TEST(ImagerBase, ManyWaitingPrimitivesStartInPaintingOrder) {
    struct Case {
        const char* what;
        int count;
        int spread;     // first rows from -3 up to spread - 4
        int far_row;    // one more primitive there, when not 0
        int life = 1;   // rows each one steps
    } cases[] = {
        {"rows taken by a counting sort", 300, 24, 0},
        {"few primitives over few rows", 5, 3, 0},
        {"a far-off row sends all to the general sort", 300, 24, 1000000},
        {"rows far apart for their number", 20, 2000, 0},
        {"newcomers merged among long-lived ones", 300, 24, 0, 7},
        {"newcomers merged after a far-off row", 300, 24, 1000000, 4},
        {"thousands added, counting sort", 3000, 24, 0, 2},
        {"thousands added, general sort", 3000, 24, 1000000, 2},
    };
    constexpr int kRows = 30;
    ImagerSettings s(10, kRows, 1, 1.0, 0);
    for (const Case& c : cases) {
        std::string log;
        // Names are appended in the order of adding, which is the painting order, so each row's
        // text is right by construction without any sorting. The comma keeps 1 followed by 2 apart
        // from 12.
        std::vector<std::string> expected(kRows);
        TracingImager im(&s);
        for (int i = 0; i < c.count; ++i) {
            // Scatters the first rows in a repeatable way, with many ties. For a spread of 24, i =
            // 2 gives 15838 % 24 - 3 = 19 and i = 3 gives 23758 % 24 - 3 = 19, so both start in
            // row 19 and must keep their order there.
            const int first = (i * 7919 + i / 3) % c.spread - 3;
            const std::string name = std::to_string(i) + ",";
            im.add_primitive(new Traced(name, first, c.life, &log));
            // A start above the image moves to row 0 without shortening the life: first = -3 with
            // a life of 7 fills rows 0 to 6. The end is cut at kRows, since no later row is
            // walked.
            for (int r = std::max(first, 0); r < std::min(std::max(first, 0) + c.life, kRows); ++r)
                expected[static_cast<size_t>(r)] += name;
            // Added in the middle of the painting order, so the far row is met among the others
            // and not just at an end. It is missing from the expected text because row 1000000 is
            // never reached.
            if (i == c.count / 2 && c.far_row) im.add_primitive(new Traced("far,", c.far_row, 1, &log));
        }
        std::string want;
        for (const std::string& row : expected) want += row + "|";
        EXPECT_EQ(im.run(kRows, log), want) << c.what;
    }
}

TEST(ImagerBase, OutcodesAndView) {
    ImagerSettings s(100, 50, 1, 1.0, 0);
    TestImager im(&s);
    struct Case {
        double x, y;
        // A sum of bits: 1 left, 2 right, 4 above, 8 below, with y growing downwards. The right
        // and bottom edges are already outside, so x = 100 gives 2 in an image 100 wide, and (-1,
        // 60) gives 1 + 8 = 9. NaN sets no bit.
        int code;
    } cases[] = {{99.5, 10, 0}, {100, 10, 2}, {-0.1, 10, 1}, {10, -1, 4}, {10, 50, 8}, {-1, 60, 9},
                 {99.999999, 49.999999, 0}, {100.000001, 50.000001, 10}, {std::nan(""), std::nan(""), 0}};
    for (const Case& c : cases) EXPECT_EQ(im.outcode(Vector2(c.x, c.y)), c.code) << c.x << "," << c.y;
    Matrix33 m;
    m.set_scale(Vector2(2, 2));
    im.set_view_matrix(m);
    // At a scale of 2 a pixel covers half a unit, so the 100 x 50 image shows 50 x 25 units. An
    // imager without settings has no size to divide and reports a huge area instead.
    EXPECT_DOUBLE_EQ(im.units_per_pixel(), 0.5);
    EXPECT_DOUBLE_EQ(im.visible_area().max_x(), 50);
    EXPECT_DOUBLE_EQ(im.visible_area().max_y(), 25);
    TestImager none;
    EXPECT_EQ(none.visible_area().max_x(), 1e10);
}

// A new imager shows what the identity view shows, set through the general path.
TEST(ImagerBase, NewImagerHasTheIdentityView) {
    // Empty and negative sizes are included because the constructor and set_view_matrix must agree
    // on them too, bit for bit.
    const int sizes[][2] = {{100, 50}, {1, 1}, {0, 0}, {7, 0}, {-5, 3}};
    for (const auto& size : sizes) {
        ImagerSettings s(size[0], size[1], 1, 1.0, 0);
        TestImager fresh(&s), set(&s);
        set.set_view_matrix(Matrix33());
        const QORRectangle &a = fresh.visible_area(), &b = set.visible_area();
        EXPECT_EQ(a.min_x(), b.min_x()) << size[0] << "x" << size[1];
        EXPECT_EQ(a.min_y(), b.min_y()) << size[0] << "x" << size[1];
        EXPECT_EQ(a.max_x(), b.max_x()) << size[0] << "x" << size[1];
        EXPECT_EQ(a.max_y(), b.max_y()) << size[0] << "x" << size[1];
        EXPECT_EQ(fresh.units_per_pixel(), set.units_per_pixel());
    }
    TestImager none, none_set;
    none_set.set_view_matrix(Matrix33());
    EXPECT_EQ(none.visible_area().min_x(), none_set.visible_area().min_x());
    EXPECT_EQ(none.visible_area().max_y(), none_set.visible_area().max_y());
}

// A quad is culled from its corners' extremes; it must agree with the
// bounding rectangle's corners put through the outcodes.
TEST(ImagerBase, QuadsAreCulledByTheirBoundingBox) {
    struct Case {
        const char* what;
        Vector2 c[4];
        bool culled;
    } cases[] = {
        {"inside", {{1, 1}, {5, 1}, {5, 4}, {1, 4}}, false},
        {"straddling the left edge", {{-3, 1}, {2, 1}, {2, 3}, {-3, 3}}, false},
        {"straddling the bottom edge", {{1, 45}, {3, 45}, {3, 60}, {1, 60}}, false},
        {"wholly left", {{-9, 1}, {-1, 1}, {-1, 3}, {-9, 3}}, true},
        {"wholly right, from x = width", {{100, 1}, {104, 1}, {104, 3}, {100, 3}}, true},
        {"just inside the right edge", {{99.5, 1}, {104, 1}, {104, 3}, {99.5, 3}}, false},
        {"wholly above", {{1, -8}, {3, -8}, {3, -0.5}, {1, -0.5}}, true},
        {"wholly below", {{1, 50}, {3, 50}, {3, 52}, {1, 52}}, true},
        {"a diamond over a corner", {{-5, 0}, {0, -5}, {5, 0}, {0, 5}}, false},
        {"a non-finite corner", {{1, 1}, {5, 1}, {5, std::nan("")}, {1, 4}}, true},
        // One corner alone reaches in, from the left and from above, at each index.
        {"corner 3 alone from the left", {{-9, 1}, {-5, 1}, {-5, 3}, {2, 3}}, false},
        {"corner 0 alone from the left", {{2, 3}, {-9, 1}, {-5, 1}, {-5, 3}}, false},
        {"corner 1 alone from above", {{1, -9}, {1, 2}, {3, -9}, {3, -5}}, false},
        {"corner 2 alone from above", {{3, -5}, {1, -9}, {1, 2}, {3, -9}}, false},
        // And from the right and from below.
        {"corner 1 alone from the right", {{105, 1}, {99, 1}, {108, 3}, {105, 3}}, false},
        {"corner 3 alone from below", {{1, 55}, {3, 55}, {3, 58}, {1, 49}}, false},
        {"corner 0 alone from below", {{1, 49.5}, {3, 55}, {3, 58}, {1, 51}}, false},
        {"all below but for the top corner at the edge", {{1, 55}, {3, 50}, {3, 58}, {1, 51}}, true},
    };
    ImagerSettings s(100, 50, 1, 1.0, 0);
    TestImager im(&s);
    const ColourValue cs[4];
    const OpacityValue os[4];
    for (const Case& c : cases) {
        const QuadPrimitive q(kFlatQuad, c.c, cs, os);
        EXPECT_EQ(q.is_culled(im), c.culled) << c.what;
        // The one call an imager makes of a quad added answers as the calls it stands for.
        const ImagePrimitive::Admission a = q.admit(im), general = q.ImagePrimitive::admit(im);
        EXPECT_EQ(a.kind, c.culled ? ImagePrimitive::kCulled : kFlatQuad) << c.what;
        EXPECT_EQ(a.kind, general.kind) << c.what;
        // The first row is compared only for quads that are kept; a culled one has no row to start
        // in.
        if (!c.culled) {
            EXPECT_EQ(a.first_row, general.first_row) << c.what;
        }
        // The box of a non-finite quad is no usable reference, since NaN sets no outcode bit; such
        // a quad is expected to be culled by its own rule.
        if (!q.finite) continue;
        const QORRectangle box(c.c[0], c.c[1], c.c[2], c.c[3]);
        // A box is out of sight when both its extreme corners lie off the same side. Wholly left
        // gives 1 & 1 = 1, culled; straddling the left edge gives 1 & 0 = 0, kept.
        EXPECT_EQ(q.is_culled(im), (im.outcode(box.inq_min()) & im.outcode(box.inq_max())) != 0) << c.what;
    }
}

// A quad's first row is the floor of its top, held within +-1e8.
TEST(ImagerBase, QuadsStartOnTheRowOfTheirTop) {
    const struct Case {
        double top;
        int row;
    } cases[] = {
        {0.0, 0},   {-0.0, 0},   {0.3, 0},     {3.0, 3},           {7.999, 7},         {-0.25, -1},
        {-2.0, -2}, {-2.5, -3},  {-1e-300, -1}, {99999999.5, 99999999}, {-99999999.5, -100000000},
        {2e8, 100000000}, {-2e8, -100000000}, {1e300, 100000000},
    };
    // The tallest image an int can describe, so that even a top of 2e8 lies inside it and the held
    // row of 100000000 can be seen in an admitted quad.
    constexpr int kTall = std::numeric_limits<int>::max();
    ImagerSettings s(2, kTall, 1, 1.0, 0);
    TestImager tall(&s);
    const ColourValue cs[4];
    const OpacityValue os[4];
    for (const Case& c : cases) {
        // The top is at corners 1 and 2, not at corner 0, so the row has to come from the least y
        // and not from the first corner. Floor matters below zero: -0.25 belongs to row -1, where
        // truncation would give 0.
        const Vector2 corners[4] = {{0, c.top + 1.0}, {0, c.top}, {1, c.top}, {1, c.top + 1.0}};
        const QuadPrimitive q(kFlatQuad, corners, cs, os);
        EXPECT_EQ(q.first_row(), c.row) << c.top;
        // Admitted with the same row by an image it reaches.
        const double bottom = std::max(c.top + 1.0, 1.0);
        const Vector2 reaching[4] = {{0, bottom}, {0, c.top}, {1, c.top}, {1, bottom}};
        const ImagePrimitive::Admission a = QuadPrimitive(kFlatQuad, reaching, cs, os).admit(tall);
        // Only the top of 1e300 fails this: it lies below even the tallest image, so the quad is
        // culled although first_row still has an answer for it.
        if (c.top < kTall) {
            EXPECT_EQ(a.kind, kFlatQuad) << c.top;
            EXPECT_EQ(a.first_row, c.row) << c.top;
        } else {
            EXPECT_EQ(a.kind, ImagePrimitive::kCulled) << c.top;
        }
    }
}

// Any one coordinate out of range, at any corner, makes a quad non-finite;
// huge finite ones do not. Top and bottom take the first corner of least and
// greatest y.
TEST(ImagerBase, QuadsKnowTheirFiniteCornersAndTheirTopAndBottom) {
    const ColourValue cs[4];
    const OpacityValue os[4];
    const double inf = std::numeric_limits<double>::infinity();
    for (const double bad : {std::nan(""), inf, -inf, 1e308, -1e308}) {
        // Runs through the eight coordinates: at / 2 picks the corner and an odd number its y, so
        // 5 spoils the y of corner 2. The huge values 1e308 and -1e308 must still count as finite.
        for (int at = 0; at < 8; ++at) {
            Vector2 c[4] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}};
            (at % 2 ? c[at / 2].y : c[at / 2].x) = bad;
            const QuadPrimitive q(kFlatQuad, c, cs, os);
            EXPECT_EQ(q.finite, std::isfinite(bad)) << bad << " at " << at;
        }
    }
    struct Case {
        Vector2 c[4];
        // Indices of corners, not coordinates. With y values 4, 3, 0, 0 the top is 2, the first of
        // the two zeros, and the bottom is 0; when all are equal both are 0.
        int top, bottom;
    } cases[] = {
        {{{1, 1}, {5, 1}, {5, 4}, {1, 4}}, 0, 2},
        {{{1, 4}, {5, 3}, {5, 0}, {1, 0}}, 2, 0},
        {{{1, 2}, {5, 2}, {5, 2}, {1, 2}}, 0, 0},
        {{{0, 3}, {2, -1}, {4, 7}, {2, 5}}, 1, 2},
        {{{0, 3}, {2, 5}, {4, -1}, {2, 7}}, 2, 3},
    };
    for (const Case& c : cases) {
        const QuadPrimitive q(kFlatQuad, c.c, cs, os);
        EXPECT_EQ(q.top, c.top) << c.c[0].y << " " << c.c[1].y << " " << c.c[2].y << " " << c.c[3].y;
        EXPECT_EQ(q.bottom, c.bottom) << c.c[0].y << " " << c.c[1].y << " " << c.c[2].y << " " << c.c[3].y;
    }
}

// A quad's 16-bit colour is converted inline, truncating: each channel must be
// 0 below 0 and for NaN, 65535 from 1 up, else floor(c x 65536), at the ends,
// just inside them and off the range.
TEST(ImagerBase, QuadColoursConvertAsThePixelType) {
    // The negated comparison sends NaN to 0 together with the negative numbers. The test against 1
    // must come before the cast, as 1.0 x 65536 would not fit in 16 bits, while the double just
    // below 1 still floors to 65535.
    const auto rule = [](double c) -> uint16_t {
        if (!(c >= 0.0)) return 0;
        if (c >= 1.0) return 65535;
        return static_cast<uint16_t>(std::floor(c * 65536.0));
    };
    const double below1 = std::nextafter(1.0, 0.0), tiny = std::numeric_limits<double>::denorm_min();
    const double values[] = {0.0,     -0.0, tiny,   -tiny,  1.0 / 65536.0, std::nextafter(1.0 / 65536.0, 0.0),
                             0.5,     0.25, 0.3,    0.7,    below1,        1.0,
                             1.5,     -0.5, 1e300,  -1e300, std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),   std::nan("")};
    const size_t n = std::size(values);
    for (size_t i = 0; i < n; ++i) {
        // The offsets wrap around the list, so over the whole loop each channel meets every value,
        // while the four channels of one call come from different entries and a mix-up of channels
        // shows.
        const double r = values[i], g = values[(i + 3) % n], b = values[(i + 7) % n], a = values[(i + 11) % n];
        EXPECT_EQ(colour16_of(QuadColour{r, g, b}, QuadOpacity{a}), RGBAPixel16(rule(r), rule(g), rule(b), rule(a)))
            << r << " " << g << " " << b << " " << a;
        for (int k = 0; k <= 64; ++k) {
            // In-range values are swept from 0 up to r. The others, NaN among them, use points
            // half a 16-bit step below each 64th: k = 1 gives 1024 - 0.5 = 1023.5, which must
            // become 1023, where rounding would give 1024. k = 0 falls just below zero.
            const double v = r >= 0.0 && r <= 1.0 ? r * k / 64.0 : k / 64.0 - 1.0 / 131072.0;
            EXPECT_EQ(colour16_of(QuadColour{v, v, v}, QuadOpacity{v}), RGBAPixel16(rule(v), rule(v), rule(v), rule(v)))
                << v;
        }
    }
}

TEST(ImagerBase, UnsupportedOperationsAreProgramErrors) {
    TestImager im;
    std::unique_ptr<QORPixelRow> row(im.make_row(4));
    // Starts as true so that the false checked below can only have come from render_row.
    bool answer = true;
    const std::string err = stderr_of([&] {
        // Qualified calls reach the base class's own versions even where ListImager overrides
        // them.
        answer = im.Imager::render_row(*row);
        im.Imager::image_row_span(0, 1, *row);
    });
    EXPECT_FALSE(answer);
    EXPECT_NE(err.find("Program error.\n"), std::string::npos);
}

TEST(Flattening, FlatnessTestAndSplit) {
    // The handles stray 0.1 from the chord, well within the tolerance of 1, and the length handed
    // back is the chord's, 3. In bent they stand 5 away, so it is not flat.
    const Vector2 line[4] = {Vector2(0, 0), Vector2(1, 0.1), Vector2(2, -0.1), Vector2(3, 0)};
    double len = 0;
    EXPECT_TRUE(bezier_is_flat(line, 1.0, &len));
    EXPECT_DOUBLE_EQ(len, 3.0);
    const Vector2 bent[4] = {Vector2(0, 0), Vector2(0, 5), Vector2(3, 5), Vector2(3, 0)};
    EXPECT_FALSE(bezier_is_flat(bent, 1.0, &len));
    // A NaN handle leaves the test to the other one, as fmax of the two distances would.
    const double nan = std::nan("");
    const Vector2 nan_flat[4] = {Vector2(0, 0), Vector2(nan, 0.1), Vector2(2, -0.1), Vector2(3, 0)};
    EXPECT_TRUE(bezier_is_flat(nan_flat, 1.0, &len));
    const Vector2 nan_bent[4] = {Vector2(0, 0), Vector2(nan, 0.1), Vector2(2, 5), Vector2(3, 0)};
    EXPECT_FALSE(bezier_is_flat(nan_bent, 1.0, &len));
    // With no usable distance at all the curve counts as flat, which ends a recursion that
    // splitting could not help, since halves of such a curve hold NaN as well.
    const Vector2 both_nan[4] = {Vector2(0, 0), Vector2(nan, 0.1), Vector2(nan, 5), Vector2(3, 0)};
    EXPECT_TRUE(bezier_is_flat(both_nan, 1.0, &len));
    Vector2 a[4], b[4];
    split_bezier(bent, a, b);
    // Legs 5, 3, 5: t = 6.5 / 13 = 0.5, the curve's middle.
    EXPECT_DOUBLE_EQ(a[3].x, 1.5);
    EXPECT_DOUBLE_EQ(a[3].y, 3.75);
    EXPECT_EQ(b[3].x, 3.0);
    // All legs have length 0, so their ratio would be 0 / 0; the split must still return the point
    // itself and not NaN.
    const Vector2 dot[4] = {Vector2(1, 1), Vector2(1, 1), Vector2(1, 1), Vector2(1, 1)};
    split_bezier(dot, a, b);
    EXPECT_EQ(a[3].x, 1.0);
}

// The flattenings recurse on plain points; their results must be those of the
// same recursion on Vector2 through bezier_is_flat and split_bezier.
// The leaves, and their chords summed as the fills' flattening sums them.
double reference_leaves(const Vector2 c[4], double tolerance, int depth, std::vector<std::array<Vector2, 4>>& out) {
    double chord = 0.0;
    // The depth is tested first, so at the limit the flatness test is not run and chord stays 0;
    // that is why the return below measures the distance itself. The limit also bounds the leaves
    // at 2^20.
    if (depth >= 20 || bezier_is_flat(c, tolerance, &chord)) {
        out.push_back({c[0], c[1], c[2], c[3]});
        return depth >= 20 ? c[0].distance_to(c[3]) : chord;
    }
    Vector2 a[4], b[4];
    split_bezier(c, a, b);
    // The first half has its own statement because the order in which the operands of + are
    // evaluated is not fixed, and the leaves must be pushed in order along the curve.
    const double first = reference_leaves(a, tolerance, depth + 1, out);
    return first + reference_leaves(b, tolerance, depth + 1, out);
}

TEST(Flattening, PlainPointRecursionsMatchTheVectorOne) {
    struct Case {
        const char* what;
        Vector2 p[4];
        double tolerance;
    } cases[] = {
        {"an arch", {{0, 0}, {0, 50}, {80, 50}, {80, 0}}, 0.125},
        {"an S", {{0, 0}, {90, 40}, {-30, 60}, {60, 100}}, 0.125},
        {"a loop", {{0, 0}, {100, 100}, {-100, 100}, {5, 0}}, 0.01},
        {"a cusp", {{0, 0}, {30, 30}, {0, 30}, {30, 0}}, 1.0},
        {"a straight run with handles on its ends", {{2, 3}, {2, 3}, {40, 9}, {40, 9}}, 0.125},
        {"one point", {{7, 7}, {7, 7}, {7, 7}, {7, 7}}, 0.125},
        {"far off: the depth limit", {{0, 0}, {1e30, -1e30}, {-1e30, 1e30}, {1, 1}}, 1e-3},
    };
    for (const Case& c : cases) {
        std::vector<std::array<Vector2, 4>> leaves;
        const double tree_sum = reference_leaves(c.p, c.tolerance, 0, leaves);
        std::vector<Vector2> piece;
        const double total = flatten_cubic(c.p, c.tolerance, piece);
        StrokeRenderContext ctx;
        CurveFlattener f(c.p, c.tolerance, ctx);
        // The sizes are asserted before the loop, which indexes all three results by leaf. piece
        // holds only the end of each leaf, while the flattener also keeps the curve's start as
        // point 0, hence one more there and the i + 1 below.
        ASSERT_EQ(piece.size(), leaves.size()) << c.what;
        ASSERT_EQ(f.count(), static_cast<int>(leaves.size()) + 1) << c.what;
        double sum = 0.0;
        for (size_t i = 0; i < leaves.size(); ++i) {
            const auto& l = leaves[i];
            double chord = 0.0;
            // A leaf that is not flat was cut off by the depth limit, so its length is taken
            // straight from end to end, as at the limit in reference_leaves.
            if (!bezier_is_flat(l.data(), c.tolerance, &chord)) chord = l[0].distance_to(l[3]);
            sum += chord;
            EXPECT_EQ(piece[i].x, l[3].x) << c.what << " " << i;
            EXPECT_EQ(piece[i].y, l[3].y) << c.what << " " << i;
            const CurvePoint& q = f.point(static_cast<int>(i) + 1);
            EXPECT_TRUE(q.x == l[3].x && q.y == l[3].y) << c.what << " " << i;
            // The direction at a leaf's end comes from the last handle, or from an earlier point
            // when that one lies within 0.001 of the end. Taken as one leaf, the straight run has
            // its last handle on (40, 9) itself, so the direction is that of (40, 9) - (2, 3) =
            // (38, 6).
            Vector2 d = l[3] - l[2];
            if (d.length_squared() < 1e-6) d = l[3] - l[1];
            if (d.length_squared() < 1e-6) d = l[3] - l[0];
            d = d.normalised();
            const CurvePoint& fd = f.direction(static_cast<int>(i) + 1);
            EXPECT_TRUE(fd.x == d.x && fd.y == d.y) << c.what << " " << i;
        }
        // Floating-point addition depends on its grouping, so each total is compared with a sum
        // made in its own order: flatten_cubic adds half to half up the recursion, the flattener
        // leaf after leaf.
        EXPECT_EQ(total, tree_sum) << c.what;
        EXPECT_EQ(f.total(), sum) << c.what;
    }
}

}  // namespace

// The program also holds the foundation's byte scanner; a row scanner must be
// destroyed as itself whatever the other class of a like name does.
TEST(ImagerBase, RowScannersAreDestroyedThroughTheirOwnBase) {
    struct Counted : Scanner {
        explicit Counted(int& n) : n(n) {}
        ~Counted() override { ++n; }
        bool step() override { return false; }
        int& n;
    };
    int destroyed = 0;
    {
        // Held and deleted as a Scanner, so the count goes from 0 to 1 only if the destructor call
        // is dispatched to Counted. The counter is declared outside the block and is still alive
        // when that happens.
        std::unique_ptr<Scanner> s = std::make_unique<Counted>(destroyed);
        EXPECT_FALSE(s->step());
    }
    EXPECT_EQ(destroyed, 1);
}

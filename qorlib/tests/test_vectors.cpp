/*
 * Checks the vector classes, from registration and construction through geometry and integer
 * stepping to the stream form. Many tests are tables: a loop runs each row through the call and
 * compares the result with the expected columns. Where a call reports a misuse, stderr is captured
 * around it and handed to expect_program_error(), while the returned value is checked separately,
 * because the call reports and still carries on with a fallback. The stream test uses fake streams
 * that hold typed tokens, so it can compare the exact layout and feed in false counts.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "Vector.h"
#include "fake_streams.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// The program-error line from a maths source file: its prefix, then the message.
void expect_program_error(const std::string& got, const char* source, const std::string& message) {
    // The text between the opening parenthesis and "): " is not compared, so only the source name
    // and the message are fixed.
    const std::string prefix = std::string("\\qorlib\\maths\\src\\") + source + "(";
    EXPECT_EQ(got.compare(0, prefix.size(), prefix), 0) << got;
    // The sizes are unsigned, so a shorter text would make the subtraction below wrap round. This
    // leaves only the helper; the calling test goes on.
    ASSERT_GE(got.size(), message.size()) << got;
    EXPECT_EQ(got.substr(got.size() - message.size()), message) << got;
    // The first "): " has to stand directly before the final message. Output holding two reports
    // therefore fails, and a caller that expects two must cut off the first.
    EXPECT_EQ(got.find("): "), got.size() - message.size() - 3) << got;
}

TEST(VectorRegistry, ClassesAreRegisteredUnderTheirBases) {
    const struct {
        const char* name;
        const char* base;
        bool readable;
    } rows[] = {
        {"BaseVector", "QORObject", false}, {"Vector", "BaseVector", true},
        {"Vector2", "BaseVector", true},    {"Vector3", "BaseVector", true},
        {"Vector4", "BaseVector", true},    {"IntVector2", "QORObject", true},
    };
    for (const auto& r : rows) {
        ClassDescriptor* d = ClassManager::instance()->inq_descriptor(r.name);
        // An assertion is needed here rather than an expectation, since the next checks go through
        // the pointer.
        ASSERT_NE(d, nullptr) << r.name;
        EXPECT_EQ(d->base_name(), r.base) << r.name;
        // BaseVector is the one class in the table without a read function; the others can be
        // built from a stream.
        EXPECT_EQ(d->read_fn() != nullptr, r.readable) << r.name;
    }
    Vector2 p;
    EXPECT_TRUE(p.is_a("BaseVector"));
    EXPECT_STREQ(p.class_name(), "Vector2");
}

// The limit is on the length and lies between 1e-21, which is refused, and 2e-20, which is
// accepted. A refusal returns false and keeps the components as they were, so no division by a
// near-zero length takes place.
TEST(Vector2Normalise, ThresholdLeavesTinyVectorsAlone) {
    const struct {
        Vector2 v;
        bool ok;
        Vector2 after;
    } rows[] = {
        {{3, 4}, true, {0.6, 0.8}},
        {{0, 1e-21}, false, {0, 1e-21}},
        {{0, 0}, false, {0, 0}},
        {{-2e-20, 0}, true, {-1, 0}},
    };
    for (const auto& r : rows) {
        Vector2 v = r.v;
        EXPECT_EQ(v.normalise(), r.ok) << r.v.x << "," << r.v.y;
        EXPECT_DOUBLE_EQ(v.x, r.after.x);
        EXPECT_DOUBLE_EQ(v.y, r.after.y);
    }
    // The copying form has no flag to return, so a zero vector simply comes back as zero instead
    // of NaN.
    const Vector2 zero = Vector2(0, 0).normalised();
    EXPECT_EQ(zero.x, 0.0);
    EXPECT_EQ(zero.y, 0.0);
    const Vector2 unit = Vector2(0, -5).normalised();
    EXPECT_DOUBLE_EQ(unit.y, -1.0);
}

// The parameter is (p - a).(b - a) / |b - a|^2. For p = (-5, 3) on the segment to (10, 0) this is
// -50 / 100 = -0.5, a point before the start. With the 0.0009 segment the same quotient would be
// about 5556, and the length limit gives 0 instead.
TEST(Vector2Segment, ParameterIsUnclampedAndZeroForAPointSegment) {
    const struct {
        Vector2 p, a, b;
        double t;
    } rows[] = {
        {{5, 5}, {0, 0}, {10, 0}, 0.5},
        {{20, 0}, {0, 0}, {10, 0}, 2.0},
        {{-5, 3}, {0, 0}, {10, 0}, -0.5},
        {{5, 5}, {2, 2}, {2, 2}, 0.0},
        {{5, 5}, {0, 0}, {0.0009, 0}, 0.0},  // shorter than 1e-3
        {{0, 2}, {0, 0}, {0, 4}, 0.5},
    };
    for (const auto& r : rows)
        EXPECT_DOUBLE_EQ(r.p.param_on_segment(r.a, r.b), r.t) << r.p.x << "," << r.p.y;
}

// All distances are squared. For p = (20, 3) the foot on the endless line is (20, 0), giving 9,
// but the segment stops at (10, 0), giving 10 * 10 + 3 * 3 = 109. Inside the segment both pairs
// agree.
TEST(Vector2Segment, LineDistanceUsesTheFootAndSegmentDistanceTheNearestEnd) {
    const Vector2 a(0, 0), b(10, 0);
    const struct {
        Vector2 p;
        double line;
        Vector2 foot;
        double segment;
        Vector2 nearest;
    } rows[] = {
        {{5, 2}, 4, {5, 0}, 4, {5, 0}},
        {{20, 3}, 9, {20, 0}, 109, {10, 0}},
        {{-5, 4}, 16, {-5, 0}, 41, {0, 0}},
        {{10, 0}, 0, {10, 0}, 0, {10, 0}},
    };
    for (const auto& r : rows) {
        Vector2 foot, nearest;
        EXPECT_DOUBLE_EQ(r.p.distance_squared_to_line(a, b, &foot), r.line);
        EXPECT_DOUBLE_EQ(foot.x, r.foot.x);
        EXPECT_DOUBLE_EQ(foot.y, r.foot.y);
        EXPECT_DOUBLE_EQ(r.p.distance_squared_to_segment(a, b, &nearest), r.segment);
        EXPECT_DOUBLE_EQ(nearest.x, r.nearest.x);
        EXPECT_DOUBLE_EQ(nearest.y, r.nearest.y);
        // The optional out-point may be left out.
        EXPECT_DOUBLE_EQ(r.p.distance_squared_to_segment(a, b), r.segment);
    }
    // A segment that is a point: the distance to that point.
    EXPECT_DOUBLE_EQ(Vector2(3, 4).distance_squared_to_segment({0, 0}, {0, 0}), 25.0);
}

TEST(Vector2Angles, RotationAndAngleOfTinyVectors) {
    const Vector2 r = Vector2(1, 0).rotated(std::numbers::pi / 2);
    // The cosine of the rounded pi / 2 is not exactly zero, so this needs an absolute tolerance.
    EXPECT_NEAR(r.x, 0.0, 1e-15);
    EXPECT_NEAR(r.y, 1.0, 1e-15);
    EXPECT_DOUBLE_EQ(Vector2(0, 2).angle(), std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(Vector2(-1, 0).angle(), std::numbers::pi);
    // The squared length is 2e-8, so the angle is given as 0 and not the pi / 4 that the
    // components suggest.
    EXPECT_EQ(angle_of(1e-4, 1e-4), 0.0);  // squared length below 1e-7
    EXPECT_EQ(angle_of(0.0, 0.0), 0.0);
    // Each component moves a quarter of its own way: 2 + 0.25 * 2 = 2.5 and 2 + 0.25 * 4 = 3.
    const Vector2 m = Vector2(2, 2).lerp({4, 6}, 0.25);
    EXPECT_DOUBLE_EQ(m.x, 2.5);
    EXPECT_DOUBLE_EQ(m.y, 3.0);
}

TEST(Vector2FromOtherVectors, MissingElementsAreZero) {
    Vector one(1);
    one.elem(0) = 7;
    // Converting from a shorter vector must not read past its single element; y is filled with 0.
    const Vector2 p(one);
    EXPECT_EQ(p.x, 7.0);
    EXPECT_EQ(p.y, 0.0);

    const Vector3 v3(Vector2(1, 2));
    EXPECT_EQ(v3.value(0), 1.0);
    EXPECT_EQ(v3.value(1), 2.0);
    EXPECT_EQ(v3.value(2), 0.0);

    const Vector five(5, 1.0, 2.0, 3.0, 4.0, 5.0);
    const Vector4 v4(five);
    // A longer source is cut, not refused: the first four of the five values are kept.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v4.value(i), i + 1.0);
    const Vector3 from_five(five);
    EXPECT_EQ(from_five.value(2), 3.0);
    EXPECT_DOUBLE_EQ(Vector3(2, 3, 6).length(), 7.0);

    const Vector2 from_int(IntVector2(-3, 4));
    EXPECT_EQ(from_int.x, -3.0);
    EXPECT_EQ(from_int.y, 4.0);
}

// The count alone decides the size, whatever number of values follows it, and a negative count
// gives an empty vector. The default constructor is different: it makes one element of 0, not
// none.
TEST(VectorConstruction, ValueListCountsAndCopies) {
    const struct {
        Vector v;
        std::vector<double> expected;
    } rows[] = {
        {Vector(), {0.0}},
        {Vector(3), {0, 0, 0}},
        {Vector(-2), {}},
        {Vector(3, 1.0, 2.0, 3.0), {1, 2, 3}},
        {Vector(3, 1.5), {1.5, 0, 0}},     // missing values are 0
        {Vector(1, 4.0, 5, 6), {4}},       // surplus ones are ignored
        {Vector(0, 1.0), {}},
        {Vector(-1, 1.0), {}},
    };
    for (const auto& r : rows) {
        // The sizes must match before the loop, which uses the vector's size to index the expected
        // list.
        ASSERT_EQ(r.v.size(), static_cast<int>(r.expected.size()));
        for (int i = 0; i < r.v.size(); ++i) EXPECT_EQ(r.v.value(i), r.expected[static_cast<size_t>(i)]);
    }

    Vector v(2, 1.0, 2.0);
    v = Vector2(8, 9);
    ASSERT_EQ(v.size(), 2);
    EXPECT_EQ(v.value(1), 9.0);
    // Assignment takes over the size of the source, so the vector grows from 2 elements to 3.
    v = Vector3(1, 2, 3);
    ASSERT_EQ(v.size(), 3);
    EXPECT_EQ(v.value(2), 3.0);
    // The alias makes this a self-assignment, which has to keep the elements although source and
    // target share them.
    Vector& same = v;
    v = same;
    EXPECT_EQ(v.size(), 3);
    EXPECT_EQ(v.value(2), 3.0);

    Vector copied(v);
    copied.elem(0) = 100;
    EXPECT_EQ(v.value(0), 1.0);  // a copy owns its own elements
    // Resizing this class discards the old contents: element 0 was 1 and is now 0. Vector2Array,
    // tested further down, keeps its points.
    v.resize(4);
    EXPECT_EQ(v.size(), 4);
    EXPECT_EQ(v.value(0), 0.0);
}

TEST(VectorArithmetic, SumOfDifferentLengthsReportsAndGivesZeros) {
    const Vector a(3, 1.0, 2.0, 3.0);
    const Vector b(2, 1.0, 1.0);
    CaptureStderr();
    // The result has the length of the left operand, 3, and holds zeros rather than a sum of the
    // common part.
    const Vector sum = a + b;
    expect_program_error(GetCapturedStderr(), "Vector", "VECLIB [Vector::operator+]: arguments different length\n");
    ASSERT_EQ(sum.size(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sum.value(i), 0.0);

    const Vector c = a + Vector(3, 10.0, 20.0, 30.0);
    EXPECT_EQ(c.value(2), 33.0);
    const Vector d = 2.0 * a;
    EXPECT_EQ(d.value(1), 4.0);
}

TEST(VectorElem, OutOfRangeReportsAndGivesElementZero) {
    Vector v(3, 1.0, 2.0, 3.0);
    Vector2 p(5, 6);
    Vector3 q(7, 8, 9);
    Vector4 w(1, 2, 3, 4);
    const struct {
        // The calls go through the base pointer, so the class name in each message shows that the
        // object's own elem() ran.
        BaseVector* v;
        int index;
        const char* message;
        double element_zero;
    } rows[] = {
        {&v, 3, "VECLIB [Vector::elem]: element index out of bounds\n", 1},
        {&v, -1, "VECLIB [Vector::elem]: element index out of bounds\n", 1},
        {&p, 2, "VECLIB [Vector2::elem]: element index out of bounds\n", 5},
        {&p, -1, "VECLIB [Vector2::elem]: element index out of bounds\n", 5},
        {&q, 3, "VECLIB [Vector3::elem]: element index out of bounds\n", 7},
        {&w, 4, "VECLIB [Vector4::elem]: element index out of bounds\n", 1},
    };
    for (const auto& r : rows) {
        CaptureStderr();
        double& e = r.v->elem(r.index);
        expect_program_error(GetCapturedStderr(), "Vector", r.message);
        EXPECT_EQ(e, r.element_zero);
        // The fallback is a reference to the real element 0, not a copy, so a write through a bad
        // index changes that element.
        EXPECT_EQ(&e, &r.v->elem(0));
    }
    // In range: no message.
    CaptureStderr();
    EXPECT_EQ(q.elem(2), 9.0);
    EXPECT_EQ(p.elem(1), 6.0);
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST(VectorElem, EmptyVectorHasSomewhereSafeToPoint) {
    Vector empty(0);
    CaptureStderr();
    // With no element 0 to fall back on, the write goes to a spare double, and this call already
    // makes the first of two reports.
    empty.elem(0) = 5.0;
    const double again = empty.value(3);
    const std::string err = GetCapturedStderr();
    const std::string message = "VECLIB [Vector::elem]: element index out of bounds\n";
    ASSERT_NE(err.find(message), std::string::npos) << err;
    // Both reports are in the captured text, and the helper accepts just one, so everything up to
    // the end of the first is cut away.
    expect_program_error(err.substr(err.find(message) + message.size()), "Vector", message);
    EXPECT_EQ(again, 0.0);  // what was written through the spare does not stick
    EXPECT_EQ(empty.size(), 0);
}

TEST(IntVector2Rounding, HalfAwayFromZeroCeilingFloorAndSaturation) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        Vector2 p;
        IntVector2 rounded, ceiling, floor;
    } rows[] = {
        {{2.5, -2.5}, {3, -3}, {3, -2}, {2, -3}},
        {{-1.5, 1.2}, {-2, 1}, {-1, 2}, {-2, 1}},
        {{0.49, -0.49}, {0, 0}, {1, 0}, {0, -1}},
        {{3.0, -3.0}, {3, -3}, {3, -3}, {3, -3}},
        {{1e300, -1e300}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MIN}},
        {{inf, nan}, {INT_MAX, 0}, {INT_MAX, 0}, {INT_MAX, 0}},
    };
    for (const auto& r : rows) {
        const IntVector2 rounded(r.p);
        const IntVector2 c = IntVector2::ceiling_of(r.p);
        const IntVector2 f = IntVector2::floor_of(r.p);
        EXPECT_EQ(rounded.x, r.rounded.x) << r.p.x;
        EXPECT_EQ(rounded.y, r.rounded.y) << r.p.y;
        EXPECT_EQ(c.x, r.ceiling.x) << r.p.x;
        EXPECT_EQ(c.y, r.ceiling.y) << r.p.y;
        EXPECT_EQ(f.x, r.floor.x) << r.p.x;
        EXPECT_EQ(f.y, r.floor.y) << r.p.y;
    }
    EXPECT_TRUE(IntVector2().is_zero());
    EXPECT_FALSE(IntVector2(0, 1).is_zero());
    const IntVector2 d = IntVector2(5, 7) - IntVector2(2, 9);
    EXPECT_EQ(d.x, 3);
    EXPECT_EQ(d.y, -2);
}

// Quotients are rounded down, so remainders are not negative for a positive n. For -3 / 2 that is
// -2 with remainder 1, as -2 * 2 + 1 = -3, where the C++ operators would give -1 and -1. An n of
// zero or less leaves quotients and remainders at 0 and avoids the division.
TEST(IntLineStepper, FloorDivisionState) {
    const struct {
        IntVector2 a, b;
        int n;
        int qx, qy, rx, ry;
    } rows[] = {
        {{0, 0}, {-3, 7}, 2, -2, 3, 1, 1},
        {{0, 0}, {10, -5}, 3, 3, -2, 1, 1},
        {{4, 4}, {4, 4}, 5, 0, 0, 0, 0},
        {{0, 0}, {-6, 6}, 3, -2, 2, 0, 0},
        {{0, 0}, {9, 9}, 0, 0, 0, 0, 0},
        {{0, 0}, {9, 9}, -4, 0, 0, 0, 0},
    };
    for (const auto& r : rows) {
        const IntLineStepper s(r.a, r.b, r.n);
        EXPECT_EQ(s.current.x, r.a.x);
        EXPECT_EQ(s.current.y, r.a.y);
        EXPECT_EQ(s.acc_x, 0);
        EXPECT_EQ(s.acc_y, 0);
        EXPECT_EQ(s.quot_x, r.qx) << r.b.x << "/" << r.n;
        EXPECT_EQ(s.quot_y, r.qy) << r.b.y << "/" << r.n;
        EXPECT_EQ(s.rem_x, r.rx) << r.b.x << "/" << r.n;
        EXPECT_EQ(s.rem_y, r.ry) << r.b.y << "/" << r.n;
        // The step count is stored as given, even when it is 0 or negative.
        EXPECT_EQ(s.n, r.n);
    }
}

// From 0 to -3 in 2 steps the x values are -2 and -3: two quotients of -2 make -4, and the two
// remainders of 1 add up to n and bring back one. In the row with 1000 steps, x stays 0 until the
// last step while y is -1 from the first, because both are rounded down.
TEST(IntLineStepper, StepsLandExactlyOnTheEndAndStayNearTheLine) {
    const struct {
        IntVector2 a, b;
        int n;
    } rows[] = {
        {{0, 0}, {-3, 7}, 2},      {{0, 0}, {10, -5}, 3},    {{-40960, 8192}, {81920, -4097}, 17},
        {{7, 7}, {7, 7}, 4},       {{0, 0}, {1, -1}, 1000},  {{100, -100}, {-100, 100}, 7},
    };
    for (const auto& r : rows) {
        IntLineStepper s(r.a, r.b, r.n);
        for (int i = 1; i <= r.n; ++i) {
            s.step();
            // Each point is the exact point rounded down: a + floor(i (b - a) / n).
            const long long ex = r.a.x + static_cast<long long>(std::floor(static_cast<double>(i) * (r.b.x - r.a.x) / r.n));
            // The product is formed before the division and is exact in a double, so the expected
            // value suffers no error built up over the steps.
            const long long ey = r.a.y + static_cast<long long>(std::floor(static_cast<double>(i) * (r.b.y - r.a.y) / r.n));
            EXPECT_EQ(s.current.x, ex) << "step " << i;
            EXPECT_EQ(s.current.y, ey) << "step " << i;
        }
        // The end must be hit exactly, with no remainder lost on the way.
        EXPECT_EQ(s.current.x, r.b.x);
        EXPECT_EQ(s.current.y, r.b.y);
    }
}

TEST(Vector2Array, GrowingKeepsPointsAndShrinkingKeepsStorage) {
    Vector2Array a(3);
    EXPECT_EQ(a.count(), 3);
    EXPECT_EQ(a[2].x, 0.0);
    for (int i = 0; i < 3; ++i) a[i] = Vector2(i, -i);
    a.resize(5);
    ASSERT_EQ(a.count(), 5);
    EXPECT_EQ(a[2].y, -2.0);
    EXPECT_EQ(a[4].x, 0.0);
    const Vector2* storage = a.data();
    a.resize(2);
    EXPECT_EQ(a.count(), 2);
    // Shrinking changes the count alone and does not move the points, so the pointer taken before
    // is still the array's own.
    EXPECT_EQ(a.data(), storage);
    // A negative size is treated as 0.
    a.resize(-1);
    EXPECT_EQ(a.count(), 0);

    Vector2Array b(2);
    b[1] = Vector2(4, 5);
    Vector2Array c(b);
    c[1].x = 40;
    EXPECT_EQ(b[1].x, 4.0);  // copies are deep
}

TEST(VectorStreamForm, LayoutsAndFalseCounts) {
    fake::OStream out;
    Vector(2, 1.5, -2.0).storer(out);
    Vector2(3, 4).storer(out);
    IntVector2(-7, 8).storer(out);
    // Only Vector writes its element count first, as an int. Vector2 has a fixed length and writes
    // just its doubles, and IntVector2 writes its components as longs.
    const std::vector<fake::Token> expected = {2, 1.5, -2.0, 3.0, 4.0, -7L, 8L};
    EXPECT_EQ(out.tokens, expected);

    // A count far beyond the data: only what is there is taken, with the stream's error.
    fake::IStream in({1 << 30, 1.0, 2.0});
    // The count claims 2^30 elements but two follow. The size ends at what was read, so a false
    // count alone can't leave a huge vector behind.
    Vector v(in);
    EXPECT_NE(in.error(), 0);
    EXPECT_EQ(v.size(), 2);

    fake::IStream negative({-3, 1.0});
    Vector w(negative);
    // A negative count is reported as an error on the stream, and the 1.0 behind it does not
    // become an element.
    EXPECT_EQ(negative.error(), 9998);
    EXPECT_EQ(w.size(), 0);

    fake::IStream ints({-7L, 8L});
    const IntVector2 p(ints);
    EXPECT_EQ(p.x, -7);
    EXPECT_EQ(p.y, 8);
    // Reading the object adds one registration to the stream's counter, not one for each
    // component.
    EXPECT_EQ(ints.registered, 1);
}

}  // namespace

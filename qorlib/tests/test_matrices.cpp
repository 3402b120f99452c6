/*
 * Checks the 2x2, 3x3, 4x4 and general matrices: building transforms, applying them to points and
 * rectangles, multiplying, inverting, indexing and storing to a stream. Expected values are mostly
 * small enough to work out by hand, and the expect_ helpers compare them exactly or within a
 * tolerance. A refused inversion has to return false and leave the matrix as it was. Some failures
 * also print a program error, so those tests capture stderr around the call and hand the text to
 * expect_program_error.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "Matrix.h"
#include "Rectangle.h"
#include "fake_streams.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
constexpr double kPi = std::numbers::pi;

// The program-error line from Matrix.cpp: its prefix, then the message.
void expect_program_error(const std::string& got, const std::string& message) {
    // Only the start and the end of the line are compared; whatever stands between this prefix and
    // the message is left open.
    const std::string prefix = "\\qorlib\\maths\\src\\Matrix(";
    EXPECT_EQ(got.compare(0, prefix.size(), prefix), 0) << got;
    // Without this check the unsigned subtraction below would wrap for a short text and substr
    // would throw. ASSERT leaves just this helper; the calling test goes on.
    ASSERT_GE(got.size(), message.size()) << got;
    EXPECT_EQ(got.substr(got.size() - message.size()), message) << got;
}

Matrix44 make44(const std::array<double, 16>& v) {
    // The 16 values are read row by row: v[7] goes to row 7 / 4 = 1, column 7 % 4 = 3.
    Matrix44 m;
    for (int i = 0; i < 16; ++i) m.elem(i / 4, i % 4) = v[static_cast<size_t>(i)];
    return m;
}

void expect_near44(const Matrix44& a, const Matrix44& b, double tolerance, const char* what) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.at(i, j), b.at(i, j), tolerance) << what << " (" << i << "," << j << ")";
}

// The comparison is exact, so a NaN would differ even from itself. The test with a NaN element
// therefore compares on its own.
void expect_same44(const Matrix44& a, const Matrix44& b, const char* what) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(a.at(i, j), b.at(i, j)) << what << " (" << i << "," << j << ")";
}

void expect_point(const Vector2& got, double x, double y, double tolerance = 1e-12) {
    EXPECT_NEAR(got.x, x, tolerance);
    EXPECT_NEAR(got.y, y, tolerance);
}

TEST(Matrix33Transforms, RotationAboutACentre) {
    Matrix33 m;
    m.set_rotation_about(kPi / 2, {1, 1});
    // Relative to the centre, (2, 1) is (1, 0); a quarter turn makes it (0, 1), and adding the
    // centre back gives (1, 2).
    expect_point(transform_point(m, {2, 1}), 1, 2);
    expect_point(transform_point(m, {1, 1}), 1, 1);
    // The homogeneous product agrees with the affine one.
    const Vector3 h = m * Vector3(2, 1, 1);
    EXPECT_NEAR(h.value(0), 1, 1e-12);
    EXPECT_NEAR(h.value(1), 2, 1e-12);
    EXPECT_NEAR(h.value(2), 1, 1e-12);
}

TEST(Matrix33Transforms, ScalesTranslationsAndComposition) {
    const Vector2 c(2, 3);
    Matrix33 uniform, axes, translate, scale;
    uniform.set_scale_about(2.0, c);
    axes.set_scale_about(c, 2.0, -1.0);
    translate.set_translation({10, -5});
    scale.set_scale({3, 4});
    // About c = (2, 3), the factors 2 and -1 take (3, 4) to 2 + 2 * 1 = 4 and 3 - 1 * 1 = 2. The
    // last two rows fix the order of multiply: scaling first gives (3, 4), then (13, -1);
    // translating first gives (11, -4), then (33, -16).
    const struct {
        const char* what;
        Matrix33 m;
        Vector2 p, image;
    } rows[] = {
        {"uniform about c keeps c", uniform, c, c},
        {"uniform about c", uniform, {3, 3}, {4, 3}},
        {"axes about c", axes, {3, 4}, {4, 2}},
        {"translation", translate, {1, 1}, {11, -4}},
        {"scale", scale, {1, 1}, {3, 4}},
        // multiply(a, b) applies b first.
        {"translate after scale", multiply(translate, scale), {1, 1}, {13, -1}},
        {"scale after translate", multiply(scale, translate), {1, 1}, {33, -16}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        expect_point(transform_point(r.m, r.p), r.image.x, r.image.y);
    }
}

TEST(Matrix33Transforms, TrianglesMapBothWays) {
    const Vector2 p0(1, 1), p1(3, 1), p2(1, 4);
    // The unit triangle (0,0), (1,0), (0,1) goes to p0, p1, p2. So (0.5, 0.5) becomes p0 + 0.5 *
    // (2, 0) + 0.5 * (0, 3) = (2, 2.5).
    const Matrix33 from = from_triangle(p0, p1, p2);
    expect_point(transform_point(from, {0.5, 0.5}), 2, 2.5);
    expect_point(transform_point(from, {0, 0}), 1, 1);
    const Matrix33 to = to_triangle(p0, p1, p2);
    expect_point(transform_point(to, p0), 0, 0);
    expect_point(transform_point(to, p1), 1, 0);
    expect_point(transform_point(to, p2), 0, 1);
    EXPECT_TRUE(multiply(to, from).equals_within(Matrix33(), 1e-12));

    // A triangle without area has no inverse mapping, and to_triangle then answers with the exact
    // identity rather than an error.
    const Matrix33 collinear = to_triangle({0, 0}, {1, 1}, {2, 2});
    EXPECT_TRUE(collinear.equals_within(Matrix33(), 0.0));
    const Matrix33 coincident = to_triangle({5, 5}, {5, 5}, {5, 5});
    EXPECT_TRUE(coincident.equals_within(Matrix33(), 0.0));
}

TEST(Matrix33Transforms, BoundingRectangleOfTheImage) {
    Matrix33 m;
    m.set_rotation_about(kPi / 4, {0, 0});
    // The corners turn to (0, 0), (h, h), (-h, h) and (0, 2h), with h about 0.707. The box has to
    // enclose all four; mapping just the two extreme corners would give it no width.
    const QORRectangle r = transform_rect(m, QORRectangle(Vector2(0, 0), Vector2(1, 1)));
    const double h = std::sqrt(0.5);
    EXPECT_NEAR(r.min_x(), -h, 1e-12);
    EXPECT_NEAR(r.min_y(), 0, 1e-12);
    EXPECT_NEAR(r.max_x(), h, 1e-12);
    EXPECT_NEAR(r.max_y(), 2 * h, 1e-12);
}

TEST(Matrix33Transforms, AxisRotationAboutZIsThePlaneRotation) {
    Matrix33 axis, plane;
    axis.set_axis_rotation(kPi / 3, Vector3(0, 0, 1));
    plane.set_rotation_about(kPi / 3, {0, 0});
    EXPECT_TRUE(axis.equals_within(plane, 1e-12));
    // About x: y turns towards z.
    Matrix33 about_x;
    about_x.set_axis_rotation(kPi / 2, Vector3(1, 0, 0));
    const Vector3 v = about_x * Vector3(0, 1, 0);
    EXPECT_NEAR(v.value(1), 0, 1e-12);
    EXPECT_NEAR(v.value(2), 1, 1e-12);
}

TEST(MatrixInvert, TwoAndThreeRefuseASingularMatrixAndLeaveItAlone) {
    // For a refused matrix the third column repeats the input, since invert must not touch it. {1,
    // 2, 2, 4} has determinant 1 * 4 - 2 * 2 = 0; {1, 2, 3, 4} has -2, so its inverse is {4, -2,
    // -3, 1} divided by -2.
    const struct {
        Matrix22 m;
        bool ok;
        Matrix22 inverse;
    } rows2[] = {
        {{1, 2, 2, 4}, false, {1, 2, 2, 4}},
        {{0, 0, 0, 0}, false, {0, 0, 0, 0}},
        {{2, 0, 0, 4}, true, {0.5, 0, 0, 0.25}},
        {{1, 2, 3, 4}, true, {-2, 1, 1.5, -0.5}},
        // A determinant that overflows would give an all-zero "inverse".
        {{1e300, 0, 0, 1e300}, false, {1e300, 0, 0, 1e300}},
    };
    for (const auto& r : rows2) {
        Matrix22 m = r.m;
        EXPECT_EQ(m.invert(), r.ok) << r.m.value(0, 0);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) EXPECT_DOUBLE_EQ(m.value(i, j), r.inverse.value(i, j));
    }

    Matrix33 singular;
    singular.set_scale({0, 2});
    Matrix33 kept = singular;
    EXPECT_FALSE(kept.invert());
    EXPECT_TRUE(kept.equals_within(singular, 0.0));
    // A determinant that is not 0 but so small that the inverse overflows.
    const Matrix33 tiny(1e-310, 0, 0, 0, 1, 0, 0, 0, 1);
    // The first element of the inverse would be 1e310, past the largest double of about 1.8e308,
    // so a test for a zero determinant alone would not catch it.
    Matrix33 overflow = tiny;
    EXPECT_FALSE(overflow.invert());
    EXPECT_TRUE(overflow.equals_within(tiny, 0.0));

    Matrix33 a;
    a.set_rotation_about(0.7, {3, -2});
    Matrix33 s;
    s.set_scale_about({1, 1}, 2.5, 0.5);
    const Matrix33 m = multiply(a, s);
    Matrix33 inv = m;
    ASSERT_TRUE(inv.invert());
    EXPECT_TRUE(multiply(m, inv).equals_within(Matrix33(), 1e-12));
    EXPECT_TRUE(multiply(inv, m).equals_within(Matrix33(), 1e-12));
}

TEST(Matrix22, RotationScaleDiagonalAndProduct) {
    Matrix22 r;
    r.set_rotation(kPi / 2);
    expect_point(r * Vector2(1, 0), 0, 1);
    Matrix22 s;
    s.set_scale(3);
    expect_point(s * Vector2(1, -2), 3, -6);
    Matrix22 d;
    d.set_diagonal(Vector2(2, 5));
    expect_point(d * Vector2(1, 1), 2, 5);
    // The diagonal acts first: (1, 1) becomes (2, 5), and the quarter turn makes that (-5, 2).
    expect_point(multiply(r, d) * Vector2(1, 1), -5, 2);
    Matrix22 inv = r;
    ASSERT_TRUE(inv.invert());
    expect_point(inv * Vector2(0, 1), 1, 0);
}

TEST(Matrix44Invert, ZeroRowIsReportedAndLeavesTheMatrix) {
    const Matrix44 zero_row = make44({1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    Matrix44 m = zero_row;
    // Capture has to start before invert and end before the next capture of stderr begins.
    CaptureStderr();
    EXPECT_FALSE(m.invert());
    expect_program_error(GetCapturedStderr(), "Singular matrix in inverse stuff\n");
    expect_same44(m, zero_row, "zero row");
}

// Singular matrices without a zero row: the stand-in pivot alone turns them
// into "inverses" of about 1e15 reported as success.
TEST(Matrix44Invert, SingularWithoutAZeroRowIsRefusedToo) {
    Matrix33 flat;
    flat.set_scale({0, 2});
    Matrix33 moved;
    moved.set_translation({5, 7});
    Matrix33 turn;
    turn.set_rotation_about(0.3, {0, 0});
    // These rows reach the refusal in different ways. Equal or proportional rows cancel during
    // elimination, while the turned matrix is singular on paper but rounding can leave small
    // non-zero values, so a comparison with exact zero would not do. The NaN stands for input with
    // no usable inverse.
    const struct {
        const char* what;
        Matrix44 m;
    } rows[] = {
        {"two equal rows", make44({1, 2, 3, 4, 1, 2, 3, 4, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"rank 2", make44({1, 2, 3, 4, 2, 4, 6, 8, 3, 6, 9, 12, 0, 0, 0, 1})},
        {"zero x scale, then moved", Matrix44(multiply(moved, flat))},
        {"zero x scale, turned (rounding)", Matrix44(multiply(turn, multiply(flat, turn)))},
        {"not finite", make44({1, 0, 0, NAN, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
    };
    for (const auto& r : rows) {
        Matrix44 m = r.m;
        CaptureStderr();
        EXPECT_FALSE(m.invert()) << r.what;
        expect_program_error(GetCapturedStderr(), "Singular matrix in inverse stuff\n");
        for (int i = 0; i < 16; ++i) {
            // NaN is unequal to itself, so an element that was NaN before and after needs its own
            // test to count as unchanged.
            const double before = r.m.at(i / 4, i % 4), after = m.at(i / 4, i % 4);
            EXPECT_TRUE(before == after || (std::isnan(before) && std::isnan(after))) << r.what;
        }
    }
}

TEST(Matrix44Invert, ProductWithTheInverseIsTheIdentity) {
    Matrix33 affine;
    affine.set_rotation_about(1.1, {20, -4});
    Matrix33 zoom;
    zoom.set_scale_about(1e-4, {3, 3});
    Matrix44 rot;
    rot.set_axis_rotation(0.4, Vector3(1, 2, 2));
    // The tolerance follows the size of the numbers that cancel. With scale 1e-6 and translation
    // 1e8 the product subtracts terms near 1e8, where neighbouring doubles lie about 1.5e-8 apart,
    // hence 1e-6. The permutation holds just 0 and 1 and must come out exact. The 1e-9 in the
    // badly scaled row is a valid pivot and must not be taken for a singular matrix.
    const struct {
        const char* what;
        Matrix44 m;
        double tolerance;
    } rows[] = {
        {"affine", Matrix44(affine), 1e-12},
        {"strong zoom out", Matrix44(multiply(zoom, affine)), 1e-9},
        {"perspective", make44({2, 0.5, 0, 10, -0.3, 1.5, 0, -4, 0, 0, 1, 0, 0.001, 0.002, 0, 1}), 1e-12},
        // Needs row exchanges: zeros on the diagonal.
        {"permutation", make44({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0}), 0},
        {"tiny scale, far translation", make44({1e-6, 0, 0, 1e8, 0, 1e-6, 0, -1e8, 0, 0, 1, 0, 0, 0, 0, 1}), 1e-6},
        {"badly scaled rows", make44({1e-9, 0, 0, 0, 0, 1e9, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), 1e-12},
        {"dense", make44({4, -2, 1, 3, 3, 6, -4, 2, 2, 1, 8, -5, 1, 3, 2, 7}), 1e-12},
        {"3D rotation", rot, 1e-12},
    };
    for (const auto& r : rows) {
        Matrix44 inv = r.m;
        ASSERT_TRUE(inv.invert()) << r.what;
        expect_near44(multiply(r.m, inv), Matrix44(), r.tolerance, r.what);
        expect_near44(multiply(inv, r.m), Matrix44(), r.tolerance, r.what);
    }
    // The permutation is its own inverse.
    Matrix44 p = rows[3].m;  // the permutation
    // p is taken from rows[3] by position, so a row inserted above the permutation would change
    // what is checked here.
    ASSERT_TRUE(p.invert());
    expect_same44(p, rows[3].m, "permutation");
}

TEST(Matrix44Invert, AgreesWithTheAffineInverse) {
    Matrix33 a;
    a.set_rotation_about(0.5, {2, 1});
    Matrix33 s;
    s.set_scale({2, 3});
    const Matrix33 m = multiply(a, s);
    Matrix33 inv33 = m;
    ASSERT_TRUE(inv33.invert());
    // Widening to 4x4 and then inverting must give the same as inverting the 3x3 and then
    // widening.
    Matrix44 inv44(m);
    ASSERT_TRUE(inv44.invert());
    expect_near44(inv44, Matrix44(inv33), 1e-12, "affine inverse");
}

TEST(Matrix44Points, ProjectionMatchesTheAffineTransformAndDividesByW) {
    Matrix33 a;
    a.set_rotation_about(0.9, {-1, 4});
    Matrix33 s;
    s.set_scale_about({2, 2}, 0.5, 3);
    const Matrix33 m = multiply(s, a);
    const Matrix44 wide(m);
    for (const Vector2& p : {Vector2(0, 0), Vector2(3, -2), Vector2(-100, 55.5)}) {
        const Vector2 expected = transform_point(m, p);
        expect_point(project_point(wide, p), expected.x, expected.y, 1e-10);
    }
    // z passes through the 4x4 form unchanged.
    const Vector4 v = transform_vector4(wide, Vector4(1, 1, 7, 1));
    EXPECT_DOUBLE_EQ(v.value(2), 7.0);
    EXPECT_DOUBLE_EQ(v.value(3), 1.0);

    // The last row makes w = 0.5 * x + 1. At (2, 4) w is 2, so the point lands on (1, 2). Of the
    // rectangle's corners, (2, 2) goes to (1, 1) but (0, 2) stays, so the largest y is still 2.
    const Matrix44 persp = make44({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5, 0, 0, 1});
    expect_point(project_point(persp, {2, 4}), 1, 2);
    const QORRectangle r = transform_rect(persp, QORRectangle(Vector2(0, 0), Vector2(2, 2)));
    EXPECT_DOUBLE_EQ(r.min_x(), 0);
    EXPECT_DOUBLE_EQ(r.max_x(), 1);
    EXPECT_DOUBLE_EQ(r.max_y(), 2);
}

TEST(Matrix44SetUp, TranslationScaleRotationAndIdentity) {
    // The 2D forms must leave z alone: translating (1, 1, 1, 1) by (1, 2) gives (2, 3, 1, 1). The
    // identity row first sets a scale, so it shows that set_identity clears earlier values.
    const struct {
        const char* what;
        Matrix44 m;
        Vector4 v, image;
    } rows[] = {
        {"translation", [] { Matrix44 m; m.set_translation(Vector3(1, 2, 3)); return m; }(), {1, 1, 1, 1}, {2, 3, 4, 1}},
        {"2D translation", [] { Matrix44 m; m.set_translation(Vector2(1, 2)); return m; }(), {1, 1, 1, 1}, {2, 3, 1, 1}},
        {"scale", [] { Matrix44 m; m.set_scale(Vector3(2, 3, 4)); return m; }(), {1, 1, 1, 1}, {2, 3, 4, 1}},
        {"2D scale", [] { Matrix44 m; m.set_scale(Vector2(2, 3)); return m; }(), {1, 1, 1, 1}, {2, 3, 1, 1}},
        {"rotation about z", [] { Matrix44 m; m.set_axis_rotation(kPi / 2, Vector3(0, 0, 1)); return m; }(), {1, 0, 5, 1}, {0, 1, 5, 1}},
        {"identity again", [] { Matrix44 m; m.set_scale(Vector3(2, 3, 4)); m.set_identity(); return m; }(), {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"default", Matrix44(), {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const auto& r : rows) {
        const Vector4 got = r.m * r.v;
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got.value(i), r.image.value(i), 1e-12) << r.what << " " << i;
    }
}

TEST(MatrixElem, OutOfRangeNamesTheColumnFirst) {
    Matrix44 m44;
    m44.elem(0, 0) = 9;
    Matrix22 m22(5, 6, 7, 8);
    Matrix general(2, 3);
    general.elem(0, 0) = 4;
    // The message gives the column before the row: row 4, column 0 prints as [0,4]. A bad index
    // still returns a usable reference, to element (0, 0), so a write through it would change that
    // element. The distinct values 9, 5 and 4 show whose element came back.
    const struct {
        BaseMatrix* m;
        int row, column;
        const char* message;
        double element_zero;
    } rows[] = {
        {&m44, 4, 0, "MATRIXLIB [Matrix44::elem]: invalid column or row index [0,4]\n", 9},
        {&m44, 1, -1, "MATRIXLIB [Matrix44::elem]: invalid column or row index [-1,1]\n", 9},
        {&m22, 0, 2, "MATRIXLIB [Matrix22::elem]: invalid column or row index [2,0]\n", 5},
        {&general, 2, 0, "MATRIXLIB [Matrix::elem]: invalid column or row index [0,2]\n", 4},
        {&general, 0, 3, "MATRIXLIB [Matrix::elem]: invalid column or row index [3,0]\n", 4},
    };
    for (const auto& r : rows) {
        CaptureStderr();
        double& e = r.m->elem(r.row, r.column);
        expect_program_error(GetCapturedStderr(), r.message);
        EXPECT_EQ(e, r.element_zero);
        EXPECT_EQ(&e, &r.m->elem(0, 0));
    }
    // A general matrix keeps its rows and columns apart: index column + row × columns.
    general.elem(1, 2) = 12;
    // (1, 2) is index 2 + 1 * 3 = 5, the last of the six elements, so (0, 2) at index 2 keeps its
    // 0.
    EXPECT_EQ(general.value(1, 2), 12.0);
    EXPECT_EQ(general.value(0, 2), 0.0);
    EXPECT_EQ(general.rows(), 2);
    EXPECT_EQ(general.columns(), 3);
}

TEST(MatrixStreamForm, LayoutsAndCountsThatDisagree) {
    fake::OStream out;
    Matrix general(1, 2);
    general.elem(0, 1) = 5;
    general.storer(out);
    // The stream holds the element count, the elements, then columns before rows: one row of two
    // columns ends in 2, 1.
    const std::vector<fake::Token> expected = {2, 0.0, 5.0, 2, 1};
    EXPECT_EQ(out.tokens, expected);

    fake::IStream good({2, 0.0, 5.0, 2, 1});
    Matrix back(good);
    EXPECT_EQ(good.error(), 0);
    EXPECT_EQ(back.columns(), 2);
    EXPECT_EQ(back.value(0, 1), 5.0);

    // The count and the shape are stored separately and can contradict each other: 3 by 3 needs 9
    // elements where 2 were read. A refused matrix has to end up with rows * columns equal to 0,
    // and the stream carries error 9998.
    const struct {
        const char* what;
        std::vector<fake::Token> tokens;
    } bad[] = {
        {"shape larger than the elements", {2, 1.0, 2.0, 3, 3}},
        {"negative count", {-1, 2, 1}},
        {"negative shape", {0, -1, 0}},
    };
    for (const auto& b : bad) {
        fake::IStream in(b.tokens);
        Matrix m(in);
        EXPECT_EQ(in.error(), 9998) << b.what;
        EXPECT_EQ(m.rows() * m.columns(), 0) << b.what;
        CaptureStderr();
        EXPECT_EQ(m.elem(1, 1), 0.0) << b.what;  // reported, and nothing is overrun
        GetCapturedStderr();
    }
    // The count claims 1073741824 doubles, or 8 GiB, with a single one present. Which error
    // results is left open; the matrix must have no rows.
    fake::IStream huge({1 << 30, 1.0});
    Matrix h(huge);
    EXPECT_NE(huge.error(), 0);
    EXPECT_EQ(h.rows(), 0);
}

}  // namespace

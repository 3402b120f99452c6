// Matrix value types of the maths library. Vectors are columns (a transform is
// applied as M·v) and elements are stored row by row. Matrix33 is the 2D affine
// transform, row 0 (a, b, tx), row 1 (c, d, ty), row 2 (0, 0, 1); Matrix44
// carries 2D transforms with perspective (points divided by w) and 3D ones.
// Angles are in radians; a positive angle turns the x axis towards the y axis.
#pragma once
#include <vector>

#include "QORObject.h"
#include "Vector.h"

class QORRectangle;

// Abstract base: the shape and element access by (row, column).
class BaseMatrix : public QORObject {
    QOR_DECLARE_CLASS(BaseMatrix)
public:
    BaseMatrix() = default;
    BaseMatrix(const BaseMatrix&) = default;
    BaseMatrix& operator=(const BaseMatrix&) = default;
    explicit BaseMatrix(QORIStream& in);

    virtual int columns() const = 0;
    virtual int rows() const = 0;
    virtual double& elem(int row, int column) = 0;

    // Read-only element access through elem.
    double value(int row, int column) const {
        return const_cast<BaseMatrix*>(this)->elem(row, column);
    }
};

// A matrix of any shape; made by reading it from a stream (or zero-filled).
class Matrix : public BaseMatrix {
    QOR_DECLARE_CLASS(Matrix)
public:
    Matrix() = default;
    Matrix(int rows, int columns);
    Matrix(const Matrix&) = default;
    Matrix& operator=(const Matrix&) = default;
    explicit Matrix(QORIStream& in);

    void storer(QOROStream& out) const override;
    QORObject* copy() const override;

    int columns() const override { return columns_; }
    int rows() const override { return rows_; }
    // Bounds-checked; outside the shape it is reported and gives element (0, 0).
    double& elem(int row, int column) override;

private:
    std::vector<double> elements_;
    int columns_ = 0;
    int rows_ = 0;
    mutable double spare_ = 0.0;
};

class Matrix22 : public BaseMatrix {
    QOR_DECLARE_CLASS(Matrix22)
public:
    Matrix22() = default;  // identity
    Matrix22(double m00, double m01, double m10, double m11) : m_{m00, m01, m10, m11} {}
    Matrix22(const Matrix22&) = default;
    Matrix22& operator=(const Matrix22&) = default;
    explicit Matrix22(QORIStream& in);

    void storer(QOROStream& out) const override;
    QORObject* copy() const override;

    int columns() const override { return 2; }
    int rows() const override { return 2; }
    double& elem(int row, int column) override;

    void set_identity();
    void set_rotation(double angle);
    // Uniform scale: diagonal (s, s).
    void set_scale(double s);
    // Diagonal (element 0, element 1) of v.
    void set_diagonal(const BaseVector& v);
    // False, unchanged, when the determinant is 0 or the result is no inverse (overflow).
    bool invert();

private:
    double m_[4] = {1.0, 0.0, 0.0, 1.0};
};

Vector2 operator*(const Matrix22& m, const Vector2& p);
Matrix22 multiply(const Matrix22& a, const Matrix22& b);

class Matrix33 : public BaseMatrix {
    QOR_DECLARE_CLASS(Matrix33)
public:
    Matrix33() = default;  // identity
    Matrix33(double m00, double m01, double m02, double m10, double m11, double m12,
             double m20, double m21, double m22)
        : m_{m00, m01, m02, m10, m11, m12, m20, m21, m22} {}
    // Linear part from a 2x2 matrix, translation t: rows (M00, M01, tx), (M10, M11, ty), (0, 0, 1).
    Matrix33(const BaseMatrix& linear, const Vector2& t);
    // The diagonal matrix of v.
    explicit Matrix33(const Vector3& diagonal);
    Matrix33(const Matrix33&) = default;
    Matrix33& operator=(const Matrix33&) = default;
    explicit Matrix33(QORIStream& in);

    void storer(QOROStream& out) const override;
    QORObject* copy() const override;

    int columns() const override { return 3; }
    int rows() const override { return 3; }
    // Rows and columns 0 to 2, unchecked.
    double& elem(int row, int column) override { return m_[row * 3 + column]; }
    double at(int row, int column) const { return m_[row * 3 + column]; }

    void set_identity();
    void set_translation(const Vector2& t);
    void set_scale(const Vector2& s);
    void set_diagonal(const Vector3& v);
    void set_rotation_about(double angle, const Vector2& centre);
    void set_scale_about(double s, const Vector2& centre);
    void set_scale_about(const Vector2& centre, double sx, double sy);
    // Rotation of the quaternion (cos(a/2), sin(a/2) axis); the axis is not normalised.
    void set_axis_rotation(double angle, const BaseVector& axis);
    // By the adjugate; false, unchanged, when the determinant is 0 or the result is
    // no inverse (overflow).
    bool invert();
    bool equals_within(const Matrix33& other, double tolerance) const;

private:
    double m_[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
};

Matrix33 multiply(const Matrix33& a, const Matrix33& b);
Vector2 transform_point(const Matrix33& m, const Vector2& p);
// transform_point of (x, y), written to out (any point of plain x and y, a
// Vector2 or the renderer's plainer ones): no point temporaries for callers
// that map points by the thousand.
template <class Point>
inline void transform_point_to(const Matrix33& m, double x, double y, Point& out) {
    out.x = m.at(0, 0) * x + m.at(0, 1) * y + m.at(0, 2);
    out.y = m.at(1, 0) * x + m.at(1, 1) * y + m.at(1, 2);
}
Vector3 operator*(const Matrix33& m, const Vector3& v);
QORRectangle transform_rect(const Matrix33& m, const QORRectangle& r);
// Maps (0, 0), (1, 0), (0, 1) to p0, p1, p2.
Matrix33 from_triangle(const Vector2& p0, const Vector2& p1, const Vector2& p2);
// Maps p0, p1, p2 to (0, 0), (1, 0), (0, 1); the identity for (nearly) collinear points.
Matrix33 to_triangle(const Vector2& p0, const Vector2& p1, const Vector2& p2);

class Matrix44 : public BaseMatrix {
    QOR_DECLARE_CLASS(Matrix44)
public:
    Matrix44() = default;  // identity
    Matrix44(const Matrix44&) = default;
    Matrix44& operator=(const Matrix44&) = default;
    // The 4x4 form of a 2D affine 3x3 matrix: z passes through unchanged.
    explicit Matrix44(const BaseMatrix& affine);
    explicit Matrix44(QORIStream& in);

    void storer(QOROStream& out) const override;
    QORObject* copy() const override;

    int columns() const override { return 4; }
    int rows() const override { return 4; }
    // Bounds-checked; outside 0..3 it is reported and gives element (0, 0).
    double& elem(int row, int column) override;
    double at(int row, int column) const { return m_[row * 4 + column]; }

    void set_identity();
    // Copies the sixteen elements of the other matrix.
    void assign_elements(const Matrix44& other) {
        for (int i = 0; i < 16; ++i) m_[i] = other.m_[i];
    }
    // Identity with column 3 = (t0, t1, t2, 1).
    void set_translation(const BaseVector& t);
    // The 2D translation (t.x, t.y, 0).
    void set_translation(const Vector2& t);
    // Diagonal (s0, s1, s2, 1).
    void set_scale(const BaseVector& s);
    // The 2D scale diagonal (s.x, s.y, 1, 1).
    void set_scale(const Vector2& s);
    void set_axis_rotation(double angle, const BaseVector& axis);
    // LU decomposition with implicit partial pivoting. False, matrix unchanged
    // and a program-error line when a row is all zero or the matrix is singular.
    bool invert();

private:
    double m_[16] = {1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0,
                     0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0};
};

Matrix44 multiply(const Matrix44& a, const Matrix44& b);
Vector4 operator*(const Matrix44& m, const Vector4& v);
Vector4 transform_vector4(const Matrix44& m, const Vector4& v);
// (X, Y, Z, W) = M·(p.x, p.y, 0, 1), then (X / W, Y / W); W = 0 is not guarded.
Vector2 project_point(const Matrix44& m, const Vector2& p);
// The rectangle bounding the four projected corners of r.
QORRectangle transform_rect(const Matrix44& m, const QORRectangle& r);

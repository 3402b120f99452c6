/*
 * Keeps matrices of doubles row by row, in a dynamic and three fixed sizes, and builds,
 * multiplies, inverts, streams and applies them. Vectors are columns, so multiply(a, b) applies b
 * first, and translations sit in the last column. Matrix44 holds z in its third row and column,
 * which project_point and transform_rect leave out. Each invert computes into separate arrays,
 * lets is_inverse check them against the untouched matrix and copies them in last, so a refused
 * inversion changes nothing. Stream constructors must read in the order the storers write.
 */
#include "Matrix.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "QORClass.h"
#include "Rectangle.h"

QOR_DEFINE_ABSTRACT_CLASS(BaseMatrix, "QORObject", -1)
QOR_DEFINE_CLASS(Matrix, "BaseMatrix", -1)
QOR_DEFINE_CLASS(Matrix22, "BaseMatrix", -1)
QOR_DEFINE_CLASS(Matrix33, "BaseMatrix", -1)
QOR_DEFINE_CLASS(Matrix44, "BaseMatrix", -1)

namespace {

const char* const kSource = "\\qorlib\\maths\\src\\Matrix";
// A record whose own counts contradict each other.
constexpr int kBadObjectError = 9998;

std::string decimal(int v) {
    char buffer[16];
    // to_chars ignores the locale and writes no terminating zero, so the end comes from
    // result.ptr. The longest 32-bit value, -2147483648, needs 11 of the 16 characters.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

// The column comes first in the message.
void report_bad_index(const char* class_name, int row, int column, int line) {
    // For elem(5, 1) on a Matrix22 the text ends in "[1,5]"; line is the place of the check in the
    // calling elem.
    std::string text = "MATRIXLIB [";
    text += class_name;
    text += "::elem]: invalid column or row index [";
    text += decimal(column);
    text += ",";
    text += decimal(row);
    text += "]\n";
    program_error_stream(kSource, line) << text;
}

// Whether inv (n x n, row by row) really inverts m: m times inv is the identity
// to within 1e-2. A singular m makes a product of rank n - 1 at most, which is
// at least 1/n away from the identity somewhere, so the huge values that a
// stand-in pivot produces are not passed off as an inverse. Entries that
// overflowed or are not numbers fail too.
bool is_inverse(const double* m, const double* inv, int n) {
    constexpr double kIdentityTolerance = 1e-2;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k) sum += m[i * n + k] * inv[k * n + j];
            // Negating <= instead of testing > is what makes a NaN sum fail, since a comparison
            // with NaN is false.
            if (!(std::fabs(sum - (i == j ? 1.0 : 0.0)) <= kIdentityTolerance)) return false;
        }
    return true;
}

}  // namespace

// ---- BaseMatrix

BaseMatrix::BaseMatrix(QORIStream& in) : QORObject(in) {}

// ---- Matrix

Matrix::Matrix(int rows, int columns) {
    // Without a positive size in both directions the matrix stays without elements, and elem then
    // falls back on spare_.
    if (rows <= 0 || columns <= 0) return;
    rows_ = rows;
    columns_ = columns;
    // Both factors are widened before multiplying: 50000 by 50000 is beyond the range of a 32-bit
    // int.
    elements_.assign(static_cast<size_t>(rows) * static_cast<size_t>(columns), 0.0);
}

Matrix::Matrix(QORIStream& in) : BaseMatrix(in) {
    int count = 0;
    in >> count;
    if (count < 0) {
        in.set_error_if_none(kBadObjectError);
        return;
    }
    // Grow with the data actually read, so a false count cannot claim memory.
    std::vector<double> values;
    for (int i = 0; i < count && in.error() == 0; ++i) {
        double d = 0.0;
        in >> d;
        // A value whose read failed is dropped, and the error also ends the loop and the
        // constructor below.
        if (in.error() != 0) break;
        values.push_back(d);
    }
    int columns = 0;
    int rows = 0;
    in >> columns >> rows;
    if (in.error() != 0) return;
    // The product is formed in 64 bits because 65536 by 65536 would wrap to 0 in 32 bits and match
    // an empty value list. A record with 6 values passes with 3 columns and 2 rows.
    if (columns < 0 || rows < 0 ||
        std::int64_t{columns} * rows != static_cast<std::int64_t>(values.size())) {
        in.set_error_if_none(kBadObjectError);
        return;
    }
    // The members are set only now that the sizes agree, so a failed read never leaves dimensions
    // that exceed the elements.
    elements_ = std::move(values);
    columns_ = columns;
    rows_ = rows;
}

void Matrix::storer(QOROStream& out) const {
    BaseMatrix::storer(out);
    // The count goes first because the reader needs it before the values; the dimensions, columns
    // before rows, follow and let it cross-check the count.
    out << static_cast<int>(elements_.size());
    for (double d : elements_) out << d;
    out << columns_ << rows_;
}

QORObject* Matrix::copy() const { return new (std::nothrow) Matrix(*this); }

double& Matrix::elem(int row, int column) {
    // The caller still gets a usable reference for a bad index, but it is that of element 0, so a
    // write through it changes that element.
    if (column < 0 || column >= columns_ || row < 0 || row >= rows_) {
        report_bad_index("Matrix", row, column, __LINE__);
        if (elements_.empty()) {
            // Cleared each time, so that a value written through an earlier bad access is not read
            // back.
            spare_ = 0.0;
            return spare_;
        }
        return elements_[0];
    }
    // In a matrix of 2 rows and 3 columns, elem(1, 2) is element 2 + 1 * 3 = 5.
    return elements_[static_cast<size_t>(column) + static_cast<size_t>(row) * static_cast<size_t>(columns_)];
}

// ---- Matrix22

Matrix22::Matrix22(QORIStream& in) : BaseMatrix(in) { in >> m_[0] >> m_[1] >> m_[2] >> m_[3]; }

void Matrix22::storer(QOROStream& out) const {
    BaseMatrix::storer(out);
    for (double d : m_) out << d;
}

QORObject* Matrix22::copy() const { return new (std::nothrow) Matrix22(*this); }

double& Matrix22::elem(int row, int column) {
    if (column < 0 || column >= 2 || row < 0 || row >= 2) {
        report_bad_index("Matrix22", row, column, __LINE__);
        return m_[0];
    }
    return m_[row * 2 + column];
}

void Matrix22::set_identity() { *this = Matrix22(); }

void Matrix22::set_rotation(double angle) {
    // A positive angle turns the x axis towards the y axis: with a quarter turn, (1, 0) goes to
    // (0, 1).
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    m_[0] = c;
    m_[1] = -s;
    m_[2] = s;
    m_[3] = c;
}

void Matrix22::set_scale(double s) {
    m_[0] = s;
    m_[1] = 0.0;
    m_[2] = 0.0;
    m_[3] = s;
}

void Matrix22::set_diagonal(const BaseVector& v) {
    m_[0] = v.value(0);
    m_[1] = 0.0;
    m_[2] = 0.0;
    m_[3] = v.value(1);
}

bool Matrix22::invert() {
    // The inverse is the matrix with its diagonal swapped and its other two entries negated, over
    // the determinant: rows (2, 1) and (1, 1) have determinant 1 and give (1, -1) and (-1, 2).
    const double det = m_[0] * m_[3] - m_[1] * m_[2];
    if (det == 0.0 || !std::isfinite(det)) return false;
    const double inv[4] = {m_[3] / det, -m_[1] / det, -m_[2] / det, m_[0] / det};
    // A determinant that is nonzero only through rounding passes the test above; the product check
    // catches the useless inverse it produces.
    if (!is_inverse(m_, inv, 2)) return false;
    for (int i = 0; i < 4; ++i) m_[i] = inv[i];
    return true;
}

Vector2 operator*(const Matrix22& m, const Vector2& p) {
    return {m.value(0, 0) * p.x + m.value(0, 1) * p.y, m.value(1, 0) * p.x + m.value(1, 1) * p.y};
}

Matrix22 multiply(const Matrix22& a, const Matrix22& b) {
    // The product is built in a matrix of its own, so a and b may be the same object.
    Matrix22 r;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) r.elem(i, j) = a.value(i, 0) * b.value(0, j) + a.value(i, 1) * b.value(1, j);
    return r;
}

// ---- Matrix33

Matrix33::Matrix33(const BaseMatrix& linear, const Vector2& t)
    : m_{linear.value(0, 0), linear.value(0, 1), t.x,
         linear.value(1, 0), linear.value(1, 1), t.y,
         0.0, 0.0, 1.0} {}

Matrix33::Matrix33(const Vector3& diagonal) { set_diagonal(diagonal); }

Matrix33::Matrix33(QORIStream& in) : BaseMatrix(in) {
    for (double& d : m_) in >> d;
}

void Matrix33::storer(QOROStream& out) const {
    BaseMatrix::storer(out);
    for (double d : m_) out << d;
}

QORObject* Matrix33::copy() const { return new (std::nothrow) Matrix33(*this); }

void Matrix33::set_identity() { *this = Matrix33(); }

void Matrix33::set_translation(const Vector2& t) {
    // The reset discards an earlier rotation or scale; this sets a pure translation and does not
    // add to the matrix.
    set_identity();
    m_[2] = t.x;
    m_[5] = t.y;
}

void Matrix33::set_scale(const Vector2& s) {
    set_identity();
    m_[0] = s.x;
    m_[4] = s.y;
}

void Matrix33::set_diagonal(const Vector3& v) {
    *this = Matrix33(v.value(0), 0.0, 0.0, 0.0, v.value(1), 0.0, 0.0, 0.0, v.value(2));
}

void Matrix33::set_rotation_about(double angle, const Vector2& c) {
    // The last column is c minus the rotated c, which keeps c in place. A quarter turn about (1,
    // 0) gives the offset (1, -1), and (1, 0) goes to (0, 1) + (1, -1) = (1, 0).
    const double co = std::cos(angle);
    const double si = std::sin(angle);
    *this = Matrix33(co, -si, (1.0 - co) * c.x + si * c.y,
                     si, co, (1.0 - co) * c.y - si * c.x,
                     0.0, 0.0, 1.0);
}

// The offset (1 - s) * c keeps c fixed: with s 2 and c.x 3 it is -3, and 2 * 3 - 3 is 3 again.
void Matrix33::set_scale_about(double s, const Vector2& c) {
    *this = Matrix33(s, 0.0, (1.0 - s) * c.x, 0.0, s, (1.0 - s) * c.y, 0.0, 0.0, 1.0);
}

void Matrix33::set_scale_about(const Vector2& c, double sx, double sy) {
    *this = Matrix33(sx, 0.0, (1.0 - sx) * c.x, 0.0, sy, (1.0 - sy) * c.y, 0.0, 0.0, 1.0);
}

namespace {

// The rotation of the quaternion (cos h, sin h · axis), h = angle / 2, row by row.
void axis_rotation(double angle, const BaseVector& axis, double r[9]) {
    // The axis has to be of unit length, as it is not normalised here and the formulas below hold
    // only for a unit quaternion. A quarter turn about (0, 0, 1) makes w and z about 0.707, so
    // r[0] is 0, r[1] is -1 and r[3] is 1, the same turn as Matrix22::set_rotation.
    const double h = angle / 2.0;
    const double w = std::cos(h);
    const double s = std::sin(h);
    const double x = s * axis.value(0);
    const double y = s * axis.value(1);
    const double z = s * axis.value(2);
    r[0] = 1 - 2 * y * y - 2 * z * z;
    r[1] = 2 * x * y - 2 * w * z;
    r[2] = 2 * x * z + 2 * w * y;
    r[3] = 2 * x * y + 2 * w * z;
    r[4] = 1 - 2 * x * x - 2 * z * z;
    r[5] = 2 * y * z - 2 * w * x;
    r[6] = 2 * x * z - 2 * w * y;
    r[7] = 2 * y * z + 2 * w * x;
    r[8] = 1 - 2 * x * x - 2 * y * y;
}

}  // namespace

void Matrix33::set_axis_rotation(double angle, const BaseVector& axis) { axis_rotation(angle, axis, m_); }

bool Matrix33::invert() {
    // This is only another name for m_, so m_ must not be written before the cofactors and the
    // check are done.
    const double* a = m_;
    // Cofactors C(i, j).
    const double c00 = a[4] * a[8] - a[5] * a[7];
    // Cofactors whose row and column numbers add up to an odd number carry a minus sign.
    const double c01 = -(a[3] * a[8] - a[5] * a[6]);
    const double c02 = a[3] * a[7] - a[4] * a[6];
    const double c10 = -(a[1] * a[8] - a[2] * a[7]);
    const double c11 = a[0] * a[8] - a[2] * a[6];
    const double c12 = -(a[0] * a[7] - a[1] * a[6]);
    const double c20 = a[1] * a[5] - a[2] * a[4];
    const double c21 = -(a[0] * a[5] - a[2] * a[3]);
    const double c22 = a[0] * a[4] - a[1] * a[3];
    // Expanded along the first column.
    const double det = a[0] * c00 + a[3] * c10 + a[6] * c20;
    if (det == 0.0 || !std::isfinite(det)) return false;
    // The inverse is the transposed cofactor matrix over the determinant.
    const double inv[9] = {c00 / det, c10 / det, c20 / det,
                           c01 / det, c11 / det, c21 / det,
                           c02 / det, c12 / det, c22 / det};
    if (!is_inverse(m_, inv, 3)) return false;
    for (int i = 0; i < 9; ++i) m_[i] = inv[i];
    return true;
}

bool Matrix33::equals_within(const Matrix33& other, double tolerance) const {
    // The tolerance is absolute and applies to each entry; a NaN on either side makes the matrices
    // differ, and so do two equal infinities, whose difference is NaN.
    for (int i = 0; i < 9; ++i)
        if (!(std::fabs(m_[i] - other.m_[i]) <= tolerance)) return false;
    return true;
}

Matrix33 multiply(const Matrix33& a, const Matrix33& b) {
    Matrix33 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.elem(i, j) = a.at(i, 0) * b.at(0, j) + a.at(i, 1) * b.at(1, j) + a.at(i, 2) * b.at(2, j);
    return r;
}

Vector2 transform_point(const Matrix33& m, const Vector2& p) {
    Vector2 r;
    transform_point_to(m, p.x, p.y, r);
    return r;
}

Vector3 operator*(const Matrix33& m, const Vector3& v) {
    Vector3 r;
    for (int i = 0; i < 3; ++i)
        r.elem(i) = m.at(i, 0) * v.value(0) + m.at(i, 1) * v.value(1) + m.at(i, 2) * v.value(2);
    return r;
}

QORRectangle transform_rect(const Matrix33& m, const QORRectangle& r) {
    // All four corners are passed, because after a rotation any of them can become an extreme one.
    return QORRectangle(transform_point(m, r.inq_min()), transform_point(m, r.inq_max()),
                        transform_point(m, r.inq_min_x_max_y()), transform_point(m, r.inq_max_x_min_y()));
}

Matrix33 from_triangle(const Vector2& p0, const Vector2& p1, const Vector2& p2) {
    // Maps the unit triangle onto the given one: (0, 0) goes to p0, (1, 0) to p1 and (0, 1) to p2.
    return Matrix33(p1.x - p0.x, p2.x - p0.x, p0.x,
                    p1.y - p0.y, p2.y - p0.y, p0.y,
                    0.0, 0.0, 1.0);
}

Matrix33 to_triangle(const Vector2& p0, const Vector2& p1, const Vector2& p2) {
    // This is the determinant of from_triangle's matrix, twice the signed area of the triangle.
    // For (1, 1), (3, 1) and (1, 5) it is -2 + 10 + 0 = 8.
    const double d = (p2.x - p1.x) * p0.y + (p1.x - p0.x) * p2.y + (p0.x - p2.x) * p1.y;
    // Points on one line, or nearly so, have no inverse mapping and give the default matrix, the
    // one set_identity uses. The negated >= sends NaN the same way.
    if (!(std::fabs(d) >= 1e-10)) return Matrix33();
    // The inverse of from_triangle. With the points above, p1 (3, 1) gets x (4 * 3 - 4) / 8 = 1
    // and y (2 * 1 - 2) / 8 = 0.
    return Matrix33((p2.y - p0.y) / d, (p0.x - p2.x) / d, (p0.y * p2.x - p2.y * p0.x) / d,
                    (p0.y - p1.y) / d, (p1.x - p0.x) / d, (p0.x * p1.y - p1.x * p0.y) / d,
                    0.0, 0.0, 1.0);
}

// ---- Matrix44

Matrix44::Matrix44(const BaseMatrix& a)
    : m_{a.value(0, 0), a.value(0, 1), 0.0, a.value(0, 2),
         a.value(1, 0), a.value(1, 1), 0.0, a.value(1, 2),
         0.0, 0.0, 1.0, 0.0,
         a.value(2, 0), a.value(2, 1), 0.0, a.value(2, 2)} {}

Matrix44::Matrix44(QORIStream& in) : BaseMatrix(in) {
    for (double& d : m_) in >> d;
}

void Matrix44::storer(QOROStream& out) const {
    BaseMatrix::storer(out);
    for (double d : m_) out << d;
}

QORObject* Matrix44::copy() const { return new (std::nothrow) Matrix44(*this); }

double& Matrix44::elem(int row, int column) {
    if (column < 0 || column >= 4 || row < 0 || row >= 4) {
        report_bad_index("Matrix44", row, column, __LINE__);
        return m_[0];
    }
    return m_[row * 4 + column];
}

void Matrix44::set_identity() { *this = Matrix44(); }

void Matrix44::set_translation(const BaseVector& t) {
    set_identity();
    m_[3] = t.value(0);
    m_[7] = t.value(1);
    m_[11] = t.value(2);
}

void Matrix44::set_translation(const Vector2& t) {
    // Entry 11, the z offset, stays 0 from the identity.
    set_identity();
    m_[3] = t.x;
    m_[7] = t.y;
}

void Matrix44::set_scale(const BaseVector& s) {
    set_identity();
    m_[0] = s.value(0);
    m_[5] = s.value(1);
    m_[10] = s.value(2);
}

void Matrix44::set_scale(const Vector2& s) {
    // Entry 10 stays 1, so z keeps its scale.
    set_identity();
    m_[0] = s.x;
    m_[5] = s.y;
}

void Matrix44::set_axis_rotation(double angle, const BaseVector& axis) {
    double r[9];
    axis_rotation(angle, axis, r);
    set_identity();
    // The strides differ, 4 here and 3 in r, so the rotation cannot be written straight into m_ as
    // Matrix33 does.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m_[i * 4 + j] = r[i * 3 + j];
}

// Crout's LU decomposition with implicit partial pivoting (each row scaled by
// its largest element when choosing pivots), then one forward and back
// substitution per column of the identity. A pivot of 0 is replaced by 1e-15
// so that the decomposition can finish; the result is then accepted only when
// it really is an inverse, so a singular matrix is refused instead of being
// "inverted" into huge values.
bool Matrix44::invert() {
    constexpr int n = 4;

    // The decomposition overwrites its input, and m_ is still needed for the final check.
    double a[n][n];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) a[i][j] = m_[i * n + j];

    auto singular = [] {
        program_error_stream(kSource, __LINE__) << "Singular matrix in inverse stuff\n";
        return false;
    };

    double scale[n];
    for (int i = 0; i < n; ++i) {
        double big = 0.0;
        for (int j = 0; j < n; ++j) big = std::fmax(big, std::fabs(a[i][j]));
        // A row of zeros makes the matrix singular and would divide by zero in the next line. fmax
        // passes over NaN entries, which are left for is_inverse to refuse.
        if (big == 0.0) return singular();
        scale[i] = 1.0 / big;
    }

    int index[n];
    for (int j = 0; j < n; ++j) {
        // Entries above the diagonal belong to the upper factor. Rows go downwards because each
        // needs the finished entries of this column above it.
        for (int i = 0; i < j; ++i) {
            double sum = a[i][j];
            for (int k = 0; k < i; ++k) sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
        }
        double big = 0.0;
        int pivot = j;
        // On and below the diagonal the sums are pivot candidates, compared by their size relative
        // to their row's largest original element.
        for (int i = j; i < n; ++i) {
            double sum = a[i][j];
            for (int k = 0; k < j; ++k) sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
            // On a tie the later row wins.
            const double weight = scale[i] * std::fabs(sum);
            if (weight >= big) {
                big = weight;
                pivot = i;
            }
        }
        if (pivot != j) {
            // Whole rows are swapped, including the multipliers already stored left of column j,
            // so that both factors stay consistent.
            for (int k = 0; k < n; ++k) std::swap(a[pivot][k], a[j][k]);
            // Only the scale of the row moved down is kept; row j is finished and its scale is not
            // used again.
            scale[pivot] = scale[j];
        }
        index[j] = pivot;
        if (a[j][j] == 0.0) a[j][j] = 1e-15;
        if (j != n - 1) {
            // The entries below the pivot become the multipliers of the lower factor, whose
            // diagonal of ones is not stored. The last column has none below it.
            const double inv = 1.0 / a[j][j];
            for (int i = j + 1; i < n; ++i) a[i][j] *= inv;
        }
    }

    double result[n * n];
    for (int c = 0; c < n; ++c) {
        double b[n] = {0.0, 0.0, 0.0, 0.0};
        b[c] = 1.0;
        // Forward substitution with the recorded swaps, skipping leading zeros.
        int first = -1;
        for (int i = 0; i < n; ++i) {
            const int ip = index[i];
            // Taking b[ip] and putting b[i] in its place repeats the swap of step i, so the
            // right-hand side is reordered as the loop proceeds.
            double sum = b[ip];
            b[ip] = b[i];
            if (first >= 0) {
                for (int k = first; k < i; ++k) sum -= a[i][k] * b[k];
            } else if (sum != 0.0) {
                // Until a nonzero entry turns up the earlier products are all zero. Without swaps,
                // column 2 of the identity sets first to 2 at i = 2.
                first = i;
            }
            b[i] = sum;
        }
        // Back substitution runs upwards, as each unknown needs those below it. The divisor cannot
        // be 0 because zero pivots were replaced.
        for (int i = n - 1; i >= 0; --i) {
            double sum = b[i];
            for (int k = i + 1; k < n; ++k) sum -= a[i][k] * b[k];
            b[i] = sum / a[i][i];
        }
        for (int r = 0; r < n; ++r) result[r * n + c] = b[r];
    }

    // The test uses m_, since a now holds the two factors and not the matrix.
    if (!is_inverse(m_, result, n)) return singular();
    for (int i = 0; i < 16; ++i) m_[i] = result[i];
    return true;
}

Matrix44 multiply(const Matrix44& a, const Matrix44& b) {
    Matrix44 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += a.at(i, k) * b.at(k, j);
            r.elem(i, j) = sum;
        }
    return r;
}

Vector4 operator*(const Matrix44& m, const Vector4& v) {
    Vector4 r;
    for (int i = 0; i < 4; ++i) {
        double sum = 0.0;
        for (int k = 0; k < 4; ++k) sum += m.at(i, k) * v.value(k);
        r.elem(i) = sum;
    }
    return r;
}

Vector4 transform_vector4(const Matrix44& m, const Vector4& v) { return m * v; }

Vector2 project_point(const Matrix44& m, const Vector2& p) {
    // The point is taken as (x, y, 0, 1), so column 2 contributes nothing, and the transformed z
    // in row 2 is not computed.
    const double X = m.at(0, 0) * p.x + m.at(0, 1) * p.y + m.at(0, 3);
    const double Y = m.at(1, 0) * p.x + m.at(1, 1) * p.y + m.at(1, 3);
    const double W = m.at(3, 0) * p.x + m.at(3, 1) * p.y + m.at(3, 3);
    // Dividing by W gives the perspective: with a last row of (0.5, 0, 0, 1) over an otherwise
    // identity matrix, (2, 0) has W 2 and lands on (1, 0). With a last row of (0, 0, 0, 1) W is 1.
    return {X / W, Y / W};
}

QORRectangle transform_rect(const Matrix44& m, const QORRectangle& r) {
    // As project_point on each corner, without a Vector2 per corner: repaint
    // requests pass through here once per level of a glyph tree.
    const double xs[4] = {r.min_x(), r.max_x(), r.min_x(), r.max_x()};
    // Paired with xs by index, these give the four corners, each once.
    const double ys[4] = {r.min_y(), r.max_y(), r.max_y(), r.min_y()};
    double px[4], py[4];
    for (int i = 0; i < 4; ++i) {
        const double X = m.at(0, 0) * xs[i] + m.at(0, 1) * ys[i] + m.at(0, 3);
        const double Y = m.at(1, 0) * xs[i] + m.at(1, 1) * ys[i] + m.at(1, 3);
        const double W = m.at(3, 0) * xs[i] + m.at(3, 1) * ys[i] + m.at(3, 3);
        px[i] = X / W;
        py[i] = Y / W;
    }
    // The arguments go min y, min x, max y, max x, unlike the top, bottom, left, right of IntRect.
    // Extremes are taken over all four corners because a rotation or perspective can make any of
    // them the outermost.
    return QORRectangle(std::min({py[0], py[1], py[2], py[3]}), std::min({px[0], px[1], px[2], px[3]}),
                        std::max({py[0], py[1], py[2], py[3]}), std::max({px[0], px[1], px[2], px[3]}));
}

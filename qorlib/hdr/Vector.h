// Vector value types of the maths library: the general n-element Vector, the
// fixed Vector2 (the point, offset and size type of all 2D code), Vector3 and
// Vector4 for 3D matrices, IntVector2 (pixel coordinates), a growable array of
// Vector2 points and the integer line stepper used by pixel operations.
// All arithmetic is in double precision.
#pragma once
#include <memory>
#include <type_traits>
#include <vector>

#include "QORObject.h"

// Abstract base of the double vectors: a size and bounds-checked element access.
class BaseVector : public QORObject {
    QOR_DECLARE_CLASS(BaseVector)
public:
    BaseVector() = default;
    BaseVector(const BaseVector&) = default;
    BaseVector& operator=(const BaseVector&) = default;
    explicit BaseVector(QORIStream& in);

    virtual int size() const = 0;
    // Element i; an index outside 0..size-1 is reported and gives element 0.
    virtual double& elem(int i) = 0;

    // Read-only element access through elem.
    double value(int i) const { return const_cast<BaseVector*>(this)->elem(i); }
};

// A vector of any number of doubles.
class Vector : public BaseVector {
    QOR_DECLARE_CLASS(Vector)
public:
    Vector();                      // one element, 0.0
    explicit Vector(int n);        // n zeros (a negative n counts as 0)
    // n values in order; missing values are 0 and surplus ones are ignored.
    template <typename... Rest,
              typename = std::enable_if_t<(std::is_arithmetic_v<Rest> && ...)>>
    Vector(int n, double first, Rest... rest) : Vector(n) {
        const double values[] = {first, static_cast<double>(rest)...};
        for (int i = 0; i < count() && i < static_cast<int>(1 + sizeof...(Rest)); ++i)
            elements_[static_cast<size_t>(i)] = values[i];
    }
    explicit Vector(const BaseVector& v);
    Vector(const Vector& v);
    Vector(Vector&& v) noexcept = default;
    explicit Vector(QORIStream& in);

    Vector& operator=(const BaseVector& v);
    Vector& operator=(const Vector& v);
    Vector& operator=(Vector&& v) noexcept = default;

    void storer(QOROStream& out) const override;
    QORObject* copy() const override;

    int size() const override { return count(); }
    double& elem(int i) override;

    // Discards the elements; n zeros.
    void resize(int n);

private:
    int count() const { return static_cast<int>(elements_.size()); }
    std::vector<double> elements_;
    // What an out-of-range access of an empty vector refers to.
    mutable double spare_ = 0.0;
};

Vector operator+(const Vector& a, const Vector& b);
Vector operator*(double s, const Vector& v);

class IntVector2;

// A point or offset in the plane.
class Vector2 : public BaseVector {
    QOR_DECLARE_CLASS(Vector2)
public:
    Vector2() = default;
    Vector2(double x_, double y_) : x(x_), y(y_) {}
    Vector2(const Vector2&) = default;
    Vector2& operator=(const Vector2&) = default;
    explicit Vector2(const IntVector2& p);
    // Elements 0 and 1 of v; y is 0 when v has fewer than two elements.
    explicit Vector2(const BaseVector& v);
    explicit Vector2(QORIStream& in);

    void storer(QOROStream& out) const override;
    QORObject* copy() const override;

    int size() const override { return 2; }
    double& elem(int i) override;

    void copy_elements(const Vector2& p) { x = p.x; y = p.y; }
    void assign_elements(const Vector2& p) { x = p.x; y = p.y; }

    double length() const;
    double length_squared() const { return x * x + y * y; }
    double dot(const Vector2& p) const { return x * p.x + y * p.y; }
    // Scales to unit length; false, unchanged, when shorter than 1e-20.
    bool normalise();
    // The unit vector, or (0, 0) when shorter than 1e-20.
    Vector2 normalised() const;
    double distance_to(const Vector2& p) const;
    // Turned from the x axis towards the y axis by the angle in radians.
    Vector2 rotated(double angle) const;
    // Parameter of this point's projection on the line a-b (not clamped);
    // 0 when a and b are closer than 1e-3.
    double param_on_segment(const Vector2& a, const Vector2& b) const;
    // Squared distance to the projection on the line a-b, optionally giving it.
    double distance_squared_to_line(const Vector2& a, const Vector2& b,
                                    Vector2* foot = nullptr) const;
    // Squared distance to the nearest point of the segment a-b (the projection
    // clamped to the end points), optionally giving that point.
    double distance_squared_to_segment(const Vector2& a, const Vector2& b,
                                       Vector2* nearest = nullptr) const;
    double angle() const;
    Vector2 lerp(const Vector2& b, double t) const;

    Vector2& operator+=(const Vector2& p) { x += p.x; y += p.y; return *this; }
    Vector2& operator-=(const Vector2& p) { x -= p.x; y -= p.y; return *this; }

    double x = 0.0;
    double y = 0.0;
};

// atan2(y, x), or 0 when the vector is shorter than about 3e-4.
double angle_of(double y, double x);

inline Vector2 operator+(const Vector2& a, const Vector2& b) { return {a.x + b.x, a.y + b.y}; }
inline Vector2 operator-(const Vector2& a, const Vector2& b) { return {a.x - b.x, a.y - b.y}; }
inline Vector2 operator*(double s, const Vector2& p) { return {s * p.x, s * p.y}; }
inline Vector2 operator*(const Vector2& p, double s) { return {p.x * s, p.y * s}; }
inline Vector2 operator/(const Vector2& p, double s) { return {p.x / s, p.y / s}; }
inline Vector2 operator-(const Vector2& p) { return {-p.x, -p.y}; }

class Vector3 : public BaseVector {
    QOR_DECLARE_CLASS(Vector3)
public:
    Vector3() = default;
    Vector3(double x, double y, double z) : e_{x, y, z} {}
    Vector3(const Vector3&) = default;
    Vector3& operator=(const Vector3&) = default;
    // The first min(size, 3) elements of v, the rest 0.
    explicit Vector3(const BaseVector& v);
    explicit Vector3(QORIStream& in);

    void storer(QOROStream& out) const override;
    QORObject* copy() const override;

    int size() const override { return 3; }
    double& elem(int i) override;

    double length() const;
    bool normalise();

private:
    double e_[3] = {0.0, 0.0, 0.0};
};

class Vector4 : public BaseVector {
    QOR_DECLARE_CLASS(Vector4)
public:
    Vector4() = default;
    Vector4(double x, double y, double z, double w) : e_{x, y, z, w} {}
    Vector4(const Vector4&) = default;
    Vector4& operator=(const Vector4&) = default;
    // The first min(size, 4) elements of v, the rest 0.
    explicit Vector4(const BaseVector& v);
    explicit Vector4(QORIStream& in);

    void storer(QOROStream& out) const override;
    QORObject* copy() const override;

    int size() const override { return 4; }
    double& elem(int i) override;

private:
    double e_[4] = {0.0, 0.0, 0.0, 0.0};
};

// A pixel coordinate.
class IntVector2 : public QORObject {
    QOR_DECLARE_CLASS(IntVector2)
public:
    IntVector2() = default;
    IntVector2(int x_, int y_) : x(x_), y(y_) {}
    IntVector2(const IntVector2&) = default;
    IntVector2& operator=(const IntVector2&) = default;
    // Each coordinate rounded half away from zero: 2.5 gives 3, -2.5 gives -3.
    explicit IntVector2(const Vector2& p);
    explicit IntVector2(QORIStream& in);

    void storer(QOROStream& out) const override;
    QORObject* copy() const override;

    static IntVector2 ceiling_of(const Vector2& p);
    static IntVector2 floor_of(const Vector2& p);
    bool is_zero() const { return x == 0 && y == 0; }

    int x = 0;
    int y = 0;
};

inline IntVector2 operator-(const IntVector2& p) { return {-p.x, -p.y}; }
inline IntVector2 operator-(const IntVector2& a, const IntVector2& b) { return {a.x - b.x, a.y - b.y}; }
inline IntVector2 operator+(const IntVector2& a, const IntVector2& b) { return {a.x + b.x, a.y + b.y}; }

// Converts a double to int, saturating at the int range; NaN gives 0.
int saturate_to_int(double v);

// A growable array of points; shrinking keeps the storage.
class Vector2Array {
public:
    explicit Vector2Array(int n = 0);
    Vector2Array(const Vector2Array& other);
    Vector2Array& operator=(const Vector2Array& other);
    Vector2Array(Vector2Array&&) noexcept = default;
    Vector2Array& operator=(Vector2Array&&) noexcept = default;

    void resize(int n);
    int count() const { return count_; }
    Vector2& operator[](int i) { return points_[static_cast<size_t>(i)]; }
    const Vector2& operator[](int i) const { return points_[static_cast<size_t>(i)]; }
    Vector2* data() { return points_.get(); }
    const Vector2* data() const { return points_.get(); }

private:
    int count_ = 0;
    std::unique_ptr<Vector2[]> points_;
};

// Walks the integer points from a start to an end in n equal steps by the
// quotient-and-remainder scheme of line drawing. Quotients and remainders are
// rounded towards minus infinity, so remainders are never negative.
class IntLineStepper {
public:
    IntLineStepper(const IntVector2& start, const IntVector2& end, int n);

    // One step: remainders accumulate, and a full count of n carries one more unit.
    void step();

    IntVector2 current;
    int acc_x = 0;
    int acc_y = 0;
    int quot_x = 0;
    int quot_y = 0;
    int rem_x = 0;
    int rem_y = 0;
    int n = 0;
};

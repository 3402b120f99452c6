#include "Vector.h"

#include <climits>
#include <cmath>
#include <cstdint>

#include "QORClass.h"

QOR_DEFINE_ABSTRACT_CLASS(BaseVector, "QORObject", -1)
QOR_DEFINE_CLASS(Vector, "BaseVector", -1)
QOR_DEFINE_CLASS(Vector2, "BaseVector", -1)
QOR_DEFINE_CLASS(Vector3, "BaseVector", -1)
QOR_DEFINE_CLASS(Vector4, "BaseVector", -1)
QOR_DEFINE_CLASS(IntVector2, "QORObject", -1)

namespace {

const char* const kSource = "\\qorlib\\maths\\src\\Vector";
// A record whose own counts contradict each other.
constexpr int kBadObjectError = 9998;

constexpr double kMinLength = 1e-20;

}  // namespace

int saturate_to_int(double v) {
    if (std::isnan(v)) return 0;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(v);
}

// ---- BaseVector

BaseVector::BaseVector(QORIStream& in) : QORObject(in) {}

// ---- Vector

Vector::Vector() : elements_(1, 0.0) {}

Vector::Vector(int n) : elements_(static_cast<size_t>(n > 0 ? n : 0), 0.0) {}

Vector::Vector(const BaseVector& v) : BaseVector(v) {
    const int n = v.size();
    elements_.resize(static_cast<size_t>(n > 0 ? n : 0));
    for (int i = 0; i < count(); ++i) elements_[static_cast<size_t>(i)] = v.value(i);
}

Vector::Vector(const Vector& v) : BaseVector(v), elements_(v.elements_) {}

Vector::Vector(QORIStream& in) : BaseVector(in) {
    int n = 0;
    in >> n;
    if (n < 0) {
        in.set_error_if_none(kBadObjectError);
        return;
    }
    // Grow with the data actually read, so a false count cannot claim memory.
    for (int i = 0; i < n && in.error() == 0; ++i) {
        double d = 0.0;
        in >> d;
        if (in.error() != 0) break;
        elements_.push_back(d);
    }
}

Vector& Vector::operator=(const BaseVector& v) {
    if (&v == this) return *this;
    const int n = v.size();
    std::vector<double> fresh(static_cast<size_t>(n > 0 ? n : 0));
    for (size_t i = 0; i < fresh.size(); ++i) fresh[i] = v.value(static_cast<int>(i));
    elements_ = std::move(fresh);
    return *this;
}

Vector& Vector::operator=(const Vector& v) {
    if (&v != this) elements_ = v.elements_;
    return *this;
}

void Vector::storer(QOROStream& out) const {
    BaseVector::storer(out);
    out << count();
    for (double d : elements_) out << d;
}

QORObject* Vector::copy() const { return new (std::nothrow) Vector(*this); }

double& Vector::elem(int i) {
    if (i < 0 || i >= count()) {
        program_error_stream(kSource, __LINE__) << "VECLIB [Vector::elem]: element index out of bounds\n";
        if (elements_.empty()) {
            spare_ = 0.0;
            return spare_;
        }
        return elements_[0];
    }
    return elements_[static_cast<size_t>(i)];
}

void Vector::resize(int n) {
    elements_.assign(static_cast<size_t>(n > 0 ? n : 0), 0.0);
}

Vector operator+(const Vector& a, const Vector& b) {
    Vector sum(a.size());
    if (a.size() != b.size()) {
        program_error_stream(kSource, __LINE__) << "VECLIB [Vector::operator+]: arguments different length\n";
        return sum;
    }
    for (int i = 0; i < a.size(); ++i) sum.elem(i) = a.value(i) + b.value(i);
    return sum;
}

Vector operator*(double s, const Vector& v) {
    Vector product(v);
    for (int i = 0; i < product.size(); ++i) product.elem(i) *= s;
    return product;
}

// ---- Vector2

Vector2::Vector2(const IntVector2& p) : x(p.x), y(p.y) {}

Vector2::Vector2(const BaseVector& v)
    : x(v.size() >= 1 ? v.value(0) : 0.0), y(v.size() >= 2 ? v.value(1) : 0.0) {}

Vector2::Vector2(QORIStream& in) : BaseVector(in) { in >> x >> y; }

void Vector2::storer(QOROStream& out) const {
    BaseVector::storer(out);
    out << x << y;
}

QORObject* Vector2::copy() const { return new (std::nothrow) Vector2(*this); }

double& Vector2::elem(int i) {
    if (i == 1) return y;
    if (i != 0)
        program_error_stream(kSource, __LINE__) << "VECLIB [Vector2::elem]: element index out of bounds\n";
    return x;
}

double Vector2::length() const { return std::sqrt(x * x + y * y); }

bool Vector2::normalise() {
    const double len = length();
    if (!(len >= kMinLength)) return false;
    x /= len;
    y /= len;
    return true;
}

Vector2 Vector2::normalised() const {
    const double len = length();
    if (!(len > kMinLength)) return {};
    return {x / len, y / len};
}

double Vector2::distance_to(const Vector2& p) const { return (*this - p).length(); }

Vector2 Vector2::rotated(double a) const {
    const double c = std::cos(a);
    const double s = std::sin(a);
    return {x * c - y * s, x * s + y * c};
}

double Vector2::param_on_segment(const Vector2& a, const Vector2& b) const {
    const Vector2 d = b - a;
    const double len2 = d.length_squared();
    if (!(len2 >= 1e-6)) return 0.0;
    return (*this - a).dot(d) / len2;
}

double Vector2::distance_squared_to_line(const Vector2& a, const Vector2& b, Vector2* foot) const {
    const double t = param_on_segment(a, b);
    const Vector2 f = a + t * (b - a);
    if (foot) *foot = f;
    return (*this - f).length_squared();
}

double Vector2::distance_squared_to_segment(const Vector2& a, const Vector2& b,
                                            Vector2* nearest) const {
    double t = param_on_segment(a, b);
    if (t < 0.0) t = 0.0;
    if (t > 1.0) t = 1.0;
    const Vector2 f = a + t * (b - a);
    if (nearest) *nearest = f;
    return (*this - f).length_squared();
}

double Vector2::angle() const { return angle_of(y, x); }

Vector2 Vector2::lerp(const Vector2& b, double t) const { return *this + t * (b - *this); }

double angle_of(double y, double x) {
    if (!(y * y + x * x >= 1e-7)) return 0.0;
    return std::atan2(y, x);
}

// ---- Vector3

Vector3::Vector3(const BaseVector& v) {
    for (int i = 0; i < 3 && i < v.size(); ++i) e_[i] = v.value(i);
}

Vector3::Vector3(QORIStream& in) : BaseVector(in) { in >> e_[0] >> e_[1] >> e_[2]; }

void Vector3::storer(QOROStream& out) const {
    BaseVector::storer(out);
    out << e_[0] << e_[1] << e_[2];
}

QORObject* Vector3::copy() const { return new (std::nothrow) Vector3(*this); }

double& Vector3::elem(int i) {
    if (i < 0 || i >= 3) {
        program_error_stream(kSource, __LINE__) << "VECLIB [Vector3::elem]: element index out of bounds\n";
        return e_[0];
    }
    return e_[i];
}

double Vector3::length() const {
    return std::sqrt(e_[0] * e_[0] + e_[1] * e_[1] + e_[2] * e_[2]);
}

bool Vector3::normalise() {
    const double len = length();
    if (!(len >= kMinLength)) return false;
    for (double& e : e_) e /= len;
    return true;
}

// ---- Vector4

Vector4::Vector4(const BaseVector& v) {
    for (int i = 0; i < 4 && i < v.size(); ++i) e_[i] = v.value(i);
}

Vector4::Vector4(QORIStream& in) : BaseVector(in) { in >> e_[0] >> e_[1] >> e_[2] >> e_[3]; }

void Vector4::storer(QOROStream& out) const {
    BaseVector::storer(out);
    out << e_[0] << e_[1] << e_[2] << e_[3];
}

QORObject* Vector4::copy() const { return new (std::nothrow) Vector4(*this); }

double& Vector4::elem(int i) {
    if (i < 0 || i >= 4) {
        program_error_stream(kSource, __LINE__) << "VECLIB [Vector4::elem]: element index out of bounds\n";
        return e_[0];
    }
    return e_[i];
}

// ---- IntVector2

namespace {

int round_half_away(double c) { return saturate_to_int(c >= 0.0 ? c + 0.5 : c - 0.5); }

// Wrapping arithmetic: coordinates from outside data must not overflow into UB.
int wrap(std::int64_t v) { return static_cast<int>(static_cast<std::uint32_t>(v)); }

}  // namespace

IntVector2::IntVector2(const Vector2& p) : x(round_half_away(p.x)), y(round_half_away(p.y)) {}

IntVector2::IntVector2(QORIStream& in) : QORObject(in) {
    long lx = 0;
    long ly = 0;
    in >> lx >> ly;
    x = wrap(lx);
    y = wrap(ly);
}

void IntVector2::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << static_cast<long>(x) << static_cast<long>(y);
}

QORObject* IntVector2::copy() const { return new (std::nothrow) IntVector2(*this); }

IntVector2 IntVector2::ceiling_of(const Vector2& p) {
    return {saturate_to_int(std::ceil(p.x)), saturate_to_int(std::ceil(p.y))};
}

IntVector2 IntVector2::floor_of(const Vector2& p) {
    return {saturate_to_int(std::floor(p.x)), saturate_to_int(std::floor(p.y))};
}

// ---- Vector2Array

Vector2Array::Vector2Array(int n) { resize(n); }

Vector2Array::Vector2Array(const Vector2Array& other) {
    resize(other.count_);
    for (int i = 0; i < count_; ++i) points_[static_cast<size_t>(i)] = other.points_[static_cast<size_t>(i)];
}

Vector2Array& Vector2Array::operator=(const Vector2Array& other) {
    if (&other != this) {
        Vector2Array fresh(other);
        *this = std::move(fresh);
    }
    return *this;
}

void Vector2Array::resize(int n) {
    if (n < 0) n = 0;
    if (n > count_) {
        std::unique_ptr<Vector2[]> grown(new Vector2[static_cast<size_t>(n)]);
        for (int i = 0; i < count_; ++i) grown[static_cast<size_t>(i)] = points_[static_cast<size_t>(i)];
        points_ = std::move(grown);
    }
    count_ = n;
}

// ---- IntLineStepper

namespace {

// Quotient and remainder rounded towards minus infinity.
void floor_divide(std::int64_t d, std::int64_t n, int* quotient, int* remainder) {
    std::int64_t q = d / n;
    std::int64_t r = d % n;
    if (r < 0) {
        r += n;
        q -= 1;
    }
    *quotient = wrap(q);
    *remainder = wrap(r);
}

}  // namespace

IntLineStepper::IntLineStepper(const IntVector2& start, const IntVector2& end, int steps)
    : current(start), n(steps) {
    if (steps <= 0) return;
    floor_divide(std::int64_t{end.x} - start.x, steps, &quot_x, &rem_x);
    floor_divide(std::int64_t{end.y} - start.y, steps, &quot_y, &rem_y);
}

void IntLineStepper::step() {
    std::int64_t x = std::int64_t{current.x} + quot_x;
    std::int64_t y = std::int64_t{current.y} + quot_y;
    acc_x = wrap(std::int64_t{acc_x} + rem_x);
    acc_y = wrap(std::int64_t{acc_y} + rem_y);
    if (n > 0 && acc_x >= n) {
        acc_x -= n;
        ++x;
    }
    if (n > 0 && acc_y >= n) {
        acc_y -= n;
        ++y;
    }
    current = IntVector2(wrap(x), wrap(y));
}

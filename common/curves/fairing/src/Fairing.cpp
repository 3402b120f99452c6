/*
 * Maps a frame offset to a progress value through a chain of cubic Bezier segments in the unit
 * square, with x as time and y as the result. inq_value turns the offset into x, inq_segment picks
 * the segment, fairing_solve_x solves that segment's x cubic for t, and the y at that t is the
 * answer. Changes of length, step or preset end by telling the watcher. Copying and the
 * point-level edits set_point, insert_point, delete_point and reset do not, so whoever calls them
 * must see to it. Three stream layouts are read, but only the newest is written.
 */
#include "Fairing.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "BezierGeometry.h"
#include "QORClass.h"
#include "QORStream.h"

QOR_DEFINE_CLASS(Fairing, "QORObject", 55)

namespace {

// One switch for all curves: it moves the sample in inq_value to the middle of a frame. Changing
// it notifies no watcher.
bool mid_frame = false;

// Counts above this cannot be a stored timing curve.
constexpr int kMaxStoredPoints = 1 << 20;

double clamp_unit(double v) {
    // std::clamp would hand a NaN back, since both of its comparisons are false.
    if (std::isnan(v)) return 0.0;
    return std::clamp(v, 0.0, 1.0);
}

}  // namespace

void set_fairing_mid_frame(bool on) { mid_frame = on; }
bool fairing_mid_frame() { return mid_frame; }

Fairing::Fairing(int length) : length_(length) { make_linear(); }

Fairing::Fairing(const Fairing& other) : QORObject(other) { other.copy_to(*this); }

// copy_to leaves watcher_ out, so the target keeps its own watcher and that watcher is not told.
Fairing& Fairing::operator=(const Fairing& other) {
    if (this != &other) other.copy_to(*this);
    return *this;
}

// The stream version picks the layout: from 53 a length and a counted list of points, from 34 to
// 52 two handles and then the length, before 34 four vectors, a number and perhaps a length. After
// a failed read the curve may hold few or no points, so the stream's error has to be tested.
Fairing::Fairing(QORIStream& in) : QORObject(in) {
    const int version = in.version();
    if (version >= 53) {
        int n = 0;
        in >> length_ >> n;
        if (in.error() != 0) return;
        if (n < 0 || n > kMaxStoredPoints) {
            in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
            return;
        }
        // Reserving first keeps the points from moving while they are read, as the stream may hold
        // their addresses. The minimum of 2 leaves room for make_linear_in_place to add points
        // when n is 0 or 1.
        points_.reserve(static_cast<size_t>(std::max(n, 2)));
        for (int i = 0; i < n && in.error() == 0; ++i) points_.emplace_back(in);
        if (in.error() != 0) {
            return;
        }
        if (count() < 2) make_linear_in_place();
    } else {
        const int n = version >= 34 ? 2 : 4;
        // Held by a member, not a local, so that addresses kept by the stream outlive this
        // constructor.
        stored_vectors_.reset(new (std::nothrow) Vector2[4]);
        if (!stored_vectors_) {
            in.set_error_if_none(ENOMEM);
            return;
        }
        Vector2* v = stored_vectors_.get();
        for (int i = 0; i < n; ++i) {
            // The default vector is ended first because the reading constructor builds a new one
            // in the same storage.
            v[i].~Vector2();
            ::new (static_cast<void*>(&v[i])) Vector2(in);
        }
        if (version >= 34) {
            in >> length_;
            set_handles(v[0], v[1]);
            if (length_ < 0) length_ = 0;
            return;
        }
        // The middle two of the four vectors are the handles; the outer two are read only to
        // advance the stream.
        const Vector2 h1 = v[1];
        const Vector2 h2 = v[2];
        int m = 0;
        in >> m;
        // No length follows a 1000, so reading one would consume whatever comes next in the
        // stream.
        if (m == 1000) {
            length_ = 0;
        } else {
            in >> length_;
        }
        set_handles(h1, h2);
    }
    // A length of -1 would make the time divisor 0.
    if (length_ < 0) length_ = 0;
}

Fairing::~Fairing() {
    if (watcher_) watcher_->destroyed();
}

// The order must match the version >= 53 branch of the reading constructor. step_ and
// multiple_keys_ are not written.
void Fairing::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << length_ << count();
    for (const FairingCP& p : points_) out.store(p);
}

void Fairing::notify_changed() const {
    if (watcher_) watcher_->changed();
}

// Edits the elements where they stand, so points already read keep their addresses. Handles at the
// thirds make x(t) and y(t) both equal t, which is the exact diagonal.
void Fairing::make_linear_in_place() {
    while (count() < 2) points_.emplace_back();
    while (count() > 2) points_.pop_back();
    points_[0].point = points_[0].in_handle = Vector2(0, 0);
    points_[0].out_handle = Vector2(1.0 / 3.0, 1.0 / 3.0);
    points_[1].point = points_[1].out_handle = Vector2(1, 1);
    points_[1].in_handle = Vector2(2.0 / 3.0, 2.0 / 3.0);
    for (FairingCP& p : points_) {
        p.flags = 0;
        p.key = nullptr;
    }
}

// Does not notify; callers do so once the shape is complete.
void Fairing::make_points(std::initializer_list<FairingCP> points) {
    points_.assign(points.begin(), points.end());
}

// With length_ 9, offset 3 gives x = 3/10. With step_ 2 it is first lowered to 2, giving 0.2, so
// values hold for two frames. With mid_frame and step_ 1 it gives 0.35, and offset 0 also becomes
// a real sample at 0.05.
double Fairing::inq_value(int offset) const {
    if (mid_frame ? offset < 0 : offset < 1) return 0.0;
    if (offset > length_) return 1.0;
    const int q = step_ * (offset / step_);
    double x = q;
    if (mid_frame && step_ == 1) x += 0.5;
    return inq_y(x / (static_cast<double>(length_) + 1.0));
}

int Fairing::inq_segment(double x) const {
    const int n = count() - 1;
    for (int i = 0; i < n; ++i) {
        // An x on a shared point belongs to the earlier segment: with points at 0, 0.5 and 1, x =
        // 0.5 gives segment 0. An x past the last point falls through to the last segment.
        if (x <= points_[static_cast<size_t>(i + 1)].point.x) return i;
    }
    return std::max(0, n - 1);
}

Fairing::Location Fairing::locate(double x) const {
    Location loc;
    if (count() < 2) return loc;
    loc.segment = inq_segment(x);
    const FairingCP& a = points_[static_cast<size_t>(loc.segment)];
    const FairingCP& b = points_[static_cast<size_t>(loc.segment + 1)];
    loc.t = fairing_solve_x(a.point.x, a.out_handle.x, b.in_handle.x, b.point.x, x);
    return loc;
}

double Fairing::inq_y(double x) const {
    // No operation builds fewer than two points; such a curve is a straight line.
    if (count() < 2) return clamp_unit(x);
    const Location loc = locate(x);
    const FairingCP& a = points_[static_cast<size_t>(loc.segment)];
    const FairingCP& b = points_[static_cast<size_t>(loc.segment + 1)];
    // y is not clamped, so handles outside the unit square can make the value overshoot 0 or 1.
    return bezier_point(a.point, a.out_handle, b.in_handle, b.point, loc.t).y;
}

// Finds t where the segment's x equals v, by writing the Bezier as a*t^3 + b*t^2 + c*t + d with v
// subtracted from d. For the diagonal (0, 1/3, 2/3, 1) a and b vanish, c is 1 and d is -v, so the
// root is v itself.
double fairing_solve_x(double x0, double x1, double x2, double x3, double v) {
    if (v <= 0.0) return 0.0;
    if (v >= 1.0) return 1.0;
    const double a = x3 - 3.0 * x2 + 3.0 * x1 - x0;
    const double b = 3.0 * (x0 - 2.0 * x1 + x2);
    const double c = 3.0 * (x1 - x0);
    const double d = x0 - v;
    double r1 = 0.0, r2 = 0.0, r3 = 0.0;
    const int m = solve_cubic(a, b, c, d, r1, r2, r3);
    auto acceptable = [](double r) { return r >= -1e-5 && r <= 1.0 + 1e-5; };
    double result = -1.0;
    if (m == 3) {
        // The last assignment wins, so r1 is preferred to r2 and r2 to r3. That is the solver's
        // order, not order of size.
        if (acceptable(r3)) result = r3;
        if (acceptable(r2)) result = r2;
        if (acceptable(r1)) result = r1;
    } else if (m == 2) {
        if (acceptable(r2)) result = r2;
        if (acceptable(r1)) result = r1;
    } else if (m == 1) {
        if (acceptable(r1)) result = r1;
    } else {
        result = 0.0;
    }
    // The -1 left when no root fits becomes 0, and a root just outside the range, such as
    // 1.000005, becomes 1.
    return clamp_unit(result);
}

void Fairing::set_length(int length) {
    length_ = length;
    notify_changed();
}

void Fairing::set_step(int step) {
    // inq_value divides by step_, so it must never fall below 1.
    step_ = std::max(1, step);
    notify_changed();
}

void Fairing::set_multiple_keys(bool multiple) {
    multiple_keys_ = multiple;
    if (watcher_) watcher_->multiple_keys_changed(multiple);
}

// The pointer leads into points_ and goes stale when points are inserted, erased or replaced.
FairingCP* Fairing::point(int index) {
    if (index < 0 || index >= count()) return nullptr;
    return &points_[static_cast<size_t>(index)];
}

const FairingCP* Fairing::point(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return &points_[static_cast<size_t>(index)];
}

// A bad index is ignored. flags and key of the point are kept.
void Fairing::set_point(int index, const Vector2& p, const Vector2& in, const Vector2& out) {
    FairingCP* cp = point(index);
    if (!cp) return;
    cp->point = p;
    cp->in_handle = in;
    cp->out_handle = out;
}

// Leaves n default points for the caller to fill. Below two points, inq_y and split_at treat the
// curve as a straight line.
void Fairing::reset(int n) {
    points_.clear();
    points_.resize(static_cast<size_t>(std::max(0, n)));
}

void Fairing::make_linear() { set_handles(Vector2(1.0 / 3.0, 1.0 / 3.0), Vector2(2.0 / 3.0, 2.0 / 3.0)); }

// Builds a single segment from (0, 0) to (1, 1) and notifies, which is why set_preset returns
// straight after calling it: a break would notify twice.
void Fairing::set_handles(const Vector2& out0, const Vector2& in1) {
    make_points({FairingCP(Vector2(0, 0), Vector2(0, 0), out0), FairingCP(Vector2(1, 1), in1, Vector2(1, 1))});
    notify_changed();
}

void Fairing::set_preset(int code) {
    using V = Vector2;
    switch (code) {
    case kSlowIn:
        set_handles(V(0.1, 0.45), V(0.5, 0.95));
        return;
    case kSlowOut:
        set_handles(V(0.5, 0.05), V(0.9, 0.55));
        return;
    case kSlowOutSlowIn:
        set_handles(V(0.6, 0.05), V(0.4, 0.95));
        return;
    case kSlowOutToLinear:
        // The second segment has its handles on its end points, so it is straight with slope
        // 0.7/0.5 = 1.4. The incoming handle at (0.375, 0.125) lies on the same slope, so the join
        // has no kink. kLinearToSlowIn is the mirror image.
        make_points({FairingCP(V(0, 0), V(0, 0), V(0.215, 0)),
                     FairingCP(V(0.5, 0.3), V(0.375, 0.125), V(0.5, 0.3)),
                     FairingCP(V(1, 1), V(1, 1), V(1, 1))});
        break;
    case kLinearToSlowIn:
        make_points({FairingCP(V(0, 0), V(0, 0), V(0, 0)),
                     FairingCP(V(0.5, 0.7), V(0.5, 0.7), V(0.625, 0.875)),
                     FairingCP(V(1, 1), V(0.785, 1), V(1, 1))});
        break;
    case kSlowOutFlatSlowIn:
        make_points({FairingCP(V(0, 0), V(0, 0), V(0.147, 0)),
                     FairingCP(V(0.35, 0.21), V(0.2825, 0.07943), V(0.35, 0.21)),
                     FairingCP(V(0.65, 0.79), V(0.65, 0.79), V(0.7175, 0.9206)),
                     FairingCP(V(1, 1), V(0.853, 1), V(1, 1))});
        break;
    case kWobble:
        make_oscillation(39, 0.1, 0.1, false, false, true, true);
        break;
    case kSquareZigzag:
        make_oscillation(5, 1.0, 0.0, true, true, false, false);
        break;
    case kSmoothZigzag:
        make_oscillation(5, 1.0, 0.0, false, false, false, false);
        break;
    case kRisingSquareZigzag:
        make_oscillation(9, 1.0, 0.1, true, true, false, true);
        break;
    case kRisingSmoothZigzag:
        make_oscillation(9, 1.0, 0.1, false, false, false, true);
        break;
    default:
        make_linear();
        return;
    }
    notify_changed();
}

// Places n + 1 points at x = i/n, alternating between odd and even heights, and leaves notifying
// to set_preset. For kWobble odd points sit at x + 0.1 and even ones at x - 0.1, so the curve
// swings around the diagonal.
void Fairing::make_oscillation(int n, double odd_height, double even_height, bool odd_sharp, bool even_sharp,
                               bool odd_add_x, bool even_from_x) {
    if (n < 1) n = 1;
    reset(n + 1);
    for (int i = 0; i <= n; ++i) {
        const double x = static_cast<double>(i) / n;
        // Half the gap between points: the facing handles of two neighbours meet at the same x, so
        // x never runs backwards within a segment. A sharp point gets 0 and keeps its handles on
        // itself.
        double h = 1.0 / (2.0 * n);
        double height;
        if (i % 2 == 1) {
            height = odd_add_x ? odd_height + x : odd_height;
            if (odd_sharp) h = 0.0;
        } else {
            height = even_from_x ? x - even_height : even_height;
            if (even_sharp) h = 0.0;
        }
        // Needed near the ends: with n = 39, point 2 would be at 2/39 - 0.1, below 0, and point 37
        // at 37/39 + 0.1, above 1.
        height = clamp_unit(height);
        Vector2 p(x, height);
        if (i == 0) p = Vector2(0, 0);
        if (i == n) p = Vector2(1, 1);
        FairingCP& cp = points_[static_cast<size_t>(i)];
        cp.point = p;
        cp.in_handle = Vector2(p.x - h, p.y);
        cp.out_handle = Vector2(p.x + h, p.y);
    }
}

// Builds an ease-in of a frames, a straight run of b and an ease-out of c; the sum must not be 0.
// For 10, 20, 10 the joins are at x = 0.25 and 0.75, k is about 0.619, and the joins' heights are
// about 0.155 and 0.845.
void Fairing::make_ease(int a, int b, int c) {
    const double total = static_cast<double>(a) + b + c;
    const double x1 = a / total;
    const double x2 = (static_cast<double>(a) + b) / total;
    const double k = 0.6 + 0.4 / (b + 1.0);
    const double h1 = k * x1;
    const double h2 = k * (1.0 - x2);
    const Vector2 p1(x1, h1);
    const Vector2 p2(x2, 1.0 - h2);
    Vector2 u = p2 - p1;
    // With b = 0, k is 1 and both joins land on the same diagonal point, so there is no direction
    // to normalise. u then stays near zero and the handles collapse onto the joins.
    if (u.length() > 1e-6) u = u / u.length();
    reset(4);
    points_[0] = FairingCP(Vector2(0, 0), Vector2(0, 0), Vector2(0.7 * h1, 0));
    // The curved side's handle lies along the straight run, so slope is continuous at the join.
    points_[1] = FairingCP(p1, p1 - (0.7 * h1) * u, p1);
    points_[2] = FairingCP(p2, p2, p2 + (0.7 * h2) * u);
    points_[3] = FairingCP(Vector2(1, 1), Vector2(1.0 - 0.7 * h2, 1), Vector2(1, 1));
    notify_changed();
}

// Recovers the frame counts of make_ease from the joins: length_ 39 gives a total of 40, and joins
// at 0.25 and 0.75 give 10, 20, 10. Curves with fewer than four points count as wholly linear.
Fairing::EaseFrames Fairing::inq_ease_frames() const {
    EaseFrames f;
    f.total = length_ + 1;
    if (count() >= 4) {
        auto round = [](double v) { return static_cast<int>(v + 0.5); };
        f.ease_in = round(points_[1].point.x * f.total);
        f.linear = round(points_[static_cast<size_t>(count() - 2)].point.x * f.total) - f.ease_in;
        // Taken as the remainder so that rounding cannot make the three parts miss the total.
        f.ease_out = f.total - f.ease_in - f.linear;
    } else {
        f.linear = f.total;
    }
    return f;
}

// Splits segment i at t by de Casteljau's construction without changing its shape. On the diagonal
// at t = 0.5 the new point is at 1/2 with handles at 1/3 and 2/3, and the outer handles shrink to
// 1/6 and 5/6.
FairingCP* Fairing::insert_point(int i, double t) {
    if (i < 0 || i >= count() - 1) return nullptr;
    FairingCP& a = points_[static_cast<size_t>(i)];
    FairingCP& b = points_[static_cast<size_t>(i + 1)];
    const Vector2 p0 = a.point, p1 = a.out_handle, p2 = b.in_handle, p3 = b.point;
    const double s = 1.0 - t;
    const Vector2 p01 = s * p0 + t * p1;
    const Vector2 p12 = s * p1 + t * p2;
    const Vector2 p23 = s * p2 + t * p3;
    const Vector2 p012 = s * p01 + t * p12;
    const Vector2 p123 = (s * s) * p1 + (2.0 * s * t) * p2 + (t * t) * p3;
    const Vector2 mid = bezier_point(p0, p1, p2, p3, t);
    // Both neighbours are updated before the insert, which may reallocate and leave a and b
    // dangling.
    a.out_handle = p01;
    b.in_handle = p23;
    auto at = points_.insert(points_.begin() + i + 1, FairingCP(mid, p012, p123));
    return &*at;
}

// Matches by address, so p must point into this curve. End points and points with a key are
// refused. The neighbours' handles stay as they are, so the shape may change.
bool Fairing::delete_point(const FairingCP* p) {
    for (int i = 1; i < count() - 1; ++i) {
        if (&points_[static_cast<size_t>(i)] == p) {
            if (p->key) return false;
            points_.erase(points_.begin() + i);
            return true;
        }
    }
    return false;
}

// Rescales v to a box with origin o and size e. An axis with almost no extent is left undivided,
// and only y is clamped.
Vector2 fairing_normalise_into(const Vector2& v, const Vector2& o, const Vector2& e) {
    Vector2 r = v;
    if (e.x > 1e-5) r.x = (v.x - o.x) / e.x;
    if (e.y > 1e-5) r.y = (v.y - o.y) / e.y;
    r.y = std::clamp(r.y, 0.0, 1.0);
    return r;
}

// The caller owns the returned second part. With length_ 9 and offset 4 the cut is at x = 0.4 and
// the new curve gets length 5; length_ of this one is not altered.
Fairing* Fairing::split_at(int offset) {
    // A curve reset to fewer than two points has no segment to cut.
    if (count() < 2) return new Fairing(length_ - offset);
    const Location loc = locate(offset / (static_cast<double>(length_) + 1.0));
    insert_point(loc.segment, loc.t);
    const int c = loc.segment + 1;
    // Copies, because the loops below overwrite the points they come from.
    const Vector2 s = points_[static_cast<size_t>(c)].point;
    const Vector2 e = points_.back().point;
    auto* rest = new Fairing(length_ - offset);
    // The cut point goes to both parts, so it is copied here before the erase. Rescaled, it
    // becomes the start of one and the end of the other.
    rest->points_.assign(points_.begin() + c, points_.end());
    for (FairingCP& p : rest->points_) {
        p.point = fairing_normalise_into(p.point, s, e - s);
        p.in_handle = fairing_normalise_into(p.in_handle, s, e - s);
        p.out_handle = fairing_normalise_into(p.out_handle, s, e - s);
    }
    points_.erase(points_.begin() + c + 1, points_.end());
    for (FairingCP& p : points_) {
        p.point = fairing_normalise_into(p.point, Vector2(), s);
        p.in_handle = fairing_normalise_into(p.in_handle, Vector2(), s);
        p.out_handle = fairing_normalise_into(p.out_handle, Vector2(), s);
    }
    notify_changed();
    return rest;
}

// Turns the curve by half a turn about (0.5, 0.5), so order is reversed and in and out handles
// swap. kSlowIn, with handles (0.1, 0.45) and (0.5, 0.95), becomes (0.5, 0.05) and (0.9, 0.55),
// which is kSlowOut.
void Fairing::reverse() {
    std::vector<FairingCP> turned;
    turned.reserve(points_.size());
    const Vector2 one(1, 1);
    for (auto it = points_.rbegin(); it != points_.rend(); ++it) {
        FairingCP p(one - it->point, one - it->out_handle, one - it->in_handle);
        p.flags = it->flags;
        turned.push_back(p);
    }
    points_ = std::move(turned);
    notify_changed();
}

void Fairing::copy_to(Fairing& other) const {
    other.length_ = length_;
    other.step_ = step_;
    other.multiple_keys_ = multiple_keys_;
    copy_points_to(other);
}

void Fairing::copy_points_to(Fairing& other) const {
    if (&other != this) other.points_ = points_;
}

// Compares the shape only, and exactly; length, step, flags and keys play no part.
bool Fairing::inq_equal(const Fairing& other) const {
    if (count() != other.count()) return false;
    auto same = [](const Vector2& a, const Vector2& b) { return a.x == b.x && a.y == b.y; };
    for (int i = 0; i < count(); ++i) {
        const FairingCP& a = points_[static_cast<size_t>(i)];
        const FairingCP& b = other.points_[static_cast<size_t>(i)];
        if (!same(a.point, b.point) || !same(a.in_handle, b.in_handle) || !same(a.out_handle, b.out_handle))
            return false;
    }
    return true;
}

Fairing::Pick Fairing::pick_point(const Vector2& p, double tolerance) const {
    Pick pick;
    // Compared with squared distances, so tolerance is in squared units: 0.005 reaches 0.1. The
    // strict test below gives ties to the lower index.
    double threshold = 2.0 * tolerance;
    for (int i = 0; i < count(); ++i) {
        const double d = (points_[static_cast<size_t>(i)].point - p).length_squared();
        if (d < threshold) {
            threshold = d;
            pick.index = i;
            pick.distance_squared = d;
        }
    }
    return pick;
}

Fairing::Pick Fairing::pick_handle(const Vector2& p, double tolerance) const {
    Pick pick;
    double threshold = 2.0 * tolerance;
    auto consider = [&](const Vector2& h, int index, int kind) {
        const double d = (h - p).length_squared();
        if (d < threshold) {
            threshold = d;
            pick.index = index;
            pick.kind = kind;
            pick.distance_squared = d;
        }
    };
    for (int i = 0; i < count(); ++i) {
        const FairingCP& cp = points_[static_cast<size_t>(i)];
        // The first in handle and the last out handle shape no segment, so they cannot be picked.
        if (i > 0) consider(cp.in_handle, i, 1);
        if (i < count() - 1) consider(cp.out_handle, i, 2);
    }
    return pick;
}

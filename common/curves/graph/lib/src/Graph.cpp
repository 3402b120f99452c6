/*
 * Evaluates and edits a chain of Bezier segments and turns it into lookup tables. value() finds
 * the segment for an x, solves its cubic for the parameter and returns the y there; blending and
 * both tables are built on it. Constructors and edits keep at least two points, falling back to
 * the identity line, because a segment needs two. Edits only mark the tables stale under the lock,
 * and the next table request drops and rebuilds them. Some edits also tell the listener, while
 * blending, inserting, removing and resizing leave that to the caller.
 */
#include "Graph.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "BezierGeometry.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "GraphListener.h"
#include "ProgramError.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "QORStream.h"

QOR_DEFINE_CLASS(Graph, "QORObject", -1)

namespace {

// 65535 is 51 * 1285, so stepping by 51 lands exactly on the last entry and no shorter interval is
// left over at the end.
constexpr int kSampleStep = 51;
constexpr int kSamples = 65535 / kSampleStep + 1;  // 1286, the last at 65535
// More points than any edited curve has; a larger count is damage.
constexpr int kMaxStoredPoints = 4096;

void report_too_few(int n) {
    program_error_stream("Graph", 0) << "Graph with " << n << " points made the identity line\n";
}

// 0 and below give 0, 1 and above the maximum; half away from zero between.
// A curve of damaged points can give no number: that is 0 too.
template <int Max>
long sample_of(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 1.0) return Max;
    return std::lround(Max * v);
}

Vector2 lerp(const Vector2& a, const Vector2& b, double t) {
    const double u = 1.0 - t;
    return Vector2(u * a.x + t * b.x, u * a.y + t * b.y);
}

}  // namespace

Graph::Graph() { make_identity(); }

Graph::Graph(const Graph& other) : QORObject(other), points_(other.points_) {}

// Each failing path ends in the identity line, so even an object from a bad stream can be
// evaluated. The error stays in the stream for the caller to check.
Graph::Graph(QORIStream& in) : QORObject(in) {
    int n = 0;
    in >> n;
    if (in.error() != 0) {
        make_identity();
        return;
    }
    // The count is checked before the resize, so a damaged number cannot ask for a huge or
    // negative amount of memory.
    if (n < 0 || n > kMaxStoredPoints) {
        in.set_error_if_none(STREAM_BAD_READ_BASIC_TYPE_ERROR);
        make_identity();
        return;
    }
    points_.resize(static_cast<size_t>(n));
    for (GraphCP& p : points_) {
        p.read_fields(in);
        if (in.error() != 0) break;
    }
    if (in.error() != 0) {
        make_identity();
        return;
    }
    if (n < 2) {
        report_too_few(n);
        make_identity();
    }
}

Graph::~Graph() {
    // By now a derived part is already gone, but the points are still there: the listener sees a
    // plain Graph.
    if (listener_ != nullptr) listener_->graph_destroyed(*this);
}

void Graph::storer(QOROStream& out) const {
    QORObject::storer(out);
    // The count goes first because the reading constructor sizes its points by it; the two must
    // change together.
    out << count();
    for (const GraphCP& p : points_) p.write_fields(out);
}

QORObject* Graph::copy() const { return new (std::nothrow) Graph(*this); }

void Graph::make_identity() {
    points_.clear();
    points_.emplace_back(Vector2(0, 0), Vector2(0, 0), Vector2(1.0 / 3.0, 1.0 / 3.0));
    points_.emplace_back(Vector2(1, 1), Vector2(2.0 / 3.0, 2.0 / 3.0), Vector2(1, 1));
}

double Graph::value(double x) const {
    const int n = count();
    if (n < 2) return x;
    // Picks the first segment whose end is at or beyond x. The search stops at n - 2, so point i +
    // 1 exists even when x lies past the last point.
    int i = 0;
    while (i < n - 2 && !(x <= points_[static_cast<size_t>(i) + 1].point.x)) ++i;
    const GraphCP& a = points_[static_cast<size_t>(i)];
    const GraphCP& b = points_[static_cast<size_t>(i) + 1];
    const Vector2& p0 = a.point;
    const Vector2& p1 = a.out_tangent;
    const Vector2& p2 = b.in_tangent;
    const Vector2& p3 = b.point;
    double t;
    if (x <= 0.0) {
        t = 0.0;
    } else if (x >= 1.0) {
        t = 1.0;
    } else {
        // The segment's x as a cubic in t, less the x wanted. On the identity line the controls 0,
        // 1/3, 2/3, 1 give a3 = 0, a2 = 0, a1 = 1, a0 = -x, so t = x.
        const double a3 = 3 * p1.x - 3 * p2.x + p3.x - p0.x;
        const double a2 = 3 * (p2.x + p0.x - 2 * p1.x);
        const double a1 = 3 * (p1.x - p0.x);
        const double a0 = p0.x - x;
        double r[3] = {0, 0, 0};
        const int roots = solve_cubic(a3, a2, a1, a0, r[0], r[1], r[2]);
        t = 0.0;
        // Rounding can put a root just outside 0..1, so a margin of 1e-5 is accepted and clamped
        // afterwards. If several roots fit, the last one counts; if none does, t stays 0.
        for (int k = 0; k < roots; ++k)
            if (r[k] >= -1e-5 && r[k] <= 1 + 1e-5) t = r[k];
        t = std::clamp(t, 0.0, 1.0);
    }
    return bezier_point(p0, p1, p2, p3, t).y;
}

void Graph::interpolate(const Graph& other, double t) {
    const double u = 1.0 - t;
    const std::vector<GraphCP>& a = points_;
    const std::vector<GraphCP>& b = other.points_;
    // Built apart from points_, because the old points are still needed by Graph::value for each
    // merged point until the loop ends.
    std::vector<GraphCP> merged;
    merged.reserve(a.size() + b.size());
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        GraphCP p;
        Vector2 rin, rout;
        // Both lists are walked in order of x, as in a merge sort. A point found in one curve only
        // brings its handle offsets scaled by that curve's weight: at t = 0.25 a point of the
        // other curve keeps a quarter of them. Points at the same x become one, with blended
        // offsets. Only the broken flag survives, so the result has no selected points.
        if (j >= b.size() || (i < a.size() && a[i].point.x < b[j].point.x)) {
            const GraphCP& s = a[i++];
            p.point.x = s.point.x;
            rin = Vector2((s.in_tangent.x - s.point.x) * u, (s.in_tangent.y - s.point.y) * u);
            rout = Vector2((s.out_tangent.x - s.point.x) * u, (s.out_tangent.y - s.point.y) * u);
            p.flags = s.flags & GraphCP::kBroken;
        } else if (i >= a.size() || b[j].point.x < a[i].point.x) {
            const GraphCP& s = b[j++];
            p.point.x = s.point.x;
            rin = Vector2((s.in_tangent.x - s.point.x) * t, (s.in_tangent.y - s.point.y) * t);
            rout = Vector2((s.out_tangent.x - s.point.x) * t, (s.out_tangent.y - s.point.y) * t);
            p.flags = s.flags & GraphCP::kBroken;
        } else {
            const GraphCP& s = a[i++];
            const GraphCP& o = b[j++];
            p.point.x = s.point.x;
            rin = Vector2(u * (s.in_tangent.x - s.point.x) + t * (o.in_tangent.x - o.point.x),
                          u * (s.in_tangent.y - s.point.y) + t * (o.in_tangent.y - o.point.y));
            rout = Vector2(u * (s.out_tangent.x - s.point.x) + t * (o.out_tangent.x - o.point.x),
                           u * (s.out_tangent.y - s.point.y) + t * (o.out_tangent.y - o.point.y));
            p.flags = (s.flags | o.flags) & GraphCP::kBroken;
        }
        // The curve-space values of the old curves, whatever a subclass maps them to.
        p.point.y = u * Graph::value(p.point.x) + t * other.Graph::value(p.point.x);
        p.in_tangent = Vector2(p.point.x + rin.x, p.point.y + rin.y);
        p.out_tangent = Vector2(p.point.x + rout.x, p.point.y + rout.y);
        merged.push_back(p);
    }
    points_ = std::move(merged);
    limit_tangents();
    mark_stale();
}

void Graph::limit_tangent(int index, int side) {
    if (index < 0 || index >= count() || (side != GraphCP::kIncoming && side != GraphCP::kOutgoing)) return;
    GraphCP& p = points_[static_cast<size_t>(index)];
    Vector2& h = side == GraphCP::kIncoming ? p.in_tangent : p.out_tangent;
    double lo, hi;
    if (side == GraphCP::kIncoming) {
        lo = index > 0 ? points_[static_cast<size_t>(index) - 1].point.x : p.point.x;
        hi = p.point.x;
    } else {
        lo = p.point.x;
        hi = index + 1 < count() ? points_[static_cast<size_t>(index) + 1].point.x : p.point.x;
    }
    // k is the largest share of the handle's reach that meets the limits, and scaling x and y
    // alike keeps its direction. An incoming handle at x = -0.1 on a point at 0.5 with its
    // neighbour at 0.2 gets k = 0.3 / 0.6 = 0.5 and ends at 0.2. At the first and last point the
    // outer span has no width, so a handle pointing outwards shrinks onto its point.
    double k = 1.0;
    if (h.x < lo) k = std::min(k, (hi - lo) / (hi - h.x));
    if (h.x > hi) k = std::min(k, (hi - lo) / (h.x - lo));
    if (h.y > 1) k = std::min(k, (1 - p.point.y) / (h.y - p.point.y));
    if (h.y < 0) k = std::min(k, p.point.y / (p.point.y - h.y));
    if (k < 1.0) h = Vector2(p.point.x + k * (h.x - p.point.x), p.point.y + k * (h.y - p.point.y));
}

void Graph::limit_tangents() {
    for (int i = 0; i < count(); ++i) {
        limit_tangent(i, GraphCP::kIncoming);
        limit_tangent(i, GraphCP::kOutgoing);
    }
}

void Graph::set_straight_line(double k) {
    points_.clear();
    // Handles at one and two thirds make x run evenly with t, so y is k * t.
    points_.emplace_back(Vector2(0, 0), Vector2(0, 0), Vector2(1.0 / 3.0, k / 3.0));
    points_.emplace_back(Vector2(1, k), Vector2(2.0 / 3.0, 2.0 * k / 3.0), Vector2(1, k));
    changed();
}

void Graph::assign(Graph& target) const {
    // Nothing needs copying onto itself, but the listener is told just as for another target.
    if (&target == this) {
        target.changed();
        return;
    }
    target.points_ = points_;
    target.changed();
}

bool Graph::inq_equal_points(const Graph& other) const {
    if (count() != other.count()) return false;
    auto same = [](const Vector2& a, const Vector2& b) { return a.x == b.x && a.y == b.y; };
    for (size_t i = 0; i < points_.size(); ++i) {
        const GraphCP& a = points_[i];
        const GraphCP& b = other.points_[i];
        if (!same(a.point, b.point) || !same(a.in_tangent, b.in_tangent) || !same(a.out_tangent, b.out_tangent))
            return false;
    }
    return true;
}

void Graph::rotate_half_turn() {
    // Taking x to 1 - x turns the order round, so the list is reversed to stay sorted. For the
    // same reason the handles swap roles, and the incoming one is saved before it is overwritten.
    // A point at (0.2, 0.6) moves to (0.8, 0.4).
    std::reverse(points_.begin(), points_.end());
    for (GraphCP& p : points_) {
        const Vector2 in = p.in_tangent;
        p.point = Vector2(1 - p.point.x, 1 - p.point.y);
        p.in_tangent = Vector2(1 - p.out_tangent.x, 1 - p.out_tangent.y);
        p.out_tangent = Vector2(1 - in.x, 1 - in.y);
    }
    changed();
}

void Graph::mirror_values(double c) {
    for (GraphCP& p : points_) {
        p.point.y = 2 * c - p.point.y;
        p.in_tangent.y = 2 * c - p.in_tangent.y;
        p.out_tangent.y = 2 * c - p.out_tangent.y;
    }
    changed();
}

GraphCP* Graph::get_cp(int index) {
    return index >= 0 && index < count() ? &points_[static_cast<size_t>(index)] : nullptr;
}

const GraphCP* Graph::get_cp(int index) const {
    return index >= 0 && index < count() ? &points_[static_cast<size_t>(index)] : nullptr;
}

int Graph::nearest_point(double x, double y, double tolerance, double* distance_squared) const {
    int best = -1;
    // The limit is on the squared distance: a tolerance of 0.005 allows 0.01, a radius of 0.1. The
    // comparison is strict, so of two equally near points the lower index wins.
    double best_d = 2 * tolerance;
    for (int i = 0; i < count(); ++i) {
        const Vector2& p = points_[static_cast<size_t>(i)].point;
        const double d = (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y);
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    if (best >= 0 && distance_squared != nullptr) *distance_squared = best_d;
    return best;
}

int Graph::nearest_tangent(double x, double y, double tolerance, int* side, double* distance_squared) const {
    int best = -1;
    int best_side = 0;
    double best_d = 2 * tolerance;
    auto visit = [&](const Vector2& h, int i, int s) {
        const double d = (h.x - x) * (h.x - x) + (h.y - y) * (h.y - y);
        if (d < best_d) {
            best_d = d;
            best = i;
            best_side = s;
        }
    };
    for (int i = 0; i < count(); ++i) {
        const GraphCP& p = points_[static_cast<size_t>(i)];
        // The incoming handle of the first point and the outgoing one of the last shape no
        // segment, so they cannot be picked.
        if (i > 0) visit(p.in_tangent, i, GraphCP::kIncoming);
        if (i + 1 < count()) visit(p.out_tangent, i, GraphCP::kOutgoing);
    }
    if (best >= 0) {
        if (side != nullptr) *side = best_side;
        if (distance_squared != nullptr) *distance_squared = best_d;
    }
    return best;
}

GraphCP* Graph::insert_cp(int segment, double t) {
    if (segment < 0 || segment + 1 >= count()) return nullptr;
    const size_t s = static_cast<size_t>(segment);
    // Copies, not references: the handles are overwritten below, and the insertion may move the
    // whole array.
    const Vector2 p0 = points_[s].point, p1 = points_[s].out_tangent;
    const Vector2 p2 = points_[s + 1].in_tangent, p3 = points_[s + 1].point;
    const double u = 1.0 - t;
    // De Casteljau's split, which leaves the curve's shape as it was; r1 is the blend of q1 and q2
    // written out. On the identity line at t = 0.5, q0 is 1/6, q2 is 5/6, r0 is 1/3, r1 is 2/3 and
    // the new point is 1/2.
    const Vector2 q0 = lerp(p0, p1, t), q1 = lerp(p1, p2, t), q2 = lerp(p2, p3, t);
    const Vector2 r0 = lerp(q0, q1, t);
    const Vector2 r1(u * u * p1.x + 2 * t * u * p2.x + t * t * p3.x, u * u * p1.y + 2 * t * u * p2.y + t * t * p3.y);
    const Vector2 at = bezier_point(p0, p1, p2, p3, t);
    points_[s].out_tangent = q0;
    points_[s + 1].in_tangent = q2;
    auto it = points_.insert(points_.begin() + static_cast<std::ptrdiff_t>(s) + 1, GraphCP(at, r0, r1, 0));
    mark_stale();
    // Points into the array, so a later insertion or removal can leave it dangling.
    return &*it;
}

bool Graph::remove_cp(const GraphCP* point) {
    // The loop leaves out both ends, and points are matched by address, so an equal point of a
    // copied curve is not found.
    for (int i = 1; i + 1 < count(); ++i) {
        if (&points_[static_cast<size_t>(i)] == point) {
            points_.erase(points_.begin() + i);
            mark_stale();
            return true;
        }
    }
    return false;
}

void Graph::set_count(int n) {
    if (n < 2) {
        // value needs a segment: a shorter curve would read before its points.
        report_too_few(n);
        make_identity();
    } else {
        points_.assign(static_cast<size_t>(n), GraphCP());
    }
    mark_stale();
}

void Graph::mark_stale() {
    std::lock_guard<std::mutex> guard(tables_lock_);
    tables_stale_ = true;
}

// The caller must already hold tables_lock_. Locking again here would hang, since the mutex is not
// recursive.
void Graph::drop_stale_tables() const {
    if (!tables_stale_) return;
    lut_8bit_.reset();
    lut_16bit_.reset();
    tables_stale_ = false;
}

const uint8_t* Graph::table_8bit() const {
    std::lock_guard<std::mutex> guard(tables_lock_);
    drop_stale_tables();
    if (lut_8bit_ == nullptr) {
        std::unique_ptr<uint8_t[]> t(new (std::nothrow) uint8_t[256]);
        if (t == nullptr) return nullptr;
        // The virtual value() gives a subclass its own mapping in the table. It runs with the lock
        // held, so an override must not ask for tables or edit the curve.
        for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(sample_of<255>(value(i / 255.0)));
        lut_8bit_ = std::move(t);
    }
    return lut_8bit_.get();
}

const uint16_t* Graph::table_16bit() const {
    std::lock_guard<std::mutex> guard(tables_lock_);
    drop_stale_tables();
    if (lut_16bit_ == nullptr) {
        std::unique_ptr<uint16_t[]> t(new (std::nothrow) uint16_t[65536]);
        if (t == nullptr) return nullptr;
        // The curve itself is solved at 1286 places only; the entries between are filled in from
        // these samples.
        double s[kSamples];
        for (int k = 0; k < kSamples; ++k) {
            const int i = k * kSampleStep;
            s[k] = static_cast<double>(sample_of<65535>(value(i / 65535.0)));
            t[i] = static_cast<uint16_t>(s[k]);
        }
        for (int k = 1; k < kSamples; ++k) {
            const double d = s[k - 1], e = s[k];
            // Each gap d..e is filled by a cubic through both samples, with slopes taken from the
            // neighbours c and f. At the ends the missing neighbour is replaced by the end sample.
            // For the identity line with k = 2, the samples 0, 51, 102, 153 make tt and o zero, so
            // j = 10 gives 51 + 10 = 61 at entry 61.
            const double c = k >= 2 ? s[k - 2] : d;
            const double f = k + 1 < kSamples ? s[k + 1] : e;
            const double tt = (2 * c - 5 * d + 4 * e - f) / 2;
            const double o = (-c + 3 * d - 3 * e + f) / 2;
            const int base = (k - 1) * kSampleStep;
            for (int j = 1; j < kSampleStep; ++j) {
                const double u = j / static_cast<double>(kSampleStep);
                double v = d + u * ((e - c) / 2 + u * (tt + u * o));
                // The cubic can swing past its samples beside a steep step, and a value outside
                // the range must not reach the 16-bit cast.
                v = std::clamp(v, 0.0, 65535.0);
                t[base + j] = static_cast<uint16_t>(std::floor(v + 0.5));
            }
        }
        lut_16bit_ = std::move(t);
    }
    return lut_16bit_.get();
}

void Graph::release_tables() {
    std::lock_guard<std::mutex> guard(tables_lock_);
    lut_8bit_.reset();
    lut_16bit_.reset();
    // With both tables gone nothing stale is left, so the next request simply builds afresh.
    tables_stale_ = false;
}

void Graph::changed() {
    if (listener_ != nullptr) listener_->graph_changed(*this);
    mark_stale();
}

/*
 * Fits a chain of cubic Bezier segments to a list of points and appends them to a curve as knots.
 * fit_stroke thins out points that lie too close together, cuts the list into runs at sharp turns
 * and may close the curve when its ends meet. Each run is lightly smoothed, then fit_cubic tries a
 * single segment and splits at the worst point until the error is small enough or two points
 * remain. Segments must be emitted from start to end, as each continues from the curve's tail.
 */
#include "StrokeFit.h"

#include <cmath>
#include <vector>

#include "BezierGeometry.h"
#include "Squidge.h"

StrokeFitTolerances& stroke_fit_tolerances() {
    // One shared set, created on first use and never deleted. fit_stroke rewrites three of its
    // values, so they keep the settings of the latest stroke.
    static StrokeFitTolerances* values = new StrokeFitTolerances;
    return *values;
}

namespace {

using Points = std::vector<Vector2>;

struct Segment {
    Vector2 p[4];
};

Vector2 normalised(Vector2 v) {
    v.normalise();
    return v;
}

Vector2 bezier_at(int degree, const Vector2* control, double u) {
    return bezier_split(control, degree, u);
}

// The curve must already have a tail, standing at s.p[0]. The new knot's out-handle rests on the
// knot itself until the next segment places it.
void emit(Squidge& curve, const Segment& s) {
    curve.tail()->place_out_handle(s.p[1]);
    curve.append(curve.make_knot(s.p[3], s.p[2], s.p[3]));
}

void chord_parameters(const Points& q, int first, int last, std::vector<double>& u) {
    u.assign(q.size(), 0.0);
    for (int i = first + 1; i <= last; ++i) u[i] = u[i - 1] + (q[i] - q[i - 1]).length();
    // Read before the loop below, which overwrites u[last]. Points at 0, 1 and 3 on a line get the
    // parameters 0, 1/3 and 1.
    const double total = u[last];
    for (int i = first + 1; i <= last; ++i) {
        // Coincident points have no chord: spread them evenly instead of dividing by 0.
        u[i] = total > 0.0 ? u[i] / total : static_cast<double>(i - first) / (last - first);
    }
}

// Least-squares fit with the end points and tangent directions fixed, so only the two handle
// lengths are unknown. The sums form a 2 by 2 system, solved by Cramer's rule. t2 points back into
// the segment from its last point.
Segment generate_bezier(const Points& q, int first, int last, const std::vector<double>& u, const Vector2& t1,
                        const Vector2& t2) {
    double c11 = 0, c12 = 0, c22 = 0, x1 = 0, x2 = 0;
    for (int i = first; i <= last; ++i) {
        const double v = u[i];
        const double s = 1.0 - v;
        const double b0 = s * s * s, b1 = 3 * v * s * s, b2 = 3 * v * v * s, b3 = v * v * v;
        const Vector2 a1 = t1 * b1;
        const Vector2 a2 = t2 * b2;
        c11 += dot(a1, a1);
        c12 += dot(a1, a2);
        c22 += dot(a2, a2);
        const Vector2 r = q[i] - (q[first] * (b0 + b1) + q[last] * (b2 + b3));
        x1 += dot(a1, r);
        x2 += dot(a2, r);
    }
    double det = c11 * c22 - c12 * c12;
    if (det == 0.0) det = c11 * c22 * 0.00001;
    double al = (x1 * c22 - x2 * c12) / det;
    double ar = (c11 * x2 - c12 * x1) / det;
    // A nearly singular system or a negative length would give wild or backward handles, so both
    // become a third of the chord: ends 6 apart get handles 2 long. The negated test catches NaN
    // as well.
    if (!(det >= 0.0001 && al >= 0.0 && ar >= 0.0)) al = ar = (q[last] - q[first]).length() / 3.0;
    return Segment{{q[first], q[first] + al * t1, q[last] + ar * t2, q[last]}};
}

double max_error(const Points& q, int first, int last, const Segment& s, const std::vector<double>& u, int& split) {
    double worst = 0.0;
    split = (last - first + 1) / 2;
    for (int i = first + 1; i < last; ++i) {
        const double d = (bezier_at(3, s.p, u[i]) - q[i]).length_squared();
        // Errors are squared distances, to be compared with the squared tolerance. Using >= lets a
        // point with zero error be chosen too, and ties go to the later point.
        if (d >= worst) {
            worst = d;
            split = i;
        }
    }
    return worst;
}

// One Newton step towards the parameter where the curve is nearest to p, that is where (B(u) - p)
// . B'(u) is 0. A zero denominator leaves u as it was.
double newton_step(const Segment& s, const Vector2& p, double u) {
    Vector2 d1[3], d2[2];
    for (int i = 0; i < 3; ++i) d1[i] = 3.0 * (s.p[i + 1] - s.p[i]);
    for (int i = 0; i < 2; ++i) d2[i] = 2.0 * (d1[i + 1] - d1[i]);
    const Vector2 b = bezier_at(3, s.p, u);
    const Vector2 b1 = bezier_at(2, d1, u);
    const Vector2 b2 = bezier_at(1, d2, u);
    const double num = dot(b - p, b1);
    const double den = dot(b1, b1) + dot(b - p, b2);
    return den == 0.0 ? u : u - num / den;
}

void fit_cubic(const Points& q, int first, int last, const Vector2& t1, const Vector2& t2, double e, Squidge& curve) {
    if (first == last) return;
    if (last - first == 1) {
        const double d = (q[last] - q[first]).length() / 3.0;
        emit(curve, Segment{{q[first], q[first] + d * t1, q[last] + d * t2, q[last]}});
        return;
    }
    std::vector<double> u;
    chord_parameters(q, first, last, u);
    Segment seg = generate_bezier(q, first, last, u, t1, t2);
    int split = 0;
    double err = max_error(q, first, last, seg, u, split);
    if (err < e) {
        emit(curve, seg);
        return;
    }
    // A near miss is often cured by better parameters alone, so up to four rounds of correcting
    // and refitting come before a split, which would add a knot.
    if (err < 2.0 * e) {
        for (int pass = 0; pass < 4; ++pass) {
            for (int i = first; i <= last; ++i) u[i] = newton_step(seg, q[i], u[i]);
            seg = generate_bezier(q, first, last, u, t1, t2);
            err = max_error(q, first, last, seg, u, split);
            if (err < e) {
                emit(curve, seg);
                return;
            }
        }
    }
    // The sum is half of q[split - 1] - q[split + 1], so centre points back along the stroke. The
    // left half ends with it and the right half starts with its negative, which keeps the join
    // smooth.
    const Vector2 centre = normalised(0.5 * ((q[split - 1] - q[split]) + (q[split] - q[split + 1])));
    fit_cubic(q, first, split, t1, centre, e, curve);
    fit_cubic(q, split, last, -centre, t2, e, curve);
}

void fit_curve(const Points& q, int n, double e, Squidge& curve) {
    fit_cubic(q, 0, n - 1, normalised(q[1] - q[0]), normalised(q[n - 2] - q[n - 1]), e, curve);
}

void fit_run(QORLinkOb* first, int n, Squidge& curve) {
    if (n < 2) return;
    Points p;
    p.reserve(static_cast<size_t>(n));
    QORLinkOb* link = first;
    for (int i = 0; i < n && link != nullptr; ++i, link = link->next()) {
        p.push_back(*static_cast<const Vector2*>(link->object()));
    }
    n = static_cast<int>(p.size());
    if (n < 2) return;
    Points q = p;
    // Smooths from the untouched copy p, so a moved point does not affect its neighbour. Heights
    // 0, 8, 0 give 6 in the middle. The end points stay put, which lets neighbouring runs meet
    // exactly.
    for (int i = 1; i + 1 < n; ++i) q[i] = 0.75 * p[i] + 0.125 * (p[i - 1] + p[i + 1]);
    fit_curve(q, n, stroke_fit_tolerances().fit_error, curve);
}

const Vector2* as_point(const QORLinkOb* link) { return dynamic_cast<const Vector2*>(link->object()); }

}  // namespace

// The closing step takes curve.head() as the start of the stroke, so the curve should come in
// empty.
void fit_stroke(QORLinkedList& points, double t, Squidge& curve, bool no_close) {
    StrokeFitTolerances& tol = stroke_fit_tolerances();
    tol.fit_error = t * t;
    tol.minimum_step = 1.45 * t;
    tol.close_distance = 2.0 * t;
    // Anything but a point has no place in a stroke.
    for (QORLinkOb* link = points.head(); link != nullptr;) {
        QORLinkOb* next = link->next();
        if (as_point(link) == nullptr) {
            QORObject* ob = link->object();
            delete points.unlink(link);
            if (points.owns()) delete ob;
        }
        link = next;
    }
    QORLinkOb* head = points.head();
    if (head == nullptr) return;
    curve.append(curve.make_knot(*as_point(head)));
    if (head->next() == nullptr) return;

    int n = 1;
    QORLinkOb* start = head;
    Vector2 d0;
    double l0 = 0.0;
    for (QORLinkOb* link = head->next(); link != nullptr;) {
        const Vector2 d = *as_point(link) - *as_point(link->prev());
        const double l = d.length();
        // A short step drops the point, and the next step is measured from the last one kept. Slow
        // movement thus adds up until it reaches the minimum.
        if (l < tol.minimum_step) {
            QORLinkOb* next = link->next();
            QORObject* ob = link->object();
            delete points.unlink(link);
            delete ob;
            link = next;
            continue;
        }
        // The value is the cosine of the angle between the way back and the way on: -1 when
        // straight, 0 at a right angle, 1 on a full reversal. The corner point ends one run and
        // starts the next. n > 1 skips the first step, which has no d0 yet.
        if (n > 1 && -dot(d, d0) / (l * l0) > tol.corner_cosine && l > tol.minimum_step) {
            fit_run(start, n, curve);
            curve.tail()->break_tangent();
            start = link->prev();
            n = 1;
        }
        d0 = d;
        l0 = l;
        ++n;
        link = link->next();
    }
    fit_run(start, n, curve);

    Knot* f = curve.head();
    Knot* e = curve.tail();
    if ((f->point() - e->point()).length() > tol.close_distance || no_close || f == e || e == f->next()) return;
    // Taken before the last knot is removed, because the head inherits this handle when it
    // replaces that knot.
    const Vector2 e_in = e->in_handle();
    curve.del_knot_and_beads(e);
    curve.set_closed();
    f->place_in_handle(e_in);
    const Vector2 a = f->in_handle() - f->point();
    const Vector2 b = f->out_handle() - f->point();
    if (a.length() == 0.0 || b.length() == 0.0) return;
    if (dot(a, b) / (a.length() * b.length()) >= tol.closing_cosine) {
        f->break_tangent();
        return;
    }
    // Both handles are turned onto the line of a - b, on opposite sides of the knot and with their
    // lengths kept, so the seam is smooth.
    const Vector2 u = normalised(a - b);
    f->place_in_handle(f->point() + a.length() * u);
    f->place_out_handle(f->point() - b.length() * u);
}

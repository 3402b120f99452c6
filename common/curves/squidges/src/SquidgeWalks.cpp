// Lengths, distances and walks along a squidge, in world coordinates.
#include <cmath>

#include "QORClass.h"
#include "Squidge.h"

namespace {

// Watches a walk round a closed curve. Called on each return to the knot it
// started from; false when the walk should stop there.
class LapGuard {
public:
    // d is the distance still to walk. The first return only sets a mark, since the walk may have
    // begun part way along the start segment. The second return gives the length of a whole lap,
    // and fmod then drops the spare laps: with a lap of 10 and d = 37 from t = 0, d is 27, then
    // 17, and fmod leaves 7.
    bool returned(double& d) {
        if (returns_++ == 0) {
            lap_start_ = d;
            return true;
        }
        const double lap = lap_start_ - d;
        // The negated test also stops on a NaN lap. A lap that uses up no distance would otherwise
        // go round for ever.
        if (!(lap > 0.0)) return false;
        if (!reduced_) {
            d = std::fmod(d, lap);
            reduced_ = true;
            if (d == 0.0) return false;
        }
        lap_start_ = d;
        return true;
    }

private:
    int returns_ = 0;
    double lap_start_ = 0.0;
    bool reduced_ = false;
};

}  // namespace

double Squidge::segment_length(const Knot* k, double t0, double t1) const {
    if (k == nullptr || k->next() == nullptr) return 0.0;
    Vector2 v[4];
    k->segment_points(v);
    return bezier_arc_length(v[0], v[1], v[2], v[3], t0, t1);
}

double Squidge::total_length() const {
    double sum = 0.0;
    for (Knot* k = head_; k != nullptr; k = k->next()) {
        sum += segment_length(k, 0.0, 1.0);
        if (k->next() == head_) break;
    }
    return sum;
}

// Walking back from one place to another covers the same arc as walking forward with the ends
// swapped, so only the forward walk is coded. Failure is reported as -1.0, which no length can be.
double Squidge::distance_along(const CurvePosition& from_in, const CurvePosition& to_in, int direction) const {
    if (direction == 0) return -1.0;
    CurvePosition from = from_in;
    CurvePosition to = to_in;
    if (direction < 0) std::swap(from, to);
    if (from.knot == nullptr || to.knot == nullptr) return -1.0;
    // With from.t beyond to.t on one knot the walk has to go right round. On an open curve it then
    // runs off the end and is reported below.
    if (from.knot == to.knot && from.t <= to.t) return segment_length(from.knot, from.t, to.t);
    double sum = segment_length(from.knot, from.t, 1.0);
    // Once around at most: a knot of another curve is never reached.
    const int limit = knot_count();
    Knot* r = from.knot->next();
    for (int steps = 0; r != to.knot; ++steps) {
        if (r == nullptr || steps > limit) {
            program_error_stream("common/curves/squidges/src/SquidgeWalks", __LINE__) << "Invalid data passed to Squidge::distance_along\n";
            return -1.0;
        }
        sum += segment_length(r, 0.0, 1.0);
        r = r->next();
    }
    return sum + segment_length(to.knot, 0.0, to.t);
}

double Squidge::distance_between(const BaseBeadKnot* e1, const BaseBeadKnot* e2, int direction) const {
    return distance_along(position_of(e1), position_of(e2), direction);
}

CurvePosition Squidge::step_along(const CurvePosition& from, int direction, double d) const {
    if (direction == 0) return CurvePosition{nullptr, -100.0};
    if (d == 0.0 || from.knot == nullptr || !std::isfinite(d)) return from;
    if (d < 0.0) {
        // A distance against the direction walks the other way.
        d = -d;
        direction = -direction;
    }
    Vector2 v[4];
    double t = 0.0;
    // On a closed curve each lap (from one return to the start knot to the
    // next) must use up distance, and whole laps are skipped.
    LapGuard laps;
    if (direction > 0) {
        Knot* k = from.knot;
        if (k->next() == nullptr) return CurvePosition{k, 0.0};
        double t0 = from.t;
        for (;;) {
            k->segment_points(v);
            if (bezier_step_along(v[0], v[1], v[2], v[3], t0, t, d)) return CurvePosition{k, t};
            Knot* n = k->next();
            // The end of an open curve is given as t = 1 on its last segment, not as the last
            // knot.
            if (n->next() == nullptr) return CurvePosition{k, 1.0};
            k = n;
            t0 = 0.0;
            if (k == from.knot && !laps.returned(d)) return CurvePosition{k, 0.0};
        }
    }
    Knot* k = from.knot;
    // Backwards, the control points go in reversed, so parameters are mirrored: from.t = 0.25
    // starts at 0.75, and a result t is returned as 1 - t.
    double t0 = 1.0 - from.t;
    // The last knot of an open curve starts no segment, so the walk begins at the end of the one
    // before it.
    if (k->next() == nullptr) {
        k = k->prev();
        t0 = 0.0;
        if (k == nullptr) return CurvePosition{from.knot, 0.0};
    }
    Knot* start = k;
    for (;;) {
        Knot* n = k->next();
        if (bezier_step_along(n->point(), n->in_handle(), k->out_handle(), k->point(), t0, t, d))
            return CurvePosition{k, 1.0 - t};
        if (k->prev() == nullptr) return CurvePosition{k, 0.0};
        k = k->prev();
        t0 = 0.0;
        if (k == start && !laps.returned(d)) return CurvePosition{k->next(), 0.0};
    }
}

// Searches both ways at once, so on a closed curve the way with fewer knots decides and forward
// wins a tie. 1 means b lies ahead, -1 behind, 0 not found; equal places give 1. In a ring of
// five, from knot 0 to knot 3, forward sees 1 and 2, backward 4 and 3, giving -1.
int Squidge::compare_positions(const CurvePosition& a, const CurvePosition& b) const {
    if (a.knot == b.knot) return a.t > b.t ? -1 : 1;
    if (a.knot == nullptr) return 0;
    Knot* fwd = a.knot->next();
    Knot* bwd = a.knot->prev();
    const int limit = knot_count() + 1;
    for (int steps = 0; steps <= limit && (fwd != nullptr || bwd != nullptr); ++steps) {
        if (fwd != nullptr && fwd == b.knot) return 1;
        if (bwd != nullptr && bwd == b.knot) return -1;
        if (fwd != nullptr && fwd == bwd) return 0;
        fwd = fwd != nullptr ? fwd->next() : nullptr;
        bwd = bwd != nullptr ? bwd->prev() : nullptr;
    }
    return 0;
}

int Squidge::compare_elements(const BaseBeadKnot* e1, const BaseBeadKnot* e2) const {
    return compare_positions(position_of(e1), position_of(e2));
}

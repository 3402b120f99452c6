// Small fixtures of the curve tests: squidges built from points, a movable
// test transform and stderr capture.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Squidge.h"
#include "ViewTransform.h"

namespace curvetest {

// Maps local p to 2p + (10, 0); reports a change once after moved().
class ScaleShift : public ViewTransform {
public:
    Vector2 apply(const Vector2& v) const override { return Vector2(2 * v.x + 10 + shift_, 2 * v.y); }
    Vector2 unapply(const Vector2& v) const override { return Vector2((v.x - 10 - shift_) / 2, v.y / 2); }
    bool changed() override {
        const bool c = changed_;
        changed_ = false;
        return c;
    }
    void moved(double shift) {
        shift_ = shift;
        changed_ = true;
    }

private:
    double shift_ = 0.0;
    bool changed_ = false;
};

// A squidge through the given knots (point, in, out each), optionally closed.
struct KnotShape {
    Vector2 p, in, out;
};
inline Squidge* make_squidge(const std::vector<KnotShape>& knots, bool closed = false) {
    auto* s = new Squidge;
    for (const KnotShape& k : knots) s->append(s->make_knot(k.p, k.in, k.out));
    if (closed) s->set_closed();
    return s;
}

// An S-shaped open curve of three knots.
inline Squidge* wave() {
    return make_squidge({{{0, 0}, {-1, -1}, {1, 2}}, {{4, 1}, {3, 2}, {5, 0}}, {{8, 0}, {7, -2}, {9, 1}}});
}

inline Knot* nth(const Squidge& s, int i) {
    Knot* k = s.head();
    while (i-- > 0 && k != nullptr) k = k->next();
    return k;
}

inline std::vector<double> bead_ts(const Knot* k) {
    std::vector<double> t;
    if (k->beads() == nullptr) return t;
    for (Bead* b = k->beads()->head(); b != nullptr; b = b->next()) t.push_back(b->t());
    return t;
}

// World points sampled along every segment, 10 per segment plus the end.
inline std::vector<Vector2> samples(const Squidge& s, int per_segment = 10) {
    std::vector<Vector2> out;
    for (Knot* k = s.head(); k != nullptr && k->next() != nullptr; k = k->next()) {
        Vector2 v[4];
        k->segment_points(v);
        for (int i = 0; i < per_segment; ++i) out.push_back(bezier_point(v, double(i) / per_segment));
        if (k->next() == s.head()) break;
    }
    return out;
}

// Greatest distance from any sample of a to the curve b.
inline double deviation(const Squidge& a, const Squidge& b) {
    double worst = 0.0;
    for (const Vector2& p : samples(a, 25)) worst = std::max(worst, std::sqrt(b.nearest(p).distance_squared));
    return worst;
}

inline void expect_near(const Vector2& a, const Vector2& b, double eps, const std::string& what = "") {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
}

struct StderrCapture {
    StderrCapture() { testing::internal::CaptureStderr(); }
    std::string text() { return testing::internal::GetCapturedStderr(); }
};

}  // namespace curvetest

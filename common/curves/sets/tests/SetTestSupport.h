// Fixtures of the squidge-set tests: set curves built from points, a counting
// cargo, records in hand-made stored layouts.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "../../squidges/tests/CurveTestSupport.h"
#include "StreamRoundTrip.h"
#include "Cargo.h"
#include "ClassDescriptor.h"
#include "GroupList.h"
#include "QOROStream.h"
#include "SetElements.h"
#include "SetSquidge.h"
#include "SquidgeSet.h"
#include "SquidgeTable.h"

namespace settest {

using curvetest::expect_near;
using curvetest::KnotShape;
using curvetest::StderrCapture;

using roundtrip::Record;

inline SetSquidge* make_curve(const std::vector<Vector2>& points, bool closed = false) {
    auto* s = new SetSquidge;
    for (const Vector2& p : points) s->append(s->make_knot(p, p - Vector2(0.5, 0), p + Vector2(0.5, 0)));
    if (closed) s->set_closed();
    return s;
}

// A straight open curve along y = y0 from x = 0 in steps of 4.
inline SetSquidge* line(int knots, double y0 = 0.0) {
    std::vector<Vector2> pts;
    for (int i = 0; i < knots; ++i) pts.emplace_back(4.0 * i, y0);
    return make_curve(pts);
}

inline SetKnot* knot_at(const Squidge& s, int i) { return static_cast<SetKnot*>(curvetest::nth(s, i)); }

// Counts the notifications a curve gives its cargo.
class CountingCargo : public SquidgeCargo {
public:
    explicit CountingCargo(int* changes) : changes_(changes) {}
    void curve_changed() override { ++*changes_; }

private:
    int* changes_;
};

}  // namespace settest

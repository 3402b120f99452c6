/*
 * Adds an output range to the graph curve: reading, writing, blending and copying go through the
 * base class first and then handle high and low.
 */
#include "ColourGraph.h"

#include <new>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "QORIStream.h"
#include "QOROStream.h"

QOR_DEFINE_CLASS(ColourGraph, "Graph", -1)

ColourGraph::ColourGraph(QORIStream& in) : Graph(in) {
    if (in.error() != 0) return;
    in >> high_ >> low_;
    if (in.error() != 0) {
        high_ = 1.0;
        low_ = 0.0;
    }
}

ColourGraph::~ColourGraph() = default;

void ColourGraph::storer(QOROStream& out) const {
    Graph::storer(out);
    out << high_ << low_;
}

QORObject* ColourGraph::copy() const { return new (std::nothrow) ColourGraph(*this); }

double ColourGraph::value(double x) const {
    double c = Graph::value(x);
    // A range given upside down still rises. With low 1 and high 0, a curve value of 0.25 turns
    // into 0.75 and then 1 + 0.75 * -1 = 0.25.
    if (low_ > high_) c = 1.0 - c;
    const double v = low_ + c * (high_ - low_);
    if (v <= 0.0) return 0.0;
    if (v >= 1.0) return 1.0;
    return v;
}

void ColourGraph::interpolate(const Graph& other, double t) {
    Graph::interpolate(other, t);
    const auto* o = dynamic_cast<const ColourGraph*>(&other);
    const double before = high_ - low_;
    if (o != nullptr) {
        high_ = t * o->high_ + (1 - t) * high_;
        low_ = t * o->low_ + (1 - t) * low_;
    }
    // A change of sign means value() starts or stops turning the curve over, so the points are
    // turned over as well to cancel that.
    if (before * (high_ - low_) < 0) mirror_values(0.5);
}

bool ColourGraph::inq_equal(const ColourGraph& other) const {
    return inq_equal_points(other) && high_ == other.high_ && low_ == other.low_;
}

void ColourGraph::assign_to(ColourGraph& target) const {
    target.high_ = high_;
    target.low_ = low_;
    // Comes last because it notifies the target's listener, which then sees the new range.
    assign(target);
}

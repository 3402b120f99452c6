// A graph curve with an output range: the curve's 0..1 is mapped onto low..high
// (rising from the smaller to the larger whichever is which). The colour
// curves of the colour corrections.
#pragma once
#include "Graph.h"

class ColourGraph : public Graph {
    QOR_DECLARE_CLASS(ColourGraph)
public:
    ColourGraph() = default;
    ColourGraph(const ColourGraph& other) : Graph(other), high_(other.high_), low_(other.low_) {}
    ColourGraph& operator=(const ColourGraph&) = delete;
    explicit ColourGraph(QORIStream& in);
    ~ColourGraph() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override;

    double value(double x) const override;
    // The curve's interpolation, high and low alike; the values are mirrored
    // when the direction of the range turns over.
    void interpolate(const Graph& other, double t) override;
    // Equal points, high and low.
    virtual bool inq_equal(const ColourGraph& other) const;

    // The target takes high, low and the points.
    void assign_to(ColourGraph& target) const;

    double high() const { return high_; }
    double low() const { return low_; }
    void set_high(double v) { high_ = v; changed(); }
    void set_low(double v) { low_ = v; changed(); }

private:
    double high_ = 1.0;
    double low_ = 0.0;
};

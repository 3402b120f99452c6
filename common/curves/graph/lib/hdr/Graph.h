// An editable transfer curve from 0..1 to 0..1: a chain of cubic Bezier
// segments through control points ordered by x, with 8- and 16-bit lookup
// tables cached on request and dropped on change.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "GraphCP.h"
#include "QORObject.h"

class GraphListener;

class Graph : public QORObject {
    QOR_DECLARE_CLASS(Graph)
public:
    // The identity line.
    Graph();
    // The points; no listener, no tables.
    Graph(const Graph& other);
    Graph& operator=(const Graph&) = delete;
    // A curve stored with fewer than two points is reported and read as the
    // identity line; a count the stream cannot hold is a bad read.
    explicit Graph(QORIStream& in);
    ~Graph() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override;

    // The curve's y at x (not limited to 0..1).
    virtual double value(double x) const;
    // This curve becomes (1 - t) * this + t * other over the merged points.
    virtual void interpolate(const Graph& other, double t);
    // Shortens one handle to stay within the neighbours' x span and 0..1 in y.
    virtual void limit_tangent(int index, int side);
    virtual void limit_tangents();

    // Two points from (0, 0) to (1, k) with handles on the line.
    void set_straight_line(double k);
    // The target takes a copy of this curve's points.
    void assign(Graph& target) const;
    // Same count and exactly equal points and handles (flags not compared).
    bool inq_equal_points(const Graph& other) const;
    // y = f(x) becomes y = 1 - f(1 - x).
    void rotate_half_turn();
    // Every y becomes 2c - y.
    void mirror_values(double c);

    int count() const { return static_cast<int>(points_.size()); }
    GraphCP* get_cp(int index);
    const GraphCP* get_cp(int index) const;
    // Index of the point nearest (x, y) whose squared distance is below
    // 2 * tolerance, or -1; distance_squared gets that distance.
    int nearest_point(double x, double y, double tolerance, double* distance_squared = nullptr) const;
    // The same over the handles; side gets 1 (incoming) or 2 (outgoing).
    int nearest_tangent(double x, double y, double tolerance, int* side, double* distance_squared = nullptr) const;
    // Splits segment i at t; the new point, or null for a segment not in the curve.
    GraphCP* insert_cp(int segment, double t);
    // False for the end points and for a point not in the curve.
    bool remove_cp(const GraphCP* point);
    // n default points; fewer than two is reported and gives the identity line.
    void set_count(int n);

    // Built on first request after a change; valid until the next change or
    // release. Safe to request from several threads at once.
    const uint8_t* table_8bit() const;
    const uint16_t* table_16bit() const;
    void release_tables();

    // Tells the listener and marks the tables stale.
    void changed();
    void set_listener(GraphListener* listener) { listener_ = listener; }
    GraphListener* listener() const { return listener_; }

protected:
    std::vector<GraphCP>& points() { return points_; }
    const std::vector<GraphCP>& points() const { return points_; }

private:
    void make_identity();
    // Edits that send no notification still outdate the tables.
    void mark_stale();
    void drop_stale_tables() const;

    GraphListener* listener_ = nullptr;
    std::vector<GraphCP> points_;
    mutable std::mutex tables_lock_;
    mutable bool tables_stale_ = false;
    mutable std::unique_ptr<uint8_t[]> lut_8bit_;
    mutable std::unique_ptr<uint16_t[]> lut_16bit_;
};

// What a warp renderer asks of a map: for a point of the output, the point of
// the input seen there and how much the neighbourhood is stretched.
#pragma once
#include "Matrix.h"
#include "Vector.h"

class WarpMap {
public:
    WarpMap() = default;
    WarpMap(const WarpMap&) = delete;
    WarpMap& operator=(const WarpMap&) = delete;
    virtual ~WarpMap();

    // m: scene coordinates to the pixels of the image the map is used on.
    virtual void set_transform(const Matrix44& m) = 0;
    // An upper bound, in those pixels, of how far a point moves.
    virtual double max_displacement() const = 0;
    // How much finer than the output the input should be rendered (at least 1).
    virtual double oversampling() const = 0;
    // The mapped point of point, both in image pixels; the local stretch into
    // stretch when it is not null.
    virtual void map_point(Vector2& result, const Vector2& point, double* stretch) const = 0;
    // map_point for count points (x0 + k step, y): x and y of mapped point k
    // into points[2k] and points[2k + 1], and its stretch into stretches[k]
    // when stretches is not null. Maps override it to step a row at once.
    virtual void map_row(double x0, double step, double y, int count, double* points, double* stretches) const;
};

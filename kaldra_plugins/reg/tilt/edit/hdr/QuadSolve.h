// The parameters of a perspective node solved from the quadrilateral its
// reference rectangle is to show as: the homography that carries the
// rectangle's corners onto the quadrilateral, decomposed into the node's
// position, tilts, rotation, scales and shear.
#pragma once
#include <array>

#include "Rectangle.h"
#include "Matrix.h"
#include "Vector.h"

// Corner 0 at the rectangle's minimum, 1 at (max x, min y), 2 at the maximum,
// 3 at (min x, max y).
using Quad = std::array<Vector2, 4>;

struct PerspectiveParameters {
    double ew = 0, ns = 0;
    double x_angle = 0, y_angle = 0, z_angle = 0;  // radians
    double x_scale = 1, y_scale = 1;
    double shear_factor = 0;  // -tan of the shear angle
};

// The plane homography (rows and columns 0, 1 and 3 of a placement) carrying
// the reference rectangle's corners onto the quad; false when the rectangle
// has no area or the quad folds (three corners on a line).
bool solve_matrix(const QORRectangle& reference, const Quad& quad, Matrix44& out);
// The node parameters whose matrix is m (up to its scale).
PerspectiveParameters matrix_to_parameters(const Matrix44& m);
// Whether the quad's diagonals 0-2 and 1-3 cross (touching counts).
bool diagonals_cross(const Quad& quad);

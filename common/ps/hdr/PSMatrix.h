// The interpreter's affine matrix [a b c d tx ty] with its inverse and scale
// computed on demand, and its conversions to and from six-element arrays.
#pragma once
#include "PSObject.h"

struct PSMatrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    double ia = 1, ib = 0, ic = 0, id = 1, itx = 0, ity = 0;
    double scale = 1;
    unsigned flags = 3;  // bit 0 inverse valid, bit 1 scale valid
    int invertible = 1;

    void set(double a_, double b_, double c_, double d_, double tx_, double ty_);
    void translate(double x, double y);
    void scale_by(double sx, double sy);
    void rotate(double radians);
    // The product a·b: a point maps by a, then by b.
    static PSMatrix concat(const PSMatrix& a, const PSMatrix& b);
    // Computes the inverse fields; false when the matrix is singular.
    bool inverse();
    double scale_factor();
    void apply(double x, double y, double& ox, double& oy) const {
        ox = a * x + c * y + tx;
        oy = b * x + d * y + ty;
    }
    void apply_distance(double x, double y, double& ox, double& oy) const {
        ox = a * x + c * y;
        oy = b * x + d * y;
    }
    // By the inverse; false (outputs untouched) when singular.
    bool apply_inverse(double x, double y, double& ox, double& oy);
    bool apply_inverse_distance(double x, double y, double& ox, double& oy);
};

// Degrees to radians as rotation uses them.
constexpr double kPSRotateRadians = 0.017453292516666667;

// An array of six numbers.
bool ps_is_matrix_array(const PSObject& o);
PSMatrix ps_matrix_from_array(const PSObject& o);
// Stores six reals into the array (save-aware); false when the VM refuses.
bool ps_matrix_to_array(const PSMatrix& m, const PSObject& array);

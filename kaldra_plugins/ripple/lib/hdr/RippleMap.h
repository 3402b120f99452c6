// The ripple warp maps: smooth periodic waves whose displacement profiles are
// sampled once into small periodic tables, so that mapping a pixel costs one
// projection, one 2x2 product and a few table look-ups. Ripple space has one
// unit per wave period, the waves along its x axis and the centre at the origin.
#pragma once
#include <vector>

#include "Matrix.h"
#include "RippleTable.h"
#include "Vector.h"
#include "WarpMap.h"

// x (c - 1) / (x^2 + c), c = sqrt(1.25 x^2 + 2.25): odd, 0 at 0, tending to sqrt(1.25).
double ripple_shape(double x);

class RippleMap : public WarpMap {
public:
    // spacing in scene units per period, angle in degrees, centre in scene units.
    RippleMap(double spacing, double angle, double intensity, const Vector2& centre);

    // Ripple to image is m x T(centre) x S(spacing) x R(angle); when it cannot be
    // inverted, that is reported and image pixels are taken as ripple units.
    void set_transform(const Matrix44& m) override;
    double max_displacement() const override;
    double oversampling() const override { return oversampling_; }

    double spacing() const { return spacing_; }
    double angle() const { return angle_; }
    double intensity() const { return intensity_; }
    const Vector2& centre() const { return centre_; }
    const Matrix44& image_to_ripple() const { return image_to_ripple_; }
    const Matrix22& ripple_linear() const { return ripple_linear_; }

protected:
    // The point in ripple space.
    Vector2 to_ripple(const Vector2& point) const;
    // point + ripple_linear x d.
    void displace(Vector2& result, const Vector2& point, double dx, double dy) const {
        result.x = point.x + lin_[0] * dx + lin_[1] * dy;
        result.y = point.y + lin_[2] * dx + lin_[3] * dy;
    }
    // 1 / min(1, smallest stretch).
    void set_oversampling_from(double smallest_stretch);
    // The same into out[0], out[1], for the row paths.
    void displace(double* out, double x, double y, double dx, double dy) const {
        out[0] = x + lin_[0] * dx + lin_[1] * dy;
        out[1] = y + lin_[2] * dx + lin_[3] * dy;
    }
    // to_ripple into plain doubles.
    void to_ripple(double x, double y, double& rx, double& ry) const {
        rx = inv_[0] * x + inv_[1] * y + inv_[3];
        ry = inv_[4] * x + inv_[5] * y + inv_[7];
        if (affine_) return;
        const double w = inv_[12] * x + inv_[13] * y + inv_[15];
        rx /= w;
        ry /= w;
    }
    // Calls f(k, x, ripple x, ripple y) for the row's points (x0 + k step, y):
    // the map is affine along a row, so ripple space is stepped, not
    // multiplied. Plain doubles: a Vector2 costs its object bookkeeping.
    template <class F>
    void for_row(double x0, double step, double y, int count, F&& f) const {
        const double ax = inv_[0] * x0 + inv_[1] * y + inv_[3], dx = inv_[0] * step;
        const double ay = inv_[4] * x0 + inv_[5] * y + inv_[7], dy = inv_[4] * step;
        if (affine_) {
            for (int k = 0; k < count; ++k) f(k, x0 + k * step, ax + k * dx, ay + k * dy);
            return;
        }
        const double aw = inv_[12] * x0 + inv_[13] * y + inv_[15], dw = inv_[12] * step;
        for (int k = 0; k < count; ++k) {
            const double w = aw + k * dw;
            f(k, x0 + k * step, (ax + k * dx) / w, (ay + k * dy) / w);
        }
    }

    double spacing_;
    double angle_;
    double intensity_;
    Vector2 centre_;
    double oversampling_ = 1.0;
    Matrix44 image_to_ripple_;
    Matrix22 ripple_linear_;

private:
    // Plain copies of the two matrices for the per-pixel path.
    double inv_[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double lin_[4] = {1, 0, 0, 1};
    bool affine_ = true;
};

// Parallel waves: the displacement runs along ripple x and depends on x alone.
class RippleMap1D : public RippleMap {
public:
    static constexpr int kSamples = 50;

    RippleMap1D(double spacing, double angle, double intensity, const Vector2& centre);
    void map_point(Vector2& result, const Vector2& point, double* stretch) const override;
    void map_row(double x0, double step, double y, int count, double* points, double* stretches) const override;

    const RippleTable& profile() const { return profile_; }
    const RippleTable& stretch_profile() const { return stretch_profile_; }

protected:
    RippleTable profile_;
    RippleTable stretch_profile_;
    // Per segment, the cubics of the profile and of the stretch (4 + 4).
    std::vector<double> cubics_;
};

// Circular waves about the centre, shifted outward by a phase.
class RippleMapRadial : public RippleMap1D {
public:
    // phase in degrees; 360 are one period.
    RippleMapRadial(double spacing, double phase, double intensity, const Vector2& centre);
    void map_point(Vector2& result, const Vector2& point, double* stretch) const override;
    void map_row(double x0, double step, double y, int count, double* points, double* stretches) const override;
    double phase() const { return phase_; }

private:
    double phase_;
};

// Waves in two directions at right angles.
class RippleMap2D : public RippleMap {
public:
    static constexpr int kSamples = 50;

    RippleMap2D(double spacing, double angle, double intensity, const Vector2& centre);
    void map_point(Vector2& result, const Vector2& point, double* stretch) const override;
    void map_row(double x0, double step, double y, int count, double* points, double* stretches) const override;

private:
    template <bool WithStretch>
    void map_row_of(double x0, double step, double y, int count, double* points, double* stretches) const;

    RippleTable2D profile_x_;
    RippleTable2D profile_y_;
    RippleTable2D stretch_profile_;
    // Per cell of segments (y major), the bicubics of x, y and stretch,
    // each 4 x 4 coefficients of powers of the y and x fractions.
    std::vector<double> cubics_;
};

/*
 * Computes wave-shaped displacements of points for an image warp, in three layouts: straight
 * waves, rings and a two-way crossed pattern. Constructors sample the displacement and the local
 * stretch over one period into tables, then turn each table segment into a cubic. set_transform
 * supplies the matrices between image and ripple space, so it belongs before mapping. After that
 * map_point reads the tables while the ripple maps' own map_row reads the cubics, and both pass
 * the result to displace. The two routes describe the same warp, so a change to one needs the
 * matching change in the other.
 */
#include "RippleMap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "ProgramError.h"

namespace {

constexpr const char* kSource = "kaldra_plugins/ripple/lib/src/RippleMap";
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Half the step of the numerical derivatives, in periods.
constexpr double kDelta = 0.001;

// Sample k sits at k/49 of a period, so sample 49 has the same phase as sample 0 and a table
// closes on itself.
double theta(int k) { return kTwoPi * k / 49.0; }

// A phase's segment of a table of period 1 and n samples, and the fraction
// into it: periodic_taps's wrapping without its general period.
struct Segment {
    int h;
    double g;
};

inline Segment segment(double x, int n) {
    // Beyond 1e15 every double is whole: phase 0, as for anything not a number.
    double wrapped = 0.0;
    if (std::fabs(x) < 1e15) {
        double t = static_cast<double>(static_cast<int64_t>(x));
        // Truncation goes toward zero, so negative fractions need one less to become a floor. For
        // x = -0.25 and n = 50, t goes from 0 to -1, wrapped is 0.75 and u is 36.75, giving h = 36
        // and g = 0.75.
        if (t > x) t -= 1.0;
        wrapped = x - t;
    }
    const double u = wrapped * (n - 1);
    int h = static_cast<int>(u);
    const double g = u - h;
    // A wrapped phase rounded up to 1 is the period's first sample.
    if (h >= n - 1) h = 0;
    return {h, g};
}

inline double cubic(const double* c, double g) { return c[0] + g * (c[1] + g * (c[2] + g * c[3])); }

}  // namespace

WarpMap::~WarpMap() = default;

// Plain row loop over map_point. points takes x, y pairs and so needs room for 2 * count doubles;
// stretches may be null.
void WarpMap::map_row(double x0, double step, double y, int count, double* points, double* stretches) const {
    Vector2 r;
    for (int k = 0; k < count; ++k) {
        map_point(r, Vector2(x0 + k * step, y), stretches != nullptr ? stretches + k : nullptr);
        points[2 * k] = r.x;
        points[2 * k + 1] = r.y;
    }
}

// Odd in x, zero at 0 and close to sqrt(1.25) for large x. c is at least 1.5, so the denominator
// cannot reach zero. At x = 1, c is about 1.871 and the result about 0.303.
double ripple_shape(double x) {
    const double c = std::sqrt(1.25 * x * x + 2.25);
    return x * (c - 1.0) / (x * x + c);
}

RippleMap::RippleMap(double spacing, double angle, double intensity, const Vector2& centre)
    : spacing_(spacing), angle_(angle), intensity_(intensity), centre_(centre) {}

// f leads from ripple space, where one wave is one unit long, to the image; its inverse serves
// to_ripple, and its linear part scales displacements back.
void RippleMap::set_transform(const Matrix44& m) {
    Matrix33 t, s, r;
    t.set_translation(centre_);
    s.set_scale(Vector2(spacing_, spacing_));
    r.set_rotation_about(angle_ * std::numbers::pi / 180.0, Vector2(0.0, 0.0));
    const Matrix44 f = multiply(m, Matrix44(multiply(multiply(t, s), r)));
    ripple_linear_ = Matrix22(f.at(0, 0), f.at(0, 1), f.at(1, 0), f.at(1, 1));
    image_to_ripple_ = f;
    if (!image_to_ripple_.invert()) {
        program_error_stream(kSource, __LINE__) << "Failed to invert warp to image transform.\n";
        image_to_ripple_.set_identity();
    }
    for (int i = 0; i < 16; ++i) inv_[i] = image_to_ripple_.at(i / 4, i % 4);
    lin_[0] = f.at(0, 0);
    lin_[1] = f.at(0, 1);
    lin_[2] = f.at(1, 0);
    lin_[3] = f.at(1, 1);
    // With 0, 0, 1 here the divisor w is 1 for every point, so to_ripple can skip the division.
    // Element 14 is left out because it would multiply a z that points do not have.
    affine_ = inv_[12] == 0.0 && inv_[13] == 0.0 && inv_[15] == 1.0;
}

double RippleMap::max_displacement() const {
    const double a = intensity_;
    // l is the longer image length of a unit step along either ripple axis. The 3 is the peak of
    // cos + 2, which the profile does not reach together with the peak of its sine, so for
    // straight waves this is an upper estimate. With l = 60 and intensity 1 it gives about 8.7.
    const double l = std::max(std::hypot(lin_[0], lin_[2]), std::hypot(lin_[1], lin_[3]));
    return l * 3.0 * a * ripple_shape(a) / kTwoPi;
}

Vector2 RippleMap::to_ripple(const Vector2& p) const {
    const double x = inv_[0] * p.x + inv_[1] * p.y + inv_[3];
    const double y = inv_[4] * p.x + inv_[5] * p.y + inv_[7];
    if (affine_) return {x, y};
    const double w = inv_[12] * p.x + inv_[13] * p.y + inv_[15];
    // A w of zero yields infinity or NaN, which the table lookups read as phase 0.
    return {x / w, y / w};
}

// The reciprocal of the smallest stretch, never below 1: 0.25 gives 4, while 1.7 is capped to 1
// and gives 1. Zero or less gives 1000, avoiding a division by zero.
void RippleMap::set_oversampling_from(double smallest) {
    const double s = std::min(1.0, smallest);
    oversampling_ = s > 0.0 ? 1.0 / s : 1000.0;
}

RippleMap1D::RippleMap1D(double spacing, double angle, double intensity, const Vector2& centre)
    : RippleMap(spacing, angle, intensity, centre), profile_(kSamples, 1.0), stretch_profile_(kSamples, 1.0) {
    const double a = intensity_;
    for (int k = 0; k < kSamples; ++k) {
        const double th = theta(k);
        profile_.set(k, ripple_shape(a * std::sin(th)) * a * (std::cos(th) + 2.0) / kTwoPi);
    }
    double smallest = 1.0;
    for (int k = 0; k < kSamples; ++k) {
        const double x = k / 49.0;
        // Slope of x + profile(x) by central difference: the two points lie 0.002 apart, hence the
        // factor 500. profile_ must be completely filled first. Without displacement s is 1.
        double s = ((x + kDelta) + profile_.value_at(x + kDelta) - (x - kDelta) - profile_.value_at(x - kDelta)) *
                   (0.5 / kDelta);
        // The negated test catches NaN as well as a negative slope, where the warp folds back on
        // itself.
        if (!(s >= 0.0)) s = 0.001;
        stretch_profile_.set(k, s);
        // Read back from the table so that the minimum includes the rounding to float.
        smallest = std::min(smallest, static_cast<double>(stretch_profile_.sample(k)));
    }
    set_oversampling_from(smallest);
    // Eight doubles per segment: four displacement coefficients, then four for the stretch, so one
    // index finds both in map_row.
    cubics_.resize(8 * static_cast<size_t>(kSamples - 1));
    for (int h = 0; h + 1 < kSamples; ++h) {
        profile_.segment_cubic(h, &cubics_[8 * static_cast<size_t>(h)]);
        stretch_profile_.segment_cubic(h, &cubics_[8 * static_cast<size_t>(h) + 4]);
    }
}

void RippleMap1D::map_point(Vector2& result, const Vector2& point, double* stretch) const {
    const Vector2 p = to_ripple(point);
    // Both tables have the same samples and period: one set of taps serves both.
    const PeriodicTaps t = profile_.taps(p.x);
    displace(result, point, profile_.value_with(t), 0.0);
    if (stretch != nullptr) *stretch = stretch_profile_.value_with(t);
}

void RippleMap1D::map_row(double x0, double step, double y, int count, double* points, double* stretches) const {
    const double* cubics = cubics_.data();
    for_row(x0, step, y, count, [&](int k, double px, double rx, double) {
        const Segment s = segment(rx, kSamples);
        const double* c = cubics + 8 * s.h;
        const double d = cubic(c, s.g);
        displace(points + 2 * k, px, y, d, 0.0);
        if (stretches != nullptr) stretches[k] = cubic(c + 4, s.g);
    });
}

// Rings look the same from every direction, so the base gets angle 0. The phase turns from degrees
// into periods: 90 becomes 0.25.
RippleMapRadial::RippleMapRadial(double spacing, double phase, double intensity, const Vector2& centre)
    : RippleMap1D(spacing, 0.0, intensity, centre), phase_(phase * (1.0 / 360.0)) {}

void RippleMapRadial::map_point(Vector2& result, const Vector2& point, double* stretch) const {
    Vector2 n = to_ripple(point);
    const double r = n.length() + phase_;
    n.normalise();
    const PeriodicTaps t = profile_.taps(r);
    const double d = profile_.value_with(t);
    // The profile value acts along the unit vector from the centre, so points move only inwards or
    // outwards in ripple space.
    displace(result, point, d * n.x, d * n.y);
    if (stretch != nullptr) *stretch = stretch_profile_.value_with(t);
}

void RippleMapRadial::map_row(double x0, double step, double y, int count, double* points,
                              double* stretches) const {
    const double* cubics = cubics_.data();
    for (int k = 0; k < count; ++k) {
        // Each point found as map_point does: the centre itself must rest,
        // and a stepped phase may miss it by a rounding.
        const double px = x0 + k * step;
        double nx, ny;
        to_ripple(px, y, nx, ny);
        // Vector2::length and normalise, inline.
        const double len = std::sqrt(nx * nx + ny * ny);
        // Below this length the vector stays undivided and practically zero, which avoids 0/0 and
        // keeps the centre in place.
        if (len >= 1e-20) {
            nx /= len;
            ny /= len;
        }
        const Segment s = segment(len + phase_, kSamples);
        const double* c = cubics + 8 * s.h;
        const double d = cubic(c, s.g);
        displace(points + 2 * k, px, y, d * nx, d * ny);
        if (stretches != nullptr) stretches[k] = cubic(c + 4, s.g);
    }
}

RippleMap2D::RippleMap2D(double spacing, double angle, double intensity, const Vector2& centre)
    : RippleMap(spacing, angle, intensity, centre),
      profile_x_(kSamples, kSamples, 1.0, 1.0),
      profile_y_(kSamples, kSamples, 1.0, 1.0),
      stretch_profile_(kSamples, kSamples, 1.0, 1.0) {
    const double a = intensity_;
    for (int i = 0; i < kSamples; ++i) {
        const double ci = std::cos(theta(i)), si = std::sin(theta(i));
        for (int j = 0; j < kSamples; ++j) {
            const double cj = std::cos(theta(j)), sj = std::sin(theta(j));
            const double weight = a * (ci * cj + 2.0) / kTwoPi;
            // j runs along x and i along y, and set takes the column first. Both profiles share
            // the weight but swap the roles of sine and cosine.
            profile_x_.set(j, i, ripple_shape(a * ci * sj) * weight);
            profile_y_.set(j, i, ripple_shape(a * si * cj) * weight);
        }
    }
    auto warped = [this](double x, double y) {
        return Vector2(x + profile_x_.value_at(x, y), y + profile_y_.value_at(x, y));
    };
    double smallest = 1.0;
    for (int i = 0; i < kSamples; ++i) {
        for (int j = 0; j < kSamples; ++j) {
            const double x = j / 49.0, y = i / 49.0;
            // Length of the warped step along x per unit of phase; sy is the same along y, and
            // their mean is the stretch. Both profiles must be complete before this loop.
            const double sx = (warped(x + kDelta, y) - warped(x - kDelta, y)).length() * (0.5 / kDelta);
            const double sy = (warped(x, y + kDelta) - warped(x, y - kDelta)).length() * (0.5 / kDelta);
            double s = (sx + sy) / 2.0;
            if (!(s >= 0.0)) s = 0.001;
            stretch_profile_.set(j, i, s);
            smallest = std::min(smallest, static_cast<double>(static_cast<float>(s)));
        }
    }
    set_oversampling_from(smallest);
    // Each cell's bicubic in powers of the two fractions: the row cubics
    // weighted by Catmull-Rom's weights across the rows, expanded in y.
    static constexpr double kWeights[4][4] = {
        {0.0, -0.5, 1.0, -0.5}, {1.0, 0.0, -2.5, 1.5}, {0.0, 0.5, 2.0, -1.5}, {0.0, 0.0, -0.5, 0.5}};
    constexpr int kSegments = kSamples - 1;
    const RippleTable2D* tables[3] = {&profile_x_, &profile_y_, &stretch_profile_};
    cubics_.assign(48 * static_cast<size_t>(kSegments * kSegments), 0.0);
    for (int hy = 0; hy < kSegments; ++hy) {
        // The middle of the segment is used so that rounding cannot select a neighbouring row.
        const PeriodicTaps ty = profile_x_.taps((hy + 0.5) / kSegments);
        for (int hx = 0; hx < kSegments; ++hx) {
            double* cell = &cubics_[48 * static_cast<size_t>(hy * kSegments + hx)];
            for (int t = 0; t < 3; ++t) {
                for (int i = 0; i < 4; ++i) {
                    double row[4];
                    tables[t]->row(ty.i[i]).segment_cubic(hx, row);
                    // Stored by power of x, then of y: a row's four cubics in x
                    // are then evaluated side by side.
                    for (int a = 0; a < 4; ++a) {
                        // Each of the four rows adds its x cubic times its weight's coefficient of
                        // y^a. The sum starts from the zeros set by assign. Table t takes 16
                        // doubles, so a cell takes 48.
                        for (int b = 0; b < 4; ++b) cell[16 * t + 4 * b + a] += kWeights[i][a] * row[b];
                    }
                }
            }
        }
    }
}

void RippleMap2D::map_point(Vector2& result, const Vector2& point, double* stretch) const {
    const Vector2 p = to_ripple(point);
    // The three tables share their layout, so the taps are found once.
    const PeriodicTaps tx = profile_x_.row_taps(p.x);
    const PeriodicTaps ty = profile_x_.taps(p.y);
    displace(result, point, profile_x_.value_with(tx, ty), profile_y_.value_with(tx, ty));
    if (stretch != nullptr) *stretch = stretch_profile_.value_with(tx, ty);
}

template <bool WithStretch>
void RippleMap2D::map_row_of(double x0, double step, double y, int count, double* points,
                             double* stretches) const {
    constexpr int kSegments = kSamples - 1;
    // Without stretches the third bicubic, and its third of each cell, is never read.
    constexpr int kTables = WithStretch ? 3 : 2;
    const double* cubics = cubics_.data();
    for_row(x0, step, y, count, [&](int k, double px, double rx, double ry) {
        const Segment sx = segment(rx, kSamples), sy = segment(ry, kSamples);
        // Must match the constructor's layout: cells run along x first, and c then advances 16
        // doubles per table.
        const double* c = cubics + 48 * (sy.h * kSegments + sx.h);
        double v[3];
        for (int t = 0; t < kTables; ++t, c += 16) {
            // cubic (the coefficients of y^a, sx.g) for each a, in the same order.
            double q[4];
            for (int a = 0; a < 4; ++a) q[a] = c[a] + sx.g * (c[4 + a] + sx.g * (c[8 + a] + sx.g * c[12 + a]));
            v[t] = cubic(q, sy.g);
        }
        displace(points + 2 * k, px, y, v[0], v[1]);
        if constexpr (WithStretch) stretches[k] = v[2];
    });
}

void RippleMap2D::map_row(double x0, double step, double y, int count, double* points, double* stretches) const {
    // Choosing once per row keeps the null test out of the pixel loop.
    if (stretches != nullptr) {
        map_row_of<true>(x0, step, y, count, points, stretches);
    } else {
        map_row_of<false>(x0, step, y, count, points, nullptr);
    }
}

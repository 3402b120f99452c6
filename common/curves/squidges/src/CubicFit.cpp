/*
 * Fits a cubic by alternating two steps: with the parameters fixed, solve for the two handle
 * lengths along the given tangents; with the curve fixed, move each inner parameter towards the
 * nearest point on the curve. The parameter array u is shared by both steps and updated in place,
 * so the caller gets the refined values back.
 */
#include "CubicFit.h"

#include <cmath>

#include "BezierGeometry.h"

void chord_length_parameterise(const Vector2* d, double* u, int n) {
    u[0] = 0.0;
    for (int i = 1; i <= n; ++i) u[i] = u[i - 1] + (d[i] - d[i - 1]).length();
    // The total in u[n] is divided last, so it serves as divisor throughout and must not be zero.
    // Chords of 3 and 1 give 0, 0.75, 1.
    for (int i = 1; i <= n; ++i) u[i] = u[i] / u[n];
}

void fit_tangent_lengths(double& alpha1, double& alpha2, const Vector2* d, const double* u, const Vector2* bez,
                         Vector2 tan1, Vector2 tan2, int n) {
    alpha1 = alpha2 = 1.2;
    double c11 = 0, c12 = 0, c22 = 0;
    Vector2 x1, x2;
    for (int i = 1; i <= n - 1; ++i) {
        const double t = u[i];
        const double s = 1.0 - t;
        // This is the curve with each inner control point placed on its end point; the handles
        // have to account for the remainder r. Only bez[0] and bez[3] are read.
        const Vector2 q = (s * s * (1.0 + 2.0 * t)) * bez[0] + (t * t * (3.0 - 2.0 * t)) * bez[3];
        const Vector2 r = d[i] - q;
        c11 += s * s * s * s * t * t;
        c12 += s * s * s * t * t * t;
        c22 += s * s * t * t * t * t;
        x1 += (t * s * s) * r;
        x2 += (t * t * s) * r;
    }
    const double C11 = 3.0 * (tan1.x * tan1.x + tan1.y * tan1.y) * c11;
    const double C12 = 3.0 * dot(tan1, tan2) * c12;
    const double C22 = 3.0 * (tan2.x * tan2.x + tan2.y * tan2.y) * c22;
    const double X1 = dot(tan1, x1);
    const double X2 = dot(tan2, x2);
    const double det = C11 * C22 - C12 * C12;
    // A nearly singular system, such as n = 1 with no inner points, keeps the default lengths of
    // 1.2.
    if (det < 1e-6) return;
    alpha1 = (X1 * C22 - X2 * C12) / det;
    alpha2 = (C11 * X2 - C12 * X1) / det;
    // The floor stops a handle from collapsing or pointing backwards along its tangent.
    if (alpha1 < 0.2) alpha1 = 0.2;
    if (alpha2 < 0.2) alpha2 = 0.2;
}

double fit_reparameterise(const Vector2* d, double* u, const Vector2* bez, int n, double& error) {
    error = 0.0;
    double sum = 0.0;
    for (int i = 1; i <= n - 1; ++i) {
        const double t = u[i];
        const Vector2 q = bezier_point(bez, t);
        const Vector2 q1 = 3.0 * bezier_derivative_third(bez[0], bez[1], bez[2], bez[3], t);
        const Vector2 q2 = 6.0 * ((bez[0] - 2.0 * bez[1] + bez[2]) + t * (-bez[0] + 3.0 * bez[1] - 3.0 * bez[2] + bez[3]));
        const Vector2 e = q - d[i];
        error += e.length_squared();
        // A Newton step towards a zero of e·q1, where the distance to the point is stationary.
        const double step = dot(e, q1) / (q1.length_squared() + dot(e, q2));
        const double t2 = t - step;
        sum += std::fabs(step);
        // A step is taken only if it brings the curve closer and stays strictly inside (0, 1);
        // refused steps still count in the sum.
        if ((bezier_point(bez, t2) - d[i]).length_squared() < e.length_squared() && 0.0 < t2 && t2 < 1.0) u[i] = t2;
    }
    return sum;
}

double fit_cubic(Vector2* bez, const Vector2* d, double* u, Vector2 tangent1, Vector2 tangent2, int n,
                 bool parameterise, int max_iterations, double tolerance) {
    bez[0] = d[0];
    bez[3] = d[n];
    if (parameterise) chord_length_parameterise(d, u, n);
    double error = 0.0;
    int pass = 0;
    do {
        double a1 = 0, a2 = 0;
        fit_tangent_lengths(a1, a2, d, u, bez, tangent1, tangent2, n);
        bez[1] = bez[0] + a1 * tangent1;
        // The second tangent points from the end back into the curve, hence the plus sign.
        bez[2] = bez[3] + a2 * tangent2;
        const double sum = fit_reparameterise(d, u, bez, n, error);
        ++pass;
        // Stops once corrections average no more than tolerance: with n = 10 and 0.01, at a sum of
        // 0.1.
        if (!(sum > n * tolerance)) break;  // a not-a-number sum ends it too
    } while (pass < max_iterations);
    return error;
}

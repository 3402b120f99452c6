// Least-squares fitting of one cubic Bezier segment to a run of points with
// given end points and end tangents, alternating with Newton-Raphson
// correction of the points' parameters. Points are d[0..n] (n the last index).
#pragma once
#include "Vector.h"

void chord_length_parameterise(const Vector2* d, double* u, int n);
void fit_tangent_lengths(double& alpha1, double& alpha2, const Vector2* d, const double* u, const Vector2* bez,
                         Vector2 tangent1, Vector2 tangent2, int n);
// The sum of the parameter corrections; error gets the sum of squared distances
// at the parameters before the pass.
double fit_reparameterise(const Vector2* d, double* u, const Vector2* bez, int n, double& error);
// Fills bez[0..3]; the error of the last pass.
double fit_cubic(Vector2* bez, const Vector2* d, double* u, Vector2 tangent1, Vector2 tangent2, int n,
                 bool parameterise, int max_iterations, double tolerance);

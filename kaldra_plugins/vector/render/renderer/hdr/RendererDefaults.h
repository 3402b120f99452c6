// Renderer-wide defaults (flattening tolerance, default stroke width, the
// paint-cache stamp) and the cubic Bezier flatness test and split that fills
// and strokes flatten their curves with.
#pragma once
#include "Vector.h"

double flatness_tolerance();
void set_flatness_tolerance(double t);
constexpr double kDefaultStrokeWidth = 2.0;
constexpr int kPaintCacheStamp = 1;

// True, with the chord length, when p1 and p2 lie within the tolerance of the chord p0-p3.
bool bezier_is_flat(const Vector2 p[4], double tolerance, double* length);
// Split half way along the control polygon by de Casteljau's construction.
void split_bezier(const Vector2 p[4], Vector2 first[4], Vector2 second[4]);

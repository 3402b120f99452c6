/*
 * Keeps one process-wide flatness tolerance, 1.0 until set, and gives the shared flatness test and
 * curve split plain Vector2 entry points.
 */
#include "RendererDefaults.h"

#include <atomic>
#include <cmath>

namespace {
// Relaxed access is enough for a lone number that orders no other data.
std::atomic<double> g_flatness{1.0};
}  // namespace

double flatness_tolerance() { return g_flatness.load(std::memory_order_relaxed); }
void set_flatness_tolerance(double t) { g_flatness.store(t, std::memory_order_relaxed); }

bool bezier_is_flat(const Vector2 p[4], double tolerance, double* length) {
    return bezier_is_flat_of(p, tolerance, length);
}

void split_bezier(const Vector2 p[4], Vector2 first[4], Vector2 second[4]) { split_bezier_of(p, first, second); }

#include "RendererDefaults.h"

#include <atomic>
#include <cmath>

namespace {
std::atomic<double> g_flatness{1.0};
double cross(const Vector2& a, const Vector2& b) { return a.x * b.y - a.y * b.x; }
Vector2 lerp(const Vector2& a, const Vector2& b, double t) { return Vector2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t); }
}  // namespace

double flatness_tolerance() { return g_flatness.load(std::memory_order_relaxed); }
void set_flatness_tolerance(double t) { g_flatness.store(t, std::memory_order_relaxed); }

bool bezier_is_flat(const Vector2 p[4], double tolerance, double* length) {
    const Vector2 chord(p[3].x - p[0].x, p[3].y - p[0].y);
    const double l = std::sqrt(chord.x * chord.x + chord.y * chord.y);
    const double d1 = std::fabs(cross(chord, Vector2(p[1].x - p[0].x, p[1].y - p[0].y)));
    const double d2 = std::fabs(cross(chord, Vector2(p[3].x - p[2].x, p[3].y - p[2].y)));
    if (std::fmax(d1, d2) > l * tolerance) return false;
    if (length) *length = l;
    return true;
}

void split_bezier(const Vector2 p[4], Vector2 first[4], Vector2 second[4]) {
    const double l0 = p[0].distance_to(p[1]), l1 = p[1].distance_to(p[2]), l2 = p[2].distance_to(p[3]);
    const double total = l0 + l1 + l2;
    // A curve of coincident points splits in the middle.
    const double t = total > 1e-12 ? (l0 + 0.5 * l1) / total : 0.5;
    const Vector2 a = lerp(p[0], p[1], t), b = lerp(p[1], p[2], t), c = lerp(p[2], p[3], t);
    const Vector2 d = lerp(a, b, t), e = lerp(b, c, t), m = lerp(d, e, t);
    first[0] = p[0]; first[1] = a; first[2] = d; first[3] = m;
    second[0] = m; second[1] = e; second[2] = c; second[3] = p[3];
}

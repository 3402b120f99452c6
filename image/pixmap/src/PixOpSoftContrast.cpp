/*
 * Fills 8-bit and 16-bit lookup tables with a contrast curve: a cosine ease at the dark end, a
 * straight middle and a mirrored ease at the bright end. Both depths share one template, with M as
 * the top sample value. Shares that sum to more than 1 give the identity table.
 */
#include "PixOpSoftContrast.h"

#include <cmath>
#include <new>
#include <numbers>

namespace {

template <class T, int M>
void build_curve(T* table, double a, double b) {
    if (!(a > 0.0)) a = 0.0;  // also for NaN
    if (!(b > 0.0)) b = 0.0;
    if (a + b > 1.0) {
        for (int i = 0; i <= M; ++i) table[i] = static_cast<T>(i);
        return;
    }
    constexpr double half_pi = std::numbers::pi / 2;
    const int L = static_cast<int>(a * M);
    const int R = static_cast<int>(b * M);
    // Each eased part rises only 2/pi as far as a straight one, so s is raised until the three
    // parts add up to M.
    const double s = M / (M - (L + R) * (1.0 - 2.0 / std::numbers::pi));
    const double cL = s * L / half_pi;
    const double cR = s * R / half_pi;
    auto entry = [](double v) -> T {
        if (!(v > 0.0)) return 0;
        return static_cast<T>(v < M ? static_cast<int>(v + 0.5) : M);
    };
    table[0] = 0;
    table[M] = static_cast<T>(M);
    double v = 0.0;
    for (int i = 1; i < L; ++i) {
        v = cL * (1.0 - std::cos(i * half_pi / L));
        table[i] = entry(v);
    }
    // Without an ease, the straight part stops short of the fixed end entries.
    const int last = R == 0 ? M - 1 : M - R;
    for (int j = L == 0 ? 1 : L; j <= last; ++j) {
        v += s;
        table[j] = entry(v);
    }
    for (int k = 1; k < R; ++k) table[M - k] = entry(M - cR * (1.0 - std::cos(k * half_pi / R)));
}

}  // namespace

PixOp* PixOpSoftContrast::copy() const { return new (std::nothrow) PixOpSoftContrast(lower_, upper_); }

void PixOpSoftContrast::build_table8(uint8_t* table) { build_curve<uint8_t, 255>(table, lower_, upper_); }

void PixOpSoftContrast::build_table16(uint16_t* table) { build_curve<uint16_t, 65535>(table, lower_, upper_); }

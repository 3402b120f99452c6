// The instruction sets the image library's vector loops may use: one check of
// the processor for the whole library. KALDRA_NO_SIMD=1 in the environment
// keeps every operation on its plain loops, so they can be run and compared.
#pragma once

enum class SimdLevel { NONE = 0, SSE2 = 1, AVX2 = 2 };

// What the loops use now: the processor's level, NONE when KALDRA_NO_SIMD is
// set to anything but "" or "0", or the level last forced.
SimdLevel simd_level();
// What the processor has.
SimdLevel simd_machine_level();
// For tests: use at most this level (never more than the processor has).
// Answers the level used before. Not to be called while operations run.
SimdLevel simd_force_level(SimdLevel level);

// Forces a level for its lifetime (tests comparing the loops).
class ScopedSimdLevel {
public:
    explicit ScopedSimdLevel(SimdLevel level) : before_(simd_force_level(level)) {}
    ~ScopedSimdLevel() { simd_force_level(before_); }
    ScopedSimdLevel(const ScopedSimdLevel&) = delete;
    ScopedSimdLevel& operator=(const ScopedSimdLevel&) = delete;

private:
    SimdLevel before_;
};

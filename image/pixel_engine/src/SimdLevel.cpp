/*
 * Keeps one process-wide SIMD level, seeded on first use from the processor or the environment,
 * then read by simd_level and swapped by simd_force_level.
 */
#include "SimdLevel.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

SimdLevel level_at_start() {
    const char* off = std::getenv("KALDRA_NO_SIMD");
    // Unset, empty and exactly "0" keep the machine's level; "1" or even "00" gives NONE.
    if (off != nullptr && *off != '\0' && std::strcmp(off, "0") != 0) return SimdLevel::NONE;
    return simd_machine_level();
}

// Read on every row, so a relaxed load.
std::atomic<int>& current() {
    static std::atomic<int> level{static_cast<int>(level_at_start())};
    return level;
}

}  // namespace

SimdLevel simd_machine_level() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const SimdLevel machine = [] {
        __builtin_cpu_init();  // may run before the run-time's own start-up
        return __builtin_cpu_supports("avx2") ? SimdLevel::AVX2 : SimdLevel::SSE2;
    }();
    return machine;
#else
    return SimdLevel::NONE;
#endif
}

SimdLevel simd_level() { return static_cast<SimdLevel>(current().load(std::memory_order_relaxed)); }

// Returns the level it replaced, so a caller can restore it. The cap relies on the enum's numeric
// order: AVX2 asked of an SSE2 machine stores SSE2.
SimdLevel simd_force_level(SimdLevel level) {
    const int capped = static_cast<int>(level) < static_cast<int>(simd_machine_level())
                           ? static_cast<int>(level)
                           : static_cast<int>(simd_machine_level());
    return static_cast<SimdLevel>(current().exchange(capped, std::memory_order_relaxed));
}

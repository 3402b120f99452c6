#include "SampleMemory.h"

#include <sys/mman.h>

#include <new>

namespace {
constexpr std::size_t kHugePage = 2u << 20;
}  // namespace

std::unique_ptr<std::uint8_t[]> new_sample_buffer(std::size_t n) {
    std::unique_ptr<std::uint8_t[]> b(new (std::nothrow) std::uint8_t[n]);
    if (b != nullptr && n >= 2 * kHugePage) {
        // The whole huge pages inside the buffer; advice only, so its failure is harmless.
        const auto start = reinterpret_cast<std::uintptr_t>(b.get());
        const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
        const std::uintptr_t last = (start + n) & ~(kHugePage - 1);
        if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
    return b;
}

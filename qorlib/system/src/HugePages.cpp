/*
 * Asks the kernel to use huge pages for the whole 2 MiB blocks inside a buffer.
 */
#include "HugePages.h"

#include <sys/mman.h>

#include <cstdint>

void advise_huge_pages(void* data, std::size_t bytes) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    if (data == nullptr) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // A buffer from 1 MiB to 7 MiB is advised only from 2 to 6 MiB.
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

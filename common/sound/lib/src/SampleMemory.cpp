/*
 * Allocates uninitialised sample buffers, null on failure, and advises huge pages for them.
 */
#include "SampleMemory.h"

#include "HugePages.h"

#include <new>

std::unique_ptr<std::uint8_t[]> new_sample_buffer(std::size_t n) {
    std::unique_ptr<std::uint8_t[]> b(new (std::nothrow) std::uint8_t[n]);
    if (b != nullptr) advise_huge_pages(b.get(), n);
    return b;
}

// Asks the kernel to back the whole huge pages inside a large buffer with huge
// pages before it is first written: a buffer of tens of megabytes otherwise
// costs thousands of page faults. Only advice; nothing changes when declined.
#pragma once
#include <cstddef>

void advise_huge_pages(void* data, std::size_t bytes);

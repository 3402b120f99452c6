// Large sample buffers: allocated without clearing, with the kernel asked to
// back them with huge pages, so that filling a buffer of minutes of sound
// does not stop at every 4 KiB page.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

// n bytes (freed with delete[]); null when they cannot be had.
std::unique_ptr<std::uint8_t[]> new_sample_buffer(std::size_t n);

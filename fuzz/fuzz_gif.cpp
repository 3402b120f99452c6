// Arbitrary bytes read as a GIF file, header only and whole: no crash, no read
// outside a buffer, no huge allocation, and a read that reports no error has
// every pixel of its pixmap.
#include "GifReader.h"
#include "fuzz_file_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz_input::read_both_ways<GifReader>(data, size);
}

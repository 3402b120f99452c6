// TIFF files from outside, read header only and whole through the TIFF reader:
// every read ends with pixels or an error code, within the pixmap's buffer and
// with every row it describes in place.
#include "TiffReader.h"
#include "fuzz_file_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz_input::read_both_ways<TiffReader>(data, size);
}

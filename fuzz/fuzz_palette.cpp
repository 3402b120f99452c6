// Arbitrary bytes read as an object stream holding a PalPalette.
#include "fuzz_palette_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz_palette_stream(data, size, PalPalette::descriptor());
}

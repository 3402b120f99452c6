// Arbitrary bytes read as an object stream holding a PalTemplate.
#include "fuzz_palette_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz_palette_stream(data, size, PalTemplate::descriptor());
}

// Reads arbitrary bytes as an AVI movie with our reader: RIFF and AVIX lists,
// stream headers and formats, movi chunks and indexes. Every chunk it reports
// must lie inside the bytes.
#include <cstddef>
#include <cstdint>

#include "AVIMovieReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (4u << 20)) return 0;
    AVIMovieInfo info;
    read_avi_movie(data, size, info);
    for (const auto& c : info.frames)
        if (c.offset > size || c.size > size - c.offset) __builtin_trap();
    for (const auto& c : info.sound)
        if (c.offset > size || c.size > size - c.offset) __builtin_trap();
    return 0;
}

// Decodes arbitrary bytes as a compressed stream body. The first byte picks the
// stream version (resetting table or not) and the read pattern; the output is
// bounded, so damaged bodies must end in an error code, never a crash or hang.
#include <cstddef>
#include <cstdint>

#include "ByteReader.h"
#include "LZWSource.h"

// Enough for every path of the decoder, small enough to keep runs quick.
constexpr long long kLimit = 256 << 10;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    const int version = (data[0] & 1) ? 161 : 57;
    const int piece = 1 + (data[0] >> 1) * 37;  // 1 to 4700 bytes a read
    ByteReader compressed(data + 1, static_cast<int>(size - 1));
    LZWSource lzw(compressed, version);
    lzw.set_output_limit(kLimit);
    static char buffer[5000];
    while (lzw.error() == 0) {
        if (piece == 1) {
            char c;
            lzw.get(c);
        } else if (lzw.read(buffer, piece) == 0 && lzw.error() == 0) {
            __builtin_trap();  // no progress without an error would hang a reader
        }
    }
    if (lzw.delivered() > kLimit) __builtin_trap();
    return 0;
}

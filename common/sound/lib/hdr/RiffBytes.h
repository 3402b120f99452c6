// Little-endian field access and four-character codes of RIFF files (WAV and
// AVI), shared by their readers and writers.
#pragma once
#include <cstdint>
#include <cstring>

namespace riff {

// Bytes 34 12 (hex) give 0x1234; p needs no alignment.
inline std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t get32(const std::uint8_t* p) {
    // Each byte is widened to unsigned first: a top byte of 0x80 or more shifted by 24 would
    // overflow int.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t get64(const std::uint8_t* p) {
    // Shifting a 32-bit value by 32 is undefined, hence the cast before the shift.
    return static_cast<std::uint64_t>(get32(p)) | (static_cast<std::uint64_t>(get32(p + 4)) << 32);
}
// Bits of v above the low 16 are dropped.
inline void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v & 0xffff);
    put16(p + 2, v >> 16);
}
inline void put64(std::uint8_t* p, std::uint64_t v) {
    put32(p, static_cast<std::uint32_t>(v));
    put32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
// Exactly four bytes count, so a code's padding space, as in "fmt ", must be given.
inline bool is_code(const std::uint8_t* p, const char* code) { return std::memcmp(p, code, 4) == 0; }

}  // namespace riff

// Test helpers: WAV file bytes of a given shape, built by hand so that the
// reader's tests can also damage them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace soundtest {

inline void put16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>((v >> 8) & 0xff);
}
inline void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}

struct WavShape {
    unsigned tag = 1;
    unsigned channels = 2;
    std::uint32_t rate = 22050;
    unsigned bits = 16;
    std::string data;
    // Other values than the ones that follow from the fields above, when set.
    std::uint32_t byte_rate = 0;
    unsigned block = 0;
    // The extensible form (tag 0xfffe) when set: the coding its sub-format
    // names, its valid bits and its channel mask.
    unsigned sub_format = 0;
    unsigned valid_bits = 0;
    std::uint32_t mask = 0;
};

// The 16-byte record of PCM; 18 bytes (extra size 0) for other tags; 40 for
// the extensible form.
inline std::string fmt_chunk(const WavShape& w) {
    const unsigned block = w.block != 0 ? w.block : w.channels * (w.bits / 8);
    std::string body;
    put16(body, w.sub_format != 0 ? 0xfffe : w.tag);
    put16(body, w.channels);
    put32(body, w.rate);
    put32(body, w.byte_rate != 0 ? w.byte_rate : w.rate * block);
    put16(body, block);
    put16(body, w.bits);
    if (w.sub_format != 0) {
        put16(body, 22);
        put16(body, w.valid_bits);
        put32(body, w.mask);
        put32(body, w.sub_format);  // the tag-based GUID {0000xxxx-0000-0010-8000-00aa00389b71}
        body += std::string("\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 12);
    } else if (w.tag != 1) {
        put16(body, 0);
    }
    std::string c = "fmt ";
    put32(c, static_cast<std::uint32_t>(body.size()));
    return c + body;
}

inline std::string chunk(const char* id, const std::string& body) {
    std::string c = id;
    put32(c, static_cast<std::uint32_t>(body.size()));
    c += body;
    if (body.size() % 2) c += '\0';
    return c;
}

// "RIFF" form of type "WAVE" holding the chunks as given.
inline std::string riff(const std::string& chunks) {
    std::string s = "RIFF";
    put32(s, static_cast<std::uint32_t>(4 + chunks.size()));
    return s + "WAVE" + chunks;
}

inline std::string wav(const WavShape& w) { return riff(fmt_chunk(w) + chunk("data", w.data)); }

// One sample of 8 (unsigned), 16, 24 or 32 bits, little-endian.
inline void put_sample(std::string& s, int bits, std::int64_t value) {
    for (int b = 0; b < bits / 8; ++b) s += static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * b)) & 0xff);
}

// n sample frames of one value in every channel: signed, or 8-bit unsigned.
inline std::string dc(int frames, int channels, int bits, std::int64_t value) {
    std::string s;
    for (int i = 0; i < frames * channels; ++i) put_sample(s, bits, value);
    return s;
}

}  // namespace soundtest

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
};

inline std::string fmt_chunk(const WavShape& w) {
    std::string c = "fmt ";
    put32(c, 16);
    put16(c, w.tag);
    put16(c, w.channels);
    put32(c, w.rate);
    put32(c, w.rate * w.channels * (w.bits / 8));
    put16(c, w.channels * (w.bits / 8));
    put16(c, w.bits);
    return c;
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

// n sample frames of one value in every channel: 16-bit signed or 8-bit unsigned.
inline std::string dc(int frames, int channels, int bits, int value) {
    std::string s;
    for (int i = 0; i < frames * channels; ++i) {
        if (bits == 8)
            s += static_cast<char>(value);
        else
            put16(s, static_cast<unsigned>(value) & 0xffff);
    }
    return s;
}

}  // namespace soundtest

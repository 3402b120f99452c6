// Test-only LZW compressor mirroring the decoder of the compressed stream
// bodies: a dummy first code 10, codes packed from the lowest bit, the width
// growing when the decoder's next code reaches a power of two, and, when
// reset_when_full, a fresh table once the decoder holds 65535 entries.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct LzwEncoded {
    std::string bytes;
    // Input positions at which the code that filled the table ended.
    std::vector<size_t> reset_ends;
    int codes = 0;
};

inline LzwEncoded lzw_test_encode(const std::string& data, bool reset_when_full) {
    LzwEncoded out;
    std::uint64_t acc = 0;
    int acc_bits = 0;
    auto put_bits = [&](int code, int width) {
        acc |= static_cast<std::uint64_t>(code) << acc_bits;
        acc_bits += width;
        while (acc_bits >= 8) {
            out.bytes += static_cast<char>(acc & 0xFF);
            acc >>= 8;
            acc_bits -= 8;
        }
        ++out.codes;
    };

    // The decoder's state, which decides the width of every code.
    int dec_next = 256;
    int dec_width = 9;
    bool plain_next = true;  // the next code is read as a plain 9-bit character
    auto decoder_grows = [&] { return dec_next < 65535 || (dec_next == 65535 && !reset_when_full); };

    std::unordered_map<std::uint32_t, int> table;  // (prefix << 8 | char) -> code
    auto emit = [&](int code) -> bool {            // true when the table starts again
        if (plain_next) {
            put_bits(code, 9);
            plain_next = false;
            return false;
        }
        put_bits(code, dec_width);
        if (decoder_grows()) {
            ++dec_next;
            if (dec_next >= (1 << dec_width) && dec_width < 16) ++dec_width;
        }
        if (reset_when_full && dec_next == 65535) {
            dec_next = 256;
            dec_width = 9;
            plain_next = true;
            table.clear();
            return true;
        }
        return false;
    };

    int w = 10;  // the dummy first character
    for (size_t i = 0; i < data.size(); ++i) {
        const auto k = static_cast<unsigned char>(data[i]);
        const std::uint32_t key = static_cast<std::uint32_t>(w) << 8 | k;
        if (auto it = table.find(key); it != table.end()) {
            w = it->second;
            continue;
        }
        if (emit(w))
            out.reset_ends.push_back(i);
        else if (decoder_grows())
            table.emplace(key, dec_next);  // the number the decoder gives it on the next code
        w = k;
    }
    if (emit(w)) out.reset_ends.push_back(data.size());
    if (acc_bits > 0) out.bytes += static_cast<char>(acc & 0xFF);
    return out;
}

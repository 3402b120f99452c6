/*
 * Packs a level name into bytes ended by one NUL and unpacks it again. The reader accepts a block
 * only if that NUL is its last byte and the text before it is valid UTF-8; otherwise it returns
 * nothing.
 */
#include "LevelDropPayload.h"

namespace {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(const unsigned char* s, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        // Only the second byte's range varies with the lead byte: after 0xE0 it starts at 0xA0, so
        // E0 80 80 is refused as overlong.
        unsigned lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) len = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        // Subtracting cannot wrap, since i < n here.
        if (n - i < len) return false;
        if (s[i + 1] < lo || s[i + 1] > hi) return false;
        for (std::size_t k = 2; k < len; ++k)
            if (s[i + k] < 0x80 || s[i + k] > 0xBF) return false;
        i += len;
    }
    return true;
}

}  // namespace

std::optional<std::string> level_drop_name(const unsigned char* bytes, std::size_t size) {
    if (bytes == nullptr || size == 0 || size > kLevelDropMaxBytes) return std::nullopt;
    // The text ends at its one NUL, the last byte.
    std::size_t end = 0;
    while (end < size && bytes[end] != 0) ++end;
    if (end + 1 != size || !valid_utf8(bytes, end)) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(bytes), end);
}

std::vector<unsigned char> level_drop_payload(const std::string& name) {
    std::vector<unsigned char> out(name.begin(), name.end());
    out.push_back(0);
    return out;
}

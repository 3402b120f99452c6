// The payload of a level dragged onto the exposure sheet: the level's name as
// NUL-ended UTF-8 text under the format "QOR Level Inspector".
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kLevelDropFormat = "QOR Level Inspector";
// The largest payload read, the NUL included.
inline constexpr std::size_t kLevelDropMaxBytes = 4096;

// The name the payload carries; none when it is longer than the limit, has
// no NUL, has bytes after its NUL or is not valid UTF-8.
std::optional<std::string> level_drop_name(const unsigned char* bytes, std::size_t size);
inline std::optional<std::string> level_drop_name(const std::vector<unsigned char>& bytes) {
    return level_drop_name(bytes.data(), bytes.size());
}
// The payload that names the level.
std::vector<unsigned char> level_drop_payload(const std::string& name);

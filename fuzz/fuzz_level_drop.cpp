// Reads arbitrary bytes as the payload of a level dropped on the exposure
// sheet. A name is taken only from at most 4 KiB of valid UTF-8 ended by one
// NUL, and makes the same payload again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "LevelDropPayload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto name = level_drop_name(data, size);
    if (!name) return 0;
    if (size > kLevelDropMaxBytes || name->size() + 1 != size || name->find('\0') != std::string::npos) __builtin_trap();
    const std::vector<unsigned char> again = level_drop_payload(*name);
    if (again != std::vector<unsigned char>(data, data + size)) __builtin_trap();
    return 0;
}

// Reads arbitrary bytes as a pencil-test file: the magic word, a level count
// that may be anything, records cut short and tokens of any length. Whatever
// is read must hold no more records than the text could hold, colours within
// 0 to 255 and names without blanks.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "PencilTestFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto file = read_pencil_test(bytes);
    if (!file) return 0;
    if (size < 8 || file->levels.size() > (size - 8) / 2 + 1) __builtin_trap();
    for (const PencilTestLevel& l : file->levels) {
        if (l.name.empty() || l.name.find_first_of(" \t\r\n\v\f") != std::string::npos) __builtin_trap();
        for (int c : {l.red, l.green, l.blue})
            if (c < 0 || c > 255) __builtin_trap();
    }
    if (file->sound && file->sound->file.empty()) __builtin_trap();
    return 0;
}

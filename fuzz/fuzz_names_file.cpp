// Reads arbitrary text as a drawing-name file: the header's three numbers,
// row and column counts of any size, rows cut short and tokens of any length.
// No row may be longer than the column count, only the last may be short, and
// the rows together hold no more tokens than the text could.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "PencilTestFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = read_names_file(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!file) return 0;
    std::size_t tokens = 0;
    for (std::size_t r = 0; r < file->rows.size(); ++r) {
        const auto& row = file->rows[r];
        if (row.size() > static_cast<std::size_t>(file->columns)) __builtin_trap();
        if (r + 1 < file->rows.size() && row.size() != static_cast<std::size_t>(file->columns)) __builtin_trap();
        for (const auto& t : row)
            if (t.empty() || t.find_first_of(" \t\r\n\v\f") != std::string::npos) __builtin_trap();
        tokens += row.size();
    }
    if (tokens > size / 2 + 1) __builtin_trap();
    return 0;
}

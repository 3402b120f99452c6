// Reads arbitrary bytes as a "color_stylists" list (long words, NUL bytes, no
// final newline) through the file rule, as the program does. Whatever the
// bytes, reading finishes, and every word the list holds is granted while a
// word grown by one letter is not, unless the list also holds that.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ColourStylists.h"

namespace {
std::string g_folder;

void remove_folder() {
    std::remove((g_folder + "/color_stylists").c_str());
    ::rmdir(g_folder.c_str());
}

const std::string& folder() {
    static const bool made = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kaldra-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return false;
        g_folder = pattern;
        std::atexit(remove_folder);
        return true;
    }();
    (void)made;
    return g_folder;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16) || folder().empty()) return 0;
    const std::string path = folder() + "/color_stylists";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // The first and the last word of the list.
    std::size_t a = 0;
    while (a < size && blank(text[a])) ++a;
    std::size_t b = a;
    while (b < size && !blank(text[b])) ++b;
    std::size_t e = size;
    while (e > 0 && blank(text[e - 1])) --e;
    std::size_t s = e;
    while (s > 0 && !blank(text[s - 1])) --s;
    for (std::string_view word : {text.substr(a, b - a), text.substr(s, e - s)}) {
        if (word.empty()) continue;
        if (!file_grants_stylist(path, word)) __builtin_trap();
        const std::string longer = std::string(word) + "q";
        if (file_grants_stylist(path, longer) != stylist_list_holds(text, longer)) __builtin_trap();
    }
    (void)file_grants_stylist(path, "");
    (void)file_grants_stylist(path, std::string(300, 'x'));
    return 0;
}

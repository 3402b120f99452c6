// Reads arbitrary bytes as a "color_stylists" list (long words, NUL bytes, no
// final newline) through the file rule, as the program does. Whatever the
// bytes, reading finishes, and every word the list holds is granted while a
// word grown by one letter is not, unless the list also holds that.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ColourStylists.h"

namespace {
// The input as one in-memory file reached by its /proc path; empty when it cannot be made.
std::string put_in_file(const std::uint8_t* data, std::size_t size) {
    static const int fd = ::memfd_create("color_stylists", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, 0) != 0) return {};
    if (size > 0 && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return {};
    return "/proc/self/fd/" + std::to_string(fd);
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    const std::string path = put_in_file(data, size);
    if (path.empty()) return 0;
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

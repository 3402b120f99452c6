#include "DrawingNameOrder.h"

namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Case-blind for ASCII letters only, so that the order never follows the locale.
int upper(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'a' && u <= 'z' ? u - ('a' - 'A') : u;
}

// The digit run starting at i, without its leading zeros; i moves past the run.
std::string_view digit_run(std::string_view s, std::size_t& i) {
    while (i < s.size() && s[i] == '0') ++i;
    const std::size_t start = i;
    while (i < s.size() && is_digit(s[i])) ++i;
    return s.substr(start, i - start);
}

// Two runs without leading zeros: the longer is larger, else the first differing digit.
int compare_runs(std::string_view x, std::string_view y) {
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    const int c = x.compare(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
}  // namespace

int compare_drawing_names(std::string_view a, std::string_view b) {
    if (a.empty()) return b.empty() ? 0 : -1;
    std::size_t i = 0, j = 0;
    while (j < b.size()) {
        if (is_digit(a[i])) {
            if (!is_digit(b[j])) return 1;
            const std::string_view x = digit_run(a, i);
            const std::string_view y = digit_run(b, j);
            if (const int c = compare_runs(x, y)) return c;
        } else {
            if (is_digit(b[j])) return -1;
            const int ca = upper(a[i]), cb = upper(b[j]);
            if (ca != cb) return ca < cb ? -1 : 1;
            ++i;
            ++j;
        }
        if (i >= a.size()) break;
    }
    if (i < a.size()) return 1;
    return j >= b.size() ? 0 : -1;
}

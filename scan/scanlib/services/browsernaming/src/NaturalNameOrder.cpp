#include "NaturalNameOrder.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The digit run starting at i, without its leading zeros; i moves past the run.
std::string_view digit_run(std::string_view s, size_t& i) {
    while (i < s.size() && s[i] == '0') ++i;
    size_t start = i;
    while (i < s.size() && is_digit(s[i])) ++i;
    return s.substr(start, i - start);
}

// Compares two runs without leading zeros by value: the longer is larger,
// runs of one length compare digit by digit.
int compare_runs(std::string_view x, std::string_view y) {
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    int c = x.compare(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

int compare_names(std::string_view a, std::string_view b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        bool da = is_digit(a[i]);
        bool db = is_digit(b[j]);
        if (da != db) return da ? 1 : -1;
        if (da) {
            int c = compare_runs(digit_run(a, i), digit_run(b, j));
            if (c != 0) return c;
            continue;
        }
        unsigned char ca = static_cast<unsigned char>(upper(a[i]));
        unsigned char cb = static_cast<unsigned char>(upper(b[j]));
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    return j < b.size() ? -1 : 0;
}

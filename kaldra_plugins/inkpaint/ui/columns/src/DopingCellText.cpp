/*
 * Turns cell text into drawing names, peggings and numbers to order by. The functions share no
 * state, and input they cannot use gives false, an empty optional or a default order.
 */
#include "DopingCellText.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "MeasureUnits.h"
#include "QORString.h"

namespace {

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

bool is_drawing_name(std::string_view name) {
    if (name.empty() || !is_digit(name.front())) return false;
    // The loop stops before the last character, the one place where a letter may stand: "12" and
    // "12a" pass, "1b2" and "12A" do not.
    for (std::size_t i = 1; i + 1 < name.size(); ++i)
        if (!is_digit(name[i])) return false;
    const char last = name.back();
    return is_digit(last) || (last >= 'a' && last <= 'z');
}

std::string typed_drawing_name(std::string_view text, bool prefix_first) {
    std::string s(trim_blanks(text));
    for (char& c : s)
        if (c == '-' || c == '=') c = ' ';
    std::string_view t = trim_blanks(s);
    // Blanks are the typed ones: spaces and tabs alike.
    auto blank_at = [&](bool last) {
        std::size_t found = std::string_view::npos;
        for (std::size_t i = 0; i < t.size(); ++i)
            if (is_blank(t[i])) {
                found = i;
                if (!last) break;
            }
        return found;
    };
    // With the prefix first the name follows the last blank, so "AB-12a" becomes "AB 12a" and
    // gives "12a"; otherwise it ends at the first blank, so "12a AB" gives "12a". Text without a
    // blank is kept whole.
    if (prefix_first) {
        const std::size_t at = blank_at(true);
        if (at != std::string_view::npos) t.remove_prefix(at + 1);
    } else {
        const std::size_t at = blank_at(false);
        if (at != std::string_view::npos) t = t.substr(0, at);
    }
    return std::string(trim_blanks(t));
}

std::optional<double> typed_pegging(std::string_view text, bool numeric, const MeasureUnits* units) {
    std::string s(trim_blanks(text));
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    // A single letter counts from A as 0, so "c" gives 2.0, even when numbers are accepted.
    if (s.size() == 1 && s[0] >= 'A' && s[0] <= 'Z') return static_cast<double>(s[0] - 'A');
    if (!numeric || units == nullptr) return std::nullopt;
    double value = 0.0;
    if (!units->parse_x(QORString(s.c_str()), value, false) || !std::isfinite(value)) return std::nullopt;
    // Cell labels show the pegging times 480 as a measure, so a parsed 960 gives 2.0.
    return value / 480.0;
}

DrawingNameOrder drawing_name_order(std::string_view name) {
    DrawingNameOrder out;
    std::size_t i = 0;
    while (i < name.size() && is_blank(name[i])) ++i;
    std::size_t start = i;
    if (i < name.size() && name[i] == '+') start = ++i;  // from_chars takes no plus
    int n = 0;
    const char* first = name.data() + start;
    const auto [end, error] = std::from_chars(first, name.data() + name.size(), n);
    // Text without a leading number, or with one too large for int, keeps the default order.
    if (error != std::errc() || end == first) return out;
    out.number = n;
    out.key = n;
    std::string_view rest = name.substr(static_cast<std::size_t>(end - name.data()));
    while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
    double weight = 1.0 / 256.0;
    for (char c : rest) {
        if (is_blank(c)) break;
        const int code = static_cast<unsigned char>(c);
        // The first letter adds its place in the alphabet over 256, and each later character
        // weighs a sixteenth of the one before: "12b" gets the key 12 + 2/256 = 12.0078125. Codes
        // below 96 add nothing.
        out.key += (code >= 96 ? code - 96 : 0) * weight;
        weight /= 16.0;
    }
    return out;
}

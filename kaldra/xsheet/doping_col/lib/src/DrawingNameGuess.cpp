/*
 * Guesses names for new drawings from the names beside them, by stepping a leading number or the
 * last letter. split_drawing_name cuts a name such as 012b into the digits 012, the rest b, the
 * leading zeros 0 and the value 12, and the other functions build on those parts. Where a
 * NameIsFree test is passed, make_free has the last word and lengthens the guess until the test
 * accepts it. Nothing is kept between calls.
 */
#include "DrawingNameGuess.h"

#include <charconv>
#include <string>

namespace {

// Digit runs beyond this read as it: names that long are no real drawings,
// and the steps below stay far from overflow.
constexpr long long kNumberBound = 1000000000000000000LL;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string decimal(long long v) {
    char buffer[32];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

QORString text(const std::string& s) { return QORString(s.c_str()); }

// An empty is_free accepts the name as it is; otherwise 5 becomes 5a, then 5aa, until the test
// says yes.
QORString make_free(QORString name, const NameIsFree& is_free) {
    // Bounded: a column has finitely many keys, so some "a" run is free.
    while (is_free && !is_free(name)) name += "a";
    return name;
}

// The letter part with its last character raised by one.
std::string incremented(const QORString& letters) {
    std::string s = letters.c_str();
    if (!s.empty()) s.back() = static_cast<char>(s.back() + 1);
    return s;
}

bool ends_in_z(const QORString& letters) {
    const std::string s = letters.c_str();
    return !s.empty() && s.back() == 'z';
}

// P's digits with the letter part moved on: "a" appended after a "z".
QORString next_by_letter(const DrawingNameParts& p) {
    // 5z gives 5za, while 5b gives 5c. Callers check has_letters first, since without letters this
    // would return the digits unchanged.
    if (ends_in_z(p.letters)) return text(std::string(p.digits.c_str()) + p.letters.c_str() + "a");
    return text(std::string(p.digits.c_str()) + incremented(p.letters));
}

}  // namespace

DrawingNameParts split_drawing_name(const QORString& name) {
    DrawingNameParts parts;
    const char* s = name.c_str();
    const char* end = s;
    while (is_digit(*end)) ++end;
    parts.digits = QORString(s, static_cast<int>(end - s));
    parts.has_letters = *end != '\0';
    parts.letters = QORString(end);
    const char* z = s;
    while (z < end && *z == '0') ++z;
    parts.leading_zeros = QORString(s, static_cast<int>(z - s));
    long long n = 0;
    // The end > s test keeps a name without digits at 0; from_chars would report an error for it
    // and the number would become the bound.
    if (end > s && std::from_chars(s, end, n).ec != std::errc()) n = kNumberBound;
    parts.number = n > kNumberBound ? kNumberBound : n;
    return parts;
}

QORString name_between(const QORString& p_name, const QORString& n_name, const NameIsFree& is_free) {
    const DrawingNameParts p = split_drawing_name(p_name);
    const DrawingNameParts n = split_drawing_name(n_name);
    const long long d = n.number - p.number;
    QORString result;
    // There is a gap in the numbers: 3 and 7 give 4. The letters of p are dropped, so 3b and 7
    // give 4 too.
    if (d >= 2) {
        result = text(std::string(p.leading_zeros.c_str()) + decimal(p.number + 1));
    } else if (d == 1 || (d == 0 && p.has_letters && p.letters.length() > n.digits.length())) {
        result = p.has_letters ? next_by_letter(p) : text(std::string(p.digits.c_str()) + "a");
    } else if (d == 0) {
        result = text(std::string(p_name.c_str()) + "a");
    } else {
        // The numbers run backwards here: for 5b followed by 3 it tries 5b, then 5c and on to 5z,
        // and after that make_free takes over.
        const std::string letters = p.letters.c_str();
        char c = letters.empty() ? 'a' : letters.back();
        result = text(std::string(p.digits.c_str()) + c);
        while (is_free && !is_free(result) && c < 'z') {
            ++c;
            result = text(std::string(p.digits.c_str()) + c);
        }
    }
    return make_free(result, is_free);
}

QORString name_after(const QORString& p_name) {
    const DrawingNameParts p = split_drawing_name(p_name);
    if (!p.has_letters) return text(std::string(p.leading_zeros.c_str()) + decimal(p.number + 1));
    return next_by_letter(p);
}

// Repeats the last step: 10 then 12 gives 14. A step of zero or less is not repeated, so 12 then
// 10 gives 10a.
QORString name_after_two(const QORString& p_name, const QORString& pp_name, const NameIsFree& is_free) {
    const DrawingNameParts p = split_drawing_name(p_name);
    const DrawingNameParts q = split_drawing_name(pp_name);
    QORString result;
    if (p.has_letters)
        result = next_by_letter(p);
    else if (p.number - q.number <= 0)
        result = text(std::string(p_name.c_str()) + "a");
    else
        result = text(std::string(p.leading_zeros.c_str()) + decimal(p.number + (p.number - q.number)));
    return make_free(result, is_free);
}

QORString name_before(const QORString& n_name, const NameIsFree& is_free) {
    const DrawingNameParts n = split_drawing_name(n_name);
    if (n.number <= 0) return QORString();
    // The whole name, zeros included, is what must be free.
    return make_free(text(std::string(n.leading_zeros.c_str()) + decimal(n.number - 1)), is_free);
}

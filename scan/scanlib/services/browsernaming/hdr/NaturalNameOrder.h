// The natural order of drawing names, shared by every list that sorts drawings
// by name: digit runs compare by value (9 before 10, 7 equal to 007), other
// characters compare without regard to ASCII case, and where a digit meets a
// non-digit the digit sorts later (x before 1x, a before a1).
#pragma once
#include <algorithm>
#include <string_view>

#include "QORString.h"

// Negative when a sorts before b, 0 when they are equivalent, positive when a
// sorts after b. Digit runs of any length compare without overflow. Independent
// of the process locale. A null text counts as "".
int compare_names(std::string_view a, std::string_view b);
inline int compare_names(const char* a, const char* b) {
    return compare_names(std::string_view(a ? a : ""), std::string_view(b ? b : ""));
}
inline int compare_names(const QORString& a, const QORString& b) { return compare_names(a.c_str(), b.c_str()); }

// A strict weak order over names, for ordered containers and sorts.
struct NaturalNameLess {
    bool operator()(std::string_view a, std::string_view b) const { return compare_names(a, b) < 0; }
    bool operator()(const char* a, const char* b) const { return compare_names(a, b) < 0; }
    bool operator()(const QORString& a, const QORString& b) const { return compare_names(a, b) < 0; }
};

// Sorts [first, last) by the name that key gives each element; elements whose
// names are equivalent keep their order.
template <class It, class Key>
void stable_sort_by_name(It first, It last, Key key) {
    std::stable_sort(first, last, [&key](const auto& x, const auto& y) { return compare_names(key(x), key(y)) < 0; });
}

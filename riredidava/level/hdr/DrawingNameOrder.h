// The order in which a level lists its drawings by name: runs of digits compare
// as numbers (a2 before a10, 7 equal to 007), letters without regard to case,
// and a digit after any other character.
#pragma once
#include <string_view>

#include "QORString.h"

// Negative, 0 or positive as a sorts before, with or after b. Digit runs of any
// length compare by value without being converted to a machine number.
int compare_drawing_names(std::string_view a, std::string_view b);
inline int compare_drawing_names(const QORString& a, const QORString& b) {
    return compare_drawing_names(std::string_view(a.c_str()), std::string_view(b.c_str()));
}

// The texts typed into drawing cells and the names re-timing reads: which
// typed names are drawing names, the name a typed text gives once the level's
// prefix is stripped, the pegging a typed text gives, and the order of names
// by number and letters. No fixed buffers: any length of text is read whole.
#pragma once
#include <optional>
#include <string>
#include <string_view>

class MeasureUnits;

// One or more characters: decimal digits, the last one a digit or a lower-case
// letter ("12", "12b"; not "12B", "1a2", "a12").
bool is_drawing_name(std::string_view name);

// A typed cell text made a drawing name: trimmed, "-" and "=" turned blanks,
// trimmed again; then, with the prefix placed first, the part after the last
// blank, else the part before the first blank (the whole text without one).
std::string typed_drawing_name(std::string_view text, bool prefix_first);

// A typed pegging: one letter ("a".."z" or "A".."Z") gives its distance from
// "A"; otherwise, when numeric text is allowed, a horizontal measure in the
// units gives it divided by 480. Nothing for any other text.
std::optional<double> typed_pegging(std::string_view text, bool numeric, const MeasureUnits* units);

// Where a name sorts when keys are re-timed: the leading decimal number (as
// "%d" reads it: blanks and a sign first; -1 without one or when it does not
// fit an int) and the letters of the word after it, the first worth 1/256,
// each further one 16 times less; a letter counts its code minus 96 (0 below 96).
struct DrawingNameOrder {
    int number = -1;
    double key = -1.0;
};
DrawingNameOrder drawing_name_order(std::string_view name);

std::string_view trim_blanks(std::string_view text);

// The PostScript program that sets one line of text for a text level, with
// numbers in the C form whatever the process locale, and the checks on what
// the user typed before it becomes program text.
#pragma once
#include <string>
#include <string_view>

struct TextLevelRequest {
    std::string text;
    std::string font;
    double red = 0, green = 0, blue = 0;
    double size = 48;
    double x = 0, y = 0;
    int mode = 0;  // 0 centred on x, 1 starting at x, 2 ending at x
};

// A name that can follow "/" in a program: printable, no white space or delimiters.
bool is_postscript_name(std::string_view name);
// The text inside "(...)": each "(", ")" and "\" preceded by "\".
std::string escape_postscript_string(std::string_view text);
// Sizes below 0 become 1 and above 10000 become 10000.
double limit_text_size(double size);
// "%f" of the C library, in the C form.
std::string c_fixed(double v);
// The program; the caller has checked the font name.
std::string text_level_program(const TextLevelRequest& r);

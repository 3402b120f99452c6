/*
 * Writes a small PostScript program that shows one string, with helpers that check names, escape
 * strings, bound sizes and print numbers. text_level_program puts the font first because
 * stringwidth measures with the current font, then the position, the colour and the show.
 */
#include "TextProgram.h"

#include <charconv>
#include <cmath>

bool is_postscript_name(std::string_view name) {
    if (name.empty() || name.size() > 127) return false;
    for (unsigned char c : name) {
        if (c <= 0x20 || c >= 0x7F) return false;
        switch (c) {
        case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}': case '/': case '%':
            return false;
        default:
            break;
        }
    }
    return true;
}

std::string escape_postscript_string(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

double limit_text_size(double size) {
    if (size < 0) return 1;
    if (size > 10000) return 10000;
    return size;
}

std::string c_fixed(double v) {
    if (!std::isfinite(v)) v = 0;
    // The largest double has 309 digits before the point; with sign, point and 6 decimals that
    // makes 317 characters.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    return std::string(buf, r.ec == std::errc() ? r.ptr : buf);
}

std::string text_level_program(const TextLevelRequest& r) {
    const std::string s = escape_postscript_string(r.text);
    std::string p = "/" + r.font + " findfont " + c_fixed(r.size) + " scalefont setfont\n";
    // Takes the negated width from the stack: for x 100 and a width of 30, mode 2 starts at 70 and
    // mode 0 at 85.
    const std::string at = c_fixed(r.x) + " add " + c_fixed(r.y) + " moveto\n";
    switch (r.mode) {
    case 1:
        p += c_fixed(r.x) + " " + c_fixed(r.y) + " moveto\n";
        break;
    case 2:
        p += "(" + s + ") stringwidth pop neg " + at;
        break;
    case 0:
        p += "(" + s + ") stringwidth pop 2 div neg " + at;
        break;
    default:
        break;
    }
    p += c_fixed(r.red) + " " + c_fixed(r.green) + " " + c_fixed(r.blue) + " setrgbcolor\n";
    p += "(" + s + ") show\n";
    return p;
}

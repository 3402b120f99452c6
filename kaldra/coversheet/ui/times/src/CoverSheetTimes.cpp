/*
 * Converts between typed time text and whole frame counts. The unit picks the notation: 1 is
 * seconds, 2 is feet and frames, and other values mean plain frames. Parsing cuts the text to
 * kCoverTimeTextLength, takes null as empty and clamps its result to int; formatting goes the
 * other way. In seconds, a rate of zero or less is replaced by 24 in both directions.
 */
#include "CoverSheetTimes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kDefaultFramesPerSecond = 24;

int usable_rate(int frames_per_second) { return frames_per_second > 0 ? frames_per_second : kDefaultFramesPerSecond; }

// Whole numbers beyond int are clamped, so that reading never overflows.
int clamp_to_int(double v) {
    // NaN is unequal to itself and would pass both range tests below into an undefined cast.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}

// sscanf's %d on a long run of digits is undefined: read with strtol and clamp.
bool read_int(const char*& p, long& out) {
    while (*p == ' ' || *p == '\t') ++p;
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (end == p) return false;
    out = v;
    p = end;
    return true;
}

}  // namespace

int parse_cover_time(const char* text, int unit, int frames_per_second) {
    const std::string cut = std::string(text != nullptr ? text : "").substr(0, kCoverTimeTextLength);
    const char* s = cut.c_str();
    // The added half turns truncation into rounding for times from zero up: "1.53" at 24 gives
    // 36.72, then 37.22, so 37.
    if (unit == 1) return clamp_to_int(std::atof(s) * usable_rate(frames_per_second) + 0.5);
    if (unit == 2) {
        // Feet then frames, split by an apostrophe or by blanks.
        const char* p = s;
        long feet = 0, rest = 0;
        if (read_int(p, feet)) {
            if (*p == '\'') ++p;
            if (read_int(p, rest))
                return clamp_to_int(static_cast<double>(rest > 0 ? rest : 0) + kCoverFramesPerFoot * static_cast<double>(feet));
        }
        float x = 0.0f;
        // Reached when no second number follows: "2.5" stops at the point after 2, so the text is
        // read again as fractional feet.
        if (std::sscanf(s, "%f", &x) == 1) return clamp_to_int(std::round(static_cast<double>(x) * kCoverFramesPerFoot));
        return 0;
    }
    const char* p = s;
    long v = 0;
    return read_int(p, v) ? clamp_to_int(static_cast<double>(v)) : 0;
}

QORString format_cover_time(int frames, int unit, int frames_per_second) {
    char buffer[64];
    if (unit == 1) {
        std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(frames) / usable_rate(frames_per_second));
    } else if (unit == 2) {
        std::snprintf(buffer, sizeof buffer, "%d' %d", frames / kCoverFramesPerFoot, frames % kCoverFramesPerFoot);
    } else {
        std::snprintf(buffer, sizeof buffer, "%i", frames);
    }
    return QORString(buffer);
}

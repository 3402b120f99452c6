/*
 * Converts lengths and positions between internal units and the units shown to the user, and
 * writes and reads them as text. A table gives each type a scale; from it and the aspect,
 * recompute_scales derives the x and y scales that the conversions use, so it must run after
 * either input changes. The x, y and distance methods only choose a scale and an offset for the
 * shared routines. Formatting goes through from_internal, while parse repeats the steps of
 * to_internal and adds the compass letter's sign.
 */
#include "MeasureUnits.h"

#include <charconv>
#include <cmath>
#include <string>

#include "QORMessage.h"

namespace {

struct UnitType {
    const char* key;
    double scale;  // internal units per displayed unit (x; y too except for fields)
    int decimals;
};

// Indexed directly by type number, so the order of the rows matters. A negative scale turns the
// sign around: 90 displayed degrees are -90 internally.
const UnitType kTypes[] = {
        {"units/UNKNOWN", 1.0, 4},
        {"units/FIELDS", 30.0, 1},
        {"units/INCHES", 60.0, 1},
        {"units/HUNDREDTHS", 0.6, 1},
        {"units/CMS", 60.0 * 0.39370078740157477, 1},
        {"units/MMS", 60.0 * 0.03937007874015748, 1},
        {"units/INTERNAL", 1.0, 4},
        {"units/PIXEL", 1.0, 1},
        {"units/WARNERS", 0.6, 1},
        {"units/PERCENTAGE", 0.01, 3},
        {"units/DEGREES", -1.0, 2},
        {"units/RADIANS", -57.29577951289617, 2},
        {"units/JAPANESE", 60.0 * 0.05905511811023622, 1},
};

// A type outside 1 to 12 gets the first entry, so it still converts, at a scale of 1.0.
const UnitType& unit_type(int type) { return type >= 1 && type <= 12 ? kTypes[type] : kTypes[0]; }

// Positions in the Japanese field standard count from 90.
constexpr double kJapaneseOffset = 90.0;

bool is_c_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// One number as "%lf" reads it, in the "C" form: blanks, a sign, the number.
bool read_number(const std::string& text, double& value) {
    size_t i = 0;
    while (i < text.size() && is_c_space(text[i])) ++i;
    // The sign is taken here because from_chars does not accept a leading plus.
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // from_chars would accept a minus of its own, so without this check "+-5" would be read as a
    // number.
    if (i >= text.size() || text[i] == '+' || text[i] == '-') return false;
    double v = 0;
    // Text after the number is ignored: "12abc" gives 12. from_chars also reads "inf" and "nan",
    // which the finite check below turns away. On failure value keeps what it had.
    const auto r = std::from_chars(text.data() + i, text.data() + text.size(), v, std::chars_format::general);
    if (r.ec != std::errc() || !std::isfinite(v)) return false;
    value = negative ? -v : v;
    return true;
}

}  // namespace

MeasureUnits::MeasureUnits() { recompute_scales(); }

MeasureUnits::MeasureUnits(int type, double aspect) : type_(type), aspect_(aspect) { recompute_scales(); }

MeasureUnits& MeasureUnits::instance() {
    static MeasureUnits units;
    return units;
}

// Fields are the one type with a different y scale: an x scale of 30 and an aspect of 1.5 give 20
// for y.
void MeasureUnits::recompute_scales() {
    x_scale_ = unit_type(type_).scale;
    y_scale_ = type_ == kFields ? x_scale_ / aspect_ : x_scale_;
}

// The scales are renewed before the listener is called, so it can convert with the new units at
// once.
void MeasureUnits::changed() {
    recompute_scales();
    if (listener != nullptr) listener->units_changed();
}

void MeasureUnits::set_type(int type) {
    type_ = type;
    changed();
}

void MeasureUnits::set_aspect(double aspect) {
    aspect_ = aspect;
    changed();
}

// The offset comes off while the value is still in displayed units, before scaling. At 30 internal
// units per field, a position of 3 becomes 90, but a size of 3 becomes 180.
double MeasureUnits::to_internal(double v, bool position, double scale, bool offset) const {
    if (position && offset) {
        if (type_ == kFieldStandard) v -= origin_;
        if (type_ == kJapaneseFields) v -= kJapaneseOffset;
    }
    v *= scale;
    if (type_ == kFields && !position) v *= 2.0;  // a field size counts double
    return v;
}

double MeasureUnits::to_internal_x(double displayed, bool position) const {
    return to_internal(displayed, position, x_scale_, true);
}

double MeasureUnits::to_internal_y(double displayed, bool position) const {
    return to_internal(displayed, position, y_scale_, true);
}

double MeasureUnits::from_internal(double v, bool position, double scale, bool offset) const {
    // Field positions carry their sign as the compass letter.
    if (type_ == kFields && position && v < 0) v = -v;
    // Undoes to_internal in reverse order, so the offset is added back last, in displayed units. A
    // field size of 180 gives 180 / 30 * 0.5 = 3.
    v /= scale;
    if (type_ == kFields && !position) v *= 0.5;
    if (position && offset) {
        if (type_ == kFieldStandard) v += origin_;
        if (type_ == kJapaneseFields) v += kJapaneseOffset;
    }
    return v;
}

double MeasureUnits::from_internal_x(double internal, bool position) const {
    return from_internal(internal, position, x_scale_, true);
}

double MeasureUnits::from_internal_y(double internal, bool position) const {
    return from_internal(internal, position, y_scale_, true);
}

// The distance forms leave out the origin and the Japanese offset, since a difference between two
// positions does not depend on where counting starts.
double MeasureUnits::distance_x_from_internal(double internal, bool position) const {
    return from_internal(internal, position, x_scale_, false);
}

double MeasureUnits::distance_y_from_internal(double internal, bool position) const {
    return from_internal(internal, position, y_scale_, false);
}

// Always uses the x scale, and halves fields just as from_internal does for a value that is not a
// position.
double MeasureUnits::size_from_internal(double internal) const {
    return (type_ == kFields ? internal * 0.5 : internal) / x_scale_;
}

namespace {

// "%<width>.<decimals>f" in the "C" form.
std::string fixed(double v, int width, int decimals) {
    // These limits keep the result within the buffer: the largest double has 309 digits before the
    // point, and a sign, the point and 60 decimals still fit in 512.
    if (decimals < 0) decimals = 0;
    if (decimals > 60) decimals = 60;
    char buffer[512];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
    std::string s = r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string();
    if (width > 200) width = 200;
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
    return s;
}

}  // namespace

// The letter comes from the sign of the internal value, because from_internal has dropped it: with
// one decimal, -60 on the x axis at 30 per field becomes "2.0W". Zero gets "E" or "N". The width
// covers the number alone, so the letter adds one character.
QORString MeasureUnits::format(double internal, bool position, bool vertical, bool offset) const {
    const double shown = from_internal(internal, position, vertical ? y_scale_ : x_scale_, offset);
    std::string s = fixed(shown, width, decimals);
    if (type_ == kFields && position) s += internal >= 0 ? (vertical ? "N" : "E") : (vertical ? "S" : "W");
    return QORString(s.c_str());
}

QORString MeasureUnits::format_x(double internal, bool position) const { return format(internal, position, false, true); }

QORString MeasureUnits::format_y(double internal, bool position) const { return format(internal, position, true, true); }

QORString MeasureUnits::format_x_distance(double internal, bool position) const {
    return format(internal, position, false, false);
}

QORString MeasureUnits::format_y_distance(double internal, bool position) const {
    return format(internal, position, true, false);
}

// Sizes are shown without a sign, whatever the scale or the input would give.
QORString MeasureUnits::format_size(double internal) const {
    return QORString(fixed(std::fabs(size_from_internal(internal)), width, decimals).c_str());
}

// Reads what format writes, given the same flags: "2.0W" for a field position becomes 2 * -1 * 30
// = -60. When no number can be read it returns false and leaves out unchanged.
bool MeasureUnits::parse(const QORString& text, double& out, bool position, bool vertical, bool offset) const {
    std::string s = text.c_str();
    double sign = 1.0;
    if (type_ == kFields && !s.empty() && position) {
        // The last compass letter gives the sign; it may be an exponent's "e".
        const char plus = vertical ? 'N' : 'E';
        const char minus = vertical ? 'S' : 'W';
        for (size_t i = s.size(); i-- > 0;) {
            const char c = s[i];
            if (c == plus || c == plus + ('a' - 'A') || c == minus || c == minus + ('a' - 'A')) {
                sign = (c == minus || c == minus + ('a' - 'A')) ? -1.0 : 1.0;
                // Blanked rather than erased, so a letter in front of the number becomes a leading
                // blank that read_number skips.
                s[i] = ' ';
                break;
            }
        }
    }
    double v = 0;
    if (!read_number(s, v)) return false;
    if (position && offset) {
        if (type_ == kFieldStandard) v -= origin_;
        if (type_ == kJapaneseFields) v -= kJapaneseOffset;
    }
    v = v * sign * (vertical ? y_scale_ : x_scale_);
    if (type_ == kFields && !position) v *= 2.0;
    out = v;
    return true;
}

bool MeasureUnits::parse_x(const QORString& text, double& out, bool position) const {
    return parse(text, out, position, false, true);
}

bool MeasureUnits::parse_y(const QORString& text, double& out, bool position) const {
    return parse(text, out, position, true, true);
}

bool MeasureUnits::parse_x_distance(const QORString& text, double& out, bool position) const {
    return parse(text, out, position, false, false);
}

bool MeasureUnits::parse_y_distance(const QORString& text, double& out, bool position) const {
    return parse(text, out, position, true, false);
}

QORString measure_unit_name(int type) { return QORMessage(unit_type(type).key).text; }

// The pointer leads into one shared string that the next call overwrites, so a caller who needs
// the name longer must copy it.
const char* measure_unit_name_text(int type) {
    static QORString name;
    name = measure_unit_name(type);
    return name.c_str();
}

int measure_unit_decimals(int type) { return unit_type(type).decimals; }

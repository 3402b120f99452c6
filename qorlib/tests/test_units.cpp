/*
 * Checks how lengths are converted between text, display units and internal units, and which name
 * and precision each unit type has. A typical test builds a MeasureUnits of one type with the
 * shared aspect, sends a number through a parse, format or convert call and compares the outcome.
 * Positions and sizes are tested apart, because a position may carry a compass letter or an offset
 * while a size has neither. The helper parsed() turns a refused text into a marker value, so one
 * comparison covers both acceptance and number.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "MeasureUnits.h"

namespace {

constexpr double kAspect = MeasureUnits::kDefaultAspect;

class CountingListener : public MeasureUnitsListener {
public:
    void units_changed() override { ++calls; }
    int calls = 0;
};

// The number of a parse, or a marker when the text was refused.
double parsed(const MeasureUnits& u, const char* text, bool position, bool vertical = false) {
    // The marker is also the start value. No number expected from a good parse equals it, so a
    // refused text can't pass for a result.
    double out = -12345.0;
    const bool ok = vertical ? u.parse_y(text, out, position) : u.parse_x(text, out, position);
    return ok ? out : -12345.0;
}

}  // namespace

// Type 1 is the one row whose scales differ: 30 across, but 30 / 1.3756, about 21.81, vertically.
// In the other rows the aspect has no effect.
TEST(MeasureUnits, DefaultsAndScalesPerType) {
    MeasureUnits defaults;
    EXPECT_EQ(defaults.type(), MeasureUnits::kInternal);
    EXPECT_DOUBLE_EQ(defaults.aspect(), 1.375594294770206);
    EXPECT_EQ(defaults.width, 10);
    EXPECT_EQ(defaults.decimals, 4);
    EXPECT_DOUBLE_EQ(defaults.origin(), 5000.0);
    struct Case {
        int type;
        double x, y;
        int decimals;
    } cases[] = {
            {1, 30, 30 / kAspect, 1},
            {2, 60, 60, 1},
            {3, 0.6, 0.6, 1},
            {4, 23.622047244094485, 23.622047244094485, 1},
            {5, 2.3622047244094486, 2.3622047244094486, 1},
            {6, 1, 1, 4},
            {7, 1, 1, 1},
            {8, 0.6, 0.6, 1},
            {9, 0.01, 0.01, 3},
            {10, -1, -1, 2},
            {11, -57.29577951289617, -57.29577951289617, 2},
            {12, 3.5433070866141731792, 3.5433070866141731792, 1},
            {0, 1, 1, 4},
            {13, 1, 1, 4},
    };
    for (const Case& c : cases) {
        MeasureUnits u(c.type, kAspect);
        EXPECT_DOUBLE_EQ(u.x_scale(), c.x) << c.type;
        EXPECT_DOUBLE_EQ(u.y_scale(), c.y) << c.type;
        EXPECT_EQ(measure_unit_decimals(c.type), c.decimals) << c.type;
    }
}

TEST(MeasureUnits, FieldPositionsCarryACompassLetter) {
    MeasureUnits u(MeasureUnits::kFields, kAspect);
    // Case, blanks around or before the letter and a leading plus make no difference: each
    // spelling gives 3 * 30 with the sign turned by W, so -90.
    for (const char* text : {"3W", "3w", " 3W ", "3 W", "+3W"}) EXPECT_DOUBLE_EQ(parsed(u, text, true), -90.0) << text;
    EXPECT_DOUBLE_EQ(parsed(u, "3E", true), 90.0);
    EXPECT_DOUBLE_EQ(parsed(u, "3", true), 90.0);
    // The width of 10 covers the number alone and the letter comes after it: four blanks, six
    // characters, then W, eleven in all.
    EXPECT_EQ(u.format_x(-90, true), "    3.0000W");
    EXPECT_EQ(u.format_x(90, true), "    3.0000E");
    // Zero has no side of its own and is printed with the letter of the positive direction.
    EXPECT_EQ(u.format_x(0, true), "    0.0000E");
    EXPECT_DOUBLE_EQ(parsed(u, "2N", true, true), 2 * 30 / kAspect);
    EXPECT_NEAR(parsed(u, "2N", true, true), 43.617, 1e-3);
    EXPECT_DOUBLE_EQ(parsed(u, "2s", true, true), -2 * 30 / kAspect);
    EXPECT_EQ(u.format_y(-2 * 30 / kAspect, true), "    2.0000S");
    // A letter of the other axis is no compass letter there.
    EXPECT_EQ(parsed(u, "N", true), -12345.0);
}

TEST(MeasureUnits, TheBackwardScanAlsoTakesAnExponentLetter) {
    MeasureUnits u(MeasureUnits::kFields, kAspect);
    // A position is searched from its end for a compass letter, and the e of an exponent matches.
    // Without it "1 2" remains, the number stops at 1 and the result is 30. In "1e2E" the last
    // letter is taken first, which leaves 1e2 intact: 100 * 30.
    EXPECT_DOUBLE_EQ(parsed(u, "1e2", true), 30.0) << "read as 1 2";
    EXPECT_DOUBLE_EQ(parsed(u, "1e2E", true), 3000.0);
    EXPECT_DOUBLE_EQ(parsed(u, "1e2", false), 100 * 60.0) << "no scan for sizes";
}

TEST(MeasureUnits, FieldSizesCountDouble) {
    MeasureUnits u(MeasureUnits::kFields, kAspect);
    // A field counts 60 internal units as a size but 30 as a position, so 12 gives 720 here and
    // would give 360 as a position.
    EXPECT_DOUBLE_EQ(parsed(u, "12", false), 720.0);
    EXPECT_DOUBLE_EQ(u.size_to_internal(12), 720.0);
    EXPECT_EQ(u.format_size(720), "   12.0000");
    EXPECT_EQ(u.format_size(-720), "   12.0000") << "sizes print their magnitude";
    EXPECT_DOUBLE_EQ(u.from_internal_x(720, false), 12.0);
    EXPECT_DOUBLE_EQ(u.size_from_internal(720), 12.0);
}

TEST(MeasureUnits, OffsetPositionsOfTheFieldStandards) {
    MeasureUnits fs(MeasureUnits::kFieldStandard, kAspect);
    // Positions have 5000 taken off before scaling: (5010 - 5000) * 0.6 = 6. The size 10 gives the
    // same 6 with no offset.
    EXPECT_DOUBLE_EQ(parsed(fs, "5010", true), 6.0);
    EXPECT_DOUBLE_EQ(parsed(fs, "10", false), 6.0);
    EXPECT_DOUBLE_EQ(fs.from_internal_x(6, true), 5010.0);
    EXPECT_DOUBLE_EQ(fs.from_internal_y(6, true), 5010.0);
    // The distance calls leave the offset out even when the position flag is set, so 6 / 0.6 stays
    // 10.
    EXPECT_DOUBLE_EQ(fs.distance_x_from_internal(6, true), 10.0);
    EXPECT_DOUBLE_EQ(fs.to_internal_x(5010, true), 6.0);
    EXPECT_EQ(fs.format_x(6, true), " 5010.0000");
    EXPECT_EQ(fs.format_x_distance(6, true), "   10.0000");
    double d = 0;
    ASSERT_TRUE(fs.parse_x_distance("10", d, true));
    EXPECT_DOUBLE_EQ(d, 6.0);

    // Here the offset is 90 on both axes, so position 90 is internal 0, while size 90 is only
    // scaled.
    MeasureUnits jp(MeasureUnits::kJapaneseFields, kAspect);
    EXPECT_DOUBLE_EQ(parsed(jp, "90", true), 0.0);
    EXPECT_DOUBLE_EQ(parsed(jp, "90", true, true), 0.0);
    EXPECT_DOUBLE_EQ(parsed(jp, "90", false), 90 * 3.5433070866141731792);
    EXPECT_DOUBLE_EQ(jp.from_internal_x(0, true), 90.0);
    EXPECT_DOUBLE_EQ(jp.from_internal_y(0, true), 90.0);
    EXPECT_DOUBLE_EQ(jp.distance_y_from_internal(0, true), 0.0);
}

TEST(MeasureUnits, TextWithoutANumberIsRefused) {
    MeasureUnits u(MeasureUnits::kInches, kAspect);
    // "nan" and "inf" are in the list because the standard strtod would accept them; "+-3" because
    // just one sign is allowed.
    for (const char* text : {"", "   ", "abc", "-", "+-3", "nan", "inf", "W"}) {
        double out = 7.0;
        EXPECT_FALSE(u.parse_x(text, out, true)) << text;
        EXPECT_EQ(out, 7.0) << "output left alone for " << text;
    }
    // Text after a complete number is ignored: -1.5 * 60 = -90.
    EXPECT_DOUBLE_EQ(parsed(u, "  -1.5xyz", true), -90.0);
    EXPECT_DOUBLE_EQ(parsed(u, ".5", true), 30.0);
    MeasureUnits fields(MeasureUnits::kFields, kAspect);
    double out = 7.0;
    // Once the compass letter is taken, no digits are left, so the text is refused.
    EXPECT_FALSE(fields.parse_x("W", out, true));
    EXPECT_EQ(out, 7.0);
}

TEST(MeasureUnits, FormattingFollowsWidthAndDecimals) {
    MeasureUnits u(MeasureUnits::kInches, kAspect);
    EXPECT_EQ(u.format_x(-90, true), "   -1.5000");
    u.width = 0;
    u.decimals = 1;
    EXPECT_EQ(u.format_x(90, true), "1.5");
    // The width is a minimum, so 0 means no padding and never cuts: 1e8 / 60 is printed in full
    // with one decimal.
    EXPECT_EQ(u.format_x(1e8, true), "1666666.7");
    u.decimals = 0;
    EXPECT_EQ(u.format_x(90, true), "2") << "rounded like %.0f";

    // The decimal point stays a point whatever the locale.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // A later setlocale call may overwrite the string it returned earlier, so the name is copied
    // before the locale changes.
    const std::string saved = previous ? previous : "C";
    // The first installed locale wins. With neither installed, the checks below run in the current
    // one.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_ALL, name) != nullptr) break;
    u.decimals = 2;
    EXPECT_EQ(u.format_x(90, true), "1.50");
    double d = 0;
    EXPECT_TRUE(u.parse_x("1.5", d, true));
    EXPECT_DOUBLE_EQ(d, 90.0);
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(MeasureUnits, ChangesRecomputeScalesAndTellTheListener) {
    MeasureUnits u;
    CountingListener listener;
    u.listener = &listener;
    u.set_type(MeasureUnits::kInches);
    EXPECT_DOUBLE_EQ(u.x_scale(), 60.0);
    EXPECT_DOUBLE_EQ(u.y_scale(), 60.0);
    EXPECT_EQ(listener.calls, 1);
    u.set_type(MeasureUnits::kFields);
    u.set_aspect(2.0);
    // A new aspect changes the vertical scale at once: 30 / 2 = 15. It counts as the third
    // notification, after two type changes.
    EXPECT_DOUBLE_EQ(u.y_scale(), 15.0);
    EXPECT_EQ(listener.calls, 3);
    u.listener = nullptr;
    u.set_type(MeasureUnits::kPixels);  // no listener: nothing to tell
    EXPECT_EQ(&MeasureUnits::instance(), &MeasureUnits::instance());
}

TEST(MeasureUnits, NamesComeFromTheCatalogue) {
    EXPECT_EQ(measure_unit_name(MeasureUnits::kInches), "Inches");
    EXPECT_EQ(measure_unit_name(MeasureUnits::kCentimetres), "Centimetres");
    EXPECT_EQ(measure_unit_name(42), measure_unit_name(0));
    EXPECT_EQ(measure_unit_name(42), "Unknown units");
    for (int type = 0; type <= 13; ++type) {
        const QORString name = measure_unit_name(type);
        EXPECT_FALSE(name.is_empty()) << type;
        // A name that starts with a bracket is taken as a sign that the catalogue had no text for
        // it.
        EXPECT_EQ(name.c_str()[0] == '[', false) << "no catalogue text for type " << type << ": " << name.c_str();
    }
    EXPECT_STREQ(measure_unit_name_text(MeasureUnits::kMillimetres), "Millimetres");
}

/*
 * Checks QORColour and the TV gamut function by building colours, running one operation on each
 * and comparing the channels that come back. The larger tests are tables: a loop runs the same
 * operation on each row, and a trace or a streamed message names the row that failed. Most results
 * pass through expect_rgba, while the premultiplied flag is checked on its own because equality
 * ignores it. Where a warning on stderr is part of the expected behaviour, the test captures the
 * stream around the call. Tests share only the colour constants, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "QORColour.h"
#include "fake_streams.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// The expectations are non-fatal, so one bad channel still lets the other three be reported. The
// tolerance absorbs rounding of decimals such as 0.1.
void expect_rgba(const QORColour& c, double r, double g, double b, double a, double tolerance = 1e-6) {
    EXPECT_NEAR(c.red(), r, tolerance);
    EXPECT_NEAR(c.green(), g, tolerance);
    EXPECT_NEAR(c.blue(), b, tolerance);
    EXPECT_NEAR(c.alpha(), a, tolerance);
}

double hue_of(const QORColour& c) {
    // Starts at -1, outside the range of hues, so a get_hsv that wrote nothing could not pass for
    // red, whose hue is 0. The null pointers rely on get_hsv skipping outputs that the caller does
    // not want.
    double h = -1;
    c.get_hsv(&h, nullptr, nullptr);
    return h;
}

TEST(ColourConstants, NamedValues) {
    const struct {
        const char* name;
        const QORColour& c;
        double r, g, b, a;
    } rows[] = {
        {"black", colour_black, 0, 0, 0, 1},
        {"dark grey", colour_dark_grey, 1.0 / 3, 1.0 / 3, 1.0 / 3, 1},
        {"light grey", colour_light_grey, 2.0 / 3, 2.0 / 3, 2.0 / 3, 1},
        {"white", colour_white, 1, 1, 1, 1},
        {"red", colour_red, 1, 0, 0, 1},
        {"green", colour_green, 0, 1, 0, 1},
        {"blue", colour_blue, 0, 0, 1, 1},
        {"yellow", colour_yellow, 1, 1, 0, 1},
        {"clear", colour_clear, 0, 0, 0, 0},
        {"yellow green", colour_yellow_green, 0.7137, 0.8902, 0, 1},
        {"blue green", colour_blue_green, 0, 0.5333, 0.6314, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        expect_rgba(r.c, r.r, r.g, r.b, r.a);
        EXPECT_FALSE(r.c.is_premultiplied());
    }
    // No argument gives transparent black, but a single number gives an opaque grey, so
    // QORColour() and QORColour(0.0) differ in alpha.
    expect_rgba(QORColour(), 0, 0, 0, 0);
    expect_rgba(QORColour(0.0), 0, 0, 0, 1);
    expect_rgba(QORColour(0.25), 0.25, 0.25, 0.25, 1);
}

TEST(ColourPremultiply, RoundTripAndTheAlphaOneShortcut) {
    QORColour c(1, 0.5, 0.25, 0.5, false);
    c.premultiply();
    expect_rgba(c, 0.5, 0.25, 0.125, 0.5);
    EXPECT_TRUE(c.is_premultiplied());
    // If the flag were ignored here, red would be halved again, from 0.5 to 0.25.
    c.premultiply();  // already premultiplied: nothing
    expect_rgba(c, 0.5, 0.25, 0.125, 0.5);
    c.unpremultiply();
    expect_rgba(c, 1, 0.5, 0.25, 0.5);
    EXPECT_FALSE(c.is_premultiplied());

    // With alpha 1 the multiplication changes no channel, but the flag must still be set, or later
    // calls would treat the colour as straight.
    QORColour opaque(0.3, 0.6, 0.9);
    opaque.premultiply();
    expect_rgba(opaque, 0.3, 0.6, 0.9, 1);
    EXPECT_TRUE(opaque.is_premultiplied());

    QORColour clear(0, 0, 0, 0, true);
    clear.unpremultiply();  // alpha 0: channels kept, no division
    expect_rgba(clear, 0, 0, 0, 0);
    EXPECT_FALSE(clear.is_premultiplied());

    const QORColour straight(0.8, 0.4, 0.2, 0.5, false);
    // The second argument is the form wanted, not a description of the source: 0.8 at alpha 0.5
    // becomes 0.4 here, and asking for false below turns it back into 0.8.
    const QORColour pre(straight, true);
    expect_rgba(pre, 0.4, 0.2, 0.1, 0.5);
    expect_rgba(QORColour(pre, false), 0.8, 0.4, 0.2, 0.5);
    QORColour assigned;
    assigned.assign_premultiplied(straight, true);
    EXPECT_TRUE(assigned.is_premultiplied());
    EXPECT_EQ(assigned, pre);
}

TEST(ColourPremultiply, ChannelsAboveAlphaAreClampedWithAMessage) {
    // A premultiplied channel may equal alpha but not exceed it, so 0.8 at alpha 0.5 is cut to
    // 0.5, while red 0.4 at alpha 0.4 passes silently. Lowering alpha from 0.4 to 0.1 pulls
    // channels of 0.2 down with it. Each row holds a function rather than a finished colour, so
    // that the message appears while the loop is capturing.
    const struct {
        const char* what;
        QORColour (*make)();
        double r, g, b, a;
        bool message;
    } rows[] = {
        {"set_rgba premultiplied", [] { QORColour c; c.set_rgba(0.8, 0.2, 0.2, 0.5, true); return c; }, 0.5, 0.2, 0.2, 0.5, true},
        {"set_rgba straight", [] { QORColour c; c.set_rgba(0.8, 0.2, 0.2, 0.5, false); return c; }, 0.8, 0.2, 0.2, 0.5, false},
        {"constructor", [] { return QORColour(0.9, 0.9, 0.1, 0.3, true); }, 0.3, 0.3, 0.1, 0.3, true},
        {"lowering alpha", [] { QORColour c(0.2, 0.2, 0.2, 0.4, true); c.set_alpha(0.1); return c; }, 0.1, 0.1, 0.1, 0.1, true},
        {"within alpha", [] { QORColour c(0.2, 0.2, 0.2, 0.4, true); c.set_red(0.4); return c; }, 0.4, 0.2, 0.2, 0.4, false},
        {"grey", [] { QORColour c; c.set_grey_alpha(0.7, 0.6, true); return c; }, 0.6, 0.6, 0.6, 0.6, true},
    };
    for (const auto& r : rows) {
        // Only one stderr capture can be open at a time, so each pass must close its own before
        // the next begins.
        CaptureStderr();
        const QORColour c = r.make();
        const std::string err = GetCapturedStderr();
        SCOPED_TRACE(r.what);
        expect_rgba(c, r.r, r.g, r.b, r.a);
        // The whole text is compared, so the message must appear exactly once even when several
        // channels are clamped, as in the constructor row.
        EXPECT_EQ(err, r.message ? "Illegal color reset\n" : "");
    }
}

TEST(ColourEquality, ChannelsWithinFiveTenMillionths) {
    // The offsets sit either side of the 5e-7 limit, with 1e-7 to spare for rounding. One channel
    // beyond it is enough to make two colours unequal.
    const QORColour base(0.5, 0.25, 0.75, 0.5, false);
    const struct {
        double dr, dg, db, da;
        bool equal;
    } rows[] = {
        {4e-7, 0, 0, 0, true}, {0, 0, 0, -4e-7, true}, {6e-7, 0, 0, 0, false},
        {0, 0, 6e-7, 0, false}, {0, 0, 0, 6e-7, false},
    };
    for (const auto& r : rows) {
        const QORColour other(0.5 + r.dr, 0.25 + r.dg, 0.75 + r.db, 0.5 + r.da, false);
        EXPECT_EQ(base == other, r.equal) << r.dr << " " << r.dg << " " << r.db << " " << r.da;
    }
    EXPECT_EQ(QORColour(0.2, 0.2, 0.2, 1, true), QORColour(0.2, 0.2, 0.2));  // the flag is not compared
}

TEST(ColourHSV, SettingBySector) {
    // The three channels differ from one another, so a rejected hue can be recognised by finding
    // exactly these values afterwards.
    const QORColour start(0.1, 0.2, 0.3, 0.4, false);
    // Value is the largest channel and value * (1 - saturation) the smallest: 300, 0.5, 1 gives a
    // smallest channel of 0.5. Hue 30 is halfway from red to yellow, so with value 0.5 green is
    // 0.25. Hue 360 is accepted as 0, but hues beyond either end are refused, not wrapped. NaN
    // needs its own row because it compares false with both limits.
    const struct {
        double h, s, v;
        double r, g, b;
    } rows[] = {
        {360, 1, 1, 1, 0, 0},     {0, 1, 1, 1, 0, 0},       {120, 1, 1, 0, 1, 0},
        {240, 1, 1, 0, 0, 1},     {60, 1, 1, 1, 1, 0},      {300, 0.5, 1, 1, 0.5, 1},
        {30, 1, 0.5, 0.5, 0.25, 0}, {200, 1e-7, 0.6, 0.6, 0.6, 0.6},  // grey below 1e-6
        {-10, 1, 1, 0.1, 0.2, 0.3}, {400, 1, 1, 0.1, 0.2, 0.3},       // unchanged
        {std::numeric_limits<double>::quiet_NaN(), 1, 1, 0.1, 0.2, 0.3},
    };
    for (const auto& r : rows) {
        QORColour c = start;
        c.set_hsv(r.h, r.s, r.v);
        SCOPED_TRACE(r.h);
        expect_rgba(c, r.r, r.g, r.b, 0.4);  // alpha untouched
    }
}

TEST(ColourHSV, ReadingBack) {
    // For 0.2, 0.4, 0.1 the spread is 0.3, so saturation is 0.3 / 0.4 = 0.75 and hue is 120 + 60 *
    // (0.1 - 0.2) / 0.3 = 100. For 1, 0, 0.5 the same sum around red gives -30, reported as 330.
    // Greys have no hue and report 0.
    const struct {
        QORColour c;
        double h, s, v;
    } rows[] = {
        {QORColour(0, 0, 0), 0, 0, 0},       {QORColour(1, 0, 0), 0, 1, 1},
        {QORColour(0.5, 0.5, 0.5), 0, 0, 0.5}, {QORColour(0, 1, 1), 180, 1, 1},
        {QORColour(1, 0, 0.5), 330, 1, 1},   {QORColour(0.2, 0.4, 0.1), 100, 0.75, 0.4},
        {QORColour(1, 1, 0), 60, 1, 1},  // a tie goes to red
    };
    for (const auto& r : rows) {
        double h, s, v;
        r.c.get_hsv(&h, &s, &v);
        EXPECT_NEAR(h, r.h, 1e-4);
        EXPECT_NEAR(s, r.s, 1e-6);
        EXPECT_NEAR(v, r.v, 1e-6);
        // Starts opaque because set_hsv leaves alpha alone and equality compares it; a default
        // colour would keep alpha 0 and never match.
        QORColour back(0, 0, 0);
        back.set_hsv(h, s, v);
        EXPECT_EQ(back, r.c) << h;
    }
}

TEST(ColourHSV, InterpolationTakesTheShorterWayRound) {
    auto hsv = [](double h) {
        QORColour c;
        c.set_hsv(h, 1, 1);
        c.set_alpha(1);
        return c;
    };
    // From 350 to 10 is 20 degrees through 0, so a quarter of the way is 355; plain averaging of
    // the two hues would give 180 at the midpoint.
    const struct {
        double h1, h2, t, expected;
    } rows[] = {
        {350, 10, 0.5, 0},  {10, 350, 0.5, 0},   {350, 10, 0.25, 355},
        {0, 120, 0.5, 60},  {300, 60, 0.5, 0},   {20, 200, 0.5, 110},
    };
    for (const auto& r : rows) {
        QORColour c = hsv(r.h1);
        c.interpolate_hsv(hsv(r.h2), static_cast<float>(r.t));
        EXPECT_NEAR(hue_of(c), r.expected, 1e-3) << r.h1 << " to " << r.h2;
    }
    // Alpha is interpolated along with the hue: halfway from 0.2 to 1 is 0.6.
    QORColour a = hsv(350);
    a.set_alpha(0.2);
    a.interpolate_hsv(hsv(10), 0.5f);
    expect_rgba(a, 1, 0, 0, 0.6);
}

TEST(ColourSpaces, CMYKYIQYUVAndAdjustments) {
    QORColour c;
    // Each channel is 1 minus its ink and black: blue is 1 - (1.5 + 0.25) = -0.75. Alpha stays at
    // the default 0.
    c.set_cmyk(0.25, 0.5, 1.5, 0.25);  // not clamped to 0..1
    expect_rgba(c, 0.5, 0.25, -0.75, 0);
    double cc, m, y, k;
    QORColour(0.25, 0.5, 1).get_cmyk(&cc, &m, &y, &k);
    EXPECT_DOUBLE_EQ(cc, 0.75);
    EXPECT_DOUBLE_EQ(m, 0.5);
    EXPECT_DOUBLE_EQ(y, 0.0);
    EXPECT_DOUBLE_EQ(k, 0.0);

    double Y, I, Q, U, V;
    colour_white.get_yiq(&Y, &I, &Q);
    EXPECT_NEAR(Y, 0.9999, 1e-9);
    EXPECT_NEAR(I, -0.001, 1e-9);
    EXPECT_NEAR(Q, -0.0001, 1e-9);
    colour_red.get_yuv(&Y, &U, &V);
    EXPECT_NEAR(Y, 0.2989, 1e-9);
    EXPECT_NEAR(U, -0.1473, 1e-9);
    EXPECT_NEAR(V, 0.6149, 1e-9);
    EXPECT_NEAR(QORColour(1, 1, 1).luminance(), 1.0, 1e-6);
    float grey, alpha;
    QORColour(0, 1, 0, 0.5, false).get_grey_alpha(&grey, &alpha);
    EXPECT_NEAR(grey, 0.59, 1e-6);
    EXPECT_EQ(alpha, 0.5f);

    QORColour f(0, 0.5, 1);
    f.fade_to_white(0.5);
    expect_rgba(f, 0.5, 0.75, 1, 1);
    QORColour g(0.5, 0.25, 1);
    // Channels are raised to the given power, so 0.25 becomes 0.0625, and alpha is left alone.
    g.apply_gamma(2);
    expect_rgba(g, 0.25, 0.0625, 1, 1);
    QORColour mix(0, 0, 0, 0, false);
    mix.interpolate(QORColour(1, 0.5, 0.25, 1, false), 0.5);
    expect_rgba(mix, 0.5, 0.25, 0.125, 0.5);
}

TEST(TVGamut, InsideOutsideAndTheTwoFixes) {
    const struct {
        const char* what;
        QORColour c;
        int system;
        bool outside;
    } rows[] = {
        {"PAL white", colour_white, TV_PAL, false},   {"NTSC white", colour_white, TV_NTSC, false},
        {"PAL black", colour_black, TV_PAL, false},   {"NTSC red", colour_red, TV_NTSC, true},
        {"PAL red", colour_red, TV_PAL, true},        {"NTSC grey", colour_dark_grey, TV_NTSC, false},
        {"PAL yellow", colour_yellow, TV_PAL, true},  {"any other system is PAL", colour_red, 7, true},
        {"NTSC muted red", QORColour(0.6, 0.3, 0.3), TV_NTSC, false},
    };
    for (const auto& r : rows) EXPECT_EQ(tv_gamut_check(r.c, r.system, false, nullptr), r.outside) << r.what;

    QORColour inside(0.3, 0.3, 0.3, 0.5, false);
    EXPECT_FALSE(tv_gamut_check(colour_white, TV_PAL, false, &inside));
    expect_rgba(inside, 0.3, 0.3, 0.3, 0.5);  // nothing written when inside

    for (int system : {TV_NTSC, TV_PAL}) {
        for (bool saturation : {false, true}) {
            // The starting alpha of 0.2 shows that the result was really written, since the
            // corrected colour must come back opaque.
            QORColour out(0.3, 0.3, 0.3, 0.2, false);
            SCOPED_TRACE(std::to_string(system) + (saturation ? " saturation" : " luminance"));
            EXPECT_TRUE(tv_gamut_check(colour_red, system, saturation, &out));
            EXPECT_EQ(out.alpha(), 1.0f);
            EXPECT_LT(out.red(), 1.0f);
            EXPECT_GT(out.red(), 0.5f);
            EXPECT_FALSE(tv_gamut_check(out, system, saturation, nullptr));  // brought inside
            if (!saturation) {
                // Exact comparison works because scaling leaves a zero channel at zero, whereas
                // reducing saturation moves red towards grey and lifts the others.
                EXPECT_EQ(out.green(), 0.0f);  // a darker red
                EXPECT_EQ(out.blue(), 0.0f);
            } else {
                EXPECT_GT(out.green(), 0.0f);  // a paler red
            }
        }
    }
    // NTSC full red by luminance: s = L / C, and the red channel is s to the 2.8.
    QORColour out;
    tv_gamut_check(colour_red, TV_NTSC, false, &out);
    // C comes to about 0.631 and 50 / 92.5 to about 0.541, so s is about 0.856 and the expected
    // red about 0.65.
    const double C = std::sqrt(0.5949 * 0.5949 + 0.2113 * 0.2113);
    EXPECT_NEAR(out.red(), std::pow((50 / 92.5) / C, 2.8), 1e-6);
}

TEST(ColourStreamForm, AlwaysStraightAndTheOldLayout) {
    const QORColour pre(0.8, 0.4, 0.2, 0.5, false);
    const QORColour premultiplied(pre, true);
    fake::OStream out;
    CaptureStderr();
    premultiplied.storer(out);
    const std::string err = GetCapturedStderr();
    const std::string message = "Not allowed to stream premultiplied colors!\n";
    // Only the start and end of the message are fixed; the text between them is left free. An
    // rfind from position 0 matches only at the very start.
    EXPECT_EQ(err.rfind("\\qorlib\\maths\\src\\QORColour(", 0), 0u) << err;
    EXPECT_EQ(err.substr(err.size() - message.size()), message);
    // Fatal, unlike the other checks, because the lines below index into the tokens.
    ASSERT_EQ(out.tokens.size(), 4u);
    EXPECT_NEAR(std::get<double>(out.tokens[0]), 0.8, 1e-6);
    EXPECT_NEAR(std::get<double>(out.tokens[3]), 0.5, 1e-6);
    EXPECT_TRUE(premultiplied.is_premultiplied());  // storing leaves the colour as it was

    CaptureStderr();
    fake::OStream plain;
    colour_yellow_green.storer(plain);
    EXPECT_EQ(GetCapturedStderr(), "");

    // The layout before version 4 has six values: the first and fifth, here 7 and 0.9, are read
    // and dropped, and alpha comes last. Version 4 itself already uses the four-value form. A
    // negative or NaN alpha loads as opaque.
    const struct {
        const char* what;
        std::vector<fake::Token> tokens;
        int version;
        double r, g, b, a;
    } rows[] = {
        {"current", {0.1, 0.2, 0.3, 0.4}, 161, 0.1, 0.2, 0.3, 0.4},
        {"version 4", {0.1, 0.2, 0.3, 0.4}, 4, 0.1, 0.2, 0.3, 0.4},
        {"before version 4", {7, 0.1, 0.2, 0.3, 0.9, 0.4}, 3, 0.1, 0.2, 0.3, 0.4},
        {"negative alpha", {0.1, 0.2, 0.3, -0.5}, 161, 0.1, 0.2, 0.3, 1},
        {"alpha not a number", {0.1, 0.2, 0.3, std::numeric_limits<double>::quiet_NaN()}, 161, 0.1, 0.2, 0.3, 1},
    };
    for (const auto& r : rows) {
        fake::IStream in(r.tokens, r.version);
        const QORColour c(in);
        SCOPED_TRACE(r.what);
        EXPECT_EQ(in.error(), 0);
        // Nothing may be left over, or whatever is read next from the stream would start in the
        // wrong place.
        EXPECT_EQ(in.left(), 0u);
        expect_rgba(c, r.r, r.g, r.b, r.a);
        EXPECT_FALSE(c.is_premultiplied());
    }
}

}  // namespace

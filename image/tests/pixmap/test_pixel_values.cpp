// The 16-bit colour value, its straight-alpha over, and the integer colour ramp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "QORColour.h"
#include "QORPixelRow.h"

namespace {

TEST(RGBAPixel16, FromColourPremultipliesThenScalesBy65536) {
    struct Case {
        QORColour colour;
        RGBAPixel16 expected;
    };
    const Case cases[] = {
        {QORColour(1.0, 0.5, 0.0, 0.5, false), {32768, 16384, 0, 32768}},
        {QORColour(1.0, 1.0, 1.0), {65535, 65535, 65535, 65535}},
        {QORColour(0.9999, 0.0, 0.25), {65529, 0, 16384, 65535}},
        {QORColour(0.5, 0.5, 0.5, 0.5, true), {32768, 32768, 32768, 32768}},  // already premultiplied
        {QORColour(-0.5, 2.0, 0.0, 1.0, false), {0, 65535, 0, 65535}},
    };
    for (const Case& c : cases) {
        const RGBAPixel16 v(c.colour);
        EXPECT_EQ(v, c.expected) << v.red << " " << v.green << " " << v.blue << " " << v.alpha;
    }
    EXPECT_EQ(RGBAPixel16::from_doubles(0.5, 0.5, 0.5, 0.25), RGBAPixel16(32768, 32768, 32768, 16384));
    EXPECT_EQ(RGBAPixel16::from_unit(std::nan("")), 0);
    EXPECT_EQ(RGBAPixel16::from_unit(1.0), 65535);
    EXPECT_EQ(RGBAPixel16::from_unit(1e300), 65535);
}

TEST(RGBAPixel16, OverOfStraightColours) {
    struct Case {
        RGBAPixel16 bottom, top, expected;
    };
    const Case cases[] = {
        // Opaque top wins; a transparent bottom gives the top; a transparent top the bottom.
        {{1, 2, 3, 40000}, {9, 8, 7, 65535}, {9, 8, 7, 65535}},
        {{1, 2, 3, 0}, {9, 8, 7, 100}, {9, 8, 7, 100}},
        {{1, 2, 3, 500}, {9, 8, 7, 0}, {1, 2, 3, 500}},
        // Opaque bottom: (t.c t.a + b.c k) >> 16.
        {{0, 65535, 0, 65535}, {65535, 0, 0, 32768}, {32767, 32766, 0, 65535}},
        // Both part transparent: h = 32768 + 32768 - 16384.
        {{0, 0, 0, 32768}, {65535, 65535, 65535, 32768}, {43690, 43690, 43690, 49152}},
        // Both just below opaque: 65536 by the formula, kept at 65535.
        {{65535, 0, 0, 65534}, {65535, 0, 0, 65534}, {65534, 0, 0, 65535}},
    };
    for (const Case& c : cases) {
        const RGBAPixel16 r = RGBAPixel16::over(c.bottom, c.top);
        EXPECT_EQ(r, c.expected) << r.red << " " << r.green << " " << r.blue << " " << r.alpha;
    }
}

// Over of two part-transparent colours by plain integer division.
RGBAPixel16 plain_over(const RGBAPixel16& b, const RGBAPixel16& t) {
    const uint32_t ta = t.alpha, ba = b.alpha, k = 65535u - ta;
    const uint32_t h = std::min<uint32_t>(65535u, ta + ba - ((ba * ta + 65534u) >> 16));
    auto mix = [&](uint32_t tc, uint32_t bc) {
        return static_cast<uint16_t>(std::min<uint32_t>(65535u, (ta * tc + ((ba * bc) >> 16) * k) / h));
    };
    return RGBAPixel16(mix(t.red, b.red), mix(t.green, b.green), mix(t.blue, b.blue), static_cast<uint16_t>(h));
}

// The blend's quotient is taken in doubles; it must truncate as the integer
// division does. Every top alpha, against bottoms whose h leaves the largest
// remainders, with colours that make the numerator largest.
TEST(RGBAPixel16, OverPartTransparentMatchesIntegerDivision) {
    const uint16_t bottom_alphas[] = {1, 2, 3, 255, 256, 4097, 21845, 32767, 32768, 43690, 65281, 65533, 65534};
    const uint16_t colours[][3] = {{65535, 65535, 65535}, {65535, 1, 0}, {40961, 32769, 65534}, {0, 7, 65535}};
    int mismatches = 0;
    for (uint32_t ta = 1; ta < 65535; ++ta)
        for (uint16_t ba : bottom_alphas)
            for (const auto& c : colours) {
                const RGBAPixel16 b(c[2], c[1], c[0], ba), t(c[0], c[1], c[2], static_cast<uint16_t>(ta));
                const RGBAPixel16 r = RGBAPixel16::over(b, t), e = plain_over(b, t);
                if (r != e && ++mismatches <= 5)
                    ADD_FAILURE() << "top alpha " << ta << " bottom alpha " << ba << ": " << r.red << " " << r.green
                                  << " " << r.blue << " expected " << e.red << " " << e.green << " " << e.blue;
            }
    EXPECT_EQ(mismatches, 0);
}

// The three channel quotients are worked out together: each must be its own
// channel's. Channels differ so that a swap between them shows; a top channel
// near 65535 under a high top alpha puts its numerator above 2^31, past a
// signed conversion, while the others stay below.
TEST(RGBAPixel16, OverPartTransparentKeepsEachChannelsQuotient) {
    int mismatches = 0;
    auto check = [&](const RGBAPixel16& b, const RGBAPixel16& t) {
        const RGBAPixel16 r = RGBAPixel16::over(b, t), e = plain_over(b, t);
        if (r != e && ++mismatches <= 5)
            ADD_FAILURE() << "bottom " << b.red << " " << b.green << " " << b.blue << " " << b.alpha << " top "
                          << t.red << " " << t.green << " " << t.blue << " " << t.alpha << ": " << r.red << " "
                          << r.green << " " << r.blue << " " << r.alpha << " expected " << e.red << " " << e.green
                          << " " << e.blue << " " << e.alpha;
    };
    struct Case {
        RGBAPixel16 bottom, top;
    };
    const Case cases[] = {
        {{0, 0, 0, 1000}, {65535, 100, 0, 60000}},             // red's numerator above 2^31
        {{0, 0, 0, 1000}, {100, 65535, 0, 60000}},             // green's
        {{0, 0, 0, 1000}, {0, 100, 65535, 60000}},             // blue's
        {{65535, 1, 30000, 65534}, {7, 65535, 12345, 65534}},  // h at its clamp
        {{1, 65535, 2, 65534}, {65535, 3, 65534, 32768}},
        {{60000, 20000, 40000, 1}, {1, 2, 3, 1}},  // the smallest alphas
        {{65535, 65535, 65535, 65534}, {65535, 65535, 65535, 65533}},
    };
    for (const Case& c : cases) check(c.bottom, c.top);
    // Every top channel value for a few alpha pairs, the value in turn in each
    // lane, so that each quotient meets numerators h divides exactly.
    const uint16_t alphas[][2] = {{65534, 65534}, {40000, 30000}, {1, 65534}, {65534, 1}, {257, 32768}};
    for (const auto& a : alphas)
        for (uint32_t v = 0; v < 65536; ++v) {
            const auto c = static_cast<uint16_t>(v);
            check({65535, 513, 0, a[0]}, {c, 40001, 65535, a[1]});
            check({0, 65535, 513, a[0]}, {65535, c, 40001, a[1]});
            check({513, 0, 65535, a[0]}, {40001, 65535, c, a[1]});
        }
    // Random colours at alphas 1..65534 both sides.
    std::mt19937 random(20261217);
    std::uniform_int_distribution<uint32_t> alpha(1, 65534), channel(0, 65535);
    auto colour = [&] {
        const auto r = static_cast<uint16_t>(channel(random)), g = static_cast<uint16_t>(channel(random));
        const auto bl = static_cast<uint16_t>(channel(random));
        return RGBAPixel16(r, g, bl, static_cast<uint16_t>(alpha(random)));
    };
    for (int i = 0; i < 1000000; ++i) {
        const RGBAPixel16 b = colour();
        check(b, colour());
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(RGBARamp16, StepsExactlyInIntegers) {
    struct Case {
        uint16_t from, to;
        int n;
        std::vector<uint16_t> after_steps;
    };
    const Case cases[] = {
        {0, 10, 4, {2, 4, 7}},
        {10, 0, 4, {7, 4, 2}},
        {0, 65535, 1, {65535}},
        {100, 100, 3, {100, 100, 100}},
    };
    for (const Case& c : cases) {
        RGBARamp16 ramp(RGBAPixel16(c.from, 0, c.to, 7), RGBAPixel16(c.to, 0, c.from, 7), c.n);
        EXPECT_EQ(ramp.current.red, c.from);
        for (size_t i = 0; i < c.after_steps.size(); ++i) {
            ramp.step();
            EXPECT_EQ(ramp.current.red, c.after_steps[i]) << c.from << "->" << c.to << " step " << i + 1;
            EXPECT_EQ(ramp.current.alpha, 7);
        }
    }
    RGBARamp16 down(RGBAPixel16(10, 0, 0, 0), RGBAPixel16(0, 0, 0, 0), 4);
    EXPECT_EQ(down.steps[0], -3);
    EXPECT_EQ(down.remainders[0], 2);
    // A count of 0 would divide by zero: it counts as one step.
    RGBARamp16 none(RGBAPixel16(0, 0, 0, 0), RGBAPixel16(50, 0, 0, 0), 0);
    none.step();
    EXPECT_EQ(none.current.red, 50);
}

}  // namespace

/*
 * Checks the wide ink-over routines byte for byte against the plain ones. fast_forms lists the
 * forms to try; each works on a copy of the same destination row as the plain routine, and the two
 * rows must then be equal. One test uses seeded random spans weighted towards clear and opaque
 * values, the other takes coverage and pixel alpha through their whole range.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "InkOver.h"

namespace {

using Literal = void (*)(std::uint8_t*, const std::uint8_t*, const std::uint8_t*, int, const RenderColour&);
using Constant = void (*)(std::uint8_t*, int, const RenderColour&, int);
struct Form {
    const char* name;
    Literal literal;
    Constant constant;
};
// The forms this processor can run, beside the plain one.
std::vector<Form> fast_forms() {
    std::vector<Form> f = {{"chosen", &ink_over::literal, &ink_over::constant},
                           {"four", &ink_over::literal_four, &ink_over::constant_four}};
    // The eight-wide form is listed only when has_eight says it can run, so the tests never call
    // it directly elsewhere.
    if (ink_over::has_eight()) f.push_back({"eight", &ink_over::literal_eight, &ink_over::constant_eight});
    return f;
}

// Pixels drawn from the values that pick the rule's branches (clear, opaque)
// and from anything else; coverage likewise (none, full, part).
struct Inputs {
    explicit Inputs(unsigned seed) : rng(seed) {}
    std::uint8_t byte() {
        switch (rng() % 4) {
            case 0:
                return 0;
            case 1:
                return 255;
            default:
                return static_cast<std::uint8_t>(rng());
        }
    }
    std::vector<std::uint8_t> bytes(int n) {
        std::vector<std::uint8_t> v(static_cast<std::size_t>(n));
        for (auto& b : v) b = byte();
        return v;
    }
    RenderColour colour() { return {byte(), byte(), byte(), byte()}; }
    std::mt19937 rng;
};

TEST(InkOver, WideFormsMatchThePlainRule) {
    std::vector<std::uint8_t> clamps(256);
    for (int i = 0; i < 256; ++i) clamps[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i / 2);
    for (const Form& form : fast_forms()) {
        // Seeded afresh for each form, so that all forms face the same trials and a failing trial
        // number can be repeated.
        Inputs in(24);
        for (int trial = 0; trial < 2000; ++trial) {
            const int n = static_cast<int>(in.rng() % 40);
            const RenderColour c = in.colour();
            // dest has one pixel more than the span, in front: the routines start 4 bytes in and
            // whole vectors are compared, so a write to that pixel shows up. n runs from 0 to 39,
            // which takes in empty spans and lengths that are no multiple of four or eight.
            const std::vector<std::uint8_t> dest = in.bytes(4 * n + 4), greys = in.bytes(n);
            const std::uint8_t* clamp = trial % 3 == 0 ? clamps.data() : nullptr;
            // The span may start at any pixel of the row.
            std::vector<std::uint8_t> plain = dest, fast = dest;
            ink_over::literal_plain(plain.data() + 4, greys.data(), clamp, n, c);
            form.literal(fast.data() + 4, greys.data(), clamp, n, c);
            ASSERT_EQ(fast, plain) << form.name << " literal, trial " << trial << ", " << n << " pixels";
            // Gives 1 to 254, so the constant forms are tried with partial alpha, neither 0 nor
            // 255.
            const int d = 1 + static_cast<int>(in.rng() % 254);
            plain = fast = dest;
            ink_over::constant_plain(plain.data() + 4, n, c, d);
            form.constant(fast.data() + 4, n, c, d);
            ASSERT_EQ(fast, plain) << form.name << " constant, trial " << trial << ", alpha " << d;
        }
    }
}

// Every pixel alpha against every ink alpha, for a few colours.
TEST(InkOver, WideFormsMatchOverEveryAlphaPair) {
    const RenderColour colours[] = {{255, 255, 255, 255}, {51, 102, 153, 255}, {200, 10, 90, 128}, {0, 0, 0, 1}};
    std::vector<std::uint8_t> greys(256);
    for (int i = 0; i < 256; ++i) greys[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    for (const Form& form : fast_forms())
        for (const RenderColour& c : colours)
            for (int D = 0; D < 256; ++D) {
                std::vector<std::uint8_t> dest(4 * 256);
                for (int i = 0; i < 256; ++i) {
                    // Two opposed ramps vary the colour while the last two bytes hold D. As
                    // greys[i] is i, one call of 256 pixels pairs this D with each coverage from 0
                    // to 255.
                    const std::uint8_t px[4] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                                static_cast<std::uint8_t>(D), static_cast<std::uint8_t>(D)};
                    std::copy(px, px + 4, dest.begin() + 4 * i);
                }
                std::vector<std::uint8_t> plain = dest, fast = dest;
                ink_over::literal_plain(plain.data(), greys.data(), nullptr, 256, c);
                form.literal(fast.data(), greys.data(), nullptr, 256, c);
                ASSERT_EQ(fast, plain) << form.name << ", pixel alpha " << D << ", colour alpha " << c.a;
            }
}

}  // namespace

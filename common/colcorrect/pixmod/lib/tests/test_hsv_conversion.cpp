// RGB and HSV conversions against an independent reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "CapturedStderr.h"
#include "hsv_rgb_conversion.h"

namespace {

// The textbook conversion in doubles, hue wrapped into [0, 1).
void reference_hsv(double r, double g, double b, double& h, double& s, double& v) {
    const double maxc = std::max({r, g, b}), minc = std::min({r, g, b});
    v = maxc;
    // A grey has no hue, and the divisions below would be by zero, for black in the saturation as
    // well, so both stay 0.
    if (minc == maxc) {
        h = s = 0;
        return;
    }
    s = (maxc - minc) / maxc;
    // Each ratio is a channel's distance from the maximum over the spread: 0 for the largest
    // channel, 1 for the smallest.
    const double rc = (maxc - r) / (maxc - minc), gc = (maxc - g) / (maxc - minc), bc = (maxc - b) / (maxc - minc);
    // A tie may go to either branch: for yellow (1, 1, 0) the red one gives 1 - 0 = 1 and the
    // green one 2 + 0 - 1 = 1.
    if (r == maxc)
        h = bc - gc;
    else if (g == maxc)
        h = 2.0 + rc - bc;
    else
        h = 4.0 + gc - rc;
    // Red with more blue than green comes out negative: magenta (1, 0, 1) gives -1, and -1/6 less
    // its floor is 5/6.
    h = h / 6.0 - std::floor(h / 6.0);
}

TEST(HsvConversion, AgreesWithTheReferenceOnAGrid) {
    for (int i = 0; i <= 16; ++i)
        for (int j = 0; j <= 16; ++j)
            for (int k = 0; k <= 16; ++k) {
                // Sixteenths are exact in float, so ties between channels are the same ties in the
                // double reference.
                const float r = i / 16.0f, g = j / 16.0f, b = k / 16.0f;
                float h = 0, s = 0, v = 0;
                convert_rgb_to_hsv(r, g, b, &h, &s, &v);
                double rh, rs, rv;
                reference_hsv(r, g, b, rh, rs, rv);
                // Hue is circular: 0.999999 and 0 are neighbours, so the shorter way round is what
                // has to be small.
                const double dh = std::fabs(h - rh);
                EXPECT_LT(std::min(dh, 1.0 - dh), 1e-5) << i << " " << j << " " << k;
                EXPECT_NEAR(s, rs, 1e-5);
                EXPECT_NEAR(v, rv, 1e-5);
                // And back again.
                float r2 = -1, g2 = -1, b2 = -1;
                convert_hsv_to_rgb(h, s, v, &r2, &g2, &b2);
                EXPECT_NEAR(r2, r, 1e-5);
                EXPECT_NEAR(g2, g, 1e-5);
                EXPECT_NEAR(b2, b, 1e-5);
            }
}

TEST(HsvConversion, NamedCases) {
    struct Case {
        float h, s, v, r, g, b;
    } cases[] = {
        {1.0f, 1, 1, 1, 0, 0},  // a full turn is red
        {0.5f, 1, 1, 0, 1, 1},
        {0.0f, 0, 0.5f, 0.5f, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        // No expected value is -1, so an output left unwritten fails.
        float r = -1, g = -1, b = -1;
        convert_hsv_to_rgb(c.h, c.s, c.v, &r, &g, &b);
        EXPECT_FLOAT_EQ(r, c.r);
        EXPECT_FLOAT_EQ(g, c.g);
        EXPECT_FLOAT_EQ(b, c.b);
    }
    float h = -1, s = -1, v = -1;
    convert_rgb_to_hsv(0, 0, 0, &h, &s, &v);
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(v, 0.0f);
    convert_rgb_to_hsv(0.5f, 0.5f, 0.5f, &h, &s, &v);
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(v, 0.5f);
}

TEST(HsvConversion, HueOutsideTheCircleIsReported) {
    for (float hue : {1.5f, -0.5f}) {
        // The 7 is a marker: red still holding it shows that nothing was written there for a hue
        // outside the circle. Exactly 1.0 is accepted, as NamedCases shows.
        float r = 7, g = 7, b = 7;
        const std::string err = stderr_of([&] { convert_hsv_to_rgb(hue, 1, 1, &r, &g, &b); });
        EXPECT_NE(err.find("Program error: bad switch in convert_hsv_to_rgb (value was "), std::string::npos) << hue;
        EXPECT_EQ(r, 7.0f);
    }
}

}  // namespace

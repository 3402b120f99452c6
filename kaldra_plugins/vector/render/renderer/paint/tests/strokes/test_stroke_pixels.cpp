/*
 * Renders short strokes into small in-memory frames and checks their pixels. Each StrokedCurve
 * turns points, beads and options into a stroke, draw images it through the driver, and the tests
 * read the frame as a text table, an alpha sum or single pixels. Tables suit shapes that sit on
 * the pixel grid, while sums suit those whose edges cut through pixels. The last tests expect an
 * empty frame from strokes that are broken, off the image or without length.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CapturedStderr.h"
#include "ImagerTestSupport.h"
#include "StrokeFixtures.h"

using namespace stroketest;

namespace {

// Paint units are pixels, y down.
imager_test::Frame draw(Stroke& s, int w, int h, bool aa) {
    return imager_test::render(w, h, aa, false, [&](ImagerDriver& d) {
        // The identity view makes curve coordinates equal pixel coordinates, which the expected
        // tables rely on.
        d.set_view(Matrix33());
        s.image(d.imager());
    });
}

// '#' covered, '.' empty, '+' partly.
std::vector<std::string> coverage_table(const imager_test::Frame& f) {
    std::vector<std::string> rows;
    for (int y = 0; y < f.height; ++y) {
        std::string r;
        for (int x = 0; x < f.width; ++x) {
            const double a = f.alpha(x, y);
            // The margins absorb rounding: 0.995 counts as covered and 0.005 as empty, while 0.5
            // gives '+'.
            r += a > 0.99 ? '#' : a < 0.01 ? '.' : '+';
        }
        rows.push_back(r);
    }
    return rows;
}

TEST(StrokePixels, SmallStrokesAgainstTheirPixelTables) {
    struct Case {
        const char* name;
        bool aa;
        StrokeOptions options;
        std::vector<std::string> expected;
    } cases[] = {
        // From (1, 2) to (7, 2), one pixel either side.
        {"butt caps", true, {}, {"........", ".######.", ".######.", "........"}},
        {"butt caps, point-sampled", false, {}, {"........", ".######.", ".######.", "........"}},
        {"projecting caps", true, {2, 2}, {"........", "########", "########", "........"}},
        // Half discs of radius 1 on the ends, centred on pixel corners.
        {"round caps", true, {1, 1}, {"........", "+######+", "+######+", "........"}},
        {"round caps, point-sampled", false, {1, 1}, {"........", "########", "########", "........"}},
    };
    for (const Case& c : cases) {
        // The stroke spans y 1 to 3, so rows 1 and 2 fill. Butt caps stop at columns 1 and 6;
        // projecting caps add one pixel at each end and reach columns 0 and 7.
        StrokedCurve sc({{1, 2}, {7, 2}}, {{0, 0.0}, {0, 1.0}}, c.options);
        const imager_test::Frame f = draw(*sc.stroke, 8, 4, c.aa);
        EXPECT_EQ(coverage_table(f), c.expected) << c.name;
    }
}

TEST(StrokePixels, CoverageOfAWideStrokeIsItsArea) {
    // 10 wide, 40 long, off the pixel grid.
    StrokedCurve sc({{5.3, 20.6}, {45.3, 20.6}}, {{0, 0.0, -5, 5}, {0, 1.0, -5, 5}});
    const imager_test::Frame f = draw(*sc.stroke, 50, 40, true);
    EXPECT_NEAR(f.alpha_sum(), 400.0, 2.0);
    // A bend covers its two legs, less their overlap inside the turn, and its round corner.
    StrokedCurve bend({{5, 5}, {35, 5}, {35, 35}}, {{0, 0.0, -2, 2}, {1, 1.0, -2, 2}});
    const imager_test::Frame g = draw(*bend.stroke, 45, 45, true);
    // Legs 240, less a 2 by 2 overlap, plus a quarter disc of radius 2 (about 3.14), give about
    // 239.14.
    const double legs = 2 * 30 * 4, overlap = 2 * 2, quarter = 3.14159265358979 * 4 / 4;
    EXPECT_NEAR(g.alpha_sum(), legs - overlap + quarter, 1.0);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) ASSERT_LE(g.alpha(x, y), 1.0) << x << "," << y;
}

TEST(StrokePixels, AColourProfileRisesAcrossTheWidth) {
    const ColourValue black(0, 0, 0), white(1, 1, 1);
    const double bp[2] = {0.0, 1.0};
    const ColourRegion ramp(black, white);
    // Travelling down, the first edge is on the left.
    StrokedCurve sc({{10, 2}, {10, 18}}, {{0, 0.0, -8, 8}, {0, 1.0, -8, 8}});
    for (StrokeBead* b = sc.stroke->first_bead(); b != nullptr; b = b->next())
        b->set_colour_profile(ColourLProfile(1, bp, &ramp));
    for (bool aa : {true, false}) {
        const imager_test::Frame f = draw(*sc.stroke, 20, 20, aa);
        // Starting at -1 lets the first column have a red of 0.
        int last = -1;
        for (int x = 2; x < 18; ++x) {
            const int red = f.at(x, 10).red;
            EXPECT_GT(red, last) << x << " aa " << aa;
            EXPECT_EQ(f.at(x, 10).alpha, 65535) << x;
            last = red;
        }
        // Sixteen columns share the ramp, so the first centre lies 1/32 along it and the last
        // 31/32, inside these limits.
        EXPECT_LT(f.at(2, 10).red, 65535 / 8);
        EXPECT_GT(f.at(17, 10).red, 65535 * 7 / 8);
    }
}

TEST(StrokePixels, BrokenStrokesDrawNothing) {
    StrokedCurve sc({{0, 4}, {10, 4}, {20, 4}}, {{1, 0.5}, {0, 0.5}});
    // Toggling the flag, whatever the fixture set, makes the stroke's direction contradict the
    // order of its beads.
    sc.stroke->set_flag(paint_flags::kForward, !sc.stroke->forward());
    imager_test::Frame f;
    const std::string err = stderr_of([&] { f = draw(*sc.stroke, 24, 8, true); });
    EXPECT_NE(err.find("Missing bead!\n"), std::string::npos) << err;
    EXPECT_EQ(f.alpha_sum(), 0.0);
}

TEST(StrokePixels, StrokesOffTheImageAndDegenerateOnesDrawNothing) {
    StrokedCurve off({{-50, -50}, {-20, -50}}, {{0, 0.0, -3, 3}, {0, 1.0, -3, 3}}, {1, 1});
    EXPECT_EQ(draw(*off.stroke, 16, 16, true).alpha_sum(), 0.0);
    // Both points coincide, so the only segment has no length.
    StrokedCurve dot({{5, 5}, {5, 5}}, {{0, 0.0}, {0, 1.0}});
    EXPECT_EQ(draw(*dot.stroke, 16, 16, true).alpha_sum(), 0.0);
}

}  // namespace

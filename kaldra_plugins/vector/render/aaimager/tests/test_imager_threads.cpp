/*
 * Renders two different random scenes on two threads at once and checks each frame against the
 * same scene drawn with no other render running.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>

#include "ImagerTestSupport.h"

using namespace imager_test;

namespace {

// A frame of its own per seed: polygons of both rules, quads, pool growth.
Frame scene(unsigned seed, bool aa) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 64);
    // Even seeds use 16-bit rows and odd ones 8-bit, so seeds 7 and 8 run both depths side by
    // side.
    return render(64, 48, aa, seed % 2 == 0, [&](ImagerDriver& d) {
        for (int i = 0; i < 40; ++i) {
            std::vector<Vector2> pts;
            // The factor 0.75 brings 0..64 down to the frame's 48 rows.
            for (int k = 0; k < 7; ++k) pts.push_back(Vector2(u(rng), u(rng) * 0.75));
            d.add_primitive(polygon(pts, i % 2 == 1, ColourValue(u(rng) / 64, 0.5, 0.2), OpacityValue(0.6)));
        }
        for (int i = 0; i < 40; ++i) {
            const double x = u(rng), y = u(rng) * 0.75;
            d.add_primitive(flat_quad(rect(x, y, x + 0.7, y + 9), ColourValue(0.1, 0.9, 0.3), 0.8));
        }
    });
}

TEST(VectorImagerThreads, ConcurrentFramesEqualTheirRendersAlone) {
    for (bool aa : {true, false}) {
        const Frame alone1 = scene(7, aa), alone2 = scene(8, aa);
        // Thread timing varies, so repeating gives the renders more chances to overlap
        // differently.
        for (int i = 0; i < 4; ++i) {
            Frame f1, f2;
            std::thread t1([&] { f1 = scene(7, aa); });
            std::thread t2([&] { f2 = scene(8, aa); });
            // Both joins must precede the comparisons, which read the frames the threads write.
            t1.join();
            t2.join();
            EXPECT_TRUE(same_frames(f1, alone1)) << aa;
            EXPECT_TRUE(same_frames(f2, alone2)) << aa;
        }
    }
}

}  // namespace

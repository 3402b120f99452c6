/*
 * Checks that strokes rendered on two threads at once give exactly the pixels they give when
 * rendered alone. stroke_scene builds all its curves from a seed, so the same seed repeats the
 * same scene, and same compares the raw pixel rows. Each thread owns its strokes and frame, so a
 * difference points to state shared below them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>

#include "ImagerTestSupport.h"
#include "Knot.h"
#include "StrokeFixtures.h"

using namespace stroketest;

namespace {

// Curved strokes of varying widths, caps and corners, each frame its own.
imager_test::Frame stroke_scene(unsigned seed, bool aa) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 64), w(0.3, 6);
    std::vector<std::unique_ptr<StrokedCurve>> strokes;
    for (int i = 0; i < 12; ++i) {
        std::vector<Vector2> pts;
        for (int k = 0; k < 3; ++k) pts.push_back(Vector2(u(rng), u(rng) * 0.75));
        // The moduli differ so that caps, corners and the other options meet in varied
        // combinations across the twelve strokes.
        const StrokeOptions o{static_cast<unsigned>(i % 3), static_cast<unsigned>((i + 1) % 3), i % 4, false, i % 5 == 0};
        strokes.push_back(std::make_unique<StrokedCurve>(
            pts, std::vector<BeadSpec>{{0, 0.2, -w(rng), w(rng)}, {1, 0.7, -w(rng), w(rng)}}, o));
        Knot* k = painttest::knot_of(*strokes.back()->curve, 1);
        k->set_out_handle(k->point() + Vector2(u(rng) - 32, u(rng) - 32));
    }
    // Seeds 3 and 4 differ in parity, so the two threads also render with different values of this
    // flag.
    return imager_test::render(64, 48, aa, seed % 2 == 0, [&](ImagerDriver& d) {
        d.set_view(Matrix33());
        for (auto& s : strokes) s->stroke->image(d.imager());
    });
}

bool same(const imager_test::Frame& a, const imager_test::Frame& b) {
    // Only the size of a is used, so b must be at least as large.
    for (int y = 0; y < a.height; ++y)
        if (std::memcmp(a.rows[size_t(y)]->pixel(0), b.rows[size_t(y)]->pixel(0),
                        a.rows[size_t(y)]->pixel_size() * a.width))
            return false;
    return true;
}

TEST(VectorImagerThreads, ConcurrentStrokeFramesEqualTheirRendersAlone) {
    for (bool aa : {true, false}) {
        const imager_test::Frame alone1 = stroke_scene(3, aa), alone2 = stroke_scene(4, aa);
        EXPECT_GT(alone1.alpha_sum(), 10.0);
        for (int i = 0; i < 3; ++i) {
            imager_test::Frame f1, f2;
            std::thread t1([&] { f1 = stroke_scene(3, aa); });
            std::thread t2([&] { f2 = stroke_scene(4, aa); });
            t1.join();
            t2.join();
            EXPECT_TRUE(same(f1, alone1)) << aa;
            EXPECT_TRUE(same(f2, alone2)) << aa;
        }
    }
}

}  // namespace

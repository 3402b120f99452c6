// Tone curves through tables: PixOpGamma and PixOpSoftContrast.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "PixOpLookup.h"
#include "PixOpSoftContrast.h"
#include "pixmap_test_support.h"
#include "pixop_test_support.h"

namespace {

// The table of an operation read back through a grey ramp of every value.
std::vector<int> curve_of(PixOpLookup& op, bool wide) {
    // One row of 256 pixels at 8 bits, 256 rows of 256 at 16 bits. Pixel i holds the value i, so
    // sample i of the result is what the curve makes of input i, and callers can index it like the
    // table itself.
    const int n = wide ? 65536 : 256;
    std::vector<int> ramp(n);
    for (int i = 0; i < n; ++i) ramp[i] = i;
    auto p = make_pixmap(256, n / 256, wide ? QORPixmap::GREY16 : QORPixmap::GREY8, ramp);
    EXPECT_TRUE(op.apply_in_place(p.get()));
    return samples_of(*p);
}

std::vector<int> identity(int n) {
    std::vector<int> v(n);
    for (int i = 0; i < n; ++i) v[i] = i;
    return v;
}

// Gamma 2 gives M x (v / M)^2: 128 x 128 / 255 = 64.25, stored as 64. With alpha 128, a sample of
// 64 is looked up at 64 x 256 / 128 = 128, giving 64, and scaled back by 128 / 256 to 32.
TEST(PixOpLookup, PixelsThroughTheTable) {
    struct Case {
        const char* what;
        double exponent;
        uint32_t type;
        std::vector<int> in, out;
    } cases[] = {
        {"gamma 2 of 128", 2.0, QORPixmap::GREY8, {128, 0, 255}, {64, 0, 255}},
        {"gamma 2 wide", 2.0, QORPixmap::GREY16, {32768, 65535}, {16384, 65535}},
        {"rgb samples", 2.0, QORPixmap::RGB8, {128, 255, 0}, {64, 255, 0}},
        {"opaque colour, alpha kept", 2.0, QORPixmap::RGBA8, {128, 128, 128, 255}, {64, 64, 64, 255}},
        // 256 x 128 / 128 is limited to 255 and looks up T(255).
        {"premultiplied looks up by 256 / a", 2.0, QORPixmap::RGBA8, {128, 64, 0, 128}, {128, 32, 0, 128}},
        {"premultiplied wide by 65536 / a", 2.0, QORPixmap::RGBA16, {16384, 0, 0, 32768}, {8192, 0, 0, 32768}},
        {"alpha 0 untouched", 2.0, QORPixmap::GREY_ALPHA8, {100, 0}, {100, 0}},
        {"alpha first", 2.0, QORPixmap::ABGR8, {255, 128, 128, 128}, {255, 64, 64, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The width follows from the sample count: three GREY8 samples make three pixels, four
        // RGBA8 samples make one.
        auto p = make_pixmap(int(c.in.size() / QORPixmap(1, 1, c.type).samples_per_pixel()), 1, c.type, c.in);
        PixOpGamma op(c.exponent);
        ASSERT_TRUE(op.apply_in_place(p.get()));
        EXPECT_EQ(samples_of(*p), c.out);
    }
}

TEST(PixOpLookup, FailuresChangeNothing) {
    auto packed = make_pixmap(2, 2, QORPixmap::RGBA4, {0x12, 0x34, 0x56, 0x78});
    const std::vector<int> before = samples_of(*packed);
    PixOpGamma op(2.0);
    // Starts true so that the check for false can only pass on the value the call returned.
    bool done = true;
    const std::string err = stderr_of([&] { done = op.apply_in_place(packed.get()); });
    EXPECT_FALSE(done);
    EXPECT_TRUE(contains(err, "Unsupported image type.\n")) << err;
    EXPECT_EQ(samples_of(*packed), before);

    // A loader that always fails, so a pixmap relying on it never gets samples to work on.
    class NoPixels : public QORPixmapLoader {
    public:
        bool load(QORPixmap*, bool, int, bool, bool) override { return false; }
    };
    QORPixmap lazy(new NoPixels, false, nullptr, 0, false, false);
    EXPECT_FALSE(op.apply_in_place(&lazy));
    EXPECT_EQ(op.apply(&lazy), nullptr);
    EXPECT_FALSE(op.apply_in_place(nullptr));
}

TEST(PixOpLookup, IdentityCurves) {
    // Factories rather than objects, so each round builds and owns its own operation.
    const std::function<PixOpLookup*()> ops[] = {
        [] { return new PixOpGamma(1.0); },
        [] { return new PixOpSoftContrast(0.6, 0.5); },  // knees overlap
        [] { return new PixOpSoftContrast(0.0, 0.0); },  // slope 1, no knees
        [] { return new PixOpSoftContrast(-0.5, std::numeric_limits<double>::quiet_NaN()); },
    };
    for (size_t i = 0; i < std::size(ops); ++i) {
        SCOPED_TRACE(i);
        std::unique_ptr<PixOpLookup> op(ops[i]());
        // One object serves both depths in turn, so a table made for 256 values must not be
        // carried over to 65536.
        EXPECT_EQ(curve_of(*op, false), identity(256));
        EXPECT_EQ(curve_of(*op, true), identity(65536));
    }
}

TEST(PixOpSoftContrast, SmoothSteeperMiddleWithSoftKnees) {
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        const int M = wide ? 65535 : 255;
        PixOpSoftContrast op(0.25, 0.25);
        const std::vector<int> t = curve_of(op, wide);
        EXPECT_EQ(t[0], 0);
        EXPECT_EQ(t[M], M);
        for (int i = 1; i <= M; ++i) ASSERT_GE(t[i], t[i - 1]) << i;
        // Symmetric knees, so the middle passes through the middle.
        EXPECT_NEAR(t[M / 2], M / 2.0, 1.0);
        // Reversing the curve end for end must give it back within one step of rounding. The wide
        // ramp is sampled every 97 values.
        for (int i = 0; i <= M; i += wide ? 97 : 1) EXPECT_NEAR(t[M - i], M - t[i], 1.0) << i;
        // Below the identity in the lower knee, above it in the upper one; the
        // middle rises by the slope M / (M - (L + R)(1 - 2/pi)).
        EXPECT_LT(t[M / 16], M / 16);
        EXPECT_GT(t[M - M / 16], M - M / 16);
        // At 8 bits L = 63, so s = 255 / (255 - 126 x 0.363) = 1.219. With d = 31 the slope is
        // taken from 96 to 158, clear of the knees, which end near 63 and 192.
        const int L = int(0.25 * M);
        const double s = M / (M - 2.0 * L * (1.0 - 2.0 / M_PI));
        const int d = M / 8;  // well inside the middle part
        EXPECT_NEAR(double(t[M / 2 + d] - t[M / 2 - d]) / (2 * d), s, 0.03);
        // The knees start flat.
        EXPECT_LE(t[1], 1);

        // Copies carry the fractions.
        std::unique_ptr<PixOp> twin(op.copy());
        // The copy is taken after the original has run and must give the same curve. The cast
        // relies on copy() returning a PixOpLookup.
        EXPECT_EQ(curve_of(*static_cast<PixOpLookup*>(twin.get()), wide), t);
    }
}

// The fractions add up to exactly 1, leaving no straight middle part. Only the fixed end points
// and a curve that never falls are required here, not its shape.
TEST(PixOpSoftContrast, AllOfTheRangeInOneKnee) {
    for (const auto& [a, b] : {std::pair{1.0, 0.0}, std::pair{0.0, 1.0}, std::pair{0.5, 0.5}}) {
        SCOPED_TRACE(testing::Message() << a << " " << b);
        PixOpSoftContrast op(a, b);
        for (bool wide : {false, true}) {
            const int M = wide ? 65535 : 255;
            const std::vector<int> t = curve_of(op, wide);
            EXPECT_EQ(t[0], 0);
            EXPECT_EQ(t[M], M);
            for (int i = 1; i <= M; ++i) ASSERT_GE(t[i], t[i - 1]) << i;
        }
    }
}

}  // namespace

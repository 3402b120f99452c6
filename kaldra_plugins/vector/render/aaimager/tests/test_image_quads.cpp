// Image quadrilaterals on both imagers, through a synthetic row source whose
// sample at image position (u, v) is red u * 4096, green v * 4096 (16-bit),
// so each deposited pixel tells where in the image it was taken. The
// anti-aliased imager samples at pixel centres, the point-sampled one at the
// left side of each pixel along the row's centre line.
#include <gtest/gtest.h>

#include <cmath>

#include "ImageQuadPrimitive.h"
#include "ImagerTestSupport.h"

using namespace imager_test;

namespace {

class GradientSource : public ImageRowSource {
public:
    bool fill_row(QORPixelRow& row, const Vector2& start, const Vector2& step, int flag) override {
        ++calls;
        last_flag = flag;
        first_start = calls == 1 ? start : first_start;
        last_step = step;
        if (fail) return false;
        const bool eight = row.bytes_per_sample() == 1;
        for (uint32_t i = 0; i < row.width(); ++i) {
            const Vector2 p = start + step * static_cast<double>(i);
            // Premultiplied by the alpha.
            const uint32_t v[4] = {channel(p.x) * alpha / 65535, channel(p.y) * alpha / 65535, 0, alpha};
            for (int k = 0; k < 4; ++k) {
                if (eight)
                    row.pixel(i)[k] = static_cast<unsigned char>(v[k] >> 8);
                else
                    reinterpret_cast<uint16_t*>(row.pixel(i))[k] = static_cast<uint16_t>(v[k]);
            }
        }
        row.set_premultiplied(true);
        return true;
    }
    static uint32_t channel(double u) { return static_cast<uint32_t>(std::clamp(u * 4096.0, 0.0, 65535.0)); }

    int calls = 0, last_flag = -1;
    Vector2 first_start, last_step;
    bool fail = false;
    uint32_t alpha = 65535;
};

ImageQuadPrimitive* image_quad(const std::vector<Vector2>& c, const std::vector<Vector2>& image, double opacity,
                               ImageRowSource* source) {
    return new ImageQuadPrimitive(c.data(), image.data(), opacity, source);
}

TEST(ImageQuads, PixelsComeFromTheirImagePositions) {
    // The image mapped one to one: pixel (x, y) samples the image at its centre.
    for (bool aa : {true, false}) {
        GradientSource src;
        Frame f = render(8, 4, aa, true, [&](ImagerDriver& d) {
            d.add_primitive(image_quad(rect(0, 0, 8, 4), rect(0, 0, 8, 4), 1.0, &src));
        });
        EXPECT_EQ(src.last_flag, aa ? 1 : 0);
        const double u0 = aa ? 0.5 : 0.0;
        EXPECT_NEAR(src.last_step.x, 1.0, 1e-9);
        EXPECT_NEAR(src.last_step.y, 0.0, 1e-9);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) {
                EXPECT_EQ(f.at(x, y).alpha, 65535) << x << "," << y << " aa " << aa;
                EXPECT_NEAR(f.at(x, y).red, GradientSource::channel(x + u0), 1) << x << "," << y << " aa " << aa;
                EXPECT_NEAR(f.at(x, y).green, GradientSource::channel(y + 0.5), 1) << x << "," << y << " aa " << aa;
            }
    }
}

TEST(ImageQuads, ScaledImageStepsAcrossTheRow) {
    // Twice the image's size: half an image unit per pixel, on both imagers.
    for (bool aa : {true, false}) {
        GradientSource src;
        Frame f = render(8, 4, aa, true, [&](ImagerDriver& d) {
            d.add_primitive(image_quad(rect(0, 0, 8, 4), rect(0, 0, 4, 2), 1.0, &src));
        });
        EXPECT_NEAR(src.last_step.x, 0.5, 1e-9) << aa;
        EXPECT_NEAR(f.at(5, 2).red, GradientSource::channel(aa ? 2.75 : 2.5), 1) << aa;
        EXPECT_NEAR(f.at(5, 2).green, GradientSource::channel(1.25), 1) << aa;
    }
}

TEST(ImageQuads, EdgesTakeTheirCoverageAndOpacityScalesAlpha) {
    struct Case {
        double opacity;
        uint32_t source_alpha;
        uint16_t inside_alpha;
    } cases[] = {
        {1.0, 65535, 65535},
        {0.5, 65535, 32768},          // 0.5 * 65535 rounds to 32768
        {1.0, 32768, 32768},          // a translucent source pixel
        {0.5, 32768, 16384},          // 32768 * 32768 / 65535
    };
    for (const Case& c : cases) {
        GradientSource src;
        src.alpha = c.source_alpha;
        Frame f = render(6, 3, true, true, [&](ImagerDriver& d) {
            d.add_primitive(image_quad(rect(0.5, 0, 5, 3), rect(0.5, 0, 5, 3), c.opacity, &src));
        });
        EXPECT_EQ(f.at(2, 1).alpha, c.inside_alpha) << c.opacity << " " << c.source_alpha;
        // Column 0 is half covered.
        EXPECT_NEAR(f.at(0, 1).alpha, c.inside_alpha / 2, 2) << c.opacity << " " << c.source_alpha;
        EXPECT_EQ(f.at(5, 1).alpha, 0);
    }
}

TEST(ImageQuads, LeftOfTheImageStartsAtColumnZero) {
    for (bool aa : {true, false}) {
        GradientSource src;
        Frame f = render(6, 2, aa, true, [&](ImagerDriver& d) {
            d.add_primitive(image_quad(rect(-3.5, 0, 4, 2), rect(0, 0, 7.5, 2), 1.0, &src));
        });
        // Column 0's centre lies 4 image units from the quad's left side; the
        // point-sampled span starts at the rounded -4, half a unit left of it.
        const double u0 = aa ? 4.0 : 3.5;
        EXPECT_NEAR(src.first_start.x, u0, 1e-9) << aa;
        EXPECT_NEAR(f.at(0, 0).red, GradientSource::channel(u0), 1) << aa;
        EXPECT_NEAR(f.at(3, 1).red, GradientSource::channel(u0 + 3), 1) << aa;
    }
}

TEST(ImageQuads, FailingSourceOrZeroOpacityDrawsNothing) {
    for (bool aa : {true, false})
        for (int variant = 0; variant < 3; ++variant) {
            GradientSource src;
            src.fail = variant == 0;
            const double opacity = variant == 1 ? 0.0 : 1.0;
            Frame f = render(4, 4, aa, variant == 2 ? false : true, [&](ImagerDriver& d) {
                d.add_primitive(image_quad(rect(0, 0, 4, 4), rect(0, 0, 4, 4), opacity, variant == 2 ? nullptr : &src));
            });
            EXPECT_EQ(f.alpha_sum(), 0.0) << "aa " << aa << " variant " << variant;
        }
}

TEST(ImageQuads, EightBitRowsAndATranslucentSource) {
    for (bool aa : {true, false}) {
        GradientSource src;
        src.alpha = 128 * 257;  // 128 in 8 bits
        Frame f = render(4, 2, aa, false, [&](ImagerDriver& d) {
            d.add_primitive(image_quad(rect(0, 0, 4, 2), rect(0, 0, 4, 2), 1.0, &src));
        });
        EXPECT_NEAR(f.at(1, 0).alpha >> 8, 128, 1) << aa;
        // Red 24 (1.5 or 1.0 * 4096, 8 bits), premultiplied to 12, reads back
        // within the rounding of 8-bit premultiplication.
        EXPECT_NEAR(f.at(1, 0).red >> 8, GradientSource::channel(aa ? 1.5 : 1.0) >> 8, 2) << aa;
    }
}

}  // namespace

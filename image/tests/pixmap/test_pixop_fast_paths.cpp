// The vector and table loops of the per-pixel operations against plain
// per-pixel references, on images mixing opaque runs, transparent and
// part-covered pixels, with widths that leave a tail after the vector blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "PixOpTint.h"
#include "QORColour.h"
#include "SimdLevel.h"
#include "pixop_test_support.h"

namespace {

// Premultiplied samples: mostly opaque runs, some alpha 0, some in between,
// and a few colour samples above their alpha.
std::vector<int> mixed_samples(int w, int h, uint32_t type, unsigned seed) {
    const QORPixmap probe(1, 1, type);
    const int spp = int(probe.samples_per_pixel());
    const int M = probe.bits_per_sample() == 16 ? 65535 : 255;
    const bool alpha_first = type == QORPixmap::ABGR8 || type == QORPixmap::ABGR16;
    std::mt19937 rng(seed);
    std::vector<int> s;
    for (int i = 0; i < w * h; ++i) {
        const unsigned pick = rng() % 16;
        int a = pick < 11 ? M : pick < 13 ? 0 : pick < 15 ? int(rng() % (M + 1)) : 1;
        if (spp == 3) a = M;
        const int over = rng() % 32 == 0 ? M : a;  // occasionally above alpha
        for (int c = 0; c < spp; ++c) {
            const bool is_alpha = spp == 4 && c == (alpha_first ? 0 : 3);
            s.push_back(is_alpha ? a : int(rng() % (over + 1)));
        }
    }
    return s;
}

// The tint worked one pixel at a time in 64-bit arithmetic.
std::vector<int> tint_reference(const PixOpTint& op, uint32_t type, int w, int h, std::vector<int> s) {
    const QORPixmap probe(1, 1, type);
    const int spp = int(probe.samples_per_pixel());
    const int64_t M = probe.bits_per_sample() == 16 ? 65535 : 255;
    const bool alpha_first = type == QORPixmap::ABGR8 || type == QORPixmap::ABGR16;
    const int off[3] = {alpha_first ? 3 : 0, alpha_first ? 2 : 1, alpha_first ? 1 : 2};
    const int ai = spp == 4 ? (alpha_first ? 0 : 3) : -1;
    const int64_t A = op.amount(), K = 65536 - A;
    for (int i = 0; i < w * h; ++i) {
        int* px = s.data() + size_t(i) * spp;
        const int64_t a = ai < 0 ? M : px[ai];
        if (a == 0) continue;
        int64_t u[3];
        // Unpremultiplied; at 8 bits a sample above its alpha is capped at 255.
        for (int c = 0; c < 3; ++c) {
            const int64_t v = px[off[c]];
            u[c] = a == M ? v : M == 255 ? std::min<int64_t>(255, v * 255 / a) : v * 65535 / a;
        }
        // The wide loop takes its grey from the premultiplied samples.
        const int64_t* gs = u;
        const int64_t pm[3] = {px[off[0]], px[off[1]], px[off[2]]};
        if (M == 65535) gs = pm;
        const int64_t g = (5 * gs[0] + 9 * gs[1] + 2 * gs[2]) >> 4;
        for (int c = 0; c < 3; ++c) {
            const int64_t mixed = (u[c] * K + ((op.tint(c) * g) >> 16) * A) >> 16;
            px[off[c]] = int(a == M ? std::min(mixed, M) : std::min(a * mixed / M, a));
        }
    }
    return s;
}

TEST(PixOpFastPaths, TintMatchesThePerPixelReference) {
    struct Setting {
        double r, g, b, amount;
    } settings[] = {
        {1.0, 1.0, 1.0, 1.0},       // monochrome
        {0.9, 0.5, 0.2, 0.35},      // part tinted
        {3.0, 0.0, 40000.0, 0.8},   // components past white saturate
        {0.25, 0.75, 1.0, 0.0},     // no amount: unchanged
    };
    const uint32_t types[] = {QORPixmap::RGBA8, QORPixmap::ABGR8, QORPixmap::RGB8, QORPixmap::RGBA16,
                              QORPixmap::RGB16};
    const int widths[] = {1, 8, 29, 64};
    for (const SimdLevel level : {SimdLevel::NONE, simd_machine_level()}) {
        ScopedSimdLevel scoped(level);
        for (const Setting& st : settings)
            for (const uint32_t type : types)
                for (const int w : widths) {
                    SCOPED_TRACE(testing::Message() << "level " << int(level) << " tint " << st.r << ' ' << st.g
                                                    << ' ' << st.b << " amount " << st.amount << " type " << type
                                                    << " width " << w);
                    const int h = 3;
                    const std::vector<int> in = mixed_samples(w, h, type, unsigned(w * 131 + type));
                    PixOpTint op(QORColour(st.r, st.g, st.b, 1.0, false), st.amount);
                    auto p = make_pixmap(w, h, type, in);
                    ASSERT_TRUE(op.apply_in_place(p.get()));
                    EXPECT_EQ(samples_of(*p), tint_reference(op, type, w, h, in));
                }
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CNodeRegBlur.h"
#include "MaskDGImage.h"
#include "NumericCellData.h"
#include "NumericKeyCell.h"
#include "NumericSubColumn.h"
#include "ProgressMonitor.h"
#include "QORPixmap.h"
#include "RegBlurKernel.h"
#include "RegPlugin.h"
#include "SimdLevel.h"
#include "StreamRoundTrip.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

std::unique_ptr<QORPixmap> filled(int w, int h, std::uint8_t v) {
    auto p = std::make_unique<QORPixmap>(w, h, QORPixmap::RGBA8);
    for (int y = 0; y < h; ++y) std::fill(p->row(y), p->row(y) + w * 4, v);
    return p;
}

std::uint8_t at(const QORPixmap& p, int x, int y, int c = 0) { return p.row(y)[x * 4 + c]; }

class StopAfter : public ProgressMonitor {
public:
    explicit StopAfter(int polls) : left_(polls) {}
    bool poll(int) override { return left_-- <= 0; }

private:
    int left_;
};

// The separable pass as written out: horizontal with border samples, then the
// vertical taps over the interior columns of the turned image.
std::vector<std::uint8_t> reference_pass(const RegBlurKernel& k, const std::vector<std::uint8_t>& src, int w, int h) {
    const int rx = k.rx(), ry = k.ry(), n = k.size();
    auto s = [&](const std::vector<std::uint8_t>& v, int x, int y, int c) { return v[(y * w + x) * 4 + c]; };
    std::vector<std::uint8_t> hor = src;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                // The pixels next to the end windows keep their sums.
                const bool interior = ry < y && y < h - ry && x > rx && x < w - rx - 1;
                std::uint64_t acc = 0;
                int outside = 0;
                bool equal = true;
                int first = -1;
                for (int t = 0; t <= 2 * rx; ++t) {
                    const int X = x - rx + t;
                    if (X < 0 || X >= w) {
                        ++outside;
                        continue;
                    }
                    acc += std::uint64_t(s(src, X, y, c)) * k.x_weights()[t];
                    if (first < 0) first = s(src, X, y, c);
                    equal = equal && s(src, X, y, c) == first;
                }
                if (interior && equal) continue;
                if (outside > 0) acc = acc * n / (n - outside);
                hor[(y * w + x) * 4 + c] = std::uint8_t(std::min<std::uint64_t>(acc >> 15, 255));
            }
    std::vector<std::uint8_t> out = hor;
    for (int y = ry + 1; y < h - ry; ++y)
        for (int x = ry; x <= w - ry - 2; ++x)
            for (int c = 0; c < 4; ++c) {
                std::uint64_t acc = 0;
                bool equal = true;
                for (int t = 0; t <= 2 * ry; ++t) {
                    acc += std::uint64_t(s(hor, x, y - ry + t, c)) * k.y_weights()[t];
                    equal = equal && s(hor, x, y - ry + t, c) == s(hor, x, y - ry, c);
                }
                if (!equal) out[(y * w + x) * 4 + c] = std::uint8_t(std::min<std::uint64_t>(acc >> 15, 255));
            }
    return out;
}

}  // namespace

TEST(RegBlur, KernelSetUp) {
    const struct {
        double rx, ry, ramp;
        int want_rx, want_ry, fade;
    } rows[] = {
            {1, 1, 0, 1, 1, 0},
            {0.2, 2.0, 2, 1, 2, 3},
            {0, 0, 0.5, 0, 0, 2},
            {3, 0, 0, 3, 0, 0},
            {1e10, 0, 0, 1024, 0, 0},  // the track's maximum: capped, not allocated
    };
    for (const auto& r : rows) {
        RegBlurKernel k(r.rx, r.ry, r.ramp);
        EXPECT_EQ(k.rx(), r.want_rx);
        EXPECT_EQ(k.ry(), r.want_ry);
        EXPECT_EQ(k.fade_count(), r.fade);
        EXPECT_EQ(k.size(), (2 * r.want_rx + 1) * (2 * r.want_ry + 1));
        EXPECT_EQ(k.weight(0, 0) > 0, true);
        // The outer ring of a lobe is 0.
        if (r.want_rx > 0) {
            EXPECT_EQ(k.weight(r.want_rx, 0), 0u);
        }
    }
    RegBlurKernel one(1, 1, 0);
    EXPECT_EQ(one.x_weights(), (std::vector<std::uint32_t>{0, 32768, 0}));
    EXPECT_EQ(one.y_weights(), (std::vector<std::uint32_t>{0, 32768, 0}));
    EXPECT_EQ(RegBlurKernel(0, 0, 0).weight(0, 0), 32768u);
    // Normalised: the weights sum to 1.0 or just below it.
    RegBlurKernel big(8, 5, 0);
    std::uint64_t sum = 0;
    for (int dy = -5; dy <= 5; ++dy)
        for (int dx = -8; dx <= 8; ++dx) sum += big.weight(dx, dy);
    EXPECT_LE(sum, 32768u);
    EXPECT_GT(sum, 32768u - 17u * 11u);
}

// Flat patches, so that the equal-window rule is taken too: every seventh
// pixel's run of three, or (cell > 0) cells of that size with a stray sample
// now and then, wider than the windows of radii up to 8.
std::vector<std::uint8_t> patches(int w, int h, int cell, std::mt19937& rng) {
    std::vector<std::uint8_t> src(size_t(w) * h * 4);
    for (size_t i = 0; i < src.size(); ++i) {
        const int x = int(i / 4) % w, y = int(i / 4) / w;
        if (cell == 0)
            src[i] = (i / 4) % 7 < 3 ? 90 : std::uint8_t(rng());
        else
            src[i] = rng() % 40 == 0 ? std::uint8_t(rng()) : std::uint8_t((x / cell * 7 + y / cell * 13) * (i % 4 + 3));
    }
    return src;
}

TEST(RegBlur, SeparablePassMatchesTheWrittenOutPass) {
    std::mt19937 rng(7);
    // Small images, then ones wide and tall enough for whole vector blocks
    // and their tails: radius 0, 1, odd sizes, a kernel wider than the image,
    // and windows of 255 rows or more (the wide run counters). Cells: the
    // sums with the equal-window rule fused, across and down (radii 2 to 6),
    // beside the flags and run counts, and columns too few for a vector.
    const struct {
        int w, h;
        double rx, ry;
        int cell;
    } rows[] = {{23, 17, 3, 2, 0},  {9, 31, 1, 4, 0},   {5, 5, 3, 3, 0},   {40, 3, 2, 1, 0},    {12, 12, 0.5, 0, 0},
                {71, 13, 0, 3, 0},  {69, 19, 5, 0, 0},  {83, 29, 8, 6, 0}, {7, 40, 20, 2, 0},   {130, 11, 32, 1, 0},
                {37, 9, 1, 1, 0},   {20, 270, 1, 130, 0}, {45, 30, 2, 2, 9}, {77, 41, 5, 3, 14}, {61, 44, 8, 8, 20},
                {19, 23, 2, 8, 6},  {100, 20, 7.5, 1, 12}, {90, 37, 9, 9, 25}, {26, 26, 2, 2, 5},  {58, 40, 6, 4, 16}};
    const SimdLevel levels[] = {SimdLevel::NONE, simd_machine_level()};
    for (const auto& r : rows) {
        const std::vector<std::uint8_t> src = patches(r.w, r.h, r.cell, rng);
        RegBlurKernel k(r.rx, r.ry, 0);
        const std::vector<std::uint8_t> want = reference_pass(k, src, r.w, r.h);
        for (const SimdLevel level : levels) {
            ScopedSimdLevel use(level);
            // The destination's bytes before do not matter.
            std::vector<std::uint8_t> dst(src.size(), 0xa5);
            ASSERT_TRUE(k.separable_pass(src.data(), dst.data(), r.w, r.h, nullptr));
            EXPECT_EQ(dst, want) << r.w << "x" << r.h << " r " << r.rx << "," << r.ry << " level " << int(level);
        }
    }
}

TEST(RegBlur, StoppedPassLeavesTheRowsNotMadeAsTheSource) {
    std::mt19937 rng(11);
    const int w = 40, h = 24;
    const std::vector<std::uint8_t> src = patches(w, h, 6, rng);
    const RegBlurKernel k(3, 3, 0);
    std::vector<std::uint8_t> full(src.size());
    ASSERT_TRUE(k.separable_pass(src.data(), full.data(), w, h, nullptr));
    // Stopped before row r of the horizontal pass: the rows above r - ry are
    // made; no rows, some, all but the last ry.
    for (const int polls : {0, 2, 3, 4, 10, h - 1}) {
        StopAfter stop(polls);
        std::vector<std::uint8_t> dst(src.size(), 0xa5);
        EXPECT_FALSE(k.separable_pass(src.data(), dst.data(), w, h, &stop));
        const size_t made = size_t(std::max(0, polls - 3)) * w * 4;
        std::vector<std::uint8_t> want(full.begin(), full.begin() + std::ptrdiff_t(made));
        want.insert(want.end(), src.begin() + std::ptrdiff_t(made), src.end());
        EXPECT_EQ(dst, want) << polls;
    }
}

TEST(RegBlur, UniformImageKeepsItsInterior) {
    auto image = filled(30, 20, 140);
    MaskDGImage none(30, 20, false);
    MaskDGImage line(30, 20, false);
    for (int y = 0; y < 20; ++y) line.set_bit(15, y);
    for (const MaskDGImage* m : {&none, &line}) {
        CaptureStderr();
        std::unique_ptr<QORPixmap> out(RegBlurKernel(4, 3, 0).apply(*image, *m, nullptr));
        EXPECT_EQ(GetCapturedStderr(),
                  "Starting reg blur\nconvolve_no_reg\nSearching\nApplying modified kernel\nFinished reg blur\n");
        ASSERT_NE(out, nullptr);
        // Away from the border rows (whose truncated weights lose a unit) and
        // the matte's reach, the equal windows keep their value exactly.
        for (int y = 7; y < 13; ++y)
            for (int x = 5; x < 11; ++x) ASSERT_EQ(at(*out, x, y), 140) << x << "," << y;
        // Near the line the cut kernel, renormalised, stays within a unit.
        for (int y = 7; y < 13; ++y)
            for (int x = 11; x < 20; ++x) ASSERT_NEAR(at(*out, x, y), 140, 1) << x << "," << y;
    }
}

TEST(RegBlur, NothingCrossesAMatteLineWithoutRamp) {
    // Black left of column 10, white from it on; the matte is column 10.
    const int w = 24, h = 16;
    auto image = filled(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 10; x < w; ++x)
            for (int c = 0; c < 4; ++c) image->row(y)[x * 4 + c] = 255;
    MaskDGImage line(w, h, false);
    for (int y = 0; y < h; ++y) line.set_bit(10, y);
    CaptureStderr();
    std::unique_ptr<QORPixmap> cut(RegBlurKernel(4, 4, 0).apply(*image, line, nullptr));
    MaskDGImage none(w, h, false);
    std::unique_ptr<QORPixmap> plain(RegBlurKernel(4, 4, 0).apply(*image, none, nullptr));
    GetCapturedStderr();
    for (int y = 5; y < h - 5; ++y) {
        for (int x = 5; x < 10; ++x) EXPECT_EQ(at(*cut, x, y), 0) << x << "," << y;
        for (int x = 11; x < w - 5; ++x) EXPECT_GE(at(*cut, x, y), 254) << x << "," << y;
    }
    // Without the matte the edge does blur.
    EXPECT_GT(at(*plain, 9, 8), 0);
    EXPECT_LT(at(*plain, 11, 8), 255);
}

TEST(RegBlur, RampFadesAlongTheRay) {
    // One column of weights; the matte two pixels below the centre.
    const int w = 1, h = 16;
    MaskDGImage line(w, h, false);
    line.set_bit(0, 7);
    RegBlurKernel k(0, 5, 2);
    ASSERT_EQ(k.fade_count(), 3);
    const RegBlurKernel before(k);
    k.cut(0, 5, w, h, line.bits(), line.row_bytes());
    // The side away from the line is untouched: it gives the normalisation.
    const double scale = double(k.weight(0, -1)) / before.weight(0, -1);
    EXPECT_NEAR(k.weight(0, 1), before.weight(0, 1) * scale, 2);
    EXPECT_NEAR(k.weight(0, 2), before.weight(0, 2) * 2 / 3 * scale, 2);
    EXPECT_NEAR(k.weight(0, 3), before.weight(0, 3) * 1 / 3 * scale, 2);
    EXPECT_EQ(k.weight(0, 4), 0u);
    EXPECT_GT(k.weight(0, -4), 0u);
    // Without a ramp the matte pixel's own entry goes, and all beyond it.
    RegBlurKernel hard(0, 5, 0);
    hard.cut(0, 5, w, h, line.bits(), line.row_bytes());
    EXPECT_GT(hard.weight(0, 1), 0u);
    for (int dy = 2; dy <= 5; ++dy) EXPECT_EQ(hard.weight(0, dy), 0u) << dy;
}

TEST(RegBlur, EdgeRenormalisationIsWideAndClamped) {
    // 255 x 32768 x the size of a radius-50 kernel is past 32 bits.
    const int n = 101 * 101;
    const std::uint64_t acc = 255ull * 32768ull * 3 / 10;
    const struct {
        std::uint64_t acc;
        int k;
        int want;
    } rows[] = {
            {acc, 3 * n / 4, 255},                                   // a quarter inside: past a byte
            {255ull * 32768ull, 0, 255},                             // nothing outside
            {100ull * 32768ull, n / 2, 199},                         // half inside
            {acc, n, 255 * 3 / 10},                                  // all outside: nothing to scale by
            {std::uint64_t(1) << 40, n - 1, 255},                    // no wrap
    };
    for (const auto& r : rows) EXPECT_EQ(reg_blur_renormalised(r.acc, n, r.k), r.want) << r.k;
    // The corner of a white image near a matte pixel: a quarter of a radius-8
    // kernel inside, renormalised past a byte (277, stored as 21 unclamped).
    auto image = filled(30, 30, 255);
    MaskDGImage dot(30, 30, false);
    dot.set_bit(7, 7);
    CaptureStderr();
    std::unique_ptr<QORPixmap> out(RegBlurKernel(8, 8, 0).apply(*image, dot, nullptr));
    GetCapturedStderr();
    ASSERT_NE(out, nullptr);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(at(*out, 0, 0, c), 255) << c;
}

TEST(RegBlur, AbortAndBadInput) {
    auto image = filled(20, 20, 0);
    for (int x = 0; x < 20; ++x) image->row(10)[x * 4] = 255;
    MaskDGImage none(20, 20, false);
    StopAfter stop(0);
    CaptureStderr();
    std::unique_ptr<QORPixmap> out(RegBlurKernel(3, 3, 0).apply(*image, none, &stop));
    ASSERT_NE(out, nullptr);
    // Stopped before the first row: the copy as it was.
    EXPECT_EQ(std::vector<std::uint8_t>(out->row(0), out->row(0) + 20 * 20 * 4),
              std::vector<std::uint8_t>(image->row(0), image->row(0) + 20 * 20 * 4));
    QORPixmap grey(8, 8, QORPixmap::GREY8);
    EXPECT_EQ(RegBlurKernel(3, 3, 0).apply(grey, none, nullptr), nullptr);
    // A matte of another size cuts nothing; a tiny image has only borders.
    auto tiny = filled(3, 2, 77);
    MaskDGImage other(5, 5, true);
    MaskDGImage empty(3, 2, false);
    std::unique_ptr<QORPixmap> small(RegBlurKernel(3, 3, 0).apply(*tiny, other, nullptr));
    std::unique_ptr<QORPixmap> plain(RegBlurKernel(3, 3, 0).apply(*tiny, empty, nullptr));
    GetCapturedStderr();
    ASSERT_NE(small, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(small->row(0), small->row(0) + 24),
              std::vector<std::uint8_t>(plain->row(0), plain->row(0) + 24));
}

TEST(RegBlur, NodeRadiusInOutputPixels) {
    reg_plugin_start_up();
    const struct {
        double scale;
        double r;
        double want;
    } rows[] = {{2.0, 3.0, 6.0}, {0.5, 3.0, 1.5}, {1.0, 0.0, 0.0}};
    for (const auto& r : rows) {
        Matrix44 m;
        m.set_scale(Vector2(r.scale, r.scale));
        double h = -1, v = -1;
        CNodeRegBlurOp::radii_for(r.r, m, h, v);
        EXPECT_NEAR(h, r.want, 1e-9);
        EXPECT_NEAR(v, r.want, 1e-9);
    }
    Matrix44 singular;
    singular.set_scale(Vector2(0.0, 1.0));
    double h = -1, v = -1;
    CaptureStderr();
    CNodeRegBlurOp::radii_for(3.0, singular, h, v);
    EXPECT_NE(GetCapturedStderr().find("Failed to invert view matrix.\n"), std::string::npos);
    EXPECT_EQ(h, 0.0);
    EXPECT_EQ(v, 0.0);

    unsigned char result = 1;
    std::unique_ptr<CNode> node(CNodeRegBlur::node_descriptor()->make_node(nullptr, &result));
    auto* blur = dynamic_cast<CNodeRegBlur*>(node.get());
    ASSERT_NE(blur, nullptr);
    auto* track = dynamic_cast<NumericSubColumn*>(blur->get_sub_column(1));
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->maximum().value(0), 1e10);
    auto* key = static_cast<NumericKeyCell*>(track->new_key());
    key->set_data(key->make_data());
    track->insert_key_cell(key, 1);
    static_cast<BaseNumericCellData*>(key->data())->set_component(0, -4.0);
    EXPECT_EQ(blur->radius_at(1), 0.0);
    static_cast<BaseNumericCellData*>(key->data())->set_component(0, 2.5);
    EXPECT_EQ(blur->radius_at(1), 2.5);
}

TEST(RegBlur, NodeReadsBackWithoutItsColumn) {
    reg_plugin_start_up();
    unsigned char result = 1;
    std::unique_ptr<CNode> node(CNodeRegBlur::node_descriptor()->make_node(nullptr, &result));
    auto* blur = static_cast<CNodeRegBlur*>(node.get());
    auto* track = static_cast<NumericSubColumn*>(blur->get_sub_column(1));
    auto* key = static_cast<NumericKeyCell*>(track->new_key());
    key->set_data(key->make_data());
    track->insert_key_cell(key, 1);
    static_cast<BaseNumericCellData*>(key->data())->set_component(0, 3.5);
    for (bool binary : {true, false}) {
        auto back = roundtrip::round_trip<CNodeRegBlur>(binary, blur);
        ASSERT_EQ(back.error, 0) << binary;
        ASSERT_NE(back.object, nullptr) << binary;
        // The sheet keeps the column: until it is bound the radius is 0.
        EXPECT_EQ(back.object->radius_at(1), 0.0) << binary;
        EXPECT_EQ(blur->radius_at(1), 3.5);
    }
}

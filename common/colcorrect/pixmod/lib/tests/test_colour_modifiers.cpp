// The black-and-white-point, HSV and tint modifiers on pixmaps and colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <cmath>
#include <tuple>
#include <vector>

#include "PixModHSVBlackWhite.h"
#include "PixModList.h"
#include "PixModRGBBlackWhite.h"
#include "PixModTint.h"
#include "QORPixmap.h"
#include "SimdLevel.h"

namespace {

// A one-row pixmap of the given type holding the samples.
template <class T>
std::unique_ptr<QORPixmap> row_of(uint32_t type, const std::vector<T>& samples) {
    uint32_t spp = 0;
    int bits = 0;
    QORPixmap::layout_of(type, &spp, &bits);
    // The width comes from the sample count, six RGB samples making two pixels, so samples must
    // hold whole pixels: the copy takes all of them.
    auto p = std::make_unique<QORPixmap>(static_cast<int>(samples.size() / spp), 1, type);
    std::memcpy(p->data(), samples.data(), samples.size() * sizeof(T));
    return p;
}

template <class T>
std::vector<T> samples_of(const QORPixmap& p) {
    const T* d = reinterpret_cast<const T*>(p.row(0));
    return std::vector<T>(d, d + static_cast<size_t>(p.width()) * p.samples_per_pixel());
}

using Bytes = std::vector<uint8_t>;
using Words = std::vector<uint16_t>;

// An RGB modifier with the given (channel, point) pairs flagged. The flags go in first, because
// setting the parameter is what moves the flagged points.
std::unique_ptr<PixModRGBBlackWhite> rgb(std::initializer_list<std::pair<int, int>> flags, float a) {
    auto m = std::make_unique<PixModRGBBlackWhite>();
    for (auto [c, p] : flags) m->set_point_flag(c, p, true);
    m->set_parameter(a);
    return m;
}

// m's result on a one-row 8-bit pixmap. It must be a new pixmap: p and r each delete what they
// hold, so one pointer in both would be deleted twice. A null result gives no samples, which fails
// the caller's comparison instead of crashing here.
Bytes modified(PixMod& m, uint32_t type, const Bytes& in) {
    auto p = row_of<uint8_t>(type, in);
    std::unique_ptr<QORPixmap> r(m.modify(p.get()));
    EXPECT_NE(r.get(), p.get());
    return r != nullptr ? samples_of<uint8_t>(*r) : Bytes{};
}

constexpr int R = 0, G = 1, B = 2;
constexpr int kBlack = PixModRGBBlackWhite::kBlack, kWhite = PixModRGBBlackWhite::kWhite;

// A black point of 0.5 maps x to 127.5 + x / 2, cut off and not rounded: 0 gives 127 and 128 gives
// 191. A white point moved by -1 lands on 0 and takes the whole channel with it. With alpha the
// straight sample is moved and multiplied back: 0 becomes 0.5, and 0.5 x 128 = 64.
TEST(RGBBlackWhite, EightBitCases) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<PixMod>()> make;
        uint32_t type;
        Bytes in, out;
    } cases[] = {
        {"W black 0.5", [] { return rgb({{R, kBlack}, {G, kBlack}, {B, kBlack}}, 0.5f); }, QORPixmap::RGB8,
         {0, 128, 255}, {127, 191, 255}},
        {"red white -1", [] { return rgb({{R, kWhite}}, -1.0f); }, QORPixmap::RGB8, {200, 100, 50, 255, 255, 255},
         {0, 100, 50, 0, 255, 255}},
        {"black 0 keeps 8 bits", [] { return rgb({{R, kBlack}, {G, kWhite}}, 0.0f); }, QORPixmap::RGB8,
         {1, 1, 1, 254, 254, 254}, {1, 1, 1, 254, 254, 254}},
        {"alpha 0 in flagged channels", [] { return rgb({{R, kBlack}, {G, kBlack}}, 0.5f); }, QORPixmap::RGBA8,
         {9, 8, 7, 0}, {0, 0, 7, 0}},
        {"premultiplied", [] { return rgb({{R, kBlack}}, 0.5f); }, QORPixmap::RGBA8, {0, 10, 20, 128},
         {64, 10, 20, 128}},
    };
    for (auto& c : cases) {
        auto m = c.make();
        EXPECT_EQ(modified(*m, c.type, c.in), c.out) << c.name;
    }
}

// A black point of 0 moves nothing, so a change can only come from the float arithmetic; the 8-bit
// case with the same parameter keeps its 1.
TEST(RGBBlackWhite, SixteenBitRedOneTruncatesToZero) {
    auto m = rgb({{R, kBlack}}, 0.0f);
    auto p = row_of<uint16_t>(QORPixmap::RGB16, Words{1, 1, 1, 65535, 40000, 2});
    std::unique_ptr<QORPixmap> r(m->modify(p.get()));
    ASSERT_NE(r, nullptr);
    const Words out = samples_of<uint16_t>(*r);
    EXPECT_EQ(out[0], 0);  // the single-precision 1/65535 times 65535 falls below 1
    EXPECT_EQ(out[1], 1);  // unflagged
    EXPECT_EQ(out[3], 65535);
}

TEST(RGBBlackWhite, ParameterOutOfRangeStillMovesFlaggedPoints) {
    auto m = rgb({{R, kBlack}}, 0.25f);
    m->set_parameter(1.5f);
    EXPECT_EQ(m->inq_parameter(), 0.25f);
    EXPECT_EQ(m->inq_point(R, kBlack), 1.5f);
    // With black at 1.5, red 0 maps to 1.5 and 200 to about 1.11, and both are limited to 255.
    EXPECT_EQ(modified(*m, QORPixmap::RGB8, {0, 3, 4, 200, 5, 6}), (Bytes{255, 3, 4, 255, 5, 6}));
}

TEST(RGBBlackWhite, ColoursAndMerging) {
    auto m = rgb({{G, kWhite}}, -0.5f);
    const QORColour c = m->modify_colour(QORColour(0.75, 0.5, 0.25, 0.5, false));
    EXPECT_FLOAT_EQ(c.red(), 0.75f);  // no flag: only limited
    EXPECT_FLOAT_EQ(c.green(), 0.25f);
    EXPECT_FLOAT_EQ(c.alpha(), 0.5f);
    EXPECT_FALSE(c.is_premultiplied());

    auto other = rgb({{R, kBlack}}, 0.2f);
    ASSERT_TRUE(m->inq_can_merge(*other));
    std::unique_ptr<PixMod> merged(m->merged_with(*other));
    auto* mm = dynamic_cast<PixModRGBBlackWhite*>(merged.get());
    ASSERT_NE(mm, nullptr);
    EXPECT_TRUE(mm->inq_merged());
    // The merged modifier carries the other's flagged point but reports the parameter of the one
    // it was called on.
    EXPECT_TRUE(mm->inq_point_flag(R, kBlack));
    EXPECT_FLOAT_EQ(mm->inq_point(R, kBlack), 0.2f);
    EXPECT_EQ(mm->inq_parameter(), -0.5f);
    EXPECT_FALSE(mm->inq_can_merge(PixMod()));
    // Both flag green's white point here, where the pair that merged flagged different points.
    EXPECT_FALSE(m->inq_can_merge(*rgb({{G, kWhite}}, 0.1f)));
    EXPECT_FALSE(m->inq_can_merge(PixModTint()));
    std::unique_ptr<PixMod> idle(rgb({}, 0.0f)->merged_with(PixMod()));
    EXPECT_EQ(idle->inq_kind(), PixMod::kIdentity);
}

// One adjustment of one channel. The flag has to be set before the parameter, or the adjustment
// stays as it was until the parameter next changes (ParameterRules).
std::unique_ptr<PixModHSVBlackWhite> hsv(int channel, int adjustment, float a) {
    auto m = std::make_unique<PixModHSVBlackWhite>();
    m->set_point_flag(channel, adjustment, true);
    m->set_parameter(a);
    return m;
}

// A gain is 1 plus the parameter: 1.5 takes 100, 50, 0 to 150, 75, 0, and in the premultiplied
// case 25 to 37.5, rounded to 38. A saturation gain of 1 - 1 = 0 brings every sample up to the
// largest, 200. Grey has saturation 0, which a positive exponent leaves at 0.
TEST(HSVBlackWhite, PixelCases) {
    using H = PixModHSVBlackWhite;
    struct Case {
        const char* name;
        int channel, adjustment;
        float a;
        uint32_t type;
        Bytes in, out;
    } cases[] = {
        {"value gain", H::kValue, H::kGain, 0.5f, QORPixmap::RGB8, {100, 50, 0}, {150, 75, 0}},
        {"grey stays grey", H::kSaturation, H::kGamma, 1.0f, QORPixmap::RGB8, {90, 90, 90}, {90, 90, 90}},
        {"alpha 0 copied", H::kValue, H::kGain, 0.5f, QORPixmap::RGBA8, {3, 2, 1, 0}, {3, 2, 1, 0}},
        {"premultiplied value gain", H::kValue, H::kGain, 0.5f, QORPixmap::RGBA8, {50, 25, 0, 128},
         {75, 38, 0, 128}},
        {"saturation gain to grey", H::kSaturation, H::kGain, -1.0f, QORPixmap::RGB8, {200, 100, 0},
         {200, 200, 200}},
    };
    for (auto& c : cases) {
        auto m = hsv(c.channel, c.adjustment, c.a);
        EXPECT_EQ(modified(*m, c.type, c.in), c.out) << c.name;
    }
}

TEST(HSVBlackWhite, ParameterRules) {
    auto m = hsv(PixModHSVBlackWhite::kValue, PixModHSVBlackWhite::kGamma, 1.0f);
    // Both ends fit 4 to the power of minus the parameter: 1 gives 1/4 and -1 gives 4.
    EXPECT_FLOAT_EQ(m->inq_exponent(PixModHSVBlackWhite::kValue), 0.25f);
    m->set_parameter(-1.0f);
    EXPECT_FLOAT_EQ(m->inq_exponent(PixModHSVBlackWhite::kValue), 4.0f);

    // A flag set after the parameter waits for its next change.
    PixModHSVBlackWhite late;
    late.set_parameter(0.5f);
    late.set_point_flag(PixModHSVBlackWhite::kSaturation, PixModHSVBlackWhite::kGain, true);
    EXPECT_EQ(late.inq_adjustment(PixModHSVBlackWhite::kSaturation, PixModHSVBlackWhite::kGain), 1.0f);
    late.set_parameter(0.25f);
    // Worked out afresh from the new parameter as 1 + 0.25, with nothing left of the earlier 0.5.
    EXPECT_EQ(late.inq_adjustment(PixModHSVBlackWhite::kSaturation, PixModHSVBlackWhite::kGain), 1.25f);

    // Near zero it is the identity and gives an unchanged copy.
    auto idle = hsv(PixModHSVBlackWhite::kValue, PixModHSVBlackWhite::kGain, 0.001f);
    EXPECT_TRUE(idle->inq_identity());
    auto p = row_of<uint8_t>(QORPixmap::RGB8, Bytes{100, 50, 0});
    p->set_dpi_and_aspect(72, 2.0);
    std::unique_ptr<QORPixmap> r(idle->modify(p.get()));
    EXPECT_EQ(samples_of<uint8_t>(*r), (Bytes{100, 50, 0}));
    // The copy keeps the aspect ratio of 2, where the RGB modifier's changed pixmap has square
    // pixels (ResultKeepsResolutionWithSquarePixels).
    EXPECT_EQ(r->pixel_aspect_ratio(), 2.0);

    auto other = hsv(PixModHSVBlackWhite::kSaturation, PixModHSVBlackWhite::kGain, 0.5f);
    std::unique_ptr<PixMod> merged(m->merged_with(*other));
    auto* mm = dynamic_cast<PixModHSVBlackWhite*>(merged.get());
    ASSERT_NE(mm, nullptr);
    // The merged parameter is 1, neither m's -1 nor the other's 0.5; the other's saturation gain
    // still carries over as 1 + 0.5.
    EXPECT_EQ(mm->inq_parameter(), 1.0f);
    EXPECT_FLOAT_EQ(mm->inq_adjustment(PixModHSVBlackWhite::kSaturation, PixModHSVBlackWhite::kGain), 1.5f);
    EXPECT_FALSE(mm->inq_equal(*m));
}

std::unique_ptr<PixModTint> tint(const QORColour& c, bool preserve, float a) {
    auto m = std::make_unique<PixModTint>();
    m->set_tint(c);
    m->set_preserve_contrast(preserve);
    m->set_parameter(a);
    return m;
}

// At parameter 1 a flat tint replaces the colour, while one that preserves contrast scales with
// the pixel: white becomes the full tint and black stays black. Results are premultiplied, so red
// at alpha 102 is 102. At alpha 0 the samples become 0, unlike with the HSV modifier, which keeps
// them.
TEST(Tint, PixelCases) {
    const QORColour red(1.0, 0.0, 0.0, 1.0, false);
    struct Case {
        const char* name;
        bool preserve;
        uint32_t type;
        Bytes in, out;
    } cases[] = {
        {"flat", false, QORPixmap::RGB8, {10, 200, 30, 255, 255, 255}, {255, 0, 0, 255, 0, 0}},
        {"preserve white", true, QORPixmap::RGB8, {255, 255, 255, 0, 0, 0}, {255, 0, 0, 0, 0, 0}},
        {"alpha 0", false, QORPixmap::RGBA8, {5, 6, 7, 0}, {0, 0, 0, 0}},
        {"premultiplied flat", false, QORPixmap::RGBA8, {10, 20, 30, 102}, {102, 0, 0, 102}},
    };
    for (auto& c : cases) {
        auto m = tint(red, c.preserve, 1.0f);
        EXPECT_EQ(modified(*m, c.type, c.in), c.out) << c.name;
    }
    auto half = tint(red, false, 0.5f);
    auto p = row_of<uint16_t>(QORPixmap::RGB16, Words{0, 65535, 1000});
    std::unique_ptr<QORPixmap> r(half->modify(p.get()));
    // Half of each sample plus half the tint: red 0 gives 0.5 x 65535 = 32767.5, rounded up to
    // 32768, green 65535 the same, and blue 1000 gives 500.
    EXPECT_EQ(samples_of<uint16_t>(*r), (Words{32768, 32768, 500}));
}

TEST(Tint, AmountRangeAndColours) {
    auto m = tint(QORColour(0.0, 0.0, 1.0, 1.0, false), true, 0.5f);
    // Values outside 0 to 1 are ignored and not clamped: a clamp would leave 1 here and 0 after
    // the next call.
    m->set_parameter(1.5f);
    EXPECT_EQ(m->inq_parameter(), 0.5f);
    m->set_parameter(-0.5f);
    EXPECT_EQ(m->inq_parameter(), 0.5f);
    const QORColour c = m->modify_colour(QORColour(1.0, 1.0, 1.0, 0.5, false));
    // White under a preserving blue tint goes towards pure blue; halfway there red is 0.5 and blue
    // still 1.
    EXPECT_FLOAT_EQ(c.red(), 0.5f);
    EXPECT_FLOAT_EQ(c.blue(), 1.0f);
    EXPECT_FLOAT_EQ(c.alpha(), 0.5f);
    EXPECT_FALSE(m->inq_can_merge(*rgb({}, 0.1f)));
    EXPECT_TRUE(m->inq_equal(*tint(QORColour(0.0, 0.0, 1.0, 1.0, false), true, 0.5f)));
    EXPECT_FALSE(m->inq_equal(*tint(QORColour(0.0, 0.0, 1.0, 1.0, false), false, 0.5f)));
}

TEST(ColourModifiers, OtherPixmapTypesComeBackUnchanged) {
    std::unique_ptr<PixMod> mods[] = {rgb({{R, kBlack}}, 0.5f), hsv(1, 1, 0.5f),
                                      tint(QORColour(1.0, 0.0, 0.0, 1.0, false), false, 1.0f)};
    for (auto& m : mods) {
        for (uint32_t type : {QORPixmap::GREY8, QORPixmap::GREY_ALPHA8}) {
            auto p = row_of<uint8_t>(type, Bytes{10, 20});
            std::unique_ptr<QORPixmap> r(m->modify(p.get()));
            ASSERT_NE(r, nullptr);
            EXPECT_NE(r.get(), p.get());
            EXPECT_EQ(r->type(), type);
            EXPECT_EQ(samples_of<uint8_t>(*r), (Bytes{10, 20}));
        }
        EXPECT_EQ(m->modify(nullptr), nullptr);
    }
}

TEST(ColourModifiers, ResultKeepsResolutionWithSquarePixels) {
    auto m = rgb({{R, kBlack}}, 0.5f);
    auto p = row_of<uint8_t>(QORPixmap::RGBA8, Bytes{1, 2, 3, 255});
    p->set_dpi_and_aspect(144, 2.0);
    std::unique_ptr<QORPixmap> r(m->modify(p.get()));
    EXPECT_EQ(r->dpi(), 144);
    EXPECT_EQ(r->pixel_aspect_ratio(), 1.0);
}

TEST(ColourModifiers, ChainAppliesInTurn) {
    auto a = rgb({{R, kBlack}}, 0.5f);
    auto b = tint(QORColour(0.0, 1.0, 0.0, 1.0, false), true, 0.5f);
    std::unique_ptr<PixModList> chain(a->followed_by(*b));
    EXPECT_EQ(chain->inq_kind(), PixMod::kList);
    EXPECT_EQ(chain->count(), 2);
    const QORColour c(0.2, 0.4, 0.6, 1.0, false);
    const QORColour expected = b->modify_colour(a->modify_colour(c));
    EXPECT_EQ(chain->modify_colour(c), expected);
    auto p = row_of<uint8_t>(QORPixmap::RGB8, Bytes{10, 100, 200});
    // The expected pixmap passes through 8 bits between the steps: red 10 becomes 127.5 + 5, cut
    // to 132, before the tint sees it. The chain is held to that result.
    std::unique_ptr<QORPixmap> step(a->modify(p.get()));
    std::unique_ptr<QORPixmap> both(b->modify(step.get()));
    std::unique_ptr<QORPixmap> r(chain->modify(p.get()));
    EXPECT_EQ(samples_of<uint8_t>(*r), samples_of<uint8_t>(*both));
}

}  // namespace

#include "hsv_rgb_conversion.h"

namespace {

// The 8-bit path takes its adjustments from tables: the same as the steps
// pixel by pixel.
TEST(HSVBlackWhite, TablesGiveThePixelByPixelResult) {
    for (auto [channel, adjustment, a] : {std::tuple{0, 0, 0.4f}, std::tuple{1, 0, -0.7f}, std::tuple{0, 1, 0.3f}}) {
        auto m = hsv(channel, adjustment, a);
        Bytes in;
        // Each step divides 255, so every channel reaches both ends: 18 x 16 x 6 = 1728 colours.
        for (int r = 0; r < 256; r += 15)
            for (int g = 0; g < 256; g += 17)
                for (int b = 0; b < 256; b += 51) in.insert(in.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
        const Bytes out = modified(*m, QORPixmap::RGB8, in);
        // The samples are multiplied by a float 1/255, not divided by 255: the two can differ in
        // the last bit, which may tip a result at a rounding edge. hsv_reference does the same
        // without alpha.
        const float inv = static_cast<float>(1.0 / 255);
        for (size_t i = 0; i < in.size(); i += 3) {
            float h, s, v, r, g, b;
            convert_rgb_to_hsv(in[i] * inv, in[i + 1] * inv, in[i + 2] * inv, &h, &s, &v);
            m->adjust(s, v);
            convert_hsv_to_rgb(h, s, v, &r, &g, &b);
            ASSERT_EQ(out[i], std::lround(r * 255.0f)) << i;
            ASSERT_EQ(out[i + 1], std::lround(g * 255.0f)) << i;
            ASSERT_EQ(out[i + 2], std::lround(b * 255.0f)) << i;
        }
    }
}

}  // namespace

#include "PixModTestSupport.h"

namespace {

// One pixel by the HSV steps as written: straight colour, conversions, the
// adjustment, samples rounded half away from zero.
template <class T>
void hsv_reference(const PixModHSVBlackWhite& m, const T* in, T* out, int spp, uint32_t max) {
    float scale = static_cast<float>(max), r = 0, g = 0, b = 0, h = 0, s = 0, v = 0;
    if (spp == 4) {
        // Alpha is written before the early return, so a pixel of alpha 0 comes out whole, its
        // colour samples copied as they are.
        out[3] = in[3];
        if (in[3] == 0) {
            std::copy(in, in + 3, out);
            return;
        }
        // Dividing and later multiplying by the pixel's own alpha goes to straight colour and
        // back: 50 at alpha 128 is 0.390625, and a value gain of 1.5 makes it 0.5859375, stored as
        // 75.
        scale = static_cast<float>(in[3]);
        convert_rgb_to_hsv(in[0] / scale, in[1] / scale, in[2] / scale, &h, &s, &v);
    } else {
        const float inv = static_cast<float>(1.0 / max);
        convert_rgb_to_hsv(in[0] * inv, in[1] * inv, in[2] * inv, &h, &s, &v);
    }
    m.adjust(s, v);
    convert_hsv_to_rgb(h, s, v, &r, &g, &b);
    const float rgb[3] = {r, g, b};
    // The limit is max and not the alpha. Unclamped, a product of 300 would wrap to 44 in 8 bits.
    // The bounds are long because lround returns long and clamp takes a single type.
    for (int k = 0; k < 3; ++k) out[k] = static_cast<T>(std::clamp(std::lround(rgb[k] * scale), 0L, long(max)));
}

// Checks got against hsv_reference up to the first pixel that differs, so a broken path reports
// one position and not a million. T must be the pixmaps' sample type, since it sets both the step
// along the row and the maximum, and got must have src's size and type.
template <class T>
bool equals_reference(const PixModHSVBlackWhite& m, const QORPixmap& src, const QORPixmap& got) {
    const int spp = static_cast<int>(src.samples_per_pixel());
    const uint32_t max = sizeof(T) == 1 ? 255u : 65535u;
    for (int y = 0; y < src.height(); ++y) {
        const T* in = reinterpret_cast<const T*>(src.row(y));
        const T* out = reinterpret_cast<const T*>(got.row(y));
        for (int x = 0; x < src.width(); ++x, in += spp, out += spp) {
            T want[4] = {};
            hsv_reference(m, in, want, spp, max);
            if (!std::equal(want, want + spp, out)) {
                ADD_FAILURE() << "pixel " << x << "," << y;
                return false;
            }
        }
    }
    return true;
}

// Over a dense sample of colours (2^20 at 8 bits without alpha), colours
// remembered from earlier pixels and tabled adjustments come out as the steps
// give them, at both depths, with and without alpha.
TEST(HSVBlackWhite, EveryPathGivesTheStepsResult) {
    using H = PixModHSVBlackWhite;
    struct Setting {
        std::vector<std::pair<int, int>> flags;
        float a;
    } settings[] = {
        {{{H::kSaturation, H::kGamma}}, 0.4f},
        {{{H::kValue, H::kGamma}, {H::kSaturation, H::kGain}}, -0.7f},
        {{{H::kValue, H::kGain}}, 0.3f},
        {{{H::kSaturation, H::kGamma}, {H::kValue, H::kGamma}, {H::kValue, H::kGain}}, 1.0f},
    };
    for (const Setting& s : settings) {
        H m;
        for (auto [c, adj] : s.flags) m.set_point_flag(c, adj, true);
        m.set_parameter(s.a);
        for (uint32_t type : {QORPixmap::RGB8, QORPixmap::RGBA8, QORPixmap::RGB16, QORPixmap::RGBA16}) {
            // A width of 1021 leaves 5 pixels past the last group of eight. Its 306300 pixels hold
            // the longest ramp of scattered_colours, 4 x 65536 = 262144 for 16 bits with alpha,
            // and leave 44156 for recurring and random colours.
            const int w = type == QORPixmap::RGB8 ? 1024 : 1021, h = type == QORPixmap::RGB8 ? 1024 : 300;
            auto src = pixmodtest::scattered_colours(type, w, h, type + 11);
            // The vector steps (8-bit RGB) at each instruction set the processor has.
            for (SimdLevel level : {SimdLevel::NONE, SimdLevel::SSE2, SimdLevel::AVX2}) {
                // The other types run once, at the last level, instead of three times.
                if (type != QORPixmap::RGB8 && level != SimdLevel::AVX2) continue;
                ScopedSimdLevel use(level);
                std::unique_ptr<QORPixmap> got(m.modify(src.get()));
                ASSERT_NE(got, nullptr);
                if (src->bits_per_sample() == 8)
                    EXPECT_TRUE(equals_reference<uint8_t>(m, *src, *got))
                        << "type " << type << ", a " << s.a << ", level " << int(level);
                else
                    EXPECT_TRUE(equals_reference<uint16_t>(m, *src, *got)) << "type " << type << ", a " << s.a;
            }
        }
    }
}

// 8-bit RGB rows of every width around the four- and eight-pixel groups and
// the batches of missed colours, with colours that come back further along the
// row or in the next, and frames whose colours start to repeat only after many
// rows of none (also after the table has been left unlooked for longer
// stretches), give the steps' result.
TEST(HSVBlackWhite, RowsOfAnyWidthWithRepeatsGiveTheStepsResult) {
    using H = PixModHSVBlackWhite;
    H m;
    m.set_point_flag(H::kSaturation, H::kGamma, true);
    m.set_point_flag(H::kValue, H::kGain, true);
    m.set_parameter(0.6f);
    // These 61 pixels all lie in the ramp that scattered_colours starts with, so they are 61
    // different colours. No case may ask for more, or the copy below could read past the row.
    const auto palette = pixmodtest::scattered_colours(QORPixmap::RGB8, 61, 1, 5);
    // Widths of 31, 33 and 129 leave 7, 1 and 1 pixels past the groups of eight, and widths below
    // 4 fill no group. Where from_row is 20, the first 20 rows of 48 pixels get no palette
    // colours.
    struct Case {
        int w, h, colours;  // colours: how many of the palette's recur (0: none do)
        int from_row = 0;   // the first row where they do
    } cases[] = {{1, 3, 0},  {2, 2, 0},  {3, 4, 0},   {4, 1, 0},  {5, 2, 0},   {7, 3, 2},         {31, 2, 3},
                 {32, 3, 0}, {33, 4, 5}, {37, 3, 61}, {70, 5, 9}, {129, 2, 17}, {48, 40, 5, 20}, {45, 36, 0},
                 {48, 120, 5, 20}};
    for (const Case& c : cases) {
        auto src = pixmodtest::scattered_colours(QORPixmap::RGB8, c.w, c.h, uint32_t(c.w * 31 + c.h));
        // Palette colours go to the even x only and shift by one in each row: with 5 colours row 0
        // takes 0, 2, 4, 1, 3 and row 1 takes 1, 3, 0, 2, 4. The test for 0 also keeps the
        // remainder from dividing by zero.
        if (c.colours > 0)
            for (int y = c.from_row; y < c.h; ++y)
                for (int x = 0; x < c.w; x += 2)
                    std::memcpy(src->row(y) + 3 * x, palette->row(0) + 3 * ((x + y) % c.colours), 3);
        // src is built once, so the three levels work on the same pixels.
        for (SimdLevel level : {SimdLevel::NONE, SimdLevel::SSE2, SimdLevel::AVX2}) {
            ScopedSimdLevel use(level);
            std::unique_ptr<QORPixmap> got(m.modify(src.get()));
            ASSERT_NE(got, nullptr);
            EXPECT_TRUE(equals_reference<uint8_t>(m, *src, *got))
                << c.w << "x" << c.h << ", " << c.colours << ", level " << int(level);
        }
    }
}

}  // namespace

// Lighting: the modes on single pixels against their formulas, the light laid
// onto an image at an offset, and the composite node merging an image and a
// light (premultiplied, as it arrives) in connection order.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "CDataImage.h"
#include "CNodeEvaluation.h"
#include "CNodeGraph.h"
#include "FiltersLibrary.h"
#include "ImageLibTestSupport.h"
#include "LightingOp.h"
#include "QORDataBacklight.h"
#include "QORNodeBLComposite.h"
#include "Vector.h"

namespace {

TEST(LightingOp, ModesFollowTheirFormulas) {
    const struct {
        int mode;
        double e, d, l, a, want;
    } cases[] = {
        {1, 2.0, 0.5, 0.5, 1.0, 1.0 - 0.25 * 0.5},
        {2, 2.0, 0.5, 0.2, 0.5, 0.49 * 0.5},
        {3, 1.0, 0.5, 0.5, 1.0, 0.75},
        {3, 2.0, 0.6, 0.5, 1.0, 1.0},  // capped
        {4, 0.5, 0.2, 0.4, 1.0, 0.4},
        {4, 3.0, 0.5, 0.5, 1.0, 1.0},  // capped
        {0, 3.0, 0.3, 0.9, 1.0, 0.3},
    };
    for (const auto& c : cases) EXPECT_NEAR(LightingOp::lit(c.mode, c.e, c.d, c.l, c.a), c.want, 1e-12) << c.mode;
    for (int mode = 0; mode <= 4; ++mode) EXPECT_NEAR(LightingOp::lit(mode, 0.0, 0.3, 0.8, 0.9), 0.3, 1e-12) << mode;
}

TEST(LightingOp, PremultipliedDestinationLitWhereBothHaveAlpha) {
    // Half-covered grey 0.5 (premultiplied 100 of alpha 200) under a full red light.
    auto dst = std::make_unique<QORPixmap>(2, 1, QORPixmap::RGBA8);
    const unsigned char d0[] = {100, 100, 100, 200, 50, 50, 50, 0};
    std::copy(d0, d0 + 8, dst->data());
    const std::unique_ptr<QORPixmap> light = pixel(QORPixmap::RGBA8, {255, 0, 0, 255});
    ASSERT_TRUE(LightingOp::apply(dst.get(), *light, IntVector2(0, 0), LightingOp::kAltBacklight, 1.0));
    EXPECT_EQ(std::vector<int>(dst->data(), dst->data() + 8), (std::vector<int>{200, 100, 100, 200, 50, 50, 50, 0}));
    // Outside the image, or with exposure 0, nothing changes.
    ASSERT_TRUE(LightingOp::apply(dst.get(), *light, IntVector2(5, 0), LightingOp::kBacklight, 2.0));
    ASSERT_TRUE(LightingOp::apply(dst.get(), *light, IntVector2(1, 0), LightingOp::kBacklight, 0.0));
    EXPECT_EQ(std::vector<int>(dst->data(), dst->data() + 8), (std::vector<int>{200, 100, 100, 200, 50, 50, 50, 0}));
    // Mismatched depths are refused.
    const std::unique_ptr<QORPixmap> grey = pixel(QORPixmap::GREY8, {255});
    EXPECT_FALSE(LightingOp::apply(dst.get(), *grey, IntVector2(0, 0), 1, 1.0));
}

// A light: a pixmap with a mode and exposure.
class LightSource : public CNode {
    CNODE_DECLARE_CLASS(LightSource)
public:
    LightSource() = default;
    explicit LightSource(QORIStream& in) : CNode(in) {}
    QORString name() const override { return "light"; }
    CNodeOp* make_op(int) override;
    std::unique_ptr<QORPixmap> pixmap;
    int mode = 1;
    double exposure = 2.0;
};

class LightSourceOp : public CNodeOp {
public:
    using CNodeOp::CNodeOp;
    void generate_data(ProgressMonitor*) override {
        auto* d = dynamic_cast<QORDataBacklight*>(own_data());
        auto* n = static_cast<LightSource*>(node());
        if (d == nullptr) return;
        d->set_image(new QORPixmap(*n->pixmap));
        d->lighting_mode = n->mode;
        d->exposure = n->exposure;
    }
};

CNodeOp* LightSource::make_op(int) { return new LightSourceOp(this); }

CNode* make_light(CNodeGraph*, unsigned char* result) {
    if (result != nullptr) *result = 0;
    return new LightSource;
}

}  // namespace

CNODE_DEFINE_CLASS_COMMON(LightSource, "CNode", -1, "Test Light", 30, false, 0, 1, 104, &make_light)

namespace {

struct Composite {
    std::array<unsigned char, 4> image{128, 128, 128, 255};
    std::array<unsigned char, 4> light{255, 0, 0, 255};
    int mode = 1;
    double exposure = 2.0;
    bool light_first = false;
    bool disabled = false;
};

// A one-pixel image and a one-pixel light into one composite, in either order.
std::vector<int> composite(const Composite& c) {
    filters_plugin_start_up();
    CNodeGraph g;
    g.stop_type_checking();
    unsigned char result = 1;
    auto* image = static_cast<PixmapSource*>(PixmapSource::node_descriptor()->make_node(nullptr, &result));
    image->pixmap = pixel(QORPixmap::RGBA8, {c.image[0], c.image[1], c.image[2], c.image[3]});
    auto* light = static_cast<LightSource*>(LightSource::node_descriptor()->make_node(nullptr, &result));
    light->pixmap = pixel(QORPixmap::RGBA8, {c.light[0], c.light[1], c.light[2], c.light[3]});
    light->mode = c.mode;
    light->exposure = c.exposure;
    auto* comp = QORNodeBLComposite::node_descriptor()->make_node(nullptr, &result);
    for (CNode* n : {static_cast<CNode*>(image), static_cast<CNode*>(light), comp}) g.add_node(n);
    CNode* first = c.light_first ? static_cast<CNode*>(light) : image;
    CNode* second = c.light_first ? static_cast<CNode*>(image) : light;
    g.connect(first->output_channel(0), comp->input_channel(0), false);
    g.connect(second->output_channel(0), comp->input_channel(0), false);
    g.set_output_node(comp);
    comp->set_disabled(c.disabled);
    CNodeEvaluation e(kDataImage, comp, 0);
    auto* d = dynamic_cast<CDataImage*>(e.result_data());
    if (d == nullptr) return {};
    d->set_transform(1, false, false, 0, Matrix44(), BoundIntRect(IntRect(1, 0, 0, 1)));
    e.prepare();
    e.generate(nullptr);
    return d->image() != nullptr ? samples_of(*d->image()) : std::vector<int>{};
}

TEST(LightingComposite, LightLaidOntoWhatCameBeforeIt) {
    // Backlight, exposure 2: red 1 - (1 - 1)^2 (1 - d) = 1; green and blue keep d.
    EXPECT_EQ(composite({}), (std::vector<int>{255, 128, 128, 255}));
    // Light first: merged as an image, then the grey over it.
    EXPECT_EQ(composite({.light_first = true}), (std::vector<int>{128, 128, 128, 255}));
    // Disabled, the same.
    EXPECT_EQ(composite({.disabled = true}), (std::vector<int>{255, 128, 128, 255}));
}

// The light arrives premultiplied, as every scene image: its channels are
// used as they are.
TEST(LightingComposite, TranslucentLightIsUsedAsItArrives) {
    const struct {
        const char* name;
        Composite c;
        std::vector<int> want;
    } cases[] = {
        // Alt-Backlight, exposure 1: d + e l = 0 + 128.
        {"alt-backlight on black", {{0, 0, 0, 255}, {128, 128, 128, 128}, 4, 1.0}, {128, 128, 128, 255}},
        {"alt-backlight, exposure 0.5", {{0, 0, 0, 255}, {128, 64, 0, 128}, 4, 0.5}, {64, 32, 0, 255}},
        // Backlight, exposure 1: 1 - (1 - l)(1 - d) with l = 128 / 255, d = 0.
        {"backlight on black", {{0, 0, 0, 255}, {128, 128, 128, 128}, 1, 1.0}, {128, 128, 128, 255}},
        // Highlight: (1 + l) d with l = 64 / 255 and d = 100 / 255.
        {"highlight", {{100, 100, 100, 255}, {64, 64, 64, 128}, 3, 1.0}, {125, 125, 125, 255}},
        // Ambient: (l + 1 - a) d with l = 64 / 255, a = 128 / 255, d = 200 / 255.
        {"ambient", {{200, 200, 200, 255}, {64, 64, 64, 128}, 2, 1.0}, {150, 150, 150, 255}},
    };
    for (const auto& c : cases) EXPECT_EQ(composite(c.c), c.want) << c.name;
}

}  // namespace

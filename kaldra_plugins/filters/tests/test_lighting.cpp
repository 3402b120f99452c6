// Lighting: the modes on single pixels against their formulas, the light laid
// onto an image at an offset, and the composite node merging an image and a
// light in connection order.
#include <gtest/gtest.h>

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

// An opaque grey image and a red light into one composite, in either order.
std::vector<int> composite(bool light_first, bool disabled) {
    filters_plugin_start_up();
    CNodeGraph g;
    g.stop_type_checking();
    unsigned char result = 1;
    auto* image = static_cast<PixmapSource*>(PixmapSource::node_descriptor()->make_node(nullptr, &result));
    image->pixmap = pixel(QORPixmap::RGBA8, {128, 128, 128, 255});
    auto* light = static_cast<LightSource*>(LightSource::node_descriptor()->make_node(nullptr, &result));
    light->pixmap = pixel(QORPixmap::RGBA8, {255, 0, 0, 255});
    auto* comp = QORNodeBLComposite::node_descriptor()->make_node(nullptr, &result);
    for (CNode* n : {static_cast<CNode*>(image), static_cast<CNode*>(light), comp}) g.add_node(n);
    CNode* first = light_first ? static_cast<CNode*>(light) : image;
    CNode* second = light_first ? static_cast<CNode*>(image) : light;
    g.connect(first->output_channel(0), comp->input_channel(0), false);
    g.connect(second->output_channel(0), comp->input_channel(0), false);
    g.set_output_node(comp);
    comp->set_disabled(disabled);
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
    EXPECT_EQ(composite(false, false), (std::vector<int>{255, 128, 128, 255}));
    // Light first: merged as an image, then the grey over it.
    EXPECT_EQ(composite(true, false), (std::vector<int>{128, 128, 128, 255}));
    // Disabled, the same.
    EXPECT_EQ(composite(false, true), (std::vector<int>{255, 128, 128, 255}));
}

}  // namespace

// The lighting node: the scale its input is asked for at, the light it makes
// (blurred, tinted) with its mode and exposure, enabled and disabled, the
// singular view; and a light moved by a transform node, keeping its mode.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AffineTestSupport.h"
#include "CNodeAffineNodes.h"
#include "CNodeEvaluation.h"
#include "CNodeGraph.h"
#include "CapturedStderr.h"
#include "FilterSettingNodes.h"
#include "FiltersLibrary.h"
#include "PixOpTint.h"
#include "QORDataBacklight.h"
#include "filter_graph.h"
#include "opaque_pattern.h"

namespace {

// Renders small graphs around the lighting node and checks the light's pixels, the mode and
// exposure that travel with it, and the transform its source was asked for. render_light builds
// the graph, runs one evaluation and moves the results into a LightRun, which outlives the graph.
// The node comes from lighting, with a fixed mode, exposure and tint colour, so the tests vary
// just blur, tint factor, view and what follows the node.
struct LightRun {
    std::unique_ptr<QORPixmap> image;
    // The negative starting values mark a run that gave no lighting data, as the tests expect mode
    // 3 and exposure 0.5.
    int mode = -1;
    double exposure = -1.0;
    Matrix44 requested;
};

// source -> lighting node [-> more], rendered as lighting data over 8 x 8.
LightRun render_light(QORNodeBacklight* light, CNode* after = nullptr, const Matrix44& view = Matrix44(),
                      bool disabled = false, QORPixmap* given = nullptr) {
    CNodeGraph g;
    g.stop_type_checking();
    unsigned char result = 1;
    auto* source = static_cast<PixmapSource*>(PixmapSource::node_descriptor()->make_node(nullptr, &result));
    // The source node takes ownership of given, so a caller passes a fresh pixmap and must not
    // delete it.
    source->pixmap.reset(given != nullptr ? given : opaque_pattern<unsigned char>(8, 8));
    g.add_node(source);
    g.add_node(light);
    g.connect(source->output_channel(0), light->input_channel(0), false);
    CNode* last = light;
    if (after != nullptr) {
        g.add_node(after);
        g.connect(light->output_channel(0), after->input_channel(0), false);
        // The following node's type is set by hand to lighting data before the evaluation is
        // built, so that it handles a light and not a plain image.
        auto* types = new cdata_tDArray(1);
        types->set(0, QORDataBacklight::kType);
        after->set_resolved_types(types);
        last = after;
    }
    if (disabled) light->set_disabled(true);
    g.set_output_node(last);
    CNodeEvaluation e(QORDataBacklight::kType, last, 0);
    auto* d = dynamic_cast<QORDataBacklight*>(e.result_data());
    LightRun run;
    if (d == nullptr) return run;
    // The transform and the 8 x 8 area must be set before prepare, and prepare must come before
    // generate.
    d->set_transform(1, false, false, 0, view, BoundIntRect(IntRect(8, 0, 0, 8)));
    e.prepare();
    e.generate(nullptr);
    // The image is taken out of the data object because the evaluation and the graph end with this
    // function.
    run.image.reset(d->take_image());
    run.mode = d->lighting_mode;
    run.exposure = d->exposure;
    run.requested = source->requested;
    return run;
}

QORNodeBacklight* lighting(double blur, double factor) {
    unsigned char result = 1;
    auto* n = static_cast<QORNodeBacklight*>(QORNodeBacklight::node_descriptor()->make_node(nullptr, &result));
    n->lighting_mode = 3;
    // Track 1 comes out as the light's exposure; tracks 2, 3 and 4 are the blur, the tint colour
    // and the tint factor.
    set_track(*n, 1, 0.5);
    set_track(*n, 2, blur);
    set_colour_track(*n, 3, QORColour(1.0, 0.0, 0.0, 1.0, false));
    set_track(*n, 4, factor);
    return n;
}

bool same_pixels(const QORPixmap& a, const QORPixmap& b) {
    // Size and type must agree first, or memcmp could read past the end of a row.
    if (a.width() != b.width() || a.height() != b.height() || a.type() != b.type()) return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), size_t(a.width()) * a.samples_per_pixel()) != 0) return false;
    return true;
}

TEST(LightingNode, RequestScaleTintModeAndExposure) {
    filters_plugin_start_up();
    // The same pattern that render_light gives its source by default, so the result can be
    // compared with the untouched input.
    const std::unique_ptr<QORPixmap> source(opaque_pattern<unsigned char>(8, 8));
    const struct {
        const char* name;
        double blur, factor;
        bool disabled;
        // Expected element (0, 0) of the transform the source received. The view is the identity,
        // so anything below 1 is the node's own reduction.
        double request_scale;
        bool tinted_source;  // the source tinted and not blurred
    } cases[] = {
        {"blur 0: only the tint", 0.0, 0.5, false, 1.0, true},
        {"blur 40: asked for at 0.4", 40.0, 0.0, false, 0.4, false},
        {"blur 10: not reduced", 10.0, 0.5, false, 1.0, false},
        {"disabled: unblurred, untinted", 40.0, 0.5, true, 1.0, false},
        {"negative blur acts as 0", -5.0, 0.0, false, 1.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LightRun run = render_light(lighting(c.blur, c.factor), nullptr, Matrix44(), c.disabled);
        EXPECT_EQ(run.mode, 3);
        EXPECT_DOUBLE_EQ(run.exposure, 0.5);
        EXPECT_NEAR(run.requested.at(0, 0), c.request_scale, 1e-12);
        ASSERT_NE(run.image, nullptr);
        // The light comes back at full size even when the source was asked for at 0.4.
        EXPECT_EQ(run.image->width(), 8);
        EXPECT_EQ(run.image->height(), 8);
        if (c.tinted_source) {
            std::unique_ptr<QORPixmap> want(new QORPixmap(*source));
            // With factor 0 the expected image is the plain source, as in the negative blur case.
            if (c.factor > 0) PixOpTint(QORColour(1.0, 0.0, 0.0, 1.0, false), c.factor).apply_in_place(want.get());
            EXPECT_TRUE(same_pixels(*run.image, *want));
        } else if (c.disabled) {
            // Disabling drops the blur and the tint, yet the mode and exposure checked above still
            // reach the light.
            EXPECT_TRUE(same_pixels(*run.image, *source));
        } else {
            EXPECT_FALSE(same_pixels(*run.image, *source)) << "blurred";
        }
    }
}

// The source is a premultiplied scene image: a flat translucent colour is
// blurred into the same colour (no tint), reduced and not.
TEST(LightingNode, FlatTranslucentLightKeepsItsColourWhenBlurred) {
    filters_plugin_start_up();
    for (double blur : {1.0, 4.0, 40.0}) {
        LightRun run = render_light(lighting(blur, 0.0), nullptr, Matrix44(), false,
                                    flat_colour<uint8_t>(64, 64, {128, 64, 0, 128}));
        ASSERT_NE(run.image, nullptr) << blur;
        // The pixel at x 4, y 4, with four bytes to a pixel, well inside the area.
        const uint8_t* mid = run.image->row(4) + 4 * 4;
        // One step is allowed for rounding. Multiplying by alpha a second time would turn 128 into
        // about 64 (128 x 128 / 255), and dividing by it would give 255, so either mistake fails.
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(mid[c], (std::vector<int>{128, 64, 0, 128})[size_t(c)], 1) << blur;
    }
}

TEST(LightingNode, SingularViewIsReportedAndTheLightMadeUnblurred) {
    filters_plugin_start_up();
    Matrix44 flat;
    // A vertical scale of 0 makes the matrix singular, so it has no inverse.
    flat.set_scale(Vector2(1.0, 0.0));
    LightRun run;
    const std::string err = stderr_of([&] { run = render_light(lighting(20.0, 0.0), nullptr, flat); });
    // The whole message is matched, including its number and line end, so a change to its wording
    // must be made here too.
    EXPECT_NE(err.find("QORNodeBacklightOp(381): Failed to invert view matrix.\n"), std::string::npos) << err;
    // Mode 3, and not the -1 of an empty run, shows that the light was still made after the
    // failure.
    EXPECT_EQ(run.mode, 3);
}

TEST(LightingTransforms, ALightMovedByATranslateKeepsItsModeAndExposure) {
    filters_plugin_start_up();
    install_affine_for_tests();
    unsigned char result = 1;
    auto* move = static_cast<CNodeTranslate*>(
        dynamic_cast<CNodeDescriptor*>(CNodeTranslate::descriptor())->make_node(nullptr, &result));
    // Moves by 3 across and 0 along the other axis; the 3 reappears below in the source's
    // transform.
    key(move->move_track(), 1, 3, 0);
    LightRun run = render_light(lighting(0.0, 0.0), move);
    // These values are read from the translate node's output, so it must have copied them from its
    // input light.
    EXPECT_EQ(run.mode, 3);
    EXPECT_DOUBLE_EQ(run.exposure, 0.5);
    // The source was asked to draw moved by the translate.
    EXPECT_NEAR(run.requested.at(0, 3), 3.0, 1e-9);
    ASSERT_NE(run.image, nullptr);
}

}  // namespace

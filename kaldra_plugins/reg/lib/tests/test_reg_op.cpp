// The registration op in an evaluation: its reduction factor and the empty,
// balanced output of a node without inputs.
#include <gtest/gtest.h>

#include <memory>

#include "CDataImage.h"
#include "CNodeEvaluation.h"
#include "CNodeGraph.h"
#include "CNodeReg.h"
#include "CNodeRegOp.h"
#include "CompositorTestSupport.h"
#include "DrawingProvider.h"
#include "ImageDataTestNodes.h"
#include "QORPixmap.h"
#include "RegPlugin.h"

namespace {

// The factor is the image size divided by the shown length of its sides, in whole numbers. For the
// second case the sides are 50 and 25 long, giving 100 / 50 = 2 and 100 / 25 = 4, so 2 is used. A
// side of 0.5 truncates to 0 and cannot be divided by, so the result is 1.
TEST(RegOp, ReductionFactor) {
    struct Case {
        int w, h;
        Vector2 p0, p1, p2;
        int expected;
    } cases[] = {
        {100, 100, {0, 0}, {0, 100}, {100, 100}, 1},   // shown at its size
        {100, 100, {0, 0}, {0, 25}, {50, 25}, 2},      // the smaller quotient wins
        {100, 100, {0, 0}, {0, 10}, {10, 10}, 10},
        {100, 100, {0, 0}, {0, 400}, {400, 400}, 1},   // enlarged: never below 1
        {100, 100, {0, 0}, {0, 0.5}, {30, 0.5}, 1},    // a side truncated to 0
        {100, 100, {0, 0}, {0, 20}, {0.9, 20}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(CNodeRegOp::reduction(c.w, c.h, c.p0, c.p1, c.p2), c.expected);
}

// Holds one registration node in a graph with a consumer on its output, ready to be evaluated.
struct OpScene {
    OpScene() {
        testsupport::register_test_data_types();
        reg_plugin_start_up();
        graph.stop_type_checking();
        unsigned char result = 1;
        node = static_cast<CNodeReg*>(CNodeReg::node_descriptor()->make_node(nullptr, &result));
        graph.add_node(node);
        // A consumer downstream: a node without an output is not evaluated.
        auto* sink = imagetest::add_node<imagetest::Layers>(graph);
        graph.connect(node->output_channel(0), sink->input_channel(0), false);
    }
    imagetest::FlatSource* overlay(const QORColour& colour, const IntRect& covers) {
        auto* f = imagetest::add_node<imagetest::FlatSource>(graph);
        f->colour = colour;
        f->covers = covers;
        graph.connect(f->output_channel(0), node->input_channel(1), true);
        node->update_names(false);
        return f;
    }
    // The order matters: the transform and region must be set before prepare(), and generate() has
    // to run before the image is taken. take_image() hands the image to the caller, so it outlives
    // the evaluation; null means there was no image.
    std::unique_ptr<QORPixmap> render(int mode, const BoundIntRect& region) {
        CNodeEvaluation e(kDataImage, node, 0);
        auto* d = dynamic_cast<CDataImage*>(e.result_data());
        if (d == nullptr) return nullptr;
        d->set_transform(1, true, false, mode, Matrix44(), region);
        e.prepare();
        e.generate(nullptr);
        return std::unique_ptr<QORPixmap>(d->take_image());
    }
    CNodeGraph graph;
    CNodeReg* node = nullptr;
};

TEST(RegOp, NoInputsGiveAnEmptyOutput) {
    OpScene s;
    std::unique_ptr<QORPixmap> out = s.render(1, BoundIntRect(IntRect(IntVector2(0, 0), 8, 8)));
    EXPECT_EQ(out, nullptr);
    // Even with nothing to draw, the evaluation must end with the drawing provider unlocked, or
    // the lock would outlast it.
    EXPECT_FALSE(drawing_provider_locked());
}

}  // namespace

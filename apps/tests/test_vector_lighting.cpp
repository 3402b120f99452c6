// Vector data at a lighting input: once every plug-in is started, a vector
// level connected to a lighting composite arrives as an ordinary image (mode
// 0) and is composited over what came before it, as an image would be.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CNodeEvaluation.h"
#include "CNodeGenericOp.h"
#include "CNodeGraph.h"
#include "ImageDataTestNodes.h"
#include "QORDataBacklight.h"
#include "QORNodeBLComposite.h"
#include "RenderCommand.h"
#include "VectorTestSupport.h"

namespace {

TEST(VectorLighting, AVectorLevelIsCompositedOverAtALightingInput) {
    render_command_start_up();
    EXPECT_NE(CNodeGenericOpRegistry::instance().find_conversion(kDataVector, QORDataBacklight::kType), nullptr);

    CNodeGraph g;
    g.stop_type_checking();
    auto* grey = imagetest::add_node<imagetest::FlatSource>(g);
    grey->covers = IntRect(20, 0, 0, 20);
    grey->colour = QORColour(0.5, 0.5, 0.5, 1.0, true);
    unsigned char result = 1;
    auto* vector = static_cast<CNodeVector*>(CNodeVector::node_descriptor()->make_node(&g, &result));
    ASSERT_NE(vector, nullptr);
    g.add_node(vector);
    vector->column()->adopt_frame_count(10);
    vector_test::key_square(*vector, 1, vector_test::square(0, 0, 10), ColourValue(1, 0, 0));
    CNode* comp = QORNodeBLComposite::node_descriptor()->make_node(nullptr, &result);
    g.add_node(comp);
    ASSERT_NE(g.connect(grey->output_channel(0), comp->input_channel(0), false), nullptr);
    ASSERT_NE(g.connect(vector->output_channel(0), comp->input_channel(0), false), nullptr);
    g.set_output_node(comp);

    CNodeEvaluation e(kDataImage, comp, 0);
    auto* d = dynamic_cast<CDataImage*>(e.result_data());
    ASSERT_NE(d, nullptr);
    d->set_transform(1, false, false, 0, Matrix44(), BoundIntRect(IntRect(20, 0, 0, 20)));
    e.prepare();
    e.generate(nullptr);
    ASSERT_NE(d->image(), nullptr);
    const QORPixmap& p = *d->image();
    ASSERT_EQ(p.width(), 20);
    ASSERT_EQ(p.height(), 20);
    auto at = [&](int x, int y) {  // y up from the bottom row
        const unsigned char* s = p.row(p.height() - 1 - y) + x * 4;
        return std::vector<int>(s, s + 4);
    };
    EXPECT_EQ(at(5, 5), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(at(15, 15), (std::vector<int>{128, 128, 128, 255}));
    EXPECT_EQ(at(15, 5), (std::vector<int>{128, 128, 128, 255}));
}

}  // namespace

// The "Col Corr" node type and the modifiers its operation builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "BuiltinPluginProvider.h"
#include "CCorrectorSubColumn.h"
#include "CNodeCCorrector.h"
#include "CNodeCCorrectorOp.h"
#include "CNodeDescriptor.h"
#include "CapturedStderr.h"
#include "ColCorrectLibrary.h"
#include "PixModHSVBlackWhite.h"
#include "PixModRGBBlackWhite.h"
#include "PixModSVRGBAGraph.h"
#include "PixModTint.h"

namespace {

// The slot is checked before the start-up call because a static initialiser fills it, before any
// test runs. The descriptor is read after that call, which makes sure that the types are
// registered.
TEST(CorrectorNode, RegisteredAsColCorrInItsSlot) {
    EXPECT_NE(BuiltinPluginTable::instance().at(BuiltinPlugin::ColourCorrectorLibrary), nullptr);
    colcorrect_plugin_start_up();
    CNodeDescriptor* d = CNodeCCorrector::node_descriptor();
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->menu_name().c_str(), "Col Corr");
    EXPECT_EQ(d->category(), 20);
    EXPECT_EQ(d->input_count(), 1);
    EXPECT_EQ(d->output_count(), 1);
    EXPECT_EQ(d->common_type(), 2);
    // The two types come from the separately registered image and drawing operations. They are
    // sorted because the test does not depend on the order of registration.
    std::vector<int> types = d->handled_types();
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<int>{100, 101}));
    ASSERT_NE(CCorrectorSubColumn::descriptor(), nullptr);
}

TEST(CorrectorNode, NewNodeHasOneGraphTrack) {
    colcorrect_plugin_start_up();
    // Starts at 1 so that the 0 expected below must have been written by make_node().
    unsigned char result = 1;
    std::unique_ptr<CNode> n(CNodeCCorrector::node_descriptor()->make_node(nullptr, &result));
    auto* node = dynamic_cast<CNodeCCorrector*>(n.get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(result, 0);
    ASSERT_NE(node->track(), nullptr);
    EXPECT_EQ(node->track()->mode(), CCorrectorSubColumn::kGraph);
    EXPECT_STREQ(node->track()->name()->c_str(), "Graph");
    EXPECT_TRUE(node->follows_input_type());
    std::unique_ptr<CNodeOp> op(node->make_op(0));
    auto* cc = dynamic_cast<CNodeCCorrectorOp*>(op.get());
    ASSERT_NE(cc, nullptr);
    std::unique_ptr<PixMod> m(cc->make_pixmod());
    auto* graph = dynamic_cast<PixModSVRGBAGraph*>(m.get());
    ASSERT_NE(graph, nullptr);
    // A track without keys has no curves to hand over, so the operation built from it must still
    // give a graph modifier that changes nothing.
    EXPECT_TRUE(graph->inq_identity());
}

// Selectors 0 to 2 pick one channel, 3 to 5 leave one out (red, green, blue in that order) and 6
// takes all three. The contrast flag is the index of the point that moves. For {3, 1}, green and
// blue are flagged at point 1, while red and the whole of point 0 stay clear.
TEST(CorrectorNode, RGBSelectorsChooseChannelsAndPoint) {
    struct Case {
        int selector, contrast;
        bool flags[3];
    } cases[] = {
        {0, 0, {true, false, false}}, {1, 0, {false, true, false}}, {2, 1, {false, false, true}},
        {3, 1, {false, true, true}},  {4, 0, {true, false, true}},  {5, 0, {true, true, false}},
        {6, 1, {true, true, true}},
    };
    // The operation gets no node here; make_pixmod() works from the settings in its own fields,
    // which the tests fill in directly.
    CNodeCCorrectorOp op(nullptr);
    op.mode = CCorrectorSubColumn::kRGB;
    op.factor = 0.25;
    for (const Case& c : cases) {
        op.rgb_selector = c.selector;
        op.rgb_contrast = c.contrast;
        std::unique_ptr<PixMod> m(op.make_pixmod());
        auto* rgb = dynamic_cast<PixModRGBBlackWhite*>(m.get());
        ASSERT_NE(rgb, nullptr);
        // An exact comparison is possible because 0.25 has an exact float value.
        EXPECT_EQ(rgb->inq_parameter(), 0.25f);
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_EQ(rgb->inq_point_flag(ch, c.contrast), c.flags[ch]) << c.selector << " " << ch;
            // 1 - contrast is the other point, which must stay clear for each channel, the chosen
            // ones included.
            EXPECT_FALSE(rgb->inq_point_flag(ch, 1 - c.contrast)) << c.selector << " " << ch;
        }
    }
}

// RGB selectors run from 0 to 6, so 7 is the first one past the end. A bad selector still gives a
// modifier of the mode's type, not null, and a line on stderr; for RGB no channel is flagged at
// either point.
TEST(CorrectorNode, IllegalSelectorsAreReportedAndChangeNoChannel) {
    CNodeCCorrectorOp op(nullptr);
    op.mode = CCorrectorSubColumn::kRGB;
    op.rgb_selector = 7;
    std::unique_ptr<PixMod> m;
    // The modifier is built inside the lambda because the message is printed during that call.
    std::string err = stderr_of([&] { m.reset(op.make_pixmod()); });
    EXPECT_NE(err.find("Illegal RGB selector: 7 passed to make_pixmod_for()\n"), std::string::npos);
    auto* rgb = dynamic_cast<PixModRGBBlackWhite*>(m.get());
    ASSERT_NE(rgb, nullptr);
    for (int ch = 0; ch < 3; ++ch) EXPECT_FALSE(rgb->inq_point_flag(ch, 0) || rgb->inq_point_flag(ch, 1));
    op.mode = CCorrectorSubColumn::kHSV;
    op.hsv_selector = -1;
    err = stderr_of([&] { m.reset(op.make_pixmod()); });
    EXPECT_NE(err.find("Illegal HSV selector: -1 passed to make_pixmod_for()\n"), std::string::npos);
    EXPECT_NE(dynamic_cast<PixModHSVBlackWhite*>(m.get()), nullptr);
}

TEST(CorrectorNode, EachModeBuildsItsModifier) {
    CNodeCCorrectorOp op(nullptr);
    op.factor = 0.5;
    op.mode = CCorrectorSubColumn::kHSV;
    op.hsv_selector = 1;
    op.hsv_contrast = 1;
    std::unique_ptr<PixMod> m(op.make_pixmod());
    auto* hsv = dynamic_cast<PixModHSVBlackWhite*>(m.get());
    ASSERT_NE(hsv, nullptr);
    EXPECT_TRUE(hsv->inq_point_flag(PixModHSVBlackWhite::kValue, PixModHSVBlackWhite::kGain));
    // The gain is 1 plus the factor, so 0.5 gives 1.5.
    EXPECT_FLOAT_EQ(hsv->inq_adjustment(PixModHSVBlackWhite::kValue, PixModHSVBlackWhite::kGain), 1.5f);

    op.mode = CCorrectorSubColumn::kTint;
    op.tint_colour = QORColour(0.0, 1.0, 0.0, 1.0, false);
    op.preserve_contrast = 0;
    // Resetting m deletes the HSV modifier, so hsv must not be used from here on.
    m.reset(op.make_pixmod());
    auto* tint = dynamic_cast<PixModTint*>(m.get());
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint->tint(), op.tint_colour);
    EXPECT_FALSE(tint->preserve_contrast());
    EXPECT_EQ(tint->inq_parameter(), 0.5f);

    op.mode = CCorrectorSubColumn::kGraph;
    op.saturation_change = -20;
    op.curves[1].set_straight_line(0.5);
    m.reset(op.make_pixmod());
    auto* graph = dynamic_cast<PixModSVRGBAGraph*>(m.get());
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->saturation_change(), -20);
    // Curve 1 of the operation is the one that becomes the modifier's opacity curve.
    EXPECT_NEAR(graph->opacity_curve().value(1.0), 0.5, 1e-12);

    // A mode with no modifier gives null and not an identity modifier, so callers have to test the
    // result.
    op.mode = 4;
    EXPECT_EQ(op.make_pixmod(), nullptr);
}

}  // namespace

#include "CDataImage.h"
#include "PixModPixOp.h"
#include "PixOpInvert.h"
#include "QORPixmap.h"

namespace {

// correct_image() takes the image out of "from" in each case. If the modifier makes a new pixmap,
// "to" gets that one. If it works in place, or gives no result as the tint does at 4 bits, "to"
// gets the taken pixmap itself.
TEST(CorrectorNode, ImageResultsAndWhatIsDeleted) {
    struct Case {
        const char* name;
        std::function<PixMod*()> make;
        uint32_t type;
        bool same_pixmap;  // the output holds the taken image itself
        unsigned char first;
    } cases[] = {
        {"new pixmap", [] { return new PixModSVRGBAGraph(); }, QORPixmap::RGBA8, false, 200},
        {"in place", [] { return new PixModPixOp(new PixOpInvert()); }, QORPixmap::RGB8, true, 55},
        {"no result at 4 bits", [] { return new PixModTint(); }, QORPixmap::RGB4, true, 200},
    };
    for (const Case& c : cases) {
        CDataImage from, to;
        auto* p = new QORPixmap(2, 1, c.type);
        // With each byte at 200, the first byte shows what happened: an unset graph leaves 200,
        // inverting gives 255 - 200 = 55.
        std::memset(p->data(), 200, p->data_size());
        from.set_image(p);
        std::unique_ptr<PixMod> m(c.make());
        CNodeCCorrectorOp::correct_image(*m, from, to);
        EXPECT_EQ(from.image(), nullptr) << c.name;
        ASSERT_NE(to.image(), nullptr) << c.name;
        // p serves only as an address to compare, because in the first case neither container
        // holds that pixmap any more.
        EXPECT_EQ(to.image() == p, c.same_pixmap) << c.name;
        EXPECT_EQ(to.image()->type(), c.type) << c.name;
        EXPECT_EQ(to.image()->width(), 2);
        // For RGB4 the pointer, type and width are the whole check; the 200 in that row is not
        // compared.
        if (c.type != QORPixmap::RGB4) {
            EXPECT_EQ(to.image()->data()[0], c.first) << c.name;
        }
    }
}

}  // namespace

// The matte file of a Reg Matte node: its op in matte mode renders the matte
// image input for a drawing's raster, and the file beside the drawing is that
// image as one 8-bit sample, black wherever the image leaves the raster.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AlertHandler.h"
#include "CDataImage.h"
#include "CNodeGraph.h"
#include "CNodeRegBase.h"
#include "CNodeRegMatte.h"
#include "ImageDataTestNodes.h"
#include "InkPaintPlugin.h"
#include "QORPixmap.h"
#include "RecordingAlerts.h"
#include "RegPlugin.h"
#include "TempFolder.h"

namespace {

constexpr int kW = 10, kH = 8;

struct MatteCase {
    const char* what;
    IntRect covers;        // the matte image, in the drawing's raster
    IntRect lit;           // where the file is white, rows from the top
    bool folder = true;    // the drawing's folder exists
};

class RegMatteRender : public testing::TestWithParam<MatteCase> {
protected:
    void SetUp() override {
        // The drawing data and its conversion to images come with the painted levels.
        ink_paint_plugin_start_up();
        reg_plugin_start_up();
        CDataImage::info();
        unsigned char result = 1;
        matte = static_cast<CNodeRegMatte*>(CNodeRegMatte::node_descriptor()->make_node(&graph, &result));
        ASSERT_NE(matte, nullptr);
        graph.add_node(matte);
        flat = imagetest::add_node<imagetest::FlatSource>(graph);
        flat->colour = QORColour(1.0, 1.0, 1.0, 1.0, true);
        ASSERT_NE(graph.connect(flat->output_channel(0), matte->input_channel(1), false), nullptr);
    }
    CNodeGraph graph;
    CNodeRegMatte* matte = nullptr;
    imagetest::FlatSource* flat = nullptr;
    TempFolder dir;
    RecordingAlerts alerts;
    ScopedAlertHandler guard{&alerts};
};

TEST_P(RegMatteRender, TheMatteImageIsWrittenAsOneGreySampleOverBlack) {
    const MatteCase c = GetParam();
    flat->covers = c.covers;
    const std::string drawing = c.folder ? dir.path : dir.file("missing.drw");
    dir.write("regmatte0.tiff", "taken");
    const QORString written =
        CNodeRegBase::render_reg_matte(3, matte, QORString(drawing.c_str()), Matrix44(), kW, kH);
    if (!c.folder) {
        EXPECT_TRUE(written.is_empty());
        ASSERT_EQ(alerts.texts.size(), 1u);
        EXPECT_NE(alerts.texts[0].find("regmatte0.tiff"), std::string::npos) << alerts.texts[0];
        return;
    }
    EXPECT_TRUE(alerts.texts.empty()) << alerts.texts[0];
    EXPECT_EQ(std::string(written.c_str()), dir.file("regmatte1.tiff")) << "the taken number is skipped";
    QORPixmap back(written);
    ASSERT_TRUE(back.is_loaded());
    EXPECT_EQ(back.width(), kW);
    EXPECT_EQ(back.height(), kH);
    EXPECT_EQ(back.samples_per_pixel(), 1u);
    EXPECT_EQ(back.bits_per_sample(), 8);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool lit = x >= c.lit.min_x() && x < c.lit.max_x() && y >= c.lit.min_y() && y < c.lit.max_y();
            ASSERT_EQ(back.row(y)[x], lit ? 255 : 0) << c.what << " at " << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(
        Mattes, RegMatteRender,
        testing::Values(
                // Raster rows count up: y 1..4 of the raster are rows 4..7 from the top.
                MatteCase{"inside", IntRect(IntVector2(2, 1), 4, 3), IntRect(IntVector2(2, 4), 4, 3)},
                MatteCase{"cut at the raster", IntRect(IntVector2(-3, 5), 6, 9), IntRect(IntVector2(0, 0), 3, 3)},
                MatteCase{"outside", IntRect(IntVector2(20, 20), 4, 4), IntRect()},
                MatteCase{"no folder", IntRect(IntVector2(2, 1), 4, 3), IntRect(), false}));

TEST(RegMatteRenderNoNode, WithoutAMatteNodeNothingIsWritten) {
    TempFolder dir;
    EXPECT_TRUE(CNodeRegBase::render_reg_matte(1, nullptr, QORString(dir.path.c_str()), Matrix44(), kW, kH).is_empty());
    EXPECT_FALSE(std::filesystem::exists(dir.file("regmatte0.tiff")));
}

}  // namespace

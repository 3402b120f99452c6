// Painted levels written by the drawing code: the level folder opens as a
// level node whose drawings are timed by their names and coloured by the
// written model's palette, and what cannot be written is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "BaseSceneAsset.h"
#include "CNodeCamera.h"
#include "CNodeInkPaint.h"
#include "ColourCodes.h"
#include "CoverSheet.h"
#include "DrawingList.h"
#include "PaintedLevel.h"
#include "QORAssetManager.h"
#include "QORPixmap.h"
#include "QORScene.h"
#include "RenderCommand.h"
#include "RenderScene.h"
#include "SceneBuilder.h"
#include "TempFolder.h"
#include "XSheet.h"

namespace {

// The output is twice the drawing each way and has the same 4:3 shape, so a drawing shown pixel
// for pixel leaves background around it to count.
constexpr int kW = 16, kH = 12, kDrawingW = 8, kDrawingH = 6;

// Drawing i: columns 0 .. i + 1 painted colour 1, the rest transparent, and
// the last column a full-strength line.
PaintedPicture picture(int i) {
    PaintedPicture p;
    p.width = kDrawingW;
    p.height = kDrawingH;
    // In the line plane 255 means no line and 0 a line at full strength, so the picture starts
    // without lines.
    p.line.assign(kDrawingW * kDrawingH, 255);
    p.region.assign(kDrawingW * kDrawingH, 0);
    // Values in the region plane are indexes into this list: 0 is transparent, 1 the first colour
    // of the model.
    p.region_codes = {SysTransparent, painted_code(1)};
    p.ink_code = painted_code(2);
    for (int y = 0; y < kDrawingH; ++y) {
        // Drawings 0, 1 and 2 get 2, 3 and 4 painted columns, so the paint count tells them apart.
        // The index must stay at 5 or below: 6 would paint under the line in column 7, and 7 would
        // run into the next row.
        for (int x = 0; x < i + 2; ++x) p.region[y * kDrawingW + x] = 1;
        p.line[y * kDrawingW + kDrawingW - 1] = 0;
    }
    return p;
}

class PaintedLevel : public testing::Test {
protected:
    void SetUp() override { render_command_start_up(); }
    TempFolder dir;
};

// Goes the whole way from written files to rendered pixels: model and level are written, opened
// through SceneBuilder, put under a camera and rendered, and the pixels are counted by colour.
TEST_F(PaintedLevel, WrittenLevelIsTimedByItsNamesAndColouredByItsModel) {
    std::string error;
    const std::string model = dir.file("m.crm"), level = dir.file("L.lvl");
    ASSERT_TRUE(write_colour_model(model, "M", {QORColour(1, 0, 0), QORColour(0, 0, 1)}, error)) << error;
    // The frame numbers leave out 3 and become the drawings' names, while picture is called with
    // the index 0, 1, 2. The offsets of minus half the size put the drawing's middle at the
    // origin.
    ASSERT_TRUE(write_painted_level(level, "L", model, {1, 2, 4}, picture, 60, -kDrawingW / 2.0, -kDrawingH / 2.0,
                                    error))
        << error;

    QORScene scene;
    scene.cover_sheet()->set_camera_ratio(double(kW) / kH);
    scene.xsheet()->adopt_frame_count(4);
    SceneBuilder build(scene);
    CNodeInkPaint* node = build.painted_level(level);
    auto* camera = build.node<CNodeCamera>();
    ASSERT_NE(node, nullptr);
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(node->drawing_list()->count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::string(node->drawing_list()->name_at(i).c_str()), "L " + std::to_string(i == 2 ? 4 : i + 1));
    SceneBuilder::key(camera->size_track(), 1, kW);  // one output pixel a drawing pixel
    build.connect(node, camera);
    scene.graph()->set_output_node(camera);

    RenderScene driver(&scene, kW, kH, 1.0, 0, 0, 8, 0, false);
    driver.set_field_view();
    driver.set_background(QORColour(0, 1, 0));
    // Frame 3 holds the drawing of frame 2.
    const int drawing_of_frame[] = {0, 1, 1, 2};
    for (int frame = 1; frame <= 4; ++frame) {
        SCOPED_TRACE(frame);
        std::unique_ptr<QORPixmap> got(driver.render_frame(frame, nullptr, 1));
        ASSERT_NE(got, nullptr);
        ASSERT_EQ(got->type(), QORPixmap::RGB8);
        int paint = 0, ink = 0, background = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const unsigned char* q = got->pixel_address(x, y);
                // The colours must match exactly, so a blended pixel falls in none of the three
                // counts and the sums below fail.
                paint += q[0] == 255 && q[1] == 0 && q[2] == 0;
                ink += q[0] == 0 && q[1] == 0 && q[2] == 255;
                background += q[0] == 0 && q[1] == 255 && q[2] == 0;
            }
        const int painted_columns = drawing_of_frame[frame - 1] + 2;
        EXPECT_EQ(paint, painted_columns * kDrawingH);
        EXPECT_EQ(ink, kDrawingH);
        EXPECT_EQ(background, kW * kH - (painted_columns + 1) * kDrawingH);
    }
}

TEST_F(PaintedLevel, WhatCannotBeWrittenIsRefused) {
    std::string error;
    const std::string model = dir.file("m.crm");
    ASSERT_TRUE(write_colour_model(model, "M", {QORColour(1, 0, 0)}, error)) << error;
    // A plain file stands where the last refusals below need a folder.
    std::ofstream(dir.file("taken")) << "a file";
    struct Case {
        const char* what;
        std::string folder;
        // Damages one thing in a sound picture; it does nothing where the folder is what is wrong.
        void (*spoil)(PaintedPicture&);
    } cases[] = {
        {"line shorter than the picture", dir.file("a.lvl"), [](PaintedPicture& p) { p.line.pop_back(); }},
        {"region without a colour", dir.file("b.lvl"), [](PaintedPicture& p) { p.region[3] = 2; }},
        {"no pixels", dir.file("c.lvl"), [](PaintedPicture& p) { p.width = 0; }},
        {"folder inside a file", dir.file("taken/d.lvl"), [](PaintedPicture&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied so that a message found below comes from this case.
        error.clear();
        auto spoilt = [&c](int i) {
            PaintedPicture p = picture(i);
            c.spoil(p);
            return p;
        };
        EXPECT_FALSE(write_painted_level(c.folder, "L", model, {1}, spoilt, 60, 0, 0, error));
        EXPECT_FALSE(error.empty());
    }
    // The model writer meets the same obstacle, a file in place of its folder.
    EXPECT_FALSE(write_colour_model(dir.file("taken/n.crm"), "N", {QORColour(1, 0, 0)}, error));
}

TEST_F(PaintedLevel, AFolderWithoutDrawingsGivesNoNodeAndNoAsset) {
    std::filesystem::create_directories(dir.file("empty.lvl"));
    QORScene scene;
    SceneBuilder build(scene);
    // The first folder exists but is empty, the second was not created; both must give the same
    // answer.
    for (const char* leaf : {"empty.lvl", "missing.lvl"}) {
        SCOPED_TRACE(leaf);
        EXPECT_EQ(build.painted_level(dir.file(leaf)), nullptr);
    }
    EXPECT_TRUE(scene.assets()->assets(kLevelAssets).empty());
}

}  // namespace

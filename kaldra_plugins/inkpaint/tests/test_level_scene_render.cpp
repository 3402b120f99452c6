// A level folder of painted drawings through the camera to the rendered frame:
// each frame is the drawing as the rendered-drawing provider gives it, placed
// over the background, before and after the scene is saved and loaded again.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "AffineTestSupport.h"
#include "CNodeCamera.h"
#include "CNodeGraph.h"
#include "CNodeInkPaint.h"
#include "CNodeInkPaintOp.h"
#include "Column.h"
#include "DrawingList.h"
#include "DrawingObjectProvider.h"
#include "DrawingProvider.h"
#include "InkPaintPlugin.h"
#include "LevelAttributes.h"
#include "LevelModelList.h"
#include "PalArrangeMap.h"
#include "PalPalette.h"
#include "PalTemplate.h"
#include "PaletteSubColumn.h"
#include "PixmapDGImage.h"
#include "QORFileReference.h"
#include "QORPixmap.h"
#include "QORScene.h"
#include "RenderScene.h"
#include "RenderedDrawing.h"
#include "XSheet.h"
#include "level_fixture.h"
#include "painted_fixture.h"

namespace {
using namespace fixture;

// 64 x 48 output of a camera 32 units wide: two output pixels a scene unit,
// one a drawing pixel.
constexpr int kW = 64, kH = 48;
const QORColour kBackground(0.25, 0.5, 0.75);

class LevelSceneRender : public level_test::LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        install_affine_for_tests();
        ink_paint_plugin_start_up();
        set_drawing_maker(nullptr);
    }

    // Colour model M on disk, whose one palette holds the fixture's colours:
    // the level's palette track then has a model to choose for, in the scene
    // and when the scene is read again.
    QORString model_folder() {
        std::filesystem::create_directories(folder.file("M.crm"));
        PalTemplate t;
        for (int i = 0; i < 10; ++i) t.put_info(i, PalLColInfo(QORString(i, 0), VisAttAbility(true, true)));
        EXPECT_EQ(save_template(t, path("M.crm/ref_mod.nam")), 0);
        EXPECT_EQ(save_arrange_map(PalArrangeMap(4), path("M.crm/palmap.arr")), 0);
        EXPECT_EQ(save_palette(pal.palette, path("M.crm/p1.pal")), 0);
        const QORString model = path("M.crm");
        QORFileReference ref(model, 0, false);
        EXPECT_EQ(store_text_attribute(ref, name_key(), "Model M"), 0);
        set_list(model, palettes_key(), {path("M.crm/p1.pal")});
        return model;
    }

    // Level A listing two saved painted drawings of model M, named "A 1" and "A 2".
    QORString level_folder() {
        const QORString model = model_folder();
        const QORString level(folder.file("A.lvl").c_str());
        std::filesystem::create_directories(level.c_str());
        QORFileReference listing(level);
        listing.set_attribute("Name", "A");
        const int tops[] = {kRed, kHalfBlue};
        for (int i = 0; i < 2; ++i) {
            const QORString path = drawing("A.lvl/A_" + std::to_string(i + 1));
            EXPECT_TRUE(painted_drawing(path, history, pal.models, tops[i])->save());
            set_list(path, models_key(), {model});
            listing.add_referrer("Drawings", QORFileReference(path));
        }
        EXPECT_EQ(listing.save_side_data(), 0);
        return level;
    }

    // The frame composed directly: the rendered drawing of the frame's drawing,
    // coloured as the level colours it, over the background.
    std::unique_ptr<QORPixmap> composed(CNodeInkPaint* level, int frame) {
        auto out = std::make_unique<QORPixmap>(kW, kH, QORPixmap::RGB8);
        out->set_colour(kBackground);
        const int id = level->drawing_at(frame);
        if (id < 0) return out;
        std::unique_ptr<PaletteLookupTable> table(
            CNodeInkPaintOp::build_lookup(id, level->palettes_at(frame), level->palette_lists()));
        DrawingProviderSection s("test");
        DrawingProvider& p = rendered_drawing_provider();
        const int h = find_or_add(p, id, table.get(), 0);
        RenderedDrawing* rd = rendered_drawing(p, h);
        if (rd != nullptr && rd->level(0) != nullptr) {
            const IntRect b = rd->bounds();
            PixmapDGImage under(out.get());
            PixmapDGImage over(rd->level(0));
            over.compositeAt(kW / 2 + b.min_x(), kH / 2 + b.min_y(), under.bitmap());
        }
        if (h >= 0) {
            p.unlock_object(h);
            p.release(h);
        }
        return out;
    }

    // Every frame rendered through the scene's output node equals the direct
    // composition, and the drawings show.
    void expect_frames(QORScene* scene) {
        CNodeInkPaint* level = nullptr;
        ListWalker w(scene->graph()->nodes());
        while (w.next() != nullptr)
            if (auto* l = dynamic_cast<CNodeInkPaint*>(w.current())) level = l;
        ASSERT_NE(level, nullptr);
        RenderScene driver(scene, kW, kH, 1.0, 0, 0, 8, 0, false);
        driver.set_field_view();
        driver.set_background(kBackground);
        for (int frame = 1; frame <= 3; ++frame) {
            SCOPED_TRACE(frame);
            std::unique_ptr<QORPixmap> got(driver.render_frame(frame, nullptr, 1));
            ASSERT_NE(got, nullptr);
            ASSERT_EQ(got->type(), QORPixmap::RGB8);
            std::unique_ptr<QORPixmap> want = composed(level, frame);
            std::unique_ptr<QORPixmap> blank = std::make_unique<QORPixmap>(kW, kH, QORPixmap::RGB8);
            blank->set_colour(kBackground);
            int differing = 0, first_x = -1, first_y = -1, lit = 0;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const unsigned char* a = got->pixel_address(x, y);
                    const unsigned char* b = want->pixel_address(x, y);
                    const unsigned char* c = blank->pixel_address(x, y);
                    if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) {
                        if (differing++ == 0) first_x = x, first_y = y;
                    }
                    if (b[0] != c[0] || b[1] != c[1] || b[2] != c[2]) ++lit;
                }
            EXPECT_EQ(differing, 0) << "first at " << first_x << ", " << first_y;
            EXPECT_GT(lit, 0) << "the drawing shows";
        }
    }

    // Level A in a scene whose camera, 32 units wide, is the output node.
    std::unique_ptr<QORScene> scene_of_level() {
        const QORString level = level_folder();
        auto scene = std::make_unique<QORScene>();
        scene->xsheet()->adopt_frame_count(3);
        auto* node = new CNodeInkPaint(new QORFileReference(level), nullptr, false);
        node->create_channels();
        EXPECT_NE(node->drawing_list(), nullptr);
        if (node->drawing_list() == nullptr) return scene;
        EXPECT_EQ(node->drawing_list()->count(), 2);
        // Frames 1 and 2 show the red drawing, frame 3 the half-transparent one:
        // joining the scene's sheet imports the level by these names.
        EXPECT_EQ(node->drawing_list()->set_name_at(0, QORString("A 1")), 0);
        EXPECT_EQ(node->drawing_list()->set_name_at(1, QORString("A 3")), 0);
        node->add_to_graph(scene->graph());
        EXPECT_GE(node->drawing_at(1), 0);
        // A palette key at frame 1 chooses model M's first palette, the
        // fixture's colours, for every frame.
        auto* palettes = dynamic_cast<PaletteSubColumn*>(node->get_sub_column(2));
        EXPECT_NE(palettes, nullptr);
        if (palettes == nullptr) return scene;
        auto* palette_key = static_cast<PaletteKeyCell*>(palettes->make_key_at(1));
        auto* chosen = new PaletteSelectionList(1);
        chosen->set_selection(0, 0);
        palette_key->palette_data()->set_selection(chosen);
        for (int f = 1; f <= 3; ++f) EXPECT_EQ(node->palettes_at(f), chosen) << f;
        unsigned char result = 1;
        auto* cam = static_cast<CNodeCamera*>(
            dynamic_cast<CNodeDescriptor*>(CNodeCamera::descriptor())->make_node(scene->graph(), &result));
        EXPECT_NE(cam, nullptr);
        if (cam == nullptr) return scene;
        cam->add_to_graph(scene->graph());
        for (int f = 1; f <= 3; ++f) key(cam->size_track(), f, 32);
        scene->graph()->connect(node->output_channel(0), cam->input_channel(0), false);
        scene->graph()->set_output_node(cam);
        return scene;
    }

    Palettes pal;
    ChangeManager history{1};
};

TEST_F(LevelSceneRender, FramesAreTheRenderedDrawingOverTheBackground) {
    std::unique_ptr<QORScene> scene = scene_of_level();
    expect_frames(scene.get());
}

TEST_F(LevelSceneRender, FramesAreTheSameAfterSavingAndReloading) {
    std::unique_ptr<QORScene> scene = scene_of_level();
    const std::string saved = folder.file("shot.scene");
    ASSERT_TRUE(scene->store(saved.c_str(), QORScene::kText));
    std::unique_ptr<QORScene> loaded(QORScene::load(false, saved.c_str(), nullptr, 1));
    ASSERT_NE(loaded, nullptr);
    expect_frames(loaded.get());
}

}  // namespace

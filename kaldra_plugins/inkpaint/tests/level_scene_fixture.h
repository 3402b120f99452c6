// What the tests of level nodes in scenes share: level A of two painted
// drawings of colour model M, both on disk, in a scene whose camera, 32 units
// wide, is the output node.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "AffineTestSupport.h"
#include "CNodeCamera.h"
#include "CNodeGraph.h"
#include "CNodeInkPaint.h"
#include "Column.h"
#include "DrawingList.h"
#include "InkPaintPlugin.h"
#include "LevelAttributes.h"
#include "LevelModelList.h"
#include "PalArrangeMap.h"
#include "PalPalette.h"
#include "PalTemplate.h"
#include "PaletteSubColumn.h"
#include "QORFileReference.h"
#include "QORScene.h"
#include "XSheet.h"
#include "level_fixture.h"
#include "painted_fixture.h"

class LevelSceneTest : public level_test::LevelTest {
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

    // Level A listing two saved painted drawings of model M: A_1 painted red
    // and A_2 half-transparent blue, A_2 first (the last listed is walked first).
    QORString level_folder() {
        const QORString model = model_folder();
        const QORString level(folder.file(level_leaf).c_str());
        std::filesystem::create_directories(level.c_str());
        QORFileReference listing(level);
        listing.set_attribute("Name", "A");
        const int tops[] = {fixture::kRed, fixture::kHalfBlue};
        for (int i = 0; i < 2; ++i) {
            const QORString path = drawing(level_leaf + "/A_" + std::to_string(i + 1));
            EXPECT_TRUE(fixture::painted_drawing(path, history, pal.models, tops[i])->save());
            set_list(path, models_key(), {model});
            listing.add_referrer("Drawings", QORFileReference(path));
        }
        EXPECT_EQ(listing.save_side_data(), 0);
        return level;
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
        // Frames 1 and 2 show the half-transparent drawing, frame 3 the red one:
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

    // The scene's level node (the last of the graph); null without one.
    static CNodeInkPaint* level_in(const QORScene& scene) {
        CNodeInkPaint* level = nullptr;
        ListWalker w(scene.graph()->nodes());
        while (w.next() != nullptr)
            if (auto* l = dynamic_cast<CNodeInkPaint*>(w.current())) level = l;
        return level;
    }

    fixture::Palettes pal;
    ChangeManager history{1};
    // The level folder's name in the test's folder.
    std::string level_leaf = "A.lvl";
};

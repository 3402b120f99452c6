// What the tests of level nodes in scenes share: level A of two painted
// drawings of colour model M, both on disk, in a scene whose camera, 32 units
// wide, is the output node; and the frame composed directly from the
// rendered-drawing provider, to compare with the frame the scene renders;
// and a job rendering prepared frames on the worker.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AffineTestSupport.h"
#include "CNodeCamera.h"
#include "CNodeGraph.h"
#include "CNodeInkPaint.h"
#include "CNodeInkPaintOp.h"
#include "Column.h"
#include "DrawingList.h"
#include "DrawingProvider.h"
#include "InkPaintPlugin.h"
#include "JobQueue.h"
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

// 64 x 48 output of a camera 32 units wide: two output pixels a scene unit,
// one a drawing pixel.
inline constexpr int kW = 64, kH = 48;
inline const QORColour kBackground(0.25, 0.5, 0.75);

// Renders prepared frames on the job queue's worker.
class RenderJob : public Job {
public:
    RenderJob(RenderScene& driver, std::vector<std::unique_ptr<RenderScene::PreparedFrame>> frames)
        : driver_(driver), frames_(std::move(frames)) {}
    void run() override {
        for (auto& f : frames_) made_.emplace_back(driver_.render_prepared(*f, nullptr));
    }
    void wait() const {
        while (state() != kDone && state() != kCancelled) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // In the order of the frames; read once wait has returned.
    const std::vector<std::unique_ptr<QORPixmap>>& made() const { return made_; }

private:
    RenderScene& driver_;
    std::vector<std::unique_ptr<RenderScene::PreparedFrame>> frames_;
    std::vector<std::unique_ptr<QORPixmap>> made_;
};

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
        std::vector<QORString> palettes{path("M.crm/p1.pal")};
        for (std::size_t i = 0; i < more_palettes.size(); ++i) {
            const std::string n = std::to_string(i + 2);
            palettes.push_back(path("M.crm/p" + n + ".pal"));
            EXPECT_EQ(save_palette(*more_palettes[i], palettes.back()), 0);
            QORFileReference file(palettes.back(), 0, false);
            EXPECT_EQ(store_text_attribute(file, name_key(), ("Palette " + n).c_str()), 0);
        }
        const QORString model = path("M.crm");
        QORFileReference ref(model, 0, false);
        EXPECT_EQ(store_text_attribute(ref, name_key(), "Model M"), 0);
        set_list(model, palettes_key(), palettes);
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
            EXPECT_TRUE((make_drawing ? make_drawing(path, tops[i])
                                      : fixture::painted_drawing(path, history, pal.models, tops[i]))
                            ->save());
            set_list(path, models_key(), {model});
            listing.add_referrer("Drawings", QORFileReference(path));
        }
        EXPECT_EQ(listing.save_side_data(), 0);
        return level;
    }

    // When set, makes level A's drawings (path, paint code) in place of the fixture's.
    std::function<std::unique_ptr<Drawing>(const QORString& path, int paint_code)> make_drawing;

    // Level A in the scene; frames 1 and 2 show the half-transparent drawing,
    // frame 3 the red one, and a palette key at frame 1 chooses model M's first
    // palette, the fixture's colours, for every frame. Null when it cannot be made.
    CNodeInkPaint* add_level(QORScene& scene) {
        const QORString level = level_folder();
        scene.xsheet()->adopt_frame_count(3);
        auto* node = new CNodeInkPaint(new QORFileReference(level), nullptr, false);
        node->create_channels();
        EXPECT_NE(node->drawing_list(), nullptr);
        if (node->drawing_list() == nullptr) {
            delete node;
            return nullptr;
        }
        EXPECT_EQ(node->drawing_list()->count(), 2);
        // Joining the scene's sheet imports the level by these names.
        EXPECT_EQ(node->drawing_list()->set_name_at(0, QORString("A 1")), 0);
        EXPECT_EQ(node->drawing_list()->set_name_at(1, QORString("A 3")), 0);
        node->add_to_graph(scene.graph());
        EXPECT_GE(node->drawing_at(1), 0);
        auto* palettes = dynamic_cast<PaletteSubColumn*>(node->get_sub_column(2));
        EXPECT_NE(palettes, nullptr);
        if (palettes == nullptr) return nullptr;
        auto* chosen = new PaletteSelectionList(1);
        chosen->set_selection(0, 0);
        choose(*palettes, 1, chosen);
        for (int f = 1; f <= 3; ++f) EXPECT_EQ(node->palettes_at(f), chosen) << f;
        return node;
    }

    // A key at the frame with the selection (taken).
    static void choose(PaletteSubColumn& track, int frame, PaletteSelectionList* chosen) {
        auto* key = static_cast<PaletteKeyCell*>(track.make_key_at(frame));
        key->palette_data()->set_selection(chosen);
    }
    // A key at the frame choosing the palette (not owned) for the first model.
    static PaletteSelectionList* choose_palette(PaletteSubColumn& track, int frame, PalPalette* palette) {
        auto* chosen = new PaletteSelectionList(1);
        chosen->set_palette(0, palette, false);
        choose(track, frame, chosen);
        return chosen;
    }

    // A camera 32 units wide on frames 1 to 3, the scene's output node.
    static CNodeCamera* add_camera(QORScene& scene) {
        unsigned char result = 1;
        auto* cam = static_cast<CNodeCamera*>(
            dynamic_cast<CNodeDescriptor*>(CNodeCamera::descriptor())->make_node(scene.graph(), &result));
        EXPECT_NE(cam, nullptr);
        if (cam == nullptr) return nullptr;
        cam->add_to_graph(scene.graph());
        for (int f = 1; f <= 3; ++f) key(cam->size_track(), f, 32);
        scene.graph()->set_output_node(cam);
        return cam;
    }

    // Level A straight into the camera.
    std::unique_ptr<QORScene> scene_of_level() {
        auto scene = std::make_unique<QORScene>();
        CNodeInkPaint* level = add_level(*scene);
        CNodeCamera* cam = level != nullptr ? add_camera(*scene) : nullptr;
        if (cam != nullptr) scene->graph()->connect(level->output_channel(0), cam->input_channel(0), false);
        return scene;
    }

    // The frame composed directly: the rendered drawing of the frame's drawing,
    // coloured by the chosen palettes in front of the level's, over the background.
    static std::unique_ptr<QORPixmap> composed(CNodeInkPaint* level, int frame, const PaletteSelectionList* chosen) {
        auto out = std::make_unique<QORPixmap>(kW, kH, QORPixmap::RGB8);
        out->set_colour(kBackground);
        composite_drawing(*out, level, frame, chosen);
        return out;
    }
    // The rendered drawing of the level's frame composited over the frame;
    // the edit, when given, changes a copy of the rendering (its bounds given) first.
    static void composite_drawing(QORPixmap& out, CNodeInkPaint* level, int frame, const PaletteSelectionList* chosen,
                                  const std::function<void(QORPixmap&, const IntRect&)>& edit = nullptr) {
        const int id = level->drawing_at(frame);
        if (id < 0) return;
        std::unique_ptr<PaletteLookupTable> table(CNodeInkPaintOp::build_lookup(id, chosen, level->palette_lists()));
        DrawingProviderSection s("test");
        DrawingProvider& p = rendered_drawing_provider();
        const int h = find_or_add(p, id, table.get(), 0);
        RenderedDrawing* rd = rendered_drawing(p, h);
        if (rd != nullptr && rd->level(0) != nullptr) {
            const IntRect b = rd->bounds();
            QORPixmap copy(*rd->level(0));
            if (edit) edit(copy, b);
            PixmapDGImage under(&out);
            PixmapDGImage over(edit ? &copy : rd->level(0));
            over.compositeAt(kW / 2 + b.min_x(), kH / 2 + b.min_y(), under.bitmap());
        }
        if (h >= 0) {
            p.unlock_object(h);
            p.release(h);
        }
    }

    // How many pixels of two frames differ.
    static int differing_pixels(const QORPixmap& a, const QORPixmap& b, int* first_x = nullptr, int* first_y = nullptr) {
        int differing = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const unsigned char* p = a.pixel_address(x, y);
                const unsigned char* q = b.pixel_address(x, y);
                if (p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) continue;
                if (differing++ == 0 && first_x != nullptr && first_y != nullptr) *first_x = x, *first_y = y;
            }
        return differing;
    }

    // The palettes chosen at a frame.
    using Choice = std::function<const PaletteSelectionList*(int frame)>;

    // Every frame rendered through the scene's output node equals the direct
    // composition with the palettes chosen (the level's own by default), and
    // the drawings show in their palettes' colours.
    void expect_frames(QORScene* scene, const Choice& chosen = nullptr) {
        CNodeInkPaint* level = level_in(*scene);
        ASSERT_NE(level, nullptr);
        RenderScene driver(scene, kW, kH, 1.0, 0, 0, 8, 0, false);
        driver.set_field_view();
        driver.set_background(kBackground);
        QORPixmap blank(kW, kH, QORPixmap::RGB8);
        blank.set_colour(kBackground);
        QORPixmap black(kW, kH, QORPixmap::RGB8);
        black.set_colour(QORColour(0, 0, 0));
        for (int frame = 1; frame <= 3; ++frame) {
            SCOPED_TRACE(frame);
            std::unique_ptr<QORPixmap> got(driver.render_frame(frame, nullptr, 1));
            ASSERT_NE(got, nullptr);
            ASSERT_EQ(got->type(), QORPixmap::RGB8);
            std::unique_ptr<QORPixmap> want = composed(level, frame, chosen ? chosen(frame) : level->palettes_at(frame));
            int x = -1, y = -1;
            EXPECT_EQ(differing_pixels(*got, *want, &x, &y), 0) << "first at " << x << ", " << y;
            const int lit = differing_pixels(*want, blank);
            EXPECT_GT(lit, 0) << "the drawing shows";
            // Black is what a colour missing from the lookup gives.
            EXPECT_GT(lit - (kW * kH - differing_pixels(*want, black)), 0) << "in its palettes' colours";
        }
    }

    // The scene stored in a folder of the name; the folder.
    std::string saved(QORScene& scene, const std::string& name) {
        const std::string to = folder.file(name);
        EXPECT_TRUE(scene.store(to.c_str(), QORScene::kText));
        return to;
    }
    // The scene in the folder; null when the reading failed.
    static std::unique_ptr<QORScene> read_back(const std::string& saved) {
        return std::unique_ptr<QORScene>(QORScene::load(false, saved.c_str(), nullptr, 1));
    }
    std::unique_ptr<QORScene> saved_and_read(QORScene& scene, const std::string& name) {
        return read_back(saved(scene, name));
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
    // Further palettes of model M (not owned), saved and listed after the first.
    std::vector<const PalPalette*> more_palettes;
    ChangeManager history{1};
    // The level folder's name in the test's folder.
    std::string level_leaf = "A.lvl";
};

/*
 * Builds small exposure-sheet scenes and checks that tracks inside columns react to their scene.
 * One test changes cover sheet settings and reads the ruler's labels back. The other names an
 * image in a cell, stores the scene, loads it and expects the cell to point at an asset of the new
 * scene. The fixture supplies a temporary folder, an alert handler that answers at once, and
 * helpers that find tracks by column position.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "AlertHandler.h"
#include "BaseCellList.h"
#include "BaseSceneAsset.h"
#include "Column.h"
#include "CoverSheet.h"
#include "FrameNumberSubColumn.h"
#include "LostFileCheck.h"
#include "QORAssetManager.h"
#include "QORScene.h"
#include "RasterSeqSubColumn.h"
#include "TempFolder.h"
#include "XSheet.h"
#include "XSheetStoreController.h"

namespace {

class QuietAlerts : public AlertHandler {
public:
    int show(const QORMessage*, const QORMessage*, const QORMessage*, const QORMessage*, const QORMessage*) override {
        return 1;
    }
};

// The tracks a scene's columns hold reach the scene's cover sheet and assets.
class SceneColumnsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        saved_cwd_ = cwd;
    }
    // Runs before the fixture's members are destroyed, so the process is back in its starting
    // directory by the time tmp_ goes away.
    void TearDown() override {
        XSheetStoreController::instance().clear_failed();
        ASSERT_EQ(chdir(saved_cwd_.c_str()), 0);
    }
    // A ruler column and a column with an image track in a new scene.
    static std::unique_ptr<QORScene> scene_with_tracks() {
        // Column order matters: ruler_of() reads the head column and images_of() the tail, so a
        // column added at either end would break them.
        auto scene = std::make_unique<QORScene>();
        auto* ruler = new FrameNumberColumn();
        ruler->make_header_cells();
        scene->xsheet()->add_column(ruler, nullptr);
        auto* images = new Column();
        images->make_header_cells();
        auto* track = new RasterSeqSubColumn();
        track->make_header_cells();
        images->add_sub_column(track, nullptr);
        scene->xsheet()->add_column(images, ruler);
        return scene;
    }
    static FrameNumberSubColumn* ruler_of(const QORScene& scene) {
        auto* column = static_cast<Column*>(scene.xsheet()->tracks().head()->object());
        return dynamic_cast<FrameNumberSubColumn*>(column->tracks().head()->object());
    }
    static RasterSeqSubColumn* images_of(const QORScene& scene) {
        auto* column = static_cast<Column*>(scene.xsheet()->tracks().tail()->object());
        return dynamic_cast<RasterSeqSubColumn*>(column->tracks().head()->object());
    }
    static std::string label(SubColumn* track, int f) {
        BaseCell* k = track->keys().at(f);
        return k && k->stored_data() && k->stored_data()->label() ? k->stored_data()->label()->c_str() : "<none>";
    }

    TempFolder tmp_;
    std::string saved_cwd_;
    QuietAlerts alerts_;
    // Declared after alerts_ so that it is destroyed first, while the handler it points to still
    // exists.
    ScopedAlertHandler scoped_{&alerts_};
};

TEST_F(SceneColumnsTest, TheRulerFollowsTheCoverSheet) {
    std::unique_ptr<QORScene> scene = scene_with_tracks();
    FrameNumberSubColumn* ruler = ruler_of(*scene);
    ASSERT_NE(ruler, nullptr);
    ruler->set_number_format(kTimeCode);
    scene->cover_sheet()->set_frame_rate(12);
    // Frames count from 1: at 12 per second, 24 frames fill two seconds, so frame 25 is the first
    // frame of the next, "0:02:01".
    EXPECT_EQ(label(ruler, 25), "0:02:01");
    ruler->set_number_format(kFrameNumbers);
    scene->cover_sheet()->set_trim_start(10);
    // With a trim start of 10, sheet frame 11 is numbered 11 - 10 = 1.
    EXPECT_EQ(label(ruler, 11), "1");
}

TEST_F(SceneColumnsTest, ImageCellsBindToTheScenesAssetsAndAgainAfterALoad) {
    for (QORScene::Codec codec : {QORScene::kText, QORScene::kBinary}) {
        const std::string dir = tmp_.file(codec == QORScene::kText ? "t.scene" : "b.scene");
        const std::string image = tmp_.write("bg.0003.tif", "image");
        {
            // This scene dies with the block, so the checks after the load can't lean on its
            // objects.
            std::unique_ptr<QORScene> scene = scene_with_tracks();
            RasterSeqSubColumn* images = images_of(*scene);
            ASSERT_NE(images, nullptr);
            auto* data = static_cast<RasterSeqCellData*>(images->make_key_at(3)->stored_data());
            data->set_file_name(image.c_str());
            ASSERT_NE(data->asset(), nullptr);
            EXPECT_EQ(scene->assets()->asset_for(data->asset_id(), kImageAssets), data->asset());
            ASSERT_TRUE(scene->store(dir.c_str(), codec));
        }
        std::unique_ptr<QORScene> back(QORScene::load(false, dir.c_str(), new LostFileCheck, 1));
        ASSERT_NE(back, nullptr);
        RasterSeqSubColumn* images = images_of(*back);
        ASSERT_NE(images, nullptr);
        // Only one key was made, so the head is the cell stored above.
        auto* data = static_cast<RasterSeqCellData*>(images->keys().head()->stored_data());
        ASSERT_NE(data->file_name(), nullptr);
        EXPECT_EQ(*data->file_name(), QORString(image.c_str()));
        // Bound again by the load's file checks, to the asset the scene lists.
        EXPECT_EQ(data->asset(), back->assets()->asset_for(data->asset_id(), kImageAssets));
        // The equality above would also hold if both sides were null; this rules that out.
        EXPECT_NE(data->asset(), nullptr);
        EXPECT_EQ(ruler_of(*back)->keys().count(), back->xsheet()->frame_count());
    }
}

}  // namespace

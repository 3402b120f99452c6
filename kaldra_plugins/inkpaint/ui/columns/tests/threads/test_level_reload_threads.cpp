// A drawing column reloaded from its level on this thread while the worker
// renders frames of the level that were prepared before: the reload and its
// undo take the evaluation lock, so every frame still shows its drawing.
#include <gtest/gtest.h>

#include <cstring>

#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "DopingSubColumn.h"
#include "LevelChecker.h"
#include "level_scene_fixture.h"

namespace {

class LevelReloadThreads : public LevelSceneTest {
protected:
    static bool same(const QORPixmap& a, const QORPixmap& b) {
        if (a.width() != b.width() || a.height() != b.height() || a.type() != b.type()) return false;
        const std::size_t row = static_cast<std::size_t>(a.width()) * a.samples_per_pixel() * a.bits_per_sample() / 8;
        for (int y = 0; y < a.height(); ++y)
            if (std::memcmp(a.pixel_address(0, y), b.pixel_address(0, y), row) != 0) return false;
        return true;
    }
    static DopingSubColumn* drawing_track(CNodeInkPaint* level) {
        return dynamic_cast<DopingSubColumn*>(level->get_sub_column(1));
    }
};

TEST_F(LevelReloadThreads, ColumnReloadedAndUndoneWhileTheWorkerRenders) {
    auto scene = std::make_unique<QORScene>();
    CNodeInkPaint* level = add_level(*scene);
    ASSERT_NE(level, nullptr);
    CNodeCamera* cam = add_camera(*scene);
    ASSERT_NE(cam, nullptr);
    scene->graph()->connect(level->output_channel(0), cam->input_channel(0), false);
    ASSERT_NE(drawing_track(level), nullptr);
    ChangeManager manager(50);
    ChangeRecorder recorder(manager);
    scene->xsheet()->set_recorder(&recorder);

    RenderScene driver(scene.get(), kW, kH, 1.0, 0, 0, 8, 0, false);
    driver.set_field_view();
    driver.set_background(kBackground);
    std::vector<std::unique_ptr<QORPixmap>> want(4);
    for (int f = 1; f <= 3; ++f) want[static_cast<std::size_t>(f)] = composed(level, f, level->palettes_at(f));
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<RenderScene::PreparedFrame>> prepared;
        for (int f = 1; f <= 3; ++f) {
            prepared.push_back(driver.prepare_frame(f));
            ASSERT_NE(prepared.back(), nullptr);
        }
        RenderJob job(driver, std::move(prepared));
        job.submit();
        // No early return while the job runs: it uses the driver and the scene.
        // Reloads and their undo for as long as the worker renders.
        int reloads = 0;
        do {
            DopingSubColumn* before = drawing_track(level);
            reload_columns(*scene->xsheet(), {before});
            EXPECT_NE(drawing_track(level), before);
            if (++reloads % 2 == 0) manager.undo();
        } while (job.state() != Job::kDone && job.state() != Job::kCancelled && reloads < 200);
        job.wait();
        ASSERT_EQ(job.state(), Job::kDone);
        ASSERT_EQ(job.made().size(), 3u);
        for (int f = 1; f <= 3; ++f) {
            const auto& made = job.made()[static_cast<std::size_t>(f - 1)];
            EXPECT_TRUE(made != nullptr && same(*made, *want[static_cast<std::size_t>(f)])) << "frame " << f;
        }
    }
    scene->xsheet()->set_recorder(nullptr);
    manager.clear();
}

}  // namespace

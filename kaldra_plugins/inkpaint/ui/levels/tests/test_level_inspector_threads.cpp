// The level inspector's edits while the job queue's worker renders the level:
// drawings renamed (and renamed back) and a drawing's artwork removed, each
// under the evaluation lock that the worker's render steps hold too.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DopingSubColumn.h"
#include "LevelInspector_PBC.h"
#include "NameList.h"
#include "RecordingAlerts.h"
#include "RenameDrawingsChange.h"
#include "level_scene_fixture.h"

namespace {

// The portable inspector over one track, with a selection of one drawing.
class OneDrawingInspector : public LevelInspector_PBC {
public:
    DopingSubColumn* track = nullptr;
    QORString selected;
    // The test has no list to show, so the entries that refresh() reports are dropped.
    void clear_entries() override {}
    void add_entry(const QORString&, int) override {}
    // Stands in for a user's choice: one row, index 0, with the name the test has set.
    std::unique_ptr<NameList> selection(int& first, int& last) override {
        first = last = 0;
        return std::make_unique<TextNameList>(std::vector<QORString>{selected});
    }

protected:
    DopingSubColumn* current_column() const override { return track; }
};

bool same_pixels(const QORPixmap& a, const QORPixmap& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.type() != b.type()) return false;
    // Compares the bytes that hold pixels and leaves out any padding at the end of a row. A row of
    // 100 pixels with 4 samples of 8 bits is 400 bytes.
    const std::size_t row = static_cast<std::size_t>(a.width()) * a.samples_per_pixel() * a.bits_per_sample() / 8;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.pixel_address(0, y), b.pixel_address(0, y), row) != 0) return false;
    return true;
}

}  // namespace

class LevelInspectorThreads : public LevelSceneTest {};

TEST_F(LevelInspectorThreads, RenamesAndARemovalWhileTheWorkerRendersTheLevel) {
    std::unique_ptr<QORScene> scene = scene_of_level();
    CNodeInkPaint* level = level_in(*scene);
    ASSERT_NE(level, nullptr);
    ASSERT_GE(level->drawing_count(), 2);
    // The rename adds this prefix itself, so it is cut from the names here: "L 1" becomes "1".
    const std::string prefix = level->level_name().c_str() + std::string(" ");
    std::vector<QORString> parts;
    for (int i = 0; i < level->drawing_count(); ++i)
        parts.emplace_back(std::string(level->drawing_name_at(i).c_str()).substr(prefix.size()).c_str());
    RenderScene driver(scene.get(), kW, kH, 1.0, 0, 0, 8, 0, false);
    driver.set_field_view();
    driver.set_background(kBackground);
    // Rendered before any edit, these frames are the reference for each round.
    std::vector<std::unique_ptr<QORPixmap>> want;
    for (int f = 1; f <= 3; ++f) want.emplace_back(driver.render_frame(f, nullptr, 1));
    // Prepares frames 1 to 3 on the calling thread and hands them to the queue. The returned job
    // holds the results, so it has to be kept and waited for before made() is read.
    auto submit = [&] {
        std::vector<std::unique_ptr<RenderScene::PreparedFrame>> prepared;
        for (int f = 1; f <= 3; ++f) prepared.push_back(driver.prepare_frame(f));
        auto job = std::make_unique<RenderJob>(driver, std::move(prepared));
        job->submit();
        return job;
    };
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        std::unique_ptr<RenderJob> job = submit();
        // The names change and change back while the frames render: the pixels stay.
        RenameDrawingsChange change(level, {parts[0]}, {QORString("99")});
        // Nothing waits for the worker here, so the rename can fall before, between or during its
        // render steps. Six rounds give different timings a chance.
        change.apply();
        // An index below the drawing count means that the new name was found.
        EXPECT_EQ(level->drawing_list()->find_by_name(QORString((prefix + "99").c_str())) < level->drawing_count(), true);
        change.revert();
        job->wait();
        ASSERT_EQ(job->made().size(), 3u);
        for (int f = 0; f < 3; ++f) {
            ASSERT_NE(job->made()[static_cast<std::size_t>(f)], nullptr);
            EXPECT_TRUE(same_pixels(*job->made()[static_cast<std::size_t>(f)], *want[static_cast<std::size_t>(f)]));
        }
    }
    // The handler is installed before the removal, so its question is recorded in alerts and can
    // be counted at the end.
    RecordingAlerts alerts;
    ScopedAlertHandler scoped(&alerts);
    OneDrawingInspector inspector;
    inspector.track = dynamic_cast<DopingSubColumn*>(level->get_sub_column(1));
    inspector.selected = parts[0];
    inspector.refresh();
    std::unique_ptr<RenderJob> job = submit();
    inspector.remove(2);
    job->wait();
    ASSERT_EQ(job->made().size(), 3u);
    // The pixels aren't compared this time: a frame may be rendered before or after the artwork
    // goes, and either picture is valid. What counts is that each frame was finished.
    for (const auto& made : job->made()) EXPECT_NE(made, nullptr);
    EXPECT_EQ(alerts.texts.size(), 1u) << "asked once, removed without a failure";
}

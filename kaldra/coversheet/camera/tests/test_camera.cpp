/*
 * Checks the camera's frame and both watcher lists against real cover sheets. The recording
 * watchers append their number to a shared vector, so its contents show who was told and in which
 * order. The error stream is captured for the tests that delete a camera or chart while a watcher
 * is still attached.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "CoverSheet.h"
#include "QORCamera.h"
#include "QORFieldChart.h"

namespace {

// Captures what is written to the error stream while it lives.
class ErrorCapture {
public:
    ErrorCapture() : old_(std::cerr.rdbuf(text_.rdbuf())) {}
    // cerr must get its own buffer back before text_ is destroyed, or later output would go to a
    // dead buffer.
    ~ErrorCapture() { std::cerr.rdbuf(old_); }
    std::string text() const { return text_.str(); }

private:
    // Declared before old_, because old_'s initializer already hands this buffer to cerr.
    std::ostringstream text_;
    std::streambuf* old_;
};

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    // The search resumes one character after a hit, so overlapping hits count too: "aa" is found
    // twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class RecordingCameraWatcher : public CameraWatcher {
public:
    // The base constructor registers the watcher before heard_ is bound, so the camera must not
    // notify until construction is done.
    RecordingCameraWatcher(QORCamera* c, std::vector<int>& heard, int id) : CameraWatcher(c), heard_(heard), id_(id) {}
    void camera_changed() override { heard_.push_back(id_); }

private:
    std::vector<int>& heard_;
    int id_;
};

class RecordingChartWatcher : public FieldChartWatcher {
public:
    RecordingChartWatcher(QORFieldChart* c, std::vector<int>& heard, int id)
        : FieldChartWatcher(c), heard_(heard), id_(id) {}
    void field_chart_changed() override { heard_.push_back(id_); }

private:
    std::vector<int>& heard_;
    int id_;
};

TEST(Camera, FrameIsSevenTwentyWideAtTheCoverSheetsRatio) {
    EXPECT_DOUBLE_EQ(camera_field_width(), 720.0);
    CoverSheet cover;
    QORCamera camera(&cover);
    struct Case {
        int type;
        double half_height;
    };
    // Half the width is 360: type 3 at 16:9 gives 360 / (16/9) = 202.5, type 2 at 4:3 gives 270.
    for (const Case& c : {Case{3, 202.5}, Case{2, 270.0}}) {
        cover.set_camera_type(c.type);
        const QORRectangle f = camera.frame();
        EXPECT_DOUBLE_EQ(f.inq_min().x, -360.0) << c.type;
        EXPECT_DOUBLE_EQ(f.inq_max().x, 360.0) << c.type;
        EXPECT_NEAR(f.inq_min().y, -c.half_height, 1e-9) << c.type;
        EXPECT_NEAR(f.inq_max().y, c.half_height, 1e-9) << c.type;
    }
    cover.set_camera_ratio(2.0);
    EXPECT_DOUBLE_EQ(camera.aspect_ratio(), 2.0);
    EXPECT_DOUBLE_EQ(camera.frame().inq_max().y, 180.0);
}

TEST(Camera, WatchersAreToldInOrderAndLeaveWhenDestroyed) {
    CoverSheet cover;
    QORCamera camera(&cover);
    std::vector<int> heard;
    {
        RecordingCameraWatcher a(&camera, heard, 1);
        RecordingCameraWatcher b(&camera, heard, 2);
        camera.notify_watchers();
        EXPECT_EQ(heard, (std::vector<int>{1, 2}));
        // a leaves by hand while still alive, so the second round adds 2 alone and a's destructor
        // finds no camera to leave.
        camera.remove_watcher(&a);
        EXPECT_EQ(a.camera(), nullptr);
        camera.notify_watchers();
        EXPECT_EQ(heard, (std::vector<int>{1, 2, 2}));
    }
    EXPECT_EQ(camera.watcher_count(), 0);
}

TEST(Camera, DeletingWithAWatcherReportsOnceAndLetsTheWatcherGo) {
    ErrorCapture err;
    std::vector<int> heard;
    { QORCamera quiet; }
    EXPECT_EQ(err.text(), "");
    auto* camera = new QORCamera();
    RecordingCameraWatcher w(camera, heard, 1);
    // The delete runs while w is still listed: the camera reports once and clears w's pointer,
    // which w's destructor then tests.
    delete camera;
    EXPECT_EQ(count_of(err.text(), "Deleting QORCamera with watchers still attached."), 1);
    EXPECT_NE(err.text().find("\\kaldra\\coversheet\\lib\\src\\QORCamera(62)"), std::string::npos);
    // The watcher's own end must not reach the deleted camera.
    EXPECT_EQ(w.camera(), nullptr);
}

TEST(FieldChart, FollowsTheCoverSheetsChartSettings) {
    CoverSheet cover;
    QORFieldChart chart(&cover);
    EXPECT_EQ(chart.chart_type(), 0);
    EXPECT_EQ(chart.field_size(), 12);
    EXPECT_DOUBLE_EQ(chart.aspect_ratio(), 1.3714285714285714);
    cover.set_chart_units(2);
    EXPECT_EQ(chart.chart_type(), 2);
    EXPECT_EQ(chart.field_size(), 140);
    cover.set_field_chart_ratio(1.5);
    EXPECT_DOUBLE_EQ(chart.aspect_ratio(), 1.5);

    std::vector<int> heard;
    // Both watchers are declared after the chart, so they are destroyed first and the chart ends
    // without a report.
    RecordingChartWatcher a(&chart, heard, 1);
    RecordingChartWatcher b(&chart, heard, 2);
    chart.notify_watchers();
    EXPECT_EQ(heard, (std::vector<int>{1, 2}));
}

TEST(FieldChart, DeletingWithAWatcherReportsOnce) {
    ErrorCapture err;
    std::vector<int> heard;
    auto* chart = new QORFieldChart();
    RecordingChartWatcher w(chart, heard, 1);
    delete chart;
    EXPECT_EQ(count_of(err.text(), "Deleting QORFieldChart with watchers still attached."), 1);
    EXPECT_NE(err.text().find("\\kaldra\\coversheet\\lib\\src\\QORFieldChart(58)"), std::string::npos);
    EXPECT_EQ(w.field_chart(), nullptr);
}

}  // namespace

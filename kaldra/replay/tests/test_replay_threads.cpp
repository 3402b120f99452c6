// A replay rendered through the scene render driver: each frame's pixels are
// made on the job queue's worker while this thread polls the progress, and
// the frames reach the movie in order.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "AVIMovieReader.h"
#include "AffineTestSupport.h"
#include "CNodeCamera.h"
#include "CNodeDescriptor.h"
#include "CNodeGraph.h"
#include "CoverSheet.h"
#include "ImageDataTestNodes.h"
#include "ProgressMonitor.h"
#include "QORPixmap.h"
#include "QORScene.h"
#include "ReplayMovie.h"
#include "TempFolder.h"
#include "XSheet.h"

namespace {

// Counts the polls made while a frame renders on another thread.
class ThreadProgress : public ProgressMonitor {
public:
    // Taken where the object is built, which has to be the thread that later calls generate.
    std::thread::id ui = std::this_thread::get_id();
    int polls = 0;
    bool off_thread = false;
    // Never asks for a stop, so all six frames are made.
    bool poll(int) override {
        ++polls;
        if (std::this_thread::get_id() != ui) off_thread = true;
        return false;
    }
};

TEST(ReplayThreads, FramesRenderOnTheWorkerWhileTheCallerPolls) {
    install_affine_for_tests();
    QORScene scene;
    scene.graph()->stop_type_checking();
    scene.cover_sheet()->set_camera_ratio(4.0 / 3.0);
    scene.xsheet()->adopt_frame_count(6);
    auto* flat = imagetest::add_node<imagetest::FlatSource>(*scene.graph());
    // A square of 2000 around the origin reaches well past the camera's field, so the middle of
    // the picture is sure to be covered.
    flat->covers = IntRect(IntVector2(-1000, -1000), 2000, 2000);
    flat->colour = QORColour(1.0, 0.0, 0.0, 1.0, true);
    unsigned char result = 1;
    auto* d = dynamic_cast<CNodeDescriptor*>(CNodeCamera::descriptor());
    auto* camera = static_cast<CNodeCamera*>(d->make_node(nullptr, &result));
    camera->add_to_graph(scene.graph());
    imagetest::connect(*scene.graph(), flat, camera);
    // The flat colour reaches the movie only through the camera node, which has to be the graph's
    // output.
    scene.graph()->set_output_node(camera);

    TempFolder dir;
    const std::string path = dir.file("threads.avi");
    ThreadProgress progress;
    std::vector<std::vector<int>> corners;
    ReplayMovie::Services sv;
    sv.choose_path = [&](const std::string&) { return path; };
    sv.progress = &progress;
    sv.open = [](const std::string&) { return true; };
    sv.show = [&](const QORPixmap& p) {
        // One pixel from the middle of each shown frame, copied at once because the frame is only
        // lent for the call.
        const unsigned char* q = p.pixel_address(p.width() / 2, p.height() / 2);
        corners.push_back({q[0], q[1], q[2], q[3]});
    };
    // No frame source is passed, unlike in the other movie tests, so the frames come from the real
    // renderer.
    ReplayMovie movie(&scene, sv);
    movie.set_size_preset(6);  // 160 x 120
    ASSERT_EQ(movie.generate(), path);
    // The progress is polled from the caller's side of the wait, never from the worker that makes
    // the pixels.
    EXPECT_FALSE(progress.off_thread);
    // Only a lower bound: how often the wait polls depends on how long the worker takes, while
    // each frame reaching the movie polls once in any case.
    EXPECT_GE(progress.polls, 6);
    ASSERT_EQ(corners.size(), 6u);
    for (const auto& c : corners) EXPECT_EQ(c, (std::vector<int>{255, 0, 0, 255}));

    AVIMovieInfo info;
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(read_avi_file(path.c_str(), info, bytes), "");
    EXPECT_EQ(info.frames.size(), 6u);
    EXPECT_EQ(info.width, 160);
}

}  // namespace

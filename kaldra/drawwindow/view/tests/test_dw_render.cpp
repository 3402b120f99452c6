#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "CNodeChannel.h"
#include "AffineTestSupport.h"
#include "DWTestSupport.h"
#include "EvaluationLock.h"
#include "JobQueue.h"
#include "GlyphMatrix.h"
#include "GraphicCanvasGDIPainter_WIN32.h"
#include "TestCanvas.h"
#include "PixOpImageOps.h"
#include "RenderScene.h"
#include "XSheet.h"

using dwtest::GateSource;
using dwtest::Rig;
using dwtest::samples;
using imagetest::FlatSource;

namespace {

// A flat source over the whole render under the camera.
FlatSource* flat_under_camera(Rig& rig, const QORColour& c) {
    auto* flat = imagetest::add_node<FlatSource>(*rig.scene.graph());
    flat->covers = IntRect(IntVector2(0, 0), Rig::kWidth, Rig::kHeight);
    flat->colour = c;
    rig.wire(flat, rig.camera);
    return flat;
}

RenderSettings quality(bool filters) {
    RenderSettings s;
    s.filters = filters;
    return s;
}

}  // namespace

TEST(DWRender, AProgressiveRenderShowsTheQuickImageWhileTheFinalOneRuns) {
    struct Case {
        bool filters;
        int renders;
    };
    // With filters off the first render is already the final one.
    for (const Case c : {Case{true, 2}, Case{false, 1}}) {
        SCOPED_TRACE(c.filters);
        Rig rig;
        flat_under_camera(rig, QORColour(1.0, 0.0, 0.0, 1.0, true));
        DWView& view = rig.make_view();
        view.set_render_settings(quality(c.filters), 3);
        rig.view->update();
        DWRenderedImageGlyph& image = rig.image();
        ASSERT_TRUE(rig.collect_render());
        EXPECT_EQ(image.renders_started(), 1);
        EXPECT_TRUE(image.job()->started_quick());
        if (c.filters) {
            // The quick image is kept as the previous one; the final render follows.
            EXPECT_FALSE(image.have_image());
            EXPECT_NE(image.previous_image(), nullptr);
            EXPECT_TRUE(image.restart_pending());
            ASSERT_TRUE(rig.collect_render());
            EXPECT_FALSE(image.job()->started_quick());
        }
        EXPECT_TRUE(image.have_image());
        EXPECT_EQ(image.renders_started(), c.renders);
        EXPECT_EQ(rig.host.title, "Drawing Window - Untitled");
        // No further render runs once the final image is in.
        for (int i = 0; i < 5; ++i) rig.view->timer_tick();
        EXPECT_EQ(image.renders_started(), c.renders);
    }
}

TEST(DWRender, EachDisplayChannelShowsItsPixels) {
    // Colour (0.1, 0.3, 0.2) premultiplied at alpha 0.5.
    struct Case {
        int channel;
        std::vector<int> pixel;
    };
    const Case cases[] = {
        {DWView::kRGBA, {25, 76, 51, 128}},
        {DWView::kAlpha, {128, 128, 128, 255}},
        {DWView::kLineTest, {25, 76, 51, 128}},
        {DWView::kValue, {76, 76, 76, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        Rig rig;
        flat_under_camera(rig, QORColour(0.1, 0.3, 0.2, 0.5, true));
        DWView& view = rig.make_view();
        view.set_render_settings(quality(false), 3);
        view.set_display(c.channel);
        EXPECT_EQ(view.render_settings().colour, c.channel != DWView::kLineTest);
        ASSERT_TRUE(rig.settle());
        QORPixmap* p = rig.image().image();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->type(), QORPixmap::RGBA8);
        EXPECT_EQ(p->width(), Rig::kWidth);
        EXPECT_EQ(p->height(), Rig::kHeight);
        for (auto [x, y] : {std::pair{0, 0}, std::pair{Rig::kWidth - 1, Rig::kHeight - 1}, std::pair{20, 30}}) {
            EXPECT_EQ(samples(*p, x, y), c.pixel) << x << "," << y;
        }
        auto* data = dynamic_cast<CDataImage*>(rig.image().job()->evaluation()->result_data());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->producer_option(), c.channel != DWView::kLineTest);
    }
}

TEST(DWRender, AnImageWithoutAlphaShowsWhiteInTheAlphaDisplay) {
    Rig rig;
    auto* flat = flat_under_camera(rig, QORColour(0.0, 0.0, 1.0, 1.0, true));
    flat->covers = IntRect(IntVector2(8, 8), 16, 8);
    DWView& view = rig.make_view();
    view.set_render_settings(quality(false), 3);
    view.set_display(DWView::kAlpha);
    ASSERT_TRUE(rig.settle());
    QORPixmap* p = rig.image().image();
    ASSERT_NE(p, nullptr);
    // Inside the rendered area white; the one-sample display holds no alpha, so
    // outside it is black.
    EXPECT_EQ(samples(*p, 10, Rig::kHeight - 1 - 10), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(samples(*p, 2, 2), (std::vector<int>{0, 0, 0, 255}));
}

TEST(DWRender, TheWindowsFrameEqualsTheSceneRenderersPixelForPixel) {
    // A source drawn through its transform, seen through the camera: what the
    // window shows is what the scene renderer makes for the same matrix and size.
    Rig rig;
    auto* red = new QORPixmap(20, 10, QORPixmap::RGBA8);
    red->set_colour(QORColour(1.0, 0.5, 0.0));
    PixmapMipmap mipmap(red, true);
    auto* source = imagetest::add_node<imagetest::MipSource>(*rig.scene.graph());
    source->mipmap = &mipmap;
    rig.wire(source, rig.camera);
    rig.canvas.inq_root()->set_view(-20.0, -10.0, 1.5, false);
    DWView& view = rig.make_view();
    // "Final 8": the quick render first, then the final one, which is compared.
    view.set_render_settings(quality(true), 3);
    ASSERT_TRUE(rig.settle());
    QORPixmap* shown = rig.image().image();
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(rig.image().job()->started_quick());

    RenderScene reference(&rig.scene, Rig::kWidth, Rig::kHeight, 1.0, 0, 0, 8, 0, true);
    reference.set_keep_alpha(true);
    reference.set_background(QORColour());
    Matrix44 scale, shift;
    scale.set_scale(Vector2(1.5, 1.5));
    shift.set_translation(Vector2(20.0, 10.0));
    reference.view_transform()->assign_elements(
        multiply(multiply(scale, shift), inverse_or_identity(view.chain_matrix(1), "")));
    std::unique_ptr<QORPixmap> expected(reference.render_frame(1, nullptr, 1));
    ASSERT_NE(expected, nullptr);
    // The window's image covers its area; place it in a frame of the canvas's size.
    QORPixmap placed(Rig::kWidth, Rig::kHeight, QORPixmap::RGBA8);
    std::memset(placed.data(), 0, placed.data_size());
    const IntRect& a = rig.image().image_area();
    PixOpImageOps::paste(&placed, shown, IntVector2(a.min_x(), Rig::kHeight - a.max_y()));
    int differing = 0, covered = 0;
    for (int y = 0; y < Rig::kHeight; ++y) {
        for (int x = 0; x < Rig::kWidth; ++x) {
            if (samples(placed, x, y) != samples(*expected, x, y)) ++differing;
            if (samples(*expected, x, y)[3] != 0) ++covered;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(covered, 100);
}

TEST(DWRender, TheTitleShowsProgressAndTheAbortAndDisabling) {
    Rig rig;
    auto* gate = imagetest::add_node<GateSource>(*rig.scene.graph());
    rig.wire(gate, rig.camera);
    DWView& view = rig.make_view();
    view.set_render_settings(quality(false), 3);
    rig.view->update();
    // The update rebuilt the scenes: the image glyph is taken afterwards.
    DWRenderedImageGlyph& image = rig.image();
    image.poll(true);
    ASSERT_TRUE(rig.wait_state(Job::kRunning));
    image.progress()->set_last_text(QORString("Rendering gate"));
    // The dashes grow to 9 and shrink back, one step every second tick.
    std::vector<std::string> titles;
    for (int i = 0; i < 40; ++i) {
        image.poll(true);
        if (titles.empty() || titles.back() != rig.host.title) titles.push_back(rig.host.title);
    }
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Rendering gate ->"), titles.end());
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Rendering gate --------->"), titles.end());
    EXPECT_EQ(std::find(titles.begin(), titles.end(), "Rendering gate ---------->"), titles.end());

    // Disabling cancels and waits: the title changes only once the job ended.
    image.set_rendering_enabled(false);
    const int state = image.job()->state();
    EXPECT_TRUE(state == Job::kDone || state == Job::kCancelled) << state;
    EXPECT_EQ(gate->aborted.load(), 1);
    EXPECT_EQ(rig.host.title, "Drawing Window - Untitled - Rendering disabled");
    EXPECT_FALSE(image.tick(true));
}

TEST(DWRender, ARestartDuringARenderShowsTheAbortAndRendersAgain) {
    Rig rig;
    auto* gate = imagetest::add_node<GateSource>(*rig.scene.graph());
    rig.wire(gate, rig.camera);
    DWView& view = rig.make_view();
    view.set_render_settings(quality(false), 3);
    rig.view->update();
    // The update rebuilt the scenes: the image glyph is taken afterwards.
    DWRenderedImageGlyph& image = rig.image();
    image.poll(false);
    ASSERT_TRUE(rig.wait_state(Job::kRunning));
    image.restart(false);
    image.poll(false);
    EXPECT_EQ(rig.host.title, "Aborting render");
    ASSERT_TRUE(rig.wait_state(Job::kCancelled));
    // A cancelled render is never collected; the next one reuses the job.
    EXPECT_FALSE(image.collect());
    gate->open = true;
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(image.renders_started(), 2);
    EXPECT_EQ(samples(*image.image(), 5, 5), (std::vector<int>{0, 255, 0, 255}));
}

TEST(DWRender, TakingThePixmapTwiceIsReported) {
    Rig rig;
    flat_under_camera(rig, QORColour(1.0, 1.0, 1.0, 1.0, true));
    rig.make_view().set_render_settings(quality(false), 3);
    ASSERT_TRUE(rig.settle());
    testing::internal::CaptureStderr();
    std::unique_ptr<QORPixmap> again(rig.image().job()->take_pixmap());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Read Pixmap Twice\n");
    EXPECT_EQ(again, nullptr);
}

TEST(DWRender, DeletingTheViewDuringARenderCancelsAndWaitsForIt) {
    // Under the address sanitizer a job or image left behind would show.
    for (int round = 0; round < 3; ++round) {
        Rig rig;
        auto* gate = imagetest::add_node<GateSource>(*rig.scene.graph());
        rig.wire(gate, rig.camera);
        rig.make_view().set_render_settings(quality(false), 3);
        rig.view->update();
        rig.image().poll(false);
        ASSERT_TRUE(rig.wait_state(Job::kRunning));
        rig.view.reset();
        EXPECT_EQ(gate->aborted.load(), 1);
    }
}

TEST(DWRender, TileNotchesAndTilesPerRow) {
    struct Case {
        int frame, width;
    };
    for (const Case c : {Case{123, 20}, Case{9, 8}, Case{10, 14}}) {
        const IntVector2 n = DWRenderedImageGlyph::notch_size(c.frame);
        EXPECT_EQ(n.x, c.width) << c.frame;
        EXPECT_EQ(n.y, 11) << c.frame;
    }
}

TEST(DWRender, TiledFramesArePastedIntoTheirCellsWithTheCurrentOneHighlighted) {
    Rig rig;
    flat_under_camera(rig, QORColour(0.0, 0.0, 1.0, 1.0, true));
    DWView& view = rig.make_view(4);
    view.set_render_settings(quality(false), 3);
    SlotList frames;
    for (int f : {2, 4, 6, 8, 10}) frames.add_slot(f);
    view.set_frame_set(frames);
    view.set_display_mode(DWView::kTiled);
    rig.view->update();
    DWRenderedImageGlyph& image = rig.image();
    EXPECT_TRUE(image.tiled());
    EXPECT_EQ(image.tiles_per_row(), 3);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(rig.collect_render()) << i;
    // One render a tile; the view's own update may restart the one running once.
    EXPECT_GE(image.renders_started(), 5);
    EXPECT_LE(image.renders_started(), 6);
    QORPixmap* p = image.image();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width(), Rig::kWidth);

    // Cells of 21 x 16 (64 / 3, 48 / 3); rows of the pixmap run from the top.
    // Frame 4 is column 1 of the top row: its corner notch of 8 x 11 is cut out
    // of both the frame and the white under it, the rest of it is blue.
    const int cw = Rig::kWidth / 3;
    const std::vector<int> blue{0, 0, 255, 255}, none{0, 0, 0, 0};
    EXPECT_EQ(samples(*p, cw + 2, 2), none);
    EXPECT_EQ(samples(*p, cw + 7, 10), none);
    EXPECT_EQ(samples(*p, cw + 8, 2), blue);
    EXPECT_EQ(samples(*p, cw + 2, 11), blue);
    // Frame 2 (column 0) has no notch; frame 10 ends the second row at column 1.
    EXPECT_EQ(samples(*p, 2, 2), blue);
    EXPECT_EQ(samples(*p, cw + 2, 20), blue);
    EXPECT_EQ(samples(*p, 2 * cw + 2, 20), none);
    // The bottom row is empty.
    EXPECT_EQ(samples(*p, 2, Rig::kHeight - 2), none);
}

// A drag step never waits for the worker: it starts the quick render and
// returns, and the view's timer polls finely until the image is in.
TEST(DWRender, AnEditorDragRendersQuicklyWithoutWaitingForTheWorker) {
    struct Case {
        bool gated;
        bool collected;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.gated);
        Rig rig;
        CNode* edited = nullptr;
        if (c.gated) {
            edited = imagetest::add_node<GateSource>(*rig.scene.graph());
        } else {
            edited = flat_under_camera(rig, QORColour(1.0, 1.0, 0.0, 1.0, true));
        }
        if (c.gated) rig.wire(edited, rig.camera);
        DWView& view = rig.make_view();
        view.set_render_settings(quality(true), 3);
        // The gated render never finishes while the gate is shut; it may be in
        // flight when the drag starts.
        if (c.gated) {
            view.update();
        } else {
            ASSERT_TRUE(rig.settle());
        }
        EXPECT_EQ(view.poll_period(), 0.25);
        // One drag step of an on-canvas editor.
        view.set_partial_node(true, edited->serial());
        view.request_update(false);
        EXPECT_TRUE(view.restart_requested());
        const auto start = std::chrono::steady_clock::now();
        view.update();
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_LT(waited, std::chrono::milliseconds(50));
        DWRenderedImageGlyph& image = rig.image();
        EXPECT_TRUE(image.interactive());
        EXPECT_EQ(view.poll_period(), 0.002);
        ASSERT_NE(image.job(), nullptr);
        if (c.gated) {
            // The quick render starts at once, or on the first poll after a
            // render in flight from before the drag has ended.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (image.job()->state() != Job::kRunning && std::chrono::steady_clock::now() < end) {
                view.timer_tick();
                sleep_ms(1);
            }
            ASSERT_EQ(image.job()->state(), Job::kRunning);
            EXPECT_TRUE(image.job()->started_quick());
            EXPECT_EQ(view.poll_period(), 0.002);
        } else {
            ASSERT_TRUE(rig.collect_render());
            EXPECT_EQ(view.poll_period(), 0.25);
        }
        EXPECT_EQ(image.have_image(), c.collected);
        if (!c.gated) {
            // The edited node alone does its work in the quick render.
            EXPECT_TRUE(image.job()->started_quick());
            EXPECT_TRUE(image.job()->evaluation()->isolate);
            EXPECT_EQ(image.job()->evaluation()->isolated_serial, edited->serial());
        }
        // The drag ends: the final render follows.
        if (auto* gate = dynamic_cast<GateSource*>(edited)) gate->open = true;
        view.clear_partial_node(false);
        view.update();
        EXPECT_FALSE(image.interactive());
        EXPECT_EQ(view.poll_period(), 0.25);
        ASSERT_TRUE(rig.settle());
        EXPECT_FALSE(image.job()->started_quick());
    }
}

// A delayed source wired to the camera, shown by a view rendering quick then
// final passes, settled; the view is the rig's.
static dwtest::DelaySource* settled_delay_view(Rig& rig) {
    auto* source = imagetest::add_node<dwtest::DelaySource>(*rig.scene.graph());
    rig.wire(source, rig.camera);
    rig.make_view().set_render_settings(quality(true), 3);
    return rig.settle() ? source : nullptr;
}

// What a drag step does with the render it finds: a finished one is taken at
// once; one from before the drag still running is cancelled, and the quick
// render starts on the first poll after it has ended.
TEST(DWRender, ADragStepTakesAFinishedRenderAtOnceAndStartsAfterACancelledOneEnds) {
    struct Case {
        const char* name;
        int render_ms;
        bool running;
    };
    for (const Case c : {Case{"finished", 0, false}, Case{"a render from before the drag running", 40, true}}) {
        SCOPED_TRACE(c.name);
        Rig rig;
        dwtest::DelaySource* source = settled_delay_view(rig);
        ASSERT_NE(source, nullptr);
        DWView& view = *rig.view;
        DWRenderedImageGlyph& image = rig.image();
        source->render_ms = c.render_ms;
        source->abortable = false;
        if (c.running) {
            image.restart(false);
            image.tick(true);
            ASSERT_TRUE(rig.wait_state(Job::kRunning));
        }
        view.set_partial_node(true, source->serial());
        view.request_update(false);
        const auto start = std::chrono::steady_clock::now();
        view.update();
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_LT(waited, std::chrono::milliseconds(15));
        ASSERT_TRUE(image.interactive());
        if (c.running) {
            EXPECT_EQ(image.job()->state(), Job::kCancelRequested);
            ASSERT_TRUE(rig.wait_state(Job::kCancelled));
            const int started = image.renders_started();
            view.timer_tick();
            EXPECT_EQ(image.renders_started(), started + 1);
            EXPECT_TRUE(image.job()->started_quick());
        } else {
            ASSERT_TRUE(rig.wait_state(Job::kDone));
            EXPECT_TRUE(image.tick(false));
            EXPECT_TRUE(image.have_image());
        }
        view.clear_partial_node(false);
        ASSERT_TRUE(rig.settle());
    }
}

// Drag steps that come faster than the quick render: the render started with
// its change is let finish and shown, the newer change waiting for it; the
// render started late for the changes that waited gives way to a change within
// a frame of its start, and the one started for that change is let finish.
TEST(DWRender, DragStepsFasterThanTheQuickRenderStillShowImages) {
    Rig rig;
    dwtest::DelaySource* source = settled_delay_view(rig);
    ASSERT_NE(source, nullptr);
    DWView& view = *rig.view;
    DWRenderedImageGlyph& image = rig.image();
    source->render_ms = 150;
    view.set_partial_node(true, source->serial());
    auto drag_step = [&] {
        view.request_update(false);
        view.update();
    };
    drag_step();
    const int first = image.renders_started();
    ASSERT_TRUE(rig.wait_state(Job::kRunning));
    sleep_ms(30);
    // The render has run for more than a frame: the step leaves it running.
    drag_step();
    EXPECT_EQ(image.job()->state(), Job::kRunning);
    EXPECT_TRUE(image.restart_pending());
    ASSERT_TRUE(rig.wait_state(Job::kDone));
    // Its image shows while the waiting change's render, started at once, runs.
    EXPECT_TRUE(view.timer_tick());
    EXPECT_EQ(image.collected_render(), first);
    EXPECT_NE(image.previous_image(), nullptr);
    EXPECT_FALSE(image.have_image());
    EXPECT_EQ(image.renders_started(), first + 1);
    // That render started late for its change: the next step replaces it.
    ASSERT_TRUE(rig.wait_state(Job::kRunning));
    drag_step();
    EXPECT_EQ(image.job()->state(), Job::kCancelRequested);
    ASSERT_TRUE(rig.wait_state(Job::kCancelled));
    view.timer_tick();
    EXPECT_EQ(image.renders_started(), first + 2);
    ASSERT_TRUE(rig.wait_state(Job::kRunning));
    sleep_ms(30);
    drag_step();
    EXPECT_EQ(image.job()->state(), Job::kRunning);
    ASSERT_TRUE(rig.wait_state(Job::kDone));
    EXPECT_TRUE(view.timer_tick());
    EXPECT_EQ(image.collected_render(), first + 2);
    ASSERT_TRUE(rig.collect_render());
    EXPECT_EQ(image.collected_render(), first + 3);
    EXPECT_TRUE(image.have_image());
    view.clear_partial_node(false);
    ASSERT_TRUE(rig.settle());
}

TEST(DWRender, AGraphEditDuringARenderStopsTheRenderBeforeTheNodeGoes) {
    Rig rig;
    auto* gate = imagetest::add_node<GateSource>(*rig.scene.graph());
    rig.wire(gate, rig.camera);
    rig.make_view().set_render_settings(quality(false), 3);
    rig.view->update();
    rig.image().poll(false);
    ASSERT_TRUE(rig.wait_state(Job::kRunning));
    // The node is unwired and deleted as the scene-graph window does; the render
    // holding it has stopped by then (under the address sanitizer a render still
    // polling the deleted node would show).
    QORLinkedList wires(false);
    gate->output_connections(wires);
    ListWalker w(wires);
    while (w.next() != nullptr) rig.scene.graph()->disconnect(static_cast<CNodeConnection*>(w.current()), true);
    EXPECT_EQ(gate->aborted.load(), 1);
    EXPECT_EQ(rig.image().job()->state(), Job::kCancelled);
    rig.scene.graph()->remove_node(gate);
    delete gate;
    rig.view->update();
    for (int i = 0; i < 20; ++i) rig.view->timer_tick();
}

TEST(DWRender, TheLightBoxRendersTheCurrentFrameThenTheOthersAndTheCurrentOnTop) {
    struct Case {
        std::initializer_list<int> set;
        int renders;
    };
    for (const Case& c : {Case{{2}, 2}, Case{{1, 2, 3}, 4}}) {
        SCOPED_TRACE(c.renders);
        Rig rig;
        rig.scene.xsheet()->adopt_frame_count(5);
        FlatSource* f = flat_under_camera(rig, QORColour(0.0, 0.5, 0.0, 0.5, true));
        DWView& view = rig.make_view(2);
        view.set_render_settings(quality(false), 3);
        SlotList frames;
        for (int n : c.set) frames.add_slot(n);
        view.set_frame_set(frames);
        view.set_light_box_marks({f->serial()});
        view.set_display_mode(DWView::kLightBox);
        rig.view->update();
        DWRenderedImageGlyph& image = rig.image();
        EXPECT_TRUE(image.light_box());
        for (int i = 0; i < c.renders; ++i) ASSERT_TRUE(rig.collect_render()) << i;
        for (int i = 0; i < 5; ++i) rig.view->timer_tick();
        EXPECT_EQ(image.renders_started(), c.renders);
        EXPECT_TRUE(image.frame_list().empty());
        // Each frame after the first is laid over the image: the alpha builds up.
        ASSERT_NE(image.image(), nullptr);
        EXPECT_GT(samples(*image.image(), 4, 4)[3], 128);
    }
}

TEST(DWRender, TheCanvasShowsTheImageInEachDisplayModeAndKeepsItWhileTheViewMoves) {
    struct Case {
        const char* name;
        int mode;
    };
    for (const Case& c : {Case{"single", DWView::kSingle}, Case{"lightbox", DWView::kLightBox},
                          Case{"tiled", DWView::kTiled}}) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.scene.xsheet()->adopt_frame_count(5);
        auto* flat = flat_under_camera(rig, QORColour(0.0, 0.0, 1.0, 1.0, true));
        flat->covers = IntRect(IntVector2(0, 0), 16, 12);
        DWView& view = rig.make_view(2);
        // Only the image: the camera frame would cross the probes.
        view.set_show_camera(false);
        view.set_render_settings(quality(false), 3);
        SlotList frames;
        for (int f : {1, 2, 3, 4}) frames.add_slot(f);
        view.set_frame_set(frames);
        view.set_light_box_marks({flat->serial()});
        view.set_display_mode(c.mode);
        rig.view->update();
        for (int i = 0; i < 8 && rig.collect_render(300); ++i) {
        }
        QImage picture = rig.draw_picture();
        picture.save(QString(KALDRA_TEST_OUTPUT) + "/drawing-window-" + c.name + ".png");
        const int h = picture.height();
        auto at = [&](int x, int y) { return picture.pixel(x, h - 1 - y) & 0xFFFFFF; };
        if (c.mode == DWView::kTiled) {
            // Four frames, 2 to a row of cells 32 x 24 rendered at half size: the
            // source's 16 x 12 corner in each; frame 2 (top right) has its 8 x 11
            // notch cut from the top-left of its image, where the canvas shows.
            EXPECT_EQ(at(2, 26), 0x0000FFu);
            EXPECT_EQ(at(12, 26), 0x0000FFu);
            EXPECT_EQ(at(20, 26), 0xFFFFFFu);
            EXPECT_EQ(at(2, 2), 0x0000FFu);
            EXPECT_EQ(at(34, 2), 0x0000FFu);
            EXPECT_EQ(at(34, 26), 0xFFFFFFu);
            EXPECT_EQ(at(42, 26), 0x0000FFu);
            EXPECT_EQ(at(34, 35), 0xFFFFFFu);
        } else {
            // The source covers the render's 16 x 12 corner from the canvas origin.
            EXPECT_EQ(at(3, 3), 0x0000FFu);
            EXPECT_EQ(at(20, 3), 0xFFFFFFu);
            // Panned by 10 pixels the image keeps its place on the scene until the next render.
            rig.canvas.inq_root()->set_view(-Rig::kWidth / 2.0 - 10.0, -Rig::kHeight / 2.0, 1.0, false);
            picture = rig.draw_picture();
            EXPECT_EQ(at(20, 3), 0x0000FFu);
            EXPECT_EQ(at(3, 3), 0xFFFFFFu);
        }
    }
}


TEST(DWRender, AnImageShownAtItsOwnSizeOnWholePixelsDrawsAsTheResampledPathDoes) {
    // The plain placement taken for an upright image at its size gives the
    // pixels the affine path gives for the same corners.
    test_app();
    TestCanvas canvas(64, 48);
    PictureScreen screen;
    GraphicCanvasGDIDelegate_WIN32 delegate(&canvas, &screen);
    ASSERT_TRUE(delegate.is_ready());
    auto& painter = *static_cast<GraphicCanvasGDIPainter_WIN32*>(delegate.inq_painter(false));
    QORPixmap image(20, 10, QORPixmap::RGBA8);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            unsigned char* p = image.pixel_address(x, y);
            p[3] = static_cast<unsigned char>(x < 10 ? 255 : 128);
            p[0] = static_cast<unsigned char>(std::min(x * 12, int(p[3])));
            p[1] = static_cast<unsigned char>(std::min(y * 25, int(p[3])));
            p[2] = 40;
        }
    auto draw = [&](double nudge) {
        painter.set_colour(1, 1, 1);
        painter.device_fill_rectangle(0, 0, 64, 48);
        // Top-left, top-right, bottom-right, bottom-left; device y runs up.
        const Vector2 q[4] = {{5 + nudge, 17}, {25 + nudge, 17}, {25 + nudge, 7}, {5 + nudge, 7}};
        painter.draw_image_transformed(image, q, 1);
        delegate.release_dc();
        return delegate.back().copy();
    };
    const QImage plain = draw(0.0);
    const QImage resampled = draw(1e-9);
    int differing = 0, drawn = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            differing += plain.pixel(x, y) != resampled.pixel(x, y);
            drawn += (plain.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(drawn, 200);
}

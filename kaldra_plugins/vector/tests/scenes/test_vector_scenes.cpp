// Vector levels in scenes: each frame a scene renders through its camera is
// the imager's own render of that frame's paint, before and after the scene
// is saved and read again, at 8 and 16 bits; and frames prepared on this
// thread render on the job worker while the next are prepared.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AffineTestSupport.h"
#include "CDataVector.h"
#include "CNodeCamera.h"
#include "CNodeDescriptor.h"
#include "CNodeGraph.h"
#include "ImagerDriver.h"
#include "JobQueue.h"
#include "KeyCell.h"
#include "QORLinkedList.h"
#include "PaintList.h"
#include "PixOpImageOps.h"
#include "PixelRows.h"
#include "QORPixmap.h"
#include "QORScene.h"
#include "RenderScene.h"
#include "SetSquidge.h"
#include "VectorPluginLibrary.h"
#include "VectorTestSupport.h"
#include "XSheet.h"

namespace {

using namespace vector_test;

// 64 x 48 output of a camera 32 units wide: two pixels a unit, the origin in the middle.
constexpr int kW = 64, kH = 48, kFrames = 5;

class VectorScenes : public ::testing::Test {
protected:
    void SetUp() override {
        install_affine_for_tests();
        vector_plugin_start_up();
        std::string t = (std::filesystem::temp_directory_path() / "vec-scenes-XXXXXX").string();
        ASSERT_NE(mkdtemp(t.data()), nullptr);
        dir_ = t;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // A red square keyed at frame 1 and, moved and grown, at frame 5 (a copy of
    // the first key, so the same curves), in-betweened on 2 to 4; a green
    // half-transparent square over it on every frame.
    static CNodeVector* add_level(QORScene& scene) {
        unsigned char result = 1;
        auto* node = static_cast<CNodeVector*>(CNodeVector::node_descriptor()->make_node(scene.graph(), &result));
        node->add_to_graph(scene.graph());
        key_square(*node, 1, square(-6.3, -4.1, 7.5), ColourValue(1, 0, 0));
        FrameSet* first = node->curves()->frame_set_at(1);
        auto* green = polygon_curve(first, square(-2.2, -9.7, 5.25));
        SetSquidge* on[] = {green};
        node->paint_track()->paint_at(1)->add_paint(new Fill(1, on, ColourValue(0, 1, 0), OpacityValue(0.5)));
        node->curves()->make_key_at(kFrames);
        node->paint_track()->make_key_at(kFrames);
        node->curves()->first_key_cell()->set_interpolation_mode(kKeyInterpolate);
        node->paint_track()->first_key_cell()->set_interpolation_mode(kKeyInterpolate);
        FrameSet* last = node->curves()->frame_set_at(kFrames);
        // Every knot of the red square (the first curve) moves and spreads out.
        auto* red = dynamic_cast<SetSquidge*>(last->squidges().head()->object());
        Knot* k = red->head();
        for (int i = 0; i < 4; ++i, k = k->next()) {
            const Vector2 p = k->point();
            const Vector2 q(p.x * 1.6 + 3.3, p.y * 1.3 + 2.05);
            k->move_to(q);
            k->set_in_handle(q);
            k->set_out_handle(q);
        }
        return node;
    }

    static CNodeCamera* add_camera(QORScene& scene) {
        unsigned char result = 1;
        auto* cam = static_cast<CNodeCamera*>(
            dynamic_cast<CNodeDescriptor*>(CNodeCamera::descriptor())->make_node(scene.graph(), &result));
        if (cam == nullptr) return nullptr;
        cam->add_to_graph(scene.graph());
        for (int f = 1; f <= kFrames; ++f) key(cam->size_track(), f, 32);
        scene.graph()->set_output_node(cam);
        return cam;
    }

    static std::unique_ptr<QORScene> level_scene() {
        auto scene = std::make_unique<QORScene>();
        scene->xsheet()->adopt_frame_count(kFrames);
        CNodeVector* level = add_level(*scene);
        CNodeCamera* cam = add_camera(*scene);
        if (cam != nullptr) scene->graph()->connect(level->output_channel(0), cam->input_channel(0), false);
        return scene;
    }

    static CNodeVector* level_in(const QORScene& scene) {
        CNodeVector* level = nullptr;
        ListWalker w(scene.graph()->nodes());
        while (w.next() != nullptr)
            if (auto* l = dynamic_cast<CNodeVector*>(w.current())) level = l;
        return level;
    }

    std::unique_ptr<QORScene> saved_and_read(QORScene& scene) {
        const std::string to = dir_ + "/level.scene";
        EXPECT_TRUE(scene.store(to.c_str(), QORScene::kText));
        return std::unique_ptr<QORScene>(QORScene::load(false, to.c_str(), nullptr, 1));
    }

    static std::unique_ptr<RenderScene> driver_for(QORScene* scene, int bits) {
        auto d = std::make_unique<RenderScene>(scene, kW, kH, 1.0, 0, 1, bits, 0, false);
        d->set_field_view();
        d->set_keep_alpha(true);
        d->set_background(QORColour(0.0, 0.0, 0.0, 0.0, false));
        return d;
    }

    // The frame's paint rendered straight by the imager over the whole output,
    // two pixels a unit with the origin in the middle, premultiplied.
    static std::unique_ptr<QORPixmap> direct(CNodeVector& level, int frame, int bits) {
        auto out = std::make_unique<QORPixmap>(kW, kH, 4, bits, nullptr, false);
        out->set_colour(QORColour(0.0, 0.0, 0.0, 0.0, false));
        CNodeVectorOp op(&level);
        CDataVector data;
        op.prepare(level, frame, data);
        ImagerSettings s(kW, kH, 1, 1.0, bits == 16 ? 1 : 0);
        ImagerDriver driver(s, 0.0);
        Matrix33 view;
        view.elem(0, 0) = 2;
        view.elem(1, 1) = -2;
        view.elem(0, 2) = kW / 2;
        view.elem(1, 2) = kH / 2;
        driver.set_view(view);
        if (data.paint != nullptr) {
            std::unique_ptr<PaintSetIterator> it(data.paint->order_iterator());
            // Back to front, as the converter paints.
            for (PaintOb* ob = it->previous(); ob != nullptr; ob = it->previous()) ob->image(driver.imager());
        }
        for (int y = 0; y < kH; ++y) {
            std::unique_ptr<QORPixelRow> row(out->new_pixel_row(y));
            row->set_premultiplied(false);
            driver.render_row(*row);
            row->premultiply();
        }
        return out;
    }

    static int differing(const QORPixmap& a, const QORPixmap& b, int* fx, int* fy) {
        if (a.width() != b.width() || a.height() != b.height() || a.type() != b.type()) return -1;
        const size_t bytes = static_cast<size_t>(a.bits_per_sample() / 8) * a.samples_per_pixel();
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (std::memcmp(a.pixel_address(x, y), b.pixel_address(x, y), bytes) != 0 && n++ == 0) *fx = x, *fy = y;
        return n;
    }

    std::string dir_;
};

TEST_F(VectorScenes, FramesAreTheImagersRenderBeforeAndAfterSaving) {
    std::unique_ptr<QORScene> scene = level_scene();
    CNodeVector* level = level_in(*scene);
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->curves()->cell_state_at(3), kStateInbetween);
    std::unique_ptr<QORScene> loaded = saved_and_read(*scene);
    ASSERT_NE(loaded, nullptr);
    CNodeVector* back = level_in(*loaded);
    ASSERT_NE(back, nullptr);
    for (int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        std::vector<std::unique_ptr<QORPixmap>> before;
        for (QORScene* s : {scene.get(), loaded.get()}) {
            std::unique_ptr<RenderScene> driver = driver_for(s, bits);
            for (int f = 1; f <= kFrames; ++f) {
                SCOPED_TRACE(f);
                std::unique_ptr<QORPixmap> got(driver->render_frame(f, nullptr, 1));
                ASSERT_NE(got, nullptr);
                std::unique_ptr<QORPixmap> want = direct(s == scene.get() ? *level : *back, f, bits);
                int x = -1, y = -1;
                EXPECT_EQ(differing(*got, *want, &x, &y), 0) << "first at " << x << ", " << y;
                if (s == loaded.get()) {
                    EXPECT_EQ(differing(*got, *before[static_cast<size_t>(f - 1)], &x, &y), 0) << "as before saving";
                }
                if (s == scene.get()) before.push_back(std::move(got));
            }
        }
        // The square moves from key to key through the in-betweens.
        int x, y;
        for (int f = 1; f < kFrames; ++f) EXPECT_GT(differing(*before[f - 1], *before[f], &x, &y), 0) << f;
    }
}

// Levels stacked at the camera's one input, the first drawn straight into the
// camera's image and the next laid over it, leave each level's own render
// laid over the ones below, on a transparent or an opaque background: with
// translucent fills, frames where the upper level shows nothing, and squares
// partly off the frame.
TEST_F(VectorScenes, StackedLevelsAreEachLevelsRenderLaidOverTheOnesBelow) {
    // Over the moving level a blue half-transparent square reaching past the
    // frame's left edge, keyed on frame 1 alone; from frame 3 an empty key.
    auto over_level = [](QORScene& scene) {
        unsigned char result = 1;
        auto* node = static_cast<CNodeVector*>(CNodeVector::node_descriptor()->make_node(scene.graph(), &result));
        node->add_to_graph(scene.graph());
        key_square(*node, 1, square(-19.5, -3.3, 12), ColourValue(0, 0, 1), 0.6);
        node->curves()->first_key_cell()->set_interpolation_mode(kKeyOwnFrame);
        node->paint_track()->first_key_cell()->set_interpolation_mode(kKeyOwnFrame);
        key_empty(*node, 3);
        return node;
    };
    struct Case {
        const char* name;
        int levels;
        int bits;
        bool opaque;
    } cases[] = {
        {"one level, transparent", 1, 8, false},   {"one level, opaque", 1, 8, true},
        {"one level, 16 bits, opaque", 1, 16, true}, {"two levels, transparent", 2, 8, false},
        {"two levels, opaque", 2, 8, true},         {"two levels, 16 bits", 2, 16, false},
    };
    const QORColour grey(0.25, 0.5, 0.75, 1.0, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QORScene scene;
        scene.xsheet()->adopt_frame_count(kFrames);
        std::vector<CNodeVector*> levels{add_level(scene)};
        if (c.levels == 2) levels.push_back(over_level(scene));
        CNodeCamera* cam = add_camera(scene);
        ASSERT_NE(cam, nullptr);
        for (CNodeVector* l : levels) scene.graph()->connect(l->output_channel(0), cam->input_channel(0), false);
        std::unique_ptr<RenderScene> driver = driver_for(&scene, c.bits);
        if (c.opaque) {
            driver->set_keep_alpha(false);
            driver->set_background(grey);
        }
        for (int f = 1; f <= kFrames; ++f) {
            SCOPED_TRACE(f);
            std::unique_ptr<QORPixmap> got(driver->render_frame(f, nullptr, 1));
            ASSERT_NE(got, nullptr);
            std::unique_ptr<QORPixmap> layers = direct(*levels[0], f, c.bits);
            for (size_t i = 1; i < levels.size(); ++i)
                PixOpImageOps::composite(layers.get(), direct(*levels[i], f, c.bits).get(), IntVector2(0, 0));
            std::unique_ptr<QORPixmap> want;
            if (c.opaque) {
                want = std::make_unique<QORPixmap>(kW, kH, 3, c.bits, nullptr, false);
                want->set_colour(grey);
                PixOpImageOps::composite(want.get(), layers.get(), IntVector2(0, 0));
            } else {
                want = std::move(layers);
            }
            int x = -1, y = -1;
            EXPECT_EQ(differing(*got, *want, &x, &y), 0) << "first at " << x << ", " << y;
        }
    }
}

class RenderPrepared : public Job {
public:
    RenderPrepared(RenderScene& driver, std::unique_ptr<RenderScene::PreparedFrame> frame)
        : driver_(driver), frame_(std::move(frame)) {}
    void run() override { made_.reset(driver_.render_prepared(*frame_, nullptr)); }
    void wait() const {
        while (state() != kDone && state() != kCancelled) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::unique_ptr<QORPixmap> made_;

private:
    RenderScene& driver_;
    std::unique_ptr<RenderScene::PreparedFrame> frame_;
};

// Frames prepared here (the tracks read, the in-betweens made) render on the
// job worker while the next frames are prepared.
using VectorLevelThreads = VectorScenes;

TEST_F(VectorLevelThreads, PreparedFramesRenderOnTheWorkerWhileTheNextArePrepared) {
    std::unique_ptr<QORScene> scene = level_scene();
    CNodeVector* level = level_in(*scene);
    ASSERT_NE(level, nullptr);
    std::unique_ptr<RenderScene> driver = driver_for(scene.get(), 8);
    // Each frame renders on the worker while this thread prepares the next.
    std::vector<std::unique_ptr<RenderPrepared>> jobs;
    for (int f = 1; f <= kFrames; ++f) {
        std::unique_ptr<RenderScene::PreparedFrame> p = driver->prepare_frame(f);
        if (p == nullptr) break;
        jobs.push_back(std::make_unique<RenderPrepared>(*driver, std::move(p)));
        jobs.back()->submit();
    }
    // Every job finishes before any goes, whatever failed.
    for (auto& job : jobs) job->wait();
    ASSERT_EQ(jobs.size(), static_cast<size_t>(kFrames));
    for (int f = 1; f <= kFrames; ++f) {
        RenderPrepared& job = *jobs[static_cast<size_t>(f - 1)];
        ASSERT_NE(job.made_, nullptr) << f;
        int x = -1, y = -1;
        EXPECT_EQ(differing(*job.made_, *direct(*level, f, 8), &x, &y), 0) << f << " first at " << x << ", " << y;
    }
}

}  // namespace

// A level folder of painted drawings through the camera to the rendered frame:
// each frame is the drawing as the rendered-drawing provider gives it, placed
// over the background, before and after the scene is saved and loaded again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "CNodeInkPaint.h"
#include "CNodeInkPaintOp.h"
#include "DrawingObjectProvider.h"
#include "DrawingProvider.h"
#include "InkPaintPlugin.h"
#include "JobQueue.h"
#include "KeyCell.h"
#include "LevelModelList.h"
#include "LockedDrawing.h"
#include "PalPalette.h"
#include "PaletteSubColumn.h"
#include "PixmapDGImage.h"
#include "QORPixmap.h"
#include "QORScene.h"
#include "RenderScene.h"
#include "RenderedDrawing.h"
#include "level_scene_fixture.h"

namespace {
using namespace fixture;

using LevelSceneRender = LevelSceneTest;

TEST_F(LevelSceneRender, FramesAreTheRenderedDrawingOverTheBackground) {
    std::unique_ptr<QORScene> scene = scene_of_level();
    expect_frames(scene.get());
}

// Frames 1 to 3 of the scene as its output node renders them.
std::vector<std::unique_ptr<QORPixmap>> rendered_frames(QORScene* scene) {
    RenderScene driver(scene, kW, kH, 1.0, 0, 0, 8, 0, false);
    driver.set_field_view();
    driver.set_background(kBackground);
    std::vector<std::unique_ptr<QORPixmap>> frames;
    for (int f = 1; f <= 3; ++f) frames.emplace_back(driver.render_frame(f, nullptr, 1));
    return frames;
}

// The frames the saved scene renders once read again are those it rendered
// before it was saved: the first key's palette holds over frame 1, the
// second palette, chosen by a key at frame 3, shows there, and frame 2 is the
// blend of the two, in RGB or in HSV.
TEST_F(LevelSceneRender, FramesAreTheSameAfterSavingAndReloading) {
    // Model M's second palette: other paint, half-transparent paint and ink,
    // far in hue from the first palette's, so that the two blends differ.
    PalPalette night(nullptr, &pal.model);
    night.add_attribute_raw(1, VisualAttribute(QORColour(0, 0.6, 0.3)));
    night.add_attribute_raw(2, VisualAttribute(QORColour(1.0, 0.8, 0.2, 0.5, false)));
    night.add_attribute_raw(3, VisualAttribute(0.5f));
    night.add_attribute_raw(4, VisualAttribute(QORColour(0, 1, 0, 0, false)));
    night.add_attribute_raw(5, VisualAttribute(QORColour(0.5, 0, 0)));
    more_palettes = {&night};
    std::vector<std::unique_ptr<QORPixmap>> blends;
    for (bool hsv : {false, true}) {
        SCOPED_TRACE(hsv ? "HSV" : "RGB");
        level_leaf = hsv ? "H.lvl" : "R.lvl";
        std::unique_ptr<QORScene> scene = scene_of_level();
        CNodeInkPaint* level = level_in(*scene);
        ASSERT_NE(level, nullptr);
        auto* track = dynamic_cast<PaletteSubColumn*>(level->get_sub_column(2));
        ASSERT_NE(track, nullptr);
        auto* second = new PaletteSelectionList(1);
        second->set_selection(0, 1);
        choose(*track, 3, second);
        track->first_key_cell()->set_interpolation_mode(kKeyInterpolate);
        track->set_hsv(hsv);
        ASSERT_EQ(track->cell_state_at(2), kStateInbetween);
        expect_frames(scene.get());
        std::vector<std::unique_ptr<QORPixmap>> before = rendered_frames(scene.get());
        for (const auto& f : before) ASSERT_NE(f, nullptr);
        EXPECT_GT(differing_pixels(*before[0], *composed(level, 1, level->palettes_at(3))), 0)
            << "frame 1 is not in the second palette";
        EXPECT_EQ(differing_pixels(*before[2], *composed(level, 3, second)), 0) << "frame 3 is";
        EXPECT_GT(differing_pixels(*before[0], *before[1]), 0) << "frame 2 is a blend, not the first palette";
        EXPECT_GT(differing_pixels(*before[1], *composed(level, 2, second)), 0) << "nor the second";

        std::unique_ptr<QORScene> loaded = saved_and_read(*scene, hsv ? "hsv.scene" : "rgb.scene");
        ASSERT_NE(loaded, nullptr);
        CNodeInkPaint* back = level_in(*loaded);
        ASSERT_NE(back, nullptr);
        auto* back_track = dynamic_cast<PaletteSubColumn*>(back->get_sub_column(2));
        ASSERT_NE(back_track, nullptr);
        EXPECT_EQ(back_track->hsv(), hsv);
        std::vector<std::unique_ptr<QORPixmap>> after = rendered_frames(loaded.get());
        for (int f = 1; f <= 3; ++f) {
            SCOPED_TRACE(f);
            const auto i = static_cast<std::size_t>(f - 1);
            ASSERT_NE(after[i], nullptr);
            int x = -1, y = -1;
            EXPECT_EQ(differing_pixels(*after[i], *before[i], &x, &y), 0) << "first at " << x << ", " << y;
        }
        blends.push_back(std::move(before[1]));
    }
    ASSERT_EQ(blends.size(), 2u);
    EXPECT_GT(differing_pixels(*blends[0], *blends[1]), 0) << "an HSV blend is not the RGB one";
}

// The rendered drawings a frame made stay cached for the frames after it, even
// for another driver: a drawing shown again is not rendered again, until its
// drawing is invalidated.
TEST_F(LevelSceneRender, RenderedDrawingsStayForLaterFramesUntilInvalidated) {
    std::unique_ptr<QORScene> scene = scene_of_level();
    CNodeInkPaint* level = level_in(*scene);
    ASSERT_NE(level, nullptr);
    // The cached rendering of the frame's drawing (flag 0, any palettes), with
    // its level 0 made; null when none.
    auto cached = [&](int frame) -> const RenderedDrawing* {
        const int id = level->drawing_at(frame);
        DrawingProviderSection s("test");
        DrawingProvider& p = rendered_drawing_provider();
        for (int h = 0; h < p.entry_count(); ++h) {
            const ProviderEntry* e = p.entry_at(h);
            DrawingProviderKey k;
            if (e == nullptr || !read_drawing_provider_key(e->key(), k) || k.drawing_id != id || k.flag != 0) continue;
            const auto* r = dynamic_cast<const RenderedDrawing*>(e->object());
            if (r != nullptr && r->existing_level(0) != nullptr) return r;
        }
        return nullptr;
    };
    const RenderedDrawing* first = nullptr;
    {
        RenderScene driver(scene.get(), kW, kH, 1.0, 0, 0, 8, 0, false);
        driver.set_field_view();
        std::unique_ptr<QORPixmap> one(driver.render_frame(1, nullptr, 1));
        ASSERT_NE(one, nullptr);
        first = cached(1);
        EXPECT_NE(first, nullptr) << "frame 1's drawing, for frame 2";
        std::unique_ptr<QORPixmap> three(driver.render_frame(3, nullptr, 1));
        ASSERT_NE(three, nullptr);
        EXPECT_NE(cached(3), nullptr);
        EXPECT_EQ(cached(1), first) << "frame 3 showed another drawing";
    }
    EXPECT_EQ(cached(1), first) << "the driver gone, the cache keeps them";
    RenderScene driver(scene.get(), kW, kH, 1.0, 0, 0, 8, 0, false);
    driver.set_field_view();
    driver.set_background(kBackground);
    std::unique_ptr<QORPixmap> again(driver.render_frame(2, nullptr, 1));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(cached(2), first) << "shown again, not rendered again";
    EXPECT_EQ(differing_pixels(*again, *composed(level, 2, level->palettes_at(2))), 0);
    // Invalidating the drawings drops what was made of them.
    for (int f : {1, 3}) {
        const int id = level->drawing_at(f);
        DrawingProviderSection s("test");
        invalidate_drawing(rendered_drawing_provider(), id);
    }
    EXPECT_EQ(cached(1), nullptr);
    EXPECT_EQ(cached(3), nullptr);
}

// A frame whose drawing's rendering is cached touches only the part of the
// frame the drawing shows in; it is the frame rendered afresh, byte for byte,
// at both depths. The drawings show paint in a small block and two pixels of
// line, in a rendering as wide as their ink layer.
TEST_F(LevelSceneRender, FramesFromCachedRenderingsAreTheFramesRenderedAfresh) {
    make_drawing = [this](const QORString& path, int paint_code) {
        std::vector<region_writers::Pairs> rows;
        for (int y = 0; y < 24; ++y)
            rows.push_back(y >= 2 && y < 6 ? region_writers::Pairs{{10, 1}, {6, 0}, {24, 1}}
                                           : region_writers::Pairs{{40, 1}});
        return fixture::painted_drawing(path, history, pal.models, rows, {{0, paint_code}, {1, kClear}}, 40, 24);
    };
    std::unique_ptr<QORScene> scene = scene_of_level();
    CNodeInkPaint* level = level_in(*scene);
    ASSERT_NE(level, nullptr);
    const int drawings[] = {level->drawing_at(1), level->drawing_at(3)};
    auto same = [](const QORPixmap& a, const QORPixmap& b) {
        if (a.width() != b.width() || a.height() != b.height() || a.type() != b.type()) return false;
        const std::size_t row = static_cast<std::size_t>(a.width()) * a.samples_per_pixel() * a.bits_per_sample() / 8;
        for (int y = 0; y < a.height(); ++y)
            if (std::memcmp(a.pixel_address(0, y), b.pixel_address(0, y), row) != 0) return false;
        return true;
    };
    for (int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        RenderScene driver(scene.get(), kW, kH, 1.0, 0, 0, bits, 0, false);
        driver.set_field_view();
        driver.set_background(kBackground);
        for (int frame : {1, 3}) {
            SCOPED_TRACE(frame);
            {
                DrawingProviderSection s("test");
                for (int id : drawings) {
                    invalidate_drawing(rendered_drawing_provider(), id);
                    invalidate_drawing(rendered_drawing_provider_16(), id);
                }
            }
            std::unique_ptr<QORPixmap> afresh(driver.render_frame(frame, nullptr, 1));
            std::unique_ptr<QORPixmap> cached(driver.render_frame(frame, nullptr, 1));
            ASSERT_TRUE(afresh && cached);
            EXPECT_EQ(cached->bits_per_sample(), bits);
            EXPECT_TRUE(same(*afresh, *cached));
            // The cached rendering shows in less than its bounds: the second
            // frame did touch less.
            DrawingProviderSection s("test");
            DrawingProvider& p = bits == 16 ? rendered_drawing_provider_16() : rendered_drawing_provider();
            bool narrower = false;
            for (int h = 0; h < p.entry_count(); ++h) {
                DrawingProviderKey k;
                auto* r = dynamic_cast<RenderedDrawing*>(p.entry_at(h)->object());
                if (r != nullptr && read_drawing_provider_key(p.entry_at(h)->key(), k) &&
                    k.drawing_id == level->drawing_at(frame) && k.flag == 0 && r->existing_level(0) != nullptr)
                    narrower = r->shown_bounds().width() < r->bounds().width() ||
                               r->shown_bounds().height() < r->bounds().height();
            }
            EXPECT_TRUE(narrower);
        }
    }
}

// Renders handed to the job queue's worker, as the interface hands them: each
// frame prepared on this thread, then rendered on the worker while this thread
// renders another frame and asks for its palettes, making a blend the first
// time a frame between palette keys is asked for.
class LevelSceneRenderThreads : public LevelSceneRender {
protected:
    // A palette of the model for the drawing's codes 1 to 5: paint, the
    // half-transparent paint, a blend attribute, a clear colour and the ink.
    static std::unique_ptr<PalPalette> palette(PalTemplate* model, const QORColour& paint, const QORColour& ink) {
        auto p = std::make_unique<PalPalette>(nullptr, model);
        p->add_attribute_raw(1, VisualAttribute(paint));
        p->add_attribute_raw(2, VisualAttribute(QORColour(paint.red(), paint.green(), paint.blue(), 0.5, false)));
        p->add_attribute_raw(3, VisualAttribute(0.5f));
        p->add_attribute_raw(4, VisualAttribute(QORColour(0, 1, 0, 0, false)));
        p->add_attribute_raw(5, VisualAttribute(ink));
        return p;
    }

    // Level A's scene with palette keys at frames 1 and 3 choosing palettes of
    // the drawings' own model; the first key interpolates, so frame 2 shows a
    // blend of the two.
    std::unique_ptr<QORScene> scene_with_blend() {
        std::unique_ptr<QORScene> scene = scene_of_level();
        level = level_in(*scene);
        if (level == nullptr) return scene;
        track = dynamic_cast<PaletteSubColumn*>(level->get_sub_column(2));
        auto* first_key = track != nullptr ? dynamic_cast<PaletteKeyCell*>(track->first_key_cell()) : nullptr;
        if (first_key == nullptr) return scene;
        PalTemplate* model = nullptr;
        {
            LockedDrawing d(level->drawing_at(1));
            if (d.get() != nullptr && d.get()->model_table() != nullptr) model = d.get()->model_table()->at(1);
        }
        if (model == nullptr) return scene;
        first = palette(model, QORColour(1, 0, 0), QORColour(0, 0, 0.5));
        second = palette(model, QORColour(0, 1, 0), QORColour(0.5, 0, 0));
        auto* second_key = static_cast<PaletteKeyCell*>(track->make_key_at(3));
        first_key->palette_data()->selection()->set_palette(0, first.get(), false);
        second_key->palette_data()->selection()->set_palette(0, second.get(), false);
        first_key->set_interpolation_mode(kKeyInterpolate);
        return scene;
    }

    static bool same(const QORPixmap& a, const QORPixmap& b) {
        if (a.width() != b.width() || a.height() != b.height() || a.type() != b.type()) return false;
        const std::size_t row = static_cast<std::size_t>(a.width()) * a.samples_per_pixel() * a.bits_per_sample() / 8;
        for (int y = 0; y < a.height(); ++y)
            if (std::memcmp(a.pixel_address(0, y), b.pixel_address(0, y), row) != 0) return false;
        return true;
    }

    std::unique_ptr<PalPalette> first, second;
    CNodeInkPaint* level = nullptr;
    PaletteSubColumn* track = nullptr;
};

TEST_F(LevelSceneRenderThreads, WorkerRendersPreparedFramesWhileThisThreadRendersAndBlends) {
    std::unique_ptr<QORScene> scene = scene_with_blend();
    ASSERT_NE(level, nullptr);
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->cell_state_at(2), kStateInbetween);
    RenderScene driver(scene.get(), kW, kH, 1.0, 0, 0, 8, 0, false);
    driver.set_field_view();
    driver.set_background(kBackground);
    std::vector<std::unique_ptr<QORPixmap>> want(4);
    for (int f = 1; f <= 3; ++f) want[static_cast<std::size_t>(f)] = composed(level, f, level->palettes_at(f));
    ASSERT_FALSE(same(*want[1], *want[2])) << "frame 2 shows the blend, not the first key's palette";
    for (int round = 0; round < 9; ++round) {
        SCOPED_TRACE(round);
        // As after an edit of a key's palette: the blends are made again.
        track->flush_all_inbetweens();
        const int mine = 1 + round % 3;
        std::vector<int> theirs;
        std::vector<std::unique_ptr<RenderScene::PreparedFrame>> prepared;
        for (int f = 1; f <= 3; ++f) {
            if (f == mine) continue;
            theirs.push_back(f);
            prepared.push_back(driver.prepare_frame(f));
            ASSERT_NE(prepared.back(), nullptr);
        }
        RenderJob job(driver, std::move(prepared));
        job.submit();
        // No early return while the job runs: it uses the driver and the scene.
        for (int i = 0; i < 3; ++i) {
            EXPECT_NE(level->palettes_at(mine), nullptr);
            std::unique_ptr<QORPixmap> got(driver.render_frame(mine, nullptr, 1));
            EXPECT_TRUE(got != nullptr && same(*got, *want[static_cast<std::size_t>(mine)]))
                << "frame " << mine << " here";
        }
        job.wait();
        ASSERT_EQ(job.state(), Job::kDone);
        ASSERT_EQ(job.made().size(), theirs.size());
        for (std::size_t i = 0; i < theirs.size(); ++i) {
            ASSERT_NE(job.made()[i], nullptr);
            EXPECT_TRUE(same(*job.made()[i], *want[static_cast<std::size_t>(theirs[i])]))
                << "frame " << theirs[i] << " on the worker";
        }
    }
}

}  // namespace

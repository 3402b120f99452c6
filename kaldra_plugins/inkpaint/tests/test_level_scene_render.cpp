// A level folder of painted drawings through the camera to the rendered frame:
// each frame is the drawing as the rendered-drawing provider gives it, placed
// over the background, before and after the scene is saved and loaded again.
#include <gtest/gtest.h>

#include <memory>

#include "CNodeInkPaint.h"
#include "CNodeInkPaintOp.h"
#include "DrawingObjectProvider.h"
#include "DrawingProvider.h"
#include "PixmapDGImage.h"
#include "QORPixmap.h"
#include "QORScene.h"
#include "RenderScene.h"
#include "RenderedDrawing.h"
#include "level_scene_fixture.h"

namespace {
using namespace fixture;

// 64 x 48 output of a camera 32 units wide: two output pixels a scene unit,
// one a drawing pixel.
constexpr int kW = 64, kH = 48;
const QORColour kBackground(0.25, 0.5, 0.75);

class LevelSceneRender : public LevelSceneTest {
protected:
    // The frame composed directly: the rendered drawing of the frame's drawing,
    // coloured as the level colours it, over the background.
    std::unique_ptr<QORPixmap> composed(CNodeInkPaint* level, int frame) {
        auto out = std::make_unique<QORPixmap>(kW, kH, QORPixmap::RGB8);
        out->set_colour(kBackground);
        const int id = level->drawing_at(frame);
        if (id < 0) return out;
        std::unique_ptr<PaletteLookupTable> table(
            CNodeInkPaintOp::build_lookup(id, level->palettes_at(frame), level->palette_lists()));
        DrawingProviderSection s("test");
        DrawingProvider& p = rendered_drawing_provider();
        const int h = find_or_add(p, id, table.get(), 0);
        RenderedDrawing* rd = rendered_drawing(p, h);
        if (rd != nullptr && rd->level(0) != nullptr) {
            const IntRect b = rd->bounds();
            PixmapDGImage under(out.get());
            PixmapDGImage over(rd->level(0));
            over.compositeAt(kW / 2 + b.min_x(), kH / 2 + b.min_y(), under.bitmap());
        }
        if (h >= 0) {
            p.unlock_object(h);
            p.release(h);
        }
        return out;
    }

    // Every frame rendered through the scene's output node equals the direct
    // composition, and the drawings show.
    void expect_frames(QORScene* scene) {
        CNodeInkPaint* level = level_in(*scene);
        ASSERT_NE(level, nullptr);
        RenderScene driver(scene, kW, kH, 1.0, 0, 0, 8, 0, false);
        driver.set_field_view();
        driver.set_background(kBackground);
        for (int frame = 1; frame <= 3; ++frame) {
            SCOPED_TRACE(frame);
            std::unique_ptr<QORPixmap> got(driver.render_frame(frame, nullptr, 1));
            ASSERT_NE(got, nullptr);
            ASSERT_EQ(got->type(), QORPixmap::RGB8);
            std::unique_ptr<QORPixmap> want = composed(level, frame);
            std::unique_ptr<QORPixmap> blank = std::make_unique<QORPixmap>(kW, kH, QORPixmap::RGB8);
            blank->set_colour(kBackground);
            int differing = 0, first_x = -1, first_y = -1, lit = 0;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const unsigned char* a = got->pixel_address(x, y);
                    const unsigned char* b = want->pixel_address(x, y);
                    const unsigned char* c = blank->pixel_address(x, y);
                    if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) {
                        if (differing++ == 0) first_x = x, first_y = y;
                    }
                    if (b[0] != c[0] || b[1] != c[1] || b[2] != c[2]) ++lit;
                }
            EXPECT_EQ(differing, 0) << "first at " << first_x << ", " << first_y;
            EXPECT_GT(lit, 0) << "the drawing shows";
        }
    }
};

TEST_F(LevelSceneRender, FramesAreTheRenderedDrawingOverTheBackground) {
    std::unique_ptr<QORScene> scene = scene_of_level();
    expect_frames(scene.get());
}

TEST_F(LevelSceneRender, FramesAreTheSameAfterSavingAndReloading) {
    std::unique_ptr<QORScene> scene = scene_of_level();
    const std::string saved = folder.file("shot.scene");
    ASSERT_TRUE(scene->store(saved.c_str(), QORScene::kText));
    std::unique_ptr<QORScene> loaded(QORScene::load(false, saved.c_str(), nullptr, 1));
    ASSERT_NE(loaded, nullptr);
    expect_frames(loaded.get());
}

}  // namespace

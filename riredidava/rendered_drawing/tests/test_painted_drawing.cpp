// Rendered drawings of a real painted drawing, saved and opened again: its
// rows and its bounds land where the drawing has them.
#include <gtest/gtest.h>

#include "ChangeManager.h"
#include "Drawing.h"
#include "DrawingInfo.h"
#include "DrawingProvider.h"
#include "GrayscaleHandle.h"
#include "QORFileReference.h"
#include "RegionLyrContainer.h"
#include "RenderedDrawing.h"
#include "image_fixture.h"
#include "provided_source.h"
#include "drawing_dir.h"
#include "region_writers.h"

namespace {
using namespace fixture;

// 6 x 4: red paint over the top two rows and a colour of alpha 0 below; ink
// over the first two pixels of the top row.
std::unique_ptr<Drawing> painted(const QORString& path, ChangeManager& history, PalTemplateTable* models) {
    auto d = std::make_unique<Drawing>(new QORFileReference(path, 0, false), &history);
    std::vector<std::unique_ptr<RunLengthRow>> rows;
    for (int y = 0; y < 4; ++y) {
        std::vector<unsigned char> g(6, 255);
        if (y == 0) g[0] = g[1] = 0;
        rows.push_back(std::make_unique<RunLengthRow>(g.data(), 6, 1));
    }
    d->set_own_grayscale(std::make_unique<GrayscaleHandle>(GrayscaleLayer(6, 4, std::move(rows)), nullptr));
    BitmapAlignment a(120, Vector2(0, 0), "scan", 0, 0, 0);
    auto info = std::make_unique<DrawingInfo>(&a, 128, 128, 4, 6, 4);
    info->set_dirty(true);
    d->set_info(std::move(info));
    using region_writers::region_layer;
    auto paint = region_layer(6, {{{6, 0}}, {{6, 0}}, {{6, 1}}, {{6, 1}}}, {{0, kRed}, {1, kClear}});
    auto ink = region_layer(6, {{{6, 0}}, {{6, 0}}, {{6, 1}}, {{6, 1}}}, {{0, kInk}, {1, kClear}});
    d->set_fill_layers(std::make_unique<RegionLyrContainer>(std::vector<RegionLayer*>{paint.get(), ink.get()}));
    d->fill_layers()->set_dirty(true);
    d->set_models(models, false);
    d->set_dirty(true);
    return d;
}

std::uint32_t at(QORPixmap* p, int x, int memory_row) {
    std::uint32_t v;
    std::memcpy(&v, p->data() + static_cast<std::ptrdiff_t>(memory_row) * p->bytes_per_row() + 4 * x, 4);
    return v;
}

TEST(PaintedDrawingRendering, LevelsShowTheDrawingsRowsWithinItsBounds) {
    Palettes pal;
    ChangeManager history(1);
    DrawingProviderSection section("PaintedDrawingRendering");
    // Saved and opened again, as drawings are met: the regions' bounds come from their runs.
    test_dirs::Drawing dir("real");
    ASSERT_TRUE(painted(dir.path, history, pal.models)->save());
    set_drawing_maker(nullptr);
    const int id = drawing_id_for_path(dir.path, 0);
    ASSERT_GE(id, 0);
    auto* d = dynamic_cast<Drawing*>(lock_drawing(id));
    ASSERT_TRUE(d);
    d->set_models(pal.models, false);
    unlock_drawing(id);
    DrawingProvider& p = rendered_drawing_provider();
    const int h = find_or_add(p, id, &pal.table, 0);
    RenderedDrawing* r = rendered_drawing(p, h);
    ASSERT_TRUE(r);
    // The rows of alpha 0 show nothing: the bounds are the top two rows.
    EXPECT_EQ(r->width(), 6);
    EXPECT_EQ(r->height(), 2);
    QORPixmap* l0 = r->level(0);
    ASSERT_TRUE(l0);
    EXPECT_EQ(at(l0, 0, 0), packed(0, 0, 0.5)) << "ink on the top row";
    EXPECT_EQ(at(l0, 5, 0), packed(1, 0, 0));
    EXPECT_EQ(at(l0, 0, 1), packed(1, 0, 0));

    p.unlock_object(h);
    p.release(h);
    release_drawing_path(dir.path);
}
}  // namespace

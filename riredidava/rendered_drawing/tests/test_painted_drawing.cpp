// A real painted drawing, saved and opened again, rendered by the renderer,
// drawn through a drawing image and held as a rendered drawing: its rows (which
// count up from the bottom) and its bounds land where the drawing has them.
#include <gtest/gtest.h>

#include "ChangeManager.h"
#include "Drawing.h"
#include "DrawingInfo.h"
#include "DrawingProvider.h"
#include "DrawingRenderer.h"
#include "GrayscaleHandle.h"
#include "QORFileReference.h"
#include "QORPixmap.h"
#include "RegionLyrContainer.h"
#include "RenderedDrawing.h"
#include "image_fixture.h"
#include "provided_source.h"
#include "drawing_dir.h"
#include "region_writers.h"
#include "../src/PaintedDrawingSource.h"

namespace {
using namespace fixture;

// 6 x 4: red paint over drawing rows 0 and 1 (the bottom two) and a colour of
// alpha 0 above; ink over the first two pixels of row 0.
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

// The drawing saved and opened again, as drawings are met: the regions'
// bounds come from their runs.
class PaintedDrawingRendering : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(painted(dir.path, history, pal.models)->save());
        set_drawing_maker(nullptr);
        id = drawing_id_for_path(dir.path, 0);
        ASSERT_GE(id, 0);
        drawing = dynamic_cast<Drawing*>(lock_drawing(id));
        ASSERT_TRUE(drawing);
        drawing->set_models(pal.models, false);
    }
    void TearDown() override {
        if (drawing) unlock_drawing(id);
        release_drawing_path(dir.path);
    }
    Palettes pal;
    ChangeManager history{1};
    DrawingProviderSection section{"PaintedDrawingRendering"};
    test_dirs::Drawing dir{"real"};
    int id = -1;
    Drawing* drawing = nullptr;
};

TEST_F(PaintedDrawingRendering, RendererAndDrawingImageAgreeOnTheRows) {
    const int W = 6, H = 4;
    QORPixmap rendered(W, H, 4u, 8, nullptr, false);
    if (!rendered.data()) rendered.allocate_data();
    std::memset(rendered.data(), 0, static_cast<std::size_t>(rendered.bytes_per_row()) * H);
    DrawingRenderer(drawing, RatioTransform(Ratio(1, 1), Ratio(1, 1)), IntRect(H, 0, 0, W),
                    new PaletteLookupSet(&pal.table, false), &rendered, false, true, false, false, -1, -1, nullptr)
        .render();

    PaintedDrawingSource source(*drawing);
    auto set = pal.set(1);
    DrawingImage image(source, *set, nullptr, true, true, false, false);
    image.bind_colour_tables();
    auto drawn = target(W, H);
    image.drawAt(0, 0, drawn->bitmap());

    const std::uint32_t red = packed(1, 0, 0);
    for (int row = 0; row < H; ++row)
        for (int x = 0; x < W; ++x) EXPECT_EQ(pixel(*drawn, x, row), at(&rendered, x, row)) << x << ", memory row " << row;
    // Drawing row 0 is the last memory row; the clear rows are at the top.
    EXPECT_EQ(at(&rendered, 5, H - 1), red);
    EXPECT_EQ(pixel(*drawn, 5, H - 1), red);
    EXPECT_EQ(pixel(*drawn, 0, H - 1), at(&rendered, 0, H - 1));
    EXPECT_NE(pixel(*drawn, 0, H - 1), red) << "the ink of row 0";
    EXPECT_EQ(pixel(*drawn, 5, 0), 0u);
    EXPECT_EQ(at(&rendered, 5, 0), 0u);
}

TEST_F(PaintedDrawingRendering, LevelsShowTheDrawingsRowsWithinItsBounds) {
    unlock_drawing(id);
    drawing = nullptr;
    DrawingProvider& p = rendered_drawing_provider();
    const int h = find_or_add(p, id, &pal.table, 0);
    RenderedDrawing* r = rendered_drawing(p, h);
    ASSERT_TRUE(r);
    // The rows of alpha 0 show nothing: the bounds are the bottom two rows,
    // drawing row 0 the level's last memory row.
    EXPECT_EQ(r->width(), 6);
    EXPECT_EQ(r->height(), 2);
    QORPixmap* l0 = r->level(0);
    ASSERT_TRUE(l0);
    EXPECT_EQ(at(l0, 0, 1), packed(0, 0, 0.5)) << "ink on drawing row 0";
    EXPECT_EQ(at(l0, 5, 1), packed(1, 0, 0));
    EXPECT_EQ(at(l0, 0, 0), packed(1, 0, 0));

    p.unlock_object(h);
    p.release(h);
}
}  // namespace

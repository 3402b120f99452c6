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
#include "painted_fixture.h"
#include "region_writers.h"
#include "../src/PaintedDrawingSource.h"

namespace {
using namespace fixture;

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
        ASSERT_TRUE(painted_drawing(dir.path, history, pal.models, kRed)->save());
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

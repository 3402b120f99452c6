// A painted drawing as the registration pass sees it: the 1-bit mattes its
// matte layers give for "Reg Over", "Reg Under" and the other painted styles,
// placed where its paint draws.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CDataDrawing.h"
#include "CDataDrawingToImageConvertor.h"
#include "CNodeInkPaintOp.h"
#include "ColourCodes.h"
#include "DrawingObjectProvider.h"
#include "DrawingProvider.h"
#include "InkPaintPlugin.h"
#include "MaskDGImage.h"
#include "LevelModelList.h"
#include "QORPixmap.h"
#include "RegCompositor.h"
#include "RegDrawingSource.h"
#include "drawing_dir.h"
#include "painted_fixture.h"

namespace {
using namespace fixture;

constexpr int kDW = 8, kDH = 4, kCanvas = 96;

// 8 x 4 drawing painted red all over; its fill layer 2 holds, in columns of
// two pixels, "Reg Over", "Reg Under", "Reg Off" and then red and unpainted.
class RegDrawingSourceTest : public testing::Test {
protected:
    void SetUp() override {
        ink_paint_plugin_start_up();
        std::vector<region_writers::Pairs> full(kDH, region_writers::Pairs{{kDW, 0}});
        auto d = painted_drawing(dir.path, history, pal.models, full, {{0, kRed}}, kDW, kDH);
        std::vector<region_writers::Pairs> bands(kDH, region_writers::Pairs{{2, 0}, {2, 1}, {2, 2}, {1, 3}, {1, 4}});
        auto reg = region_writers::region_layer(
            kDW, bands, {{0, SysRegOver}, {1, SysRegUnder}, {2, SysRegOff}, {3, kRed}, {4, SysUnpainted}});
        auto paint = region_writers::region_layer(kDW, full, {{0, kRed}});
        std::vector<region_writers::Pairs> ink_rows(kDH, region_writers::Pairs{{kDW, 0}});
        auto ink = region_writers::region_layer(kDW, ink_rows, {{0, kClear}});
        d->set_fill_layers(
            std::make_unique<RegionLyrContainer>(std::vector<RegionLayer*>{paint.get(), ink.get(), reg.get()}));
        d->fill_layers()->set_dirty(true);
        ASSERT_TRUE(d->save());
        set_drawing_maker(nullptr);
        id = drawing_id_for_path(dir.path, 0);
        ASSERT_GE(id, 0);
        if (auto* locked = dynamic_cast<Drawing*>(lock_drawing(id))) {
            locked->set_models(pal.models, false);
            unlock_drawing(id);
        }
        PaletteSelectionList chosen(1);
        chosen.set_palette(0, &pal.palette, false);
        data.set_drawing(id);
        data.set_lookup(CNodeInkPaintOp::build_lookup(id, &chosen, nullptr));
        // Four output pixels a drawing pixel.
        Matrix44 m;
        m.elem(0, 0) = m.elem(1, 1) = 8;
        data.set_request_transform(m);
        converter.set_drawing(id);
        converter.set_lookup(CNodeInkPaintOp::build_lookup(id, &chosen, nullptr));
        DrawingProviderSection section("test");
        converter.acquire_entry();
    }
    void TearDown() override {
        {
            DrawingProviderSection section("test");
            converter.reset();
        }
        release_drawing_path(dir.path);
    }

    Palettes pal;
    ChangeManager history{1};
    test_dirs::Drawing dir{"regsource"};
    int id = -1;
    CDataDrawing data;
    CDataDrawingToImageConvertor converter{nullptr};
};

TEST_F(RegDrawingSourceTest, StyleMattesCoverTheirColumnsOfThePaint) {
    DrawingProviderSection section("test");
    std::unique_ptr<RegDrawingSource> s =
        RegDrawingSource::make(converter, data, Vector2(-kCanvas / 2, -kCanvas / 2), 1.0, false);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->has_layers());
    // Where the paint lands: the drawing's footprint.
    std::unique_ptr<QORPixmap> paint(regcanvas::make(kCanvas, kCanvas));
    s->draw(0, *paint);
    int x0 = kCanvas, x1 = -1, y0 = kCanvas, y1 = -1;
    for (int y = 0; y < kCanvas; ++y)
        for (int x = 0; x < kCanvas; ++x)
            if (paint->row(y)[4 * x + 3] != 0) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    ASSERT_EQ(x1 - x0 + 1, 4 * kDW) << x0 << " " << y0;
    ASSERT_EQ(y1 - y0 + 1, 4 * kDH);

    struct Case {
        RegLayerSource::MatteStyle style;
        int fill_layer;
        int first_column, last_column;  // drawing columns claimed; -1: no matte
    } cases[] = {
        {RegLayerSource::kRegOver, 2, 0, 1},
        {RegLayerSource::kRegUnder, 2, 2, 3},
        {RegLayerSource::kRegPaint, 2, 6, 6},  // neither "Reg Off" nor unpainted
        {RegLayerSource::kRegOver, 1, -1, -1},  // the ink layer holds no style of the kind
        {RegLayerSource::kRegPaint, 0, 0, 7},
        {RegLayerSource::kRegOver, 3, -1, -1},  // no such layer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << " in layer " << c.fill_layer);
        MaskDGImage m(kCanvas, kCanvas, false);
        const bool made = s->style_matte(c.fill_layer, c.style, m);
        ASSERT_EQ(made, c.first_column >= 0);
        if (!made) continue;
        int wrong = 0;
        for (int y = 0; y < kCanvas; ++y)
            for (int x = 0; x < kCanvas; ++x) {
                const bool inside = y >= y0 && y <= y1 && x >= x0 + 4 * c.first_column && x < x0 + 4 * (c.last_column + 1);
                if ((m.bit_at(x, y) != 0) != inside) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace

// A small real painted drawing for the rendering tests: 6 x 4 at 120 dots,
// paint of the given code over drawing rows 0 and 1 (the bottom two) and a
// colour of alpha 0 above, ink over the first two pixels of row 0; every
// member is dirty, so that save writes it. The general form takes the paint
// layer's rows (length, region) and its regions' colours, and a size: the ink
// layer's colour covers the lower half of the rows, its line only those two pixels.
#pragma once
#include <memory>
#include <vector>

#include "BitmapAlignment.h"
#include "ChangeManager.h"
#include "Drawing.h"
#include "DrawingInfo.h"
#include "GrayscaleHandle.h"
#include "QORFileReference.h"
#include "RegionLyrContainer.h"
#include "image_fixture.h"
#include "region_writers.h"

namespace fixture {

inline std::unique_ptr<Drawing> painted_drawing(const QORString& path, ChangeManager& history,
                                                PalTemplateTable* models,
                                                const std::vector<region_writers::Pairs>& paint_rows,
                                                const std::vector<std::pair<int, int>>& paint_regions,
                                                int w = 6, int h = 4) {
    auto d = std::make_unique<Drawing>(new QORFileReference(path, 0, false), &history);
    std::vector<std::unique_ptr<RunLengthRow>> rows;
    for (int y = 0; y < h; ++y) {
        std::vector<unsigned char> g(static_cast<std::size_t>(w), 255);
        if (y == 0) g[0] = g[1] = 0;
        rows.push_back(std::make_unique<RunLengthRow>(g.data(), w, 1));
    }
    d->set_own_grayscale(std::make_unique<GrayscaleHandle>(GrayscaleLayer(w, h, std::move(rows)), nullptr));
    BitmapAlignment a(120, Vector2(0, 0), "scan", 0, 0, 0);
    auto info = std::make_unique<DrawingInfo>(&a, 128, 128, 4, w, h);
    info->set_dirty(true);
    d->set_info(std::move(info));
    using region_writers::region_layer;
    auto paint = region_layer(w, paint_rows, paint_regions);
    std::vector<region_writers::Pairs> ink_rows;
    for (int y = 0; y < h; ++y) ink_rows.push_back({{w, y < h / 2 ? 0 : 1}});
    auto ink = region_layer(w, ink_rows, {{0, kInk}, {1, kClear}});
    d->set_fill_layers(std::make_unique<RegionLyrContainer>(std::vector<RegionLayer*>{paint.get(), ink.get()}));
    d->fill_layers()->set_dirty(true);
    d->set_models(models, false);
    d->set_dirty(true);
    return d;
}

inline std::unique_ptr<Drawing> painted_drawing(const QORString& path, ChangeManager& history,
                                                PalTemplateTable* models, int paint_code) {
    return painted_drawing(path, history, models, {{{6, 0}}, {{6, 0}}, {{6, 1}}, {{6, 1}}},
                           {{0, paint_code}, {1, kClear}});
}

}  // namespace fixture

// Palettes and a small drawing shared by the drawing-image tests: model 1 has
// an opaque red, a half-transparent blue, a blend, a colour of alpha 0 and a
// dark ink; the system palette's Transparent is clear.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CapturedStderr.h"
#include "ColourCodes.h"
#include "ColourTablePool.h"
#include "DGImage.h"
#include "DrawingImage.h"
#include "PaletteLookupTable.h"
#include "image_source.h"
#include "layer_decoder.h"

namespace fixture {
constexpr int kRed = 0x101, kHalfBlue = 0x102, kBlend = 0x103, kClear = 0x104, kInk = 0x105;

class Palettes {
public:
    Palettes() {
        models->set(0, system_pal_template());
        models->set(1, &model);
        palette.add_attribute_raw(1, VisualAttribute(QORColour(1, 0, 0)));
        palette.add_attribute_raw(2, VisualAttribute(QORColour(0.2, 0.4, 1.0, 0.5, false)));
        palette.add_attribute_raw(3, VisualAttribute(0.5f));
        palette.add_attribute_raw(4, VisualAttribute(QORColour(0, 1, 0, 0, false)));
        palette.add_attribute_raw(5, VisualAttribute(QORColour(0, 0, 0.5)));
        table.add_palette(&palette, false);
        system.add_attribute_raw(SysTransparent, VisualAttribute(QORColour(0, 0, 0, 0, false)));
        system.add_attribute_raw(SysUnpainted, VisualAttribute(QORColour(1, 1, 1)));
        table.add_palette(&system, false);
    }
    // n entries, all the table.
    std::unique_ptr<PaletteLookupSet> set(int n = 1) {
        auto s = std::make_unique<PaletteLookupSet>(n, &table, 0, false);
        for (int i = 1; i < n; ++i) s->set(i, &table, false);
        return s;
    }

    PalTemplate model;
    PalPalette palette{nullptr, &model};
    PalPalette system{nullptr, system_pal_template()};
    PalTemplateTable* models = new PalTemplateTable();
    PaletteLookupTable table{models, true};
};

inline std::uint32_t packed(double r, double g, double b, double a = 1) { return ColourTablePool::pack(r, g, b, a); }

// A DG_RGBA8 target of w x h, every byte `fill`.
inline std::unique_ptr<DGImage> target(int w, int h, std::uint8_t fill = 0) {
    auto t = std::make_unique<DGImage>(DG_RGBA8, nullptr, w, h);
    std::memset(t->record().data, fill, static_cast<std::size_t>(w) * h * 4);
    return t;
}

inline std::uint32_t pixel(DGImage& t, int x, int row) {
    std::uint32_t v;
    std::memcpy(&v, t.record().data + static_cast<std::ptrdiff_t>(row) * t.record().bytes_per_row + 4 * x, 4);
    return v;
}

}  // namespace fixture

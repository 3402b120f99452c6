// The painted drawing read as the source of drawing images and rendered drawings.
#pragma once
#include "Drawing.h"

#include "DrawFillRLERunArray.h"
#include "DrawingImageSource.h"
#include "UCharLookUpTable.h"

// Adapter that lets a Drawing be used where a DrawingImageSource is wanted. It holds a plain
// reference, so the drawing must stay alive and locked while the adapter is used;
// RenderedDrawing::Locked sees to that.
class PaintedDrawingSource : public DrawingImageSource {
public:
    explicit PaintedDrawingSource(Drawing& d) : d_(d) {}
    const DrawingLayers* layers() override { return &d_; }
    int grayscale_count() override {
        // Info and grayscale are loaded before the count is read, so this query can be costly the
        // first time.
        d_.load_info();
        d_.load_grayscale(0, 0);
        return d_.grayscale_count();
    }
    const RegionRowTable* fill_row_table(int k) override {
        // The layer is fetched only if present, and a missing one is passed on as null.
        DrawFillRLERunArray* f = d_.has_fill_layer(k) ? d_.fill_layer(k) : nullptr;
        return f ? &f->region_rows() : nullptr;
    }
    const DrawRegionLColourMap* fill_colour_map(int k) override { return d_.fill_colour_map(k); }
    const GrayRowTable* level_image(int level, int k) override { return d_.level_image(level, k); }
    int level_memory(int level, int k) override { return d_.level_memory(level, k); }
    const std::uint8_t* grayscale_clamps(int k) override {
        const UCharLookUpTable* t = d_.grayscale_clamps(k);
        return t ? t->table : nullptr;
    }
    bool inq_painted() override { return d_.inq_painted(); }
    // The interface wants a non-const table although Drawing hands out a const one.
    PalTemplateTable* inq_models() override { return const_cast<PalTemplateTable*>(d_.inq_models()); }
    const BitmapAlignment* inq_alignment() override { return d_.inq_alignment(); }
    QORString inq_name() override { return d_.inq_name(); }

private:
    Drawing& d_;
};

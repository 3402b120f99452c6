/*
 * Gives the neutral answers of a layer with nothing in it: region -1, empty sets, empty
 * rectangles, blank masks and no spans. Callers can thus query a layer without first testing
 * whether it has data, and DrawingLayerView replaces these answers with real ones. The size serves
 * to shape the blank masks, and the index picks the default colour.
 */
#include "FillLayerView.h"

#include "ColourCodes.h"
#include "ColourIndexSet.h"
#include "DrawOneBitRLERunArray.h"
#include "DrawRegionLColourMap.h"
#include "RegionNumberSet.h"
#include "RegionSet.h"

// The size is kept in 16 bits, so width and height must lie between 0 and 65535.
FillLayerView::FillLayerView(int index, int width, int height)
    : index_(index), width_(static_cast<std::uint16_t>(width)), height_(static_cast<std::uint16_t>(height)) {}

FillLayerView::~FillLayerView() = default;

int FillLayerView::region_at(const IntVector2&) const { return -1; }

std::unique_ptr<RegionNumberSet> FillLayerView::regions_inside(const IntRect&) const {
    return std::make_unique<RegionNumberSet>();
}

std::unique_ptr<RegionNumberSet> FillLayerView::regions_not_inside(const IntRect&) const {
    return std::make_unique<RegionNumberSet>();
}

std::unique_ptr<RegionNumberSet> FillLayerView::regions_under_mask(const IntVector2&, const DrawOneBitRLERunArray&) const {
    return std::make_unique<RegionNumberSet>();
}

std::unique_ptr<RegionNumberSet> FillLayerView::regions_overlapping(const IntRect&) const {
    return std::make_unique<RegionNumberSet>();
}

int FillLayerView::nearest_region(const IntVector2&, int) const { return -1; }

IntRect FillLayerView::colour_rect(PalTemplate*, int) const { return IntRect(); }

IntRect FillLayerView::selection_rect(const ColourIndexSet&, double) const { return IntRect(); }

IntRect FillLayerView::set_rect(const RegionNumberSet&) const { return IntRect(); }

IntRect FillLayerView::region_rect(int) const { return IntRect(); }

// A missing paint layer reads as unpainted; a missing tone layer as opaque.
PalLColRef FillLayerView::attribute_at(const IntVector2&) const {
    return PalLColRef(system_pal_template(), index_ == 0 ? SysUnpainted : SysOpaque);
}

// The point is arbitrary, since attribute_at here answers by layer index alone.
PalLColRef FillLayerView::region_attribute(int) const { return attribute_at(IntVector2(0, 0)); }

void FillLayerView::emit_fills_masked(const DrawOneBitRLERunArray&, DrawSpanSink&, const RegionNumberSet*) const {}

void FillLayerView::emit_fills(DrawSpanSink&) const {}

std::unique_ptr<DrawRegionLColourMap> FillLayerView::suggest_fills(const IntRect&) const {
    return std::make_unique<DrawRegionLColourMap>(0);
}

std::unique_ptr<RegionNumberSet> FillLayerView::links_of_set(const RegionNumberSet&) const {
    return std::make_unique<RegionNumberSet>();
}

// Clearing matters: into may carry regions from an earlier call, which would otherwise pass for
// links.
void FillLayerView::links_of_list(const std::vector<int>&, RegionSet& into) const { into.clear(); }

const RegionSet& FillLayerView::links_of(int) const {
    // Callers get a reference, so one shared empty set is made on first use and never deleted; it
    // stays valid to the end of the program.
    static const RegionSet* none = new RegionSet;
    return *none;
}

std::unique_ptr<RegionNumberSet> FillLayerView::regions_of_colour_overlapping(int, const IntRect&) const {
    return std::make_unique<RegionNumberSet>();
}

std::unique_ptr<ColourIndexSet> FillLayerView::colours_overlapping(const IntRect&) const {
    return std::make_unique<ColourIndexSet>();
}

// The mask is built at the layer's full size with value 0, whatever rectangle and crop are asked
// for.
std::unique_ptr<DrawOneBitRLERunArray> FillLayerView::region_mask(const RegionNumberSet&, const IntRect&, bool) const {
    return std::make_unique<DrawOneBitRLERunArray>(width_, height_, 0);
}

std::unique_ptr<DrawOneBitRLERunArray> FillLayerView::colour_edge_mask(const IntRect&, bool) const {
    return std::make_unique<DrawOneBitRLERunArray>(width_, height_, 0);
}

const DrawRegionLColourMap& FillLayerView::neighbour_map() const {
    static const DrawRegionLColourMap* none = new DrawRegionLColourMap(0);
    return *none;
}

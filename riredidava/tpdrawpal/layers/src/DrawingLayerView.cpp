/*
 * Answers region, colour and span queries for a layer that has a fill run array, in place of the
 * empty answers of FillLayerView. Queries go to the fill array or to its colour map, and no result
 * is cached here. The attribute methods go from pixel to region number, from region to colour
 * number, and from there to a palette reference through the optional models_ table. suggest_fills
 * is the one method with an algorithm of its own.
 */
#include "DrawingLayerView.h"

#include "ColourCodes.h"
#include "ColourIndexSet.h"
#include "DrawFillRLERunArray.h"
#include "DrawOneBitRLERunArray.h"
#include "DrawRegionLColourMap.h"
#include "RegionNumberSet.h"
#include "RegionSet.h"

// Keeps the address of fill_layer, not a copy, so the array must outlive the view. The size handed
// to the base is taken once, here. models may be null.
DrawingLayerView::DrawingLayerView(int index, DrawFillRLERunArray& fill_layer, const PalTemplateTable* models)
    : FillLayerView(index, fill_layer.inq_width(), fill_layer.inq_height()), fill_(&fill_layer), models_(models) {}

DrawingLayerView::~DrawingLayerView() = default;

int DrawingLayerView::region_at(const IntVector2& p) const { return fill_->region_at(p.x, p.y); }

std::unique_ptr<RegionNumberSet> DrawingLayerView::regions_inside(const IntRect& r) const {
    return fill_->colour_map().regions_inside(r);
}

std::unique_ptr<RegionNumberSet> DrawingLayerView::regions_not_inside(const IntRect& r) const {
    return fill_->colour_map().regions_not_inside(r);
}

std::unique_ptr<RegionNumberSet> DrawingLayerView::regions_under_mask(const IntVector2& pos,
                                                                      const DrawOneBitRLERunArray& mask) const {
    return fill_->regions_under_mask(pos, mask);
}

std::unique_ptr<RegionNumberSet> DrawingLayerView::regions_overlapping(const IntRect& r) const {
    return fill_->colour_map().regions_overlapping(r);
}

int DrawingLayerView::nearest_region(const IntVector2& p, int radius) const { return fill_->nearest_region(p, radius); }

// The palette entry must first be turned into a colour number by the table; without a table there
// is nothing to look up and the rectangle is empty.
IntRect DrawingLayerView::colour_rect(PalTemplate* palette_template, int colour_index) const {
    if (!models_) return IntRect();
    return fill_->colour_map().bounds_of_colour(models_->code(palette_template, colour_index));
}

IntRect DrawingLayerView::selection_rect(const ColourIndexSet& selection, double factor) const {
    return fill_->colour_map().bounds_of_selection(selection, factor);
}

IntRect DrawingLayerView::set_rect(const RegionNumberSet& set) const { return fill_->colour_map().bounds_of_set(set); }

IntRect DrawingLayerView::region_rect(int region) const {
    const DrawRegionLColourMap& map = fill_->colour_map();
    // bounds_of is asked only for regions the map holds; any other number gives an empty
    // rectangle.
    return map.exists(region) ? map.bounds_of(region) : IntRect();
}

// Without a table the number cannot be resolved, and the colour reads as transparent whatever it
// is.
PalLColRef DrawingLayerView::attribute_of_colour(int colour) const {
    if (!models_) return PalLColRef(system_pal_template(), SysTransparent);
    return models_->ref(colour);
}

PalLColRef DrawingLayerView::attribute_at(const IntVector2& p) const {
    return attribute_of_colour(fill_->colour_map().colour_of(region_at(p)));
}

PalLColRef DrawingLayerView::region_attribute(int region) const {
    return attribute_of_colour(fill_->colour_map().colour_of(region));
}

void DrawingLayerView::emit_fills_masked(const DrawOneBitRLERunArray& mask, DrawSpanSink& sink,
                                         const RegionNumberSet* filter) const {
    fill_->emit_fills_masked(mask, sink, filter);
}

void DrawingLayerView::emit_fills(DrawSpanSink& sink) const { fill_->emit_fills(sink); }

std::unique_ptr<DrawRegionLColourMap> DrawingLayerView::suggest_fills(const IntRect& r) const {
    auto result = std::make_unique<DrawRegionLColourMap>(0);
    const DrawRegionLColourMap& map = fill_->colour_map();
    std::vector<int> working;
    for (int k : regions_inside(r)->numbers()) {
        // Only regions of colour 0 are candidates; one that already has a colour is left alone.
        if (map.colour_of(k) == 0) working.push_back(k);
    }
    // The regions coloured so far are handed to suggest_colour, so one refused in an early pass
    // may succeed in a later one. With 4, 5 and 6 waiting, a first pass that settles only 6 leaves
    // 4 and 5 to be asked again. A pass that adds nothing ends the loop, so there are at most as
    // many passes as regions.
    for (bool added = true; added && !working.empty();) {
        added = false;
        std::vector<int> left;
        for (int k : working) {
            const auto [found, colour] = fill_->suggest_colour(k, result.get());
            if (!found) {
                left.push_back(k);
                continue;
            }
            result->add_numbered(k, map.bounds_of(k), colour);
            added = true;
        }
        working.swap(left);
    }
    return result;
}

std::unique_ptr<RegionNumberSet> DrawingLayerView::links_of_set(const RegionNumberSet& set) const {
    return fill_->colour_map().union_links_of_set(set);
}

void DrawingLayerView::links_of_list(const std::vector<int>& regions, RegionSet& into) const {
    fill_->colour_map().union_links(regions, into);
}

const RegionSet& DrawingLayerView::links_of(int region) const { return fill_->colour_map().links_of(region); }

std::unique_ptr<RegionNumberSet> DrawingLayerView::regions_of_colour_overlapping(int colour, const IntRect& r) const {
    return fill_->colour_map().regions_overlapping_with_colour(colour, r);
}

std::unique_ptr<ColourIndexSet> DrawingLayerView::colours_overlapping(const IntRect& r) const {
    return fill_->colour_map().colours_overlapping(r);
}

std::unique_ptr<DrawOneBitRLERunArray> DrawingLayerView::region_mask(const RegionNumberSet& set, const IntRect& r,
                                                                     bool crop) const {
    return fill_->region_mask(set, r, crop);
}

std::unique_ptr<DrawOneBitRLERunArray> DrawingLayerView::colour_edge_mask(const IntRect& r, bool crop) const {
    return fill_->colour_edge_mask(r, crop);
}

const DrawRegionLColourMap& DrawingLayerView::neighbour_map() const { return fill_->neighbour_map(); }

// The questions asked of one fill layer of a drawing. This base is the view of
// a layer the drawing lacks: every query answers as an empty layer would, so
// that callers need no test of their own. Views of real layers derive from it.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "IntRect.h"
#include "PalTemplateTable.h"

class ColourIndexSet;
class DrawOneBitRLERunArray;
class DrawRegionLColourMap;
class DrawSpanSink;
class PalTemplate;
class RegionNumberSet;
class RegionSet;

class FillLayerView {
public:
    FillLayerView(int index, int width, int height);
    FillLayerView(const FillLayerView&) = delete;
    FillLayerView& operator=(const FillLayerView&) = delete;
    virtual ~FillLayerView();

    int index() const { return index_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // What a query returns in a unique_ptr is the caller's; references are to
    // answers no caller owns.
    virtual int region_at(const IntVector2& p) const;
    virtual std::unique_ptr<RegionNumberSet> regions_inside(const IntRect& r) const;
    virtual std::unique_ptr<RegionNumberSet> regions_not_inside(const IntRect& r) const;
    virtual std::unique_ptr<RegionNumberSet> regions_under_mask(const IntVector2& pos, const DrawOneBitRLERunArray& mask) const;
    virtual std::unique_ptr<RegionNumberSet> regions_overlapping(const IntRect& r) const;
    virtual int nearest_region(const IntVector2& p, int radius) const;
    virtual IntRect colour_rect(PalTemplate* palette_template, int colour_index) const;
    virtual IntRect selection_rect(const ColourIndexSet& selection, double factor) const;
    virtual IntRect set_rect(const RegionNumberSet& set) const;
    virtual IntRect region_rect(int region) const;
    virtual PalLColRef attribute_at(const IntVector2& p) const;
    virtual PalLColRef region_attribute(int region) const;
    virtual void emit_fills_masked(const DrawOneBitRLERunArray& mask, DrawSpanSink& sink,
                                   const RegionNumberSet* filter) const;
    virtual void emit_fills(DrawSpanSink& sink) const;
    virtual std::unique_ptr<DrawRegionLColourMap> suggest_fills(const IntRect& r) const;
    virtual std::unique_ptr<RegionNumberSet> links_of_set(const RegionNumberSet& set) const;
    // The union of the regions' linked sets into the given set.
    virtual void links_of_list(const std::vector<int>& regions, RegionSet& into) const;
    virtual const RegionSet& links_of(int region) const;
    virtual std::unique_ptr<RegionNumberSet> regions_of_colour_overlapping(int colour, const IntRect& r) const;
    virtual std::unique_ptr<ColourIndexSet> colours_overlapping(const IntRect& r) const;
    virtual std::unique_ptr<DrawOneBitRLERunArray> region_mask(const RegionNumberSet& set, const IntRect& r, bool crop) const;
    virtual std::unique_ptr<DrawOneBitRLERunArray> colour_edge_mask(const IntRect& r, bool crop) const;
    virtual const DrawRegionLColourMap& neighbour_map() const;

private:
    int index_;
    std::uint16_t width_;
    std::uint16_t height_;
};

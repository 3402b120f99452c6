// The view of one existing fill layer of a drawing: region queries go to the
// layer and its colour map; queries put in palette terms go through the
// drawing's colour models. Neither the layer nor the models are owned.
#pragma once
#include "FillLayerView.h"

class DrawFillRLERunArray;
class PalTemplateTable;

class DrawingLayerView : public FillLayerView {
public:
    // Width and height come from the layer. models: the drawing's colour
    // models, null for a drawing without any.
    DrawingLayerView(int index, DrawFillRLERunArray& fill_layer, const PalTemplateTable* models);
    ~DrawingLayerView() override;

    int region_at(const IntVector2& p) const override;
    std::unique_ptr<RegionNumberSet> regions_inside(const IntRect& r) const override;
    std::unique_ptr<RegionNumberSet> regions_not_inside(const IntRect& r) const override;
    std::unique_ptr<RegionNumberSet> regions_under_mask(const IntVector2& pos, const DrawOneBitRLERunArray& mask) const override;
    std::unique_ptr<RegionNumberSet> regions_overlapping(const IntRect& r) const override;
    int nearest_region(const IntVector2& p, int radius) const override;
    IntRect colour_rect(PalTemplate* palette_template, int colour_index) const override;
    IntRect selection_rect(const ColourIndexSet& selection, double factor) const override;
    IntRect set_rect(const RegionNumberSet& set) const override;
    IntRect region_rect(int region) const override;
    PalLColRef attribute_at(const IntVector2& p) const override;
    PalLColRef region_attribute(int region) const override;
    void emit_fills_masked(const DrawOneBitRLERunArray& mask, DrawSpanSink& sink,
                           const RegionNumberSet* filter) const override;
    void emit_fills(DrawSpanSink& sink) const override;
    // Colours for the unpainted regions inside r from their neighbours, pass
    // after pass so that a region coloured in one pass helps the next.
    std::unique_ptr<DrawRegionLColourMap> suggest_fills(const IntRect& r) const override;
    std::unique_ptr<RegionNumberSet> links_of_set(const RegionNumberSet& set) const override;
    void links_of_list(const std::vector<int>& regions, RegionSet& into) const override;
    const RegionSet& links_of(int region) const override;
    std::unique_ptr<RegionNumberSet> regions_of_colour_overlapping(int colour, const IntRect& r) const override;
    std::unique_ptr<ColourIndexSet> colours_overlapping(const IntRect& r) const override;
    std::unique_ptr<DrawOneBitRLERunArray> region_mask(const RegionNumberSet& set, const IntRect& r, bool crop) const override;
    std::unique_ptr<DrawOneBitRLERunArray> colour_edge_mask(const IntRect& r, bool crop) const override;
    const DrawRegionLColourMap& neighbour_map() const override;

private:
    PalLColRef attribute_of_colour(int colour) const;

    DrawFillRLERunArray* fill_;
    const PalTemplateTable* models_;
};

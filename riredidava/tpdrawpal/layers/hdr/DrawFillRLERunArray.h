// Fill run layers: every pixel belongs to a numbered region or to none (-1),
// each row a list of (length, region) runs. The layer owns the colour map of
// its regions and a second map that caches which regions touch.
#pragma once
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "DrawRLERunArray.h"
#include "ColourIndexSet.h"
#include "DrawRegionLColourMap.h"
#include "RegionNumberSet.h"

class ChangeRecorder;
class DrawBeautyFillRLERunArray;
class DrawOneBitRLERunArray;
class DrawOneBitRLERunRow;
class DrawSpanSink;
class RegionLayer;
class RegionRenumbering;
struct RegionRowTable;

struct FillRunNode;

// One row: runs of (length, region); 0xffff is the region of no region.
class DrawFillRLERunRow : public DrawRLERunRow {
public:
    static constexpr int kNoRegion = 0xffff;
    using Pairs = std::vector<std::pair<std::uint16_t, std::uint16_t>>;  // (length, region)

    // One run of the whole width (0 counts as 1).
    DrawFillRLERunRow(int width, int region);
    // Pairs until the lengths reach the width, the last shortened to fit. A
    // stream that fails first leaves the rest of the row without region.
    DrawFillRLERunRow(QORIStream& in, int width);
    // The same rule over a list; a list that ends early is padded without region.
    DrawFillRLERunRow(const Pairs& pairs, int width);
    ~DrawFillRLERunRow() override;

    std::uint32_t length() const override;
    int kind_low() const override { return 0; }
    int kind_high() const override { return -2; }
    // The cursor's value is the run's region.
    const RLERunCursor& seek(int x) override;

    int width() const { return width_; }
    int region_at(int x);
    Pairs to_pairs() const;
    // Every run's region through the table (no region stays); equal
    // neighbours merge.
    void remap(const RegionRenumbering& table);
    void emit_fills(DrawSpanSink& sink, int y, const DrawRegionLColourMap& colours) const;
    // Only the parts under line pixels of the mask row, only regions of the
    // filter when one is given.
    void emit_fills_masked(const DrawOneBitRLERunRow& mask, DrawSpanSink& sink, int y,
                           const DrawRegionLColourMap& colours, const RegionNumberSet* filter) const;
    // The region of a run between x0 and x1 nearest to x and its distance;
    // (-1, -1) when there is none.
    std::pair<int, int> nearest(int x, int x0, int x1);
    // Pixels x0 .. x1 whose region is in the set are set in the target row,
    // moved by -shift.
    void mark_regions(const RegionNumberSet& set, int x0, int x1, DrawOneBitRLERunRow& target, int shift) const;
    // Regions under the line runs of the mask row placed at x, in the order met.
    void collect_under(int x, const DrawOneBitRLERunRow& mask, RegionNumberSet& into) const;
    void storer(QOROStream& out) const;

private:
    friend class DrawFillRLERunArray;
    friend class FillRowWalk;
    void set_pairs(const Pairs& pairs);

    FillRunNode* head_ = nullptr;
    int width_;
};

class DrawFillRLERunArray : public DrawRLERunArray {
    QOR_DECLARE_CLASS(DrawFillRLERunArray)
public:
    static constexpr int kNoRegion = DrawFillRLERunRow::kNoRegion;

    // Region 0, colour 0 ("Unpainted"), over the whole layer; sizes of 0 count as 1.
    DrawFillRLERunArray(int width, int height);
    // Rows of (length, region) pairs over a colour map; a null map gives an
    // empty one. The layer owns the map.
    DrawFillRLERunArray(int width, int height, const std::vector<DrawFillRLERunRow::Pairs>& rows,
                        std::unique_ptr<DrawRegionLColourMap> map);
    // An old per-pixel fill under a one-bit mask (the layer takes the mask's
    // size; pixels the array lacks have no region): background runs have no
    // region, line runs take the array's values; then every region is
    // coloured with its own number and the layer is compacted.
    DrawFillRLERunArray(const DrawBeautyFillRLERunArray& values, const DrawOneBitRLERunArray& mask);
    // Before version 72 the map is read in place, from 72 on as an object. A
    // stream that fails leaves the rest of the layer without region.
    explicit DrawFillRLERunArray(QORIStream& in);
    // The rows of a region layer. With take_map the layer takes the region
    // layer's colour map over (the region layer no longer owns it), else it
    // gets a copy.
    DrawFillRLERunArray(RegionLayer& layer, bool take_map);
    DrawFillRLERunArray(const DrawFillRLERunArray&) = delete;
    DrawFillRLERunArray& operator=(const DrawFillRLERunArray&) = delete;
    ~DrawFillRLERunArray() override;

    void storer(QOROStream& out) const override;
    DrawRLERunRow* row(int y) const override;
    DrawFillRLERunRow* fill_row(int y) const;
    // The map (layer sizes are 16-bit, so a layer is never wider than a row can be).
    DrawRegionLColourMap& colour_map() { return *colour_map_; }
    const DrawRegionLColourMap& colour_map() const { return *colour_map_; }
    // The map now held, which the layer no longer owns.
    std::unique_ptr<DrawRegionLColourMap> take_colour_map();

    // -1 outside the layer and where there is no region.
    int region_at(int x, int y) const;
    int nearest_region(const IntVector2& p, int radius) const;
    // Which regions touch (diagonals included), computed when it is empty.
    DrawRegionLColourMap& neighbour_map();
    void find_neighbours(const IntRect& r, DrawRegionLColourMap& target, bool diagonals) const;
    // (found, colour) for region k from the regions around it; colours come
    // from the override map where it holds the neighbour.
    std::pair<bool, int> suggest_colour(int k, const DrawRegionLColourMap* override_map = nullptr) const;
    std::unique_ptr<DrawOneBitRLERunArray> region_mask(const RegionNumberSet& set, const IntRect& r, bool crop) const;
    std::unique_ptr<DrawOneBitRLERunArray> colour_edge_mask(const IntRect& r, bool crop) const;
    std::unique_ptr<DrawOneBitRLERunArray> region_edge_mask() const;
    std::unique_ptr<RegionNumberSet> regions_under_mask(const IntVector2& pos, const DrawOneBitRLERunArray& mask) const;
    void emit_fills(DrawSpanSink& sink) const;
    void emit_fills_masked(const DrawOneBitRLERunArray& mask, DrawSpanSink& sink,
                           const RegionNumberSet* filter = nullptr) const;
    // Regions become 0 .. n - 1 in the map's order.
    void compact(ChangeRecorder* recorder = nullptr);
    // The map's entries and every run through the number table, linked sets
    // through the link table; neighbouring runs that meet merge.
    void renumber(const RegionRenumbering& numbers, const RegionRenumbering& links);

    // A new region layer of the rows, sharing (not owning) the colour map.
    std::unique_ptr<RegionLayer> to_region_layer() const;
    // The kept region layer, made by to_region_layer when there is none.
    RegionLayer& region_layer();
    // Its row table; under the task "InkPaint" the kept layer is made afresh
    // on every call.
    const RegionRowTable& region_rows();
    void set_region_layer(std::unique_ptr<RegionLayer> layer);

    // Answered by the colour map.
    int colour_of(int n) const { return colour_map_->colour_of(n); }
    int unpainted_count() const { return colour_map_->unpainted_count(); }
    IntRect bounds_of(int n) const { return colour_map_->bounds_of(n); }
    IntRect bounds_of_colour(int c) const { return colour_map_->bounds_of_colour(c); }
    IntRect bounds_of_selection(const ColourIndexSet& s, double f) const { return colour_map_->bounds_of_selection(s, f); }
    IntRect bounds_of_set(const RegionNumberSet& s) const { return colour_map_->bounds_of_set(s); }
    const RegionSet& links_of(int n) const { return colour_map_->links_of(n); }
    void union_links(const std::vector<int>& n, RegionSet& into) const { colour_map_->union_links(n, into); }
    std::unique_ptr<RegionNumberSet> union_links_of_set(const RegionNumberSet& s) const {
        return colour_map_->union_links_of_set(s);
    }
    DrawRegionLColourMap::Region get(int n) const { return colour_map_->get(n); }
    bool exists(int n) const { return colour_map_->exists(n); }
    std::unique_ptr<RegionNumberSet> regions_inside(const IntRect& r) const { return colour_map_->regions_inside(r); }
    std::unique_ptr<RegionNumberSet> regions_not_inside(const IntRect& r) const {
        return colour_map_->regions_not_inside(r);
    }
    std::unique_ptr<RegionNumberSet> regions_overlapping(const IntRect& r) const {
        return colour_map_->regions_overlapping(r);
    }
    std::unique_ptr<RegionNumberSet> regions_overlapping_with_colour(int c, const IntRect& r) const {
        return colour_map_->regions_overlapping_with_colour(c, r);
    }
    std::unique_ptr<ColourIndexSet> colours_overlapping(const IntRect& r) const {
        return colour_map_->colours_overlapping(r);
    }
    std::unique_ptr<ColourIndexSet> colours_used() const { return colour_map_->colours_used(); }
    void replace_colour(int from, int to, ChangeRecorder* rec = nullptr) { colour_map_->replace_colour(from, to, rec); }
    void set_all_colours(int c) { colour_map_->set_all_colours(c); }

private:
    int row_width() const;
    IntRect clipped(const IntRect& r) const;
    std::vector<std::unique_ptr<DrawFillRLERunRow>> rows_;
    std::unique_ptr<DrawRegionLColourMap> colour_map_;
    std::unique_ptr<DrawRegionLColourMap> neighbour_map_;
    std::unique_ptr<RegionLayer> region_layer_;
};

// The map from a fill layer's region numbers to logical colours, with each
// region's bounds and related regions; it hands out new region numbers.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "IntRect.h"
#include "QORObject.h"
#include "RegionSet.h"

class ChangeRecorder;
class ColourIndexSet;
class RegionNumberSet;
class RegionRenumbering;

class DrawRegionLColourMap : public QORObject {
    QOR_DECLARE_CLASS(DrawRegionLColourMap)
public:
    static constexpr int kBuckets = 327;
    static constexpr int kFull = 65535;

    struct Region {
        int colour = 1;
        IntRect bounds;
        RegionSet links;
    };

    explicit DrawRegionLColourMap(int tag = 0);
    DrawRegionLColourMap(const DrawRegionLColourMap& other);
    DrawRegionLColourMap& operator=(const DrawRegionLColourMap&) = delete;
    // Version 98 on: coded colours and linked sets; before: numbered records
    // with bounds. Counts and numbers outside 16 bits fail the stream.
    explicit DrawRegionLColourMap(QORIStream& in);
    ~DrawRegionLColourMap() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return new (std::nothrow) DrawRegionLColourMap(*this); }

    // Regions 0 .. n - 1 with the colours (the default without an array);
    // a colour of -1 leaves its number out.
    void build_from_colours(const std::uint16_t* colours, int n, int default_colour);

    bool exists(int number) const;
    int colour_of(int number) const;
    IntRect bounds_of(int number) const;
    // A shared empty set for an absent number.
    const RegionSet& links_of(int number) const;
    Region get(int number) const;
    int last_number() const { return next_region_ - 1; }
    int next_region() const { return next_region_; }
    int unpainted_count() const { return unpainted_count_; }
    int count() const { return count_; }
    bool has_regions() const { return count_ > 0; }
    bool all_unpainted() const { return unpainted_count_ == count_; }
    std::unique_ptr<ColourIndexSet> colours_used() const;
    IntRect bounds_of_colour(int colour) const;
    IntRect bounds_of_set(const RegionNumberSet& set) const;
    // Regions whose colour the selection holds, each grown by ceil(factor x the
    // colour's value); empty for a factor of 0 or below.
    IntRect bounds_of_selection(const ColourIndexSet& selection, double factor) const;
    std::unique_ptr<RegionNumberSet> regions_inside(const IntRect& r) const;
    std::unique_ptr<RegionNumberSet> regions_not_inside(const IntRect& r) const;
    std::unique_ptr<RegionNumberSet> regions_overlapping(const IntRect& r) const;
    std::unique_ptr<RegionNumberSet> regions_overlapping_with_colour(int colour, const IntRect& r) const;
    std::unique_ptr<ColourIndexSet> colours_overlapping(const IntRect& r) const;
    void union_links(const std::vector<int>& numbers, RegionSet& into) const;
    std::unique_ptr<RegionNumberSet> union_links_of_set(const RegionNumberSet& set) const;
    // Region numbers in chain order (chain 0 first, each from its head).
    std::vector<int> numbers() const;

    // The new number, or -1 on a full map.
    int add_new(const IntRect& bounds, int colour, const RegionSet& links, ChangeRecorder* recorder = nullptr);
    int add_new(const IntRect& bounds, int colour, ChangeRecorder* recorder = nullptr);
    void add_numbered(int number, const IntRect& bounds, int colour, const RegionSet& links);
    void add_numbered(int number, const IntRect& bounds, int colour);
    void extend_bounds(int number, const IntRect& r);
    void add_link(int number, int other);
    void remove(int number, ChangeRecorder* recorder = nullptr);
    void set_colour(int number, int colour, ChangeRecorder* recorder = nullptr);
    void set_bounds(int number, const IntRect& r, ChangeRecorder* recorder = nullptr);
    void replace_colour(int old_colour, int new_colour, ChangeRecorder* recorder = nullptr);
    void set_all_colours(int colour);
    void clear();
    std::unique_ptr<RegionRenumbering> compaction_map() const;
    void renumber(const RegionRenumbering& numbers, const RegionRenumbering& links);

private:
    struct Entry {
        std::uint16_t number;
        std::uint16_t colour;
        IntRect bounds;
        RegionSet links;
        Entry* next;
    };
    Entry* find(int number) const;
    Entry* insert(int number, int colour, const IntRect& bounds, const RegionSet& links);
    void recolour(Entry* e, int colour);
    template <class F>
    void each(F f) const {
        for (Entry* b : buckets_)
            for (Entry* e = b; e; e = e->next) f(*e);
    }

    Entry* buckets_[kBuckets] = {};
    int next_region_ = 0;
    int unpainted_count_ = 0;
    int count_ = 0;
};

// The undoable edits of a region colour map: a region's colour, its bounds,
// and its presence. The history toggles a change: one made as not done runs
// apply first, one made as done runs revert first. Colour and bounds changes
// are made as not done, so that apply puts the old value back.
#pragma once
#include "Change.h"
#include "DrawRegionLColourMap.h"

class RegionColourChange : public Change {
public:
    RegionColourChange(DrawRegionLColourMap& map, int number, int old_colour, int new_colour)
        : Change(false), map_(map), number_(number), old_(old_colour), new_(new_colour) {}
    void apply() override { map_.set_colour(number_, old_); }
    void revert() override { map_.set_colour(number_, new_); }

private:
    DrawRegionLColourMap& map_;
    int number_, old_, new_;
};

class RegionRectChange : public Change {
public:
    RegionRectChange(DrawRegionLColourMap& map, int number, const IntRect& old_bounds, const IntRect& new_bounds)
        : Change(false), map_(map), number_(number), old_(old_bounds), new_(new_bounds) {}
    void apply() override { map_.set_bounds(number_, old_); }
    void revert() override { map_.set_bounds(number_, new_); }

private:
    DrawRegionLColourMap& map_;
    int number_;
    IntRect old_, new_;
};

// Made as not done by an addition (undo removes the region) and as done by a
// removal (undo adds it back).
class RegionPresenceChange : public Change {
public:
    RegionPresenceChange(DrawRegionLColourMap& map, int number, const DrawRegionLColourMap::Region& region, bool done)
        : Change(done), map_(map), number_(number), region_(region) {}
    void apply() override { map_.remove(number_); }
    void revert() override { map_.add_numbered(number_, region_.bounds, region_.colour, region_.links); }

private:
    DrawRegionLColourMap& map_;
    int number_;
    DrawRegionLColourMap::Region region_;
};

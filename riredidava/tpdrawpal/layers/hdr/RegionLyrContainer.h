// The fill layers of a painted drawing, as its ".fil" member holds them: the
// primary layer (the paint of the regions) and the extra layers that colour
// the grey layers, with the region layers last made from them for writing.
#pragma once
#include <memory>
#include <vector>

#include "DirtyableOb.h"

class ChangeRecorder;
class DrawFillRLERunArray;
class RegionLayer;

class RegionLyrContainer : public DirtyableOb {
    QOR_DECLARE_CLASS(RegionLyrContainer)
public:
    // The first layer becomes the primary one, the others the extra layers;
    // each fill layer gets a copy of its region layer's colour map.
    explicit RegionLyrContainer(const std::vector<RegionLayer*>& layers);
    // Before version 98 fill layers, from 98 region layers (whose extra
    // layers from the second on have colours 1 and 2 moved to 4 and 5). A
    // layer that another object of the stream already owns, or a negative
    // count, fails the stream.
    explicit RegionLyrContainer(QORIStream& in);
    RegionLyrContainer(const RegionLyrContainer&) = delete;
    RegionLyrContainer& operator=(const RegionLyrContainer&) = delete;
    ~RegionLyrContainer() override;
    // Always in the region-layer form (version 98).
    void storer(QOROStream& out) const override;

    // 0 the primary layer, 1 .. extra_count() the extra layers; the index is
    // a byte. Null for anything else.
    DrawFillRLERunArray* layer(int index) const;
    int extra_count() const { return static_cast<int>(extras_.size()); }

    // Regions coloured a get b in the primary layer and c in extra layer k
    // (0-based), where those differ from a.
    void recolour(int a, int b, int c, int k, ChangeRecorder* recorder = nullptr);
    // 0 for the primary layer's regions, 511 for every extra layer's.
    void reset_attributes();
    // Regions of every layer become 0 .. n - 1. The primary layer and the
    // first extra layer renumber in step, each remapping its linked sets by
    // the other's table; without an extra layer the primary renumbers alone.
    void renumber_regions();

private:
    std::unique_ptr<DrawFillRLERunArray> primary_;
    std::vector<std::unique_ptr<DrawFillRLERunArray>> extras_;
    mutable std::unique_ptr<RegionLayer> primary_region_layer_;
    mutable std::vector<std::unique_ptr<RegionLayer>> extra_region_layers_;
};

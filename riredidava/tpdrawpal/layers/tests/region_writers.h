// Test writers of region layers and fill-layer containers: region layers from
// rows of (length, region) pairs, hand-written region layer bodies, and fill
// layers in their stream form before region layers were stored.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CodeIntArray.h"
#include "DrawFillRLERunArray.h"
#include "DrawRegionLColourMap.h"
#include "RegionLayer.h"
#include "RegionLyrContainer.h"
#include "StreamRoundTrip.h"

namespace region_writers {

using Pairs = std::vector<std::pair<int, int>>;

inline std::unique_ptr<RegionRow> owned_row(int width, const Pairs& pairs) {
    std::unique_ptr<RegionRun[]> runs(new RegionRun[pairs.size() + 1]);
    for (std::size_t i = 0; i < pairs.size(); ++i)
        runs[i] = RegionRun{static_cast<std::uint16_t>(pairs[i].first), static_cast<std::uint16_t>(pairs[i].second)};
    return std::make_unique<RegionRow>(width, std::move(runs), static_cast<int>(pairs.size()));
}

// A region layer of the rows over a map of the regions (number, colour); the
// layer owns the map.
inline std::unique_ptr<RegionLayer> region_layer(int width, const std::vector<Pairs>& rows,
                                                 const std::vector<std::pair<int, int>>& regions) {
    std::vector<std::unique_ptr<RegionRow>> built;
    for (const Pairs& p : rows) built.push_back(owned_row(width, p));
    auto* map = new DrawRegionLColourMap(0);
    for (auto [n, c] : regions) map->add_numbered(n, IntRect(), c);
    return std::make_unique<RegionLayer>(width, std::move(built), map, true);
}

// A region layer body written by hand: sizes, coded values and a map.
inline std::string raw_layer(bool binary, int width, int rows, const std::vector<int>& values,
                             const DrawRegionLColourMap* map, long method = 0) {
    roundtrip::Record rec(RegionLayer::descriptor(), [&](QOROStream& o) {
        o << width << rows;
        std::vector<std::uint16_t> v(values.begin(), values.end());
        code_int_array_store(v.data(), static_cast<int>(v.size()), o, method);
        o << static_cast<const QORObject*>(map);
    });
    return roundtrip::write_object(binary, &rec);
}

// A one-row fill layer in its stream form at an old version: bounds, a map
// in the numbered-record form holding one region, then the row's integers.
class OldFill : public roundtrip::Record {
public:
    OldFill(int width, std::vector<int> runs, int region, int colour)
        : Record(DrawFillRLERunArray::descriptor(),
                 [this, width, runs](QOROStream& o) {
                     o.store(IntRect(1, 0, 0, width));
                     o << static_cast<const QORObject*>(&map_);
                     for (int v : runs) o << v;
                 }),
          map_(DrawRegionLColourMap::descriptor(), [region, colour](QOROStream& m) {
              m << region + 1;
              for (int i = 0; i < region; ++i) m << -1;
              m << region << colour;
              m.store(IntRect());
              m << 0;  // an empty linked set, counted form
          }) {}

private:
    roundtrip::Record map_;
};

// Layer k: one row of width 2, region 0 coloured k + 1 and region 1 coloured 2.
inline std::unique_ptr<RegionLyrContainer> container_of(int layers) {
    std::vector<std::unique_ptr<RegionLayer>> kept;
    std::vector<RegionLayer*> given;
    for (int k = 0; k < layers; ++k) {
        kept.push_back(region_layer(2, {{{1, 0}, {1, 1}}}, {{0, k == 0 ? 7 : 1}, {1, 2}}));
        given.push_back(kept.back().get());
    }
    return std::make_unique<RegionLyrContainer>(given);
}

// A container body before region layers: fill layers of one row of width 3,
// the primary coloured 7 and extra layer i coloured 20 + i.
inline std::string old_container(int version, int extras, bool write_count) {
    OldFill primary(3, {3, 0}, 0, 7);
    std::vector<std::unique_ptr<OldFill>> more;
    for (int i = 0; i < extras; ++i) more.push_back(std::make_unique<OldFill>(3, std::vector<int>{3, 0}, 0, 20 + i));
    roundtrip::Record rec(RegionLyrContainer::descriptor(), [&](QOROStream& o) {
        o << static_cast<const QORObject*>(&primary);
        if (write_count) o << extras;
        for (auto& m : more) o << static_cast<const QORObject*>(m.get());
    });
    return roundtrip::write_object(true, &rec, version);
}

}  // namespace region_writers

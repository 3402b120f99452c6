// The stored form of a fill layer: rows of (length, region) runs with the
// layer's colour map. Fill layers become region layers to be written and are
// rebuilt from the region layers read back.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "QORObject.h"

class CodeIntArrayBuilder;
class DrawRegionLColourMap;

struct RegionRun {
    std::uint16_t length;
    std::uint16_t region;
};

// One row's runs: from x = 0 until their lengths reach the row width.
class RegionRow {
public:
    // Runs owned elsewhere (the layer's block read from a stream).
    RegionRow(int width, const RegionRun* first, int count);
    // Runs the row owns.
    RegionRow(int width, std::unique_ptr<RegionRun[]> runs, int count);
    RegionRow(const RegionRow&) = delete;
    RegionRow& operator=(const RegionRow&) = delete;

    int offset() const { return 0; }
    int width() const { return width_; }
    const RegionRun* first() const { return first_; }
    int count() const { return count_; }
    bool owns_runs() const { return owned_ != nullptr; }
    // Just after the row's last run; counter (when given) gains one per run.
    const RegionRun* advance(int* counter = nullptr) const;
    // Length then region of every run.
    void encode(CodeIntArrayBuilder& out) const;

private:
    int width_;
    const RegionRun* first_;
    int count_;
    std::unique_ptr<RegionRun[]> owned_;
};

// Quick access to every row's runs.
struct RegionRowTable {
    int width = 0;
    int row_count = 0;
    std::vector<const RegionRun*> first;
    std::vector<int> counts;
};

class RegionLayer : public QORObject {
    QOR_DECLARE_CLASS(RegionLayer)
public:
    // Takes the rows over; the map is deleted with the layer when owned.
    RegionLayer(int width, std::vector<std::unique_ptr<RegionRow>> rows, DrawRegionLColourMap* map, bool owns_map);
    // Width, row count, the coded runs and the colour map. Runs that end before
    // every row is whole, or that pass a row's width, fail the stream; so do
    // sizes beyond 16 bits. The regions' bounds are recomputed from the runs,
    // and a region of the map that no run holds gets colour 255.
    explicit RegionLayer(QORIStream& in);
    RegionLayer(const RegionLayer&) = delete;
    RegionLayer& operator=(const RegionLayer&) = delete;
    ~RegionLayer() override;
    void storer(QOROStream& out) const override;

    int width() const { return width_; }
    int row_count() const { return static_cast<int>(rows_.size()); }
    int run_count() const { return run_count_; }
    const RegionRow& row(int y) const { return *rows_[static_cast<std::size_t>(y)]; }
    DrawRegionLColourMap* colour_map() const { return map_; }
    bool owns_colour_map() const { return owns_map_; }
    // The map stays in place but is no longer the layer's to delete; a fill
    // layer made from this one takes it over.
    DrawRegionLColourMap* give_up_colour_map();
    // Built on first use and kept.
    const RegionRowTable& row_table() const;

private:
    void recompute_extents();

    int width_ = 0;
    int run_count_ = 0;
    std::unique_ptr<RegionRun[]> runs_;
    std::vector<std::unique_ptr<RegionRow>> rows_;
    DrawRegionLColourMap* map_ = nullptr;
    bool owns_map_ = false;
    mutable std::unique_ptr<RegionRowTable> table_;
};

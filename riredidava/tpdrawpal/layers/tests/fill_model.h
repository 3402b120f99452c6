// Test helpers for fill layers: layers built from dense region labels and
// read back as labels, and a sink that logs the fill spans it receives.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "DrawFillRLERunArray.h"
#include "DrawSpanSink.h"

using Labels = std::vector<std::vector<int>>;  // -1: no region

// A layer whose runs are the stretches of equal labels, with every label's
// bounds in the map and the given colours (label i gets colours[i]).
inline std::unique_ptr<DrawFillRLERunArray> fill_from(const Labels& labels, const std::vector<int>& colours) {
    const int h = static_cast<int>(labels.size()), w = static_cast<int>(labels[0].size());
    auto map = std::make_unique<DrawRegionLColourMap>(0);
    std::vector<DrawFillRLERunRow::Pairs> rows;
    for (int y = 0; y < h; ++y) {
        DrawFillRLERunRow::Pairs p;
        for (int x = 0; x < w; ++x) {
            const auto r = static_cast<std::uint16_t>(labels[y][x]);
            if (!p.empty() && p.back().second == r) ++p.back().first;
            else p.emplace_back(1, r);
            if (labels[y][x] >= 0) map->extend_bounds(labels[y][x], IntRect(y + 1, y, x, x + 1));
        }
        rows.push_back(p);
    }
    for (int i = 0; i < static_cast<int>(colours.size()); ++i) map->set_colour(i, colours[i]);
    return std::make_unique<DrawFillRLERunArray>(w, h, rows, std::move(map));
}

inline Labels labels_of(const DrawFillRLERunArray& l) {
    Labels out;
    for (int y = 0; y < l.inq_height(); ++y) {
        std::vector<int> row;
        for (const auto& [length, region] : l.fill_row(y)->to_pairs())
            row.insert(row.end(), length, region == 0xffff ? -1 : region);
        out.push_back(row);
    }
    return out;
}

struct FillSpanLog {
    int row, x0, x1, region, colour;
    bool operator==(const FillSpanLog&) const = default;
};

class FillLogSink : public DrawSpanSink {
public:
    FillLogSink(int first, int last, int x_min, int x_max)
        : DrawSpanSink(&FillLogSink::on_span, nullptr), first_(first), last_(last), x_min_(x_min), x_max_(x_max) {
        user = this;
    }
    std::uint16_t first_row() override { return at_ = static_cast<std::uint16_t>(first_); }
    std::uint16_t next_row() override { return ++at_ > last_ ? kNoRow : at_; }
    int clip_min_x() const override { return x_min_; }
    int clip_max_x() const override { return x_max_; }
    static void on_span(void* u, DrawSpanSink&, int row, int x0, int x1, int region, int colour) {
        static_cast<FillLogSink*>(u)->spans.push_back({row, x0, x1, region, colour});
    }
    std::vector<FillSpanLog> spans;

private:
    int first_, last_, x_min_, x_max_;
    std::uint16_t at_ = 0;
};

// A drawing made of literal rows of runs, walked through span scalers as a
// painted drawing walks its layers.
#pragma once
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "ColourCodes.h"
#include "ColourIndexSet.h"
#include "DrawingLayers.h"
#include "SpanScaler.h"

// One horizontal run of a row. When greys is not empty it is indexed from x0, so it must hold at
// least x1 - x0 + 1 bytes; a run over columns 4 to 6 needs three.
struct FixtureRun {
    FixtureRun(int x0, int x1, int code, int grey = 255, std::vector<std::uint8_t> greys = {})
        : x0(x0), x1(x1), code(code), grey(grey), greys(std::move(greys)) {}
    int x0, x1;  // inclusive
    int code;
    int grey;                         // constant runs
    std::vector<std::uint8_t> greys;  // literal runs when not empty
};

// Tests fill the public members directly and the overrides read them on each call. Rows maps a row
// number to its runs; the walks skip a row without an entry.
class FixtureDrawing : public DrawingLayers {
public:
    using Rows = std::map<int, std::vector<FixtureRun>>;
    FixtureDrawing(int w, int h) : w_(w), h_(h) {}
    int width() const override { return w_; }
    int height() const override { return h_; }
    double resolution() const override { return resolution_; }
    int fill_layer_count() const override { return static_cast<int>(fills.size()); }
    bool has_line_layer() const override { return true; }
    int grey_layer_count() const override { return static_cast<int>(greys.size()); }
    // With levels at 3, a request for 5 halvings is answered with level 2; the default of one
    // level answers 0 for any halvings from 0 up.
    int grey_level(int, int halvings) const override { return std::min(halvings, levels - 1); }
    const std::uint8_t* clamp_table(int layer) const override {
        return layer < static_cast<int>(clamps.size()) && !clamps[layer].empty() ? clamps[layer].data() : nullptr;
    }
    std::unique_ptr<ColourIndexSet> used_colours() const override {
        auto s = std::make_unique<ColourIndexSet>();
        for (const Rows& layer : fills)
            for (const auto& [y, runs] : layer)
                for (const FixtureRun& r : runs) s->add(r.code, 0.0);
        return s;
    }
    // The rectangle is ignored, so colours outside it are reported too; a layer past the end
    // leaves the set empty.
    std::unique_ptr<ColourIndexSet> used_colours(int layer, const IntRect&) const override {
        auto s = std::make_unique<ColourIndexSet>();
        if (layer < fill_layer_count())
            for (const auto& [y, runs] : fills[layer])
                for (const FixtureRun& r : runs) s->add(r.code, 0.0);
        return s;
    }
    IntRect bounds_of(const ColourIndexSet& codes) const override {
        BoundIntRect b;
        for (const Rows& layer : fills)
            for (const auto& [y, runs] : layer)
                for (const FixtureRun& r : runs)
                    if (codes.contains(r.code)) {
                        const int m = codes.inq_value_rounded(r.code);
                        // The value stored with a code widens its runs on all four sides, and the
                        // inclusive columns and row become exclusive far edges: columns 2 to 5 on
                        // row 3 with m = 1 give IntRect(5, 2, 1, 7).
                        b.unite(BoundIntRect(IntRect(y + 1 + m, y - m, r.x0 - m, r.x1 + 1 + m)));
                    }
        return b.is_empty() ? IntRect() : b.rect();
    }
    void walk_fill(int layer, FlatSpanScaler& s) const override {
        if (layer < fill_layer_count()) walk(fills[layer], s, [&](const FixtureRun& r, int x0, int x1, int row) {
            s.run(s, x0, x1, row, r.code);
        });
    }
    void walk_matte(int, FlatSpanScaler& s) const override {
        walk(line, s, [&](const FixtureRun&, int x0, int x1, int row) { s.run(s, x0, x1, row, 0); });
    }
    void render_grey(int k, GreySpanScaler& s, int level, const DrawOneBitRLERunArray*, bool first) const override {
        // Recorded before the layer check, so a test sees the level asked for even when the layer
        // does not exist.
        rendered_levels.push_back(level);
        if (k >= grey_layer_count()) return;
        std::vector<GreyRun> row_runs;
        int runs_row = 0;
        walk(
            greys[k], s,
            [&](const FixtureRun& r, int x0, int x1, int row) {
                // Two passes split the layer: SysRegUnder runs are drawn with first set, the other
                // runs without it.
                if ((r.code == SysRegUnder) != first) return;
                // Clipping moves x0 but not the bytes, so the pointer moves along with it: a run
                // from column 4 clipped to 6 starts at its third byte.
                const std::uint8_t* g = r.greys.empty() ? nullptr : r.greys.data() + (x0 - r.x0);
                if (whole_rows) {
                    // Not at column 0: no drawing holds a run ending at column -1.
                    if (empty_runs && x0 > 0) row_runs.push_back({x0, x0 - 1, r.grey, r.code, g});
                    row_runs.push_back({x0, x1, r.grey, r.code, g});
                    runs_row = row;
                } else if (g) {
                    s.literal_run(s, x0, x1, row, g, r.code);
                } else {
                    s.constant_run(s, x0, x1, row, r.grey, r.code);
                }
            },
            [&] {
                if (row_runs.empty()) return;
                // A source row maps to one destination row, so runs_row holds for the whole batch.
                // Clearing afterwards keeps these runs out of the next row.
                s.hand_over(runs_row, row_runs.data(), row_runs.size());
                row_runs.clear();
            });
    }
    void walk_blend_paint(int, const IntRect&, double, bool, FlatSpanScaler& s) const override {
        walk(blend_paint, s, [&](const FixtureRun& r, int x0, int x1, int row) { s.run(s, x0, x1, row, r.code); });
    }

    std::vector<Rows> fills;
    Rows line, blend_paint;
    std::vector<Rows> greys;
    std::vector<std::vector<std::uint8_t>> clamps;
    int levels = 1;
    double resolution_ = 1;
    mutable std::vector<int> rendered_levels;
    // Grey rows are handed over whole rather than run by run.
    bool whole_rows = false;
    // Whole rows hand over an empty run (its end before its start) before each.
    bool empty_runs = false;

private:
    // f for each run clipped to the scaler, row_end after each row's runs.
    template <class F, class E = void (*)()>
    void walk(const Rows& rows, SpanScaler& s, F f, E row_end = [] {}) const {
        // inq_row gives the current row and next_row steps on, so a row without runs still
        // advances the loop.
        for (std::uint16_t y = s.inq_row(); y != SpanScaler::kNoRow; y = s.next_row()) {
            const auto it = rows.find(y);
            if (it == rows.end()) continue;
            const int row = s.dest_row();
            for (const FixtureRun& r : it->second) {
                // source_x_limit is one past the last column while x1 is inclusive, hence the - 1
                // below. A run wholly outside ends with x0 above x1 and is dropped.
                const int x0 = std::max<int>(r.x0, s.first_source_x());
                const int x1 = std::min<int>(r.x1, s.source_x_limit() - 1);
                if (x0 <= x1) f(r, x0, x1, row);
            }
            row_end();
        }
    }
    int w_, h_;
};

// A drawing for drawing images given as literal rows: gray pixel values per
// grayscale entry and region numbers per fill layer (drawing row 0, the
// bottom, first) with their colour maps, and a renderer's view of its own.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "ColourCodes.h"
#include "DrawRegionLColourMap.h"
#include "DrawingImageSource.h"
#include "GrayscaleLayer.h"
#include "RegionLayer.h"
#include "RunLengthRow.h"
#include "drawing_fixture.h"

// Keeps a drawing in memory as literal rows and answers the DrawingImageSource queries from them.
// set_fill and set_grey turn the given rows into a RegionRowTable and a GrayscaleLayer, and the
// query methods later hand out pointers into those owned entries. Setting an entry again replaces
// it, which ends the life of pointers given out for it before. The FixtureDrawing behind layers()
// is a separate view: set_grey keeps only its number of greys in step, so a test that needs fill
// runs there sets them through fixture().
class ImageSource : public DrawingImageSource {
public:
    // The table holds raw pointers into rows, so rows must not be resized or reassigned once
    // set_fill has built the table.
    struct Fill {
        int width = 0;
        std::vector<std::vector<RegionRun>> rows;
        std::unique_ptr<DrawRegionLColourMap> map = std::make_unique<DrawRegionLColourMap>();
        RegionRowTable table;
    };
    struct Grey {
        int width = 0;
        std::vector<std::vector<std::uint8_t>> rows;  // pixel values
        std::unique_ptr<GrayscaleLayer> layer;
        std::vector<std::uint8_t> clamps;  // empty: none
        std::vector<std::vector<std::uint8_t>> packets;  // literal rows' code
    };

    ImageSource(int w, int h) : w_(w), h_(h), fixture_(w, h) {}

    // Fill layer k: regions by row, each row's runs as (length, region).
    void set_fill(int k, std::vector<std::vector<RegionRun>> rows, const std::vector<std::pair<int, int>>& colours) {
        // Entries can be set in an order with gaps: setting only layer 1 leaves a null slot for
        // layer 0, which the queries answer with nullptr.
        if (static_cast<int>(fills_.size()) <= k) fills_.resize(static_cast<std::size_t>(k) + 1);
        auto f = std::make_unique<Fill>();
        f->width = w_;
        f->rows = std::move(rows);
        // Each region gets the same rectangle, built from the drawing's full height and width, not
        // the extent of its own runs.
        for (const auto& [region, colour] : colours) f->map->add_numbered(region, IntRect(h_, 0, 0, w_), colour);
        f->table.width = w_;
        f->table.row_count = static_cast<int>(f->rows.size());
        // The pointers are taken only after the rows have reached their final owner. The Fill sits
        // on the heap, so they still hold when fills_ grows or the whole source is moved out of a
        // helper function.
        for (auto& r : f->rows) {
            f->table.first.push_back(r.data());
            f->table.counts.push_back(static_cast<int>(r.size()));
        }
        fills_[static_cast<std::size_t>(k)] = std::move(f);
    }
    // Grayscale entry k from pixel rows, coded as the encoder chooses or, with
    // literal, as literal packets only.
    void set_grey(int k, std::vector<std::vector<std::uint8_t>> rows, std::vector<std::uint8_t> clamps = {},
                  bool literal = false) {
        if (static_cast<int>(greys_.size()) <= k) greys_.resize(static_cast<std::size_t>(k) + 1);
        auto g = std::make_unique<Grey>();
        // The first row sets the width, and each row is encoded with it, so the rows must all be
        // equally long.
        g->width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
        g->rows = std::move(rows);
        g->clamps = std::move(clamps);
        std::vector<std::unique_ptr<RunLengthRow>> encoded;
        for (auto& r : g->rows) {
            if (!literal) {
                encoded.push_back(std::make_unique<RunLengthRow>(r.data(), g->width, 1));
                continue;
            }
            std::vector<std::uint8_t> code;
            // A literal packet is a count byte of 1 to 63 and then that many pixels. A row of 100
            // becomes 63 with its pixels and 37 with its pixels, 102 bytes in all.
            for (std::size_t at = 0; at < r.size(); at += 63) {
                const std::size_t n = std::min<std::size_t>(63, r.size() - at);
                code.push_back(static_cast<std::uint8_t>(n));
                code.insert(code.end(), r.begin() + static_cast<std::ptrdiff_t>(at), r.begin() + static_cast<std::ptrdiff_t>(at + n));
            }
            // The code is moved into packets before its address is taken. When packets grows, the
            // inner vectors move but keep their buffers, so the addresses given to earlier rows
            // stay valid.
            g->packets.push_back(std::move(code));
            encoded.push_back(std::make_unique<RunLengthRow>(0, g->width, g->packets.back().data(), false,
                                                             static_cast<int>(g->packets.back().size())));
        }
        g->layer = std::make_unique<GrayscaleLayer>(g->width, static_cast<int>(g->rows.size()), std::move(encoded));
        greys_[static_cast<std::size_t>(k)] = std::move(g);
        fixture_.greys.resize(greys_.size());
    }

    const DrawingLayers* layers() override { return &fixture_; }
    int grayscale_count() override { return static_cast<int>(greys_.size()); }
    // Counts each request in fill_reads, also one answered with nullptr.
    const RegionRowTable* fill_row_table(int k) override {
        ++fill_reads;
        return k < static_cast<int>(fills_.size()) && fills_[static_cast<std::size_t>(k)] ? &fills_[static_cast<std::size_t>(k)]->table : nullptr;
    }
    const DrawRegionLColourMap* fill_colour_map(int k) override {
        return k < static_cast<int>(fills_.size()) && fills_[static_cast<std::size_t>(k)] ? fills_[static_cast<std::size_t>(k)]->map.get() : nullptr;
    }
    // There is only the full-size level 0; a request for a reduced level gets nullptr, as an unset
    // entry does.
    const GrayRowTable* level_image(int level, int k) override {
        if (level != 0 || k < 0 || k >= static_cast<int>(greys_.size()) || !greys_[static_cast<std::size_t>(k)]) return nullptr;
        return &greys_[static_cast<std::size_t>(k)]->layer->row_table();
    }
    int level_memory(int level, int k) override {
        // Asking level_image first makes a wrong level or an unset entry report 0 bytes.
        return level_image(level, k) ? greys_[static_cast<std::size_t>(k)]->layer->memory_size() : 0;
    }
    const std::uint8_t* grayscale_clamps(int k) override {
        if (k < 0 || k >= static_cast<int>(greys_.size()) || !greys_[static_cast<std::size_t>(k)]) return nullptr;
        auto& c = greys_[static_cast<std::size_t>(k)]->clamps;
        // An empty vector stands for no clamps and must come out as nullptr, not as a pointer to
        // no data.
        return c.empty() ? nullptr : c.data();
    }
    bool inq_painted() override { return painted; }
    PalTemplateTable* inq_models() override { return models; }
    const BitmapAlignment* inq_alignment() override { return alignment; }
    QORString inq_name() override { return name; }

    int width() const { return w_; }
    int height() const { return h_; }
    // Unlike the queries, this accessor does not check k: it must be below the number of slots,
    // and a skipped slot gives nullptr.
    Fill* fill(int k) { return fills_[static_cast<std::size_t>(k)].get(); }
    Grey* grey(int k) { return greys_[static_cast<std::size_t>(k)].get(); }
    FixtureDrawing& fixture() { return fixture_; }

    // These are the answers of the inq_ queries, for a test to change directly. models and
    // alignment are borrowed and not freed here.
    bool painted = true;
    PalTemplateTable* models = nullptr;
    const BitmapAlignment* alignment = nullptr;
    QORString name = "drawing";
    int fill_reads = 0;

private:
    int w_, h_;
    FixtureDrawing fixture_;
    std::vector<std::unique_ptr<Fill>> fills_;
    std::vector<std::unique_ptr<Grey>> greys_;
};

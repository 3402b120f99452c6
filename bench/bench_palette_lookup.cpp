// Resolving the colour codes of a million runs through the palette lookup
// table, beside a flat array of the same colours indexed by code: the ratio
// says whether the renderer needs a colour cache of its own.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "ColourCodes.h"
#include "PaletteLookupTable.h"

namespace {

// Three loops add up the red of the same random codes, through attribute_of, through colour_of and
// from a plain vector, and differ only in how a code becomes a colour. They share one fixture,
// built on first use, whose flat array is filled from the table itself.
constexpr int kRuns = 1 << 20;

struct LookupFixture {
    PalTemplate model;
    // Both palettes take the address of model and table takes models, so those members have to be
    // declared ahead of their users.
    PalPalette primary{nullptr, &model};
    PalPalette secondary{nullptr, &model};
    PalTemplateTable* models = new PalTemplateTable();
    PaletteLookupTable table{models, true};
    std::vector<int> codes;
    std::vector<QORColour> flat;
    LookupFixture() {
        models->set(0, system_pal_template());
        models->set(1, &model);
        // Slots 0 to 199 come from the first palette and 200 to 255 from the second, so every slot
        // drawn below has a colour and about a fifth of the codes need the second palette.
        for (int i = 0; i < 200; ++i) primary.add_attribute_raw(i, VisualAttribute(QORColour(i / 255.0, 0.5, 0.25)));
        for (int i = 200; i < 256; ++i) secondary.add_attribute_raw(i, VisualAttribute(QORColour(0.1, i / 255.0, 0.3)));
        table.add_palette(&primary, false);
        table.add_palette(&secondary, false);
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> slot(0, 255);
        codes.resize(kRuns);
        // The 1 above the low eight bits is the index under which model was set; slot 37 gives
        // code 293.
        for (int& c : codes) c = (1 << 8) | slot(rng);
        flat.resize(65536);
        // Only codes 256 to 511 are drawn, so the rest of the array keeps its default colours.
        for (int c = 256; c < 512; ++c) flat[c] = table.colour_of(c);
    }
};

LookupFixture& fixture() {
    static LookupFixture* f = new LookupFixture();
    return *f;
}

void BM_PaletteLookup_AttributeOf(benchmark::State& state) {
    LookupFixture& f = fixture();
    for (auto _ : state) {
        float sum = 0;
        for (int c : f.codes) sum += f.table.attribute_of(c).inq_colour().red();
        // Using the sum keeps the compiler from dropping the lookups.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRuns);
}
BENCHMARK(BM_PaletteLookup_AttributeOf)->Unit(benchmark::kMillisecond);

void BM_PaletteLookup_ColourOf(benchmark::State& state) {
    LookupFixture& f = fixture();
    for (auto _ : state) {
        float sum = 0;
        for (int c : f.codes) sum += f.table.colour_of(c).red();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRuns);
}
BENCHMARK(BM_PaletteLookup_ColourOf)->Unit(benchmark::kMillisecond);

void BM_PaletteLookup_FlatArrayPeer(benchmark::State& state) {
    LookupFixture& f = fixture();
    for (auto _ : state) {
        float sum = 0;
        for (int c : f.codes) sum += f.flat[static_cast<size_t>(c)].red();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRuns);
}
BENCHMARK(BM_PaletteLookup_FlatArrayPeer)->Unit(benchmark::kMillisecond);

}  // namespace

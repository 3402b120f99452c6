// Span output of 4096 x 4096 drawing layers (a line layer with short strokes
// covering about 4% of it, and a fill layer of about 20,000 regions) through
// a sink that counts pixels, beside memcpy of the same raster as 1-bit and
// 16-bit pixels, the memory limit of an equivalent dense layer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "DrawFillRLERunArray.h"
#include "DrawOneBitRLERunArray.h"
#include "DrawSpanSink.h"
#include "bench_support.h"

namespace {
constexpr int kSize = 4096;

// The base class is given a plain function and this object as its user pointer, which the
// callbacks cast back to CountingSink. A sink counts either lines or fills, never both, as the
// constructor swaps one callback for the other.
class CountingSink : public DrawSpanSink {
public:
    explicit CountingSink(bool fills)
        : DrawSpanSink(&CountingSink::line, this) {
        if (fills) {
            line_span = nullptr;
            fill_span = &CountingSink::fill;
        }
    }
    std::uint16_t first_row() override { return row_ = 0; }
    // Rows run from 0 to 4095; the step to 4096 yields kNoRow, which ends the walk.
    std::uint16_t next_row() override { return ++row_ >= kSize ? kNoRow : row_; }
    int clip_min_x() const override { return 0; }
    int clip_max_x() const override { return kSize; }
    static void line(void* u, DrawSpanSink&, int, int x0, int x1) { static_cast<CountingSink*>(u)->pixels += x1 - x0 + 1; }
    static void fill(void* u, DrawSpanSink&, int, int x0, int x1, int, int colour) {
        // Both span ends are counted, so 10 to 12 is 3 pixels. An odd colour adds one more, which
        // makes the total depend on the colour as well and not an exact pixel count.
        static_cast<CountingSink*>(u)->pixels += (x1 - x0 + 1) + (colour & 1);
    }
    long long pixels = 0;

private:
    std::uint16_t row_ = 0;
};

const DrawOneBitRLERunArray& line_layer() {
    static const auto layer = [] {
        auto l = std::make_unique<DrawOneBitRLERunArray>(kSize, kSize, 0);
        unsigned x = 7;
        for (int y = 0; y < kSize; ++y) {
            std::vector<std::pair<int, int>> spans;
            for (int i = 0; i < kSize;) {
                // x carries over from row to row, so the rows differ. In row 0 the first x is
                // 3429651764: the gap is 60 + 37 = 97 and the span runs from 97 to 97 + 2 + 2 =
                // 101. The search goes on from 105, past the longest possible span, so spans stay
                // in order and never overlap.
                x = x * 1103515245u + 12345u;
                i += 60 + static_cast<int>((x >> 8) % 120);
                spans.emplace_back(i, i + 2 + static_cast<int>((x >> 20) % 4));
                i += 8;
            }
            l->line_row(y)->set_spans(spans);
        }
        return l;
    }();
    return *layer;
}

DrawFillRLERunArray& fill_layer() {
    static const auto layer = [] {
        std::vector<DrawFillRLERunRow::Pairs> rows;
        for (int y = 0; y < kSize; ++y) {
            DrawFillRLERunRow::Pairs p;
            // Bands of 128 rows, 160 regions across each: about 5,000 regions
            // per 1,024 rows, 20,000 in all, with a line between neighbours.
            for (int r = 0; r < 160; ++r) {
                // A pair is a run length and a region number. The number changes every 205 rows:
                // row 410 holds 2000 to 2159. The highest is 19 x 1000 + 159 = 19159, which fits
                // 16 bits and stays clear of the 0xffff used between neighbours.
                p.emplace_back(static_cast<std::uint16_t>(24), static_cast<std::uint16_t>((y / 205) * 1000 + r));
                p.emplace_back(static_cast<std::uint16_t>(1), static_cast<std::uint16_t>(0xffff));
            }
            // The 160 regions and their separators take 4000 pixels; this run of 96 brings the row
            // to exactly 4096.
            p.emplace_back(static_cast<std::uint16_t>(kSize - 160 * 25), static_cast<std::uint16_t>(0));
            rows.push_back(p);
        }
        auto l = std::make_unique<DrawFillRLERunArray>(kSize, kSize, rows, nullptr);
        return l;
    }();
    return *layer;
}

void BM_LineLayerSpans(benchmark::State& state) {
    const auto& l = line_layer();
    for (auto _ : state) {
        // A new sink for each pass starts the count and the row at zero.
        CountingSink sink(false);
        l.emit_spans(sink);
        benchmark::DoNotOptimize(sink.pixels);
    }
    // Counts the 2,097,152 bytes of a dense 1-bit raster, not the runs actually read. The OneBit
    // memcpy below copies the same number, so change them together.
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize / 8);
}

void BM_FillLayerSpans(benchmark::State& state) {
    const auto& l = fill_layer();
    for (auto _ : state) {
        CountingSink sink(true);
        l.emit_fills(sink);
        benchmark::DoNotOptimize(sink.pixels);
    }
    // Two bytes a pixel, the size that the SixteenBit memcpy copies.
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 2);
}
}  // namespace

BENCHMARK(BM_LineLayerSpans)->Name("LayerSpans/Line")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(memcpy_peer, OneBit, size_t(kSize) * kSize / 8)->Name("LayerSpans/MemcpyOneBitPeer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillLayerSpans)->Name("LayerSpans/Fill")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(memcpy_peer, SixteenBit, size_t(kSize) * kSize * 2)->Name("LayerSpans/MemcpySixteenBitPeer")->Unit(benchmark::kMillisecond);

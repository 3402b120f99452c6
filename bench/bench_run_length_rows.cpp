// Run-length rows of a drawing layer (4096 pixels, mostly background with
// short strokes): decode beside memset of the same pixels (its limit), encode
// and the half-width reduction in pixels per second, and a whole layer reduced
// level by level to one pixel.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "RunLengthRow.h"

namespace {
// Times encoding, decoding and two-to-one reduction of run-length rows made from synthetic
// strokes. The pixels come from ink_row, where a given seed yields the same row on every run.
// Decode, half-width reduction and pyramid share the 256 rows that layer() builds on its first
// call, while encode prepares its own pixels before timing. Rates count uncompressed pixels at one
// byte each, not run-length bytes, which keeps them comparable with the memset peer.
constexpr int kWidth = 4096;

std::vector<unsigned char> ink_row(unsigned seed) {
    std::vector<unsigned char> row(kWidth, 255);
    unsigned x = seed;
    for (int i = 0; i < kWidth;) {
        x = x * 1103515245u + 12345u;
        // Gaps run from 40 to 439 pixels and strokes from 3 to 12, so roughly 3% of a row is ink.
        int gap = 40 + static_cast<int>((x >> 8) % 400);
        i += gap;
        int stroke = 3 + static_cast<int>((x >> 20) % 10);
        // The gap may already have carried i past the end, so the bound is tested before each
        // write. The mask keeps ink within 0 to 127, never equal to the background's 255.
        for (int k = 0; k < stroke && i < kWidth; ++k, ++i) row[static_cast<size_t>(i)] = static_cast<unsigned char>((x >> (k % 24)) & 0x7F);
    }
    return row;
}

const std::vector<std::unique_ptr<RunLengthRow>>& layer() {
    static const auto rows = [] {
        std::vector<std::unique_ptr<RunLengthRow>> r;
        for (unsigned i = 0; i < 256; ++i) {
            auto px = ink_row(i + 1);
            r.push_back(std::make_unique<RunLengthRow>(px.data(), kWidth, 1));
        }
        return r;
    }();
    return rows;
}

void BM_RunLengthDecode(benchmark::State& state) {
    std::vector<unsigned char> out(kWidth);
    size_t i = 0;
    for (auto _ : state) {
        unsigned char* p = out.data();
        // The mask cycles through the 256 rows, which works because that count is a power of two.
        layer()[i++ & 255]->decode(p);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth);
}
BENCHMARK(BM_RunLengthDecode);

void BM_MemsetRowPeer(benchmark::State& state) {
    std::vector<unsigned char> out(kWidth);
    for (auto _ : state) {
        std::memset(out.data(), 255, out.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth);
}
BENCHMARK(BM_MemsetRowPeer);

void BM_RunLengthEncode(benchmark::State& state) {
    auto px = ink_row(7);
    for (auto _ : state) {
        RunLengthRow row(px.data(), kWidth, 1);
        benchmark::DoNotOptimize(row.bytes());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth);
}
BENCHMARK(BM_RunLengthEncode);

void BM_RunLengthHalfWidthReduction(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        RunLengthRow half(*layer()[i & 255], *layer()[(i + 1) & 255], 255);
        i += 2;
        benchmark::DoNotOptimize(half.bytes());
    }
    // Two full rows are consumed for each half-width result, hence the factor of 2.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * kWidth);
}
BENCHMARK(BM_RunLengthHalfWidthReduction);

// A 4096 x 256 layer reduced to 1 x 1 (pairs of rows, halving each level).
void BM_RunLengthPyramid(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::unique_ptr<RunLengthRow>> level;
        for (const auto& r : layer()) level.push_back(std::make_unique<RunLengthRow>(*r));
        // Eight passes bring 256 rows down to one, by then 16 pixels wide; four more take the
        // width to 1.
        while (level.size() > 1 || level[0]->width() > 1) {
            std::vector<std::unique_ptr<RunLengthRow>> next;
            for (size_t k = 0; k < level.size(); k += 2) {
                const RunLengthRow& a = *level[k];
                // A row without a partner is paired with itself, so the last passes can go on
                // halving the width.
                const RunLengthRow& b = k + 1 < level.size() ? *level[k + 1] : a;
                next.push_back(std::make_unique<RunLengthRow>(a, b, 255));
            }
            // The old rows are freed only here, after every pair that refers to them has been
            // reduced.
            level.swap(next);
        }
        benchmark::DoNotOptimize(level[0]->bytes());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 256 * kWidth);
}
BENCHMARK(BM_RunLengthPyramid);
}  // namespace

// A render loop of 1080 rows, each blending one 1920-pixel RGBA row over
// another, bare and with the progress panel polled once a row (the panel
// started and pumping as in a real render). The frames alternate so that both
// see the same machine; "ratio" is polled over bare (goal: at most 1.02).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ProgressPanel.h"
#include "bench_support.h"

namespace {

constexpr int kRows = 1080, kWidth = 1920;

// src over dst with src's alpha, one row.
void blend_row(const uint8_t* src, uint8_t* dst) {
    for (int x = 0; x < kWidth; ++x) {
        const unsigned a = src[4 * x + 3];
        for (int c = 0; c < 3; ++c) {
            uint8_t& d = dst[4 * x + c];
            d = static_cast<uint8_t>((src[4 * x + c] * a + d * (255 - a) + 127) / 255);
        }
    }
}

template <typename Poll>
double render_frame(const std::vector<uint8_t>& src, std::vector<uint8_t>& dst, Poll poll) {
    const double start = thread_seconds();
    for (int row = 0; row < kRows; ++row) {
        blend_row(&src[size_t(row % 16) * kWidth * 4], &dst[size_t(row) * kWidth * 4]);
        if (poll(row)) break;
        benchmark::ClobberMemory();
    }
    return thread_seconds() - start;
}

void BM_ProgressPollPerRow(benchmark::State& state) {
    ensure_bench_app();
    std::vector<uint8_t> src(size_t(16) * kWidth * 4), dst(size_t(kRows) * kWidth * 4, 40);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 37 + 11);
    ProgressPanel panel;
    panel.report("Rendering");
    panel.start(0.5f);
    double bare = 0, polled = 0;
    for (auto _ : state) {
        bare += render_frame(src, dst, [](int) { return false; });
        polled += render_frame(src, dst, [&panel](int row) { return panel.poll(row); });
        benchmark::DoNotOptimize(dst.data());
    }
    panel.stop();
    state.counters["ms_bare_frame"] = 1000 * bare / double(state.iterations());
    state.counters["ms_polled_frame"] = 1000 * polled / double(state.iterations());
    state.counters["ratio"] = bare > 0 ? polled / bare : 0;
}

}  // namespace

BENCHMARK(BM_ProgressPollPerRow)->Unit(benchmark::kMillisecond)->MinTime(2.0);

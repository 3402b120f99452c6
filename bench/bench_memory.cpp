// Memory bandwidth: the limit every pixel and stream benchmark is read against.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

static void BM_memcpy_frame(benchmark::State& state) {
    const size_t bytes = 1920u * 1080u * 4u;
    std::vector<unsigned char> src(bytes, 0x5a), dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_memcpy_frame);

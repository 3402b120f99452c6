// Memory bandwidth: the limit every pixel and stream benchmark is read against.
#include "bench_support.h"

static void BM_memcpy_frame(benchmark::State& state) { memcpy_peer(state, 1920u * 1080u * 4u); }
BENCHMARK(BM_memcpy_frame);

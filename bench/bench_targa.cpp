// Targa read and write of a 1920 x 1080 RGBA frame, beside memcpy of the same
// bytes (the memory limit). The write includes the atomic save's flush to disk.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "QORPixmap.h"
#include "TargaReader.h"
#include "TargaWriter.h"
#include "TempFolder.h"
#include "bench_support.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

void fill(QORPixmap& p) {
    // The shift adds one every 2048 bytes, so the pattern does not simply repeat every 256 bytes:
    // byte 0 is 0, while byte 2048 is 63488 + 1, which is 1 in the low eight bits.
    for (size_t i = 0; i < p.data_size(); ++i) p.data()[i] = static_cast<unsigned char>(i * 31 + (i >> 11));
}

void BM_Targa_memcpy(benchmark::State& state) { memcpy_peer(state, size_t(kWidth) * kHeight * 4); }

void BM_Targa_write(benchmark::State& state) {
    QORPixmap p(kWidth, kHeight, QORPixmap::RGBA8);
    fill(p);
    const TempFolder folder;
    const std::string path = folder.file("bench-targa-w.tga");
    TargaWriter writer;
    for (auto _ : state) {
        if (!writer.write_pixmap(path.c_str(), &p)) state.SkipWithError("write failed");
    }
    // Counts pixel bytes, 8,294,400 a frame, not the size of the file, so the rate compares
    // directly with memcpy's.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.data_size()));
}

void BM_Targa_read(benchmark::State& state) {
    QORPixmap p(kWidth, kHeight, QORPixmap::RGBA8);
    fill(p);
    const TempFolder folder;
    const std::string path = folder.file("bench-targa-r.tga");
    TargaWriter writer;
    // The file is written before the loop, so only loading is timed; without it there is nothing
    // to read.
    if (!writer.write_pixmap(path.c_str(), &p)) {
        state.SkipWithError("write failed");
        return;
    }
    TargaReader reader(path.c_str());
    for (auto _ : state) {
        // A fresh 1 x 1 grey pixmap each time, so that load has to give it the frame's size and
        // type and cannot reuse the last iteration's pixels.
        QORPixmap q(1, 1, QORPixmap::GREY8);
        if (!reader.load(&q, false, 0, false, false)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(q.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.data_size()));
}

}  // namespace

BENCHMARK(BM_Targa_memcpy)->Name("Targa/memcpy");
BENCHMARK(BM_Targa_read)->Name("Targa/read");
BENCHMARK(BM_Targa_write)->Name("Targa/write");

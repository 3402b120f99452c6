// A 4096 x 4096 grayscale level of a drawing (background with ink strokes):
// read from a ".gra" member and halved once, beside libtiff reading the same
// pixels as an 8-bit PackBits TIFF (a byte run-length scheme of the same
// kind), with and without expanding the rows to pixels. Files live in /dev/shm
// where there is one, so that the disk does not decide the figures.
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GrayscalePyramid.h"
#include "QORStreamErrManager.h"
#include "TempFolder.h"
#include "gra_writer.h"

namespace {
constexpr int kSize = 4096;

// The static folder is made on the first call and kept until the process exits, so the files of
// both formats sit side by side and outlive each benchmark that reads them.
std::string bench_path(const char* leaf) {
    static const TempFolder folder(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "");
    return folder.file(leaf);
}

// Each turn of the loop skips a white gap of 40 to 439 pixels, then writes a stroke of 3 to 12
// dark ones. The same seed gives the same row. Seed 1 makes x 1103527590, so the gap is 40 + 254 =
// 294 and the stroke 3 + 2 = 5: pixels 294 to 298 are ink.
std::vector<unsigned char> ink_row(unsigned seed) {
    std::vector<unsigned char> row(kSize, 255);
    unsigned x = seed;
    for (int i = 0; i < kSize;) {
        x = x * 1103515245u + 12345u;
        i += 40 + static_cast<int>((x >> 8) % 400);
        const int stroke = 3 + static_cast<int>((x >> 20) % 10);
        // The gap may have carried i past the row's end, so i is tested here before every write.
        // The shift slides a 7-bit window along x, giving values from 0 to 127 that mostly differ
        // from pixel to pixel; the long runs are in the gaps.
        for (int k = 0; k < stroke && i < kSize; ++k, ++i) row[static_cast<size_t>(i)] = static_cast<unsigned char>((x >> (k % 24)) & 0x7F);
    }
    return row;
}

// Both files, written once.
struct Files {
    std::string gra, tiff;
    Files() : gra(bench_path("level.gra")), tiff(bench_path("level.tif")) {
        std::vector<std::unique_ptr<RunLengthRow>> rows;
        TIFF* tif = TIFFOpen(tiff.c_str(), "w");
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kSize);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kSize);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
        for (int y = 0; y < kSize; ++y) {
            // Seeds run from 1 to 509, so row 509 repeats row 0. Both formats are fed from this
            // one buffer, which keeps their pixels identical.
            auto px = ink_row(static_cast<unsigned>(y % 509) + 1);
            rows.push_back(std::make_unique<RunLengthRow>(px.data(), kSize, 1));
            TIFFWriteScanline(tif, px.data(), static_cast<uint32_t>(y), 0);
        }
        TIFFClose(tif);
        const GrayscaleLayer layer(kSize, kSize, std::move(rows));
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a benchmark opens it.
        std::ofstream(gra, std::ios::binary) << gra::file(121, gra::size(kSize, kSize), {gra::level(layer)});
    }
};

// Both benchmarks call this ahead of their timing loops, so writing the files is not timed.
const Files& files() {
    static const Files f;
    return f;
}

void gra_read_and_halve(benchmark::State& state, bool expand) {
    const QORString path(files().gra.c_str());
    std::vector<unsigned char> pixels(static_cast<size_t>(kSize) * kSize);
    for (auto _ : state) {
        QORStreamErrManager errors;
        // A new pyramid in each iteration makes the reading part of the measured time. The error
        // manager is declared first and so outlives it.
        GrayscalePyramid p(path, nullptr, nullptr, nullptr, 0, &errors, 0, 255);
        p.load_level(1, &errors);
        if (expand) {
            unsigned char* dst = pixels.data();
            const GrayscaleLayer* l0 = p.level(0);
            for (int y = 0; y < kSize; ++y) l0->row(y).decode(dst);
        }
        benchmark::DoNotOptimize(p.level(1));
    }
    // Counts the 16,777,216 pixels of the full level, not the compressed bytes, as the libtiff
    // benchmark does; the rates compare only while both use this figure.
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize);
}

void libtiff_read(benchmark::State& state) {
    const std::string& path = files().tiff;
    std::vector<unsigned char> pixels(static_cast<size_t>(kSize) * kSize);
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        for (uint32_t y = 0; y < kSize; ++y) TIFFReadScanline(tif, pixels.data() + size_t(y) * kSize, y, 0);
        TIFFClose(tif);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize);
}
}  // namespace

BENCHMARK_CAPTURE(gra_read_and_halve, Rows, false)->Name("GrayscaleLevel/ReadAndHalve")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(gra_read_and_halve, Pixels, true)
    ->Name("GrayscaleLevel/ReadHalveAndExpand")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(libtiff_read)->Name("GrayscaleLevel/LibtiffPackBitsRead")->Unit(benchmark::kMillisecond);

// Reading and writing a 1920x1080 RGBA8 TIFF, uncompressed and LZW, through the
// TIFF reader and writer, beside a bare libtiff loop on the same file: open,
// one buffer for the image, scanlines in or out, close. Files live in
// /dev/shm where there is one, so that the disk does not decide the figures.
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "QORPixmap.h"
#include "TiffReader.h"
#include "TiffWriter.h"
#include "TempFolder.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// One folder for the run.
std::string bench_path(const char* leaf) {
    // Static, so the first call chooses the folder and later calls share it; /dev/shm is used only
    // when it is writable.
    static const TempFolder folder(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "");
    return folder.file(leaf);
}

// Gradients with a little noise: compresses as a rendered frame does.
std::unique_ptr<QORPixmap> frame() {
    auto p = std::make_unique<QORPixmap>(kWidth, kHeight, QORPixmap::RGBA8);
    uint32_t seed = 7;
    for (int y = 0; y < kHeight; ++y) {
        unsigned char* row = p->row(y);
        for (int x = 0; x < kWidth; ++x) {
            // Unsigned arithmetic wraps modulo 2^32, so the sequence, and with it the frame, is
            // the same on every run.
            seed = seed * 1103515245u + 12345u;
            // The top three bits give 0 to 7; the low bits of such a generator repeat after short
            // periods and would show as a pattern.
            const int noise = int(seed >> 29);
            // No channel wraps past 255: the largest values are 239 + 7 here, 215 + 7 in green and
            // 249 in blue.
            row[4 * x] = static_cast<unsigned char>(x / 8 + noise);
            row[4 * x + 1] = static_cast<unsigned char>(y / 5 + noise);
            row[4 * x + 2] = static_cast<unsigned char>((x + y) / 12);
            row[4 * x + 3] = 255;
        }
    }
    return p;
}

// The number TiffWriter's constructor takes for the compression: 0 for none, 1 for LZW.
int format_index(bool lzw) { return lzw ? 1 : 0; }

// The frame and the writer are made before the loop, so that only the saves are timed, each to the
// same path.
void tiff_write(benchmark::State& state, bool lzw) {
    auto pixmap = frame();
    const std::string path = bench_path(lzw ? "w-lzw.tif" : "w-none.tif");
    TiffWriter writer(format_index(lzw));
    for (auto _ : state) {
        if (!writer.write_pixmap(QORString(path.c_str()), pixmap.get())) state.SkipWithError("write failed");
    }
    ::unlink(path.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixmap->data_size()));
}

// renamed: each file is written beside the target and renamed over it, as
// saves must be, so that the cost of a fresh file shows apart from libtiff's.
void libtiff_write(benchmark::State& state, bool lzw, bool renamed) {
    auto pixmap = frame();
    const std::string path = bench_path(lzw ? "p-lzw.tif" : "p-none.tif");
    const std::string temp = path + ".new";
    for (auto _ : state) {
        TIFF* tif = TIFFOpen((renamed ? temp : path).c_str(), "w");
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        // Declares the fourth sample as premultiplied alpha. The tag takes a count and a pointer
        // to 16-bit values, so the type of this variable matters: the call is variadic and the
        // compiler cannot check it.
        const uint16_t extra = EXTRASAMPLE_ASSOCALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, lzw ? COMPRESSION_LZW : COMPRESSION_NONE);
        // The strip height comes from TiffWriter's own rule, given the bits in a row (32 x 1920 =
        // 61440), so that a different strip size does not skew the comparison.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TiffWriter::rows_per_strip(uint64_t(32) * kWidth));
        // Rows go in from top to bottom, as libtiff needs for compressed strips.
        for (int y = 0; y < kHeight; ++y) TIFFWriteScanline(tif, pixmap->row(y), uint32_t(y), 0);
        // Closing writes out the last strip and the directory, so it must come before the rename;
        // until then the file is incomplete.
        TIFFClose(tif);
        // Replaces the target left by the previous iteration and takes the temporary name away, so
        // that one unlink after the loop is enough.
        if (renamed) std::rename(temp.c_str(), path.c_str());
    }
    ::unlink(path.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixmap->data_size()));
}

// Both read benchmarks get their input here, from the same writer and frame, so they decode the
// same pixels from the same layout. Called before their loops, it stays out of the timing.
std::string written_file(bool lzw) {
    const std::string path = bench_path(lzw ? "r-lzw.tif" : "r-none.tif");
    auto pixmap = frame();
    TiffWriter writer(format_index(lzw));
    writer.write_pixmap(QORString(path.c_str()), pixmap.get());
    return path;
}

void tiff_read(benchmark::State& state, bool lzw) {
    const std::string path = written_file(lzw);
    // One reader serves all iterations, while the libtiff loop opens and closes the file each
    // time.
    TiffReader reader{QORString(path.c_str())};
    for (auto _ : state) {
        QORPixmap pixmap(1, 1, QORPixmap::GREY8);
        reader.read(&pixmap, false);
        // The outcome of a read is taken from the reader's error code.
        if (reader.error_code() != 0) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(pixmap.data());
    }
    ::unlink(path.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}

void libtiff_read(benchmark::State& state, bool lzw) {
    const std::string path = written_file(lzw);
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        uint32_t w = 0, h = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        // For this file 4 x 1920 = 7680 bytes, so the image buffer is 7680 x 1080 = 8,294,400
        // bytes.
        const tmsize_t row = TIFFScanlineSize(tif);
        // Plain new[] leaves the bytes uninitialised; make_unique would zero them first and add
        // that cost to the peer.
        std::unique_ptr<unsigned char[]> image(new unsigned char[size_t(row) * h]);
        // Rows are read in order because LZW strips decode only forwards; jumping back would mean
        // decoding a strip again from its start.
        for (uint32_t y = 0; y < h; ++y) TIFFReadScanline(tif, image.get() + size_t(y) * size_t(row), y, 0);
        benchmark::DoNotOptimize(image.get());
        TIFFClose(tif);
    }
    ::unlink(path.c_str());
    // The 64-bit cast comes first, so the whole product is computed in 64 bits and cannot overflow
    // int.
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}

}  // namespace

// Each read or write stands next to its libtiff peer with the same compression, so that the pairs
// are adjacent in the report.
BENCHMARK_CAPTURE(tiff_read, None, false)->Name("Tiff/Read/None")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(libtiff_read, None, false)->Name("Tiff/LibtiffRead/None")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tiff_read, LZW, true)->Name("Tiff/Read/LZW")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(libtiff_read, LZW, true)->Name("Tiff/LibtiffRead/LZW")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tiff_write, None, false)->Name("Tiff/Write/None")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(libtiff_write, None, false, false)->Name("Tiff/LibtiffWrite/None")->Unit(benchmark::kMillisecond);
// The arguments are lzw, then renamed: uncompressed, through the temporary file.
BENCHMARK_CAPTURE(libtiff_write, NoneRenamed, false, true)
    ->Name("Tiff/LibtiffWriteRenamed/None")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tiff_write, LZW, true)->Name("Tiff/Write/LZW")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(libtiff_write, LZW, true, false)->Name("Tiff/LibtiffWrite/LZW")->Unit(benchmark::kMillisecond);

// LZW decoding of a compressed stream body, beside memcpy of the same decoded
// bytes (the ratio of the two is the decoder's cost per byte over the memory
// limit) and beside libtiff's LZW codec decoding a strip of the same bytes (a
// 1024x1024 8-bit image in one strip, in memory-backed /dev/shm where there is
// one). At exit the speed of each body relative to libtiff is printed, from
// decoded bytes per second of thread CPU time (the best run of each side).
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "ByteReader.h"
#include "LZWSource.h"
#include "LzwTestEncoder.h"
#include "TempFolder.h"

namespace {

struct Ratios {
    std::map<std::string, double> ours, libtiff;  // decoded bytes per second by body
    ~Ratios() {
        bool any = false;
        for (const auto& [body, rate] : ours) {
            const auto p = libtiff.find(body);
            if (p == libtiff.end() || p->second <= 0) continue;
            if (!any) std::printf("\nLZW decoding relative to libtiff (ours bytes/s / libtiff bytes/s; above 1 is faster)\n");
            any = true;
            std::printf("  %-6s %6.2f   (ours %7.1f MB/s, libtiff %7.1f MB/s)\n", body.c_str(), rate / p->second,
                        rate / 1e6, p->second / 1e6);
        }
        if (any) std::fflush(stdout);
    }
};
Ratios ratios;

// Times the state's loop around body; keeps the best rate under slot when given.
template <class Body>
void timed(benchmark::State& state, double* slot, size_t bytes, Body body) {
    const double start = thread_seconds();
    for (auto _ : state) {
        body();
        benchmark::ClobberMemory();
    }
    const double seconds = thread_seconds() - start;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    if (slot != nullptr && seconds > 0) *slot = std::max(*slot, double(state.iterations()) * double(bytes) / seconds);
}

// About 1 MB of text-codec output: records, numbers and back references.
const std::string& body_text() {
    static const std::string text = [] {
        static const char* words[] = {"#Squidge{\n", "knot ", "1.500000 ", "0.000000 ", "@12 \n",
                                      "}\n",         "bead ", "255 ",      "-3 ",       "$8$\n00ff00ff00ff00ff "};
        std::string s;
        unsigned x = 12345;
        while (s.size() < (1u << 20)) {
            x = x * 1103515245u + 12345u;
            s += words[(x >> 16) % 10];
            if ((x >> 8) % 7 == 0) s += std::to_string((x >> 4) % 100000) + " ";
        }
        s.resize(1u << 20);
        return s;
    }();
    return text;
}

// About 1 MB of binary layer data: rows of long runs with small changes, which
// LZW packs into long strings.
const std::string& body_runs() {
    static const std::string rows = [] {
        std::string s;
        unsigned x = 777;
        std::string row(2048, '\xff');
        while (s.size() < (1u << 20)) {
            x = x * 1103515245u + 12345u;
            const size_t at = (x >> 8) % (row.size() - 16);
            for (size_t i = 0; i < 12; ++i) row[at + i] = static_cast<char>(x >> 24);
            s += row;
        }
        s.resize(1u << 20);
        return s;
    }();
    return rows;
}

const std::string& body_compressed() {
    static const std::string bytes = lzw_test_encode(body_text(), true).bytes;
    return bytes;
}

const std::string& runs_compressed() {
    static const std::string bytes = lzw_test_encode(body_runs(), true).bytes;
    return bytes;
}

void decode_benchmark(benchmark::State& state, const std::string& plain, const std::string& compressed,
                      double* slot) {
    const int piece = static_cast<int>(state.range(0));
    std::vector<char> out(plain.size() + static_cast<size_t>(piece));
    timed(state, piece == (1 << 20) ? slot : nullptr, plain.size(), [&] {
        ByteReader source(compressed.data(), static_cast<int>(compressed.size()));
        LZWSource lzw(source, 161);
        size_t at = 0;
        while (lzw.error() == 0) at += static_cast<size_t>(lzw.read(out.data() + at, piece));
        benchmark::DoNotOptimize(out.data());
        if (at != plain.size()) state.SkipWithError("decoded size differs");
    });
    state.counters["ratio"] = double(plain.size()) / double(compressed.size());
}

void BM_lzw_decode_1MB(benchmark::State& state) {
    decode_benchmark(state, body_text(), body_compressed(), &ratios.ours["text"]);
}
BENCHMARK(BM_lzw_decode_1MB)->Arg(4096)->Arg(1 << 20);

void BM_lzw_decode_runs_1MB(benchmark::State& state) {
    decode_benchmark(state, body_runs(), runs_compressed(), &ratios.ours["runs"]);
}
BENCHMARK(BM_lzw_decode_runs_1MB)->Arg(4096)->Arg(1 << 20);

// The bytes as one LZW strip of a 1024x1024 grey TIFF, open for reading.
constexpr int kStripSide = 1024;

struct TiffStrip {
    explicit TiffStrip(const std::string& plain, const char* leaf)
        : folder(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "") {
        const std::string path = folder.file(leaf);
        if (TIFF* w = TIFFOpen(path.c_str(), "w")) {
            TIFFSetField(w, TIFFTAG_IMAGEWIDTH, kStripSide);
            TIFFSetField(w, TIFFTAG_IMAGELENGTH, kStripSide);
            TIFFSetField(w, TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(w, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(w, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
            TIFFSetField(w, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
            TIFFSetField(w, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
            TIFFSetField(w, TIFFTAG_ROWSPERSTRIP, kStripSide);
            TIFFWriteEncodedStrip(w, 0, const_cast<char*>(plain.data()), tmsize_t(plain.size()));
            TIFFClose(w);
        }
        tif = TIFFOpen(path.c_str(), "r");
    }
    ~TiffStrip() {
        if (tif != nullptr) TIFFClose(tif);
    }
    TempFolder folder;
    TIFF* tif = nullptr;
};

void libtiff_decode(benchmark::State& state, const std::string& plain, const char* leaf, double* slot) {
    TiffStrip strip(plain, leaf);
    if (strip.tif == nullptr || plain.size() != size_t(kStripSide) * kStripSide) {
        state.SkipWithError("no strip");
        return;
    }
    std::vector<char> out(plain.size());
    if (TIFFReadEncodedStrip(strip.tif, 0, out.data(), tmsize_t(out.size())) != tmsize_t(plain.size()) ||
        std::memcmp(out.data(), plain.data(), plain.size()) != 0) {
        state.SkipWithError("strip not decoded back");
        return;
    }
    timed(state, slot, plain.size(), [&] {
        TIFFReadEncodedStrip(strip.tif, 0, out.data(), tmsize_t(out.size()));
        benchmark::DoNotOptimize(out.data());
    });
    state.counters["ratio"] = double(plain.size()) / double(TIFFRawStripSize(strip.tif, 0));
}

void BM_libtiff_lzw_decode_1MB(benchmark::State& state) {
    libtiff_decode(state, body_text(), "text.tif", &ratios.libtiff["text"]);
}
BENCHMARK(BM_libtiff_lzw_decode_1MB);

void BM_libtiff_lzw_decode_runs_1MB(benchmark::State& state) {
    libtiff_decode(state, body_runs(), "runs.tif", &ratios.libtiff["runs"]);
}
BENCHMARK(BM_libtiff_lzw_decode_runs_1MB);

void BM_lzw_get_1MB(benchmark::State& state) {
    const std::string& compressed = body_compressed();
    std::vector<char> out(body_text().size());
    for (auto _ : state) {
        ByteReader source(compressed.data(), static_cast<int>(compressed.size()));
        LZWSource lzw(source, 161);
        size_t at = 0;
        char c;
        for (lzw.get(c); lzw.error() == 0; lzw.get(c)) out[at++] = c;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body_text().size()));
}
BENCHMARK(BM_lzw_get_1MB);

void BM_memcpy_1MB(benchmark::State& state) {
    const std::string& text = body_text();
    std::vector<char> out(text.size());
    for (auto _ : state) {
        std::memcpy(out.data(), text.data(), text.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_memcpy_1MB);

}  // namespace

// LZW decoding of a compressed stream body, beside memcpy of the same decoded
// bytes: the ratio of the two is the decoder's cost per byte over the memory limit.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "ByteReader.h"
#include "LZWSource.h"
#include "LzwTestEncoder.h"

namespace {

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

void decode_benchmark(benchmark::State& state, const std::string& plain, const std::string& compressed) {
    const int piece = static_cast<int>(state.range(0));
    std::vector<char> out(plain.size() + static_cast<size_t>(piece));
    for (auto _ : state) {
        ByteReader source(compressed.data(), static_cast<int>(compressed.size()));
        LZWSource lzw(source, 161);
        size_t at = 0;
        while (lzw.error() == 0) at += static_cast<size_t>(lzw.read(out.data() + at, piece));
        benchmark::DoNotOptimize(out.data());
        if (at != plain.size()) state.SkipWithError("decoded size differs");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(plain.size()));
    state.counters["ratio"] = double(plain.size()) / double(compressed.size());
}

void BM_lzw_decode_1MB(benchmark::State& state) { decode_benchmark(state, body_text(), body_compressed()); }
BENCHMARK(BM_lzw_decode_1MB)->Arg(4096)->Arg(1 << 20);

void BM_lzw_decode_runs_1MB(benchmark::State& state) { decode_benchmark(state, body_runs(), runs_compressed()); }
BENCHMARK(BM_lzw_decode_runs_1MB)->Arg(4096);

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

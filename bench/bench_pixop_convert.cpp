// Pixel operations on a 1920x1080 RGBA frame: sample-width changes with and
// without noise / error diffusion, a gamma table, dim and invert, beside memcpy
// of the frame's bytes (each operation reads the frame once and writes it or
// its converted form once).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "PixOpConvertType.h"
#include "PixOpDim.h"
#include "PixOpInvert.h"
#include "PixOpLookup.h"
#include "QORPixmap.h"
#include "bench_support.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Premultiplied-looking data: colour at most alpha.
void fill(QORPixmap& p) {
    // The walk treats the pixmap as one packed run of pixels, with no padding between rows.
    uint32_t x = 7;
    const bool wide = p.bits_per_sample() == 16;
    const size_t n = size_t(p.width()) * p.height();
    for (size_t i = 0; i < n; ++i) {
        uint32_t s[4];
        x = x * 1103515245u + 12345u;
        // Samples are drawn as 16 bits for either width, and the 8-bit frame keeps their high
        // bytes. Colour stays at or below alpha after the shift: alpha 0x80FF and colour 0x80F0
        // both become 0x80.
        s[3] = (x >> 8) & 0xFFFF;
        for (int c = 0; c < 3; ++c) {
            x = x * 1103515245u + 12345u;
            s[c] = s[3] ? ((x >> 8) & 0xFFFF) % (s[3] + 1) : 0;
        }
        for (int c = 0; c < 4; ++c) {
            if (wide) {
                const uint16_t v = uint16_t(s[c]);
                // Copying through memcpy stores the sample in native byte order without needing an
                // aligned uint16_t pointer.
                std::memcpy(p.data() + 8 * i + 2 * c, &v, 2);
            } else {
                p.data()[4 * i + c] = uint8_t(s[c] >> 8);
            }
        }
    }
}

// The conversion in place on a fresh copy of the source each time.
void convert(benchmark::State& state, uint32_t from, int bits, bool dither) {
    QORPixmap src(kWidth, kHeight, from);
    fill(src);
    PixOpConvertType op(4, bits, dither, false);
    for (auto _ : state) {
        // Conversion changes the pixmap's sample width, so a converted one cannot serve as input
        // again. Copying is untimed, but the copy is freed at the end of the loop body, after
        // timing has resumed.
        state.PauseTiming();
        auto p = std::make_unique<QORPixmap>(src);
        state.ResumeTiming();
        op.apply_in_place(p.get());
        benchmark::DoNotOptimize(p->data());
    }
    // Counted at the source's size, so for equal pixels per second narrowing shows twice the byte
    // rate of widening.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.data_size()));
}

void BM_Widen(benchmark::State& s) { convert(s, QORPixmap::RGBA8, 16, false); }
void BM_WidenNoise(benchmark::State& s) { convert(s, QORPixmap::RGBA8, 16, true); }
void BM_Narrow(benchmark::State& s) { convert(s, QORPixmap::RGBA16, 8, false); }
void BM_NarrowDiffused(benchmark::State& s) { convert(s, QORPixmap::RGBA16, 8, true); }

template <class Op>
void in_place(benchmark::State& state, uint32_t type, Op op) {
    // One pixmap serves all passes and is not refilled, so each pass works on the previous one's
    // output. This suits operations that leave the pixmap's type unchanged; those that change it
    // go through convert().
    QORPixmap p(kWidth, kHeight, type);
    fill(p);
    for (auto _ : state) {
        op.apply_in_place(&p);
        benchmark::DoNotOptimize(p.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.data_size()));
}

void BM_Gamma8(benchmark::State& s) { in_place(s, QORPixmap::RGBA8, PixOpGamma(2.2)); }
void BM_Gamma16(benchmark::State& s) { in_place(s, QORPixmap::RGBA16, PixOpGamma(2.2)); }
void BM_Dim8(benchmark::State& s) { in_place(s, QORPixmap::RGBA8, PixOpDim()); }
void BM_Invert8(benchmark::State& s) { in_place(s, QORPixmap::RGBA8, PixOpInvert()); }

// The same 8,294,400 bytes as the RGBA8 frame, so this figure compares directly with the 8-bit
// operations.
void BM_Memcpy(benchmark::State& state) { memcpy_peer(state, size_t(kWidth) * kHeight * 4); }

}  // namespace

BENCHMARK(BM_Widen)->Name("PixOp/Convert_RGBA8_to_16");
BENCHMARK(BM_WidenNoise)->Name("PixOp/Convert_RGBA8_to_16_noise");
BENCHMARK(BM_Narrow)->Name("PixOp/Convert_RGBA16_to_8");
BENCHMARK(BM_NarrowDiffused)->Name("PixOp/Convert_RGBA16_to_8_diffused");
BENCHMARK(BM_Gamma8)->Name("PixOp/Gamma_RGBA8");
BENCHMARK(BM_Gamma16)->Name("PixOp/Gamma_RGBA16");
BENCHMARK(BM_Dim8)->Name("PixOp/Dim_RGBA8");
BENCHMARK(BM_Invert8)->Name("PixOp/Invert_RGBA8");
BENCHMARK(BM_Memcpy)->Name("PixOp/Memcpy_RGBA8_frame");

// The pixel engine's generic paths (every operation engine bypassed) on full
// frames: the fall-back cost for pairs without an engine, and the baseline the
// operation engines are measured against. Read the figures against
// BM_memcpy_frame (bytes moved per second).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "DGImage.h"
#include "DGRegistry.h"

namespace {

// At four bytes a pixel, one frame is 1920 * 1080 * 4 = 8,294,400 bytes.
constexpr int kW = 1920, kH = 1080;

// The fixed seed gives every run the same pixels. The loop steps four bytes at a time and puts
// alpha last, so the image must have four-byte pixels in that order.
void premultiplied(DGImage& image) {
    uint32_t s = 12345;
    DGImageRecord& r = image.record();
    for (int64_t i = 0; i < r.size_bytes; i += 4) {
        s = s * 1103515245u + 12345u;
        // Alpha takes the top byte because the low bits of this kind of generator repeat after
        // short periods. The modulus a + 1 keeps each colour at or below alpha and is never zero:
        // alpha 0 gives colour 0, alpha 255 keeps the whole low byte of the shifted value.
        const uint8_t a = static_cast<uint8_t>(s >> 24);
        r.data[i] = static_cast<uint8_t>((s >> 8) % (a + 1u));
        r.data[i + 1] = static_cast<uint8_t>((s >> 12) % (a + 1u));
        r.data[i + 2] = static_cast<uint8_t>((s >> 16) % (a + 1u));
        r.data[i + 3] = a;
    }
}

template <int SrcType, int DstType>
void BM_generic_drawAt(benchmark::State& state) {
    // Declared first and held to the end of the function, so it is alive for every draw in the
    // loop.
    DGOpEngineBypass generic;
    DGImage src(SrcType, nullptr, kW, kH), dst(DstType, nullptr, kW, kH);
    premultiplied(src);
    for (auto _ : state) {
        src.drawAt(0, 0, dst.bitmap());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (src.record().size_bytes + dst.record().size_bytes));
}
BENCHMARK(BM_generic_drawAt<DG_RGBA8, DG_RGBA8>);
BENCHMARK(BM_generic_drawAt<DG_RGBA8, DG_BGRA8>);
BENCHMARK(BM_generic_drawAt<DG_RGBA8, DG_RGB565_5>);

void BM_generic_compositeAt_rgba8(benchmark::State& state) {
    DGOpEngineBypass generic;
    DGImage src(DG_RGBA8, nullptr, kW, kH), dst(DG_RGBA8, nullptr, kW, kH);
    premultiplied(src);
    for (auto _ : state) {
        src.compositeAt(0, 0, dst.bitmap());
        benchmark::ClobberMemory();
    }
    // Three transfers a pixel: source read, destination read, destination written. Both images
    // share one format and size, so the source's size serves for all three.
    state.SetBytesProcessed(int64_t(state.iterations()) * 3 * src.record().size_bytes);
}
BENCHMARK(BM_generic_compositeAt_rgba8);

void BM_generic_drawIn_rgba8(benchmark::State& state) {
    DGOpEngineBypass generic;
    // The argument is a percentage: 50 gives a 960x540 destination, 200 gives 3840x2160. A value
    // such as 33 would pass a width of 633.6 to drawIn but truncate the bitmap to 633.
    const double scale = state.range(0) / 100.0;
    DGImage src(DG_RGBA8, nullptr, kW, kH), dst(DG_RGBA8, nullptr, int(kW * scale), int(kH * scale));
    premultiplied(src);
    for (auto _ : state) {
        src.drawIn(0, 0, kW * scale, kH * scale, dst.bitmap());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * dst.record().size_bytes);
}
BENCHMARK(BM_generic_drawIn_rgba8)->Arg(50)->Arg(200);

void BM_generic_affine(benchmark::State& state) {
    DGOpEngineBypass generic;
    const bool filtered = state.range(0) != 0, composite = state.range(1) != 0;
    DGImage src(DG_RGBA8, nullptr, kW, kH), dst(DG_RGBA8, nullptr, kW, kH);
    premultiplied(src);
    dst.bitmap().set_filtered(filtered);
    // Turned 17 degrees and scaled 0.7 about the frame's centre.
    const double a = 17.0 * M_PI / 180.0, s = 0.7, cx = kW / 2.0, cy = kH / 2.0;
    // Scales the offset from the centre, then turns it, so (960, 540) stays put. Corner (0, 0) has
    // the scaled offset (-672, -378) and lands near (427.9, -18.0), just outside the destination.
    auto map = [&](double x, double y, double& ox, double& oy) {
        const double dx = (x - cx) * s, dy = (y - cy) * s;
        ox = cx + dx * std::cos(a) - dy * std::sin(a);
        oy = cy + dx * std::sin(a) + dy * std::cos(a);
    };
    // Three corners fix an affine map; the fourth follows from them.
    double p[6];
    map(0, 0, p[0], p[1]);
    map(0, kH, p[2], p[3]);
    map(kW, kH, p[4], p[5]);
    for (auto _ : state) {
        if (composite) src.compositeAffine(p[0], p[1], p[2], p[3], p[4], p[5], dst.bitmap());
        else src.drawAffine(p[0], p[1], p[2], p[3], p[4], p[5], dst.bitmap());
        benchmark::ClobberMemory();
    }
    // Counts the area of the turned frame, about 2,073,600 * 0.49 = 1,016,064 pixels a pass.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kW * kH * s * s));
}
BENCHMARK(BM_generic_affine)->Args({0, 0})->Args({1, 0})->Args({1, 1});

void BM_bitmap_fill(benchmark::State& state) {
    DGImage dst(DG_RGBA8, nullptr, kW, kH);
    // The argument is 64 bits wide, so 0x80402010 arrives positive and the cast keeps its bits.
    // Its four bytes all differ, unlike those of 0.
    dst.bitmap().set_fill_colour(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) {
        dst.bitmap().fill();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * dst.record().size_bytes);
}
BENCHMARK(BM_bitmap_fill)->Arg(0)->Arg(0x80402010);

void BM_memset_frame(benchmark::State& state) {
    // The vector zeroes its storage here, so the pages are already touched when timing starts.
    std::vector<unsigned char> dst(size_t(kW) * kH * 4);
    for (auto _ : state) {
        std::memset(dst.data(), 0x5a, dst.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.size()));
}
BENCHMARK(BM_memset_frame);

}  // namespace

// The operation engines beside pixman on the same 1920x1080 frames: premultiplied
// over into RGBA8 and BGRA8, a solid fill, an offset copy, a filtered affine draw
// (17 degrees, scale 0.73) and a reduction by two, with memcpy of the frame as the
// memory limit. Each case runs as Engine/<case>/kaldra and Engine/<case>/pixman;
// both count the same bytes per second. pixman runs each case in a format where
// it has its fast path: the over into BGRA against its BGRA into BGRA, the
// affine draw in a8r8g8b8 on the same bytes. Before timing, each case checks
// that the two produce nearly the same pixels (so both do the same work). At exit the
// speed of each case relative to pixman is printed, from the wall time each
// benchmark measured around its own timed loop (its last, longest run), in CPU
// time of the benchmark's thread.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "DGImage.h"
#include "DGRegistry.h"

namespace {

constexpr int kW = 1920, kH = 1080;
constexpr int64_t kFrame = int64_t(kW) * kH * 4;
constexpr double kAngle = 17.0 * M_PI / 180.0, kScale = 0.73;

// Bytes per second of the last run of each side of each case.
struct Ratios {
    std::map<std::string, double> kaldra, pixman;
    double memcpy_rate = 0;
    ~Ratios() {
        if (kaldra.empty() && pixman.empty()) return;
        std::printf("\nEngine speed relative to pixman (kaldra bytes/s / pixman bytes/s; above 1 is faster)\n");
        for (const auto& [name, rate] : kaldra) {
            const auto p = pixman.find(name);
            if (p == pixman.end() || p->second <= 0) continue;
            std::printf("  %-18s %6.2f   (kaldra %7.2f GB/s, pixman %7.2f GB/s)\n", name.c_str(), rate / p->second,
                        rate / 1e9, p->second / 1e9);
        }
        if (memcpy_rate > 0) std::printf("  memcpy of the frame: %.2f GB/s\n", memcpy_rate / 1e9);
        std::fflush(stdout);
    }
};
Ratios ratios;

// Times the state's loop around `body` (thread CPU time, as the counters do, so
// that other load on the machine matters less) and records the rate under the
// case.
template <class Body>
void timed(benchmark::State& state, double* slot, int64_t bytes_per_iteration, Body body) {
    const double start = thread_seconds();
    for (auto _ : state) {
        body();
        benchmark::ClobberMemory();
    }
    const double seconds = thread_seconds() - start;
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes_per_iteration);
    if (seconds > 0 && slot) *slot = double(state.iterations()) * bytes_per_iteration / seconds;
}

// A premultiplied RGBA8 pattern: smooth gradients with some transparent and
// opaque areas, so that over takes all three branches.
void pattern(uint8_t* p, int w, int h) {
    uint32_t s = 2463534242u;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += 4) {
            s ^= s << 13, s ^= s >> 17, s ^= s << 5;
            const int band = (x / 97 + y / 61) % 4;
            const int a = band == 0 ? 0 : band == 1 ? 255 : static_cast<int>((x * 3 + y * 5 + (s & 15)) & 255);
            p[0] = static_cast<uint8_t>(a * ((x * 7) & 255) / 255);
            p[1] = static_cast<uint8_t>(a * ((y * 3) & 255) / 255);
            p[2] = static_cast<uint8_t>(a * ((x + y) & 255) / 255);
            p[3] = static_cast<uint8_t>(a);
        }
}

// Frames shared by the cases: a source and a destination background.
struct Frames {
    std::vector<uint8_t> source = std::vector<uint8_t>(static_cast<size_t>(kFrame));
    std::vector<uint8_t> background = std::vector<uint8_t>(static_cast<size_t>(kFrame));
    Frames() {
        pattern(source.data(), kW, kH);
        for (int64_t i = 0; i < kFrame; i += 4) {
            background[i] = static_cast<uint8_t>(i >> 5);
            background[i + 1] = static_cast<uint8_t>(i >> 9);
            background[i + 2] = 200;
            background[i + 3] = 255;
        }
    }
};
const Frames& frames() {
    static const Frames f;
    return f;
}

// A raster held for pixman in a pixman format over our own memory.
struct PixmanImage {
    std::vector<uint32_t> bits;
    pixman_image_t* image = nullptr;
    PixmanImage(pixman_format_code_t format, int w, int h) : bits(static_cast<size_t>(w) * h) {
        image = pixman_image_create_bits(format, w, h, bits.data(), w * 4);
    }
    ~PixmanImage() {
        if (image) pixman_image_unref(image);
    }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(bits.data()); }
};

// The largest channel difference and the mean absolute difference of two
// rasters of the same size.
struct Difference {
    int largest = 0;
    double mean = 0;
    double above_two = 0;  // share of bytes that differ by more than 2
};
Difference difference(const uint8_t* a, const uint8_t* b, int64_t n) {
    Difference d;
    double sum = 0;
    for (int64_t i = 0; i < n; ++i) {
        const int e = std::abs(int(a[i]) - int(b[i]));
        d.largest = std::max(d.largest, e);
        sum += e;
        d.above_two += e > 2;
    }
    d.mean = n ? sum / double(n) : 0;
    d.above_two = n ? d.above_two / double(n) : 0;
    return d;
}

bool check(benchmark::State& state, bool ok, const char* what) {
    if (!ok) state.SkipWithError(what);
    return ok;
}

// BGRA8 bytes B, G, R, A; pixman's a8r8g8b8 in a little-endian word.
void to_bgra(const uint8_t* rgba, uint8_t* bgra, int64_t n) {
    for (int64_t i = 0; i < n; i += 4) {
        bgra[i] = rgba[i + 2], bgra[i + 1] = rgba[i + 1], bgra[i + 2] = rgba[i], bgra[i + 3] = rgba[i + 3];
    }
}

// ---- Over -------------------------------------------------------------------------------------

void kaldra_over(benchmark::State& state, int dst_type, const char* name) {
    const Frames& f = frames();
    std::vector<uint8_t> src_bytes = f.source, dst_bytes(static_cast<size_t>(kFrame));
    DGImage src(DG_RGBA8, src_bytes.data(), kW, kH), dst(dst_type, dst_bytes.data(), kW, kH);
    auto reset = [&] {
        if (dst_type == DG_BGRA8) to_bgra(f.background.data(), dst_bytes.data(), kFrame);
        else dst_bytes = f.background;
    };
    // The same work as pixman's OVER: products rounded differently, by at most one.
    reset();
    src.compositeAt(0, 0, dst.bitmap());
    PixmanImage ps(PIXMAN_a8b8g8r8, kW, kH), pd(dst_type == DG_BGRA8 ? PIXMAN_a8r8g8b8 : PIXMAN_a8b8g8r8, kW, kH);
    std::memcpy(ps.bytes(), f.source.data(), kFrame);
    if (dst_type == DG_BGRA8) to_bgra(f.background.data(), pd.bytes(), kFrame);
    else std::memcpy(pd.bytes(), f.background.data(), kFrame);
    pixman_image_composite32(PIXMAN_OP_OVER, ps.image, nullptr, pd.image, 0, 0, 0, 0, 0, 0, kW, kH);
    if (!check(state, difference(dst_bytes.data(), pd.bytes(), kFrame).largest <= 1, "differs from pixman's over"))
        return;
    reset();
    timed(state, &ratios.kaldra[name], 3 * kFrame, [&] { src.compositeAt(0, 0, dst.bitmap()); });
}

// pixman's over of its own format into the same format, where it has its fast
// paths: RGBA into RGBA, and for the engine's RGBA into BGRA the same frames in
// BGRA into BGRA.
void pixman_over(benchmark::State& state, pixman_format_code_t format, const char* name) {
    const Frames& f = frames();
    PixmanImage ps(format, kW, kH), pd(format, kW, kH);
    if (format == PIXMAN_a8r8g8b8) {
        to_bgra(f.source.data(), ps.bytes(), kFrame);
        to_bgra(f.background.data(), pd.bytes(), kFrame);
    } else {
        std::memcpy(ps.bytes(), f.source.data(), kFrame);
        std::memcpy(pd.bytes(), f.background.data(), kFrame);
    }
    timed(state, &ratios.pixman[name], 3 * kFrame, [&] {
        pixman_image_composite32(PIXMAN_OP_OVER, ps.image, nullptr, pd.image, 0, 0, 0, 0, 0, 0, kW, kH);
    });
}

// ---- Solid fill -------------------------------------------------------------------------------

constexpr uint32_t kFillWord = 0xC0806040u;  // premultiplied R 0x40, G 0x60, B 0x80, A 0xC0

void kaldra_fill(benchmark::State& state) {
    std::vector<uint8_t> dst_bytes(static_cast<size_t>(kFrame));
    DGImage solid(DG_SOLID, nullptr, kW, kH), dst(DG_RGBA8, dst_bytes.data(), kW, kH);
    solid.bitmap().set_fill_colour(kFillWord);
    solid.drawAt(0, 0, dst.bitmap());
    PixmanImage pd(PIXMAN_a8b8g8r8, kW, kH);
    pixman_fill(pd.bits.data(), kW, 32, 0, 0, kW, kH, kFillWord);
    if (!check(state, std::memcmp(dst_bytes.data(), pd.bytes(), kFrame) == 0, "differs from pixman_fill")) return;
    timed(state, &ratios.kaldra["solid_fill"], kFrame, [&] { solid.drawAt(0, 0, dst.bitmap()); });
}

void pixman_fill_frame(benchmark::State& state) {
    PixmanImage pd(PIXMAN_a8b8g8r8, kW, kH);
    timed(state, &ratios.pixman["solid_fill"], kFrame,
          [&] { pixman_fill(pd.bits.data(), kW, 32, 0, 0, kW, kH, kFillWord); });
}

// ---- Copy at an offset ------------------------------------------------------------------------

constexpr int kOffsetX = 37, kOffsetY = 23;  // y up for the engine: 23 rows from the bottom
constexpr int64_t kCopied = int64_t(kW - kOffsetX) * (kH - kOffsetY) * 4;

void kaldra_copy(benchmark::State& state) {
    const Frames& f = frames();
    std::vector<uint8_t> src_bytes = f.source, dst_bytes = f.background;
    DGImage src(DG_RGBA8, src_bytes.data(), kW, kH), dst(DG_RGBA8, dst_bytes.data(), kW, kH);
    src.drawAt(kOffsetX, kOffsetY, dst.bitmap());
    // pixman's rows run down: the engine's lower-left placement at y 23 lifts the
    // source's top 23 rows above the frame, and its bottom row lands 23 rows up.
    PixmanImage ps(PIXMAN_a8b8g8r8, kW, kH), pd(PIXMAN_a8b8g8r8, kW, kH);
    std::memcpy(ps.bytes(), f.source.data(), kFrame);
    std::memcpy(pd.bytes(), f.background.data(), kFrame);
    pixman_image_composite32(PIXMAN_OP_SRC, ps.image, nullptr, pd.image, 0, kOffsetY, 0, 0, kOffsetX, 0, kW - kOffsetX,
                             kH - kOffsetY);
    if (!check(state, std::memcmp(dst_bytes.data(), pd.bytes(), kFrame) == 0, "differs from pixman's copy")) return;
    timed(state, &ratios.kaldra["copy_offset"], 2 * kCopied, [&] { src.drawAt(kOffsetX, kOffsetY, dst.bitmap()); });
}

void pixman_copy(benchmark::State& state) {
    const Frames& f = frames();
    PixmanImage ps(PIXMAN_a8b8g8r8, kW, kH), pd(PIXMAN_a8b8g8r8, kW, kH);
    std::memcpy(ps.bytes(), f.source.data(), kFrame);
    timed(state, &ratios.pixman["copy_offset"], 2 * kCopied, [&] {
        pixman_image_composite32(PIXMAN_OP_SRC, ps.image, nullptr, pd.image, 0, kOffsetY, 0, 0, kOffsetX, 0, kW - kOffsetX,
                                 kH - kOffsetY);
    });
}

// ---- Filtered affine draw ---------------------------------------------------------------------

// The map in memory coordinates (x right, rows down): rotate by 17 degrees and
// scale by 0.73 about the frame's centre. forward(u, v) gives the destination
// point of source point (u, v).
void forward(double u, double v, double& x, double& y) {
    const double c = std::cos(kAngle) * kScale, s = std::sin(kAngle) * kScale;
    const double du = u - kW / 2.0, dv = v - kH / 2.0;
    x = kW / 2.0 + c * du - s * dv;
    y = kH / 2.0 + s * du + c * dv;
}

// The engine's corners (y up): the images of the source's lower-left, upper-left
// and upper-right corners.
void corners(double p[6]) {
    double x, y;
    forward(0, kH, x, y), p[0] = x, p[1] = kH - y;
    forward(0, 0, x, y), p[2] = x, p[3] = kH - y;
    forward(kW, 0, x, y), p[4] = x, p[5] = kH - y;
}

// pixman's transform maps destination to source: the inverse of forward.
pixman_transform_t inverse_transform() {
    const double c = std::cos(kAngle) / kScale, s = std::sin(kAngle) / kScale;
    const double m[3][3] = {{c, s, kW / 2.0 - c * kW / 2.0 - s * kH / 2.0},
                            {-s, c, kH / 2.0 + s * kW / 2.0 - c * kH / 2.0},
                            {0, 0, 1}};
    pixman_transform_t t;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t.matrix[i][j] = pixman_double_to_fixed(m[i][j]);
    return t;
}

// pixman's bilinear fetcher is fast for a8r8g8b8 alone; a bilinear copy treats
// the four channels alike, so it runs on the RGBA bytes as they are.
constexpr pixman_format_code_t kAffineFormat = PIXMAN_a8r8g8b8;

void kaldra_affine(benchmark::State& state) {
    const Frames& f = frames();
    std::vector<uint8_t> src_bytes = f.source, dst_bytes(static_cast<size_t>(kFrame), 0);
    DGImage src(DG_RGBA8, src_bytes.data(), kW, kH), dst(DG_RGBA8, dst_bytes.data(), kW, kH);
    dst.bitmap().set_filtered(true);
    double p[6];
    corners(p);
    src.drawAffine(p[0], p[1], p[2], p[3], p[4], p[5], dst.bitmap());
    PixmanImage ps(kAffineFormat, kW, kH), pd(kAffineFormat, kW, kH);
    std::memcpy(ps.bytes(), f.source.data(), kFrame);
    pixman_transform_t t = inverse_transform();
    pixman_image_set_transform(ps.image, &t);
    pixman_image_set_filter(ps.image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_composite32(PIXMAN_OP_SRC, ps.image, nullptr, pd.image, 0, 0, 0, 0, 0, 0, kW, kH);
    // Both sample bilinearly at nearly the same positions (the engine's set-up
    // places the first pixel's centre by half a column and half a row step along
    // their own axes only, which on a rotation moves the samples by about a
    // quarter pixel), with differently quantised weights and edges, and the
    // pattern has sharp steps; so most bytes agree within 2 and the mean is small.
    const Difference d = difference(dst_bytes.data(), pd.bytes(), kFrame);
    if (getenv("KALDRA_BENCH_VERBOSE"))
        std::printf("affine: mean difference %.3f, largest %d, above 2 %.4f\n", d.mean, d.largest, d.above_two);
    if (!check(state, d.mean < 1.5 && d.above_two < 0.1, "differs from pixman's bilinear transform")) return;
    timed(state, &ratios.kaldra["affine_bilinear"], 2 * kFrame,
          [&] { src.drawAffine(p[0], p[1], p[2], p[3], p[4], p[5], dst.bitmap()); });
}

void pixman_affine(benchmark::State& state) {
    const Frames& f = frames();
    PixmanImage ps(kAffineFormat, kW, kH), pd(kAffineFormat, kW, kH);
    std::memcpy(ps.bytes(), f.source.data(), kFrame);
    pixman_transform_t t = inverse_transform();
    pixman_image_set_transform(ps.image, &t);
    pixman_image_set_filter(ps.image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    timed(state, &ratios.pixman["affine_bilinear"], 2 * kFrame, [&] {
        pixman_image_composite32(PIXMAN_OP_SRC, ps.image, nullptr, pd.image, 0, 0, 0, 0, 0, 0, kW, kH);
    });
}

// ---- Reduction by two -------------------------------------------------------------------------

constexpr int64_t kHalfFrame = int64_t(kW / 2) * (kH / 2) * 4;

void kaldra_reduce(benchmark::State& state) {
    const Frames& f = frames();
    std::vector<uint8_t> src_bytes = f.source, dst_bytes(static_cast<size_t>(kHalfFrame));
    DGImage src(DG_RGBA8, src_bytes.data(), kW, kH), dst(DG_RGBA8, dst_bytes.data(), kW / 2, kH / 2);
    if (!check(state, src.reduceBy(1, dst.bitmap(), 0) != 0, "no reduceBy engine for DG_RGBA8")) return;
    // At exactly half scale pixman's bilinear sample is the 2 x 2 mean.
    PixmanImage ps(PIXMAN_a8b8g8r8, kW, kH), pd(PIXMAN_a8b8g8r8, kW / 2, kH / 2);
    std::memcpy(ps.bytes(), f.source.data(), kFrame);
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(2.0), pixman_double_to_fixed(2.0));
    pixman_image_set_transform(ps.image, &t);
    pixman_image_set_filter(ps.image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_composite32(PIXMAN_OP_SRC, ps.image, nullptr, pd.image, 0, 0, 0, 0, 0, 0, kW / 2, kH / 2);
    if (!check(state, difference(dst_bytes.data(), pd.bytes(), kHalfFrame).largest <= 1,
               "differs from pixman's half-scale bilinear"))
        return;
    timed(state, &ratios.kaldra["reduce_x2"], kFrame + kHalfFrame, [&] { src.reduceBy(1, dst.bitmap(), 0); });
}

void pixman_reduce(benchmark::State& state) {
    const Frames& f = frames();
    PixmanImage ps(PIXMAN_a8b8g8r8, kW, kH), pd(PIXMAN_a8b8g8r8, kW / 2, kH / 2);
    std::memcpy(ps.bytes(), f.source.data(), kFrame);
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(2.0), pixman_double_to_fixed(2.0));
    pixman_image_set_transform(ps.image, &t);
    pixman_image_set_filter(ps.image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    timed(state, &ratios.pixman["reduce_x2"], kFrame + kHalfFrame, [&] {
        pixman_image_composite32(PIXMAN_OP_SRC, ps.image, nullptr, pd.image, 0, 0, 0, 0, 0, 0, kW / 2, kH / 2);
    });
}

// ---- The memory limit -------------------------------------------------------------------------

void memcpy_frame(benchmark::State& state) {
    const Frames& f = frames();
    std::vector<uint8_t> dst(static_cast<size_t>(kFrame));
    timed(state, &ratios.memcpy_rate, 2 * kFrame, [&] { std::memcpy(dst.data(), f.source.data(), kFrame); });
}

const bool registered = [] {
    benchmark::RegisterBenchmark("Engine/over_rgba/kaldra", kaldra_over, DG_RGBA8, "over_rgba");
    benchmark::RegisterBenchmark("Engine/over_rgba/pixman", pixman_over, PIXMAN_a8b8g8r8, "over_rgba");
    benchmark::RegisterBenchmark("Engine/over_bgra/kaldra", kaldra_over, DG_BGRA8, "over_bgra");
    benchmark::RegisterBenchmark("Engine/over_bgra/pixman", pixman_over, PIXMAN_a8r8g8b8, "over_bgra");
    benchmark::RegisterBenchmark("Engine/solid_fill/kaldra", kaldra_fill);
    benchmark::RegisterBenchmark("Engine/solid_fill/pixman", pixman_fill_frame);
    benchmark::RegisterBenchmark("Engine/copy_offset/kaldra", kaldra_copy);
    benchmark::RegisterBenchmark("Engine/copy_offset/pixman", pixman_copy);
    benchmark::RegisterBenchmark("Engine/affine_bilinear/kaldra", kaldra_affine);
    benchmark::RegisterBenchmark("Engine/affine_bilinear/pixman", pixman_affine);
    benchmark::RegisterBenchmark("Engine/reduce_x2/kaldra", kaldra_reduce);
    benchmark::RegisterBenchmark("Engine/reduce_x2/pixman", pixman_reduce);
    benchmark::RegisterBenchmark("Engine/memcpy_frame", memcpy_frame);
    return true;
}();

}  // namespace

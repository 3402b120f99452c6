// Drawing images of a 4000 x 3000 drawing (paint regions and anti-aliased
// strokes): encoding the layers, drawAt at 1:1 and drawIn with strip
// reduction at 1:3 and 1:8. Peers, from the same drawing drawn once before
// timing as a premultiplied RGBA picture:
//   PixmanOverPeer: pixman compositing the picture, drawn at the destination
//     size, OVER the destination (the fair peer at 1:1; reduced, only the
//     composite, a floor);
//   ReduceOverPeer: the fair peer of drawIn: the full-size picture reduced to
//     the destination by a plain box average (built -O3), then composited
//     OVER it by pixman; its distance from drawIn's pixels is shown.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "DGImage.h"
#include "DrawingImage.h"
#include "PaletteLookupTable.h"
#include "bench_support.h"
#include "image_source.h"

namespace {
constexpr int kW = 4000, kH = 3000;
constexpr int kRed = 0x101, kBlue = 0x102, kInk = 0x103;

struct BenchDrawing {
    ImageSource source{kW, kH};
    PalTemplate model;
    PalPalette palette{nullptr, &model};
    PalPalette system{nullptr, system_pal_template()};
    PalTemplateTable* models = new PalTemplateTable();
    PaletteLookupTable table{models, true};
    BenchDrawing() {
        models->set(0, system_pal_template());
        models->set(1, &model);
        palette.add_attribute_raw(1, VisualAttribute(QORColour(0.9, 0.2, 0.1)));
        palette.add_attribute_raw(2, VisualAttribute(QORColour(0.2, 0.4, 0.9)));
        palette.add_attribute_raw(3, VisualAttribute(QORColour(0.1, 0.1, 0.2)));
        table.add_palette(&palette, false);
        system.add_attribute_raw(SysTransparent, VisualAttribute(QORColour(0, 0, 0, 0, false)));
        table.add_palette(&system, false);
        // Paint: bands of regions 200 wide; ink: strokes every 40 pixels with
        // 8-pixel literal edges around a 6-pixel core.
        std::vector<std::vector<RegionRun>> paint, ink;
        std::vector<std::vector<std::uint8_t>> grey;
        std::vector<std::pair<int, int>> colours;
        for (int r = 0; r < 20 * 15; ++r) colours.push_back({r, r % 3 == 2 ? SysTransparent : r % 2 ? kBlue : kRed});
        for (int y = 0; y < kH; ++y) {
            std::vector<RegionRun> row;
            for (int x = 0; x < kW; x += 200) row.push_back({200, static_cast<std::uint16_t>((y / 200) * 20 + x / 200)});
            paint.push_back(row);
            ink.push_back({{static_cast<std::uint16_t>(kW), 0}});
            std::vector<std::uint8_t> g(kW, 255);
            for (int x = (y * 3) % 40; x + 22 < kW; x += 40) {
                for (int i = 0; i < 8; ++i) g[x + i] = g[x + 21 - i] = static_cast<std::uint8_t>(235 - 30 * i);
                for (int i = 8; i < 14; ++i) g[x + i] = 0;
            }
            grey.push_back(std::move(g));
        }
        source.set_fill(0, paint, colours);
        source.set_fill(1, ink, {{0, kInk}});
        source.set_grey(0, grey);
    }
    std::unique_ptr<DrawingImage> image() {
        PaletteLookupSet set(&table, false);
        auto im = std::make_unique<DrawingImage>(source, set, nullptr, true, true, false, false);
        im->bind_colour_tables();
        return im;
    }
};

BenchDrawing& drawing() {
    static BenchDrawing* d = new BenchDrawing();
    return *d;
}

void BM_Encode(benchmark::State& state) {
    BenchDrawing& d = drawing();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        auto im = d.image();
        bytes = im->memory_size(-1);
        benchmark::DoNotOptimize(im.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["layer_bytes"] = static_cast<double>(bytes);
}

void BM_Draw(benchmark::State& state) {
    BenchDrawing& d = drawing();
    auto im = d.image();
    const int s = static_cast<int>(state.range(0));
    const int w = kW / s, h = kH / s;
    DGImage target(DG_RGBA8, nullptr, w, h);
    target.bitmap().set_filtered(s > 1);
    for (auto _ : state) {
        if (s == 1) im->drawAt(0, 0, target.bitmap());
        else im->drawIn(0, 0, w, h, target.bitmap());
        benchmark::DoNotOptimize(target.record().data);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}

// The drawing drawn once at the destination size, then composited by pixman.
void BM_PixmanOver(benchmark::State& state) {
    BenchDrawing& d = drawing();
    const int s = static_cast<int>(state.range(0));
    const int w = kW / s, h = kH / s;
    DGImage picture(DG_RGBA8, nullptr, w, h);
    {
        auto im = d.image();
        picture.bitmap().set_filtered(s > 1);
        if (s == 1) im->drawAt(0, 0, picture.bitmap());
        else im->drawIn(0, 0, w, h, picture.bitmap());
    }
    std::vector<std::uint32_t> dst(static_cast<std::size_t>(w) * h, 0xFF808080u);
    pixman_image_t* ps = pixman_image_create_bits(PIXMAN_a8b8g8r8, w, h,
                                                  reinterpret_cast<std::uint32_t*>(picture.record().data), w * 4);
    pixman_image_t* pd = pixman_image_create_bits(PIXMAN_a8b8g8r8, w, h, dst.data(), w * 4);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, w, h);
        benchmark::DoNotOptimize(dst.data());
    }
    pixman_image_unref(ps);
    pixman_image_unref(pd);
    state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}

// The drawing drawn once at full size; each iteration boxes it down to the
// destination and composites the result OVER it.
void BM_ReduceOver(benchmark::State& state) {
    BenchDrawing& d = drawing();
    const int s = static_cast<int>(state.range(0));
    const int w = kW / s, h = kH / s;
    DGImage picture(DG_RGBA8, nullptr, kW, kH);
    DGImage ours(DG_RGBA8, nullptr, w, h);
    {
        auto im = d.image();
        im->drawAt(0, 0, picture.bitmap());
        ours.bitmap().set_filtered(true);
        im->drawIn(0, 0, w, h, ours.bitmap());
    }
    const auto* full = static_cast<const std::uint8_t*>(picture.record().data);
    const std::ptrdiff_t full_stride = picture.record().bytes_per_row;
    std::vector<std::uint32_t> reduced(static_cast<std::size_t>(w) * h);
    auto* small = reinterpret_cast<std::uint8_t*>(reduced.data());
    auto reduce = [&] { box_average_integer(full, full_stride, small, w, h, std::ptrdiff_t(w) * 4, 4, s); };
    reduce();
    // How far drawIn's reduction is from the box average: shown, not enforced.
    {
        const auto* o = static_cast<const std::uint8_t*>(ours.record().data);
        const std::ptrdiff_t o_stride = ours.record().bytes_per_row;
        double sum = 0;
        int largest = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < 4 * w; ++x) {
                const int e = std::abs(int(o[y * o_stride + x]) - int(small[std::ptrdiff_t(y) * w * 4 + x]));
                sum += e;
                largest = std::max(largest, e);
            }
        state.counters["mean_apart"] = sum / (4.0 * w * h);
        state.counters["most_apart"] = largest;
    }
    std::vector<std::uint32_t> dst(static_cast<std::size_t>(w) * h, 0xFF808080u);
    pixman_image_t* ps = pixman_image_create_bits(PIXMAN_a8b8g8r8, w, h, reduced.data(), w * 4);
    pixman_image_t* pd = pixman_image_create_bits(PIXMAN_a8b8g8r8, w, h, dst.data(), w * 4);
    for (auto _ : state) {
        reduce();
        pixman_image_composite32(PIXMAN_OP_OVER, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, w, h);
        benchmark::DoNotOptimize(dst.data());
    }
    pixman_image_unref(ps);
    pixman_image_unref(pd);
    state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}
}  // namespace

BENCHMARK(BM_Encode)->Name("DrawingImage/Encode")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Draw)->Name("DrawingImage/Draw")->Arg(1)->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanOver)->Name("DrawingImage/PixmanOverPeer")->Arg(1)->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReduceOver)->Name("DrawingImage/ReduceOverPeer")->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond);

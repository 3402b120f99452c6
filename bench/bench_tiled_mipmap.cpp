// Drawing a 1920x1080 view of an 8000x6000 RGBA8 image row by row (the line
// lookup, bilinear) at three zooms: from a tiled mipmap over a ".tiled" store
// on disk (128-pixel tiles, uncompressed, read on demand through the tile
// cache), beside the same view from an in-memory PixmapMipmap whose levels are
// all made before timing. The store lives in /dev/shm where there is one.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "PixelRows.h"
#include "PixmapMipmap.h"
#include "bench_support.h"
#include "QORPixmap.h"
#include "TempFolder.h"
#include "TiledPixmapMipmap.h"

namespace {

constexpr int kW = 1920, kH = 1080, kSrcW = 8000, kSrcH = 6000;

const TempFolder& folder() {
    static const TempFolder f(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "");
    return f;
}

PixmapMipmap& memory_mipmap() {
    static PixmapMipmap* m = [] {
        auto* mm = new PixmapMipmap(patterned_source(kSrcW, kSrcH), true);
        for (int k = 0; k < mm->level_count(); ++k) mm->level(k);
        return mm;
    }();
    return *m;
}

TiledPixmapMipmap& tiled_mipmap() {
    static TiledPixmapMipmap* m = [] {
        const std::string plain = folder().file("source.tiff");
        const std::string store = folder().file("view.tiled");
        memory_mipmap().level(0)->write_file(plain.c_str(), 0, 0, 0);
        {
            TiledPixmapMipmap from_file(QORString(plain.c_str()), nullptr, nullptr, 0, false, false);
            from_file.save(QORString(store.c_str()), 0, 0.0f, nullptr);
        }
        ::unlink(plain.c_str());
        return new TiledPixmapMipmap(QORString(store.c_str()), nullptr, nullptr, 0, false, false);
    }();
    return *m;
}

// Every row of a view centred on the image at zoom (destination pixels per
// source pixel).
template <class Mipmap>
void draw_view(benchmark::State& state, Mipmap& m) {
    const double zoom = static_cast<double>(state.range(0)) / 100.0;
    RGBAPixelRow8 row(kW);
    const double su = 1.0 / zoom / kSrcW, sv = 1.0 / zoom / kSrcH;
    const double u0 = 0.5 - su * kW / 2.0;
    for (auto _ : state) {
        for (int y = 0; y < kH; ++y) {
            const double v = 0.5 + sv * (kH / 2.0 - y - 0.5);
            if (!m.render_line(&row, Vector2(u0, v), Vector2(su, 0.0), 1)) {
                state.SkipWithError("line not drawn");
                return;
            }
            benchmark::DoNotOptimize(row.pixel(0));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}

void BM_TiledMipmapView(benchmark::State& state) {
    TiledPixmapMipmap& m = tiled_mipmap();
    if (!m.is_valid()) {
        state.SkipWithError("no tiled store");
        return;
    }
    draw_view(state, m);
}
BENCHMARK(BM_TiledMipmapView)->Arg(100)->Arg(50)->Arg(25)->Unit(benchmark::kMillisecond);

void BM_MemoryMipmapView(benchmark::State& state) { draw_view(state, memory_mipmap()); }
BENCHMARK(BM_MemoryMipmapView)->Arg(100)->Arg(50)->Arg(25)->Unit(benchmark::kMillisecond);

}  // namespace

// Drawing a source through its mipmap into a 1920x1080 RGBA8 result, as a
// scene source does once per frame (CDataImage::render_mipmap: level choice,
// smooth affine composite), at three zooms of a 4000x3000 image turned by 10
// degrees, and between two levels with trilinear blending. Beside it the same drawing of level 0 with pixman's bilinear affine
// transform and over, which reads the whole image whatever the zoom.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "CDataImage.h"
#include "PixmapMipmap.h"
#include "bench_support.h"
#include "QORPixmap.h"
#include "Settings.h"

namespace {

constexpr int kW = 1920, kH = 1080, kSrcW = 4000, kSrcH = 3000;

PixmapMipmap& shared_mipmap() {
    static PixmapMipmap* m = [] {
        auto* mm = new PixmapMipmap(patterned_source(kSrcW, kSrcH), true);
        for (int k = 0; k < mm->level_count(); ++k) mm->level(k);  // levels made before timing
        return mm;
    }();
    return *m;
}

// The image's corners (top-left, top-right, bottom-right, bottom-left) in
// raster pixels, y up: scaled by zoom and turned about the view's centre.
void corners_for(double zoom, Vector2 c[4]) {
    const double a = 10.0 * 3.141592653589793 / 180.0, cs = std::cos(a), sn = std::sin(a);
    const double hw = kSrcW * zoom / 2, hh = kSrcH * zoom / 2;
    const Vector2 local[4] = {Vector2(-hw, hh), Vector2(hw, hh), Vector2(hw, -hh), Vector2(-hw, -hh)};
    for (int i = 0; i < 4; ++i)
        c[i] = Vector2(kW / 2.0 + cs * local[i].x - sn * local[i].y, kH / 2.0 + sn * local[i].x + cs * local[i].y);
}

void render(benchmark::State& state, const char* trilinear_setting) {
    const double zoom = static_cast<double>(state.range(0)) / 100.0;
    PixmapMipmap& m = shared_mipmap();
    ScopedDefault trilinear("*.UseTrilinearInterpolation", trilinear_setting);
    Vector2 c[4];
    corners_for(zoom, c);
    CDataImage d;
    d.set_transform(1, false, false, 0, Matrix44(), BoundIntRect(IntRect(IntVector2(0, 0), kW, kH)));
    QORPixmap* target = d.target_for_region(QORPixmap::RGBA8);
    for (auto _ : state) {
        std::memset(target->data(), 0, target->data_size());
        d.render_mipmap(m, c, target);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}
void BM_RenderMipmap(benchmark::State& state) { render(state, "0"); }
BENCHMARK(BM_RenderMipmap)->Arg(100)->Arg(50)->Arg(20)->Unit(benchmark::kMillisecond);

// Between two levels (blended): a quad filling the frame, and a small one.
void BM_RenderMipmapTrilinear(benchmark::State& state) { render(state, "1"); }
BENCHMARK(BM_RenderMipmapTrilinear)->Arg(60)->Arg(14)->Unit(benchmark::kMillisecond);

void BM_RenderMipmapPixmanLevel0(benchmark::State& state) {
    const double zoom = static_cast<double>(state.range(0)) / 100.0;
    QORPixmap* src = shared_mipmap().level(0);
    std::unique_ptr<uint32_t[]> dst(new uint32_t[size_t(kW) * kH]);
    pixman_image_t* ps =
        pixman_image_create_bits(PIXMAN_a8b8g8r8, kSrcW, kSrcH, reinterpret_cast<uint32_t*>(src->data()), kSrcW * 4);
    pixman_image_t* pd = pixman_image_create_bits(PIXMAN_a8b8g8r8, kW, kH, dst.get(), kW * 4);
    // Destination (rows down) to source pixels: the inverse of the turn and zoom.
    const double a = 10.0 * 3.141592653589793 / 180.0, cs = std::cos(a), sn = std::sin(a);
    pixman_f_transform_t f;
    pixman_f_transform_init_identity(&f);
    pixman_f_transform_translate(&f, nullptr, -kW / 2.0, -kH / 2.0);
    pixman_f_transform_rotate(&f, nullptr, cs, sn);
    pixman_f_transform_scale(&f, nullptr, 1.0 / zoom, 1.0 / zoom);
    pixman_f_transform_translate(&f, nullptr, kSrcW / 2.0, kSrcH / 2.0);
    pixman_transform_t t;
    pixman_transform_from_pixman_f_transform(&t, &f);
    pixman_image_set_transform(ps, &t);
    pixman_image_set_filter(ps, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state) {
        std::memset(dst.get(), 0, size_t(kW) * kH * 4);
        pixman_image_composite32(PIXMAN_OP_OVER, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, kW, kH);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(ps);
    pixman_image_unref(pd);
    state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}
BENCHMARK(BM_RenderMipmapPixmanLevel0)->Arg(100)->Arg(50)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace

// Canvas image placement: a 2048 x 1556 pixmap (8 and 16 bits a sample)
// placed into a 1600 x 1000 surface at zoom 0.5, 1 and 4 through the painter
// base's placement and the pixel engine (at 1 composited as it is, otherwise
// resampled straight into the surface, the painter offering it as its
// composite target), beside QPainter::drawImage without smoothing between
// premultiplied ARGB32 images, Qt's fastest raster path. And the redraw
// queue: 10,000 damages over 100 canvases, then one flush.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>
#include <vector>

#include "CanvasRedrawQueue.h"
#include "GraphicCanvas.h"
#include "GraphicCanvasPainter.h"
#include "PixmapDGImage.h"
#include "QORPixmap.h"
#include "QORString.h"

namespace {

constexpr int kSourceW = 2048, kSourceH = 1556, kSurfaceW = 1600, kSurfaceH = 1000;

// Composites every image it is given into its surface; draws nothing else.
class SurfacePainter : public GraphicCanvasPainter {
public:
    SurfacePainter(GraphicCanvas* c, QORPixmap* surface) : GraphicCanvasPainter(c), into_(surface) {}
    void draw_image(double x, double y, QORPixmap& image, int) override {
        PixmapDGImage source(&image);
        source.compositeAt(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)), into_.bitmap());
    }
    void device_fill_rectangle(double, double, double, double) override {}
    void set_colour(double, double, double) override {}
    void device_move_to(double, double) override {}
    void device_line_to(double, double) override {}
    void device_curve_to(double, double, double, double, double, double) override {}
    void string_show(double, double, const QORString&) override {}
    void arc_to(double, double, double, double, double) override {}
    void arc(double, double, double, double, double) override {}
    void close_path() override {}
    void fill_path() override {}
    void fill_path_even_odd() override {}
    void stroke_path() override {}
    void flush() override {}
    void set_line_width(float) override {}
    void inq_line_width(float& w) override { w = 1; }
    void set_clip_rect(int, int, int, int) override {}
    void clear_clip_rect() override {}
    void begin_blend(double) override {}
    void end_blend() override {}

protected:
    // Every image is laid over the surface, as a window painter lays it.
    DGBitmap* composite_target(const QORPixmap&, int) override { return &into_.bitmap(); }

private:
    PixmapDGImage into_;
};

class BenchCanvas : public GraphicCanvas {
public:
    BenchCanvas(double w, double h, QORPixmap* surface) : device_(Vector2(0, 0), Vector2(w, h)) {
        if (surface) set_painter(new SurfacePainter(this, surface));
    }
    int draws = 0;
    void draw_rect(const QORRectangle&) override { ++draws; }
    QORRectangle inq_device_rect() const override { return device_; }
    QORWindow* inq_window() const override { return nullptr; }
    bool is_ready() const override { return true; }
    void show_rect(const QORRectangle&) override {}
    void set_use_overlay(bool) override {}
    QORRectangle inq_device_size_rect() const override { return device_; }
    void set_device_rect(const QORRectangle& r) override { device_ = r; }

private:
    QORRectangle device_;
};

// Opaque, premultiplied pattern, at 8 or 16 bits a sample.
std::unique_ptr<QORPixmap> source_pixmap(bool wide) {
    auto p = std::make_unique<QORPixmap>(kSourceW, kSourceH, wide ? QORPixmap::RGBA16 : QORPixmap::RGBA8);
    for (int y = 0; y < kSourceH; ++y)
        for (int x = 0; x < kSourceW; ++x) {
            const unsigned v[4] = {unsigned(x ^ y) & 0xFF, unsigned(x * 3) & 0xFF, unsigned(y * 5) & 0xFF, 0xFF};
            for (int s = 0; s < 4; ++s) {
                if (wide)
                    reinterpret_cast<uint16_t*>(p->row(y))[x * 4 + s] = static_cast<uint16_t>(v[s] * 257);
                else
                    p->row(y)[x * 4 + s] = static_cast<unsigned char>(v[s]);
            }
        }
    return p;
}

// The target of each zoom, centred on the surface.
QRectF target_for(double zoom) {
    const double w = kSourceW * zoom, h = kSourceH * zoom;
    return QRectF((kSurfaceW - w) / 2, (kSurfaceH - h) / 2, w, h);
}

double zoom_of(const benchmark::State& state) { return state.range(0) / 2.0; }

void place_through_painter(benchmark::State& state, bool wide) {
    auto src = source_pixmap(wide);
    QORPixmap surface(kSurfaceW, kSurfaceH, QORPixmap::RGBA8);
    BenchCanvas canvas(kSurfaceW, kSurfaceH, &surface);
    const QRectF t = target_for(zoom_of(state));
    for (auto _ : state) {
        canvas.inq_painter()->draw_image_in_rect(*src, QORRectangle(Vector2(t.x(), t.y()), t.width(), t.height()), 0);
        benchmark::DoNotOptimize(surface.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSurfaceW * kSurfaceH);
}

void BM_CanvasPlace_Painter_RGBA8(benchmark::State& state) { place_through_painter(state, false); }
void BM_CanvasPlace_Painter_RGBA16(benchmark::State& state) { place_through_painter(state, true); }

// The same pattern as source_pixmap, 8 bits a sample or 16 (RGBA64, the
// 16-bit counterpart the peer converts down to the 8-bit surface).
void place_through_qpainter(benchmark::State& state, bool wide) {
    QImage src(kSourceW, kSourceH, wide ? QImage::Format_RGBA64_Premultiplied : QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < kSourceH; ++y) {
        for (int x = 0; x < kSourceW; ++x) {
            const int r = (x ^ y) & 0xFF, g = (x * 3) & 0xFF, b = (y * 5) & 0xFF;
            if (wide)
                reinterpret_cast<QRgba64*>(src.scanLine(y))[x] = qRgba64(r * 257, g * 257, b * 257, 0xFFFF);
            else
                reinterpret_cast<QRgb*>(src.scanLine(y))[x] = qRgba(r, g, b, 0xFF);
        }
    }
    QImage surface(kSurfaceW, kSurfaceH, QImage::Format_ARGB32_Premultiplied);
    surface.fill(0);
    const QRectF t = target_for(zoom_of(state));
    for (auto _ : state) {
        QPainter p(&surface);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(t, src);
        p.end();
        benchmark::DoNotOptimize(surface.bits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSurfaceW * kSurfaceH);
}

void BM_CanvasPlace_QPainterPeer(benchmark::State& state) { place_through_qpainter(state, false); }
void BM_CanvasPlace_QPainterPeer_RGBA64(benchmark::State& state) { place_through_qpainter(state, true); }

// Zoom in halves: 1 is 0.5, 2 is 1, 8 is 4.
BENCHMARK(BM_CanvasPlace_Painter_RGBA8)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanvasPlace_Painter_RGBA16)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanvasPlace_QPainterPeer)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanvasPlace_QPainterPeer_RGBA64)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_CanvasRedrawQueue_10000DamagesOver100Canvases(benchmark::State& state) {
    std::vector<std::unique_ptr<BenchCanvas>> canvases;
    for (int i = 0; i < 100; ++i) canvases.push_back(std::make_unique<BenchCanvas>(400, 300, nullptr));
    CanvasRedrawQueue& q = CanvasRedrawQueue::instance();
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            const double x = (i * 7) % 400, y = (i * 13) % 300;
            canvases[static_cast<std::size_t>(i % 100)]->damage_rect(QORRectangle(Vector2(x, y), Vector2(x + 5, y + 5)));
        }
        q.flush();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(BM_CanvasRedrawQueue_10000DamagesOver100Canvases)->Unit(benchmark::kMicrosecond);

}  // namespace

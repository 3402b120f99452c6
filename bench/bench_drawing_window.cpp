// The drawing window's image work on the user-interface thread:
//   Redraw: a 2048 x 1556 RGBA8 frame drawn into a 1920 x 1080 canvas through
//     the raster painter at zoom 0.5, 1 and 4 and rotated 30 degrees, beside
//     QPainter::drawImage of the same image under the same QTransform.
//   Alpha, Value, SixteenTo8, Tile: the post-processing passes of a collected
//     1920 x 1080 render (bytes read and written), beside memcpy.
//   LightBox: 12 frames of 1920 x 1080 composited at half alpha over the
//     accumulated image, beside pixman's OVER of the same frames.
#include <QImage>
#include <QPainter>
#include <QTransform>
#include <cmath>
#include <cstring>
#include <memory>
#include <pixman.h>
#include <vector>

#include "CanvasScreen.h"
#include "GraphicCanvasGDIDelegate_WIN32.h"
#include "GraphicCanvasGDIPainter_WIN32.h"
#include "PixOpApplyAlphaFactor.h"
#include "PixOpConvertType.h"
#include "PixOpImageOps.h"
#include "QORPixmap.h"
#include "TestCanvas.h"
#include "ViewChannelOps.h"
#include "bench_support.h"

namespace {

constexpr int kImageW = 2048, kImageH = 1556;  // the drawing window's frame
constexpr int kCanvasW = 1920, kCanvasH = 1080;

struct BlankScreen : CanvasScreen {
    void present(const QImage&, const QRect&) override {}
};

// The image's corners on the device (top-left, top-right, bottom-right,
// bottom-left) for the zoom and rotation about the canvas centre, and the
// matrix QPainter draws it with.
void redraw_corners(double zoom, double degrees, Vector2 out[4], QTransform& t) {
    t.reset();
    t.translate(kCanvasW / 2.0, kCanvasH / 2.0);
    t.rotate(degrees);
    t.scale(zoom, zoom);
    t.translate(-kImageW / 2.0, -kImageH / 2.0);
    const QPointF c[4] = {t.map(QPointF(0, 0)), t.map(QPointF(kImageW, 0)), t.map(QPointF(kImageW, kImageH)),
                          t.map(QPointF(0, kImageH))};
    // The raster painter's device y runs up.
    for (int i = 0; i < 4; ++i) out[i] = Vector2(c[i].x(), kCanvasH - c[i].y());
}

double redraw_zoom(const benchmark::State& state) { return state.range(0) / 100.0; }

void BM_Redraw(benchmark::State& state) {
    ensure_bench_app();
    TestCanvas canvas(kCanvasW, kCanvasH);
    BlankScreen screen;
    GraphicCanvasGDIDelegate_WIN32 delegate(&canvas, &screen);
    if (!delegate.is_ready()) {
        state.SkipWithError("no surfaces");
        return;
    }
    auto& painter = *static_cast<GraphicCanvasGDIPainter_WIN32*>(delegate.inq_painter(false));
    std::unique_ptr<QORPixmap> image(patterned_source(kImageW, kImageH));
    Vector2 q[4];
    QTransform t;
    redraw_corners(redraw_zoom(state), static_cast<double>(state.range(1)), q, t);
    for (auto _ : state) {
        painter.draw_image_transformed(*image, q, 0);
        delegate.release_dc();
        benchmark::DoNotOptimize(delegate.back().constBits());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_RedrawQPainterPeer(benchmark::State& state) {
    ensure_bench_app();
    std::unique_ptr<QORPixmap> image(patterned_source(kImageW, kImageH));
    const QImage source(image->data(), kImageW, kImageH, static_cast<qsizetype>(image->bytes_per_row()),
                        QImage::Format_RGBA8888_Premultiplied);
    QImage target(kCanvasW, kCanvasH, QImage::Format_RGB32);
    target.fill(Qt::white);
    Vector2 q[4];
    QTransform t;
    redraw_corners(redraw_zoom(state), static_cast<double>(state.range(1)), q, t);
    for (auto _ : state) {
        QPainter p(&target);
        // Nearest samples, as the raster painter takes them for a view's image.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.setTransform(t);
        p.drawImage(0, 0, source);
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void redraw_args(benchmark::internal::Benchmark* b) {
    // Wall time: QPainter spreads large transformed draws over its thread pool.
    b->Args({50, 0})->Args({100, 0})->Args({400, 0})->Args({100, 30})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Redraw)->Name("DrawingWindow/Redraw")->Apply(redraw_args);
BENCHMARK(BM_RedrawQPainterPeer)->Name("DrawingWindow/RedrawQPainterPeer")->Apply(redraw_args);

constexpr size_t kFrameBytes = size_t(kCanvasW) * kCanvasH * 4;

// The Alpha (or Value) display of a whole-canvas render: the one-sample view,
// the canvas-sized clear, the paste and the conversion to 4 x 8 bits.
template <class Op>
void BM_ChannelView(benchmark::State& state) {
    std::unique_ptr<QORPixmap> frame(patterned_source(kCanvasW, kCanvasH));
    for (auto _ : state) {
        std::unique_ptr<QORPixmap> grey(Op().apply(frame.get()));
        QORPixmap canvas_sized(kCanvasW, kCanvasH, QORPixmap::GREY8);
        std::memset(canvas_sized.data(), 0, canvas_sized.data_size());
        PixOpImageOps::paste(&canvas_sized, grey.get(), IntVector2(0, 0));
        std::unique_ptr<QORPixmap> shown(PixOpConvertType(4, 8, false, true).apply(&canvas_sized));
        benchmark::DoNotOptimize(shown->data());
    }
    // Read 4, write 1; clear 1; paste 1 + 1; convert 1 + 4 bytes a pixel.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCanvasW) * kCanvasH * 13);
}
BENCHMARK(BM_ChannelView<AlphaViewOp>)->Name("DrawingWindow/Alpha")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChannelView<ValueViewOp>)->Name("DrawingWindow/Value")->Unit(benchmark::kMillisecond);

void BM_SixteenTo8(benchmark::State& state) {
    QORPixmap frame(kCanvasW, kCanvasH, QORPixmap::RGBA16);
    std::memset(frame.data(), 0x7f, frame.data_size());
    for (auto _ : state) {
        std::unique_ptr<QORPixmap> shown(PixOpConvertType(4, 8, false, true).apply(&frame));
        benchmark::DoNotOptimize(shown->data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes) * 3);
}
BENCHMARK(BM_SixteenTo8)->Name("DrawingWindow/SixteenTo8")->Unit(benchmark::kMillisecond);

// Sixteen tiles, 4 to a row, each a quarter of the canvas across, composited into it.
void BM_Tiles(benchmark::State& state) {
    const int n = 4, tw = kCanvasW / n, th = kCanvasH / n;
    std::unique_ptr<QORPixmap> tile(patterned_source(tw, th));
    QORPixmap canvas_sized(kCanvasW, kCanvasH, QORPixmap::RGBA8);
    for (auto _ : state) {
        std::memset(canvas_sized.data(), 0, canvas_sized.data_size());
        for (int i = 0; i < n * n; ++i) PixOpImageOps::composite(&canvas_sized, tile.get(), IntVector2(tw * (i % n), th * (i / n)));
        benchmark::DoNotOptimize(canvas_sized.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes) * 4);
}
BENCHMARK(BM_Tiles)->Name("DrawingWindow/Tiles")->Unit(benchmark::kMillisecond);

void BM_PassMemcpyPeer(benchmark::State& state) { memcpy_peer(state, kFrameBytes); }
BENCHMARK(BM_PassMemcpyPeer)->Name("DrawingWindow/MemcpyPeer")->Unit(benchmark::kMillisecond);

constexpr int kLightBoxFrames = 12;

// Half-alpha frames of the light box composited over the accumulated image.
void BM_LightBox(benchmark::State& state) {
    std::unique_ptr<QORPixmap> frame(patterned_source(kCanvasW, kCanvasH));
    PixOpApplyAlphaFactor(0.5).apply_in_place(frame.get());
    QORPixmap accumulated(kCanvasW, kCanvasH, QORPixmap::RGBA8);
    for (auto _ : state) {
        std::memset(accumulated.data(), 0, accumulated.data_size());
        for (int i = 0; i < kLightBoxFrames; ++i) PixOpImageOps::composite(&accumulated, frame.get(), IntVector2(0, 0));
        benchmark::DoNotOptimize(accumulated.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLightBoxFrames);
}
BENCHMARK(BM_LightBox)->Name("DrawingWindow/LightBox")->Unit(benchmark::kMillisecond);

void BM_LightBoxPixmanPeer(benchmark::State& state) {
    std::unique_ptr<QORPixmap> frame(patterned_source(kCanvasW, kCanvasH));
    PixOpApplyAlphaFactor(0.5).apply_in_place(frame.get());
    std::vector<uint32_t> dst(size_t(kCanvasW) * kCanvasH);
    pixman_image_t* ps = pixman_image_create_bits(PIXMAN_a8b8g8r8, kCanvasW, kCanvasH,
                                                  reinterpret_cast<uint32_t*>(frame->data()), kCanvasW * 4);
    pixman_image_t* pd = pixman_image_create_bits(PIXMAN_a8b8g8r8, kCanvasW, kCanvasH, dst.data(), kCanvasW * 4);
    for (auto _ : state) {
        std::memset(dst.data(), 0, dst.size() * 4);
        for (int i = 0; i < kLightBoxFrames; ++i)
            pixman_image_composite32(PIXMAN_OP_OVER, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, kCanvasW, kCanvasH);
        benchmark::DoNotOptimize(dst.data());
    }
    pixman_image_unref(ps);
    pixman_image_unref(pd);
    state.SetItemsProcessed(int64_t(state.iterations()) * kLightBoxFrames);
}
BENCHMARK(BM_LightBoxPixmanPeer)->Name("DrawingWindow/LightBoxPixmanPeer")->Unit(benchmark::kMillisecond);

}  // namespace

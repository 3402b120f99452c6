// The drawing window's field chart: "5000 Center" at 999 fields (9,991 lines
// each way) drawn through the raster painter into a 1920 x 1080 canvas, with
// the whole chart in view (zoom 1920 / 59940) and at zoom 0.5, beside one
// QPainterPath of the same lines stroked once by QPainter on the same image.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <memory>

#include "CanvasScreen.h"
#include "DWCanvas.h"
#include "DWFieldChartGlyph.h"
#include "GlyphPainter.h"
#include "GraphicCanvasGDIDelegate_WIN32.h"
#include "bench_support.h"

namespace {

// Times drawing a very dense line grid two ways, so that the chart glyph's cost can be read
// against a plain QPainter stroke. A range argument becomes a zoom shared by both runs. One run
// sends the glyph through a centring painter to the canvas delegate's back image; the other
// computes the same grid in device pixels and strokes it as a single path. Setup stays outside the
// timed loops, and each iteration counts as one item.
constexpr int kCanvasW = 1920, kCanvasH = 1080;
constexpr int kFields = 999;
constexpr double kAspect = 4.0 / 3.0;

// Presenting does nothing, so no display cost enters the timing.
struct BlankScreen : CanvasScreen {
    void present(const QImage&, const QRect&) override {}
};

// Argument 0 fits the chart's width to the canvas; other values are percentages, so 50 gives 0.5.
double chart_zoom(const benchmark::State& state) {
    return state.range(0) == 0 ? kCanvasW / field_chart_width(1, kFields) : state.range(0) / 100.0;
}

// The chart's centre at the canvas's centre, scaled by the zoom.
class CentredPainter : public GlyphPainter {
public:
    CentredPainter(GlyphGraphicCanvas* canvas, double zoom) : GlyphPainter(canvas) {
        Matrix44 m;
        m.elem(0, 0) = m.elem(1, 1) = zoom;
        // Column 3 holds the translation: chart point (0, 0) lands on (960, 540), and at zoom 0.5
        // point (100, 0) lands on (1010, 540).
        m.elem(0, 3) = kCanvasW / 2.0;
        m.elem(1, 3) = kCanvasH / 2.0;
        set_matrix(m);
        set_area(QORRectangle(Vector2(0, 0), Vector2(kCanvasW, kCanvasH)));
    }
};

void BM_FieldChart5000(benchmark::State& state) {
    ensure_bench_app();
    DWWindowCanvas canvas;
    canvas.set_canvas_size(Vector2(kCanvasW, kCanvasH));
    BlankScreen screen;
    auto* delegate = new GraphicCanvasGDIDelegate_WIN32(&canvas, &screen);
    canvas.set_delegate(delegate);
    if (!delegate->is_ready()) {
        state.SkipWithError("no surfaces");
        return;
    }
    DWFieldChartGlyph chart;
    chart.set_settings(DWFieldChartGlyph::k5000Centre, kFields, kAspect);
    chart.set_path(nullptr);
    CentredPainter painter(&canvas, chart_zoom(state));
    for (auto _ : state) {
        chart.draw(&painter);
        delegate->release_dc();
        benchmark::DoNotOptimize(delegate->back().constBits());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_FieldChart5000QPainterPeer(benchmark::State& state) {
    ensure_bench_app();
    const double zoom = chart_zoom(state);
    const double w = field_chart_width(1, kFields) / 2 * zoom, h = field_chart_height(1, kFields, kAspect) / 2 * zoom;
    const int across = 10 * kFields;
    // Lines are 6 chart units apart, as across: 59940 / 9990 = 6. Adding 0.5 rounds to the nearest
    // count instead of truncating.
    const int up = static_cast<int>(field_chart_height(1, kFields, kAspect) / 6.0 + 0.5);
    const double cx = kCanvasW / 2.0, cy = kCanvasH / 2.0;
    QImage target(kCanvasW, kCanvasH, QImage::Format_RGB32);
    target.fill(Qt::white);
    for (auto _ : state) {
        // Built inside the loop, so path construction is timed along with the stroke.
        QPainterPath path;
        // The inclusive bound draws both edges: 9990 intervals need 9991 lines. With the whole
        // chart in view they are about 0.19 pixels apart, so roughly five share each pixel column.
        for (int i = 0; i <= across; ++i) {
            const int x = int(cx - w + i * 2 * w / across);
            path.moveTo(x, int(cy - h));
            path.lineTo(x, int(cy + h));
        }
        for (int i = 0; i <= up; ++i) {
            const int y = int(cy - h + i * 2 * h / up);
            path.moveTo(int(cx - w), y);
            path.lineTo(int(cx + w), y);
        }
        QPainter p(&target);
        // Width 0 is Qt's cosmetic pen, one pixel wide at either zoom.
        p.setPen(QPen(QColor(85, 85, 85), 0));
        p.drawPath(path);
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void chart_args(benchmark::internal::Benchmark* b) { b->Arg(0)->Arg(50)->Unit(benchmark::kMicrosecond); }

}  // namespace

BENCHMARK(BM_FieldChart5000)->Name("FieldChart/5000Center999")->Apply(chart_args);
BENCHMARK(BM_FieldChart5000QPainterPeer)->Name("FieldChart/5000Center999QPainterPeer")->Apply(chart_args);

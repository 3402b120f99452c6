// A redraw of the parameter graph during a drag: a track of 2,000 frames with
// 500 interpolating keys, Marks, Lines and Points on, drawn through the
// canvas 1200 x 700, beside QPainter drawing the same curve, handles, sample
// lines and markers on an RGB32 image of the same size in its fastest form
// (the curve one drawPath, straight lines one drawLines per kind, markers one
// drawRects per kind,
// the paths made from the curve at each redraw as the drag changes it).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <memory>
#include <vector>

#include "CanvasHostWidget.h"
#include "Fairing.h"
#include "FairingCP.h"
#include "NumericCellData.h"
#include "NumericKeyCell.h"
#include "NumericSubColumn.h"
#include "ParameterGraphCanvas.h"
#include "bench_support.h"

namespace {

constexpr int kFrames = 2000, kKeys = 500, kW = 1200, kH = 700;

class SizedTrack : public NumericSubColumn {
public:
    SizedTrack() : NumericSubColumn(1) {}
    int frame_count() const override { return kFrames; }
};

// The application comes before the widgets.
struct BenchApp {
    BenchApp() { ensure_bench_app(); }
};

struct GraphBench : BenchApp {
    GraphBench() {
        for (int k = 0; k < kKeys; ++k) {
            auto* key = static_cast<NumericKeyCell*>(track.new_key());
            key->set_data(key->make_data());
            track.insert_key_cell(key, 1 + k * (kFrames / kKeys));
            key->set_interpolation_mode(kKeyInterpolate);
            static_cast<BaseNumericCellData*>(key->data())->set_component(0, 100.0 * std::sin(0.05 * k) + k);
        }
        host.resize(kW, kH);
        canvas.attach_to_window(&host);
        host.show();
        QApplication::processEvents();
        canvas.attach(nullptr);
        canvas.watch(&track);
        canvas.set_curve(track.make_timing_graph());
        for (int o : {ParameterGraphCanvas::kMarks, ParameterGraphCanvas::kLines, ParameterGraphCanvas::kPoints})
            canvas.set_option(o, true);
        canvas.lay_out();
        // Grab the middle key's point: labels are left out while it is dragged.
        const Fairing& c = *canvas.current_curve();
        canvas.mouse_down(canvas.curve_to_canvas(c.point(c.count() / 2)->point));
    }
    ~GraphBench() {
        canvas.mouse_up(Vector2());
        canvas.watch(nullptr);
    }
    SizedTrack track;
    CanvasHostWidget host;
    ParameterGraphCanvas canvas;
};

// The pixel rows of a small disc, as the canvas fills them.
void add_disc(std::vector<QRect>& out, const Vector2& c, double radius) {
    const int r = int(std::floor(radius)), x = int(std::floor(c.x)), y = int(std::floor(c.y));
    out.push_back(QRect(x - r + 1, y - r, 2 * r - 1, 2 * r + 1));
    if (r >= 2) out.push_back(QRect(x - r, y - r + 1, 2 * r + 1, 2 * r - 1));
}

// The same picture with QPainter, every position taken from the canvas's
// mapping so that both draw the same things.
struct PeerScene {
    explicit PeerScene(ParameterGraphCanvas& canvas) {
        const Fairing& c = *canvas.current_curve();
        for (int i = 0; i + 1 < c.count(); ++i) {
            const FairingCP* a = c.point(i);
            const FairingCP* b = c.point(i + 1);
            const Vector2 pa = canvas.curve_to_canvas(a->point), ha = canvas.curve_to_canvas(a->out_handle);
            const Vector2 hb = canvas.curve_to_canvas(b->in_handle), pb = canvas.curve_to_canvas(b->point);
            handles.push_back(QLineF(pa.x, pa.y, ha.x, ha.y));
            handles.push_back(QLineF(pb.x, pb.y, hb.x, hb.y));
            add_disc(handle_discs, ha, 2.5);
            add_disc(handle_discs, hb, 2.5);
            curve.moveTo(pa.x, pa.y);
            curve.cubicTo(ha.x, ha.y, hb.x, hb.y, pb.x, pb.y);
        }
        for (int i = 0; i < c.count(); ++i) {
            const Vector2 p = canvas.curve_to_canvas(c.point(i)->point);
            points.push_back(QRectF(p.x - 2.5, p.y - 2.5, 5, 5));
        }
        const QORRectangle plot = canvas.plot_rect();
        const double span = kFrames - 1;
        for (int f : canvas.sample_frames()) {
            const double x = (f - 1) / span;
            const Vector2 at = canvas.curve_to_canvas(Vector2(x, c.inq_y(x)));
            lines.push_back(QLineF(at.x, plot.min_y(), at.x, at.y));
            add_disc(sample_discs, at, 1.5);
            ticks.push_back(QRectF(at.x, plot.min_y() - 16, 1, 16));
            ticks.push_back(QRectF(plot.min_x() - 16, at.y, 16, 1));
        }
        axis = QRectF(plot.min_x(), 0, plot.width(), plot.min_y());
        value_axis = QRectF(0, plot.min_y(), plot.min_x() - 2, plot.height());
    }
    void draw(QImage& image) const {
        QPainter p(&image);
        p.setTransform(QTransform(1, 0, 0, -1, 0, kH));
        p.fillRect(QRect(0, 0, kW, kH), Qt::white);
        p.setBrush(Qt::NoBrush);
        p.setPen(QColor(128, 128, 128));
        p.drawLines(handles.data(), int(handles.size()));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(128, 128, 128));
        p.drawRects(handle_discs.data(), int(handle_discs.size()));
        p.setBrush(Qt::NoBrush);
        p.setPen(Qt::black);
        p.drawPath(curve);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(102, 102, 102));
        p.drawRects(points.data(), int(points.size()));
        p.fillRect(axis, QColor(217, 217, 217));
        p.fillRect(value_axis, QColor(204, 204, 204));
        p.setBrush(Qt::black);
        p.drawRects(ticks.data(), int(ticks.size()));
        p.setBrush(Qt::NoBrush);
        p.setPen(Qt::black);
        p.drawLines(lines.data(), int(lines.size()));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRects(sample_discs.data(), int(sample_discs.size()));
    }
    QPainterPath curve;
    std::vector<QLineF> handles, lines;
    std::vector<QRect> handle_discs, sample_discs;
    std::vector<QRectF> points, ticks;
    QRectF axis, value_axis;
};

void BM_ParameterGraph_DragRedraw(benchmark::State& state) {
    GraphBench b;
    if (!b.canvas.is_ready()) {
        state.SkipWithError("no surface");
        return;
    }
    const QORRectangle all = b.canvas.inq_world_rect();
    for (auto _ : state) {
        b.canvas.draw_rect(all);
        benchmark::ClobberMemory();
    }
    state.counters["points"] = b.canvas.current_curve()->count();
    state.counters["samples"] = double(b.canvas.sample_frames().size());
}
BENCHMARK(BM_ParameterGraph_DragRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParameterGraph_DragRedraw_QPainterPeer(benchmark::State& state) {
    GraphBench b;
    QImage image(kW, kH, QImage::Format_RGB32);
    for (auto _ : state) {
        // The curve changes with every drag event: its paths are made anew.
        const PeerScene scene(b.canvas);
        scene.draw(image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ParameterGraph_DragRedraw_QPainterPeer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

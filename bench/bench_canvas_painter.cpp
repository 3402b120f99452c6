// The raster painter against QPainter: one scene-graph-like frame (node boxes
// with outlines and labels, curved connections, port arcs, point symbols) of
// 1600 x 1000 drawn through the painter into the delegate's back image beside
// the same list drawn straight on a Format_RGB32 image, and show_rect of a
// 1920 x 1080 frame beside a source-mode drawImage of it, with memcpy of the
// same bytes as the ceiling.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <vector>

#include "CanvasHostWidget.h"
#include "GraphicCanvasGDIDelegate_WIN32.h"
#include "GraphicCanvasGDIPainter_WIN32.h"
#include "QORString.h"
#include "Rectangle.h"
#include "TestCanvas.h"
#include "bench_support.h"

namespace {

constexpr int kFrameW = 1600, kFrameH = 1000;

struct Node {
    int x, y, w, h;
    int colour;  // index into kColours
    QORString label;
};
struct Link {
    int x0, y0, x1, y1;
};

constexpr double kColours[][3] = {{0.85, 0.85, 0.95}, {0.95, 0.85, 0.75}, {0.8, 0.95, 0.8}};

// A fixed frame: 12 x 10 nodes, each linked to its right neighbour and the one
// below it; the nodes sorted by fill colour so that both sides change colour
// only between groups.
struct Frame {
    std::vector<Node> nodes;
    std::vector<Link> links;
    Frame() {
        for (int c = 0; c < 3; ++c)
            for (int j = 0; j < 10; ++j)
                for (int i = 0; i < 12; ++i)
                    if ((i + j) % 3 == c)
                        nodes.push_back({40 + i * 130, 30 + j * 96, 96, 44, c,
                                         QORString(("Node " + std::to_string(j * 12 + i)).c_str())});
        for (int j = 0; j < 10; ++j)
            for (int i = 0; i < 12; ++i) {
                const int x = 40 + i * 130, y = 30 + j * 96;
                if (i < 11) links.push_back({x + 96, y + 22, x + 130, y + 22});
                if (j < 9) links.push_back({x + 48, y + 44, x + 48, y + 96});
            }
    }
};

const Frame& frame() {
    static const Frame f;
    return f;
}

// Nodes filled per colour group, outlined and labelled in black; connections as
// curves; a port arc at each link's ends; a symbol at each node's corner.
void draw_with_painter(GraphicCanvasGDIPainter_WIN32& p) {
    const Frame& f = frame();
    p.set_colour(1, 1, 1);
    p.device_fill_rectangle(0, 0, kFrameW, kFrameH);
    int colour = -1;
    for (const Node& n : f.nodes) {
        if (n.colour != colour) {
            colour = n.colour;
            p.set_colour(kColours[colour][0], kColours[colour][1], kColours[colour][2]);
        }
        p.device_move_to(n.x, n.y);
        p.device_line_to(n.x + n.w, n.y);
        p.device_line_to(n.x + n.w, n.y + n.h);
        p.device_line_to(n.x, n.y + n.h);
        p.close_path();
        p.fill_path();
    }
    p.set_colour(0, 0, 0);
    for (const Node& n : f.nodes) {
        p.device_move_to(n.x, n.y);
        p.device_line_to(n.x + n.w, n.y);
        p.device_line_to(n.x + n.w, n.y + n.h);
        p.device_line_to(n.x, n.y + n.h);
        p.close_path();
        p.stroke_path();
        p.string_show(n.x + 6, n.y + 14, n.label);
    }
    p.set_colour(0.2, 0.3, 0.7);
    for (const Link& l : f.links) {
        const double mx = (l.x0 + l.x1) / 2.0;
        p.device_move_to(l.x0, l.y0);
        p.device_curve_to(mx, l.y0, mx, l.y1, l.x1, l.y1);
        p.stroke_path();
        p.arc(l.x0, l.y0, 3, 0, 360);
        p.fill_path();
    }
    p.set_colour(0.8, 0.1, 0.1);
    for (const Node& n : f.nodes) p.draw_symbol(n.x + n.w, n.y + n.h, 'b');
}

// The same list with QPainter on an RGB32 image, y flipped, no antialiasing,
// pens, brushes and fonts set only where the kind of drawing or the colour
// changes (each link is a stroke then a fill, so those switch per link).
void draw_with_qpainter(QImage& image, const QFont& font) {
    const Frame& f = frame();
    QPainter p(&image);
    p.setTransform(QTransform(1, 0, 0, -1, 0, kFrameH));
    p.fillRect(QRect(0, 0, kFrameW, kFrameH), Qt::white);
    auto rgb = [](const double* c) { return QColor(int(c[0] * 255), int(c[1] * 255), int(c[2] * 255)); };
    int colour = -1;
    p.setPen(Qt::NoPen);
    for (const Node& n : f.nodes) {
        if (n.colour != colour) {
            colour = n.colour;
            p.setBrush(rgb(kColours[colour]));
        }
        QPainterPath path;
        path.addRect(n.x, n.y, n.w, n.h);
        p.drawPath(path);
    }
    p.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.setFont(font);
    const QFontMetricsF metrics(font);
    const QTransform flip = p.transform();
    for (const Node& n : f.nodes) {
        QPainterPath path;
        path.addRect(n.x, n.y, n.w, n.h);
        p.drawPath(path);
        p.resetTransform();
        p.drawText(QPointF(n.x + 6, kFrameH - (n.y + 14 + int(metrics.height())) + metrics.ascent()),
                   QString::fromUtf8(n.label.c_str()));
        p.setTransform(flip);
    }
    const QColor blue(51, 76, 178);
    const QPen link(blue, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QBrush port(blue);
    for (const Link& l : f.links) {
        const double mx = (l.x0 + l.x1) / 2.0;
        QPainterPath curve;
        curve.moveTo(l.x0, l.y0);
        curve.cubicTo(mx, l.y0, mx, l.y1, l.x1, l.y1);
        p.setPen(link);
        p.setBrush(Qt::NoBrush);
        p.drawPath(curve);
        QPainterPath disc;
        disc.addEllipse(QPointF(l.x0, l.y0), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(port);
        p.drawPath(disc);
    }
    // The disc symbol: a filled circle path in the whole-pixel box of radius 2
    // that the painter's symbol uses.
    p.setBrush(QColor(204, 25, 25));
    for (const Node& n : f.nodes) {
        QPainterPath disc;
        disc.addEllipse(QRectF(n.x + n.w - 2, n.y + n.h - 2, 4, 4));
        p.drawPath(disc);
    }
}

// A null screen: the frame benchmark measures drawing only.
struct NoScreen : CanvasScreen {
    void present(const QImage&, const QRect&) override {}
};

void BM_CanvasPainter_SceneFrame(benchmark::State& state) {
    ensure_bench_app();
    TestCanvas canvas(kFrameW, kFrameH);
    NoScreen screen;
    GraphicCanvasGDIDelegate_WIN32 delegate(&canvas, &screen);
    if (!delegate.is_ready()) {
        state.SkipWithError("no surfaces");
        return;
    }
    auto& painter = *static_cast<GraphicCanvasGDIPainter_WIN32*>(delegate.inq_painter(false));
    for (auto _ : state) {
        draw_with_painter(painter);
        delegate.release_dc();
        benchmark::DoNotOptimize(delegate.back().constBits());
    }
    state.counters["pens"] = benchmark::Counter(painter.pens_made(), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(frame().nodes.size()));
}
BENCHMARK(BM_CanvasPainter_SceneFrame)->Unit(benchmark::kMillisecond);

void BM_CanvasPainter_SceneFrame_QPainterPeer(benchmark::State& state) {
    ensure_bench_app();
    GraphicCanvasGDIPainter_WIN32 probe(nullptr);
    const QFont font = probe.text_font();
    QImage image(kFrameW, kFrameH, QImage::Format_RGB32);
    for (auto _ : state) {
        draw_with_qpainter(image, font);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(frame().nodes.size()));
}
BENCHMARK(BM_CanvasPainter_SceneFrame_QPainterPeer)->Unit(benchmark::kMillisecond);

constexpr int kShowW = 1920, kShowH = 1080;
constexpr size_t kShowBytes = size_t(kShowW) * kShowH * 4;

// A finished frame reaching the host widget's front image.
void BM_CanvasShowRect_1920x1080(benchmark::State& state) {
    ensure_bench_app();
    TestCanvas canvas(kShowW, kShowH);
    CanvasHostWidget host;
    host.resize(kShowW, kShowH);
    GraphicCanvasGDIDelegate_WIN32 delegate(&canvas, &host);
    const QORRectangle whole(Vector2(0, 0), Vector2(kShowW, kShowH));
    for (auto _ : state) {
        if (!delegate.is_ready() || !delegate.lock()) {
            state.SkipWithError("no surfaces");
            return;
        }
        delegate.show_rect(whole);
        benchmark::DoNotOptimize(host.front().constBits());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kShowBytes));
}
BENCHMARK(BM_CanvasShowRect_1920x1080)->Unit(benchmark::kMicrosecond);

void BM_CanvasShowRect_1920x1080_DrawImagePeer(benchmark::State& state) {
    ensure_bench_app();
    QImage back(kShowW, kShowH, QImage::Format_RGB32), front(kShowW, kShowH, QImage::Format_RGB32);
    back.fill(Qt::white);
    const QRect whole(0, 0, kShowW, kShowH);
    for (auto _ : state) {
        QPainter p(&front);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(whole.topLeft(), back, whole);
        p.end();
        benchmark::DoNotOptimize(front.constBits());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kShowBytes));
}
BENCHMARK(BM_CanvasShowRect_1920x1080_DrawImagePeer)->Unit(benchmark::kMicrosecond);

void BM_CanvasShowRect_1920x1080_MemcpyPeer(benchmark::State& state) { memcpy_peer(state, kShowBytes); }
BENCHMARK(BM_CanvasShowRect_1920x1080_MemcpyPeer)->Unit(benchmark::kMicrosecond);

}  // namespace

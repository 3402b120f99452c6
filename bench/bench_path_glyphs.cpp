// A motion path of 1,000 keys on the drawing window's canvas: a translate
// node's path glyph draws its curve (1,000 knots, one key on each) and the
// 1,000 frame-number labels through the raster painter into a 1920 x 1080
// canvas, beside QPainter stroking one QPainterPath of the same curve and
// filling, framing and writing the same labels on a QImage.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <memory>

#include "AffineTestSupport.h"
#include "CNodeAffineNodes.h"
#include "CanvasScreen.h"
#include "DWCanvas.h"
#include "DWEditorHost.h"
#include "DWPathCurveGlyph.h"
#include "DWPathKeyLabels.h"
#include "DWPathNodeEditors.h"
#include "DWPathNodeGlyph.h"
#include "GlyphFont.h"
#include "GlyphPainter.h"
#include "KaldraColourPrefs.h"
#include "GraphicCanvasGDIDelegate_WIN32.h"
#include "MoveColumn.h"
#include "PathTestSupport.h"
#include "bench_support.h"

namespace {

// Times a long motion path with its frame labels, once through the program's own glyphs and once
// through QPainter. Both sides take their knots from path_point, so they draw the same zigzag.
// PathBenchScene turns those knots into a keyed curve on a translate node and takes the glyph from
// the node's editor. The first benchmark checks the canvas surfaces and the glyph before its loop,
// then draws the curve and the labels over it. Both report keys as items, so their rates can be
// compared directly.
constexpr int kPathCanvasW = 1920, kPathCanvasH = 1080;
constexpr int kPathKeys = 1000;

// Presenting does nothing, so the time holds the drawing into the canvas and no copy to a screen.
struct PathBlankScreen : CanvasScreen {
    void present(const QImage&, const QRect&) override {}
};

// The frame stays at 1, and updates and commits are dropped: the scene is only drawn, not edited.
struct PathBenchHost : DWEditorHost {
    int frame() const override { return 1; }
    void begin_drawing_update(int) override {}
    void end_drawing_update() override {}
    void commit(const char*) override {}
    QORRectangle camera_rect() const override { return QORRectangle(); }
};

// The knots of the path: a zigzag across the canvas, in canvas units.
Vector2 path_point(int i) {
    // x runs from 20 for the first knot to 1820 for the last, about 1.8 units a step. y climbs
    // from 100 to 958 over 40 knots and then drops back to 100, so the curve crosses most of the
    // canvas again and again.
    const double x = 20 + (kPathCanvasW - 120) * double(i) / (kPathKeys - 1);
    return Vector2(x, 100 + (i % 40) * 22);
}

// The painter's matrix is the identity: the path's units are canvas units.
class PathBenchPainter : public GlyphPainter {
public:
    explicit PathBenchPainter(GlyphGraphicCanvas* canvas) : GlyphPainter(canvas) {
        set_matrix(Matrix44());
        set_area(QORRectangle(Vector2(0, 0), Vector2(kPathCanvasW, kPathCanvasH)));
    }
};

// A translate node in Path mode whose one curve has a key on every knot.
struct PathBenchScene {
    PathBenchScene() {
        install_affine_for_tests();
        node.move_track()->set_mode(MoveColumn::kPath);
        auto* track = dynamic_cast<PathSubColumn*>(node.move_track()->path_track());
        PathNumericColumnPolicy& p = *track->path_policy();
        std::vector<Vector2> points;
        for (int i = 0; i < kPathKeys; ++i) points.push_back(path_point(i));
        SetSquidge* s = pathtest::polygon(*p.curves(), points, false);
        std::vector<Bead*> beads;
        // Knots 0 to 998 take their bead at 0.0 and the last, 999, at 1.0.
        for (int i = 0; i < kPathKeys; ++i) beads.push_back(pathtest::knot(*s, i)->add_bead_at(i == kPathKeys - 1 ? 1.0 : 0.0));
        // The beads are registered once all exist and before the keys are made from them. Key i
        // sits at frame i + 1, which is the number the QPainter side writes beside the same knot.
        p.curves()->register_ids(*p.ids());
        for (int i = 0; i < kPathKeys; ++i) pathtest::path_key(*track, i + 1, static_cast<SetBead*>(beads[i]));
        editor = std::make_unique<DWTranslateEditor>(&host, &node);
        // The scene owns the glyph from here on. The cast gives null for another kind of glyph,
        // which the benchmark tests before it draws.
        glyph.reset(dynamic_cast<DWPathNodeGlyph*>(editor->glyph()));
    }
    ~PathBenchScene() {
        // The glyph goes before the editor that supplied it, and both before the node and the
        // host, which the editor was given by address.
        glyph.reset();
        editor.reset();
    }
    PathBenchHost host;
    CNodeTranslate node;
    std::unique_ptr<DWTranslateEditor> editor;
    std::unique_ptr<DWPathNodeGlyph> glyph;
};

void BM_PathGlyphs(benchmark::State& state) {
    ensure_bench_app();
    DWWindowCanvas canvas;
    canvas.set_canvas_size(Vector2(kPathCanvasW, kPathCanvasH));
    PathBlankScreen screen;
    auto* delegate = new GraphicCanvasGDIDelegate_WIN32(&canvas, &screen);
    canvas.set_delegate(delegate);
    if (!delegate->is_ready()) {
        state.SkipWithError("no surfaces");
        return;
    }
    PathBenchScene scene;
    // The null test comes first because the other two conditions go through the glyph.
    if (scene.glyph == nullptr || scene.glyph->curves().size() != 1 || scene.glyph->labels() == nullptr) {
        state.SkipWithError("no path shown");
        return;
    }
    PathBenchPainter painter(&canvas);
    for (auto _ : state) {
        scene.glyph->curves()[0]->draw(&painter);
        scene.glyph->labels()->draw(&painter);
        // Releasing the device context is counted in each iteration, and the back image is read
        // only after it.
        delegate->release_dc();
        benchmark::DoNotOptimize(delegate->back().constBits());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPathKeys);
}

void BM_PathGlyphsQPainterPeer(benchmark::State& state) {
    ensure_bench_app();
    QImage target(kPathCanvasW, kPathCanvasH, QImage::Format_RGB32);
    // The white fill happens once, outside the loop; later iterations draw over the previous
    // picture.
    target.fill(Qt::white);
    const QFont font = DWPathKeyLabels::font()->make_font().qfont();
    const QFontMetricsF metrics(font);
    const QORColour& c = KaldraColourPrefs::instance().colours();
    const QColor curve = QColor::fromRgbF(float(c.red()), float(c.green()), float(c.blue()));
    for (auto _ : state) {
        QPainter p(&target);
        QPainterPath path;
        Vector2 a = path_point(0);
        // QImage rows run down while the path's y runs up, so y is flipped: 100 becomes row 980.
        path.moveTo(a.x, kPathCanvasH - a.y);
        for (int i = 1; i < kPathKeys; ++i) {
            const Vector2 b = path_point(i);
            // Handles at a third and two thirds of the way make a cubic that is a straight line,
            // yet the painter still has to handle it as a curve.
            const Vector2 c1 = a + (b - a) * (1.0 / 3.0), c2 = b + (a - b) * (1.0 / 3.0);
            path.cubicTo(c1.x, kPathCanvasH - c1.y, c2.x, kPathCanvasH - c2.y, b.x, kPathCanvasH - b.y);
            a = b;
        }
        // Width 0 is Qt's cosmetic pen, one pixel wide under any transform.
        p.setPen(QPen(curve, 0));
        p.drawPath(path);
        p.setFont(font);
        char text[16];
        for (int i = 0; i < kPathKeys; ++i) {
            std::snprintf(text, sizeof text, "%d", i + 1);
            const QString s = QString::fromLatin1(text);
            const Vector2 b = path_point(i);
            // The box starts 8 to the right of the knot and ends 8 above it. For a knot at y 100
            // it covers rows 956 to 972, and its width follows the text plus 4.
            const QRectF r(b.x + 8, kPathCanvasH - b.y - 8 - (12 + 4), metrics.horizontalAdvance(s) + 4, 12 + 4);
            p.fillRect(r, Qt::white);
            p.setPen(QPen(Qt::black, 0));
            p.drawRect(r);
            p.drawText(r, Qt::AlignCenter, s);
        }
        // The painter is ended before the pixels are read, so that its work on the image is
        // complete.
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPathKeys);
}

}  // namespace

BENCHMARK(BM_PathGlyphs)->Name("PathGlyphs/1000Keys")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PathGlyphsQPainterPeer)->Name("PathGlyphs/1000KeysQPainterPeer")->Unit(benchmark::kMicrosecond);

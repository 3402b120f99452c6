// A glyph window of 5,000 squares in three nested transformed groups, 1600 x
// 1000 on the raster delegate: a redraw by replay of the cached draw list and
// by a full walk of the tree, beside QGraphicsScene::render of the same 5,000
// rectangles in nested QGraphicsItemGroups with the same transforms (no
// index, no antialiasing); and picking a point through the matrices beside
// QGraphicsScene::items(QPointF).
#include <benchmark/benchmark.h>

#include <QGraphicsItemGroup>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <memory>
#include <vector>

#include "CanvasScreen.h"
#include "GlyphCanvas.h"
#include "GlyphGraphicCanvas.h"
#include "GlyphGroup.h"
#include "GlyphPainter.h"
#include "GlyphRedrawQueue.h"
#include "GraphicCanvasGDIDelegate_WIN32.h"
#include "QORColour.h"
#include "bench_support.h"

namespace {

// Times redrawing and picking in a window of 5,000 squares under three nested transforms, in the
// glyph canvas and in QGraphicsScene. Both scenes are built from the same placements and grid and
// drawn once in their constructors, outside the timed loops. The canvas keeps a draw list from its
// last draw: the replay benchmark reuses it, the walk benchmark discards it before each redraw,
// and picking searches it. The pick benchmarks share one loop and one set of points, so their hit
// shares can be compared.
constexpr int kWidth = 1600, kHeight = 1000;
// 100 x 50 gives the 5,000 squares, which span 998 x 498 units before the group transforms.
constexpr int kColumns = 100, kRows = 50;
constexpr double kStep = 10.0, kSize = 8.0;

// The three group transforms, outermost first: translation then scale.
struct Placement {
    double dx, dy, s;
};
// Together they scale by 1.5 * 0.8 * 1.25 = 1.5 and map a grid point to (1.5x + 61, 1.5y + 41).
// The far corner (998, 498) lands on (1558, 788), inside the window.
constexpr Placement kGroups[3] = {{40, 20, 1.5}, {10, 10, 0.8}, {5, 5, 1.25}};

// Must stand for the same mapping as the QTransform in QtScene and the arithmetic in pick_points,
// x * s + dx. If one of them changes alone, the two sides draw different scenes or the points miss
// their squares.
Matrix44 placement_matrix(const Placement& p) {
    Matrix44 t, s;
    t.set_translation(Vector2(p.dx, p.dy));
    s.set_scale(Vector2(p.s, p.s));
    return multiply(t, s);
}

class Square : public Glyph {
public:
    explicit Square(const QORRectangle& r) : rect_(r) { compute_bounds(); }
    void draw(GlyphPainter* p) override {
        p->set_colour(QORColour(0.2, 0.4, 0.8));
        p->fill_rect(rect_);
    }
    void compute_bounds() override { set_bounds(BoundRect(rect_)); }
    double pick_distance(const Vector2& p, int, int) override { return rect_.contains(p) ? 0.0 : -1.0; }

private:
    QORRectangle rect_;
};

class PlacedGroup : public GlyphGroup {
public:
    explicit PlacedGroup(const Matrix44& m) : transform_(m) {}
    bool has_transform() override { return true; }
    // Points into the group itself, so it is valid only as long as the group lives.
    Matrix44* inq_transform() override { return &transform_; }

private:
    Matrix44 transform_;
};

struct NoScreen : CanvasScreen {
    void present(const QImage&, const QRect&) override {}
};

// In the innermost group's coordinates, with no margin: square(2, 3) spans x 20 to 28 and y 30 to
// 38.
QORRectangle square(int i, int j) {
    const Vector2 at(i * kStep, j * kStep);
    return QORRectangle(at, Vector2(at.x + kSize, at.y + kSize));
}

// Points on squares (and some between them), through the three transforms.
std::vector<Vector2> pick_points() {
    std::vector<Vector2> points;
    for (int k = 0; k < 64; ++k) {
        // Offset 4 is the middle of a square. Every fourth point gets 5 more in x, and 9 lies in
        // the gap between 8 and 10, so 16 of the 64 points are off the squares. For k = 5 the
        // column is 185 % 100 = 85 and the row 305 % 50 = 5, giving (854, 54).
        Vector2 p(((k * 37) % kColumns) * kStep + 4.0 + (k % 4 == 0 ? 5.0 : 0.0), ((k * 61) % kRows) * kStep + 4.0);
        // Runs from the innermost group outwards, as the nesting does: (854, 54) becomes (1072.5,
        // 72.5), then (868, 68), then (1342, 122) in the window.
        for (int g = 2; g >= 0; --g) p = Vector2(p.x * kGroups[g].s + kGroups[g].dx, p.y * kGroups[g].s + kGroups[g].dy);
        points.push_back(p);
    }
    return points;
}

struct GlyphScene {
    bool app = (ensure_bench_app(), true);
    NoScreen screen;
    GlyphGraphicCanvas canvas;
    std::vector<std::unique_ptr<PlacedGroup>> groups;
    std::vector<std::unique_ptr<Square>> squares;
    GlyphScene() {
        canvas.set_canvas_size(Vector2(kWidth, kHeight));
        canvas.set_delegate(new GraphicCanvasGDIDelegate_WIN32(&canvas, &screen));
        GlyphGroup* parent = canvas.inq_root()->inq_content();
        for (const Placement& p : kGroups) {
            groups.push_back(std::make_unique<PlacedGroup>(placement_matrix(p)));
            parent->add_sub(0, groups.back().get());
            // Each group goes inside the one before, so after the loop parent is the innermost
            // group and receives the squares.
            parent = groups.back().get();
        }
        for (int j = 0; j < kRows; ++j)
            for (int i = 0; i < kColumns; ++i) {
                squares.push_back(std::make_unique<Square>(square(i, j)));
                parent->add_sub(0, squares.back().get());
            }
        // The first draw builds the draw list that pick() searches, and keeps that cost out of the
        // replay figure.
        redraw();
    }
    // Each glyph leaves its group as it goes: the innermost first.
    ~GlyphScene() {
        // The groups are popped one at a time from the back because vector::clear() promises no
        // order of destruction.
        squares.clear();
        while (!groups.empty()) groups.pop_back();
    }
    void redraw() {
        canvas.draw_rect(canvas.inq_world_rect());
        GlyphRedrawQueue::instance().flush();
    }
    // The glyph nearest the point within the pick tolerance, or null.
    Glyph* pick(const Vector2& at) {
        Glyph* hit = nullptr;
        // The starting value is also the limit: a distance of exactly 26 is still accepted.
        double best = 26.0;
        for (GlyphCanvas* c : *canvas.inq_draw_list()) {
            const double d = c->pick_distance(at, 0, 0);
            // Negative distances are misses. With <=, the later of two equally near entries in the
            // draw list wins.
            if (d >= 0.0 && d <= best) {
                best = d;
                hit = c->inq_current();
            }
        }
        return hit;
    }
};

struct QtScene {
    bool app = (ensure_bench_app(), true);
    QGraphicsScene scene;
    QImage image{kWidth, kHeight, QImage::Format_RGB32};
    QtScene() {
        scene.setItemIndexMethod(QGraphicsScene::NoIndex);
        scene.setSceneRect(0, 0, kWidth, kHeight);
        QGraphicsItem* parent = nullptr;
        for (const Placement& p : kGroups) {
            auto* group = new QGraphicsItemGroup(parent);
            group->setTransform(QTransform(p.s, 0, 0, p.s, p.dx, p.dy));
            // Only the outermost group is added; the inner groups and the rectangles enter the
            // scene as its descendants, and the scene deletes them with it.
            if (!parent) scene.addItem(group);
            parent = group;
        }
        const QBrush brush(QColor::fromRgbF(0.2f, 0.4f, 0.8f));
        for (int j = 0; j < kRows; ++j)
            for (int i = 0; i < kColumns; ++i) {
                // Passing the parent here makes the coordinates local to the innermost group.
                // addToGroup() would instead keep the item's place in the scene and so cancel the
                // group transforms.
                auto* item = new QGraphicsRectItem(i * kStep, j * kStep, kSize, kSize, parent);
                item->setBrush(brush);
                item->setPen(Qt::NoPen);
            }
        render();
    }
    void render() {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        // The image is reused, and rendering the scene does not clear what the last frame left in
        // it.
        painter.fillRect(QRect(0, 0, kWidth, kHeight), Qt::white);
        scene.render(&painter, QRectF(0, 0, kWidth, kHeight), QRectF(0, 0, kWidth, kHeight));
    }
};

void BM_GlyphWindowRedrawReplay(benchmark::State& state) {
    GlyphScene s;
    for (auto _ : state) {
        s.redraw();
        benchmark::ClobberMemory();
    }
    // Counts the squares only, not the three groups.
    state.counters["glyphs"] = double(s.squares.size());
}
BENCHMARK(BM_GlyphWindowRedrawReplay)->Unit(benchmark::kMillisecond);

void BM_GlyphWindowRedrawWalk(benchmark::State& state) {
    GlyphScene s;
    for (auto _ : state) {
        // Without this the redraw would replay the cached list and measure the same as the
        // benchmark above.
        s.canvas.invalidate_draw_list();
        s.redraw();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GlyphWindowRedrawWalk)->Unit(benchmark::kMillisecond);

void BM_QGraphicsSceneRenderNested(benchmark::State& state) {
    QtScene s;
    for (auto _ : state) {
        s.render();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_QGraphicsSceneRenderNested)->Unit(benchmark::kMillisecond);

// Picks at the points in turn; the share of points that hit is reported.
template <class Hits>
void pick_in_turn(benchmark::State& state, Hits hits_at) {
    const std::vector<Vector2> points = pick_points();
    std::size_t k = 0, hits = 0;
    for (auto _ : state) {
        // The callback returns a bool, so each hit adds 1. The index wraps after 64 points.
        hits += hits_at(points[k++ % points.size()]);
        benchmark::DoNotOptimize(hits);
    }
    // Runs that are not a multiple of 64 iterations weight the first points slightly more, so the
    // share can vary a little between runs.
    state.counters["hit_share"] = double(hits) / double(state.iterations());
}

void BM_GlyphWindowPick(benchmark::State& state) {
    GlyphScene s;
    // Tests only whether something was hit, not which glyph it was.
    pick_in_turn(state, [&](const Vector2& p) { return s.pick(p) != nullptr; });
}
BENCHMARK(BM_GlyphWindowPick)->Unit(benchmark::kMicrosecond);

void BM_QGraphicsSceneItemsAtNested(benchmark::State& state) {
    QtScene s;
    // items() collects everything under the point, where pick() keeps one glyph; a list with at
    // least one item counts as a hit.
    pick_in_turn(state, [&](const Vector2& p) { return !s.scene.items(QPointF(p.x, p.y)).isEmpty(); });
}
BENCHMARK(BM_QGraphicsSceneItemsAtNested)->Unit(benchmark::kMicrosecond);

}  // namespace

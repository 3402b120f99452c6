// One pointer move of a drag of 1,000 selected glyphs through the glyph
// toolkit's selection tool (drag transform, repaint union, redraw on the
// raster delegate, 800 x 600), beside a QGraphicsView moving the same 1,000
// selected movable rectangles by setPos, its update and a render of the view
// into an image of the same size (no antialiasing).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <memory>
#include <vector>

#include "CanvasScreen.h"
#include "GlyphCanvas.h"
#include "GlyphGraphicCanvas.h"
#include "GlyphGroup.h"
#include "GlyphMatrix.h"
#include "GlyphPainter.h"
#include "GlyphRedrawQueue.h"
#include "GlyphToolkit.h"
#include "GlyphTreeWalker.h"
#include "GraphicCanvasGDIDelegate_WIN32.h"
#include "GraphicEvent.h"
#include "KeyboardState.h"
#include "QORColour.h"
#include "QORWindow.h"
#include "bench_support.h"

namespace {

// Times one pointer move of a drag over 1,000 selected squares, in the glyph toolkit and in a
// QGraphicsView. Each scene is built, selected and drawn once before its timed loop. An iteration
// then moves the pointer to the other of two points and repaints before it returns. On the toolkit
// side the press is sent by the scene's constructor and the release by its destructor, so the
// timed moves all belong to one open drag. The Qt side sends no mouse events and sets the item
// positions directly.
constexpr int kWidth = 800, kHeight = 600;
// 40 x 25 gives the 1,000 squares. The last one ends at x = 20 + 39 * 18 + 12 = 734 and y = 20 +
// 24 * 18 + 12 = 464, so the largest offset, (7, 5), still leaves them all inside 800 x 600.
constexpr int kColumns = 40, kRows = 25;
constexpr double kStep = 18.0, kSize = 12.0, kMargin = 20.0;

class DragSquare : public Glyph {
public:
    explicit DragSquare(const QORRectangle& r) : rect_(r) { compute_bounds(); }
    void draw(GlyphPainter* p) override {
        p->set_colour(QORColour(0.2, 0.4, 0.8));
        p->fill_rect(rect_);
    }
    void compute_bounds() override { set_bounds(BoundRect(rect_)); }
    // A hit is 0 and a miss is -1, a marker and not a distance, however near the point is.
    double pick_distance(const Vector2& p, int, int) override { return rect_.contains(p) ? 0.0 : -1.0; }
    // Changes the stored rectangle itself, so a later draw or pick uses the moved geometry.
    void apply_transform(const Matrix44& m) override { rect_ = transform_rect(m, rect_); }

private:
    QORRectangle rect_;
};

// Drops the finished image, so showing it on a display is no part of the figure.
struct NoScreen : CanvasScreen {
    void present(const QImage&, const QRect&) override {}
};

// Column i, row j: square(1, 2) spans x 38 to 50 and y 56 to 68.
QORRectangle square(int i, int j) {
    const Vector2 at(kMargin + i * kStep, kMargin + j * kStep);
    return QORRectangle(at, Vector2(at.x + kSize, at.y + kSize));
}

// The pointer goes back and forth between two points beside the press point,
// so that every move changes the drag.
Vector2 press_point() { return Vector2(kMargin + kSize / 2, kMargin + kSize / 2); }
// The press point is (26, 26), the centre of the first square. Even k gives (29, 28) and odd k
// gives (33, 31).
Vector2 move_point(std::size_t k) { return press_point() + Vector2(k % 2 ? 7.0 : 3.0, k % 2 ? 5.0 : 2.0); }

struct GlyphDragScene {
    // Members are initialized in declaration order, so standing first makes the application exist
    // before the canvas and window are constructed.
    bool app = (ensure_bench_app(), true);
    NoScreen screen;
    GlyphGraphicCanvas canvas;
    QORWindow shown;
    std::vector<std::unique_ptr<DragSquare>> squares;
    std::unique_ptr<GlyphToolkit> toolkit;
    std::size_t selected = 0;

    GlyphDragScene() {
        canvas.set_canvas_size(Vector2(kWidth, kHeight));
        canvas.set_delegate(new GraphicCanvasGDIDelegate_WIN32(&canvas, &screen));
        for (int j = 0; j < kRows; ++j)
            for (int i = 0; i < kColumns; ++i) {
                squares.push_back(std::make_unique<DragSquare>(square(i, j)));
                // The content group gets a raw pointer; squares keeps the ownership.
                canvas.inq_root()->inq_content()->add_sub(0, squares.back().get());
            }
        toolkit = std::make_unique<GlyphToolkit>(canvas.inq_root());
        toolkit->attach_window(&shown);
        toolkit->select_default_tool();
        // All but the first square; a Shift press on it adds it and starts the drag.
        for (GlyphTreeWalker w(*toolkit->inq_glyph_canvas(), GlyphTreeWalker::kAll); w.has_current(); w.next())
            if (Glyph* g = w.current()->inq_current(); dynamic_cast<DragSquare*>(g) && g != squares.front().get())
                w.current()->select(held_keys::kShift);
        // Gets the first full draw done before the press, outside the timed moves.
        redraw();
        GraphicEvent e = event(GraphicEvent::kButtonDown, press_point());
        e.modifiers = held_keys::kShift;
        toolkit->button_down(e);
        // The loop selects 999 squares and the Shift press is to add the last, so the reported
        // counter should read 1,000. It stays 0 if there is no selection list.
        if (GlyphInstancePtrEDList* list = toolkit->inq_selection()) selected = list->size();
        // Empties the queue, so repaints left by the press are not charged to the first timed
        // move.
        GlyphRedrawQueue::instance().flush();
    }
    // The release ends the drag while the tool, canvas and squares still exist. The tool and
    // toolkit go next, then the squares, and the canvas last as a member.
    ~GlyphDragScene() {
        GraphicEvent e = event(GraphicEvent::kButtonUp, move_point(0));
        toolkit->button_up(e);
        GlyphRedrawQueue::instance().flush();
        toolkit->set_tool(nullptr);
        toolkit.reset();
        squares.clear();
    }
    // Describes a single left click without setting modifiers; the press adds Shift itself.
    GraphicEvent event(int kind, const Vector2& at) {
        GraphicEvent e;
        e.kind = kind;
        e.canvas = &canvas;
        e.position = at;
        e.button = GraphicEvent::kLeft;
        e.click_count = 1;
        return e;
    }
    void redraw() {
        canvas.draw_rect(canvas.inq_world_rect());
        GlyphRedrawQueue::instance().flush();
    }
    void move(std::size_t k) {
        GraphicEvent e = event(GraphicEvent::kDrag, move_point(k));
        toolkit->drag(e);
        // Flushing inside the step makes the repaint part of the move that caused it.
        GlyphRedrawQueue::instance().flush();
    }
};

struct QtDragScene {
    bool app = (ensure_bench_app(), true);
    QGraphicsScene scene;
    QGraphicsView view{&scene};
    QImage image{kWidth, kHeight, QImage::Format_RGB32};
    std::vector<QGraphicsRectItem*> items;

    QtDragScene() {
        scene.setSceneRect(0, 0, kWidth, kHeight);
        view.resize(kWidth, kHeight);
        view.setRenderHint(QPainter::Antialiasing, false);
        const QBrush brush(QColor::fromRgbF(0.2f, 0.4f, 0.8f));
        for (int j = 0; j < kRows; ++j)
            for (int i = 0; i < kColumns; ++i) {
                // The scene owns the item and items only refers to it. The place in the grid is in
                // the rectangle, so the item's own position starts at (0, 0).
                auto* item = scene.addRect(kMargin + i * kStep, kMargin + j * kStep, kSize, kSize, Qt::NoPen, brush);
                item->setFlag(QGraphicsItem::ItemIsMovable);
                // Qt ignores setSelected on an item without this flag, so it has to be set first.
                item->setFlag(QGraphicsItem::ItemIsSelectable);
                item->setSelected(true);
                items.push_back(item);
            }
        render();
    }
    void render() {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        view.render(&painter, QRectF(0, 0, kWidth, kHeight), QRect(0, 0, kWidth, kHeight));
    }
    // As a mouse move over a selected movable item does: every selected item
    // goes to its press position plus the pointer's offset.
    void move(std::size_t k) {
        const Vector2 d = move_point(k) - press_point();
        // Positions started at (0, 0), so the offset from the press point is the whole new
        // position: (3, 2) or (7, 5), with nothing adding up over the iterations.
        for (QGraphicsRectItem* item : items) item->setPos(d.x, d.y);
        // Delivers the events the moves have posted, so that Qt's deferred update work counts in
        // this step.
        QCoreApplication::processEvents();
        render();
    }
};

void BM_GlyphDragMove1000(benchmark::State& state) {
    GlyphDragScene s;
    std::size_t k = 0;
    for (auto _ : state) {
        s.move(k++);
        benchmark::ClobberMemory();
    }
    state.counters["selected"] = double(s.selected);
}
BENCHMARK(BM_GlyphDragMove1000)->Unit(benchmark::kMicrosecond);

void BM_QGraphicsViewDragMove1000(benchmark::State& state) {
    QtDragScene s;
    std::size_t k = 0;
    for (auto _ : state) {
        s.move(k++);
        benchmark::ClobberMemory();
    }
    // Counted by the scene after the run, to confirm that both sides moved the same number.
    state.counters["selected"] = double(s.scene.selectedItems().size());
}
BENCHMARK(BM_QGraphicsViewDragMove1000)->Unit(benchmark::kMicrosecond);

}  // namespace

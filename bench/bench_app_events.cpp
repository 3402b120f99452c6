// Input through the toolkit: 100,000 synthetic key and pointer events taken
// through the pump's classification, the translation into key and pointer
// records and a window controller to its tool, beside the same events sent
// by Qt to a bare widget (Qt's own delivery, the floor); and the update of
// 500 windows by the registry.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <vector>

#include "GraphicTool.h"
#include "KeyboardState.h"
#include "QORApp.h"
#include "QORWindow_PBC.h"
#include "QtApplication.h"
#include "QtEventRecords.h"
#include "WindowController.h"
#include "WindowRegistry.h"

namespace {

constexpr int kEvents = 100000;

// The argument count and strings are static because a Qt application object refers to them for as
// long as it lives. The instance is made on the first call and later calls return the same one. It
// must exist before any QWidget is constructed, so both widget benchmarks call this first.
QtApplication& bench_app() {
    static int argc = 1;
    static char name[] = "kaldra_bench";
    static char* argv[] = {name, nullptr};
    // One application object per process: another benchmark may have made it.
    static QtApplication* app = [] {
        if (QtApplication* made = QtApplication::running()) return made;
        // Qt picks its platform plug-in while the application object is being constructed, so this
        // has to come before the new below. A value already in the environment is kept.
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QtApplication(argc, argv);
    }();
    return *app;
}

// The synthetic input: key presses and releases, then pointer presses,
// drags and releases, in a fixed mix.
struct EventMix {
    // sendEvent does not take ownership of an event, so these five objects can be members and be
    // sent again on every pass, with no allocation inside the timed loop.
    QKeyEvent key_down{QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"};
    QKeyEvent key_up{QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a"};
    QMouseEvent press{QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier};
    QMouseEvent drag{QEvent::MouseMove, QPointF(12, 11), QPointF(12, 11), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier};
    QMouseEvent release{QEvent::MouseButtonRelease, QPointF(14, 12), QPointF(14, 12), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier};
    // The index picks the event by its remainder: 0 to 4 give key down, key up, press, drag,
    // release, and 7 gives press again. Since kEvents is a multiple of 5, a pass sends 20,000 of
    // each and ends on a release, so the next pass starts with no key or button down.
    QEvent* at(int i) {
        switch (i % 5) {
        case 0: return &key_down;
        case 1: return &key_up;
        case 2: return &press;
        case 3: return &drag;
        default: return &release;
        }
    }
};

struct CountingTool : GraphicTool {
    long calls = 0;
    void press(GraphicEvent&) override { ++calls; }
    void drag(GraphicEvent&) override { ++calls; }
    void release(GraphicEvent&) override { ++calls; }
    void move(GraphicEvent&) override { ++calls; }
    // Counts and returns true in one expression, as the count is above zero once incremented.
    bool key_down(GraphicKeyEvent&) override { return ++calls > 0; }
    bool key_up(GraphicKeyEvent&) override { return ++calls > 0; }
    void modifiers_changed(GraphicKeyEvent&) override { ++calls; }
};

struct BenchController : WindowController {
    // Null until create_tool runs, then the latest tool made; the benchmark reads its count
    // through this pointer, so a tool must have been selected by then.
    CountingTool* made = nullptr;
    GraphicTool* create_tool(int) override { return made = new CountingTool; }
};

// A canvas-like widget: Qt events become the toolkit's records and go to the
// controller, as a graphic canvas hands them on.
class CanvasWidget : public QWidget {
public:
    BenchController controller;
    CanvasWidget() { controller.select_tool(1); }

protected:
    void keyPressEvent(QKeyEvent* e) override { key(*e); }
    void keyReleaseEvent(QKeyEvent* e) override { key(*e); }
    void mousePressEvent(QMouseEvent* e) override { pointer(*e, GraphicEvent::kButtonDown); }
    void mouseMoveEvent(QMouseEvent* e) override {
        // A move event carries no button of its own, so the held buttons decide. The mix's move
        // holds the left button and becomes a drag; with only the right button held it would be a
        // plain move.
        pointer(*e, e->buttons() & (Qt::LeftButton | Qt::MiddleButton) ? GraphicEvent::kDrag : GraphicEvent::kMove);
    }
    void mouseReleaseEvent(QMouseEvent* e) override { pointer(*e, GraphicEvent::kButtonUp); }

private:
    // The kind that translate leaves in the record, not the Qt event type, chooses the controller
    // call. A record of another kind is dropped.
    void key(QKeyEvent& e) {
        GraphicKeyEvent k;
        k.translate(key_stroke_from_qt(e), keyboard_state().held());
        if (k.kind == GraphicKeyEvent::kKeyDown)
            controller.key_down(k);
        else if (k.kind == GraphicKeyEvent::kKeyUp)
            controller.key_up(k);
        else if (k.kind == GraphicKeyEvent::kModifiersChanged)
            controller.modifier_change(k);
    }
    void pointer(QMouseEvent& e, int kind) {
        GraphicEvent g;
        const QPointF p = e.position();
        // Qt measures y down from the top of the widget, while the record gets it measured up from
        // the bottom: in a widget 480 high, y = 10 becomes 470.
        g.set_from_mouse(pointer_state_from_qt(e), Vector2(p.x(), height() - p.y()), kind, keyboard_state().held());
        switch (kind) {
        case GraphicEvent::kButtonDown: controller.button_down(g); break;
        case GraphicEvent::kDrag: controller.drag(g); break;
        case GraphicEvent::kButtonUp: controller.button_up(g); break;
        default: controller.pointer_move(g); break;
        }
    }
};


void BM_AppEvents_QtSendEventFloor(benchmark::State& state) {
    bench_app();
    QWidget bare;
    EventMix mix;
    for (auto _ : state) {
        for (int i = 0; i < kEvents; ++i) QCoreApplication::sendEvent(&bare, mix.at(i));
    }
    // Widened to 64 bits before multiplying, as iterations times 100,000 can pass the range of an
    // int.
    state.SetItemsProcessed(int64_t(state.iterations()) * kEvents);
}
BENCHMARK(BM_AppEvents_QtSendEventFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AppEvents_PumpTranslateController(benchmark::State& state) {
    QtApplication& qt = bench_app();
    // Declared before the canvas, so it is destroyed after it and is present for every event sent.
    // The floor benchmark makes no such object, which is part of the difference measured.
    QORApp app(&qt);  // the pump listener: every event is classified
    app.set_updates_pending(true);
    CanvasWidget canvas;
    EventMix mix;
    for (auto _ : state) {
        for (int i = 0; i < kEvents; ++i) QCoreApplication::sendEvent(&canvas, mix.at(i));
    }
    benchmark::DoNotOptimize(canvas.controller.made->calls);
    state.SetItemsProcessed(int64_t(state.iterations()) * kEvents);
    app.set_updates_pending(false);
}
BENCHMARK(BM_AppEvents_PumpTranslateController)->Unit(benchmark::kMillisecond)->UseRealTime();

struct PlainWindow : QORWindow_PBC {
    long updates = 0;
    WindowRect placement() const override { return {}; }
    bool is_visible() const override { return true; }
    void set_placement(const WindowRect&, bool) override {}
    void set_title(const QORString&) override {}
    QORString title() const override { return QORString(""); }
    void update() override { ++updates; }
};

void BM_UpdateAll_500Windows(benchmark::State& state) {
    std::vector<std::unique_ptr<PlainWindow>> windows;
    // Held by pointer, so each window keeps its address while the vector grows.
    for (int i = 0; i < 500; ++i) windows.push_back(std::make_unique<PlainWindow>());
    for (auto _ : state) WindowRegistry::instance().update_all();
    benchmark::DoNotOptimize(windows[499]->updates);
    state.SetItemsProcessed(int64_t(state.iterations()) * 500);
}
BENCHMARK(BM_UpdateAll_500Windows);

}  // namespace

// Shared set-up of the toolkit tests: a graphic window over a test canvas,
// a toolkit as its controller, rectangle graphics that answer the selection
// hooks and count their deletions, and recorded alerts.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CanvasRedrawQueue.h"
#include "DisplayGraphic.h"
#include "GraphicClipboard.h"
#include "GraphicEvent.h"
#include "GraphicToolkit.h"
#include "GraphicWindow.h"
#include "RecordingAlerts.h"
#include "StatusWindowHost.h"
#include "TestCanvas.h"

// A rectangle: hit inside or near its edge, picked in a band it lies in,
// left on the clipboard as a copy of itself.
struct RectGraphic : DisplayGraphic {
    static int deleted;
    explicit RectGraphic(const QORRectangle& r, int tag_ = 0) : tag(tag_) { bounds() = r; }
    ~RectGraphic() override { ++deleted; }
    int tag;
    bool deletable = true, deletes = true, select_all = true, cuts = true;
    bool shift_toggles = false;  // select_on_press answers "not selected yet" with Shift
    bool chosen = false;         // picked at the last press: misses while repeating
    int moves = 0, finished = 0, deselections = 0;

    // Red, or blue while selected.
    void draw(const QORRectangle&) override;
    void attached() override {}
    double hit_distance(const Vector2& p, int, bool repeat) override {
        if (!repeat) chosen = false;
        if (repeat && chosen) return -1.0;
        return bounds().distance_squared_to(p);
    }
    bool select_on_press(int modifiers) override {
        chosen = true;
        if ((modifiers & 1) && shift_toggles) return !is_selected();
        return true;
    }
    void reset_repeat_pick() override { chosen = false; }
    bool select_in_rect(bool, const QORRectangle& r, int) override { return r.contains_rect(bounds()); }
    void deselected() override { ++deselections; }
    void apply_tool_move(GraphicTool& t) override;
    void drag_finished() override { ++finished; }
    bool accepts_delete() override { return deletable; }
    bool delete_on_remove() override { return deletes; }
    bool accepts_select_all() override { return select_all; }
    void copy_to_clipboard(void* clip) override;
    bool cut_to_clipboard(void* clip) override {
        if (cuts) copy_to_clipboard(clip);
        return cuts;
    }
};

struct TestGraphicWindow : GraphicWindow {
    GraphicCanvas* shown = nullptr;
    GraphicCanvas* canvas() const override { return shown; }
};

using ToolkitHost = StatusWindowHost;

class ToolkitTest : public ::testing::Test {
protected:
    ToolkitHost host;
    RecordingAlerts alerts;
    ScopedAlertHandler scoped{&alerts};
    std::unique_ptr<TestGraphicWindow> window;
    std::unique_ptr<TestCanvas> canvas;
    std::unique_ptr<GraphicToolkit> toolkit;

    void SetUp() override {
        reset_graphic_toolkit_state();
        window_host() = &host;
        window = std::make_unique<TestGraphicWindow>();
        host.active = window.get();
        canvas = std::make_unique<TestCanvas>(400, 300);
        canvas->window = window.get();
        window->shown = canvas.get();
        toolkit = std::make_unique<GraphicToolkit>();
        toolkit->set_window(window.get());
        window->set_controller(toolkit.get());
        RectGraphic::deleted = 0;
    }
    void TearDown() override {
        if (window) window->set_controller(nullptr);
        toolkit.reset();
        canvas.reset();
        window.reset();
        window_host() = nullptr;
        CanvasRedrawQueue::instance().flush();
        reset_graphic_toolkit_state();
    }
    RectGraphic* add(double x0, double y0, double x1, double y1, int tag = 0) {
        auto* g = new RectGraphic(QORRectangle(Vector2(x0, y0), Vector2(x1, y1)), tag);
        canvas->add_graphic(g);
        return g;
    }
    // Whether the queue holds a repaint of the canvas; empties it.
    bool queued() {
        const bool any = CanvasRedrawQueue::instance().find(canvas.get()) >= 0;
        CanvasRedrawQueue::instance().flush();
        return any;
    }
    // A pointer event at a world point, as the canvas passes it on.
    GraphicEvent event(int kind, double x, double y, int modifiers = 0, int clicks = 1) {
        GraphicEvent e;
        e.kind = kind;
        e.canvas = canvas.get();
        e.position = Vector2(x, y);
        e.modifiers = modifiers;
        e.click_count = clicks;
        return e;
    }
    // Press, optional drags and release through the toolkit.
    void click(double x, double y, int modifiers = 0) {
        GraphicEvent d = event(GraphicEvent::kButtonDown, x, y, modifiers);
        toolkit->button_down(d);
        GraphicEvent u = event(GraphicEvent::kButtonUp, x, y, modifiers);
        toolkit->button_up(u);
    }
    void drag(Vector2 from, Vector2 to, int modifiers = 0) {
        GraphicEvent d = event(GraphicEvent::kButtonDown, from.x, from.y, modifiers);
        toolkit->button_down(d);
        GraphicEvent m = event(GraphicEvent::kDrag, (from.x + to.x) / 2, (from.y + to.y) / 2, modifiers);
        toolkit->drag(m);
        GraphicEvent m2 = event(GraphicEvent::kDrag, to.x, to.y, modifiers);
        toolkit->drag(m2);
        GraphicEvent u = event(GraphicEvent::kButtonUp, to.x, to.y, modifiers);
        toolkit->button_up(u);
    }
};

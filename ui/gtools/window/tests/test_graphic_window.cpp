// A graphic window over a window canvas: its update reaches the controller's
// tool and the canvas, its cursor lands on the canvas's widget (the precise
// cross while Caps Lock is on), and the edited mark goes in its title.
#include <gtest/gtest.h>

#include <QWidget>
#include <string>
#include <vector>

#include "CanvasHostWidget.h"
#include "CapturedStderr.h"
#include "FakeGraphicTool.h"
#include "GraphicWindow.h"
#include "QORCursor.h"
#include "QtTestEnv.h"
#include "QtWindowPrimitives.h"
#include "StatusWindowHost.h"
#include "ToolController.h"
#include "WindowCursors.h"
#include "WindowGraphicCanvas.h"

namespace {

// Logs its updates into the tool's log, so one list shows the order of tool and canvas calls.
// Without a log it ignores them.
struct CountingCanvas : WindowGraphicCanvas {
    ToolLog* log = nullptr;
    void update_contents() override {
        if (log) log->calls.push_back("canvas");
    }
};

struct ShownWindow : GraphicWindow {
    GraphicCanvas* shown = nullptr;
    GraphicCanvas* canvas() const override { return shown; }
};

struct Controller : ToolController {
    ControllerTool* create_tool(int) override { return nullptr; }
};

// A tool without a cursor of its own.
struct BareTool : FakeGraphicTool {
    BareTool() : FakeGraphicTool(2, nullptr) {}
    const QORCursor* inq_cursor() const override { return nullptr; }
};

// What the window's own cursor path set on its platform window.
std::vector<const QORCursor*> platform_cursors;

// Builds a real platform window, host widget and canvas around the window under test. The view is
// a child of frame_widget, which is declared before canvas and so outlives it; TearDown therefore
// unlinks the two. The window host and the cursor hooks are global, so their old values are saved
// and put back.
class GraphicWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_app();
        saved_host = window_host();
        window_host() = &host;
        saved_hooks = window_cursor_hooks();
        window_cursor_hooks().cursor_for_type = [](int type) -> const QORCursor* { return cursor_for_type(type); };
        window_cursor_hooks().set_cursor = [](WindowPrimitives&, const QORCursor* c) { platform_cursors.push_back(c); };
        // The list is global and would otherwise still hold an earlier test's cursors.
        platform_cursors.clear();
        frame_widget.setWindowTitle("Scene");
        platform = std::make_unique<QtWindowPrimitives>(&frame_widget);
        window.set_platform_window(platform.get());
        view = new CanvasHostWidget(&frame_widget);
        view->set_graphic_canvas(&canvas);
        canvas.attach(&window);
        window.shown = &canvas;
    }
    void TearDown() override {
        window.set_controller(nullptr);
        view->set_graphic_canvas(nullptr);
        window.set_platform_window(nullptr);
        window_cursor_hooks() = saved_hooks;
        window_host() = saved_host;
    }

    StatusWindowHost host;
    WindowHost* saved_host = nullptr;
    WindowCursorHooks saved_hooks;
    QWidget frame_widget;
    std::unique_ptr<QtWindowPrimitives> platform;
    CountingCanvas canvas;
    CanvasHostWidget* view = nullptr;
    ShownWindow window;
};

// Copies of a pixmap share one cache key, so equal keys show the same cursor image without
// comparing pixels. A null cursor or one without a handle gives 0.
qint64 key_of(const QORCursor* c) { return c && c->handle() ? c->handle()->pixmap().cacheKey() : 0; }

TEST_F(GraphicWindowTest, UpdateRefreshesTheToolThenTheCanvas) {
    ToolLog log;
    Controller controller;
    controller.set_tool(new FakeGraphicTool(1, &log));
    window.set_controller(&controller);
    canvas.log = &log;
    // Drops whatever setting the tool and controller logged, so only update() is counted.
    log.calls.clear();
    window.update();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"1:refresh", "canvas"}));
    // Without a canvas only the tool is refreshed.
    window.shown = nullptr;
    // The canvas still has its log here, so the lack of a second "canvas" entry proves it was not
    // called.
    window.update();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"1:refresh", "canvas", "1:refresh"}));
    canvas.log = nullptr;
    controller.set_tool(nullptr);
}

// Each row ends in exactly one of three outcomes: a cursor on the canvas widget, one call of the
// platform hook, or an error message. The precise cross beats the tool's cursor and needs no
// controller; with neither cursor the window falls back to its own path, and without a canvas it
// only reports.
TEST_F(GraphicWindowTest, CursorGoesOnTheCanvasWidget) {
    enum Tool { kNone, kZoom, kBare };
    struct Case {
        const char* name;
        bool precise, controller, has_canvas;
        Tool tool;
        int widget_type;       // the cursor type the canvas widget shows, -1 none set
        int platform_calls;    // the window's own cursor path ran
        bool reported;
    };
    const Case cases[] = {
        {"tool cursor", false, true, true, kZoom, 7, 0, false},
        {"precise cross over the tool's", true, true, true, kZoom, GraphicWindow::kPreciseCursor, 0, false},
        {"precise without a controller", true, false, true, kNone, GraphicWindow::kPreciseCursor, 0, false},
        {"no controller", false, false, true, kNone, -1, 1, false},
        {"no tool", false, true, true, kNone, -1, 1, false},
        {"tool without a cursor", false, true, true, kBare, -1, 1, false},
        {"no canvas", false, true, false, kZoom, -1, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        platform_cursors.clear();
        // The view is shared by the rows; this clears WA_SetCursor so an earlier row's cursor
        // cannot pass for this one's.
        view->unsetCursor();
        Controller controller;
        if (k.tool == kZoom) {
            auto* t = new FakeGraphicTool(1, nullptr);
            t->set_cursor(cursor_for_type(7));
            controller.set_tool(t);
        } else if (k.tool == kBare) {
            controller.set_tool(new BareTool);
        }
        window.set_controller(k.controller ? &controller : nullptr);
        window.precise_cursor = k.precise;
        window.shown = k.has_canvas ? &canvas : nullptr;
        const std::string err = stderr_of([&] { window.update_cursor(); });
        if (k.widget_type >= 0) {
            // cursor() would return the parent's cursor when none is set here, so the attribute is
            // checked first.
            ASSERT_TRUE(view->testAttribute(Qt::WA_SetCursor));
            EXPECT_EQ(view->cursor().pixmap().cacheKey(), key_of(cursor_for_type(k.widget_type)));
        } else {
            EXPECT_FALSE(view->testAttribute(Qt::WA_SetCursor));
        }
        EXPECT_EQ(int(platform_cursors.size()), k.platform_calls);
        if (k.reported) {
            // rfind from position 0 matches only at the start, so the message must begin with this
            // path; what follows the parenthesis is left open.
            EXPECT_EQ(err.rfind("\\ui\\chilib\\windows\\src\\GraphicWindow(", 0), 0u) << err;
            EXPECT_NE(err.find("No Graphic Canvas for toolkit : Change Cursor\n"), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, "");
        }
        // The controller ends with this row, so the window must let go of it first.
        window.set_controller(nullptr);
        controller.set_tool(nullptr);
    }
    window.precise_cursor = false;
}

TEST_F(GraphicWindowTest, MarkEditedOnce) {
    window.mark_edited();
    // A second mark must not add the suffix again, which would give "Scene (Edited) (Edited)".
    window.mark_edited();
    EXPECT_TRUE(window.edited());
    EXPECT_EQ(frame_widget.windowTitle(), QStringLiteral("Scene (Edited)"));
}

}  // namespace

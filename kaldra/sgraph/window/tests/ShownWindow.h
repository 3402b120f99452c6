// A scene-graph window on the offscreen platform over a graph that records
// its changes, with the picture and the undo text at hand.
#pragma once
#include <QImage>
#include <QTest>
#include <memory>
#include <string>

#include "AlertHandler.h"
#include "CanvasHostWidget.h"
#include "CanvasRedrawQueue.h"
#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "NodeGraphCanvas.h"
#include "QtTestEnv.h"
#include "RecordingAlerts.h"
#include "SceneGraphWindow.h"
#include "SgraphTestSupport.h"

using namespace testsupport;

// Fixture that owns the graph, its undo history and the window. Members are built in the order
// declared, so the history exists before the recorder that refers to it, and the alerts before the
// handler that points to them.
struct ShownWindow : ::testing::Test {
    ShownWindow() {
        test_app();
        register_test_data_types();
        graph.set_change_recorder(&recorder);
    }
    ~ShownWindow() override {
        // The window goes while the graph is still alive. The recorder is declared after the graph
        // and so destroyed before it, which is why the graph must let go of it here.
        window.reset();
        graph.set_change_recorder(nullptr);
    }
    template <class T>
    T* node(const char* label, Vector2 at) {
        T* n = add<T>(graph, label);
        n->set_position(at);
        return n;
    }
    void show() {
        window->widget()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window->widget()));
        settle();
    }
    void settle() {
        // Several rounds, because events handled in one round can queue redraws that only the next
        // flush draws.
        for (int i = 0; i < 3; ++i) {
            CanvasRedrawQueue::instance().flush();
            pump_events_for(10);
        }
    }
    QImage picture() {
        window->canvas_view().damage();
        settle();
        // A deep copy, so that the picture keeps its pixels when the window draws again.
        return window->widget()->front().copy();
    }
    QRgb at_world(const QImage& image, const Vector2& p) const {
        const Vector2 d = window->canvas_view().world_to_canvas(p);
        // Canvas y grows upwards and image rows downwards: in an image 100 high, canvas y 10 is
        // row 89. The mask drops alpha, leaving 0xRRGGBB. The point must lie inside the image, as
        // nothing checks it here.
        return image.pixel(int(d.x), image.height() - 1 - int(d.y)) & 0xFFFFFF;
    }
    // Whether some pixel within one of the world point has the colour.
    bool near_colour(const QImage& image, const Vector2& p, QRgb colour) const {
        const Vector2 d = window->canvas_view().world_to_canvas(p);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int x = int(d.x) + dx, y = image.height() - 1 - int(d.y) + dy;
                // Neighbours beyond the image's edge are skipped, so a point on the border can be
                // tested too.
                if (image.valid(x, y) && (image.pixel(x, y) & 0xFFFFFF) == colour) return true;
            }
        return false;
    }
    // Within one step per channel of the colour.
    static bool same_colour(QRgb shown, const QORColour& c) {
        // A channel of 0.5 is 127.5 when scaled, so 127 and 128 both match and 126 does not.
        return std::abs(qRed(shown) - c.red() * 255) <= 1 && std::abs(qGreen(shown) - c.green() * 255) <= 1 &&
               std::abs(qBlue(shown) - c.blue() * 255) <= 1;
    }
    int glyphs_of_kind(int kind) const {
        int n = 0;
        // Walks the whole display list, but only graphics that are scene-graph glyphs of this kind
        // add to the count.
        for (DisplayGraphic* d = window->canvas_view().inq_display_list().first(); d != nullptr; d = d->next())
            if (auto* g = dynamic_cast<SceneGraphGlyph*>(d)) n += g->kind_id() == kind;
        return n;
    }
    int display_count() const {
        int n = 0;
        for (DisplayGraphic* d = window->canvas_view().inq_display_list().first(); d != nullptr; d = d->next()) ++n;
        return n;
    }
    std::string undo_text() const {
        QORMessage m(nullptr);
        // An empty string means that there is nothing to undo.
        return history.can_undo(&m) ? std::string(m.text.c_str()) : std::string();
    }
    static std::string text_of(const char* key) { return QORMessage(key).text.c_str(); }

    CNodeGraph graph;
    ChangeManager history{50};
    ChangeRecorder recorder{history};
    RecordingAlerts alerts;
    ScopedAlertHandler scoped{&alerts};
    std::unique_ptr<SceneGraphWindow> window = std::make_unique<SceneGraphWindow>();
};

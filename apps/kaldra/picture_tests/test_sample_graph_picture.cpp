// The program's own picture of the bundled sample: the sample scene written by
// its maker, opened as File > Open opens it in the program's main frame, and
// the frame grabbed and saved as the screenshot switch saves it. Probed in the
// saved PNG: each node's box shows its category colour and each wire is drawn
// from one slot to the other. The same case runs offscreen and, where a
// virtual display is installed, on it.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AlertHandler.h"
#include "CanvasHostWidget.h"
#include "CanvasRedrawQueue.h"
#include "CNode.h"
#include "CNodeChannel.h"
#include "CNodeGraph.h"
#include "ConnectionGlyph.h"
#include "DisplayGrid.h"
#include "KaldraApp.h"
#include "NodeGlyph.h"
#include "NodeGlyphBody.h"
#include "NodeGraphCanvas.h"
#include "GraphicCanvasPainter.h"
#include "QORFont.h"
#include "QORFrameWin.h"
#include "QORScene.h"
#include "QtTestEnv.h"
#include "RecordingAlerts.h"
#include "RenderCommand.h"
#include "SampleScene.h"
#include "SceneGraphSelectTool.h"
#include "SceneVectorServices.h"
#include "SceneGraphWindow.h"
#include "SceneSetGraphWindow.h"
#include "WindowLayoutManager.h"
#include "SceneWindowSet.h"
#include "TempFolder.h"

namespace {

struct Rgb {
    int r, g, b;
};

Rgb rgb_of(const QORColour& c) {
    return {int(std::lround(c.red() * 255)), int(std::lround(c.green() * 255)), int(std::lround(c.blue() * 255))};
}

bool close_to(QRgb p, const Rgb& c, int tolerance) {
    return std::abs(qRed(p) - c.r) <= tolerance && std::abs(qGreen(p) - c.g) <= tolerance &&
           std::abs(qBlue(p) - c.b) <= tolerance;
}

std::vector<CNode*> nodes_of(const CNodeGraph& g) {
    std::vector<CNode*> v;
    ListWalker w(g.nodes());
    while (w.next() != nullptr) v.push_back(static_cast<CNode*>(w.current()));
    return v;
}

// A picture of the frame and where the graph's canvas lies in it.
struct Shot {
    QImage image;
    QPoint canvas_at;
    int canvas_height = 0;
    GraphicCanvas* canvas = nullptr;

    // A world point's pixel in the shot (the canvas counts y upwards).
    QPoint pixel(const Vector2& world) const {
        const Vector2 d = canvas->world_to_canvas(world);
        return canvas_at + QPoint(int(std::floor(d.x)), canvas_height - 1 - int(std::floor(d.y)));
    }
    // The pixels of a world rectangle, inset by some pixels on each side.
    QRect rect(const Vector2& low, const Vector2& high, int inset) const {
        const QPoint a = pixel(low), b = pixel(high);
        return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                     QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())))
            .adjusted(inset, inset, -inset, -inset);
    }
};

// A world rectangle of a node: its glyph's box, or a channel's slot.
struct Box {
    Vector2 low, high;
    bool contains(const Vector2& p, double slack) const {
        return p.x >= low.x - slack && p.x <= high.x + slack && p.y >= low.y - slack && p.y <= high.y + slack;
    }
};

Box node_box(const CNode& n) {
    const NodeGlyphBody& b = *static_cast<NodeGlyph*>(n.graph_glyph())->body();
    const Vector2 half(b.x_extent() / 2, b.y_extent() / 2);
    return {n.position() - half, n.position() + half};
}

Box slot_box(const CNodeChannel& c) {
    const Vector2 at = c.node()->position();
    return {Vector2(at.x + c.rect().min_x(), at.y + c.rect().min_y()),
            Vector2(at.x + c.rect().max_x(), at.y + c.rect().max_y())};
}

class SampleGraphPicture : public ::testing::Test {
protected:
    void SetUp() override {
        test_app();
        ::setenv("XDG_CONFIG_HOME", home.path.c_str(), 1);
        render_command_start_up();
        SceneSetGraphWindow::install();
        ASSERT_TRUE(app.create_main_frame("IDR_KALDRA_MENU"));
        app.finish_start_up();
        app.main_frame()->resize(1280, 900);
        pump_events_for(20);
        // A stored layout 0 gives the graph window three quarters of the
        // frame, room for the whole sample.
        window_layout_manager().layouts().replace(
            0, QORString("SceneGraphWindow"), new QORWindowLayout(QORRectangle(Vector2(0, 0), 0.75, 0.75), true));
    }
    void TearDown() override {
        window_layout_manager().layouts().clear_set(0);
        set_scene_graph_window_maker(nullptr);
        ::unsetenv("XDG_CONFIG_HOME");
    }

    // The frame as the screenshot switch saves it, read back from its file.
    Shot take(SceneGraphWindow& w, const std::string& file) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.widget()));
        for (int i = 0; i < 3; ++i) {
            CanvasRedrawQueue::instance().flush();
            pump_events_for(10);
        }
        std::filesystem::create_directories(KALDRA_TEST_OUTPUT);
        const QString path = QString::fromStdString(std::string(KALDRA_TEST_OUTPUT) + "/" + file);
        EXPECT_TRUE(app.main_frame()->grab().save(path, "PNG"));
        Shot s;
        s.image = QImage(path).convertToFormat(QImage::Format_RGB32);
        s.canvas_at = w.widget()->mapTo(app.main_frame(), QPoint(0, 0));
        s.canvas_height = w.widget()->height();
        s.canvas = &w.canvas_view();
        return s;
    }

    TempFolder home;
    RecordingAlerts alerts;  // discards the unsaved sample when it closes
    ScopedAlertHandler scoped{&alerts};
    KaldraApp app;
};

// The sample opened in the program's frame, its graph window shown.
SceneSetGraphWindow* open_sample(KaldraApp& app, const TempFolder& home) {
    const std::string scene = home.file("sample.scene");
    std::string error;
    EXPECT_TRUE(write_sample_scene(scene, error)) << error;
    if (!app.open_scene(false, QORString(scene.c_str()), true)) return nullptr;
    SceneWindowSet* set = app.scene_window_set();
    auto* view = set != nullptr ? dynamic_cast<SceneSetGraphWindow*>(set->graph_view()) : nullptr;
    if (view == nullptr || !QTest::qWaitForWindowExposed(view->window().widget())) return nullptr;
    CanvasRedrawQueue::instance().flush();
    pump_events_for(10);
    return view;
}

TEST_F(SampleGraphPicture, EveryNodeBoxShowsItsCategoryColourAndEveryWireJoinsItsSlots) {
    const std::string scene = home.file("sample.scene");
    std::string error;
    ASSERT_TRUE(write_sample_scene(scene, error)) << error;
    ASSERT_TRUE(app.open_scene(false, QORString(scene.c_str()), true));
    SceneWindowSet* set = app.scene_window_set();
    ASSERT_NE(set, nullptr);
    auto* view = dynamic_cast<SceneSetGraphWindow*>(set->graph_view());
    ASSERT_NE(view, nullptr);
    // Titled after the opened scene, not as a new one.
    EXPECT_EQ(view->window().widget()->windowTitle().toStdString(), "Scene Graph - sample");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const Shot shot = take(view->window(), std::string("sample_graph_") + (platform ? platform : "default") + ".png");
    ASSERT_FALSE(shot.image.isNull());
    const QRect canvas_rect(shot.canvas_at, view->window().widget()->size());

    const std::vector<CNode*> nodes = nodes_of(*set->scene()->graph());
    ASSERT_GE(nodes.size(), 5u) << "the sample's levels, what acts on them and the camera";
    std::vector<Rgb> colours;
    int wires = 0;
    for (CNode* n : nodes) {
        SCOPED_TRACE(n->name().c_str());
        auto* glyph = static_cast<NodeGlyph*>(n->graph_glyph());
        ASSERT_NE(glyph, nullptr);
        // Most of the box inside its frame, around the texts, is the category's colour.
        const Rgb want = rgb_of(glyph->body()->category_colour(*n));
        colours.push_back(want);
        const Box box = node_box(*n);
        const QRect inner = shot.rect(box.low, box.high, 3);
        ASSERT_TRUE(canvas_rect.contains(inner)) << "box at " << inner.x() << ", " << inner.y();
        int same = 0;
        for (int y = inner.top(); y <= inner.bottom(); ++y)
            for (int x = inner.left(); x <= inner.right(); ++x) same += close_to(shot.image.pixel(x, y), want, 2);
        EXPECT_GT(same, inner.width() * inner.height() / 2)
            << "box of " << inner.width() << " x " << inner.height() << " wants " << want.r << "," << want.g << ","
            << want.b;

        // Each wire into the node leaves its source's slot, meets this slot,
        // and is drawn all the way between nodes.
        for (int i = 0; n->inputs() != nullptr && i < n->inputs()->count(); ++i) {
            const CNodeChannel& in = *n->inputs()->channel(i);
            for (int c = 0; c < in.connection_count(); ++c) {
                CNodeConnection* conn = in.connection(c);
                auto* wire = static_cast<ConnectionGlyph*>(conn->graph_glyph());
                ASSERT_NE(wire, nullptr);
                ASSERT_EQ(wire->choose_style(), ConnectionGlyph::kOrdinary);
                ++wires;
                EXPECT_TRUE(slot_box(*conn->source()).contains(wire->source_end(), 1.0));
                EXPECT_TRUE(slot_box(in).contains(wire->target_end(), 1.0));
                const Rgb ink = rgb_of(wire->colour());
                int drawn = 0, probed = 0;
                for (int k = 1; k < 40; ++k) {
                    const Vector2 p = wire->source_end() + (wire->target_end() - wire->source_end()) * (k / 40.0);
                    bool on_a_box = false;
                    for (CNode* m : nodes) on_a_box = on_a_box || node_box(*m).contains(p, 2.0);
                    if (on_a_box) continue;
                    ++probed;
                    const QPoint at = shot.pixel(p);
                    bool found = false;
                    for (int dy = -1; dy <= 1 && !found; ++dy)
                        for (int dx = -1; dx <= 1 && !found; ++dx)
                            found = close_to(shot.image.pixel(at + QPoint(dx, dy)), ink, 2);
                    drawn += found;
                }
                EXPECT_GT(probed, 0) << "a wire runs between boxes";
                EXPECT_EQ(drawn, probed) << "from " << conn->source()->node()->name().c_str();
            }
        }
    }
    EXPECT_GE(wires, static_cast<int>(nodes.size()) - 1) << "every node is wired to the output";
    // No box lies on another.
    for (size_t i = 0; i < nodes.size(); ++i)
        for (size_t j = i + 1; j < nodes.size(); ++j) {
            const Box a = node_box(*nodes[i]), b = node_box(*nodes[j]);
            EXPECT_TRUE(a.high.x < b.low.x || b.high.x < a.low.x || a.high.y < b.low.y || b.high.y < a.low.y)
                << nodes[i]->name().c_str() << " and " << nodes[j]->name().c_str();
        }
    // The boxes are told apart by their colours.
    int distinct = 0;
    for (size_t i = 0; i < colours.size(); ++i) {
        bool seen = false;
        for (size_t j = 0; j < i; ++j)
            seen = seen || (colours[j].r == colours[i].r && colours[j].g == colours[i].g && colours[j].b == colours[i].b);
        distinct += !seen;
    }
    EXPECT_GE(distinct, 3);
}

// A node dragged by the pointer in the program's graph window lands on the
// window's grid, from wherever it started; with snapping off it moves by the
// pointer's travel exactly.
TEST_F(SampleGraphPicture, ANodeDraggedInTheGraphWindowLandsOnTheGrid) {
    SceneSetGraphWindow* view = open_sample(app, home);
    ASSERT_NE(view, nullptr);
    SceneGraphWindow& w = view->window();
    QWidget* widget = w.widget();
    GraphicCanvas& canvas = w.canvas_view();
    const DisplayGrid* grid = canvas.inq_grid();
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(w.select_tool(), nullptr);
    CNodeGraph& graph = *app.scene_window_set()->scene()->graph();
    CNode* node = nodes_of(graph).front();
    const auto pixel = [&](const Vector2& world) {
        const Vector2 d = canvas.world_to_canvas(world);
        return QPoint(int(std::lround(d.x)), widget->height() - int(std::lround(d.y)));
    };
    for (bool no_snap : {false, true}) {
        SCOPED_TRACE(no_snap ? "snapping off" : "snapping on");
        w.select_tool()->set_no_snap(no_snap);
        const Vector2 start = node->position();
        const QPoint from = pixel(start), to = from + QPoint(29, -13);
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(widget, from + QPoint(10, -5));
        QTest::mouseMove(widget, to);
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, to);
        const double scale = canvas.inq_scale();
        const Vector2 travelled = start + Vector2(29 / scale, 13 / scale);
        const Vector2 want = no_snap ? travelled : grid->snap(travelled);
        EXPECT_NEAR(node->position().x, want.x, 1e-9);
        EXPECT_NEAR(node->position().y, want.y, 1e-9);
        if (!no_snap) {
            const Vector2 step = grid->inq_effective_spacing();
            EXPECT_NEAR(std::remainder(node->position().x, step.x), 0, 1e-9);
            EXPECT_NEAR(std::remainder(node->position().y, step.y), 0, 1e-9);
            EXPECT_GT((travelled - want).length(), 0.5) << "a drag that lands on the grid by itself shows nothing";
        }
    }
}

// The program's start-up installs the vector services in the scene document;
// a level they make from a file joins the open scene's graph window as a
// node with its box.
TEST_F(SampleGraphPicture, TheSceneVectorServicesMakeLevelsForTheOpenGraph) {
    SceneSetGraphWindow* view = open_sample(app, home);
    ASSERT_NE(view, nullptr);
    SceneVectorServices* services = QORScene::vector_services();
    ASSERT_NE(services, nullptr);
    const std::string file = home.file("logo.eps");
    {
        std::ofstream out(file);
        out << "%!PS\n0 0 moveto 10 0 lineto 10 10 lineto closepath fill\n";
    }
    CNode* node = services->make_eps_node(QORString(file.c_str()));
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->class_name(), "CNodeVector");
    EXPECT_STREQ(node->name().c_str(), "PS");
    CNodeGraph& graph = *app.scene_window_set()->scene()->graph();
    const size_t before = nodes_of(graph).size();
    view->window().add_node_to_graph(node);
    EXPECT_EQ(nodes_of(graph).size(), before + 1);
    EXPECT_NE(node->graph_glyph(), nullptr);
}

// Node boxes set their title and label faces on the window's painter through
// the painter's own font interface, so the program's painter holds them once
// the graph is drawn (it starts with the 9-point default face).
TEST_F(SampleGraphPicture, NodeTextFacesReachTheWindowsPainter) {
    SceneSetGraphWindow* view = open_sample(app, home);
    ASSERT_NE(view, nullptr);
    GraphicCanvasPainter* painter = view->window().canvas_view().inq_painter();
    ASSERT_NE(painter, nullptr);
    EXPECT_FALSE(NodeGlyphBody::title_font().equals(QORFont(0, 9)));
    EXPECT_TRUE(painter->inq_font().equals(NodeGlyphBody::title_font()));
}

}  // namespace

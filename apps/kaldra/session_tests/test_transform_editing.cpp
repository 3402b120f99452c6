// The transform nodes edited on the drawing window's canvas in the program:
// each handle dragged with the select tool, the Scale and Rotate tools
// chosen by their toolbar commands, and the shear node's corners; each drag is
// one undo step of the scene's window set that takes the node back to its
// value at the press, and the picture shows the handles and the drag's outline.
#include <QImage>
#include <QTest>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CNode.h"
#include "CNodeAffineNodes.h"
#include "CNodeChannel.h"
#include "CNodeDescriptor.h"
#include "CNodeGraph.h"
#include "CanvasHostWidget.h"
#include "DWCanvas.h"
#include "DWGlyph.h"
#include "DWGlyphScene.h"
#include "DWGlyphToolkit.h"
#include "DWHandleGlyphs.h"
#include "DWPathNodeGlyph.h"
#include "DWShearGlyph.h"
#include "DWTransformEditorRegistrar.h"
#include "DWTransformTool.h"
#include "DWView.h"
#include "DrawingWindow.h"
#include "DrawingWindowFrame.h"
#include "DrawingWindowMDIChild.h"
#include "DrawingWindowSession.h"
#include "GlyphCanvas.h"
#include "GlyphCanvasRoot.h"
#include "GlyphToolkit.h"
#include "MoveColumn.h"
#include "NumericSubColumn.h"
#include "ProgramSession.h"
#include "QORScene.h"
#include "SceneController.h"
#include "SceneGraphWindow.h"
#include "SceneSetGraphWindow.h"
#include "SceneWindowSet.h"

namespace {
constexpr double kXformSessionPi = 3.14159265358979323846;
// The sample's frame where its rotation has turned its square.
constexpr int kXformFrame = 4;
// The toolkit's Scale, Rotate and Select tool buttons.
constexpr int kXformScaleTool = 50008, kXformRotateTool = 50009, kXformSelectTool = 50001;
}  // namespace

class TransformEditingInProgram : public DrawingWindowSession {
public:
    void SetUp() override {
        ProgramSession::SetUp();
        ASSERT_NE(open_sample_sheet(), nullptr);
        settle();
        ASSERT_TRUE(window() != nullptr && window()->view() != nullptr) << "the sample shows its drawing window";
        // Other tests may have put stand-ins in; the program's editors again.
        DWTransformEditorRegistrar restore;
        turn = node_of_type<CNodeRotate>();
        ASSERT_NE(turn, nullptr);
        show_frame(kXformFrame);
        square = node_below(turn);
        ASSERT_NE(square, nullptr) << "the rotation turns a level";
        zoom_on_square();
    }
    // The square's middle at the canvas's middle, four times as large.
    void zoom_on_square() {
        GlyphCanvasRoot* root = view().canvas()->inq_root();
        auto path = path_of({graph()->output_node(), turn});
        const Vector2 at = project_point(path->inq_matrix(), scene().glyph_of(turn)->box().rect().centre());
        const double z = root->inq_zoom(), zoom = 4 * z;
        const Vector2 world(at.x / z + root->inq_origin_x(), at.y / z + root->inq_origin_y());
        root->set_view(world.x - host()->width() / 2.0 / zoom, world.y - host()->height() / 2.0 / zoom, zoom, false);
        settle();
    }
    // A new node of the class between the rotation and its square, shown.
    template <class T>
    T* insert() {
        unsigned char result = 1;
        auto* n = static_cast<T*>(T::node_descriptor()->make_node(graph(), &result));
        n->add_to_graph(graph());
        CNodeChannel* in = turn->input_channel(0);
        // The scene-graph window lets its wire go first (it does not show the new node).
        auto* graph_view = dynamic_cast<SceneSetGraphWindow*>(app->scene_window_set()->graph_view());
        while (in->connection_count() > 0) {
            if (graph_view != nullptr) graph_view->window().remove_wire_glyph(in->connection(0));
            graph()->disconnect(in->connection(0), true);
        }
        graph()->connect(square->output_channel(0), n->input_channel(0), true);
        graph()->connect(n->output_channel(0), in, true);
        show_frame(kXformFrame);
        return n;
    }
    // The track keyed at the frame and the picture rebuilt: a node apart from its level's box.
    void key_shown(SubColumn* t, double x) {
        key_position(t, kXformFrame, x);
        show_frame(kXformFrame);
    }
    // A shear node apart from its level: scaled, sheared.
    CNodeShearTransform* insert_shear() {
        auto* n = insert<CNodeShearTransform>();
        key_position(n->x_scale_track(), kXformFrame, 1.25);
        key_position(n->shear_track(), kXformFrame, 10);
        show_frame(kXformFrame);
        return n;
    }
    // A press, moves along the way and the release, after a click that selects.
    // The pointer leaves the click's point and comes back between: a second
    // unmoved press there would cycle on to the next glyph under it.
    void drag(const QPoint& from, const std::vector<QPoint>& moves, bool select_first = true) {
        if (select_first) {
            QTest::mouseClick(host(), Qt::LeftButton, Qt::NoModifier, from);
            settle();
            QTest::mouseMove(host(), from + QPoint(4, 4));
            QTest::mouseMove(host(), from);
        }
        QTest::mousePress(host(), Qt::LeftButton, Qt::NoModifier, from);
        for (const QPoint& p : moves) QTest::mouseMove(host(), p);
        QTest::mouseRelease(host(), Qt::LeftButton, Qt::NoModifier, moves.empty() ? from : moves.back());
        settle();
    }
    static std::vector<QPoint> steps(const QPoint& from, const QPoint& to, int n) {
        std::vector<QPoint> out;
        for (int i = 1; i <= n; ++i) out.push_back(from + (to - from) * i / n);
        return out;
    }
    // Whether a pixel within two of the point has the colour (to 0.2 a channel).
    static bool near_colour(const QImage& shot, const QPoint& p, const QORColour& c) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const QPoint q = p + QPoint(dx, dy);
                if (!shot.rect().contains(q)) continue;
                const QColor s = shot.pixelColor(q);
                if (std::fabs(s.redF() - c.red()) < 0.2 && std::fabs(s.greenF() - c.green()) < 0.2 &&
                    std::fabs(s.blueF() - c.blue()) < 0.2)
                    return true;
            }
        return false;
    }
    static double track(SubColumn* t, int frame, int component = 0) {
        auto* n = dynamic_cast<NumericSubColumn*>(t);
        return n != nullptr ? n->value(component, frame) : std::nan("");
    }

    CNodeRotate* turn = nullptr;
    CNode* square = nullptr;
};

TEST_F(TransformEditingInProgram, EveryHandleDraggedIsOneNamedUndoStepBackToThePressValue) {
    struct Case {
        const char* name;
        const char* step;
        // Inserts the node (or takes the rotation), returns the dragged
        // track's value reader and the drag's pixels.
        std::function<void(TransformEditingInProgram&, std::function<double()>&, QPoint&, QPoint&)> make;
    };
    const Case cases[] = {
        {"the rotation handle", "nodeedit/UndoRotate",
         [](TransformEditingInProgram& t, std::function<double()>& read, QPoint& from, QPoint& to) {
             auto path = t.path_of({t.graph()->output_node(), t.turn});
             const QORRectangle b = t.scene().glyph_of(t.turn)->box().rect();
             const Vector2 grab(b.max_x(), b.min_y() + 0.2 * b.height());
             const double r = std::hypot(grab.x, grab.y), a = std::atan2(grab.y, grab.x) + kXformSessionPi / 3;
             from = t.pixel_of(*path, grab);
             to = t.pixel_of(*path, Vector2(r * std::cos(a), r * std::sin(a)));
             CNodeRotate* n = t.turn;
             read = [n] { return n->angle_at(kXformFrame); };
         }},
        {"an XY scale", "nodeedit/UndoXYScale",
         [](TransformEditingInProgram& t, std::function<double()>& read, QPoint& from, QPoint& to) {
             auto* n = t.insert<CNodeXYScale>();
             // Twice the level's box each way, whose edges would be as near as its own.
             t.key_shown(n->x_scale_track(), 2.0);
             t.key_shown(n->y_scale_track(), 2.0);
             auto path = t.path_of({t.graph()->output_node(), t.turn, n});
             const QORRectangle b = t.scene().glyph_of(n)->box().rect();
             from = t.pixel_of(*path, Vector2(b.max_x(), b.centre().y));
             to = t.pixel_of(*path, Vector2(b.max_x() * 1.25, b.centre().y * 1.25));
             read = [n] { return n->x_scale_at(kXformFrame) * 1000 + n->y_scale_at(kXformFrame); };
         }},
        {"a transform node's box", "xsheet/UndoMove",
         [](TransformEditingInProgram& t, std::function<double()>& read, QPoint& from, QPoint& to) {
             auto* n = t.insert<CNodeTransform>();
             // Twice the level's box, whose edges and tag would be as near as its own.
             t.key_shown(n->scale_track(), 2.0);
             auto path = t.path_of({t.graph()->output_node(), t.turn, n});
             const QORRectangle b = t.scene().glyph_of(n)->box().rect();
             from = t.pixel_of(*path, Vector2(b.max_x(), b.min_y() + 0.3 * b.height()));
             to = t.pixel_of(*path, Vector2(b.max_x() + 25, b.min_y() + 0.3 * b.height() + 15));
             read = [n] { return n->move_offset_at(kXformFrame).x * 1000 + n->move_offset_at(kXformFrame).y; };
         }},
        {"a transform node's pivot", "nodeedit/UndoMoveCenter",
         [](TransformEditingInProgram& t, std::function<double()>& read, QPoint& from, QPoint& to) {
             auto* n = t.insert<CNodeTransform>();
             auto path = t.path_of({t.graph()->output_node(), t.turn, n});
             from = t.pixel_of(*path, Vector2(0, 0));
             to = t.pixel_of(*path, Vector2(20, 12));
             read = [n] { return n->center_at(kXformFrame).x * 1000 + n->center_at(kXformFrame).y; };
         }},
        {"a shear node's edge (its two corners)", "nodeedit/UndoShear",
         [](TransformEditingInProgram& t, std::function<double()>& read, QPoint& from, QPoint& to) {
             auto* n = t.insert_shear();
             auto* g = dynamic_cast<DWShearGlyph*>(t.scene().glyph_of(n));
             ASSERT_NE(g, nullptr);
             auto path = t.path_of({t.graph()->output_node(), t.turn, n});
             const DWShearGlyph::Corners& q = g->corners();
             const Vector2 c = (q[1] + q[2]) * 0.5;
             from = t.pixel_of(*path, c);
             to = t.pixel_of(*path, c + (q[1] - q[0]) * 0.25);
             read = [n] { return n->scale_at(kXformFrame).x * 1000 + n->shear_factor_at(kXformFrame); };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::function<double()> read;
        QPoint from, to;
        c.make(*this, read, from, to);
        ASSERT_TRUE(read);
        redraw();
        const double before = read();
        drag(from, steps(from, to, 10));
        EXPECT_GT(std::fabs(read() - before), 1e-6) << "the drag changed the node";
        EXPECT_TRUE(std::isfinite(read()));
        ASSERT_TRUE(undo_names(c.step));
        choose(kEditUndo);
        EXPECT_NEAR(read(), before, 1e-6) << "one undo takes the whole drag back";
        EXPECT_FALSE(undo_names(c.step)) << "and no second step of the drag is left";
    }
}

TEST_F(TransformEditingInProgram, TheScaleAndRotateToolsChosenByTheirButtonsTransformTheSelectedShearNode) {
    auto* n = insert_shear();
    auto* g = dynamic_cast<DWShearGlyph*>(scene().glyph_of(n));
    ASSERT_NE(g, nullptr);
    auto path = path_of({graph()->output_node(), turn, n});
    const Vector2 corner = g->corners()[2];
    redraw();
    // Selected with the select tool by a click on the quad's corner.
    QTest::mouseClick(host(), Qt::LeftButton, Qt::NoModifier, pixel_of(*path, corner));
    settle();
    // The window may have remade its glyphs meanwhile.
    g = dynamic_cast<DWShearGlyph*>(scene().glyph_of(n));
    ASSERT_NE(g, nullptr);
    const Vector2 pivot = g->centre_of_corners();
    struct Case {
        int button;
        const char* name;
        Vector2 to;  // where the corner is dragged, about the pivot
        std::function<bool()> changed;
    };
    const Vector2 s = corner - pivot;
    const Case cases[] = {
        {kXformScaleTool, "the Scale tool doubles the quad", pivot + s * 2,
         [n] { return std::fabs(n->scale_at(kXformFrame).x - 2.5) < 0.05 && std::fabs(n->scale_at(kXformFrame).y - 2) < 0.05; }},
        {kXformRotateTool, "the Rotate tool turns it a sixth", pivot + s.rotated(kXformSessionPi / 3),
         [n] { return std::fabs(n->angle_degrees_at(kXformFrame)) > 20; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        choose(c.button);
        auto* tool = dynamic_cast<DWTransformTool*>(window()->toolkit()->tool());
        ASSERT_NE(tool, nullptr) << "the button chose the drawing window's transform tool";
        const QPoint from = pixel_of(*path, corner), to = pixel_of(*path, c.to);
        drag(from, steps(from, to, 12), false);
        EXPECT_TRUE(c.changed());
        ASSERT_TRUE(undo_names("nodeedit/UndoShear"));
        choose(kEditUndo);
        EXPECT_NEAR(n->scale_at(kXformFrame).x, 1.25, 1e-6);
        EXPECT_NEAR(n->angle_degrees_at(kXformFrame), 0, 1e-6);
    }
    choose(kXformSelectTool);
}

TEST_F(TransformEditingInProgram, ThePictureShowsTheDraggedQuadAndAFoldedQuadIsRefused) {
    auto* n = insert_shear();
    auto* g = dynamic_cast<DWShearGlyph*>(scene().glyph_of(n));
    ASSERT_NE(g, nullptr);
    auto path = path_of({graph()->output_node(), turn, n});
    const DWShearGlyph::Corners c = g->corners();
    const Vector2 right_mid = (c[1] + c[2]) * 0.5, left_mid = (c[0] + c[3]) * 0.5;
    QTest::mouseClick(host(), Qt::LeftButton, Qt::NoModifier, pixel_of(*path, right_mid));
    settle();
    const QImage shot = redraw();
#ifdef KALDRA_TEST_OUTPUT
    shot.save(KALDRA_TEST_OUTPUT "/transform_editing_quad.png");
#endif

    // A drag's outline follows the pointer in the quad's colour.
    const QPoint from = pixel_of(*path, right_mid), out = pixel_of(*path, right_mid + (c[1] - c[0]) * 0.25);
    // The pointer leaves the click's point and comes back: a second unmoved press
    // there would cycle on to the level whose edge is near, whenever no scene
    // rebuild came between to clear the click's pick.
    QTest::mouseMove(host(), from + QPoint(4, 4));
    QTest::mouseMove(host(), from);
    QTest::mousePress(host(), Qt::LeftButton, Qt::NoModifier, from);
    for (const QPoint& p : steps(from, out, 6)) QTest::mouseMove(host(), p);
    const QImage dragging = redraw();
    // The window may have remade its glyphs since the click.
    g = dynamic_cast<DWShearGlyph*>(scene().glyph_of(n));
    ASSERT_NE(g, nullptr);
#ifdef KALDRA_TEST_OUTPUT
    dragging.save(KALDRA_TEST_OUTPUT "/transform_editing_drag.png");
#endif
    EXPECT_FALSE(g->refused());
    EXPECT_TRUE(near_colour(dragging, pixel_of(*path, g->dragged()[1]), g->selected_colour())) << "the dragged corner";
    QTest::mouseRelease(host(), Qt::LeftButton, Qt::NoModifier, out);
    settle();
    ASSERT_TRUE(undo_names("nodeedit/UndoShear"));
    choose(kEditUndo);
    const double x_scale = n->scale_at(kXformFrame).x;

    // Corner 1 carried onto the centre takes corner 3 there too: the quad is
    // a line (as no pointer can place it exactly): refused, and nothing written.
    g = dynamic_cast<DWShearGlyph*>(scene().glyph_of(n));
    ASSERT_NE(g, nullptr);
    g->update_bounds();  // the undo's values
    GlyphInstancePtrEDList* list = window()->toolkit()->inq_selection();
    ASSERT_TRUE(list != nullptr && !list->empty());
    auto selected = std::make_unique<GlyphCanvas>(*(*list)[0]);
    ASSERT_EQ(selected->inq_current(), g);
    const DWShearGlyph::Corners d = g->corners();
    const Vector2 centre = g->centre_of_corners();
    g->pick_distance(d[1], 0, 0);
    Matrix44 fold;
    fold.set_translation(centre - d[1]);
    selected->begin_drag();
    selected->drag_to(fold);
    EXPECT_TRUE(g->refused());
    selected->end_drag_to(fold);
    settle();
    EXPECT_FALSE(undo_names("nodeedit/UndoShear")) << "a refused drag files nothing";
    EXPECT_NEAR(n->scale_at(kXformFrame).x, x_scale, 1e-9) << "and leaves the node as it was";
    EXPECT_TRUE(std::isfinite(n->shear_factor_at(kXformFrame)));
}

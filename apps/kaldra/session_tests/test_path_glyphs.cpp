// Motion paths on the drawing window's canvas in the program: a translate, a
// transform and the camera whose "Move" columns are in Path mode show their
// curves and frame-number labels; switching a column out of Path mode takes
// them down; a node outside Path mode is dragged as one undo step; and the
// path is entered as the nested path toolkit, where a knot is dragged, a
// marker placed and the picture under the path dimmed.
#include <QAction>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CNode.h"
#include "CNodeAffineNodes.h"
#include "CNodeCamera.h"
#include "CNodeChannel.h"
#include "CNodeDescriptor.h"
#include "CNodeGraph.h"
#include "CanvasFillGraphic.h"
#include "CanvasHostWidget.h"
#include "ColumnView.h"
#include "CommandToolBar.h"
#include "DWCanvas.h"
#include "DWGlyphScene.h"
#include "DWPathCurveGlyph.h"
#include "DWPathKeyLabels.h"
#include "DWPathNodeGlyph.h"
#include "DWPathToolkit.h"
#include "DWTransformEditorRegistrar.h"
#include "DWUpdateListener.h"
#include "DWView.h"
#include "DrawingWindow.h"
#include "DrawingWindowFrame.h"
#include "DrawingWindowMDIChild.h"
#include "GlyphCanvas.h"
#include "GlyphCanvasRoot.h"
#include "GlyphFont.h"
#include "GlyphToolkit.h"
#include "KaldraColourPrefs.h"
#include "MoveColumn.h"
#include "MoveColumnView.h"
#include "PathTestSupport.h"
#include "DrawingWindowSession.h"
#include "QORScene.h"
#include "SceneController.h"
#include "SceneGraphWindow.h"
#include "SceneSetGraphWindow.h"
#include "SceneWindowSet.h"
#include "ToolbarDescription.h"
#include "XSheetView.h"
#include "XSheetWindow_WIN32.h"

namespace {
// The frame shown: between the keys at 1 and 8 of every path.
constexpr int kPathGlyphsFrame = 4;
// The drawing window's toolbar button that enters the selected glyph's toolkit,
// and the path toolkit's buttons of its select tool, marker tool and dim switch.
constexpr int kPathGlyphsOpenToolkit = 50005, kPathGlyphsSelectTool = 50030, kPathGlyphsMarkerTool = 50033,
              kPathGlyphsDim = 50045;

// Counts the drawing window's update requests.
struct PathGlyphsViewCount : DWUpdateListener {
    explicit PathGlyphsViewCount(DWView& v) : view(v) { view.add_update_listener(this); }
    ~PathGlyphsViewCount() override { view.remove_update_listener(this); }
    void view_updated() override { ++updates; }
    DWView& view;
    int updates = 0;
};
}  // namespace

class PathGlyphsInProgram : public DrawingWindowSession {
public:
    void SetUp() override {
        DrawingWindowSession::SetUp();
        ASSERT_NE(open_sample_sheet(), nullptr);
        settle();
        ASSERT_TRUE(window() != nullptr && window()->view() != nullptr) << "the sample shows its drawing window";
        DWTransformEditorRegistrar restore;
        turn = node_of_type<CNodeRotate>();
        camera = node_of_type<CNodeCamera>();
        translate = node_of_type<CNodeTranslate>();
        ASSERT_TRUE(turn != nullptr && camera != nullptr && translate != nullptr);
        CNodeChannel* in = turn->input_channel(0);
        ASSERT_GT(in->connection_count(), 0);
        CNode* square = in->connection(0)->source()->node();
        // A transform between the rotation and its square.
        transform = make<CNodeTransform>();
        auto* graph_view = dynamic_cast<SceneSetGraphWindow*>(app->scene_window_set()->graph_view());
        while (in->connection_count() > 0) {
            if (graph_view != nullptr) graph_view->window().remove_wire_glyph(in->connection(0));
            graph()->disconnect(in->connection(0), true);
        }
        graph()->connect(square->output_channel(0), transform->input_channel(0), true);
        graph()->connect(transform->output_channel(0), in, true);
        // The sheet's own move columns go to Path mode as the user switches them there.
        for (MoveColumn* m : {translate->move_track(), camera->move_track()}) {
            MoveColumnView* v = move_view_of(m);
            ASSERT_NE(v, nullptr) << "the sheet shows the move column";
            ASSERT_TRUE(v->apply_mode(MoveColumn::kPath));
        }
        transform->move_track()->set_mode(MoveColumn::kPath);
        settle();
        // Each path a straight curve of three knots in its node's parent's
        // coordinates, keyed at 1 on its start and at 8 half-way along its second segment.
        give_path(translate->move_track(), kTranslatePath, 100);
        give_path(transform->move_track(), kTransformPath, 30);
        give_path(camera->move_track(), kCameraPath, 30);
        show_frame(kPathGlyphsFrame);
        // Three times as large about the origin.
        const double zoom = 3 * root()->inq_zoom();
        root()->set_view(-host()->width() / 2.0 / zoom, -host()->height() / 2.0 / zoom, zoom, false);
        // The drawing window in front takes the toolkit's commands.
        window()->to_front();
        settle();
    }
    // The paths' first knots.
    const Vector2 kTranslatePath{-150, 90}, kTransformPath{-40, -20}, kCameraPath{-30, 0};
    Vector2 start_of(CNode* n) const {
        return n == translate ? kTranslatePath : n == transform ? kTransformPath : kCameraPath;
    }
    template <class T>
    T* make() {
        unsigned char result = 1;
        auto* n = static_cast<T*>(T::node_descriptor()->make_node(graph(), &result));
        n->add_to_graph(graph());
        return n;
    }
    static void give_path(MoveColumn* move, const Vector2& start, double step) {
        auto* track = dynamic_cast<PathSubColumn*>(move->path_track());
        ASSERT_NE(track, nullptr);
        PathNumericColumnPolicy& p = *track->path_policy();
        SetSquidge* s = pathtest::polygon(*p.curves(), {start, start + Vector2(step, 0), start + Vector2(2 * step, 0)}, false);
        pathtest::path_key(*track, 1, pathtest::bead(p, *s, 0, 0.0));
        pathtest::path_key(*track, 8, pathtest::bead(p, *s, 1, 0.5));
    }
    DrawingWindowFrame* owner() const {
        SceneWindowSet* set = app->scene_window_set();
        return set != nullptr ? dynamic_cast<DrawingWindowFrame*>(set->drawing_seam()) : nullptr;
    }
    GlyphCanvasRoot* root() const { return view().canvas()->inq_root(); }
    DWPathNodeGlyph* glyph_of(CNode* n) const { return dynamic_cast<DWPathNodeGlyph*>(scene().glyph_of(n)); }
    // The glyph path down to the node, whose matrix takes the node's parent's coordinates to the canvas.
    std::unique_ptr<GlyphCanvas> path_to(CNode* n) const {
        std::vector<CNode*> chain{graph()->output_node()};
        if (n == translate) chain.push_back(translate);
        if (n == transform) chain.insert(chain.end(), {turn, transform});
        std::unique_ptr<GlyphCanvas> p(scene().path_to(chain));
        if (p != nullptr) p->update();
        return p;
    }
    Vector2 canvas_of(CNode* n, const Vector2& local) const {
        auto p = path_to(n);
        return p != nullptr ? project_point(p->inq_matrix(), local) : Vector2(-1e6, -1e6);
    }
    bool rendered(int ms = 20000) {
        QElapsedTimer clock;
        clock.start();
        // The frames shown here were set on the view directly: the view acts
        // on them at its canvas's updates, as a redraw of the screen makes them.
        while (owner()->rendering() && clock.elapsed() < ms) {
            view().canvas()->update();
            QTest::qWait(20);
            settle();
        }
        return !owner()->rendering();
    }
    QImage redraw(const char* leaf) {
        QImage shot = DrawingWindowSession::redraw();
#ifdef KALDRA_TEST_OUTPUT
        shot.save(QString::fromUtf8(KALDRA_TEST_OUTPUT) + "/" + leaf);
#endif
        return shot;
    }
    // The label of a bead at this canvas point: white inside its box, black on its frame.
    bool label_at(const QImage& shot, const Vector2& bead) const {
        const Vector2 inside(bead.x + DWPathKeyLabels::kOffset + 1.5, bead.y + DWPathKeyLabels::kOffset + 1.5);
        const Vector2 frame(bead.x + DWPathKeyLabels::kOffset, bead.y + DWPathKeyLabels::kOffset + 6);
        return near_colour(shot, pixel_of_canvas(inside), QORColour(1, 1, 1), 0) &&
               near_colour(shot, pixel_of_canvas(frame), QORColour(0, 0, 0), 1);
    }
    // The path toolkit in front, or null.
    DWPathToolkit* path_kit() const { return dynamic_cast<DWPathToolkit*>(root()->inq_toolkit()); }
    // A press of the path toolkit's toolbar button of the command; where the
    // bar has no button (its picture is missing) the toolkit is handed the
    // button's tool or command as the bar's router hands it.
    void path_button(int command) {
        CommandToolBar* bar = DWPathToolkit::shared_toolbar();
        for (const DWPathToolkit::Entry& e : DWPathToolkit::kTable) {
            if (e.command != command) continue;
            QAction* a = bar != nullptr ? bar->action_at(static_cast<int>(&e - DWPathToolkit::kTable)) : nullptr;
            if (a != nullptr) {
                a->trigger();
            } else if (DWPathToolkit* kit = path_kit()) {
                if (e.kind == 1)
                    kit->select_tool(e.code);
                else
                    kit->do_glyph_action(e.code);
            }
            settle();
            return;
        }
        ADD_FAILURE() << "no button " << command;
    }
    // The sheet window's view of a move column.
    MoveColumnView* move_view_of(MoveColumn* move) const {
        XSheetWindow_WIN32* w = sheet_window();
        XSheetView* r = w != nullptr ? w->root_view() : nullptr;
        if (r == nullptr) return nullptr;
        for (SubColumnView* column : r->children())
            if (auto* c = dynamic_cast<ColumnView*>(column))
                for (SubColumnView* v : c->children())
                    if (auto* m = dynamic_cast<MoveColumnView*>(v))
                        if (m->move_column() == move) return m;
        return nullptr;
    }

    CNodeRotate* turn = nullptr;
    CNodeCamera* camera = nullptr;
    CNodeTranslate* translate = nullptr;
    CNodeTransform* transform = nullptr;
};

TEST_F(PathGlyphsInProgram, PathsShowTheirCurvesAndKeyLabelsAndLeavingPathModeTakesThemDown) {
    const QORColour curve_colour = KaldraColourPrefs::instance().colours();
    std::vector<CNode*> nodes{translate, transform, camera};
    for (CNode* n : nodes) {
        DWPathNodeGlyph* g = glyph_of(n);
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(g->path_shown());
        EXPECT_EQ(g->curves().size(), 1u);
        EXPECT_NE(g->labels(), nullptr);
        EXPECT_TRUE(g->has_edit_toolkit());
    }
    const QImage shot = redraw("path_glyphs.png");
    for (CNode* n : nodes) {
        SCOPED_TRACE(n == translate ? "translate" : n == transform ? "transform" : "camera");
        const Vector2 start = start_of(n), step(n == translate ? 100 : 30, 0);
        EXPECT_TRUE(near_colour(shot, pixel_of_canvas(canvas_of(n, start + step * 0.7)), curve_colour)) << "its curve";
        EXPECT_TRUE(label_at(shot, canvas_of(n, start))) << "the label of frame 1";
        EXPECT_TRUE(label_at(shot, canvas_of(n, start + step * 1.5))) << "the label of frame 8";
    }

    // Out of Path mode through the sheet's move column: the translate's curve and labels go.
    MoveColumnView* move = move_view_of(translate->move_track());
    ASSERT_NE(move, nullptr);
    const Vector2 label = canvas_of(translate, kTranslatePath);
    ASSERT_TRUE(move->apply_mode(MoveColumn::kSeparate));
    settle();
    DWPathNodeGlyph* g = glyph_of(translate);
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->path_shown());
    EXPECT_TRUE(g->curves().empty());
    EXPECT_EQ(g->labels(), nullptr);
    EXPECT_FALSE(g->has_edit_toolkit()) << "no path toolkit is offered";
    const QImage after = redraw("path_glyphs_separate.png");
    EXPECT_FALSE(label_at(after, label));
    EXPECT_TRUE(label_at(after, canvas_of(transform, kTransformPath))) << "the others stay";
}

TEST_F(PathGlyphsInProgram, ANodeOutOfPathModeIsDraggedAsOneUndoStep) {
    MoveColumnView* move = move_view_of(translate->move_track());
    ASSERT_NE(move, nullptr);
    ASSERT_TRUE(move->apply_mode(MoveColumn::kSeparate));
    settle();
    DWPathNodeGlyph* g = glyph_of(translate);
    ASSERT_NE(g, nullptr);
    ASSERT_FALSE(g->path_shown());
    redraw("path_glyphs_drag.png");
    // The window may make its glyphs again as it redraws: taken again.
    g = glyph_of(translate);
    ASSERT_NE(g, nullptr);
    // The ball's box, grabbed half-way up its right side.
    const QORRectangle b = g->box().rect();
    const QPoint from = pixel_of_canvas(canvas_of(camera, Vector2(b.max_x(), b.centre().y)));
    const QPoint to = from + QPoint(30, -12);
    const Vector2 before = translate->move_offset_at(kPathGlyphsFrame);
    QTest::mouseClick(host(), Qt::LeftButton, Qt::NoModifier, from);
    settle();
    QTest::mouseMove(host(), from + QPoint(4, 4));
    QTest::mouseMove(host(), from);
    QTest::mousePress(host(), Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 10; ++i) QTest::mouseMove(host(), from + (to - from) * i / 10);
    QTest::mouseRelease(host(), Qt::LeftButton, Qt::NoModifier, to);
    settle();
    const Vector2 after = translate->move_offset_at(kPathGlyphsFrame);
    EXPECT_GT((after - before).length(), 1.0) << "the drag moved the node";
    ASSERT_TRUE(undo_names("xsheet/UndoMove"));
    choose(kEditUndo);
    EXPECT_NEAR(translate->move_offset_at(kPathGlyphsFrame).x, before.x, 1e-6) << "one undo takes the drag back";
    EXPECT_NEAR(translate->move_offset_at(kPathGlyphsFrame).y, before.y, 1e-6);
}

TEST_F(PathGlyphsInProgram, EnteringAPathGivesThePathToolkitWhereAKnotIsDraggedAMarkerPlacedAndThePictureDimmed) {
    ASSERT_TRUE(rendered());
    const QImage plain = redraw("path_glyphs_toolkit_before.png");
    // Taken after the redraw, and again after each event, since the window may make its glyphs again.
    DWPathNodeGlyph* g = glyph_of(transform);
    ASSERT_NE(g, nullptr);
    // The transform selected by a click on its box's right side, then its path entered.
    const QORRectangle b = g->box().rect();
    auto path = path_to(transform);
    ASSERT_NE(path, nullptr);
    Matrix44 to_parent = path->inq_matrix();
    const QPoint edge = pixel_of_canvas(project_point(to_parent, Vector2(b.max_x(), b.centre().y)));
    QTest::mouseClick(host(), Qt::LeftButton, Qt::NoModifier, edge);
    settle();
    g = glyph_of(transform);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->is_selected());
    choose(kPathGlyphsOpenToolkit);
    ASSERT_NE(path_kit(), nullptr) << "the nested path toolkit";
    g = glyph_of(transform);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(path_kit(), g->path_toolkit());
    EXPECT_EQ(std::string(DWPathToolkit::toolbar_description().resource), "IDR_PATHTOOLKIT");

    // The middle knot dragged with the select tool: one undo step, the path's knot moved.
    path_button(kPathGlyphsSelectTool);
    auto* track = dynamic_cast<PathSubColumn*>(transform->move_track()->path_track());
    ASSERT_NE(track, nullptr);
    auto curve = [&] { return static_cast<SetSquidge*>(track->path_policy()->curves()->squidges().head()->object()); };
    const Vector2 knot = pathtest::knot(*curve(), 1)->point();
    const QPoint from = pixel_of_canvas(canvas_of(transform, knot));
    const QPoint to = from + QPoint(0, -15);
    QTest::mousePress(host(), Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 5; ++i) QTest::mouseMove(host(), from + (to - from) * i / 5);
    QTest::mouseRelease(host(), Qt::LeftButton, Qt::NoModifier, to);
    settle();
    EXPECT_GT(pathtest::knot(*curve(), 1)->point().y - knot.y, 3.0) << "the path's knot went up";
    EXPECT_TRUE(undo_names("nodeedit/UndoVectorEdit"));
    choose(kEditUndo);
    EXPECT_NEAR(pathtest::knot(*curve(), 1)->point().y, knot.y, 1e-6) << "one undo puts it back";

    // A marker placed on the curve with the marker tool, in the toolkit shown again after the undo.
    auto beads = [&] {
        int n = 0;
        for (Knot* k = curve()->head(); k != nullptr; k = k->next())
            for (BaseBeadKnot* e = k->next_along(); e != nullptr && e->kind() == 1; e = e->next_along()) ++n;
        return n;
    };
    const int markers = beads();
    if (path_kit() == nullptr) choose(kPathGlyphsOpenToolkit);
    ASSERT_NE(path_kit(), nullptr);
    path_button(kPathGlyphsMarkerTool);
    const QPoint on_curve = pixel_of_canvas(canvas_of(transform, kTransformPath + Vector2(50, 0)));
    QTest::mouseClick(host(), Qt::LeftButton, Qt::NoModifier, on_curve);
    settle();
    EXPECT_EQ(beads(), markers + 1) << "a marker on the path";

    // The picture under the path at half alpha.
    if (path_kit() == nullptr) choose(kPathGlyphsOpenToolkit);
    ASSERT_NE(path_kit(), nullptr);
    const bool dimmed = path_kit()->dimmed();
    path_button(kPathGlyphsDim);
    ASSERT_NE(path_kit(), nullptr);
    EXPECT_NE(path_kit()->dimmed(), dimmed);
    ASSERT_TRUE(rendered());
    const QImage dim = redraw("path_glyphs_toolkit_dimmed.png");
    // A point of the picture under the rotation, away from the glyphs' lines.
    const QPoint inside = pixel_of_canvas(canvas_of(transform, Vector2(0, 35)));
    const QColor was = plain.pixelColor(inside), now = dim.pixelColor(inside);
    EXPECT_GT(std::abs(was.red() - now.red()) + std::abs(was.green() - now.green()) + std::abs(was.blue() - now.blue()),
              40)
        << "the image is fainter";
    // Exactly the picture at half alpha over the canvas's own background.
    auto* backdrop = dynamic_cast<CanvasColourStyle*>(view().canvas()->inq_background());
    ASSERT_NE(backdrop, nullptr);
    const QORColour under = backdrop->colour();
    const int picture[3] = {was.red(), was.green(), was.blue()}, shown[3] = {now.red(), now.green(), now.blue()};
    const double canvas[3] = {under.red(), under.green(), under.blue()};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(shown[c], (picture[c] + 255.0 * canvas[c]) / 2, 1.5) << "channel " << c;
    if (path_kit() != nullptr && path_kit()->dimmed()) path_button(kPathGlyphsDim);
}

TEST_F(PathGlyphsInProgram, AKnotMovedWhileTheSheetShowsThePathRefreshesTheSheetAndTheDrawingWindowOnce) {
    auto* track = dynamic_cast<PathSubColumn*>(translate->move_track()->path_track());
    ASSERT_NE(track, nullptr);
    SubColumnView* sheet_path = SubColumnView::view_of(track);
    ASSERT_NE(sheet_path, nullptr) << "the sheet shows the translate's path";
    redraw("path_glyphs_sheet_refresh.png");
    // Taken after the redraw and again after the click, since the window may make its glyphs again.
    DWPathNodeGlyph* g = glyph_of(translate);
    ASSERT_NE(g, nullptr);
    // The translate selected by a click on its box's right side, then its path entered.
    const QORRectangle b = g->box().rect();
    QTest::mouseClick(host(), Qt::LeftButton, Qt::NoModifier,
                      pixel_of_canvas(canvas_of(camera, Vector2(b.max_x(), b.centre().y))));
    settle();
    g = glyph_of(translate);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->is_selected());
    choose(kPathGlyphsOpenToolkit);
    ASSERT_NE(path_kit(), nullptr);
    path_button(kPathGlyphsSelectTool);
    auto curve = [&] { return static_cast<SetSquidge*>(track->path_policy()->curves()->squidges().head()->object()); };
    const Vector2 knot = pathtest::knot(*curve(), 1)->point();
    const QPoint from = pixel_of_canvas(canvas_of(translate, knot));
    QTest::mousePress(host(), Qt::LeftButton, Qt::NoModifier, from);
    settle();

    // One motion of the knot: one write-back into the sheet's path.
    const int sheet_refreshes = sheet_path->refresh_count();
    PathGlyphsViewCount drawing(view());
    QTest::mouseMove(host(), from + QPoint(0, -15));
    EXPECT_GT(pathtest::knot(*curve(), 1)->point().y - knot.y, 3.0) << "the path's knot went up";
    EXPECT_EQ(sheet_path->refresh_count() - sheet_refreshes, 1) << "the sheet's view of the path is refreshed once";
    EXPECT_EQ(drawing.updates, 1) << "the drawing window is asked to update once";
    QTest::mouseRelease(host(), Qt::LeftButton, Qt::NoModifier, from + QPoint(0, -15));
    settle();
    EXPECT_TRUE(undo_names("nodeedit/UndoVectorEdit"));
}

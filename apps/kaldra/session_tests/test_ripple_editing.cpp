// The ripple nodes' editor in the program: a wave and a grid ripple put into
// the sample scene show their ring, handles and lines in the drawing window
// once selected, and each drag of a part there is one "ripple/..." undo step
// of the scene's window set, whose undo gives back the values at the press.
#include <QImage>
#include <QMdiSubWindow>
#include <QTest>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CNode.h"
#include "CNodeAffineNodes.h"
#include "CNodeChannel.h"
#include "CNodeGraph.h"
#include "CanvasHostWidget.h"
#include "ChangeManager.h"
#include "DWCanvas.h"
#include "DWGlyphScene.h"
#include "DWView.h"
#include "DrawingWindow.h"
#include "DrawingWindowFrame.h"
#include "DrawingWindowMDIChild.h"
#include "GlyphCanvas.h"
#include "GlyphCanvasRoot.h"
#include "NumericSubColumn.h"
#include "ProgramSession.h"
#include "QORScene.h"
#include "RippleGlyph.h"
#include "RippleNodes.h"
#include "SceneBuilder.h"
#include "SceneController.h"
#include "SceneWindowSet.h"

namespace {

// Ripple edits are checked from the mouse event through to the stored value and the painted pixel.
// The fixture writes a scene file holding one wave and one grid ripple, lets the program open it,
// and looks the nodes up again in the opened graph. Tests then select a ripple, centre the view on
// it and turn ripple coordinates into widget pixels for the simulated mouse. Results are read back
// from the node's sub-columns, which these numbers index, from the undo position, and from a grab
// of the canvas. Selection and view must be set before pixels are computed, because both the glyph
// and its projection depend on them.
enum RippleTrack { kRippleSpacing = 1, kRippleAngle = 2, kRippleIntensity = 3, kRippleEastWest = 4, kRippleNorthSouth = 5 };

double ripple_value(CNodeRipple* node, int track) {
    // The cast is used at once, so the track has to be one whose sub-column is a NumericSubColumn.
    return dynamic_cast<NumericSubColumn*>(node->get_sub_column(track))->value(0, 1);
}

// Puts the ripple between the node and the camera it fed.
void ripple_insert(CNodeGraph* graph, SceneBuilder& build, CNode* from, CNode* ripple, CNode* camera) {
    QORLinkedList connections(false);
    // The connections are gathered first and the loop ends at the first one that reaches the
    // camera. With no such connection nothing changes and the ripple stays unconnected.
    from->output_connections(connections);
    for (QORLinkOb* l = connections.head(); l != nullptr; l = l->next()) {
        auto* c = static_cast<CNodeConnection*>(l->object());
        if (c->target() != nullptr && c->target()->node() == camera) {
            // Read before the disconnect, while the connection still has its target; the ripple
            // must take over the same camera input.
            const int input = c->target()->index();
            graph->disconnect(c, false);
            build.connect(from, ripple);
            build.connect(ripple, camera, input);
            return;
        }
    }
}

// Whether a pixel within two of the point has the colour (to 0.15 a channel).
bool ripple_near_colour(const QImage& image, const QPoint& p, double r, double g, double b) {
    // Searches a 5 by 5 block, so rounding to whole pixels and softened line edges don't fail a
    // probe. One pixel has to match in all three channels. The ring (0, 0.75, 0.5) and the line
    // (0, 0.5, 0.75) differ by 0.25 in green and blue, more than the 0.15 allowed, so neither
    // passes for the other.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QPoint q = p + QPoint(dx, dy);
            // Pixels off the image are skipped, so a point wholly outside gives false, the same
            // answer as a missing colour.
            if (!image.rect().contains(q)) continue;
            const QColor s = image.pixelColor(q);
            if (std::fabs(s.redF() - r) < 0.15 && std::fabs(s.greenF() - g) < 0.15 && std::fabs(s.blueF() - b) < 0.15)
                return true;
        }
    return false;
}

template <class T>
T* ripple_node_of(CNodeGraph* graph) {
    // Gives the first node in list order that is a T or derives from it, or null when there is
    // none.
    for (QORLinkOb* l = graph->nodes().head(); l != nullptr; l = l->next())
        if (auto* n = dynamic_cast<T*>(static_cast<CNode*>(l->object()))) return n;
    return nullptr;
}

}  // namespace

// In the scene built here the wave's centre is (0, 0) and the grid's is (-240, -60); the
// coordinates in the tests are measured from these. A failed assertion in SetUp keeps the test
// body from running, so the bodies use the nodes and the window unchecked.
class RippleEditingInProgram : public ProgramSession {
protected:
    void SetUp() override {
        ProgramSession::SetUp();
        // The sample with the ripples, written through the scene-graph API
        // before the program opens it.
        const std::string path = sample_copy();
        {
            // The scene lives only in this block: it is stored and destroyed before the program
            // opens the same path.
            std::unique_ptr<QORScene> s(QORScene::load(false, QORString(path.c_str()), nullptr, 1));
            ASSERT_NE(s, nullptr);
            SceneBuilder build(*s);
            auto* w = build.node<CNodeRipple1D>();
            auto* g = build.node<CNodeRipple2D>();
            ASSERT_TRUE(w != nullptr && g != nullptr);
            // A loaded sheet numbers new columns from 1 again, so that they
            // would take the ids of the sample's own; these are far beyond.
            w->column()->set_id(9001);
            g->column()->set_id(9002);
            CNodeGraph* graph = s->graph();
            ripple_insert(graph, build, ripple_node_of<CNodeRotate>(graph), w, graph->output_node());
            ripple_insert(graph, build, ripple_node_of<CNodeTranslate>(graph), g, graph->output_node());
            // The grid over the disc, where the sample starts it.
            SceneBuilder::key(g->get_sub_column(kRippleEastWest), 1, -240);
            SceneBuilder::key(g->get_sub_column(kRippleNorthSouth), 1, -60);
            ASSERT_TRUE(s->store(QORString(path.c_str())));
        }
        ASSERT_TRUE(open(path));
        settle();
        ASSERT_TRUE(window() != nullptr && window()->view() != nullptr) << "the sample shows its drawing window";
        // Looked up afresh, because the nodes built above went away with the scene that was
        // written.
        wave = ripple_node_of<CNodeRipple1D>(graph());
        grid = ripple_node_of<CNodeRipple2D>(graph());
        ASSERT_TRUE(wave != nullptr && grid != nullptr);
        window()->mdi_child()->frame()->resize(900, 700);
        view().set_frame(1);
        view().rebuild_scenes();
        settle();
    }
    DrawingWindow* window() const { return drawing_window(); }
    // Dereferenced without a check, relying on SetUp having found both the window and its view.
    // The view is fetched anew on each call, not kept.
    DWView& view() const { return *window()->view(); }
    DWGlyphScene& scene() const { return *view().main_scene(); }
    CanvasHostWidget* host() const { return window()->mdi_child()->canvas_view(); }
    CNodeGraph* graph() const { return app->current_scene()->graph(); }
    // Null when the scene has no glyph for the node or the glyph is of another type.
    RippleGlyph* glyph_of(CNode* ripple) const { return dynamic_cast<RippleGlyph*>(scene().glyph_of(ripple)); }
    // Selected as the scene-graph window selects it; the drawing window follows.
    void select(CNode* ripple) {
        // Sets both flags, so selecting one ripple deselects the other, and the graph is told only
        // once both are final. Other nodes keep their selection.
        for (CNode* n : {static_cast<CNode*>(wave), static_cast<CNode*>(grid)}) n->set_selected(n == ripple);
        graph()->selection_changed();
        settle();
        view().update();
    }
    // A point of the ripple's glyph as a pixel of the canvas widget.
    QPoint pixel_of(CNode* ripple, const Vector2& local) const {
        // The path is built anew for each call, so the matrix reflects the present view; a pixel
        // kept across look_at() would be stale.
        std::unique_ptr<GlyphCanvas> path(scene().path_to({graph()->output_node(), ripple}));
        path->update();
        const Vector2 c = project_point(path->inq_matrix(), local);
        // Canvas y grows upwards and widget y downwards, hence the subtraction from the height.
        return QPoint(static_cast<int>(std::lround(c.x)), host()->height() - static_cast<int>(std::lround(c.y)));
    }
    // Pressed on one point of the ripple, moved in steps and released on another.
    void drag(CNode* ripple, const Vector2& from, const Vector2& to) {
        // Both ends are fixed before the press, so nothing the drag alters can shift where it is
        // heading.
        const QPoint a = pixel_of(ripple, from), b = pixel_of(ripple, to);
        QTest::mousePress(host(), Qt::LeftButton, Qt::NoModifier, a);
        // Stops at a quarter, half and three quarters of the way. The product is taken before the
        // division; i / 4 alone would be 0 in integers.
        for (int i = 1; i <= 3; ++i) QTest::mouseMove(host(), a + (b - a) * i / 4);
        QTest::mouseMove(host(), b);
        QTest::mouseRelease(host(), Qt::LeftButton, Qt::NoModifier, b);
        settle();
    }
    // The view zoomed in with the point of the ripple at the canvas's middle.
    void look_at(CNode* ripple, const Vector2& point) {
        GlyphCanvasRoot* root = window()->dw_canvas()->inq_root();
        const QORRectangle r = window()->dw_canvas()->inq_device_rect();
        constexpr double kZoom = 2.0;
        // Puts the canvas origin in the middle first: a width of 800 gives an x origin of -200,
        // and 200 units at zoom 2 are 400 pixels.
        root->set_view(-r.width() / (2 * kZoom), -r.height() / (2 * kZoom), kZoom, false);
        settle();
        const QPoint p = pixel_of(ripple, point);
        // The point's distance from the middle in pixels, with y turned upwards again. Divided by
        // the zoom it becomes canvas units: 50 pixels to the right moves the origin by 25.
        const double dx = p.x() - r.width() / 2, dy = (host()->height() - p.y()) - r.height() / 2;
        root->set_view(root->inq_origin_x() + dx / kZoom, root->inq_origin_y() + dy / kZoom, kZoom, false);
        settle();
    }
    static unsigned undo_position() { return SceneController::app_change_manager().position(); }
    QImage redraw() {
        // Marks the canvas as needing paint, so the grab shows the present state and not leftovers
        // of an earlier picture.
        view().canvas()->damage();
        settle();
        return host()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Both nodes belong to the opened scene and are not deleted here.
    CNodeRipple1D* wave = nullptr;
    CNodeRipple2D* grid = nullptr;
};

TEST_F(RippleEditingInProgram, EachDragOfAPartIsOneUndoStepOfTheWindowSet) {
    ASSERT_NE(glyph_of(wave), nullptr) << "the registered editor gives the wave ripple's glyph";
    ASSERT_NE(glyph_of(grid), nullptr);
    // undo_position() reads the application's change manager, so it says something about this
    // window set only if the two are the same.
    ASSERT_EQ(app->scene_window_set()->change_manager(), &SceneController::app_change_manager());
    // Handle 2 sits at half the spacing, so 60 from the centre means 120, and straight up means 90
    // degrees. The ring's radius is 30 at intensity 1, so 60 gives 2. The corner handle goes from
    // offset (30, 30) to (-30, 30) about the grid's centre, from 45 to 135 degrees.
    const struct {
        const char* what;
        bool on_grid;
        Vector2 from, to;
        const char* step;
        // Half a pixel at zoom 2 is 0.25 of a unit, which the spacing doubles to 0.5; at a radius
        // of 60 it turns the angle by about a quarter of a degree.
        std::vector<std::pair<int, double>> after;  // track, value (to a unit or degree)
    } cases[] = {
        {"wave handle 2 to (0, 60)", false, {30, 0}, {0, 60}, "ripple/UndoEdit", {{kRippleSpacing, 120}, {kRippleAngle, 90}}},
        {"wave ring out to 60", false, {0, -30}, {0, -60}, "ripple/UndoEdit", {{kRippleIntensity, 2}}},
        {"grid body by (10, -5)", true, {-225, -60}, {-215, -65}, "ripple/UndoMove",
         {{kRippleEastWest, -230}, {kRippleNorthSouth, -65}}},
        {"grid corner handle a quarter turn", true, {-210, -30}, {-270, -30}, "ripple/UndoEdit", {{kRippleAngle, 90}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CNodeRipple* node = c.on_grid ? static_cast<CNodeRipple*>(grid) : wave;
        select(node);
        look_at(node, node->centre_at(1));
        redraw();
        std::vector<double> before;
        for (const auto& [track, v] : c.after) before.push_back(ripple_value(node, track));
        // Taken after selecting and moving the view, so that only the drag can account for a
        // change.
        const unsigned at = undo_position();
        drag(node, c.from, c.to);
        EXPECT_NE(undo_position(), at);
        EXPECT_TRUE(undo_names(c.step));
        // To half a pixel at the zoom.
        for (const auto& [track, v] : c.after) EXPECT_NEAR(ripple_value(node, track), v, 1.0) << "track " << track;
        EXPECT_TRUE(glyph_of(node)->no_handle_active());
        choose(kEditUndo);
        EXPECT_EQ(undo_position(), at) << "one undo step goes back to before the drag";
        // Compared exactly, unlike the dragged values: undo has to restore the stored numbers, not
        // come near them. It also lets the next case start from the original ripple.
        for (size_t i = 0; i < c.after.size(); ++i)
            EXPECT_EQ(ripple_value(node, c.after[i].first), before[i]) << "undone to the value at the press";
    }
}

TEST_F(RippleEditingInProgram, DegenerateDragsLeaveFiniteValues) {
    select(wave);
    look_at(wave, Vector2(0, 0));
    redraw();
    // The flag tells whether the drag should leave an undo step. A handle at the centre is
    // expected to leave none, while the ring at the centre does leave one, with the intensity held
    // at or above its minimum.
    const struct {
        const char* what;
        Vector2 from, to;
        bool step;
    } cases[] = {
        {"a handle pressed and released in place", {30, 0}, {30, 0}, false},
        {"the ring pressed and released in place", {0, -30}, {0, -30}, false},
        {"a handle onto the centre: no spacing or direction is left", {30, 0}, {0, 0}, false},
        {"the ring onto the centre", {0, -30}, {0, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const unsigned at = undo_position();
        drag(wave, c.from, c.to);
        EXPECT_EQ(undo_position() != at, c.step);
        for (int track : {kRippleSpacing, kRippleAngle, kRippleIntensity, kRippleEastWest, kRippleNorthSouth})
            EXPECT_TRUE(std::isfinite(ripple_value(wave, track))) << "track " << track;
        EXPECT_GE(ripple_value(wave, kRippleSpacing), RippleParameters::kMinSpacing);
        EXPECT_GE(ripple_value(wave, kRippleIntensity), RippleParameters::kMinIntensity);
        // Undone only where a step was made; otherwise the undo would reach something older than
        // the drag.
        if (c.step) choose(kEditUndo);
    }
}

TEST_F(RippleEditingInProgram, ThePictureShowsTheRingLinesAndHandlesOfTheSelectedRipple) {
    select(wave);
    // Both ripples in view: the wave's centre and the grid's, half-way.
    look_at(wave, Vector2(-120, -30));
    const QImage shot = redraw();
#ifdef KALDRA_TEST_OUTPUT
    // Saved for a person to look at, and only when an output folder is defined; the checks use the
    // image in memory.
    shot.save(KALDRA_TEST_OUTPUT "/ripple_editing.png");
#endif
    EXPECT_TRUE(ripple_near_colour(shot, pixel_of(wave, {0, 30}), 0, 0.75, 0.5)) << "the ring, green, at the intensity's radius";
    // 21.2 along both axes is a radius of about 30, so this probes the ring on a diagonal.
    EXPECT_TRUE(ripple_near_colour(shot, pixel_of(wave, {-21.2, -21.2}), 0, 0.75, 0.5)) << "round the centre";
    // Half-way between the centre and handle 2, clear of the black handles.
    EXPECT_TRUE(ripple_near_colour(shot, pixel_of(wave, {15, 0}), 0, 0.5, 0.75)) << "the wave's line, blue";
    for (const Vector2& h : {Vector2(0, 0), Vector2(-30, 0), Vector2(30, 0)})
        EXPECT_TRUE(ripple_near_colour(shot, pixel_of(wave, h), 0, 0, 0)) << "a black handle at (" << h.x << ", " << h.y << ")";
    // This point is 30 above the grid's centre, where its ring would run. The view was centred
    // between the ripples, so the point is in the picture and false means that no ring was
    // painted.
    EXPECT_FALSE(ripple_near_colour(shot, pixel_of(grid, {-240, -30}), 0, 0.75, 0.5)) << "the unselected grid shows no ring";

    // Only the selection changes; the view stays put, so the wave's place can still be probed in
    // the second picture.
    select(grid);
    const QImage grid_shot = redraw();
#ifdef KALDRA_TEST_OUTPUT
    grid_shot.save(KALDRA_TEST_OUTPUT "/ripple_editing_grid.png");
#endif
    // The ring meets the outer lines half-way between handles: it is probed between them.
    EXPECT_TRUE(ripple_near_colour(grid_shot, pixel_of(grid, {-240 + 21.2, -60 + 21.2}), 0, 0.75, 0.5)) << "the grid's ring";
    // 15 above the centre, between the middle handle and the ring.
    EXPECT_TRUE(ripple_near_colour(grid_shot, pixel_of(grid, {-240, -45}), 0, 0.5, 0.75)) << "the grid's middle line";
    EXPECT_TRUE(ripple_near_colour(grid_shot, pixel_of(grid, {-210, -30}), 0, 0, 0)) << "a corner handle";
    EXPECT_FALSE(ripple_near_colour(grid_shot, pixel_of(wave, {0, 30}), 0, 0.75, 0.5)) << "the wave's ring is gone";
}

TEST_F(RippleEditingInProgram, ADragShowsTheRippleWhereItWasInGreyAndWhereItGoesInColour) {
    select(wave);
    look_at(wave, Vector2(0, 0));
    redraw();
    const QPoint from = pixel_of(wave, {0, -30}), to = pixel_of(wave, {0, -60});
    // The mouse is driven by hand instead of through drag(), since the picture has to be taken
    // between press and release.
    QTest::mousePress(host(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(host(), (from + to) / 2);
    QTest::mouseMove(host(), to);
    settle();
    // Grabbed without redraw(), so it shows what the drag itself caused to be painted.
    const QImage during = host()->grab().toImage().convertToFormat(QImage::Format_RGB32);
#ifdef KALDRA_TEST_OUTPUT
    during.save(KALDRA_TEST_OUTPUT "/ripple_editing_drag.png");
#endif
    const double grey = 2.0 / 3;
    EXPECT_TRUE(ripple_near_colour(during, pixel_of(wave, {21.2, 21.2}), grey, grey, grey)) << "the ring at the press, grey";
    // 42.4 along both axes is a radius of about 60, the distance of the pointer from the centre.
    EXPECT_TRUE(ripple_near_colour(during, pixel_of(wave, {42.4, 42.4}), 0, 0.75, 0.5)) << "the ring reaching the pointer";
    // The coloured ring is a preview: the node keeps exactly 1 while the button is down.
    EXPECT_EQ(ripple_value(wave, kRippleIntensity), 1.0) << "nothing is keyed before the release";
    QTest::mouseRelease(host(), Qt::LeftButton, Qt::NoModifier, to);
    settle();
    // 0.05 of intensity is 1.5 units of radius, or 3 pixels at zoom 2.
    EXPECT_NEAR(ripple_value(wave, kRippleIntensity), 2.0, 0.05);
    const QImage after = redraw();
    EXPECT_FALSE(ripple_near_colour(after, pixel_of(wave, {21.2, 21.2}), grey, grey, grey)) << "no ghost is left";
    EXPECT_TRUE(ripple_near_colour(after, pixel_of(wave, {42.4, 42.4}), 0, 0.75, 0.5)) << "the ring at its new radius";
}

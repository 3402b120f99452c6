// The node boxes over the drawing window's picture in the program: clicks pick
// and select them and the scene-graph window's selection follows (and leads),
// a tag dragged with Ctrl moves along its box, a rotation handle dragged round
// its pivot turns the node through its editor in one undo step, and the
// picture shows boxes, tags and handles.
#include <QImage>
#include <QMdiSubWindow>
#include <QTest>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CNode.h"
#include "Change.h"
#include "CNodeAffineNodes.h"
#include "CNodeGraph.h"
#include "CanvasHostWidget.h"
#include "ChangeManager.h"
#include "DWCanvas.h"
#include "DWGlyph.h"
#include "DWGlyphColours.h"
#include "DWGlyphScene.h"
#include "DWHandleGlyphs.h"
#include "DWInspectorClient.h"
#include "DWNodeEditorRegistry.h"
#include "DWNodeTag.h"
#include "DWTransformEditors.h"
#include "DWView.h"
#include "DrawingWindow.h"
#include "DrawingWindowFrame.h"
#include "DrawingWindowMDIChild.h"
#include "DrawingWindowSession.h"
#include "GlyphCanvas.h"
#include "GlyphCanvasRoot.h"
#include "GlyphLists.h"
#include "GlyphToolkit.h"
#include "InspectorManager.h"
#include "MoveColumn.h"
#include "NodeGlyph.h"
#include "NumericSubColumn.h"
#include "ProgramSession.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "SceneController.h"
#include "SceneWindowSet.h"
#include "XSheet.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// A frame where the sample's rotation has turned its square by about 45 degrees.
constexpr int kTurned = 4;

// A key's value from one number to another, as the sheet's history keeps it.
class KeyValueChange : public Change {
public:
    KeyValueChange(SubColumn* track, int frame, double from, double to) : track_(track), frame_(frame), from_(from), to_(to) {}
    void apply() override { key_position(track_, frame_, to_); }
    void revert() override { key_position(track_, frame_, from_); }

private:
    SubColumn* track_;
    int frame_;
    double from_, to_;
};

// The rotation node's editor as a node type registers one: the handle glyph
// hands it angles (radians) and it keys them in degrees at its frame.
class RotateNodeEditor : public DWRotateEditor {
public:
    RotateNodeEditor(DWEditorHost* scene, CNodeRotate* node) : DWRotateEditor(scene), node_(node) {}
    bool has_glyph() override { return true; }
    DWGlyph* glyph() override { return new DWRotateGlyph(this, dynamic_cast<DWGlyphScene*>(scene()), node_); }
    double angle() override { return node_->angle_at(inq_frame()); }
    void set_angle(bool commit, double old_angle, double new_angle) override {
        if (begin_edit()) return;
        ++writes;
        commits += commit ? 1 : 0;
        // Live steps write the key; the release files the whole turn and
        // commits it through the glyph scene as one step.
        const int f = inq_frame();
        key_position(node_->angle_track(), f, new_angle * 180 / kPi);
        auto* s = dynamic_cast<DWGlyphScene*>(scene());
        if (commit && s != nullptr && s->view()->window_set() != nullptr) {
            s->view()->window_set()->record_change(
                new KeyValueChange(node_->angle_track(), f, old_angle * 180 / kPi, new_angle * 180 / kPi));
            scene()->commit("nodeedit/UndoRotate");
        }
        end_edit();
    }
    static inline int writes = 0, commits = 0;

private:
    CNodeRotate* node_;
};

DWNodeEditor* make_rotate_editor(DWEditorHost* scene, CNode* node) {
    auto* rotate = dynamic_cast<CNodeRotate*>(node);
    return rotate != nullptr ? new RotateNodeEditor(scene, rotate) : nullptr;
}

bool undo_named(const char* key) {
    QORMessage m(nullptr);
    if (!SceneController::app_change_manager().can_undo(&m) || m.text.c_str() == nullptr) return false;
    return std::string(m.text.c_str()).find(QORMessage(key).text.c_str()) != std::string::npos;
}

}  // namespace

class DrawingGlyphsInProgram : public DrawingWindowSession {
protected:
    void SetUp() override {
        ProgramSession::SetUp();
        ASSERT_TRUE(open(sample_copy()));
        settle();
        ASSERT_TRUE(window() != nullptr && window()->view() != nullptr) << "the sample shows its drawing window";
        // The size and view the pictures are probed at, whatever earlier windows left.
        if (QMdiSubWindow* f = window()->mdi_child()->frame()) f->resize(398, 360);
        settle();
        window()->fit_camera(true);
        settle();
        show_frame(1);
    }
    // The middle of the box's right side.
    static Vector2 right_side(DWGlyph* g) {
        const QORRectangle r = g->box().rect();
        return Vector2(r.max_x(), 0.5 * (r.min_y() + r.max_y()));
    }
    // The nodes of the canvas's selected glyphs.
    std::vector<CNode*> selected_in_canvas() const {
        std::vector<CNode*> out;
        GlyphToolkit* kit = window()->view()->canvas()->inq_root()->inq_toolkit();
        GlyphInstancePtrEDList* selection = kit != nullptr ? kit->inq_selection() : nullptr;
        if (selection == nullptr) return out;
        for (GlyphCanvas* c : *selection) {
            if (auto* g = c != nullptr ? dynamic_cast<DWGlyph*>(c->inq_current()) : nullptr) out.push_back(g->node());
        }
        return out;
    }
};

TEST_F(DrawingGlyphsInProgram, AClickSelectsANodeBoxAndTheSceneGraphFollowsBothWays) {
    // Turned, so that the rotation's handle does not lie on the level's box.
    show_frame(kTurned);
    CNode* camera = graph()->output_node();
    auto* turn = node_of_type<CNodeRotate>();
    ASSERT_NE(turn, nullptr);
    CNode* square = node_below(turn);
    ASSERT_NE(square, nullptr) << "the rotation turns a level";
    DWGlyph* level = scene().glyph_of(square);
    ASSERT_FALSE(level->box().is_empty());
    redraw();

    auto path = path_of({camera, turn, square});
    ASSERT_NE(path, nullptr);
    QTest::mouseClick(host(), Qt::LeftButton, Qt::NoModifier, pixel_of(*path, right_side(level)));
    settle();
    EXPECT_EQ(selected_in_canvas(), std::vector<CNode*>{square});
    EXPECT_TRUE(square->is_selected()) << "the scene-graph window selects the level's box";
    int selected = 0;
    for (QORLinkOb* l = graph()->nodes().head(); l != nullptr; l = l->next())
        selected += static_cast<CNode*>(l->object())->is_selected() ? 1 : 0;
    EXPECT_EQ(selected, 1) << "and no other";
    ASSERT_NE(view().selected_node_path().size(), 0u);
    EXPECT_EQ(view().selected_node_path().back(), square);

    // A click on nothing deselects in both windows.
    QTest::mouseClick(host(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    settle();
    EXPECT_TRUE(selected_in_canvas().empty());
    EXPECT_FALSE(square->is_selected());

    // The scene-graph window's choice reaches the drawing window: its box of
    // the rotation node is selected there.
    auto* box = static_cast<NodeGlyph*>(turn->graph_glyph());
    ASSERT_NE(box, nullptr) << "the scene-graph window shows the node";
    box->set_selected(true);
    settle();
    view().update();
    EXPECT_EQ(selected_in_canvas(), std::vector<CNode*>{turn});
    box->set_selected(false);
    settle();
    view().update();
    EXPECT_TRUE(selected_in_canvas().empty()) << "and its deselection";
}

TEST_F(DrawingGlyphsInProgram, ATagDraggedWithControlMovesAlongItsBox) {
    CNode* camera = graph()->output_node();
    DWGlyph* out = scene().glyph_of(camera);
    ASSERT_TRUE(out->has_box()) << "the camera takes five layers";
    redraw();
    const DWTagLabel& label = out->tag()->label();
    ASSERT_TRUE(label.placed) << "the tag was drawn";
    const double before = camera->drawing_window_tag();
    // From inside the label next to its anchor (the tag's point) to the middle
    // of the box's bottom.
    const Vector2 inward(label.rect().centre().x > label.anchor.x ? 2 : -2,
                         label.rect().centre().y > label.anchor.y ? 2 : -2);
    const QPoint from = pixel_of_canvas(label.anchor + inward);
    auto path = path_of({camera});
    const QORRectangle box = out->box().rect();
    const QPoint to = pixel_of(*path, Vector2(0.5 * (box.min_x() + box.max_x()), box.min_y()));
    QTest::mousePress(host(), Qt::LeftButton, Qt::ControlModifier, from);
    QTest::mouseMove(host(), (from + to) / 2);
    QTest::mouseMove(host(), to);
    QTest::mouseRelease(host(), Qt::LeftButton, Qt::ControlModifier, to);
    settle();
    EXPECT_NE(camera->drawing_window_tag(), before);
    EXPECT_NEAR(camera->drawing_window_tag(), 1.5, 0.03) << "the middle of the bottom side";
    EXPECT_FALSE(out->is_tag_dragging());
}

TEST_F(DrawingGlyphsInProgram, ARotationHandleDraggedAQuarterTurnIsOneUndoStep) {
    register_dw_node_editor(&make_rotate_editor, "CNodeRotate");
    show_frame(kTurned);
    CNode* camera = graph()->output_node();
    auto* turn = node_of_type<CNodeRotate>();
    auto* handle = dynamic_cast<DWRotateGlyph*>(scene().glyph_of(turn));
    ASSERT_NE(handle, nullptr) << "the registered editor gives the node's glyph";
    ASSERT_FALSE(handle->box().is_empty());
    redraw();
    const double start = turn->angle_at(kTurned);
    RotateNodeEditor::writes = RotateNodeEditor::commits = 0;

    // Round the pivot (the origin) from the box's right side a quarter turn
    // counter-clockwise, in three moves.
    // Low on the box's right side, clear of the turned square's corner.
    auto path = path_of({camera, turn});
    const QORRectangle b = handle->box().rect();
    const Vector2 grab(b.max_x(), b.min_y() + 0.2 * b.height());
    const double r = std::hypot(grab.x, grab.y);
    const double a0 = std::atan2(grab.y, grab.x);
    auto along = [&](double a) { return pixel_of(*path, Vector2(r * std::cos(a), r * std::sin(a))); };
    QTest::mouseClick(host(), Qt::LeftButton, Qt::NoModifier, along(a0));
    settle();
    QTest::mousePress(host(), Qt::LeftButton, Qt::NoModifier, along(a0));
    for (int i = 1; i <= 3; ++i) QTest::mouseMove(host(), along(a0 + i * kPi / 6));
    QTest::mouseRelease(host(), Qt::LeftButton, Qt::NoModifier, along(a0 + kPi / 2));
    settle();
    EXPECT_EQ(selected_in_canvas(), std::vector<CNode*>{turn});
    EXPECT_GE(RotateNodeEditor::writes, 2);
    EXPECT_EQ(RotateNodeEditor::commits, 1);
    EXPECT_NEAR(turn->angle_at(kTurned) - start, kPi / 2, 0.05) << "a quarter turn, to a pixel";
    EXPECT_TRUE(undo_named("nodeedit/UndoRotate"));
    choose(kEditUndo);
    EXPECT_NEAR(turn->angle_at(kTurned), start, 1e-9) << "one undo turns it back";
}

TEST_F(DrawingGlyphsInProgram, ThePictureShowsBoxesTagsAndHandles) {
    register_dw_node_editor(&make_rotate_editor, "CNodeRotate");
    show_frame(kTurned);
    CNode* camera = graph()->output_node();
    auto* turn = node_of_type<CNodeRotate>();
    const QImage shot = redraw();
#ifdef KALDRA_TEST_OUTPUT
    shot.save(KALDRA_TEST_OUTPUT "/drawing_glyphs.png");
#endif
    // The background level's box lies on the camera's and is drawn over it.
    DWGlyph* out = scene().glyph_of(camera);
    auto out_path = path_of({camera});
    EXPECT_TRUE(near_colour(shot, pixel_of(*out_path, right_side(out)), DWGlyphColours::instance().level_unselected()))
        << "the level boxes are dark red";
    DWGlyph* handle = scene().glyph_of(turn);
    auto turn_path = path_of({camera, turn});
    EXPECT_TRUE(near_colour(shot, pixel_of(*turn_path, right_side(handle)), DWGlyphColours::instance().node_unselected()))
        << "the rotation handle's box";
    const DWTagLabel& label = out->tag()->label();
    ASSERT_TRUE(label.placed);
    const QORRectangle r = label.rect();
    // Its left end lies under the background level's tag, hung on the same corner.
    EXPECT_TRUE(near_colour(shot, pixel_of_canvas(Vector2(r.max_x() - 2, r.centre().y)), label.fill_colour))
        << "the camera's tag is filled with its category's colour";
    EXPECT_TRUE(near_colour(shot, pixel_of_canvas(Vector2(r.centre().x, r.max_y())), DWGlyphColours::instance().node_unselected()))
        << "and framed in its box's green";
}

namespace {
// An inspector of the drawing window's selection, as the vector plug-in's
// fill and stroke inspectors derive theirs.
struct SelectionInspector : DWInspectorClient {
    void apply_selection(GlyphInstancePtrEDList& selection) override {
        ++applied;
        seen = static_cast<int>(selection.size());
    }
    int applied = 0;
    int seen = -1;
};
constexpr int kCloseScene = 57602;
}  // namespace

TEST_F(DrawingGlyphsInProgram, TheInspectorClientReadsTheCurrentSelectionAndNoneWithoutAScene) {
    ASSERT_EQ(current_dw_glyph_toolkit(), window()->view()->canvas()->inq_root()->inq_toolkit());
    auto* turn = node_of_type<CNodeRotate>();
    static_cast<NodeGlyph*>(turn->graph_glyph())->set_selected(true);
    settle();
    view().update();
    SelectionInspector inspector;
    inspector.refresh();
    EXPECT_EQ(inspector.seen, 1) << "the rotation's glyph";
    EXPECT_STREQ(inspector.category(), "DW");
    inspector.mark_changed();
    EXPECT_TRUE(app->scene_window_set()->inspector_manager()->dirty());

    choose(kCloseScene);
    ASSERT_TRUE(app->window_sets().empty());
    EXPECT_EQ(current_dw_glyph_toolkit(), nullptr);
    EXPECT_EQ(current_dw_selection(), nullptr);
    inspector.refresh();
    EXPECT_EQ(inspector.applied, 2);
    EXPECT_EQ(inspector.seen, 0) << "no scene: an empty selection";
    EXPECT_EQ(inspector.mark_changed(), nullptr);
}

// The sample's translate node switched to Path mode in the program: the
// drawing window's editor of the node keeps a working copy of the path, a
// knot moved on that copy by the curve tools becomes one undo step of the
// scene's window set, and the Edit menu's Undo and Redo bring the path and
// the copy back together.
#include <string>

#include "CNodeAffineNodes.h"
#include "CNodeGraph.h"
#include "CurveToolkit.h"
#include "DWPathCargo.h"
#include "DWPathEditor.h"
#include "GlyphCanvas.h"
#include "MoveColumn.h"
#include "MoveColumnView.h"
#include "NumericKeyEdit.h"
#include "PathNumericColumnPolicy.h"
#include "PathSubColumn.h"
#include "ProgramSession.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "SceneController.h"
#include "SceneWindowSet.h"
#include "SetSquidge.h"
#include "SquidgeSet.h"
#include "SubColumnView.h"

namespace {

// The path editor that watches the path's curves: the drawing window's.
DWPathEditor* path_editor_watching(SquidgeSet* curves) {
    QORLinkedList* watchers = curves != nullptr ? curves->watchers() : nullptr;
    for (QORLinkOb* l = watchers != nullptr ? watchers->head() : nullptr; l != nullptr; l = l->next())
        if (auto* cargo = dynamic_cast<DWPathSetCargo*>(l->object())) return cargo->owner();
    return nullptr;
}

double path_editor_knot_y(SquidgeSet* set, int i) {
    if (set == nullptr || set->squidges().head() == nullptr) return -1e9;
    Knot* k = static_cast<SetSquidge*>(set->squidges().head()->object())->head();
    while (k != nullptr && i-- > 0) k = k->next();
    return k != nullptr ? k->point().y : -1e9;
}

}  // namespace

class PathEditorInProgram : public ProgramSession {};

TEST_F(PathEditorInProgram, AKnotMovedOnTheWorkingCopyIsOneUndoStepThatUndoAndRedoTakeBackAndForth) {
    ASSERT_NE(open_sample_sheet(), nullptr);
    CNodeTranslate* move = nullptr;
    CNodeGraph* graph = app->current_scene()->graph();
    for (QORLinkOb* l = graph->nodes().head(); l != nullptr && move == nullptr; l = l->next())
        move = dynamic_cast<CNodeTranslate*>(static_cast<CNode*>(l->object()));
    ASSERT_NE(move, nullptr) << "the sample moves its ball";
    // The Move page's Path mode, through the column's view.
    auto* view = dynamic_cast<MoveColumnView*>(SubColumnView::view_of(move->move_track()));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->apply_mode(MoveColumn::kPath));
    settle();
    auto* path = dynamic_cast<PathSubColumn*>(move->move_track()->path_track());
    ASSERT_NE(path, nullptr);
    SquidgeSet* curves = path->path_policy()->curves();
    DWPathEditor* editor = path_editor_watching(curves);
    ASSERT_NE(editor, nullptr) << "the drawing window's editor follows the path";
    ASSERT_NE(editor->working_set(), nullptr);

    // A curve drawn into the path, as the pen tool leaves it.
    SetSquidge drawn;
    for (double x : {-200.0, 0.0, 200.0}) drawn.append(drawn.make_knot(Vector2(x, 0)));
    ASSERT_TRUE(record_path_squidge(path, &drawn, false));
    app->scene_window_set()->commit_changes(QORMessage("xsheet/UndoPathChange"));
    settle();
    ASSERT_EQ(editor->working_set()->squidges().count(), 1) << "the new curve came into the working copy";

    CurveToolkit tools(nullptr, GlyphCanvas(), editor->working_set());
    Knot* knot = static_cast<SetSquidge*>(editor->working_set()->squidges().head()->object())->head()->next();
    for (int i = 1; i <= 4; ++i) ASSERT_TRUE(tools.move_knot(knot, Vector2(0, 10.0 * i)));
    tools.finish_edit("");
    settle();
    EXPECT_TRUE(undo_names("nodeedit/UndoVectorEdit"));
    EXPECT_EQ(path_editor_knot_y(curves, 1), 40);

    choose(kEditUndo);
    EXPECT_EQ(path_editor_knot_y(curves, 1), 0) << "the path";
    EXPECT_EQ(path_editor_knot_y(editor->working_set(), 1), 0) << "and its working copy";
    EXPECT_TRUE(undo_names("xsheet/UndoPathChange"));
    choose(kEditRedo);
    EXPECT_EQ(path_editor_knot_y(curves, 1), 40);
    EXPECT_EQ(path_editor_knot_y(editor->working_set(), 1), 40);
}

// The exposure-sheet window's select tool in the program: its toolbar in the
// main frame, name cells dragged sideways, B held while clicking, Return on
// an empty frame and the arrow keys, and repeating keys from the Timing
// menu, each one step of the Edit menu's undo.
#include <QMdiSubWindow>
#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>
#include <string>
#include <vector>

#include "BaseCell.h"
#include "BaseCellView.h"
#include "CanvasHostWidget.h"
#include "CellTextEditor.h"
#include "ChangeManager.h"
#include "ColumnView.h"
#include "KeyCell.h"
#include "ProgramSession.h"
#include "QORFrameWin.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "QtKeyboardState.h"
#include "SceneController.h"
#include "SceneWindowSet.h"
#include "SubColumn.h"
#include "XSheet.h"
#include "XSheetCanvas.h"
#include "XSheetTool.h"
#include "XSheetToolkit.h"
#include "XSheetView.h"
#include "XSheetWindow_WIN32.h"

namespace {

// These command numbers go to choose(), which drives undo, redo and repeat as menu commands
// instead of calling the sheet's code directly.
constexpr int kToolUndo = 57643, kToolRedo = 57644, kToolRepeatOnce = 51095;

// Walks the column's linked list of keys and keeps each start frame in list order. Comparing two
// such snapshots shows keys added, removed or moved, but not a change in a key's hold length.
std::vector<int> key_frames_in(SubColumn* s) {
    std::vector<int> out;
    for (BaseCell* c = s->keys().head(); c != nullptr; c = c->next()) out.push_back(c->frame());
    return out;
}

}  // namespace

// Each test starts with the sample's sheet window open and an empty undo list. Mouse and key
// events go to the canvas, and their effect is read from the root view, the tool and the sheet's
// model.
class XSheetToolInProgram : public ProgramSession {
protected:
    // The base set-up must come first, because the sheet is opened in the program it starts. A
    // failed assertion here keeps the test body from running, so the tests use w, canvas and root
    // without checking them again.
    void SetUp() override {
        ProgramSession::SetUp();
        w = open_sample_sheet();
        ASSERT_NE(w, nullptr);
        canvas = w->frame()->canvas_view();
        root = w->root_view();
        // Drops whatever opening the sheet recorded, so that undo in a test meets only that test's
        // own steps.
        SceneController::app_change_manager().clear();
    }
    SubColumnView* keyed_view(int keys) const { return sheet_keyed_view(keys); }
    QPoint point_of(SubColumnView* view, int frame) const { return sheet_cell_point(view, frame); }
    // Asks the toolkit afresh each time, so a test sees the tool in use at that moment.
    XSheetTool* tool() const { return w->toolkit()->select_tool_in_use(); }
    bool can_undo() const { return SceneController::app_change_manager().can_undo(); }

    XSheetWindow_WIN32* w = nullptr;
    CanvasHostWidget* canvas = nullptr;
    XSheetView* root = nullptr;
};

TEST_F(XSheetToolInProgram, TheToolbarOffersTheTwoToolsAndTheSelectToolIsChosen) {
    auto* bar = app->main_frame()->findChild<QToolBar*>("IDR_XSTOOLKIT");
    ASSERT_NE(bar, nullptr) << "the exposure sheet's toolbar is in the main frame";
    EXPECT_TRUE(bar->isVisibleTo(app->main_frame()));
    // Actions whose data is zero carry no command and are left out. The vectors are compared
    // element by element, so the order on the toolbar counts as well: select first, then sketch.
    std::vector<int> commands;
    for (QAction* a : bar->findChildren<QAction*>())
        if (a->data().toInt() != 0) commands.push_back(a->data().toInt());
    EXPECT_EQ(commands, (std::vector<int>{XSheetToolkit::kSelectCommand, XSheetToolkit::kSketchCommand}));
    ASSERT_NE(tool(), nullptr);
    EXPECT_EQ(std::string(tool()->cursor_name()), "IDC_CROSS_CURSOR");
    EXPECT_EQ(XSheetToolkit::toolbar_users(), 1);
}

TEST_F(XSheetToolInProgram, ANameCellDraggedAcrossTwoColumnsMovesThemAndUndoRestoresTheOrder) {
    // Two more columns, so that three lie after the pinned one.
    w->add_column();
    w->add_column();
    // Adding the two columns must not count as steps here, since the test is about the drag alone.
    SceneController::app_change_manager().clear();
    settle();
    // The new columns are laid out before any position is read: the press point and the drop point
    // both come from the views' places.
    root->layout_children();
    root->compute_bounds();
    settle();
    // Index 0 is the pinned column, so at least four views are needed for index 1 to be dragged
    // past 2 and 3.
    std::vector<SubColumnView*> before(root->children().begin(), root->children().end());
    ASSERT_GE(before.size(), 4u);
    auto* first = dynamic_cast<ColumnView*>(before[1]);
    ASSERT_NE(first, nullptr);
    BaseCell* name = first->subcolumn()->header_cell();
    ASSERT_NE(name, nullptr);
    auto* name_view = dynamic_cast<BaseCellView*>(first->find_cell_view(name->frame()));
    ASSERT_NE(name_view, nullptr) << "the column's name cell has a view";
    EXPECT_TRUE(name_view->drags_column());
    const QPoint from = point_of(first, name->frame());
    // Just past the right edge of the third column.
    const Vector2 right = w->xsheet_canvas()->world_to_canvas(Vector2(before[3]->bounds().max_x() + 2.0, 0.0));
    const QPoint to(static_cast<int>(right.x), from.y());
    // A whole click comes before the press that starts the drag. The cursor is then checked with
    // the button down and before the mouse has moved.
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
    EXPECT_EQ(std::string(tool()->cursor_name()), "IDC_HORIZMOVE_CURSOR");
    // The move is made in two stages, so the tool sees a point on the way as well as the end
    // point.
    QTest::mouseMove(canvas, QPoint((from.x() + to.x()) / 2, from.y()));
    QTest::mouseMove(canvas, to);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, to);
    settle();
    const std::vector<SubColumnView*> dragged(root->children().begin(), root->children().end());
    // With the pinned column P and the others A, B, C, the order P A B C becomes P B C A, which
    // puts the dragged view at index 3.
    EXPECT_EQ(dragged[3], first) << "the column now comes after the two it crossed: at "
                                 << std::find(dragged.begin(), dragged.end(), first) - dragged.begin() << " of " << dragged.size();
    EXPECT_TRUE(undo_names("xsheet/UndoMoveColumns"));
    // The sheet's own column order follows the views.
    XSheet* sheet = app->scene_window_set()->scene()->xsheet();
    std::vector<SubColumn*> model;
    for (QORLinkOb* l = sheet->tracks().head(); l != nullptr; l = l->next()) model.push_back(static_cast<SubColumn*>(l->object()));
    // Equal sizes also make the index 3 below valid for the model's list.
    ASSERT_EQ(model.size(), dragged.size());
    EXPECT_EQ(model[3], first->subcolumn());
    choose(kToolUndo);
    // Pointers are compared, so undo has to bring back the same view objects in their old order,
    // not rebuilt ones.
    EXPECT_EQ(std::vector<SubColumnView*>(root->children().begin(), root->children().end()), before)
        << "one undo gives the order from before the drag";
    choose(kToolRedo);
    EXPECT_EQ(std::vector<SubColumnView*>(root->children().begin(), root->children().end()), dragged);
}

TEST_F(XSheetToolInProgram, AClickWithBHeldBlanksTheKeyThroughThePressedKeySet) {
    SubColumnView* view = keyed_view(2);
    ASSERT_NE(view, nullptr);
    auto* key = static_cast<KeyCell*>(view->subcolumn()->keys().head());
    // The click lands two frames after the key's start, so the hold has to reach beyond that frame
    // for the click to shorten it.
    ASSERT_GT(key->length(), 2) << "a key held for more than two frames";
    const int length = key->length();
    // B goes down where the keyboard is (the main frame), as the application sees every key.
    QWidget* elsewhere = app->main_frame();
    // The press goes to the main frame while the click goes to the canvas, so the tool must learn
    // of B from the shared key state and not from a key event of its own.
    QtKeyboardState::send_key(elsewhere, true, Qt::Key_B, 56, 0, "b");
    ASSERT_TRUE(XSheetTool::blank_key_held());
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, point_of(view, key->frame() + 2));
    settle();
    // For a key at frame 5 the click falls on frame 7: the key stays on 5 and 6, and its length,
    // which leaves out its own frame, is 7 - 5 - 1 = 1.
    EXPECT_EQ(key->length(), 1) << "shown on its own frame and the next";
    EXPECT_EQ(std::string(tool()->cursor_name()), "IDC_XS_BLANK_CURSOR");
    // B is let go only after the cursor check, and before the undo, so the menu command runs
    // without the key held.
    QtKeyboardState::send_key(elsewhere, false, Qt::Key_B, 56, 0, "b");
    EXPECT_FALSE(XSheetTool::blank_key_held());
    EXPECT_TRUE(undo_names("xsheet/UndoChangeHoldLength"));
    choose(kToolUndo);
    EXPECT_EQ(key->length(), length);
}

TEST_F(XSheetToolInProgram, ReturnOnAnEmptyFrameMakesAKeyAndTheArrowKeysWrap) {
    SubColumnView* view = keyed_view(1);
    ASSERT_NE(view, nullptr);
    SubColumn* s = view->subcolumn();
    // A frame where no key starts.
    int frame = 0;
    // A frame qualifies when find_key gives nothing or a key that started earlier. The first such
    // frame ends the loop; zero means that there was none.
    for (int f = 1; f <= root->inq_frame_count() && frame == 0; ++f) {
        KeyCell* k = s->find_key(f);
        if (k == nullptr || k->frame() != f) frame = f;
    }
    ASSERT_GT(frame, 0);
    const std::vector<int> before = key_frames_in(s);
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, point_of(view, frame));
    settle();
    // Return is sent without a position, so the click must first have made this frame and this
    // column current.
    ASSERT_EQ(root->current_frame(), frame);
    ASSERT_EQ(root->current_view(), view);
    QTest::keyClick(canvas, Qt::Key_Return);
    settle();
    KeyCell* made = s->find_key(frame);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->frame(), frame) << "Return made a key on the current frame";
    EXPECT_TRUE(undo_names("xsheet/UndoCreateKey"));
    auto* made_view = view->find_cell_view(frame);
    ASSERT_NE(made_view, nullptr);
    EXPECT_TRUE(made_view->selected());
    // When making the key has opened a cell editor, Escape goes to the widget with the focus to
    // leave it before the undo is chosen.
    if (CellTextEditor* editor = w->xsheet_canvas()->cell_editor(); editor != nullptr && editor->active())
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    choose(kToolUndo);
    EXPECT_EQ(key_frames_in(s), before) << "one undo takes the key out";

    // Down on the last frame goes to frame 1, Up on frame 1 to the last.
    const int last = root->inq_frame_count();
    app->scene_window_set()->set_current_frame(last, true, true);
    settle();
    QTest::keyClick(canvas, Qt::Key_Down);
    settle();
    EXPECT_EQ(root->current_frame(), 1);
    QTest::keyClick(canvas, Qt::Key_Up);
    settle();
    EXPECT_EQ(root->current_frame(), last);
}

TEST_F(XSheetToolInProgram, TwoKeysRepeatedOnceFromTheMenuAreOneStep) {
    SubColumnView* view = keyed_view(2);
    ASSERT_NE(view, nullptr);
    SubColumn* s = view->subcolumn();
    const std::vector<int> before = key_frames_in(s);
    auto* a = static_cast<KeyCell*>(s->keys().head());
    KeyCell* b = a->next_key();
    // A click on the first, Shift and a click on the second: the two are selected.
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, point_of(view, a->frame()));
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ShiftModifier, point_of(view, b->frame()));
    settle();
    std::vector<KeyCell*> run;
    // Confirms that Shift extended the selection to exactly the two keys before the command acts
    // on them.
    ASSERT_TRUE(root->inq_selected_keys(run));
    ASSERT_EQ(run.size(), 2u);
    // The answer has to be in place before the command is chosen, because the alert comes up while
    // the command runs.
    alerts.script = {-1};  // "base/Ignore" when the copies do not all fit
    choose(kToolRepeatOnce);
    settle();
    const std::vector<int> after = key_frames_in(s);
    // Both outcomes are accepted, depending on whether the copies fit the sample. Only the overlap
    // message as the last alert counts as a refusal; otherwise new keys and a named undo step are
    // expected.
    if (alerts.texts.empty() || alerts.texts.back() != QORMessage("xsheet/CantRepeatOverlap").text.c_str()) {
        EXPECT_GT(after.size(), before.size()) << "the copies are in";
        EXPECT_TRUE(undo_names("xsheet/UndoRepeat"));
        choose(kToolUndo);
        EXPECT_EQ(key_frames_in(s), before) << "one undo takes every copy out";
    } else {
        EXPECT_EQ(after, before) << "a refused repeat changes nothing";
    }
}

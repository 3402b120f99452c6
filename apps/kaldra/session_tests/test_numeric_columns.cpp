// Numeric and move columns in the program: the sample's move column shows its
// positions in the sheet window in the tracks' units, and a value typed over
// a key in place, with its unit, is one step of the Edit menu's undo.
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include "CanvasHostWidget.h"
#include "CellTextEditor_WIN32.h"
#include "ChangeManager.h"
#include "ColumnView.h"
#include "KeyCell.h"
#include "MeasureUnits.h"
#include "MoveColumn.h"
#include "MoveColumnView.h"
#include "NumericKeyCell.h"
#include "NumericSubColumn.h"
#include "NumericViews.h"
#include "ProgramSession.h"
#include "QORFrameWin.h"
#include "SceneController.h"
#include "XSheetCanvas.h"
#include "XSheetView.h"
#include "XSheetWindow_WIN32.h"

namespace {

constexpr int kEditUndo = 57643, kEditRedo = 57644;

}  // namespace

class NumericColumnsInProgram : public ProgramSession {
protected:
    // The first move column view of the sheet window.
    MoveColumnView* first_move_view(XSheetView& root) const {
        for (SubColumnView* column : root.children())
            if (auto* c = dynamic_cast<ColumnView*>(column))
                for (SubColumnView* v : c->children())
                    if (auto* m = dynamic_cast<MoveColumnView*>(v)) return m;
        return nullptr;
    }
    static NumericSubColumnView* track_view(MoveColumnView& move, int id) {
        return dynamic_cast<NumericSubColumnView*>(SubColumnView::view_of(move.move_column()->find_sub_column(id)));
    }
};

TEST_F(NumericColumnsInProgram, MoveColumnShowsItsValuesAndTakesOneTypedInPlace) {
    ASSERT_TRUE(open(sample_copy()));
    settle();
    XSheetWindow_WIN32* w = sheet_window();
    ASSERT_NE(w, nullptr);
    XSheetView& root = *w->root_view();
    MoveColumnView* move = first_move_view(root);
    ASSERT_NE(move, nullptr) << "the sample's move node has a move column";
    ASSERT_EQ(move->move_column()->mode(), MoveColumn::kSeparate);
    NumericSubColumnView* east = track_view(*move, MoveColumn::kXId);
    ASSERT_NE(east, nullptr) << "its E/W track has a numeric view";
    ASSERT_NE(track_view(*move, MoveColumn::kYId), nullptr);
    NumericSubColumn& track = *east->numeric();
    auto* key = dynamic_cast<NumericKeyCell*>(track.keys().head());
    ASSERT_NE(key, nullptr);
    EXPECT_GE(east->inq_width(), east->value_width()) << "the values have room";

    // The value typed over the key in the track's units: "2.5E" in fields.
    root.set_current(key->frame(), east, true);
    settle();
    const double before = key->component(0);
    CanvasHostWidget* canvas = w->frame()->canvas_view();
    QTest::keyClick(canvas, Qt::Key_2);
    auto* editor = dynamic_cast<CellTextEditor_WIN32*>(w->xsheet_canvas()->cell_editor());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->active()) << "typing over the key opens the box over its value";
    XSheetCellEdit* box = editor->edit_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text().toStdString(), "2");
    box->setText("2.5E");
    QTest::keyClick(box, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(editor->active());
    const MeasureUnits& units = track.units();
    EXPECT_EQ(units.type(), MeasureUnits::kFields);
    EXPECT_NEAR(key->component(0), units.to_internal_x(2.5, true), 1e-9);
    EXPECT_NE(key->component(0), before);

    const QImage shot = canvas->grab().toImage();
#ifdef KALDRA_TEST_OUTPUT
    shot.save(KALDRA_TEST_OUTPUT "/numeric_columns.png");
#endif
    EXPECT_FALSE(shot.isNull());

    choose(kEditUndo);
    EXPECT_NEAR(key->component(0), before, 1e-9) << "one undo puts the value back";
    choose(kEditRedo);
    EXPECT_NEAR(key->component(0), units.to_internal_x(2.5, true), 1e-9);

    // Text that is no number, typed over the key, changes nothing.
    SceneController::app_change_manager().clear();
    QTest::keyClick(canvas, Qt::Key_X);
    ASSERT_TRUE(editor->active());
    QTest::keyClick(box, Qt::Key_Escape);
    settle();
    EXPECT_NEAR(key->component(0), units.to_internal_x(2.5, true), 1e-9);
    EXPECT_FALSE(SceneController::app_change_manager().can_undo());
}

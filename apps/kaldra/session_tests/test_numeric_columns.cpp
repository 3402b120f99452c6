// Numeric and move columns in the program: the sample's move column shows its
// positions in the sheet window in the tracks' units, a value typed over a
// key in place, with its unit, is one step of the Edit menu's undo, and the
// Properties window's move, track and key pages change them as undo steps.
#include <QAbstractButton>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <string>

#include "CanvasHostWidget.h"
#include "CellTextEditor_WIN32.h"
#include "ChangeManager.h"
#include "Column.h"
#include "ColumnView.h"
#include "InspectorManager.h"
#include "InspectorPage.h"
#include "InspectorWindow.h"
#include "KeyCell.h"
#include "MeasureUnits.h"
#include "MoveColumn.h"
#include "MoveColumnView.h"
#include "NumericKeyCell.h"
#include "NumericSubColumn.h"
#include "NumericViews.h"
#include "ProgramSession.h"
#include "QORFrameWin.h"
#include "QORMessage.h"
#include "SceneController.h"
#include "SceneWindowSet.h"
#include "XSheetCanvas.h"
#include "XSheetView.h"
#include "XSheetWindow_WIN32.h"

namespace {

// The Properties window's page holding a control of the id (its object
// name), made the active page; null for none.
template <class W>
W* shown_control(int id) {
    InspectorWindow& w = inspector_window();
    for (int i = 0; i < w.page_count(); ++i)
        if (auto* c = w.page_at(i)->page_widget()->findChild<W*>(QString::number(id))) {
            w.set_active_page(w.page_at(i));
            return c;
        }
    return nullptr;
}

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
    // A picture of the Properties window at a readable size, left as it was.
    void save_properties(const char* leaf) {
        QWidget* frame = inspector_window().frame();
        const QSize size = frame->size();
        frame->resize(520, 440);
        settle();
        frame->grab().save(QString::fromUtf8(KALDRA_TEST_OUTPUT) + "/" + leaf);
        frame->resize(size);
        settle();
    }
    static NumericSubColumnView* track_view(MoveColumnView& move, int id) {
        return dynamic_cast<NumericSubColumnView*>(SubColumnView::view_of(move.move_column()->find_sub_column(id)));
    }
};

TEST_F(NumericColumnsInProgram, MoveColumnShowsItsValuesAndTakesOneTypedInPlace) {
    XSheetWindow_WIN32* w = open_sample_sheet();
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

TEST_F(NumericColumnsInProgram, PropertiesPagesSwitchModesAndSetTracksAndKeys) {
    XSheetWindow_WIN32* w = open_sample_sheet();
    ASSERT_NE(w, nullptr);
    MoveColumnView* move = first_move_view(*w->root_view());
    ASSERT_NE(move, nullptr);
    MoveColumn* column = move->move_column();
    SubColumn* node_column = move->inq_parent() != nullptr ? move->inq_parent()->subcolumn() : nullptr;
    ASSERT_NE(node_column, nullptr);
    SceneController::app_change_manager().clear();
    app->scene_window_set()->inspector_manager()->set_column_selection({node_column});
    choose(kOpenProperties);
    settle();

    // The track page of the move column's tracks: decimal places for both.
    auto* decimals = shown_control<QLineEdit>(3214);
    ASSERT_NE(decimals, nullptr);
    settle();
    auto* east = dynamic_cast<NumericSubColumn*>(column->find_sub_column(MoveColumn::kXId));
    auto* north = dynamic_cast<NumericSubColumn*>(column->find_sub_column(MoveColumn::kYId));
    ASSERT_TRUE(east != nullptr && north != nullptr);
    EXPECT_EQ(decimals->text().toStdString(), std::to_string(east->precision()));
    decimals->setText("3");
    Q_EMIT decimals->editingFinished();
    settle();
    EXPECT_EQ(east->precision(), 3);
    EXPECT_EQ(north->precision(), 3);
    save_properties("numeric_track_page.png");
    EXPECT_TRUE(ProgramSession::undo_names("xsheet/UndoPrecisionChange"));
    choose(kEditUndo);
    settle();
    EXPECT_EQ(east->precision(), 2);

    // The move page: "Radial" asks first, then converts the keys.
    auto* radial = shown_control<QAbstractButton>(3254);
    ASSERT_NE(radial, nullptr);
    settle();
    EXPECT_TRUE(shown_control<QAbstractButton>(3226)->isChecked()) << "\"2 Subcolumns\"";
    save_properties("move_page.png");
    const int frame = east->keys().head()->frame();
    const Vector2 at = column->position(frame);
    alerts.script = {1};
    radial->click();
    settle();
    ASSERT_EQ(column->mode(), MoveColumn::kPolar);
    EXPECT_FALSE(alerts.texts.empty());
    EXPECT_NEAR(column->position(frame).x, at.x, 1e-6);
    EXPECT_NEAR(column->position(frame).y, at.y, 1e-6);
    EXPECT_TRUE(ProgramSession::undo_names("xsheet/UndoChangePathMode"));
    choose(kEditUndo);
    settle();
    EXPECT_EQ(column->mode(), MoveColumn::kSeparate);
    ASSERT_NE(column->find_sub_column(MoveColumn::kXId), nullptr);

    // The key page of one E/W key: its value typed in the track's units.
    auto* track = dynamic_cast<NumericSubColumn*>(column->find_sub_column(MoveColumn::kXId));
    NumericSubColumnView* view = track_view(*move, MoveColumn::kXId);
    ASSERT_TRUE(track != nullptr && view != nullptr);
    auto* key = dynamic_cast<NumericKeyCell*>(track->keys().head());
    ASSERT_NE(key, nullptr);
    app->scene_window_set()->inspector_manager()->set_column_selection({});
    // Whatever arrangement earlier windows left, the track is in sight before the click.
    w->frame()->frame()->resize(1000, 600);
    w->xsheet_canvas()->scroll_to_show(view->bounds());
    w->frame()->canvas_view()->grab();
    settle();
    QTest::mouseClick(w->frame()->canvas_view(), Qt::LeftButton, Qt::NoModifier, sheet_cell_point(view, key->frame()));
    settle();
    auto* value = shown_control<QLineEdit>(1037);
    ASSERT_NE(value, nullptr);
    settle();
    EXPECT_EQ(value->text().toStdString(),
              QString::fromUtf8(track->units().format_x(key->component(0), true).c_str()).trimmed().toStdString());
    EXPECT_FALSE(value->isReadOnly());
    value->setText("1.25W");
    Q_EMIT value->editingFinished();
    settle();
    EXPECT_NEAR(key->component(0), track->units().to_internal_x(-1.25, true), 1e-9);
    EXPECT_TRUE(ProgramSession::undo_names("xsheet/UndoNumberEdit"));
    inspector_window().frame()->grab().save(QString::fromUtf8(KALDRA_TEST_OUTPUT) + "/numeric_key_page.png");
}

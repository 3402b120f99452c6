// Editing the exposure sheet by hand in the program: a label typed over a
// key opens the edit box laid over the cell, Enter commits it as one step of
// the Edit menu's undo, and the sheet draws the new label.
#include <QMdiArea>
#include <QApplication>
#include <QImage>
#include <algorithm>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTest>

#include "QORFrameWin.h"
#include "BaseCell.h"
#include "CanvasHostWidget.h"
#include "CellData.h"
#include "BaseCellView.h"
#include "CellTextEditor_WIN32.h"
#include "XSheetTextStyle.h"
#include "CoverSheet.h"
#include "ChangeManager.h"
#include "KeyCell.h"
#include "ProgramSession.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "SceneController.h"
#include "SceneWindowSet.h"
#include "SubColumn.h"
#include "XSheet.h"
#include "XSheetCanvas.h"
#include "XSheetView.h"
#include "XSheetWindow_WIN32.h"
#include "XSheetToolkit.h"
#include "GraphicEvent.h"

namespace {


std::string label_of(BaseCell* cell) {
    CellData* data = cell->stored_data();
    const QORString* l = data != nullptr ? data->label() : nullptr;
    return l != nullptr ? l->c_str() : "<none>";
}

}  // namespace

class XSheetEditingInProgram : public ProgramSession {
protected:
    // The first sub-column outside the pinned column that shows at least
    // `keys` keys, and its first key.
    std::pair<SubColumnView*, KeyCell*> first_key(XSheetView& root, int keys = 1) const {
        for (SubColumnView* column : root.children()) {
            if (column == root.pinned_column()) continue;
            auto* c = dynamic_cast<ColumnView*>(column);
            if (c == nullptr) continue;
            for (SubColumnView* v : c->children()) {
                BaseCell* k = v->subcolumn() != nullptr ? v->subcolumn()->keys().head() : nullptr;
                if (k != nullptr && v->subcolumn()->keys().count() >= keys && v->find_cell_view(k->frame()) != nullptr)
                    return {v, static_cast<KeyCell*>(k)};
            }
        }
        return {nullptr, nullptr};
    }
    // The canvas widget's point at the middle of the view's row of the frame.
    static QPoint row_point(XSheetWindow_WIN32* w, SubColumnView* view, int frame) {
        QORRectangle row;
        view->inq_row_rect(row, frame);
        const Vector2 d = w->xsheet_canvas()->world_to_canvas(
            Vector2(0.5 * (row.min_x() + row.max_x()), 0.5 * (row.min_y() + row.max_y())));
        return QPoint(static_cast<int>(d.x), w->frame()->canvas_view()->height() - static_cast<int>(d.y));
    }
};

TEST_F(XSheetEditingInProgram, ALabelTypedOverAKeyIsOneUndoStep) {
    XSheetWindow_WIN32* w = open_sample_sheet();
    ASSERT_NE(w, nullptr);
    XSheetView& root = *w->root_view();
    const auto [first_view, first_cell] = first_key(root);
    SubColumnView* view = first_view;
    KeyCell* key = first_cell;
    ASSERT_NE(key, nullptr) << "the sample has a key in a column";
    const std::string before = label_of(key);
    root.set_current(key->frame(), view, true);
    settle();

    CanvasHostWidget* canvas = w->frame()->canvas_view();
    QTest::keyClick(canvas, Qt::Key_Q);
    auto* editor = dynamic_cast<CellTextEditor_WIN32*>(w->xsheet_canvas()->cell_editor());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->active()) << "typing over the cell opens the box";
    XSheetCellEdit* box = editor->edit_box();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text().toStdString(), "q");
    // The box lies over the cell's row.
    QORRectangle row;
    view->inq_row_rect(row, key->frame());
    const Vector2 middle = w->xsheet_canvas()->world_to_canvas(
        Vector2(0.5 * (row.min_x() + row.max_x()), 0.5 * (row.min_y() + row.max_y())));
    EXPECT_TRUE(box->geometry().contains(QPoint(static_cast<int>(middle.x), canvas->height() - static_cast<int>(middle.y))))
        << box->geometry().x() << "," << box->geometry().y();
    box->end(false);
    QTest::keyClicks(box, "x7");
    // The box reads at most 255 characters.
    box->setText(QString(300, 'z'));
    EXPECT_EQ(box->read_text().size(), XSheetCellEdit::kMaxCharacters);
    box->setText("qx7");
    QTest::keyClick(box, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(editor->active());
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(label_of(key), "qx7");

    const QImage shot = canvas->grab().toImage();
#ifdef KALDRA_TEST_OUTPUT
    shot.save(KALDRA_TEST_OUTPUT "/xsheet_editing.png");
#endif
    // Some dark label pixels inside the key's row.
    const Vector2 lo = w->xsheet_canvas()->world_to_canvas(Vector2(row.min_x(), row.min_y()));
    const Vector2 hi = w->xsheet_canvas()->world_to_canvas(Vector2(row.max_x(), row.max_y()));
    int dark = 0;
    for (int x = static_cast<int>(lo.x); x < static_cast<int>(hi.x); ++x)
        for (int y = canvas->height() - static_cast<int>(hi.y); y < canvas->height() - static_cast<int>(lo.y); ++y)
            if (x >= 0 && y >= 0 && x < shot.width() && y < shot.height() && qGray(shot.pixel(x, y)) < 80) ++dark;
    EXPECT_GT(dark, 3) << "the label is drawn in " << lo.x << "," << lo.y << " " << hi.x << "," << hi.y << " of "
                       << shot.width() << "x" << shot.height() << " widget " << canvas->height();

    choose(kEditUndo);
    EXPECT_EQ(label_of(key), before) << "one undo puts the label back";
    choose(kEditRedo);
    EXPECT_EQ(label_of(key), "qx7");

    // Enter on the canvas opens the label as it is; Escape keeps it: no step.
    SceneController::app_change_manager().clear();
    QTest::keyClick(canvas, Qt::Key_Return);
    ASSERT_TRUE(editor->active());
    EXPECT_EQ(box->text().toStdString(), "qx7");
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_FALSE(SceneController::app_change_manager().can_undo()) << "unchanged text files no step";
}

TEST_F(XSheetEditingInProgram, RetimeOnTwosFromTheMenuIsOneUndoStep) {
    XSheetWindow_WIN32* w = open_sample_sheet();
    ASSERT_NE(w, nullptr);
    SubColumnView* view = first_key(*w->root_view(), 2).first;
    ASSERT_NE(view, nullptr);
    auto frames = [&] {
        std::vector<int> out;
        for (BaseCell* c = view->subcolumn()->keys().head(); c != nullptr; c = c->next()) out.push_back(c->frame());
        return out;
    };
    const std::vector<int> before = frames();
    ASSERT_GE(before.size(), 2u);
    // The sub-column selected alone: the whole of it is retimed.
    view->set_selected(true);
    constexpr int kRetimeOnTwos = 51079;
    choose(kRetimeOnTwos);
    std::vector<int> expected{before.front()};
    for (std::size_t i = 1; i < before.size(); ++i) expected.push_back(expected.back() + 2);
    EXPECT_EQ(frames(), expected);
    choose(kEditUndo);
    EXPECT_EQ(frames(), before) << "one undo puts every key back";
    choose(kEditRedo);
    EXPECT_EQ(frames(), expected);
}

TEST_F(XSheetEditingInProgram, AKeyDraggedWithTheMouseMovesAndUndoes) {
    XSheetWindow_WIN32* w = open_sample_sheet();
    ASSERT_NE(w, nullptr);
    const auto [first_view, first_cell] = first_key(*w->root_view(), 2);
    SubColumnView* view = first_view;
    KeyCell* key = first_cell;
    ASSERT_NE(key, nullptr);
    KeyCell* next = key->next_key();
    ASSERT_NE(next, nullptr);
    ASSERT_GT(next->frame() - key->frame(), 2) << "room to move the key one frame down";
    const int from = key->frame();
    CanvasHostWidget* canvas = w->frame()->canvas_view();
    auto point_of = [&](int frame) { return row_point(w, view, frame); };
    // A click selects the key; a press on the selected key drags it.
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, point_of(from));
    settle();
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, point_of(from));
    QTest::mouseMove(canvas, point_of(from + 1));
    settle();
    {
        // While dragging, the key's outline and label show one row lower.
        const QImage shot = canvas->grab().toImage();
#ifdef KALDRA_TEST_OUTPUT
        shot.save(KALDRA_TEST_OUTPUT "/xsheet_key_drag.png");
#endif
        QORRectangle row;
        view->inq_row_rect(row, from + 1);
        const Vector2 lo = w->xsheet_canvas()->world_to_canvas(Vector2(row.min_x(), row.min_y()));
        const Vector2 hi = w->xsheet_canvas()->world_to_canvas(Vector2(row.max_x(), row.max_y()));
        int dark = 0;
        for (int x = static_cast<int>(lo.x) + 3; x < static_cast<int>(hi.x) - 3; ++x)
            for (int y = canvas->height() - static_cast<int>(hi.y) + 2; y < canvas->height() - static_cast<int>(lo.y) - 1; ++y)
                if (x >= 0 && y >= 0 && x < shot.width() && y < shot.height() && qGray(shot.pixel(x, y)) < 80) ++dark;
        EXPECT_GT(dark, 3) << "the moved key's label is drawn in the row below";
    }
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, point_of(from + 1));
    settle();
    EXPECT_EQ(key->frame(), from + 1);
    choose(kEditUndo);
    EXPECT_EQ(key->frame(), from) << "one undo puts the key back";
}

TEST_F(XSheetEditingInProgram, TheEndOfSceneLineDraggedChangesTheLengthAndUndoRestoresTrims) {
    XSheetWindow_WIN32* w = open_sample_sheet();
    ASSERT_NE(w, nullptr);
    XSheet* sheet = app->scene_window_set()->scene()->xsheet();
    CoverSheet* cover = app->scene_window_set()->scene()->cover_sheet();
    ASSERT_NE(cover, nullptr);
    int last_key = 1;
    for (KeyCell* k : sheet->list_key_cells()) last_key = std::max(last_key, k->frame());
    const int length = sheet->frame_count();
    // Shorter than a key's frame is refused with the alert and no step.
    SceneController::app_change_manager().clear();
    EXPECT_FALSE(w->set_length(last_key - 1));
    EXPECT_EQ(sheet->frame_count(), length);
    EXPECT_FALSE(SceneController::app_change_manager().can_undo());
    ASSERT_FALSE(alerts.texts.empty());
    EXPECT_EQ(alerts.texts.back(), QORMessage("xsheet/CantShorten").text.c_str());

    // Length and trims together, undone together.
    ASSERT_TRUE(w->set_length_and_trim(last_key + 2, 1, 1));
    EXPECT_EQ(sheet->frame_count(), last_key + 2);
    EXPECT_EQ(cover->trim_start(), 1);
    settle();
    // Scrolled so that the line under the last frame, and three rows below
    // it, are in sight above the window's dialog bar.
    w->root_view()->set_first_frame(std::max(1, last_key - 8));
    settle();

    // The line under the last frame dragged three rows down.
    XSheetView& root = *w->root_view();
    CanvasHostWidget* canvas = w->frame()->canvas_view();
    const QORRectangle& b = root.bounds();
    const double line_y = b.max_y() - (root.inq_header_rows() + root.inq_frame_count() + 1 - root.inq_first_frame()) *
                                          root.inq_row_height() - 0.5;
    const Vector2 x_mid(0.5 * (b.min_x() + std::min(b.max_x(), 200.0)), line_y);
    ASSERT_TRUE(root.on_end_line(x_mid));
    auto to_widget = [&](const Vector2& world) {
        const Vector2 d = w->xsheet_canvas()->world_to_canvas(world);
        return QPoint(static_cast<int>(d.x), canvas->height() - static_cast<int>(d.y));
    };
    // The line is a pixel high: find the pixel the canvas maps onto it.
    QPoint press = to_widget(x_mid);
    bool found = false;
    for (int dy : {0, -1, 1, -2, 2, -3, 3}) {
        const QPoint q(press.x(), press.y() + dy);
        if (root.on_end_line(w->xsheet_canvas()->canvas_to_world(Vector2(q.x(), canvas->height() - 1 - q.y())))) {
            press = q;
            found = true;
            break;
        }
    }
    const QPoint release = to_widget(Vector2(x_mid.x, line_y - 3.0 * root.inq_row_height()));
    ASSERT_TRUE(found) << press.x() << "," << press.y() << " world " << x_mid.x << "," << x_mid.y << " back "
                       << w->xsheet_canvas()->canvas_to_world(Vector2(press.x(), canvas->height() - 1 - press.y())).y;
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, press);
    QTest::mouseMove(canvas, release);
    settle();
    // While dragging: the length on the status line and the marker's blue bar at the new line.
    EXPECT_EQ(std::string(w->status_text().c_str()), "Changing Scene Length to " + std::to_string(last_key + 5) + " Frames\n");
    {
        const QImage shot = canvas->grab().toImage();
#ifdef KALDRA_TEST_OUTPUT
        shot.save(KALDRA_TEST_OUTPUT "/xsheet_length_drag.png");
#endif
        const QPoint bar = to_widget(Vector2(x_mid.x, line_y - 3.0 * root.inq_row_height() - 1.0));
        int blue = 0;
        for (int dy = -2; dy <= 2; ++dy) {
            const QColor c = shot.pixelColor(bar.x(), bar.y() + dy);
            if (c.blue() > 200 && c.red() < 60 && c.green() < 60) ++blue;
        }
        EXPECT_GT(blue, 0) << "the marker's bar at " << bar.x() << "," << bar.y();
    }
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, release);
    settle();
    EXPECT_EQ(std::string(w->status_text().c_str()), "") << "the release empties the status line";
    EXPECT_EQ(sheet->frame_count(), last_key + 5);
    choose(kEditUndo);
    EXPECT_EQ(sheet->frame_count(), last_key + 2);
    choose(kEditUndo);
    EXPECT_EQ(sheet->frame_count(), length);
    EXPECT_EQ(cover->trim_start(), 0) << "the trims come back with the length";
    EXPECT_EQ(cover->trim_end(), 0);

    // Dragged above the first frame: the status says 1 frame, the release
    // asks for fewer than none and is refused with no step.
    SceneController::app_change_manager().clear();
    alerts.texts.clear();
    settle();
    root.set_first_frame(std::max(1, length - 12));
    settle();
    const double end_y = b.max_y() - (root.inq_header_rows() + root.inq_frame_count() + 1 - root.inq_first_frame()) *
                                         root.inq_row_height() - 0.5;
    QPoint at = to_widget(Vector2(x_mid.x, end_y));
    for (int dy : {0, -1, 1, -2, 2, -3, 3})
        if (root.on_end_line(w->xsheet_canvas()->canvas_to_world(Vector2(at.x(), canvas->height() - 1 - at.y() - dy)))) {
            at.setY(at.y() + dy);
            break;
        }
    const QPoint top(at.x(), 0);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, at);
    // Far above the sheet: more rows than the scene has frames.
    GraphicEvent far;
    far.canvas = w->xsheet_canvas();
    far.position = Vector2(x_mid.x, end_y + (length + 5) * root.inq_row_height());
    far.button = GraphicEvent::kLeft;
    w->toolkit()->tool()->drag(far);
    EXPECT_EQ(std::string(w->status_text().c_str()), "Changing Scene Length to 1 Frames\n");
    w->toolkit()->tool()->release(far);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, top);
    settle();
    EXPECT_EQ(sheet->frame_count(), length);
    EXPECT_FALSE(SceneController::app_change_manager().can_undo());
    ASSERT_FALSE(alerts.texts.empty());
    EXPECT_EQ(alerts.texts.back(), QORMessage("xsheet/CantShorten").text.c_str());
}

namespace {

constexpr int kEditCut = 57635, kEditCopy = 57634, kEditPaste = 57637, kEditDelete = 51002;

}  // namespace

// While a label is being typed, the program's Edit menu cuts, copies, pastes
// and deletes in the box; without one the items work on the sheet's clipboard.
TEST_F(XSheetEditingInProgram, TheEditMenuWorksOnTheLabelBeingTyped) {
    XSheetWindow_WIN32* w = open_sample_sheet();
    ASSERT_NE(w, nullptr);
    QMdiSubWindow* child = w->frame()->frame();
    ASSERT_NE(child, nullptr);
    child->mdiArea()->setActiveSubWindow(child);
    settle();
    auto enabled = [&](int id) {
        app->on_update_menu(app->main_frame()->menu_model());
        return app->main_frame()->menu_model().is_enabled(id);
    };
    for (int id : {kEditCut, kEditCopy, kEditPaste, kEditDelete}) EXPECT_TRUE(enabled(id)) << id << " without a label typed";

    XSheetView& root = *w->root_view();
    const auto [view, key] = first_key(root);
    ASSERT_NE(key, nullptr);
    const std::string label = label_of(key);
    ASSERT_FALSE(label.empty());
    root.set_current(key->frame(), view, true);
    settle();
    CanvasHostWidget* canvas = w->frame()->canvas_view();
    QTest::keyClick(canvas, Qt::Key_Return);
    auto* editor = dynamic_cast<CellTextEditor_WIN32*>(w->xsheet_canvas()->cell_editor());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->active());
    XSheetCellEdit* box = editor->edit_box();
    for (int id : {kEditCut, kEditCopy, kEditPaste, kEditDelete}) EXPECT_TRUE(enabled(id)) << id << " while typing";
    // The first redraw of the canvas after the box opened hands the focus back to it.
    EXPECT_TRUE(editor->focus_pending());
    canvas->setFocus();
    w->xsheet_canvas()->damage();
    settle();
    EXPECT_FALSE(editor->focus_pending());
    EXPECT_EQ(QApplication::focusWidget(), box);
    box->selectAll();  // the line edit drops its selection when it loses the focus

    // The whole label is selected when the box opens: Cut empties the box.
    choose(kEditCut);
    EXPECT_EQ(box->text().toStdString(), "");
    box->setText("ab");
    box->setCursorPosition(0);
    choose(kEditDelete);
    EXPECT_EQ(box->text().toStdString(), "b") << "Delete without a selection takes the character after the caret";
    box->setCursorPosition(1);
    choose(kEditDelete);
    EXPECT_EQ(box->text().toStdString(), "b") << "at the end nothing";
    choose(kEditPaste);
    EXPECT_EQ(box->text().toStdString(), "b" + label);
    box->setSelection(0, 1);
    choose(kEditCopy);
    box->end(false);
    choose(kEditPaste);
    EXPECT_EQ(box->text().toStdString(), "b" + label + "b");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(label_of(key), "b" + label + "b");
    choose(kEditUndo);
    EXPECT_EQ(label_of(key), label) << "the edit is one step";
}

// A name cell is typed in the header font, a key in the cell font.
TEST_F(XSheetEditingInProgram, TheBoxTakesTheFontOfTheCellsView) {
    XSheetWindow_WIN32* w = open_sample_sheet();
    ASSERT_NE(w, nullptr);
    const auto [view, key] = first_key(*w->root_view());
    ASSERT_NE(key, nullptr);
    BaseCellView* name = nullptr;
    for (const auto& [cell, cv] : view->cell_views())
        if (auto* h = dynamic_cast<ColumnHeaderCellView*>(cv)) name = h;
    ASSERT_NE(name, nullptr);
    auto* editor = dynamic_cast<CellTextEditor_WIN32*>(w->xsheet_canvas()->cell_editor());
    ASSERT_NE(editor, nullptr);
    const QORString typed("N");
    ASSERT_TRUE(view->begin_text_edit(name->inq_cell(), &typed));
    EXPECT_EQ(editor->edit_box()->font(), XSheetTextStyle::header_style().font().qfont());
    editor->stop(CellTextEditor::kNone);
    ASSERT_TRUE(view->begin_text_edit(key, &typed));
    EXPECT_EQ(editor->edit_box()->font(), view->inq_cell_font().font().qfont());
    editor->stop(CellTextEditor::kNone);
    EXPECT_FALSE(editor->active());
}

// A selected key is drawn over its own background on screen.
TEST_F(XSheetEditingInProgram, ASelectedKeysRowIsPaintedInTheSelectionColour) {
    XSheetWindow_WIN32* w = open_sample_sheet();
    ASSERT_NE(w, nullptr);
    const auto [view, key] = first_key(*w->root_view());
    ASSERT_NE(key, nullptr);
    KeyCellView* cv = view->find_cell_view(key->frame());
    ASSERT_NE(cv, nullptr);
    CanvasHostWidget* canvas = w->frame()->canvas_view();
    QORRectangle row;
    view->inq_row_rect(row, key->frame());
    const Vector2 at = w->xsheet_canvas()->world_to_canvas(Vector2(row.min_x() + 3.0, 0.5 * (row.min_y() + row.max_y())));
    const QPoint probe(static_cast<int>(at.x), canvas->height() - static_cast<int>(at.y));
    const QRgb before = canvas->grab().toImage().pixel(probe);
    view->select_cell_view(cv, true);
    canvas->update();
    settle();
    const QImage shot = canvas->grab().toImage();
#ifdef KALDRA_TEST_OUTPUT
    shot.save(KALDRA_TEST_OUTPUT "/xsheet_selected_key.png");
#endif
    const QRgb px = shot.pixel(probe);
    EXPECT_EQ(qRed(px), 221) << qRed(before) << "," << qGreen(before) << "," << qBlue(before);
    EXPECT_EQ(qGreen(px), 133);
    EXPECT_EQ(qBlue(px), 155);
}

// A label being typed is committed, as Enter would, when its cell stops being
// selected by a click on another cell: one undo step.
TEST_F(XSheetEditingInProgram, ClickingAnotherCellCommitsTheLabelBeingTyped) {
    XSheetWindow_WIN32* w = open_sample_sheet();
    ASSERT_NE(w, nullptr);
    const auto [first_view, first_cell] = first_key(*w->root_view(), 2);
    SubColumnView* view = first_view;
    KeyCell* key = first_cell;
    ASSERT_NE(key, nullptr);
    KeyCell* other = key->next_key();
    ASSERT_NE(other, nullptr);
    CanvasHostWidget* canvas = w->frame()->canvas_view();
    auto* editor = dynamic_cast<CellTextEditor_WIN32*>(w->xsheet_canvas()->cell_editor());
    ASSERT_NE(editor, nullptr);
    auto point_of = [&](int frame) { return row_point(w, view, frame); };
    auto* key_view = dynamic_cast<BaseCellView*>(view->find_cell_view(key->frame()));
    ASSERT_NE(key_view, nullptr);
    const std::string before = label_of(key);

    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, point_of(key->frame()));
    settle();
    ASSERT_TRUE(key_view->selected());
    SceneController::app_change_manager().clear();
    // The sample's first track of two keys is the painted level's drawing
    // track, whose labels are drawing names shown after the level's name.
    QTest::keyClick(canvas, Qt::Key_7);
    ASSERT_TRUE(editor->active());
    EXPECT_TRUE(key_view->editing());
    editor->edit_box()->end(false);
    QTest::keyClicks(editor->edit_box(), "3");
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, point_of(other->frame()));
    settle();
    EXPECT_FALSE(key_view->selected());
    EXPECT_FALSE(key_view->editing());
    EXPECT_FALSE(editor->active()) << "the edit is finished";
    EXPECT_FALSE(editor->edit_box()->isVisible());
    EXPECT_EQ(label_of(key), "Ball 73");
    choose(kEditUndo);
    EXPECT_EQ(label_of(key), before) << "the typed label was one undo step";
    EXPECT_FALSE(SceneController::app_change_manager().can_undo());
}

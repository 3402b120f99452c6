// Notes columns in the program: the XSheet menu adds one, the toolbar's
// sketch tool draws a line in it with the mouse, right Alt held erases what
// the pointer crosses and left Alt a box; each is one step of the Edit menu.
#include <QAction>
#include <QImage>
#include <QTest>
#include <QToolBar>
#include <string>
#include <vector>

#include "CanvasHostWidget.h"
#include "ChangeManager.h"
#include "ColumnView.h"
#include "NotesSubColumn.h"
#include "NotesViews.h"
#include "ProgramSession.h"
#include "QORFrameWin.h"
#include "QORMessage.h"
#include "QtKeyboardState.h"
#include "SceneController.h"
#include "ScribbleLine.h"
#include "ScribbleTool.h"
#include "XSheetCanvas.h"
#include "XSheetToolkit.h"
#include "XSheetView.h"
#include "XSheetWindow_WIN32.h"

namespace {

constexpr int kAddNotesColumn = 51057;

int line_count(const NotesSubColumn& notes) { return notes.scribbles().count(); }

}  // namespace

class NotesColumnInProgram : public ProgramSession {
protected:
    void SetUp() override {
        ProgramSession::SetUp();
        w = open_sample_sheet();
        ASSERT_NE(w, nullptr);
        canvas = w->frame()->canvas_view();
        choose(kAddNotesColumn);
        settle();
        for (SubColumnView* column : w->root_view()->children())
            if (auto* c = dynamic_cast<ColumnView*>(column))
                for (SubColumnView* v : c->children())
                    if (auto* n = dynamic_cast<NotesSubColumnView*>(v)) view = n;
        ASSERT_NE(view, nullptr) << "the new column holds a notes view";
        notes = view->notes();
        // The new column is the last: scrolled into sight.
        w->xsheet_canvas()->scroll_to_show(view->bounds());
        canvas->grab();  // the scroll takes effect at the next update
        settle();
        SceneController::app_change_manager().clear();
    }
    // The widget point of a world point.
    QPoint widget_point(const Vector2& p) const {
        const Vector2 d = w->xsheet_canvas()->world_to_canvas(p);
        return QPoint(static_cast<int>(d.x), canvas->height() - static_cast<int>(d.y));
    }
    // The middle of the frame's row in the notes column, moved right by dx.
    QPoint at(int frame, double dx = 0.0) const {
        QORRectangle r;
        view->inq_row_rect(r, frame);
        return widget_point(Vector2(view->bounds().min_x() + 20.0 + dx, 0.5 * (r.min_y() + r.max_y())));
    }
    void drag(const std::vector<QPoint>& path) {
        QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, path.front());
        for (std::size_t i = 1; i < path.size(); ++i) QTest::mouseMove(canvas, path[i]);
        QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, path.back());
        settle();
    }
    void choose_sketch_tool() {
        auto* bar = app->main_frame()->findChild<QToolBar*>("IDR_XSTOOLKIT");
        ASSERT_NE(bar, nullptr);
        QAction* sketch = nullptr;
        for (QAction* a : bar->findChildren<QAction*>())
            if (a->data().toInt() == XSheetToolkit::kSketchCommand) sketch = a;
        ASSERT_NE(sketch, nullptr);
        EXPECT_TRUE(sketch->isEnabled());
        sketch->trigger();
        settle();
        ASSERT_NE(dynamic_cast<ScribbleTool*>(w->toolkit()->tool()), nullptr) << "the sketch tool is chosen";
    }

    XSheetWindow_WIN32* w = nullptr;
    CanvasHostWidget* canvas = nullptr;
    NotesSubColumnView* view = nullptr;
    NotesSubColumn* notes = nullptr;
};

TEST_F(NotesColumnInProgram, ALineDrawnWithTheSketchToolIsOneUndoStep) {
    choose_sketch_tool();
    std::vector<QPoint> stroke;
    for (int i = 0; i <= 12; ++i) stroke.push_back(at(4 + i / 3, 4.0 * i));
    drag(stroke);
    ASSERT_EQ(line_count(*notes), 1);
    EXPECT_TRUE(undo_names("xsheet/UndoScribble"));
    const QImage shot = canvas->grab().toImage();
#ifdef KALDRA_TEST_OUTPUT
    shot.save(KALDRA_TEST_OUTPUT "/notes_column.png");
#endif
    int dark = 0;
    for (const QPoint& p : stroke)
        if (shot.rect().contains(p) && qGray(shot.pixel(p)) < 100) ++dark;
    EXPECT_GT(dark, 6) << "the line shows along the stroke";

    choose(kEditUndo);
    EXPECT_EQ(line_count(*notes), 0);
    EXPECT_TRUE(view->graphics().empty());
    choose(kEditRedo);
    EXPECT_EQ(line_count(*notes), 1);
    EXPECT_EQ(view->graphics().size(), 1u);
}

TEST_F(NotesColumnInProgram, RightAltErasesAcrossALineAndLeftAltABox) {
    choose_sketch_tool();
    std::vector<QPoint> stroke;
    for (int i = 0; i <= 10; ++i) stroke.push_back(at(8, 4.0 * i));
    drag(stroke);
    ASSERT_EQ(line_count(*notes), 1);
    SceneController::app_change_manager().clear();
    QWidget* keys = canvas;

    // Right Alt: the pointer crosses the middle of the line.
    QtKeyboardState::send_key(keys, true, Qt::Key_Alt, QtKeyboardState::kRightAltScanCode, Qt::AltModifier);
    settle();
    EXPECT_STREQ(static_cast<ScribbleTool*>(w->toolkit()->tool())->cursor_name(), "IDC_RUBBER_CURSOR");
    drag({at(7, 20.0), at(8, 20.0), at(9, 20.0)});
    QtKeyboardState::send_key(keys, false, Qt::Key_Alt, QtKeyboardState::kRightAltScanCode, 0);
    EXPECT_EQ(line_count(*notes), 2) << "split in two";
    EXPECT_TRUE(undo_names("xsheet/UndoEraseScribble"));
    choose(kEditUndo);
    ASSERT_EQ(line_count(*notes), 1) << "one undo restores the whole line";

    // Left Alt: a box over the whole line.
    QtKeyboardState::send_key(keys, true, Qt::Key_Alt, QtKeyboardState::kLeftAltScanCode, Qt::AltModifier);
    settle();
    drag({at(6, -15.0), at(7, 20.0), at(10, 60.0)});
    QtKeyboardState::send_key(keys, false, Qt::Key_Alt, QtKeyboardState::kLeftAltScanCode, 0);
    EXPECT_EQ(line_count(*notes), 0);
    EXPECT_TRUE(undo_names("xsheet/UndoEraseScribble"));
    choose(kEditUndo);
    EXPECT_EQ(line_count(*notes), 1);

    // A press outside the notes column draws nothing.
    SceneController::app_change_manager().clear();
    drag({widget_point(Vector2(view->bounds().max_x() + 60.0, view->bounds().min_y() + 40.0)), at(9)});
    EXPECT_EQ(line_count(*notes), 1);
    EXPECT_FALSE(SceneController::app_change_manager().can_undo());
}

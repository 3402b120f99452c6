// The painted level's drawing column in the program's sheet window: its marks
// drawn and probed in the window's pixels, a drawing renamed by typing over
// its cell, keys re-timed to their drawing numbers from the Timing menu, and
// the level check offered when a scene is read, answered both ways.
#include <QImage>
#include <QTest>

#include "CanvasHostWidget.h"
#include "CellTextEditor_WIN32.h"
#include "ColumnView.h"
#include "DopingCellData.h"
#include "DopingColumnViews.h"
#include "DopingSubColumn.h"
#include "Drawing.h"
#include "DrawingInfo.h"
#include "KeyCell.h"
#include "LockedDrawing.h"
#include "ProgramSession.h"
#include "QORFrameWin.h"
#include "QORScene.h"
#include "SceneController.h"
#include "SceneWindowSet.h"
#include "Settings.h"
#include "XSheet.h"
#include "XSheetCanvas.h"
#include "XSheetView.h"
#include "XSheetWindow_WIN32.h"

namespace {

// The first drawing column's view in the window; null without one.
DopingSubColumnView* drawing_columns_view(XSheetWindow_WIN32& w) {
    for (SubColumnView* c : w.root_view()->children())
        if (auto* column = dynamic_cast<ColumnView*>(c))
            for (SubColumnView* s : column->children())
                if (auto* d = dynamic_cast<DopingSubColumnView*>(s)) return d;
    return nullptr;
}

// "frame:name" of every key in frame order.
std::string drawing_columns_keys(const SubColumn& column) {
    std::string out;
    for (KeyCell* k : column.list_key_cells()) {
        auto* d = dynamic_cast<DopingCellData*>(k->stored_data());
        out += std::to_string(k->frame()) + ":" + (d != nullptr ? d->drawing_name().c_str() : "?") + " ";
    }
    return out;
}

}  // namespace

class DrawingColumnsInProgram : public ProgramSession {
protected:
    QColor pixel(XSheetWindow_WIN32& w, const QImage& shot, double x, double y) {
        const Vector2 d = w.xsheet_canvas()->world_to_canvas(Vector2(x, y));
        const int h = w.frame()->canvas_view()->height();
        return shot.pixelColor(QPoint(static_cast<int>(d.x), h - 1 - static_cast<int>(d.y)));
    }
    // Dark pixels in a world rectangle of the shot.
    int dark_pixels(XSheetWindow_WIN32& w, const QImage& shot, double x0, double y0, double x1, double y1) {
        int n = 0;
        for (double x = x0; x < x1; x += 1.0)
            for (double y = y0; y < y1; y += 1.0) n += pixel(w, shot, x, y).lightness() < 90;
        return n;
    }
};

TEST_F(DrawingColumnsInProgram, CellsShowLoadStatePeggingOrientationAndResolution) {
    XSheetWindow_WIN32* w = open_sample_sheet();
    ASSERT_NE(w, nullptr);
    w->frame()->frame()->resize(1500, 600);
    DopingSubColumnView* view = drawing_columns_view(*w);
    ASSERT_NE(view, nullptr) << "the painted level's drawing column has the drawing view";
    view->set_pegging_display(DopingSubColumn::kPegLetters);
    view->set_show_orientation(true);
    view->set_show_resolution(true);
    w->root_view()->refresh();
    settle();
    auto* cell = dynamic_cast<DopingKeyCellView*>(view->find_cell_view(1));
    ASSERT_NE(cell, nullptr);
    auto* data = cell->doping_data();
    ASSERT_NE(data, nullptr);
    ASSERT_GE(data->drawing_id(), 0) << "the key found its drawing";
    const int status = data->drawing_status();
    ASSERT_NE(status, -1);
    {
        // The first drawing was scanned with the peg bar at the top.
        LockedDrawingAs<Drawing> d(data->drawing_id());
        ASSERT_TRUE(d);
        ASSERT_NE(d->inq_alignment(), nullptr);
        d->set_info(std::make_unique<DrawingInfo>(d->inq_alignment(), 0, 0, 1, 200, 250));
    }
    w->root_view()->refresh();
    settle();

    const QImage shot = w->frame()->canvas_view()->grab().toImage();
#ifdef KALDRA_TEST_OUTPUT
    shot.save(KALDRA_TEST_OUTPUT "/drawing_columns.png");
#endif
    QORRectangle row;
    view->inq_row_rect(row, 1);
    const double mid = 0.5 * (row.min_y() + row.max_y()), right = row.max_x();
    // The circle's centre in the load state's grey, its outline black.
    const QColor centre = pixel(*w, shot, right - cell->status_width / 2.0, mid);
    EXPECT_NEAR(centre.lightness(), status == 0 ? 255 : status == 1 ? 128 : 0, 40) << centre.name().toStdString();
    EXPECT_GT(dark_pixels(*w, shot, right - cell->status_width, row.min_y(), right, row.max_y()), 8);
    // Pegging 0 is the letter "A" in its area; the orientation mark and the
    // resolution text left of it.
    const double peg = right - cell->status_width;
    EXPECT_EQ(cell->pegging_width, 20);
    EXPECT_GT(dark_pixels(*w, shot, peg - cell->pegging_width, row.min_y(), peg, row.max_y()), 4);
    const double orient = peg - cell->pegging_width;
    EXPECT_GT(dark_pixels(*w, shot, orient - cell->orientation_width, row.min_y(), orient, row.max_y()), 8);
    const double res = orient - cell->orientation_width;
    EXPECT_GT(dark_pixels(*w, shot, res - cell->resolution_width, row.min_y(), res, row.max_y()), 4);
    // The name still starts at the left of the cell.
    EXPECT_GT(dark_pixels(*w, shot, row.min_x(), row.min_y(), row.min_x() + 30.0, row.max_y()), 4);
}

TEST_F(DrawingColumnsInProgram, TypedNameIsOneUndoStepAndRetimingFollowsIt) {
    XSheetWindow_WIN32* w = open_sample_sheet();
    ASSERT_NE(w, nullptr);
    DopingSubColumnView* view = drawing_columns_view(*w);
    ASSERT_NE(view, nullptr);
    SubColumn* track = view->subcolumn();
    const std::string before = drawing_columns_keys(*track);
    ASSERT_EQ(before.rfind("1:1 5:5 9:9 ", 0), 0u) << before;

    // Typing over the key of frame 5 opens its name; "3" renames the drawing.
    w->root_view()->set_current(5, view, true);
    settle();
    CanvasHostWidget* canvas = w->frame()->canvas_view();
    QTest::keyClick(canvas, Qt::Key_3);
    auto* editor = dynamic_cast<CellTextEditor_WIN32*>(w->xsheet_canvas()->cell_editor());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->active());
    XSheetCellEdit* box = editor->edit_box();
    QTest::keyClick(box, Qt::Key_Return);
    settle();
    auto* data = dynamic_cast<DopingCellData*>(track->find_key(5)->stored_data());
    EXPECT_EQ(std::string(data->drawing_name().c_str()), "3");
    EXPECT_EQ(std::string(data->label()->c_str()), "Ball 3");
    EXPECT_TRUE(undo_names("xsheet/UndoEditCellText"));
    choose(kUndo);
    EXPECT_EQ(drawing_columns_keys(*track), before) << "one undo puts the name back";
    choose(kRedo);

    // An invalid name is refused and changes nothing.
    if (editor->active()) QTest::keyClick(box, Qt::Key_Escape);
    w->root_view()->set_current(5, view, true);
    settle();
    QTest::keyClick(canvas, Qt::Key_B);
    ASSERT_TRUE(editor->active());
    EXPECT_EQ(box->text().toStdString(), "b");
    QTest::keyClick(box, Qt::Key_Return);
    settle();
    EXPECT_EQ(std::string(data->drawing_name().c_str()), "3");
    EXPECT_EQ(std::string(data->label()->c_str()), "Ball 3");
    ASSERT_FALSE(alerts.texts.empty());
    EXPECT_EQ(alerts.texts.back(), QORMessage("kalinkpaint/InvalidDrawingName").text.c_str());

    // Timing > Auto on the selected key moves drawing 3 to frame 3.
    w->root_view()->deselect_keys();
    w->root_view()->set_current(5, view, true);
    w->root_view()->select_key(track->find_key(5), true);
    alerts.texts.clear();
    choose(51062);  // Timing > Auto
    settle();
    EXPECT_TRUE(alerts.texts.empty()) << alerts.texts.front();
    const std::string retimed = drawing_columns_keys(*track);
    EXPECT_EQ(retimed.rfind("1:1 3:3 9:9 ", 0), 0u) << retimed;
    choose(kUndo);
    EXPECT_EQ(track->find_key(5)->frame(), 5);
}

TEST_F(DrawingColumnsInProgram, LevelsAreCheckedWhenAScenesIsReadAndReloadedOnRequest) {
    XSheetWindow_WIN32* w = open_sample_sheet();
    ASSERT_NE(w, nullptr);
    QORScene* scene = app->scene_window_set()->scene();
    DopingSubColumn* track = first_drawing_track(*scene);
    ASSERT_NE(track, nullptr);
    const std::string full = drawing_columns_keys(*track);
    // The key of drawing 5 goes: the level has a drawing no key shows.
    SubColumnView::view_of(track)->delete_key(5);
    scene->xsheet()->commit_changes(QORMessage("xsheet/UndoDeleteKeys"));
    const std::string missing = drawing_columns_keys(*track);
    ASSERT_NE(missing, full);
    const std::string saved[2] = {home.file("missing1.scene"), home.file("missing2.scene")};
    for (const std::string& path : saved) ASSERT_TRUE(scene->store(QORString(path.c_str())));

    ScopedDefault ask(QORString("*.AskToCheckLevelsOnLoad"), QORString("1"));
    struct Case {
        std::deque<int> script;
        std::vector<std::string> asked;
        bool reloaded;
    } cases[] = {
        // "No" to the check: nothing compared.
        {{0}, {QORMessage("kalinkpaint/CheckQuestion").text.c_str()}, false},
        // "Yes", then "Reload".
        {{1, 1},
         {QORMessage("kalinkpaint/CheckQuestion").text.c_str(),
          QORMessage("kalinkpaint/MoreDrawingsThanKeys", MessageText("Ball")).text.c_str()},
         true},
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        alerts.texts.clear();
        alerts.script = cases[i].script;
        ASSERT_TRUE(open(saved[i]));
        settle();
        EXPECT_EQ(alerts.texts, cases[i].asked);
        QORScene* opened = app->scene_window_set()->scene();
        ASSERT_NE(opened, scene);
        DopingSubColumn* read = first_drawing_track(*opened);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(drawing_columns_keys(*read), cases[i].reloaded ? full : missing);
    }
}

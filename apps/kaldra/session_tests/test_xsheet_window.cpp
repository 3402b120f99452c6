// The exposure-sheet window in the program: the sample scene opens its sheet
// in an MDI child titled "XSheet" with both scroll bars and the header area
// hidden; the XSheet menu's column commands are undo steps of the Edit menu;
// the window's placement is kept under "XSheetWindow".
#include <QImage>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>

#include "CanvasHostWidget.h"
#include "ChangeManager.h"
#include "CoverSheet.h"
#include "Column.h"
#include "ProgramSession.h"
#include "QORFrameWin.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "QORWindowLayouts.h"
#include "SceneController.h"
#include "SceneWindowSet.h"
#include "WindowLayoutManager.h"
#include "XSheet.h"
#include "XSheetCanvas.h"
#include "XSheetView.h"
#include "XSheetWindow_WIN32.h"

namespace {

// XSheet > Add Notes Column, Add Frame Number Column, Contract Unselected, Expand All; Edit > Undo, File > Close.
constexpr int kSheetAddNotes = 51057, kSheetAddFrameNumbers = 51058, kSheetContractUnselected = 51009,
              kSheetExpandAll = 51012, kSheetUndo = 57643, kSheetClose = 57602;

// The text of the next undo step, and the text of a key, to compare.
std::string undo_name() {
    QORMessage m(nullptr);
    return SceneController::app_change_manager().can_undo(&m) && m.text.c_str() ? m.text.c_str() : "";
}
std::string text_of_key(const char* key) { return QORMessage(key).text.c_str(); }

}  // namespace

class XSheetWindowInProgram : public ProgramSession {
protected:
    int columns() const { return app->scene_window_set()->scene()->xsheet()->track_count(); }
};

TEST_F(XSheetWindowInProgram, TheSampleOpensItsSheetInAFrameOfItsOwn) {
    XSheetWindow_WIN32* w = open_sample_sheet();
    ASSERT_NE(w, nullptr);
    QMdiSubWindow* child = w->frame()->frame();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->windowTitle().toStdString(), "XSheet");
    EXPECT_TRUE(child->isVisible());
    EXPECT_EQ(child->mdiArea(), app->main_frame()->mdi_area());
    EXPECT_NE(w->frame()->vertical_bar(), nullptr);
    EXPECT_NE(w->frame()->horizontal_bar(), nullptr);
    EXPECT_FALSE(w->frame()->header_shown());
    EXPECT_EQ(w->frame()->splitter()->sizes().value(0), 0) << "the header area starts hidden";
    ASSERT_NE(w->root_view(), nullptr);
    EXPECT_EQ(static_cast<int>(w->root_view()->children().size()), columns()) << "one view per column";
    EXPECT_EQ(w->root_view()->current_frame(), 1);
    QScrollBar* bar = w->frame()->vertical_bar();
    EXPECT_EQ(bar->value(), bar->minimum()) << "the first frame shown: the thumb at the top " << bar->maximum();
    // The length text in the cover sheet's unit.
    EXPECT_FALSE(w->length_shown().is_empty());
}

TEST_F(XSheetWindowInProgram, ColumnCommandsAreUndoSteps) {
    XSheetWindow_WIN32* w = open_sample_sheet();
    ASSERT_NE(w, nullptr);
    const int before = columns();
    EXPECT_TRUE(app->command_enabled(711));
    choose(kSheetAddFrameNumbers);
    ASSERT_EQ(columns(), before + 1);
    EXPECT_NE(undo_name().find(text_of_key("xsheet/UndoAddSubColumn")), std::string::npos) << undo_name();
    auto* added = static_cast<Column*>(app->scene_window_set()->scene()->xsheet()->tracks().tail()->object());
    EXPECT_EQ(added->track_count(), 1);
    EXPECT_EQ(static_cast<int>(w->root_view()->children().size()), before + 1) << "the new column has its view";
    choose(kSheetUndo);
    EXPECT_EQ(added->track_count(), 0) << "the first undo takes the sub-column out";
    EXPECT_NE(undo_name().find(text_of_key("xsheet/UndoAddColumn")), std::string::npos) << undo_name();
    choose(kSheetUndo);
    EXPECT_EQ(columns(), before) << "the second takes the column out";
    EXPECT_EQ(static_cast<int>(w->root_view()->children().size()), before);

    choose(kSheetAddNotes);
    EXPECT_EQ(columns(), before + 1);
    // Contract Unselected leaves the selected new column alone.
    choose(kSheetContractUnselected);
    settle();
    const std::vector<SubColumnView*>& views = w->root_view()->children();
    int contracted = 0;
    for (SubColumnView* v : views) contracted += v->inq_width() <= 8.0 ? 1 : 0;
    EXPECT_EQ(contracted, before);
    EXPECT_GT(views.back()->inq_width(), 8.0);
    choose(kSheetExpandAll);
    settle();
    for (SubColumnView* v : views) EXPECT_GT(v->inq_width(), 8.0);
}

TEST_F(XSheetWindowInProgram, TheSheetIsDrawnWithTheCursorAndKeepsItsPlacement) {
    XSheetWindow_WIN32* w = open_sample_sheet();
    ASSERT_NE(w, nullptr);
    CanvasHostWidget* view = w->frame()->canvas_view();
    const QImage shot = view->grab().toImage();
#ifdef KALDRA_TEST_OUTPUT
    shot.save(KALDRA_TEST_OUTPUT "/xsheet_window.png");
#endif
    // The current frame's row in the pinned column is outlined in red.
    QORRectangle row;
    w->root_view()->pinned_column()->inq_row_rect(row, 1);
    const Vector2 d = w->xsheet_canvas()->world_to_canvas(Vector2(row.min_x() + 0.5, row.min_y() + 4.0));
    const QPoint left(static_cast<int>(d.x), view->height() - 1 - static_cast<int>(d.y));
    const QColor c = shot.pixelColor(left);
    EXPECT_GT(c.red(), 200) << c.name().toStdString();
    EXPECT_LT(c.green(), 60) << c.name().toStdString();

    const QRect placed = w->frame()->frame()->geometry();
    choose(kSheetClose);
    settle();
    EXPECT_EQ(sheet_window(), nullptr);
    QORWindowLayout* stored = window_layout_manager().layouts().find(0, QORString("XSheetWindow"));
    ASSERT_NE(stored, nullptr) << "closing keeps the placement";
    ASSERT_TRUE(open(sample_copy("again.scene")));
    settle();
    ASSERT_NE(sheet_window(), nullptr);
    EXPECT_EQ(sheet_window()->frame()->frame()->geometry(), placed) << "and the next window takes it";
}

// Frames typed into the window count in the trimmed range; the length text
// shows the trimmed length.
TEST_F(XSheetWindowInProgram, FramesAndLengthInTheTrimmedRange) {
    XSheetWindow_WIN32* w = open_sample_sheet();
    ASSERT_NE(w, nullptr);
    QORScene* scene = app->scene_window_set()->scene();
    CoverSheet* cover = scene->cover_sheet();
    ASSERT_NE(cover, nullptr);
    ASSERT_NE(cover->trimmed_sheet(), nullptr);
    scene->xsheet()->adopt_frame_count(120);
    cover->set_frame_rate(24);
    cover->set_trim_start(10);
    cover->set_trim_end(5);
    cover->set_length_unit(0);
    w->show_length();
    EXPECT_STREQ(w->length_shown().c_str(), "105");
    struct Case {
        int typed, sheet_frame;
    };
    for (const Case& c : {Case{1, 11}, Case{0, 11}, Case{-4, 11}, Case{50, 60}, Case{500, 120}}) {
        w->go_to_frame(c.typed);
        EXPECT_EQ(w->root_view()->current_frame(), c.sheet_frame) << c.typed;
        EXPECT_EQ(app->scene_window_set()->current_frame(), c.sheet_frame) << c.typed;
    }
    EXPECT_EQ(w->frame_shown(), 500) << "the header shows the frame as typed";
    cover->set_trim_start(0);
    cover->set_trim_end(0);
    cover->set_length_unit(2);
    w->show_length();
    EXPECT_STREQ(w->length_shown().c_str(), "7' 8");
}

// A sheet of twelve columns scrolled by its scroll bar, contracted and
// reordered, drawn offscreen and probed at the cursor, the trimmed rows and
// the marks of contracted columns.
TEST_F(XSheetWindowInProgram, TwelveColumnsScrolledContractedAndReordered) {
    XSheetWindow_WIN32* w = open_sample_sheet();
    ASSERT_NE(w, nullptr);
    QORScene* scene = app->scene_window_set()->scene();
    scene->xsheet()->adopt_frame_count(200);
    scene->cover_sheet()->set_trim_start(10);
    while (columns() < 12) w->add_column();
    // Tall enough for frame 15 under the sheet's dialog bar and header form.
    w->frame()->frame()->resize(520, 560);
    settle();
    XSheetView& root = *w->root_view();
    ASSERT_EQ(root.children().size(), 12u);

    // A page down on the vertical bar moves the first frame on.
    QScrollBar* bar = w->frame()->vertical_bar();
    ASSERT_TRUE(bar->isEnabled());
    const int before = root.inq_first_frame();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() / 2, bar->height() - 30));
    settle();
    EXPECT_GT(root.inq_first_frame(), before);
    // Back to the top, the cursor on frame 2 and inside the trimmed head.
    // (The sheet's bar and header form leave a short bar: its top, not pages of it.)
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    settle();
    ASSERT_EQ(root.inq_first_frame(), 1);
    w->go_to_frame(-3);  // the trimmed numbering starts after the 10 trimmed frames
    EXPECT_EQ(root.current_frame(), 11);
    root.set_current_frame(2, true);

    // Columns 3 to 7 contracted (unselected ones, with the others selected), 9 moved to the front.
    const std::vector<SubColumnView*> views = root.children();
    for (std::size_t i = 0; i < views.size(); ++i)
        if (i < 3 || i > 7) views[i]->set_selected(true);
    choose(kSheetContractUnselected);
    for (SubColumnView* v : views) v->set_selected(false);
    auto* moved = views[9];
    EXPECT_TRUE(root.move_children(moved, Vector2(views[1]->bounds().min_x() - 0.5, 0.0)));
    root.write_child_order();
    settle();
    EXPECT_EQ(root.children()[1], moved);
    EXPECT_EQ(static_cast<Column*>(scene->xsheet()->tracks().head()->next()->object()), moved->subcolumn());

    CanvasHostWidget* view = w->frame()->canvas_view();
    w->xsheet_canvas()->damage();
    settle();
    const QImage shot = view->grab().toImage();
#ifdef KALDRA_TEST_OUTPUT
    shot.save(KALDRA_TEST_OUTPUT "/xsheet_twelve_columns.png");
#endif
    XSheetCanvas& canvas = *w->xsheet_canvas();
    const auto pixel = [&](double x, double y) {
        const Vector2 d = canvas.world_to_canvas(Vector2(x, y));
        return shot.pixelColor(static_cast<int>(d.x), view->height() - 1 - static_cast<int>(d.y));
    };
    QORRectangle row;
    root.pinned_column()->inq_row_rect(row, 2);
    const QColor outline = pixel(row.min_x() + 0.5, row.min_y() + 5.0);
    EXPECT_GT(outline.red(), 200) << outline.name().toStdString();
    EXPECT_LT(outline.green(), 60) << outline.name().toStdString();
    // A trimmed row away from the cursor, in a plain column, is shaded.
    views[11]->inq_row_rect(row, 5);
    const QColor shade = pixel(row.min_x() + 5.0, row.min_y() + 6.0);
    EXPECT_NE(shade, QColor(Qt::white)) << shade.name().toStdString();
    views[11]->inq_row_rect(row, 15);
    EXPECT_EQ(pixel(row.min_x() + 5.0, row.min_y() + 6.0), QColor(Qt::white)) << "a kept frame is not";
    // The run of five contracted columns shows its middle marker's three lines.
    ASSERT_EQ(static_cast<ColumnView*>(views[4])->inq_contracted_width(), 8.0);
    const double x = views[4]->origin().x, y = root.origin().y - 9 * root.inq_row_height();
    for (double dx : {3.0, 5.0, 7.0}) EXPECT_EQ(pixel(x + dx + 0.5, y), QColor(Qt::black)) << dx;
}

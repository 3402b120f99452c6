// The column types' views in the program's sheet window: frame-number,
// sample, on/off and colour columns added to the sample scene are drawn with
// their own views, probed in the window's pixels.
#include <QImage>
#include <QMdiSubWindow>

#include "CanvasHostWidget.h"
#include "ColourSubColumn.h"
#include "ColourViews.h"
#include "Column.h"
#include "ColumnView.h"
#include "FrameNumberViews.h"
#include "KeyCell.h"
#include "ProgramSession.h"
#include "QORFrameWin.h"
#include "QORScene.h"
#include "SampleSubColumn.h"
#include "SampleViews.h"
#include "SceneWindowSet.h"
#include "XSheet.h"
#include "XSheetCanvas.h"
#include "XSheetView.h"
#include "XSheetWindow_WIN32.h"

class ColumnViewsInProgram : public ProgramSession {
protected:
    // A new column holding the track, added through the window as the user's commands do.
    void add_track(XSheetWindow_WIN32& w, SubColumn* track) {
        w.add_column();
        XSheet* sheet = app->scene_window_set()->scene()->xsheet();
        auto* column = static_cast<Column*>(sheet->tracks().tail()->object());
        track->make_header_cells();
        w.add_sub_column(track, dynamic_cast<ColumnView*>(SubColumnView::view_of(column)));
        track->adopt_frame_count(sheet->frame_count());
    }
    // The window pixel at the world point of the canvas.
    QColor pixel(XSheetWindow_WIN32& w, const QImage& shot, double x, double y) {
        const Vector2 d = w.xsheet_canvas()->world_to_canvas(Vector2(x, y));
        const int h = w.frame()->canvas_view()->height();
        return shot.pixelColor(QPoint(static_cast<int>(d.x), h - 1 - static_cast<int>(d.y)));
    }
};

TEST_F(ColumnViewsInProgram, TheSheetDrawsEachColumnTypeWithItsOwnViews) {
    XSheetWindow_WIN32* w = open_sample_sheet();
    ASSERT_NE(w, nullptr);
    // Wide enough for the sample's columns with their values, and the new ones.
    w->frame()->frame()->resize(1500, 500);

    w->add_frame_number_column();
    auto* samples = new SampleSubColumn;
    add_track(*w, samples);
    ASSERT_TRUE(SubColumnView::view_of(samples)->create_key(2, Vector2()));
    auto* on_off = new OnOffSubColumn;
    add_track(*w, on_off);
    ASSERT_TRUE(SubColumnView::view_of(on_off)->create_key(2, Vector2()));
    auto* colours = new ColourSubColumn(true);
    add_track(*w, colours);
    for (const auto& [frame, colour] : {std::pair{1, QORColour(0.0, 0.0, 1.0, 1.0, false)},
                                        std::pair{3, QORColour(1.0, 0.0, 0.0, 0.5, false)}}) {
        ASSERT_TRUE(SubColumnView::view_of(colours)->create_key(frame, Vector2()));
        KeyCell* k = colours->find_key(frame);
        k->set_interpolation_mode(kKeyHold);
        dynamic_cast<ColourCellData*>(k->stored_data())->set_colour(colour);
    }
    w->root_view()->refresh();
    settle();

    SubColumnView* sample_view = SubColumnView::view_of(samples);
    SubColumnView* on_off_view = SubColumnView::view_of(on_off);
    auto* colour_view = dynamic_cast<ColourSubColumnView*>(SubColumnView::view_of(colours));
    ASSERT_NE(dynamic_cast<SampleSubColumnView*>(sample_view), nullptr);
    ASSERT_NE(dynamic_cast<OnOffKeyCellView*>(on_off_view->find_cell_view(2)), nullptr);
    ASSERT_NE(colour_view, nullptr);
    bool frame_numbers = false;
    for (SubColumnView* c : w->root_view()->children())
        if (auto* column = dynamic_cast<ColumnView*>(c))
            for (SubColumnView* s : column->children()) frame_numbers |= dynamic_cast<FrameNumberSubColumnView*>(s) != nullptr;
    EXPECT_TRUE(frame_numbers) << "the frame-number column has its view";

    const QImage shot = w->frame()->canvas_view()->grab().toImage();
#ifdef KALDRA_TEST_OUTPUT
    shot.save(KALDRA_TEST_OUTPUT "/column_views.png");
#endif
    auto row = [&](SubColumnView* v, int f) {
        QORRectangle r;
        v->inq_row_rect(r, f);
        return r;
    };
    // Sample: the key's diamond filled black at its centre, an empty frame's only outlined.
    const QORRectangle s2 = row(sample_view, 2), s1 = row(sample_view, 1);
    EXPECT_LT(pixel(*w, shot, s2.min_x() + 12.5, 0.5 * (s2.min_y() + s2.max_y())).lightness(), 60);
    EXPECT_GT(pixel(*w, shot, s1.min_x() + 12.5, 0.5 * (s1.min_y() + s1.max_y())).lightness(), 150);
    // On/off: the new key is selected, its box red (highlighted) near its
    // lower-left corner and its right edge, the column wide enough for "OFF".
    const QORRectangle o2 = row(on_off_view, 2);
    EXPECT_GT(o2.width(), 15.0);
    for (double x : {o2.min_x() + 3.5, o2.max_x() - 4.5}) {
        const QColor c = pixel(*w, shot, x, o2.min_y() + 3.5);
        EXPECT_GT(c.red(), 200) << x << " " << c.name().toStdString();
        EXPECT_LT(c.green(), 60) << x << " " << c.name().toStdString();
    }
    // Colour: the opaque key's swatch is blue; the half-transparent one is dark
    // red below its diagonal and light red above it.
    const QORRectangle c1 = row(colour_view, 1), c3 = row(colour_view, 3);
    const QColor blue = pixel(*w, shot, c1.min_x() + 15.0, 0.5 * (c1.min_y() + c1.max_y()));
    EXPECT_GT(blue.blue(), 200) << blue.name().toStdString();
    EXPECT_LT(blue.red(), 60) << blue.name().toStdString();
    const QColor dark = pixel(*w, shot, c3.min_x() + 5.0, c3.min_y() + 4.0);
    const QColor light = pixel(*w, shot, c3.min_x() + 25.0, c3.max_y() - 4.0);
    EXPECT_NEAR(dark.red(), 128, 20) << dark.name().toStdString();
    EXPECT_LT(dark.green(), 30) << dark.name().toStdString();
    EXPECT_GT(light.red(), 230) << light.name().toStdString();
    EXPECT_NEAR(light.green(), 128, 20) << light.name().toStdString();
}

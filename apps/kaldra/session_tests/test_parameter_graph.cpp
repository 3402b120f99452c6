// The parameter graph window and the ratio panel in the program: a numeric
// track added to the sample scene's sheet is plotted, reshaped by dragging a
// key's point (one undo step per drag), shown with its display options after
// being closed, and a ratioed key is edited in the modal Ratio Panel.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "CanvasHostWidget.h"
#include "ChangeManager.h"
#include "Column.h"
#include "ColumnView.h"
#include "Fairing.h"
#include "FairingCP.h"
#include "MFCGraphicCanvasView.h"
#include "NumericCellData.h"
#include "NumericKeyCell.h"
#include "NumericSubColumn.h"
#include "InspectorManager.h"
#include "InspectorWindow.h"
#include "NumericSubColumnInspector.h"
#include "ParameterGraphCanvas.h"
#include "ParameterGraphDialogBar.h"
#include "ParameterGraphFrame.h"
#include "ParameterGraphPanel.h"
#include "ProgramSession.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "RatioLink.h"
#include "RatioPanel.h"
#include "SceneController.h"
#include "SceneWindowSet.h"
#include "SubColumnView.h"
#include "XSheet.h"
#include "XSheetSelection.h"
#include "XSheetView.h"
#include "XSheetWindow_WIN32.h"

namespace {
constexpr int kProperties = 51078;
}  // namespace

class ParameterGraphInProgram : public ProgramSession {
protected:
    void TearDown() override {
        ProgramSession::TearDown();
        SceneController::app_change_manager().clear();
    }
    // A numeric track in a new column, keys at frames 1, 12 and 24 made as
    // the sheet's key command makes them.
    NumericSubColumn* add_track() {
        XSheetWindow_WIN32* w = sheet_window();
        w->add_column();
        XSheet* sheet = app->scene_window_set()->scene()->xsheet();
        auto* column = static_cast<Column*>(sheet->tracks().tail()->object());
        auto* track = new NumericXSubColumn;
        track->make_header_cells();
        w->add_sub_column(track, dynamic_cast<ColumnView*>(SubColumnView::view_of(column)));
        track->adopt_frame_count(sheet->frame_count());
        for (auto [frame, value] : {std::pair{1, 0.0}, {12, 100.0}, {24, 0.0}}) {
            EXPECT_TRUE(SubColumnView::view_of(track)->create_key(frame, Vector2()));
            static_cast<BaseNumericCellData*>(track->find_key(frame)->data())->set_component(0, value);
        }
        track->changed_range(1, sheet->frame_count());
        return track;
    }
    // The track selected, Properties shown, and the "Parameter Graph" button
    // of its numeric page clicked.
    void open_graph_from_column_page(NumericSubColumn* track) {
        app->scene_window_set()->inspector_manager()->set_column_selection({track});
        choose(kProperties);
        settle();
        QPushButton* button = nullptr;
        InspectorWindow& properties = inspector_window();
        for (int i = 0; i < properties.page_count() && button == nullptr; ++i)
            for (const char* id : {"3203", "3234"})  // the column page's, the key page's
                if (button == nullptr) button = properties.page_at(i)->page_widget()->findChild<QPushButton*>(QString::fromLatin1(id));
        ASSERT_NE(button, nullptr) << "a numeric page shows its Parameter Graph button";
        button->click();
        settle();
    }
    static std::string undo_text(const char* key) {
        return "+" + std::string(QORMessage("base/NTMenuUndo", QORMessage(key).text).text.c_str());
    }
    // The graph canvas's pixels, top row first.
    static QImage shot(ParameterGraphPanel& p) {
        return p.frame()->canvas_view()->host()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    static QPoint widget_point(ParameterGraphPanel& p, const Vector2& canvas) {
        const int h = p.frame()->canvas_view()->host()->height();
        return {static_cast<int>(canvas.x), h - 1 - static_cast<int>(canvas.y)};
    }
    // Whether a dark pixel lies within two pixels of the point.
    static bool dark_near(const QImage& img, QPoint at) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const QPoint q = at + QPoint(dx, dy);
                if (img.rect().contains(q) && qGray(img.pixel(q)) < 100) return true;
            }
        return false;
    }
};

TEST_F(ParameterGraphInProgram, DragEditsKeysAsOneStepAndTheWindowKeepsItsOptions) {
    ASSERT_TRUE(open(sample_copy()));
    settle();
    NumericSubColumn* track = add_track();
    settle();
    // The track's column selected as the program selects columns; what the
    // numeric column page's "Parameter Graph" button does.
    open_graph_from_column_page(track);
    ParameterGraphPanel* panel = ParameterGraphPanel::instance(false);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->sub_column(), track);
    QMdiSubWindow* frame = panel->frame()->frame();
    frame->resize(760, 520);
    settle();
    EXPECT_TRUE(panel->is_visible());
    EXPECT_EQ(frame->windowTitle().toStdString(), "Parameter Graph");
    ParameterGraphCanvas* canvas = panel->graph_canvas();
    ASSERT_NE(canvas->current_curve(), nullptr);

    // Lines and Points on beside Marks, as the user ticks them.
    ParameterGraphDialogBar* bar = panel->frame()->dialog_bar();
    for (int id : {ParameterGraphDialogBar::kLines, ParameterGraphDialogBar::kPoints})
        static_cast<QCheckBox*>(bar->control(id))->click();
    EXPECT_TRUE(canvas->option(ParameterGraphCanvas::kLines));
    EXPECT_TRUE(canvas->option(ParameterGraphCanvas::kPoints));
    EXPECT_TRUE(canvas->option(ParameterGraphCanvas::kMarks));
    canvas->redraw();
    settle();
    frame->grab().save(QString::fromLatin1(KALDRA_TEST_OUTPUT "/parameter-graph.png"));
    const QImage img = shot(*panel);
    Fairing* curve = canvas->current_curve();
    int peak = -1;
    for (int i = 0; i < curve->count(); ++i)
        if (curve->point(i)->key == track->find_key(12)) peak = i;
    ASSERT_GE(peak, 0);
    const Vector2 top = canvas->curve_to_canvas(curve->point(peak)->point);
    EXPECT_TRUE(dark_near(img, widget_point(*panel, top))) << "the key's point";
    // Frame 12's sample line runs from the frame axis up to the curve.
    const Vector2 half(top.x, (top.y + canvas->plot_rect().min_y()) / 2);
    EXPECT_TRUE(dark_near(img, widget_point(*panel, half))) << "the sample line";
    // A tick on the frame axis strip, below the plot.
    const Vector2 tick(top.x, canvas->plot_rect().min_y() - 8);
    EXPECT_TRUE(dark_near(img, widget_point(*panel, tick))) << "the frame mark";
    // Away from the curve and its lines the plot is white.
    const Vector2 empty((canvas->plot_rect().min_x() + top.x) / 2 + 3, canvas->plot_rect().max_y() - 20);
    EXPECT_EQ(qGray(img.pixel(widget_point(*panel, empty))), 255) << "the plot's background";

    // A drag of the key's point: the release writes the keys as one step.
    const double before = track->value(0, 12);
    CanvasHostWidget* host = panel->frame()->canvas_view()->host();
    const QPoint press = widget_point(*panel, top);
    QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, press);
    for (int step = 1; step <= 5; ++step) {
        QMouseEvent move(QEvent::MouseMove, QPointF(press + QPoint(0, 10 * step)), host->mapToGlobal(QPointF(press)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(host, &move);
    }
    QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, press + QPoint(0, 50));
    settle();
    const double after = track->value(0, 12);
    EXPECT_LT(after, before - 1.0) << "dragged down, the value fell";
    EXPECT_EQ(menu_item(kUndo), undo_text("xsheet/UndoInterpChange"));
    choose(kUndo);
    EXPECT_DOUBLE_EQ(track->value(0, 12), before) << "one undo takes the whole drag back";
    EXPECT_NE(menu_item(kUndo), undo_text("xsheet/UndoInterpChange"));

    // The bar's samples and zoom reach the canvas.
    auto* samples = static_cast<QComboBox*>(bar->control(ParameterGraphDialogBar::kSamplesValue));
    samples->setCurrentIndex(5);
    EXPECT_EQ(canvas->sample_step(), 6) << "6s";
    static_cast<QComboBox*>(bar->control(ParameterGraphDialogBar::kSamplesUnit))->setCurrentIndex(1);
    EXPECT_EQ(canvas->sample_step(), 6 * canvas->frames_per_second()) << "6 seconds";
    static_cast<QPushButton*>(bar->control(ParameterGraphDialogBar::kZoomInX))->click();
    EXPECT_EQ(canvas->x_zoom(), 2.0);
    static_cast<QPushButton*>(bar->control(ParameterGraphDialogBar::kZoomOutY))->click();
    EXPECT_EQ(canvas->y_zoom(), 1.0);

    // Closed, it is only hidden; opened again it is the same window, options kept.
    frame->close();
    settle();
    EXPECT_FALSE(panel->is_visible());
    open_graph_from_column_page(track);
    EXPECT_EQ(ParameterGraphPanel::instance(false), panel);
    EXPECT_TRUE(panel->is_visible());
    EXPECT_TRUE(canvas->option(ParameterGraphCanvas::kLines));
    EXPECT_TRUE(static_cast<QCheckBox*>(bar->control(ParameterGraphDialogBar::kPoints))->isChecked());
    EXPECT_EQ(canvas->sample_step(), 6 * canvas->frames_per_second());
    EXPECT_EQ(canvas->x_zoom(), 2.0);
}

TEST_F(ParameterGraphInProgram, RatioPanelOkIsOneStep) {
    ASSERT_TRUE(open(sample_copy()));
    settle();
    NumericSubColumn* track = add_track();
    auto* key = static_cast<NumericKeyCell*>(track->find_key(12));
    // The key page's "Ratioed" switch and "Ratio Panel" button reach the
    // key's link and the panel's open function.
    key->set_ratio_linked(true);
    ASSERT_NE(key->ratio_link(), nullptr);
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle().toStdString(), "Ratio Panel");
        d->findChild<QLineEdit*>(QStringLiteral("ctl_3216"))->setText("2.5");
        d->findChild<QPushButton*>(QStringLiteral("ctl_1"))->click();
    });
    EXPECT_TRUE(open_ratio_panel(key));
    EXPECT_EQ(key->ratio_link()->ratio().value(0), 2.5);
    EXPECT_EQ(menu_item(kUndo), undo_text(RatioPanel::kUndoKey));
    choose(kUndo);
    EXPECT_EQ(key->ratio_link()->ratio().value(0), 1.0);
}

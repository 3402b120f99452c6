// The camera frame and the field chart in the program's drawing window: the
// "Show Camera" box and its three overlay boxes draw the frame, the "FC"
// button charts the camera node (nothing being selected) in the layout the
// cover sheet's camera settings name, and a second press hides it again.
#include <QElapsedTimer>
#include <QImage>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolButton>
#include <QCheckBox>
#include <cstdlib>
#include <string>

#include "CanvasHostWidget.h"
#include "CoverSheet.h"
#include "DWFieldChartGlyph.h"
#include "DWGlyphScene.h"
#include "DWRenderedImageGlyph.h"
#include "DWView.h"
#include "DrawingWindow.h"
#include "DrawingWindowDialogBar.h"
#include "DrawingWindowFrame.h"
#include "DrawingWindowMDIChild.h"
#include "GlyphCanvasRoot.h"
#include "DWCanvas.h"
#include "ProgramSession.h"
#include "QORCamera.h"
#include "QORFieldChart.h"
#include "QORScene.h"
#include "SceneWindowSet.h"

namespace {
using Bar = DrawingWindowDialogBar;
}  // namespace

class CameraChartInProgram : public ProgramSession {
protected:
    void SetUp() override {
        ProgramSession::SetUp();
        ASSERT_TRUE(open(sample_copy()));
        settle();
        ASSERT_NE(window(), nullptr);
        ASSERT_NE(window()->view(), nullptr);
        // The picture off: only the glyphs show, on white.
        window()->view()->main_scene()->rendered_image()->set_rendering_enabled(false);
        // The size and view the pictures are probed at, whatever earlier windows left.
        if (QMdiSubWindow* f = window()->mdi_child()->frame()) f->resize(398, 360);
        settle();
        window()->fit_camera(true);
        settle();
    }
    DrawingWindow* window() const { return drawing_window(); }
    DWView& view() const { return *window()->view(); }
    Bar& bar() const { return *window()->dialog_bar(); }
    void click(int id) {
        QTest::mouseClick(qobject_cast<QToolButton*>(bar().control(id)), Qt::LeftButton);
        settle();
    }
    void tick(int id, bool on) {
        auto* box = qobject_cast<QAbstractButton*>(bar().control(id));
        ASSERT_NE(box, nullptr) << id;
        if (box->isChecked() != on) QTest::mouseClick(box, Qt::LeftButton);
        settle();
    }
    QImage picture(const std::string& name) {
        view().canvas()->damage();
        settle();
        CanvasHostWidget* host = window()->mdi_child()->canvas_view();
        QImage shot = host->grab().toImage().convertToFormat(QImage::Format_RGB32);
        shot.save(QString(KALDRA_TEST_OUTPUT) + "/camera-chart-" + QString::fromStdString(name) + ".png");
        return shot;
    }
    // The widget pixel of a world point of the main scene (no view node
    // transform beyond the canvas's own view).
    QPoint pixel_of(double x, double y) const {
        GlyphCanvasRoot* root = view().canvas()->inq_root();
        const double s = root->inq_zoom();
        const QRectF visible(0, 0, window()->mdi_child()->canvas_view()->width(),
                             window()->mdi_child()->canvas_view()->height());
        return QPoint(int((x - root->inq_origin_x()) * s), int(visible.height() - 1 - (y - root->inq_origin_y()) * s));
    }
    // A grey of the chart or the camera frame (the node boxes are coloured).
    static bool dark(QRgb c) {
        return qRed(c) < 200 && std::abs(qRed(c) - qGreen(c)) < 24 && std::abs(qGreen(c) - qBlue(c)) < 24;
    }
    // Whether such a pixel lies within two pixels of the world point.
    bool dark_near(const QImage& img, double x, double y) const {
        const QPoint p = pixel_of(x, y);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const QPoint q = p + QPoint(dx, dy);
                if (img.rect().contains(q) && dark(img.pixel(q))) return true;
            }
        return false;
    }
    void chart_settings(int type, int fields, double ratio) {
        CoverSheet* sheet = app->current_scene()->cover_sheet();
        sheet->set_chart_units(type);
        sheet->set_field_size(fields);
        sheet->set_field_chart_ratio(ratio);
        app->current_scene()->field_chart()->notify_watchers();
        settle();
    }
};

TEST_F(CameraChartInProgram, TheCameraFrameFollowsTheFourBoxes) {
    tick(Bar::kShowCamera, true);
    tick(Bar::kCrosshair, true);
    tick(Bar::kActionSafe, true);
    tick(Bar::kTitleSafe, true);
    const QImage on = picture("frame");
    const QORRectangle cam = app->current_scene()->camera()->frame();
    const double w = cam.max_x(), h = cam.max_y();
    // The brackets at the corners, the open middle of the top side, the
    // crosshair's arm and its gap at the centre, the safe areas' top edges.
    EXPECT_TRUE(dark_near(on, -w, h));
    EXPECT_TRUE(dark_near(on, w, -h));
    EXPECT_TRUE(dark_near(on, -w * 0.8, h));
    EXPECT_FALSE(dark_near(on, 0, h));
    EXPECT_TRUE(dark_near(on, w * 0.12, 0));
    EXPECT_FALSE(dark_near(on, 0, 0));
    const double safe_h = std::min(h, w * 3.0 / 4.0);
    EXPECT_TRUE(dark_near(on, 0, safe_h * 0.9));
    EXPECT_TRUE(dark_near(on, 0, safe_h * 0.8));
    tick(Bar::kShowCamera, false);
    const QImage off = picture("frame-off");
    EXPECT_FALSE(dark_near(off, -w, h));
    EXPECT_FALSE(dark_near(off, w * 0.12, 0));
}

TEST_F(CameraChartInProgram, FieldChartButtonShowsEachLayoutAndHidesIt) {
    tick(Bar::kShowCamera, false);
    // Only the chart draws: the levels' boxes and tags would cover its lines.
    view().set_show_boxes(DWView::kNone);
    struct Case {
        const char* name;
        int type, fields;
        double ratio;
        // World points the layout draws on, and one it leaves blank.
        std::vector<std::pair<double, double>> drawn;
        std::pair<double, double> blank;
    };
    // Standard 12: 360 half-width, 12 fields: lines every field step d.
    const Case cases[] = {
        {"standard", 0, 12, 4.0 / 3.0, {{0, 100}, {-360, 0}, {360, -270}, {180, 135}}, {-420, 200}},
        // The centre lines and field lines (the borders lie under the node box).
        {"5000-center", 1, 12, 4.0 / 3.0, {{0, 100}, {-300, 50}, {-240, -100}, {120, -200}}, {-420, 200}},
        // The centre line, the outer diagonal and the 20-field rectangle's side.
        {"japanese", 2, 100, 1.0, {{0, 50}, {100, 72.9}, {141.7, 30}}, {-420, 200}},
    };
    DWFieldChartGlyph& chart = *view().main_scene()->field_chart();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chart_settings(c.type, c.fields, c.ratio);
        ASSERT_EQ(chart.chart_type(), c.type);
        const QImage before = picture(std::string(c.name) + "-off");
        click(Bar::kFieldChart);
        ASSERT_TRUE(chart.visible());
        EXPECT_TRUE(alerts.texts.empty());
        const QImage shown = picture(c.name);
        for (const auto& [x, y] : c.drawn) {
            EXPECT_FALSE(dark_near(before, x, y)) << x << " " << y;
            EXPECT_TRUE(dark_near(shown, x, y)) << x << " " << y;
        }
        EXPECT_FALSE(dark_near(shown, c.blank.first, c.blank.second));
        click(Bar::kFieldChart);
        EXPECT_FALSE(chart.visible());
        EXPECT_FALSE(view().has_chart_path());
        const QImage hidden = picture(std::string(c.name) + "-hidden");
        EXPECT_FALSE(dark_near(hidden, c.drawn.front().first, c.drawn.front().second));
    }
}

// The glyph tools in the running program: the multiplane window's diagram is
// edited with the glyph toolkit's selection tool, whose drag of the camera
// moves the camera's depth in the window's view of it.
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <cstdlib>

#include "CanvasHostWidget.h"
#include "GlyphCanvas.h"
#include "GlyphGraphicCanvas.h"
#include "GlyphSelectionTool.h"
#include "GlyphToolkit.h"
#include "GlyphWindowSession.h"
#include "MPGlyphCanvas.h"
#include "MultiplaneView.h"

namespace {

class GlyphTools : public GlyphWindows {
protected:
    // A mouse message to the diagram's widget at a canvas point (y up).
    void mouse(CanvasHostWidget* view, QEvent::Type type, const Vector2& at, Qt::MouseButtons held) {
        const QPointF q(at.x, view->height() - at.y);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, q, view->mapToGlobal(q), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &e);
    }
    // The column of the leftmost black pixel: the camera's body is the
    // leftmost thing drawn in black.
    static int black_in_column(const QImage& picture, int x) {
        int n = 0;
        for (int y = 0; y < picture.height(); ++y) n += (picture.pixel(x, y) & 0xFFFFFF) == 0;
        return n;
    }
    static int leftmost_black(const QImage& picture) {
        for (int x = 0; x < picture.width(); ++x)
            for (int y = 0; y < picture.height(); ++y)
                if ((picture.pixel(x, y) & 0xFFFFFF) == 0) return x;
        return -1;
    }
};

TEST_F(GlyphTools, DraggingTheCameraInTheMultiplaneWindowSelectsItAndMovesItsDepth) {
    CNodeMPCamera* camera = select_new_camera();
    open_multiplane_window(camera);
    if (HasFatalFailure()) return;
    MPGlyphCanvas* diagram = program_multiplane_diagram();
    ASSERT_NE(diagram, nullptr);
    GlyphGraphicCanvas& canvas = diagram->canvas();
    ASSERT_EQ(canvas.inq_event_handler(), &diagram->toolkit()) << "the toolkit takes the window's events";
    ASSERT_NE(dynamic_cast<GlyphSelectionTool*>(diagram->toolkit().tool()), nullptr);
    auto* view = dynamic_cast<CanvasHostWidget*>(canvas.inq_cwnd());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(canvas.inq_world_rect().inq_min().x, 0.0) << "canvas units are the widget's pixels";
    ASSERT_EQ(canvas.inq_world_rect().inq_min().y, 0.0);

    MultiplaneView* model = program_multiplane_window()->view();
    const double depth_before = model->camera_glyph()->depth();
    const double scene_depth_before = camera->depth_at(1);
    const double zoom = canvas.inq_root()->inq_zoom();
    const Vector2 at = project_point(*canvas.inq_root()->inq_transform(), model->camera_glyph()->body().centre());

    const QImage before = view->front().copy();
    const int left_before = leftmost_black(before);
    mouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton);
    GlyphInstancePtrEDList* selection = diagram->toolkit().inq_selection();
    ASSERT_EQ(selection->size(), 1u) << "the press selects the camera";
    Glyph* camera_glyph = selection->front()->inq_current();
    for (int step = 1; step <= 4; ++step)
        mouse(view, QEvent::MouseMove, Vector2(at.x + 10 * step, at.y), Qt::LeftButton);
    EXPECT_TRUE(camera_glyph->is_dragging());
    settle();
    const QImage during = view->front().copy();
    EXPECT_EQ(leftmost_black(during), left_before) << "the camera stays drawn where it was";
    EXPECT_GT(black_in_column(during, left_before + 40), black_in_column(before, left_before + 40) + 10)
        << "and its dragged image is drawn where the pointer is";
    mouse(view, QEvent::MouseButtonRelease, Vector2(at.x + 40, at.y), Qt::NoButton);
    settle();
    settle();

    EXPECT_NEAR(program_multiplane_window()->view()->camera_glyph()->depth(), depth_before + 40 / zoom, 1e-6);
    EXPECT_EQ(leftmost_black(view->front()), left_before + 40) << "the camera is drawn where it was dropped";
    if (const char* keep = std::getenv("KALDRA_KEEP_SHOTS")) {
        during.save(QString(keep) + "/during_drag.png");
        view->front().save(QString(keep) + "/after_drag.png");
    }
    // The drag is one step of the scene: the camera's depth key is written,
    // and one undo takes it back.
    constexpr int frame = 1;  // the window shows the scene's first frame
    EXPECT_NEAR(camera->depth_at(frame), depth_before + 40 / zoom, 1e-6);
    EXPECT_TRUE(undo_names("multiplane/UndoCameraDepth"));
    choose(kEditUndo);
    settle();
    EXPECT_EQ(camera->depth_at(frame), scene_depth_before);

    alerts.script = {1};  // discard the added camera
    choose(57602);
}

}  // namespace

// The glyph tools in the running program: the multiplane window's diagram is
// edited with the glyph toolkit's selection tool, whose drag of the camera
// moves the camera's depth as one undo step.
#include <QImage>
#include <QMouseEvent>
#include <cstdlib>

#include "CanvasHostWidget.h"
#include "ChangeManager.h"
#include "GlyphCanvas.h"
#include "GlyphGraphicCanvas.h"
#include "GlyphSelectionTool.h"
#include "GlyphToolkit.h"
#include "GlyphWindowSession.h"
#include "MPGlyphCanvas.h"
#include "MultiplaneView.h"
#include "SceneController.h"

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
};

TEST_F(GlyphTools, DraggingTheCameraInTheMultiplaneWindowMovesItsDepthAsOneUndoStep) {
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
    ASSERT_TRUE(canvas.inq_world_rect().inq_min() == Vector2(0, 0)) << "canvas units are the widget's pixels";

    MultiplaneView* model = program_multiplane_window()->view();
    const double depth_before = model->camera_glyph()->depth();
    const double zoom = canvas.inq_root()->inq_zoom();
    const Vector2 at = project_point(*canvas.inq_root()->inq_transform(), model->camera_glyph()->body().centre());
    SceneController::app_change_manager().clear();

    mouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton);
    ASSERT_EQ(diagram->toolkit().inq_selection()->size(), 1u) << "the press selects the camera";
    for (int step = 1; step <= 4; ++step)
        mouse(view, QEvent::MouseMove, Vector2(at.x + 10 * step, at.y), Qt::LeftButton);
    const QImage during = view->front().copy();
    mouse(view, QEvent::MouseButtonRelease, Vector2(at.x + 40, at.y), Qt::NoButton);
    settle();
    settle();

    EXPECT_NEAR(program_multiplane_window()->view()->camera_glyph()->depth(), depth_before + 40 / zoom, 1e-6);
    QORMessage step(nullptr);
    step.text = "%0";
    EXPECT_TRUE(SceneController::app_change_manager().can_undo(&step));
    EXPECT_STREQ(step.text.c_str(), QORMessage("multiplane/UndoCameraDepth").text.c_str());
    // Pictures during and after the drag, for a look by eye.
    if (const char* keep = std::getenv("KALDRA_KEEP_SHOTS")) {
        view->front().save(QString(keep) + "/after_drag.png");
        during.save(QString(keep) + "/during_drag.png");
    }

    SceneController::app_change_manager().undo();
    settle();
    settle();
    EXPECT_NEAR(program_multiplane_window()->view()->camera_glyph()->depth(), depth_before, 1e-6);

    alerts.script = {1};  // discard the added camera
    choose(57602);
}

}  // namespace

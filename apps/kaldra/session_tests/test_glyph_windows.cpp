// The windows that show glyph trees, driven in the running program: the
// multiplane window opened from its camera's page draws its diagram through
// the glyph window, whose tree picks the camera where it is drawn.
#include <QMdiArea>
#include <QMdiSubWindow>

#include "CanvasHostWidget.h"
#include "GlyphCanvas.h"
#include "GlyphWindowSession.h"
#include "GlyphGraphicCanvas.h"
#include "GlyphTreeWalker.h"
#include "MPCameraColumnUI.h"
#include "MPGlyphCanvas.h"

namespace {

TEST_F(GlyphWindows, TheMultiplaneWindowDrawsItsDiagramThroughTheGlyphTree) {
    CNodeMPCamera* camera = select_new_camera();
    open_multiplane_window(camera);
    if (HasFatalFailure()) return;

    MPGlyphCanvas* diagram = program_multiplane_diagram();
    ASSERT_NE(diagram, nullptr);
    EXPECT_EQ(diagram->glyph_count(), 2) << "the depth ruler and the camera";
    GlyphGraphicCanvas& canvas = diagram->canvas();
    EXPECT_EQ(static_cast<int>(canvas.inq_root()->inq_content()->inq_sub_glyphs()->size()), 2);
    ASSERT_NE(canvas.inq_draw_list(), nullptr) << "the window was drawn from the tree";
    EXPECT_TRUE(canvas.inq_draw_list_valid());
    EXPECT_EQ(canvas.inq_draw_list()->size(), 4u) << "root, content, ruler, camera";

    // The view was fitted to the diagram: the camera's body is on the window
    // and the tree picks the camera there.
    auto* view = dynamic_cast<CanvasHostWidget*>(canvas.inq_cwnd());
    ASSERT_NE(view, nullptr);
    const QORRectangle body = program_multiplane_window()->view()->camera_glyph()->body();
    const Vector2 at = project_point(*canvas.inq_root()->inq_transform(), body.centre());
    EXPECT_TRUE(canvas.inq_world_rect().contains(at)) << at.x << ", " << at.y;
    int picked = 0;
    for (GlyphTreeWalker walk(canvas.inq_root(), GlyphTreeWalker::kLeaves); walk.has_current(); walk.next())
        if (walk.current()->pick_distance(at, 0, 0) >= 0.0) ++picked;
    EXPECT_EQ(picked, 1);

    // The picture on the window has the camera's black outline on white.
    const QImage& shown = view->front();
    ASSERT_FALSE(shown.isNull());
    int black = 0, white = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb p = shown.pixel(x, y) & 0xFFFFFF;
            black += p == 0x000000;
            white += p == 0xFFFFFF;
        }
    EXPECT_GT(black, 100);
    EXPECT_GT(white, shown.width() * shown.height() / 2);

    alerts.script = {1};  // discard the added camera
    choose(57602);        // File > Close: the diagram goes with the camera
    EXPECT_EQ(diagram->glyph_count(), 0);
    EXPECT_TRUE(canvas.inq_root()->inq_content()->inq_sub_glyphs()->empty());
}

}  // namespace

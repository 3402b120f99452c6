// The replay through the drawing window's view ("Current"): the fit to the
// window's shape, the view taken at each rendered frame, the fall-back to the
// camera without a window, and the camera's field corners marked on the frame.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "QORPixmap.h"
#include "QORScene.h"
#include "ReplayTestSupport.h"
#include "ReplayWindow.h"
#include "XSheet.h"

namespace {

class CurrentReplay : public ReplayWindow {
public:
    using ReplayWindow::ReplayWindow;
    // Movie frames and thumbnails are counted apart, which tells a range rendering from a single
    // shown frame.
    int frames = 0, thumbnails = 0;

protected:
    void add_frame(std::unique_ptr<QORPixmap>) override { ++frames; }
    void show_thumbnail(std::unique_ptr<QORPixmap>) override { ++thumbnails; }
};

// The replay is declared last and so destroyed first, while the scene, the log and the view it
// refers to still exist.
struct Fixture {
    explicit Fixture(int frames = 10) {
        scene.xsheet()->adopt_frame_count(frames);
        auto s = std::make_unique<CountingFrameSource>(log, 4.0 / 3.0);
        // The plain pointer is taken before the move; it stays good as long as the replay keeps
        // its source.
        source = s.get();
        replay = std::make_unique<CurrentReplay>(&scene, std::move(s));
    }
    // The drawing window shows the area; the replay renders through the camera or it.
    void watch(const QORRectangle& area, bool camera) {
        view.area = area;
        replay->set_drawing_view(&view);
        replay->set_camera_view(camera);
    }
    QORScene scene;
    CountingFrameSource::Log log;
    CountingFrameSource* source;
    FakeDrawingView view;
    std::unique_ptr<CurrentReplay> replay;
};

// The translation sits in column 3, the same cells the fake view writes and the counting source
// logs.
Matrix44 scale_then_move(double s, double tx, double ty) {
    Matrix44 m;
    m.elem(0, 0) = s;
    m.elem(1, 1) = s;
    m.elem(0, 3) = tx;
    m.elem(1, 3) = ty;
    return m;
}

// The counting source's pixels have green 200 and blue 100 and the bars are black, so pure red can
// only come from a mark.
bool marked(const QORPixmap& p, int x, int y) {
    const unsigned char* q = p.pixel_address(x, y);
    return q[0] == 255 && q[1] == 0 && q[2] == 0;
}

TEST(ReplayCurrentView, TheFrameFitsTheDrawingWindowsShape) {
    // The movie frame is 384 by 288. A 2:1 area keeps the width and gets 384 / 2 = 192 rows,
    // leaving (288 - 192) / 2 = 48 above and below. An area without height counts as square, so it
    // is 288 wide with 48 columns at each side. In the last row the camera's view ignores the
    // window's shape.
    const struct {
        const char* what;
        bool camera;
        QORRectangle area;
        float aspect;
        int width, height;
        IntVector2 offset;
    } cases[] = {
        {"twice as wide", false, QORRectangle(Vector2(0, 0), Vector2(400, 200)), 2.0f, 384, 192, IntVector2(0, 48)},
        {"the movie's shape", false, QORRectangle(Vector2(-200, -150), Vector2(200, 150)), 4.0f / 3.0f, 384, 288,
         IntVector2(0, 0)},
        {"no visible height", false, QORRectangle(Vector2(0, 0), Vector2(400, 0)), 1.0f, 288, 288, IntVector2(48, 0)},
        {"the camera's view", true, QORRectangle(Vector2(0, 0), Vector2(400, 200)), 4.0f / 3.0f, 384, 288,
         IntVector2(0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.watch(c.area, c.camera);
        EXPECT_FLOAT_EQ(f.replay->aspect(), c.aspect);
        EXPECT_EQ(f.replay->fitted_width(), c.width);
        EXPECT_EQ(f.replay->fitted_height(), c.height);
        EXPECT_EQ(f.replay->letterbox_offset().x, c.offset.x);
        EXPECT_EQ(f.replay->letterbox_offset().y, c.offset.y);
        EXPECT_EQ(f.log.width, c.width) << "the renderer is set up at the fitted size";
    }
    Fixture none;
    EXPECT_DOUBLE_EQ(none.replay->view_aspect(), 1.0) << "no drawing window";
}

TEST(ReplayCurrentView, EachRenderedFrameTakesTheWindowsViewAtThatFrame) {
    Fixture f;
    f.view.bits = 16;
    // Setting the window is enough to set the source up at its depth; the view itself is switched
    // over only afterwards.
    f.replay->set_drawing_view(&f.view);
    EXPECT_EQ(f.log.bits, 16) << "the window's depth";
    f.replay->set_camera_view(false);
    f.replay->set_samples(3);
    f.replay->render_range();
    EXPECT_EQ(f.log.rendered, (std::vector<int>{1, 4, 7, 10}));
    // The fake window's view at a frame is a translation by that frame's number, so this list
    // shows the view was asked for anew at each rendered frame and not once for the whole range.
    // The held frames in between ask for none.
    EXPECT_EQ(f.log.views, (std::vector<double>{1, 4, 7, 10}));
    EXPECT_EQ(f.replay->frames, 10) << "one movie frame per scene frame";
    f.log.views.clear();
    f.replay->set_camera_view(true);
    f.replay->set_current(2);
    f.replay->show_frame();
    // Exactly one entry after the clear: switching to the camera and moving to frame 2 take no
    // view by themselves.
    EXPECT_EQ(f.log.views, (std::vector<double>{-1}));
}

TEST(ReplayCurrentView, WithoutADrawingWindowCurrentFallsBackToTheCamera) {
    Fixture f;
    f.replay->set_camera_view(false);
    // The choice is kept as set until something is rendered; only then is the missing window
    // noticed.
    EXPECT_FALSE(f.replay->camera_view());
    f.replay->show_frame();
    EXPECT_TRUE(f.replay->camera_view()) << "switched on at the next rendering";
    EXPECT_EQ(f.log.views, (std::vector<double>{-1}));
    EXPECT_FLOAT_EQ(f.replay->aspect(), 4.0f / 3.0f);
    EXPECT_EQ(f.replay->thumbnails, 1);
}

TEST(ReplayCurrentView, TheCameraFieldsCornersAreMarkedInsideThePicture) {
    // The field (720 by 540) at a quarter scale centred on the picture: corners
    // at columns 102 and 282, and 67.5 rows above and below its middle row.
    const struct {
        const char* what;
        bool camera;
        QORRectangle area;
        int middle_row;  // of the picture in the frame
    } cases[] = {
        {"no letterbox", false, QORRectangle(Vector2(0, 0), Vector2(400, 300)), 144},
        {"letterboxed", false, QORRectangle(Vector2(0, 0), Vector2(400, 200)), 48 + 96},
        {"the camera's view", true, QORRectangle(Vector2(0, 0), Vector2(400, 300)), 144},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.watch(c.area, c.camera);
        // The field's half sizes 360 and 270 become 90 and 67.5, around column 192 and the
        // picture's middle row. The matrix is put straight into the source because use_view would
        // overwrite it, so this relies on render_frame using the view as it stands.
        f.source->view_matrix = scale_then_move(0.25, 192, f.replay->fitted_height() / 2.0);
        std::unique_ptr<QORPixmap> p = f.replay->render_frame(1);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->width(), 384);
        ASSERT_EQ(p->height(), 288);
        const int bottom = c.middle_row + 68, top = c.middle_row - 67;  // 67.5 rounded away from zero
        // The camera's view shows the field edge to edge, so no marks are drawn there and the same
        // pixels must stay unmarked.
        const bool on = !c.camera;
        EXPECT_EQ(marked(*p, 102, bottom), on) << "a corner";
        EXPECT_EQ(marked(*p, 161, bottom), on) << "a third of the 180 wide edge";
        EXPECT_FALSE(marked(*p, 170, bottom)) << "past the third";
        EXPECT_EQ(marked(*p, 102, bottom - 44), on) << "a third of the 135 high edge";
        EXPECT_FALSE(marked(*p, 102, bottom - 50));
        EXPECT_EQ(marked(*p, 282, top), on);
        EXPECT_EQ(marked(*p, 282, top + 44), on);
        // Column 192 is halfway between the corners at 102 and 282, out of reach of the 60 pixel
        // marks from either side.
        EXPECT_FALSE(marked(*p, 192, bottom)) << "the middle of an edge";
    }
}

TEST(ReplayCurrentView, MarksOutsideThePictureAreClippedToIt) {
    Fixture f;
    f.watch(QORRectangle(Vector2(0, 0), Vector2(400, 200)), false);
    // The field twice the picture's size: its corners lie far outside.
    f.source->view_matrix = scale_then_move(2.0, 192, 96);
    std::unique_ptr<QORPixmap> p = f.replay->render_frame(1);
    ASSERT_NE(p, nullptr);
    // The picture fills rows 48 to 239, so these are the first and last rows of each bar. The
    // scaled corners fall at columns -528 and 912, and marks drawn without clipping to the picture
    // could spill into the bars.
    for (int y : {0, 47, 240, 287})
        for (int x : {0, 191, 383}) {
            const unsigned char* q = p->pixel_address(x, y);
            EXPECT_TRUE(q[0] == 0 && q[1] == 0 && q[2] == 0) << "the black bars stay black at " << x << "," << y;
        }
}

}  // namespace

// The replay's thumbnail on a test canvas: the frame drawn as large as the
// canvas allows with its shape kept, and a repaint queued for each new frame.
#include <gtest/gtest.h>

#include <memory>

#include "CanvasRedrawQueue.h"
#include "QORPixmap.h"
#include "ReplayThumbnail.h"
#include "TestCanvas.h"

namespace {

// Checks placement alone, with no canvas. For the taller frame the scale is min(400 / 100, 300 /
// 300) = 1, so it stays 100 wide and starts at x = (400 - 100) / 2 = 150.
TEST(ReplayThumbnail, TheFrameFillsTheCanvasWithItsShapeKept) {
    struct Case {
        const char* what;
        int w, h;
        double x0, y0, x1, y1;  // where it goes in a 400 x 300 world
    } cases[] = {
        {"the canvas's shape", 160, 120, 0, 0, 400, 300},
        {"wider", 400, 100, 0, 100, 400, 200},
        {"taller", 100, 300, 150, 0, 250, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReplayThumbnail t;
        t.set_pixmap(std::make_unique<QORPixmap>(c.w, c.h, QORPixmap::RGBA8));
        const QORRectangle r = t.placement(QORRectangle(Vector2(0, 0), Vector2(400, 300)));
        EXPECT_DOUBLE_EQ(r.inq_min().x, c.x0);
        EXPECT_DOUBLE_EQ(r.inq_min().y, c.y0);
        EXPECT_DOUBLE_EQ(r.inq_max().x, c.x1);
        EXPECT_DOUBLE_EQ(r.inq_max().y, c.y1);
    }
    // Without a pixmap there is no size to divide by, so placement returns an empty rectangle.
    ReplayThumbnail empty;
    EXPECT_DOUBLE_EQ(empty.placement(QORRectangle(Vector2(0, 0), Vector2(400, 300))).width(), 0.0);
}

// Follows a new pixmap from the damage it causes to the image call on the painter.
TEST(ReplayThumbnail, ANewFrameIsQueuedAndDrawn) {
    TestCanvas canvas(400, 300);
    auto* thumbnail = new ReplayThumbnail;  // the canvas's
    canvas.add_graphic(thumbnail);
    // Repaints caused by adding the graphic are flushed and their records cleared, so what is
    // found later comes from the new pixmap.
    CanvasRedrawQueue::instance().flush();
    canvas.painter().calls.clear();
    canvas.log.clear();

    thumbnail->set_pixmap(std::make_unique<QORPixmap>(160, 120, QORPixmap::RGBA8));
    CanvasRedrawQueue::instance().flush();
    EXPECT_FALSE(canvas.log.empty()) << "the canvas was repainted";
    EXPECT_FALSE(canvas.painter().calls_of("image").empty()) << "the frame was drawn";
}

}  // namespace

#include "FakeShellOpener.h"
#include "ReplayPlatform.h"

namespace {

TEST(ReplayPlatform, TheMovieGoesToTheShellAndEachFrameToTheThumbnail) {
    TestCanvas canvas(400, 300);
    auto* thumbnail = new ReplayThumbnail;  // the canvas's
    canvas.add_graphic(thumbnail);
    ReplayMovie::Services services = replay_platform_services(thumbnail);
    ASSERT_NE(services.progress, nullptr);

    FakeShellOpener shell;
    // The services already exist at this point; their open callback looks up the shell opener at
    // each call, so it still reaches the fake.
    ScopedShellOpener scoped(&shell);
    // Both results must come back unchanged, and the failed attempt is recorded as well, hence two
    // equal paths below.
    for (bool works : {true, false}) {
        shell.succeed = works;
        EXPECT_EQ(services.open("/tmp/m.avi"), works);
    }
    EXPECT_EQ(shell.opened, (std::vector<std::string>{"/tmp/m.avi", "/tmp/m.avi"}));

    QORPixmap frame(32, 24, QORPixmap::RGBA8);
    frame.set_colour(QORColour(0.0, 1.0, 0.0));
    canvas.painter().calls.clear();
    // No flush follows here, because show must flush the redraw queue itself.
    services.show(frame);
    ASSERT_NE(thumbnail->pixmap(), nullptr);
    EXPECT_NE(thumbnail->pixmap(), &frame) << "the thumbnail keeps its own copy";
    EXPECT_EQ(thumbnail->pixmap()->width(), 32);
    EXPECT_FALSE(canvas.painter().calls_of("image").empty()) << "drawn at once, not at the next idle";
}

}  // namespace

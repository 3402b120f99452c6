// The program's replay window offscreen in the application's main frame: the
// Replay command opens it for the current scene with that scene's range, it
// follows the set's frame, length and camera, moves to each new current scene,
// and lets a closed scene go with every listener it had there.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "AlertHandler.h"
#include "CoverSheet.h"
#include "CanvasRedrawQueue.h"
#include "KaldraApp.h"
#include "KaldraColourPrefs.h"
#include "QORCamera.h"
#include "QORFrameWin.h"
#include "QORPixmap.h"
#include "QORScene.h"
#include "QtPanelPeer.h"
#include "QtTestEnv.h"
#include "RecordingAlerts.h"
#include "ReplayMovie.h"
#include "ReplayPanelFrame.h"
#include "ReplayPanelWindow.h"
#include "ReplayTestSupport.h"
#include "ReplayThumbnail.h"
#include "SceneWindowSet.h"
#include "TempFolder.h"
#include "WindowGraphicCanvas.h"
#include "XSheet.h"

namespace {

using Form = MFCReplayPanelFormView;

CountingFrameSource::Log* g_log = nullptr;

class ReplayFollowsScene : public ::testing::Test {
protected:
    void SetUp() override {
        test_app();
        ::setenv("XDG_CONFIG_HOME", prefs.path.c_str(), 1);
        g_log = &log;
        // Flat frames whose red sample is the frame number.
        set_replay_window_maker([](SceneController& a) -> ReplayWindowSeam* {
            return new ReplayPanelWindow(a.main_frame()->mdi_area(), std::make_unique<CountingFrameSource>(*g_log));
        });
        ASSERT_TRUE(app.create_main_frame("IDR_KALDRA_MENU"));
        app.finish_start_up();
        app.main_frame()->resize(1000, 760);
        pump_events_for(20);
    }
    void TearDown() override {
        ReplayPanelWindow::install();
        ReplayPanelWindow::install_drawing_views(nullptr);
        ::unsetenv("XDG_CONFIG_HOME");
    }
    // A new scene of n frames, named, current.
    SceneWindowSet* new_scene(const char* name, int frames) {
        EXPECT_TRUE(app.new_scene());
        app.current_scene()->set_name(name);
        app.current_scene()->xsheet()->adopt_frame_count(frames);
        app.scene_window_set()->notify_length_changed();
        return app.scene_window_set();
    }
    ReplayPanelWindow* window() { return dynamic_cast<ReplayPanelWindow*>(app.replay_window(false)); }
    QString text(int id) {
        QWidget* w = static_cast<QtPanelPeer*>(window()->frame().form().peer())->control(id);
        if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
        if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
        return "?";
    }
    void click(int id) {
        QWidget* w = static_cast<QtPanelPeer*>(window()->frame().form().peer())->control(id);
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(5, w->height() / 2));
        pump_events_for(0);
    }
    int thumbnail_frame() {
        QORPixmap* p = window()->frame().thumbnail()->pixmap();
        return p != nullptr ? p->pixel_address(0, 0)[0] : -1;
    }

    TempFolder prefs;
    RecordingAlerts alerts;  // discards unsaved scenes when they close
    ScopedAlertHandler scoped{&alerts};
    CountingFrameSource::Log log;
    KaldraApp app;
};

TEST_F(ReplayFollowsScene, OpensForTheCurrentSceneFollowsItAndLetsAClosedSceneGo) {
    alerts.answer = 1;
    app.do_command(207);
    EXPECT_EQ(window(), nullptr) << "no scene: nothing to replay";

    SceneWindowSet* a = new_scene("a.scene", 12);
    QORScene* scene_a = a->scene();
    const int a_listeners = a->listener_count();
    const int a_watchers = scene_a->camera()->watcher_count();
    app.do_command(207);
    ASSERT_NE(window(), nullptr);
    ReplayPanelWindow& w = *window();
    EXPECT_TRUE(w.shown());
    EXPECT_EQ(w.frame().frame()->windowTitle(), "Replay Panel");
    EXPECT_EQ(w.frame().frame()->mdiArea(), app.main_frame()->mdi_area()) << "inside the main frame";
    EXPECT_EQ(w.replay().scene(), scene_a);
    EXPECT_EQ(text(Form::kStart), "1");
    EXPECT_EQ(text(Form::kFinish), "12");
    EXPECT_EQ(thumbnail_frame(), 1);
    EXPECT_EQ(a->listener_count(), a_listeners + 1);
    EXPECT_EQ(scene_a->camera()->watcher_count(), a_watchers + 1);

    // What the set tells: its frame, its length; a second Replay only raises.
    struct Step {
        const char* what;
        int frame, length;  // 0: unchanged
        const char* finish;
        int thumbnail;
    } steps[] = {
        {"the current frame moves", 5, 0, "12", 5},
        {"the sheet grows", 0, 20, "20", 5},
        {"the sheet shrinks", 0, 8, "8", 5},
        {"the frame moves again", 7, 0, "8", 7},
    };
    for (const Step& s : steps) {
        if (s.frame != 0) a->set_current_frame(s.frame, false, false);
        if (s.length != 0) {
            scene_a->xsheet()->adopt_frame_count(s.length);
            a->notify_length_changed();
        }
        pump_events_for(0);
        EXPECT_EQ(text(Form::kFinish), s.finish) << s.what;
        EXPECT_EQ(thumbnail_frame(), s.thumbnail) << s.what;
    }
    log.rendered.clear();
    app.do_command(207);
    EXPECT_EQ(window(), &w) << "one replay window";
    EXPECT_TRUE(log.rendered.empty()) << "raising a shown window renders nothing";

    // The queued repaint, as the next update of all windows would flush it.
    pump_events_for(20);
    CanvasRedrawQueue::instance().flush();
    pump_events_for(20);
    const QImage shot = app.main_frame()->grab().toImage();
    const std::string out = KALDRA_TEST_OUTPUT;
    std::filesystem::create_directories(out);
    ASSERT_TRUE(shot.save(QString::fromStdString(out + "/replay_window_in_main_frame.png")));
    QWidget* canvas = static_cast<QtPanelPeer*>(w.frame().form().peer())->control(Form::kCanvas);
    const QPoint middle = canvas->mapTo(app.main_frame(), canvas->rect().center());
    EXPECT_EQ(shot.pixelColor(middle).green(), 200) << "the thumbnail shows the frame";

    // A second scene becomes current: the window moves to it and leaves the first.
    SceneWindowSet* b = new_scene("b.scene", 4);
    EXPECT_EQ(w.replay().scene(), b->scene());
    EXPECT_EQ(w.window_set(), b);
    EXPECT_EQ(text(Form::kStart), "1");
    EXPECT_EQ(text(Form::kFinish), "4");
    EXPECT_EQ(thumbnail_frame(), 1);
    EXPECT_EQ(a->listener_count(), a_listeners);
    EXPECT_EQ(scene_a->camera()->watcher_count(), a_watchers);

    // The camera is told of a change: only a new shape fits and redraws the frame.
    struct Camera {
        double ratio;
        std::size_t rendered;
    } cameras[] = {{4.0 / 3.0, 0}, {2.0, 1}};
    for (const Camera& c : cameras) {
        log.rendered.clear();
        b->scene()->cover_sheet()->set_camera_ratio(c.ratio);
        b->scene()->camera()->notify_watchers();
        EXPECT_EQ(log.rendered.size(), c.rendered) << c.ratio;
    }

    // Closing it: the window lets it go, hides, and follows the first scene again.
    ASSERT_TRUE(app.close_current_scene());
    EXPECT_FALSE(w.shown());
    EXPECT_EQ(w.replay().scene(), scene_a);
    EXPECT_EQ(w.window_set(), a);
    EXPECT_EQ(text(Form::kFinish), "8");
    app.do_command(207);
    EXPECT_TRUE(w.shown()) << "Replay shows it again";
    EXPECT_EQ(thumbnail_frame(), 7) << "at the set's current frame";

    // The last scene closes: nothing is left to point at.
    ASSERT_TRUE(app.close_current_scene());
    EXPECT_FALSE(w.shown());
    EXPECT_EQ(w.replay().scene(), nullptr);
    EXPECT_EQ(w.window_set(), nullptr);
    app.do_command(207);
    EXPECT_FALSE(w.shown()) << "no scene: Replay does nothing";
    // The panel's range edits have no sheet to check against.
    EXPECT_FALSE(w.replay().set_start(1));
}

FakeDrawingView* g_view = nullptr;

// With a drawing window the "Current" view follows its view and its depth;
// the window's listener goes with the scene.
TEST_F(ReplayFollowsScene, TheCurrentViewFollowsTheDrawingWindow) {
    FakeDrawingView view;
    g_view = &view;
    ReplayPanelWindow::install_drawing_views([](SceneWindowSet&) -> ReplayDrawingView* { return g_view; });
    SceneWindowSet* set = new_scene("c.scene", 6);
    app.do_command(207);
    ASSERT_NE(window(), nullptr);
    ReplayPanelWindow& w = *window();
    ASSERT_EQ(view.listeners.size(), 1u);
    EXPECT_EQ(w.replay().drawing_view(), &view);

    click(Form::kCurrent);
    ASSERT_FALSE(w.replay().camera_view());
    set->set_current_frame(3, false, false);
    EXPECT_EQ(log.views.back(), 3) << "the window's view at the frame shown";

    // A changed view sets up and redraws in the "Current" view only.
    const struct {
        int button;
        std::size_t rendered;
    } views[] = {{Form::kCurrent, 1}, {Form::kCamera, 0}};
    for (const auto& v : views) {
        click(v.button);
        log.rendered.clear();
        view.area = QORRectangle(Vector2(0, 0), Vector2(400, 200));
        for (DrawingViewListener* l : view.listeners) l->view_changed();
        EXPECT_EQ(log.rendered.size(), v.rendered) << v.button;
    }
    EXPECT_FLOAT_EQ(w.replay().aspect(), 4.0f / 3.0f) << "the camera's shape in the camera view";
    click(Form::kCurrent);
    EXPECT_FLOAT_EQ(w.replay().aspect(), 2.0f);
    for (DrawingViewListener* l : view.listeners) l->bits_per_sample_changed(16);
    EXPECT_EQ(log.bits, 16);

    ASSERT_TRUE(app.close_current_scene());
    EXPECT_TRUE(view.listeners.empty()) << "the listener left the window with the scene";
    EXPECT_EQ(w.replay().drawing_view(), nullptr);
    g_view = nullptr;
}

// The camera marks are part of the rendered frame: a new "Camera" colour
// renders the "Current" view's thumbnail again; other colours, or the camera
// view without marks, render nothing.
TEST_F(ReplayFollowsScene, TheCameraColourRedrawsTheMarksOfTheCurrentView) {
    FakeDrawingView view;
    g_view = &view;
    ReplayPanelWindow::install_drawing_views([](SceneWindowSet&) -> ReplayDrawingView* { return g_view; });
    new_scene("m.scene", 4);
    app.do_command(207);
    ASSERT_NE(window(), nullptr);
    KaldraColourPrefs& prefs = KaldraColourPrefs::instance();
    const QORColour camera = prefs.colour_at(2, false), transform = prefs.colour_at(0, false);
    const struct {
        int view;
        int colour;
        std::size_t rendered;
    } cases[] = {{Form::kCurrent, 2, 1}, {Form::kCurrent, 0, 0}, {Form::kCamera, 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour);
        click(c.view);
        log.rendered.clear();
        prefs.set_colour(c.colour, QORColour(1.0, 0.0, 0.0));
        EXPECT_EQ(log.rendered.size(), c.rendered) << c.view;
        prefs.set_colour(2, camera);
        prefs.set_colour(0, transform);
    }
    ASSERT_TRUE(app.close_current_scene());
    g_view = nullptr;
}

}  // namespace

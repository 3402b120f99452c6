// The program's Replay window as a person uses it (samples typed, Generate
// pressed, the movie named in the save requester and handed to the desktop)
// and colour preferences that repaint the scene-graph windows of every open
// scene.
#include "ProgramSession.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <filesystem>
#include <vector>

#include "AVIMovieReader.h"
#include "CanvasHostWidget.h"
#include "CanvasRedrawQueue.h"
#include "ColourWell.h"
#include "FakeShellOpener.h"
#include "KaldraColourPrefs.h"
#include "PreferencesDialog.h"
#include "QORFileDialog.h"
#include "QORMessage.h"
#include "ReplayFormControls.h"
#include "ReplayPanelWindow.h"
#include "SceneGraphWindow.h"
#include "SceneSetGraphWindow.h"
#include "SceneWindowSet.h"

namespace {

using Form = MFCReplayPanelFormView;


class ReplaySession : public ProgramSession {
protected:
    ReplayPanelWindow* replay() { return dynamic_cast<ReplayPanelWindow*>(app->replay_window(false)); }
    QWidget* control(int id) { return replay_control(replay()->frame(), id); }
    QString text(int id) { return replay_text(replay()->frame(), id); }
    void type(int id, const char* t) { ASSERT_TRUE(replay_type(replay()->frame(), id, t)) << id; }
    void click(int id) {
        auto* b = qobject_cast<QAbstractButton*>(control(id));
        ASSERT_NE(b, nullptr) << id;
        b->click();
        settle();
    }
    // Opens the sample and its Replay window.
    void open_replay() {
        ASSERT_TRUE(open(sample_copy()));
        choose(51084);  // Tools > Replay...
        ASSERT_NE(replay(), nullptr);
        ASSERT_TRUE(replay()->shown());
    }
    AVIMovieInfo movie(const std::string& path) {
        AVIMovieInfo info;
        std::vector<std::uint8_t> bytes;
        EXPECT_EQ(read_avi_file(path.c_str(), info, bytes), "");
        return info;
    }

    FakeShellOpener desktop;
    ScopedShellOpener scoped_desktop{&desktop};
};

// A new user's first replay of the 24-frame sample: samples 16, Generate,
// the movie named, and no player on the desktop.
TEST_F(ReplaySession, TheSampleBecomesAMovieOfItsFramesAndTheAlertSaysWhere) {
    open_replay();
    EXPECT_EQ(text(Form::kFinish), "24");
    type(Form::kSamples, "16");
    EXPECT_EQ(text(Form::kSamples), "16");
    std::string name = home.file("walk.avi");
    dialogs.path = QString::fromStdString(name);
    desktop.succeed = false;
    click(Form::kGenerate);

    EXPECT_EQ(desktop.opened, std::vector<std::string>{name}) << "handed to the desktop";
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_NE(alerts.texts[0].find(name), std::string::npos) << alerts.texts[0];
    EXPECT_EQ(alerts.texts[0].find("could not be opened"), std::string::npos) << alerts.texts[0];
    const AVIMovieInfo info = movie(name);
    EXPECT_EQ(info.frames.size(), 24u) << "one movie frame per scene frame, frames 1 and 17 each held";
    EXPECT_EQ(info.video_rate, 24u);
    EXPECT_EQ(text(Form::kProgress).toStdString(), "100%");
    EXPECT_EQ(text(Form::kFrame).toStdString(), "17");
    EXPECT_TRUE(control(Form::kGenerate)->isEnabled());
    EXPECT_FALSE(control(Form::kStop)->isEnabled());

    // A desktop that plays it: no alert, the progress again to its end.
    alerts.texts.clear();
    desktop.succeed = true;
    type(Form::kSamples, "1");
    name = home.file("walk2.avi");
    dialogs.path = QString::fromStdString(name);
    click(Form::kGenerate);
    EXPECT_TRUE(alerts.texts.empty());
    EXPECT_EQ(desktop.opened.back(), name);
    EXPECT_EQ(movie(name).frames.size(), 24u);
    EXPECT_EQ(text(Form::kProgress).toStdString(), "100%");
    EXPECT_EQ(text(Form::kFrame).toStdString(), "24");
}

// Two scenes open, a family colour changed on the Preferences dialog: the
// scene-graph window of each scene shows its boxes in the new colour.
TEST_F(ProgramSession, AChangedColourRepaintsTheSceneGraphOfEveryOpenScene) {
    ASSERT_TRUE(open(sample_copy("first.scene")));
    ASSERT_TRUE(open(sample_copy("second.scene")));
    ASSERT_EQ(app->window_sets().size(), 2u);
    std::vector<CanvasHostWidget*> graphs;
    for (SceneWindowSet* set : app->window_sets()) {
        auto* graph = dynamic_cast<SceneSetGraphWindow*>(set->graph_view());
        ASSERT_NE(graph, nullptr);
        graphs.push_back(graph->window().widget());
    }
    CanvasRedrawQueue::instance().flush();
    settle();
    std::vector<QImage> before;
    for (CanvasHostWidget* w : graphs) before.push_back(w->grab().toImage());

    choose(51086);  // Edit > Preferences...
    PreferencesDialog* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<PreferencesDialog*>(w)) dialog = d;
    ASSERT_NE(dialog, nullptr);
    KaldraColourPrefs& prefs = KaldraColourPrefs::instance();
    QORColour kept[KaldraColourPrefs::kColours];
    for (int n = 0; n < KaldraColourPrefs::kColours; ++n) kept[n] = prefs.colour_at(n, false);
    // Every family well, as the colour chooser or a drop sets them.
    const QORColour green(0.0, 1.0, 0.0);
    for (int id : {1018, 1019, 1020, 1021, 1022, 1023, 1024, 1025, 1032}) {
        ASSERT_NE(dialog->well(id), nullptr) << id;
        dialog->well(id)->set_colour(green);
        dialog->well(id)->colour_changed();
    }
    // The change came with the person's input, after which the windows are brought up to date.
    QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    settle();
    for (std::size_t i = 0; i < graphs.size(); ++i) {
        SCOPED_TRACE(i);
        const QImage after = graphs[i]->grab().toImage();
        ASSERT_EQ(after.size(), before[i].size());
        int green_pixels = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                green_pixels += (after.pixel(x, y) & 0xFFFFFF) == 0x00FF00 && (before[i].pixel(x, y) & 0xFFFFFF) != 0x00FF00;
        EXPECT_GT(green_pixels, 0) << "the boxes were painted again in the new colour";
    }
    for (int n = 0; n < KaldraColourPrefs::kColours; ++n)
        if (n != KaldraColourPrefs::kSelectedColumns && n != KaldraColourPrefs::kSelectedFrames)
            prefs.set_colour(n, kept[n]);
    dialog->hide();
}

}  // namespace

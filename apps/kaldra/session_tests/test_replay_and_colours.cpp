// The program's Replay window as a person uses it (samples typed, Generate
// pressed, the movie named in the save requester and handed to the desktop)
// and colour preferences that repaint the scene-graph windows of every open
// scene.
#include "ProgramSession.h"

#include <QAbstractButton>
#include <filesystem>
#include <vector>

#include "AVIMovieReader.h"
#include "FakeShellOpener.h"
#include "QORFileDialog.h"
#include "QORMessage.h"
#include "ReplayFormControls.h"
#include "ReplayPanelWindow.h"

namespace {

using Form = MFCReplayPanelFormView;

// Names the movie in the save requester and presses OK.
struct NamingDialogs : FileDialogRunner {
    std::string name;
    int run(QORFileDialog& d) override {
        d.selectFile(QString::fromStdString(name));
        d.accept();
        return d.result();
    }
};

class ReplaySession : public ProgramSession {
protected:
    void SetUp() override {
        ProgramSession::SetUp();
        set_file_dialog_runner(&dialogs);
    }
    void TearDown() override {
        set_file_dialog_runner(nullptr);
        ProgramSession::TearDown();
    }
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

    NamingDialogs dialogs;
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
    dialogs.name = home.file("walk.avi");
    desktop.succeed = false;
    click(Form::kGenerate);

    EXPECT_EQ(desktop.opened, std::vector<std::string>{dialogs.name}) << "handed to the desktop";
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_NE(alerts.texts[0].find(dialogs.name), std::string::npos) << alerts.texts[0];
    EXPECT_EQ(alerts.texts[0].find("could not be opened"), std::string::npos) << alerts.texts[0];
    const AVIMovieInfo info = movie(dialogs.name);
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
    dialogs.name = home.file("walk2.avi");
    click(Form::kGenerate);
    EXPECT_TRUE(alerts.texts.empty());
    EXPECT_EQ(desktop.opened.back(), dialogs.name);
    EXPECT_EQ(movie(dialogs.name).frames.size(), 24u);
    EXPECT_EQ(text(Form::kProgress).toStdString(), "100%");
    EXPECT_EQ(text(Form::kFrame).toStdString(), "24");
}

}  // namespace

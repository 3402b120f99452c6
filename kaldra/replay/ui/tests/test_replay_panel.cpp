// The replay panel's form and frame offscreen, on a counting frame source:
// refused values shown again, the size edits enabled for Custom Size only,
// the controls locked while a movie is generated, closing as stop and hide,
// and a screenshot for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CanvasHostWidget.h"
#include "QORScene.h"
#include "QtPanelPeer.h"
#include "QtTestEnv.h"
#include "ReplayFormControls.h"
#include "ReplayPanelFrame.h"
#include "ReplayTestSupport.h"
#include "ReplayThumbnail.h"
#include "TempFolder.h"
#include "XSheet.h"

namespace {

using Form = MFCReplayPanelFormView;

// Each test gets a ten-frame scene, a shown panel frame and a replay that renders through a
// counting source instead of the real one. The replay holds the scene's address and its source
// writes to log, so both are declared before it and outlive it.
class ReplayPanel : public ::testing::Test {
protected:
    void SetUp() override {
        test_app();
        main.setCentralWidget(area);
        main.resize(900, 760);
        main.show();
        scene.xsheet()->adopt_frame_count(10);
        frame = std::make_unique<ReplayPanelFrame>(area);
        // The frame's own services are kept for progress and display; only the path and open
        // callbacks are replaced, so no requester appears and no player starts.
        ReplayMovie::Services s = frame->services();
        s.choose_path = [this](const std::string&) { return dir.file("replay.avi"); };
        s.open = [](const std::string&) { return true; };
        replay = std::make_unique<ReplayMovie>(&scene, s, std::make_unique<CountingFrameSource>(log));
        frame->set_replay_window(replay.get());
        frame->show();
        pump_events_for(0);
    }
    // The frame goes first because it was given a bare pointer to the replay; the members' own
    // reverse order would destroy the replay before it.
    void TearDown() override {
        frame.reset();
        replay.reset();
    }
    QWidget* control(int id) { return replay_control(*frame, id); }
    QString text(int id) { return replay_text(*frame, id); }
    // A failed assertion here leaves only this helper, not the test that called it.
    void type(int id, const char* t) { ASSERT_TRUE(replay_type(*frame, id, t)) << id; }

    QMainWindow main;
    // The main window takes ownership once this is set as its central widget, so nothing here
    // deletes it.
    QMdiArea* area = new QMdiArea;
    TempFolder dir;
    QORScene scene;
    CountingFrameSource::Log log;
    std::unique_ptr<ReplayPanelFrame> frame;
    std::unique_ptr<ReplayMovie> replay;
};

// Checks the form's starting values, then types good and refused values and compares both the
// edit's text and the replay's own value after each.
TEST_F(ReplayPanel, TheFormShowsTheReplayAndRefusedValuesComeBack) {
    EXPECT_EQ(frame->frame()->windowTitle(), "Replay Panel");
    EXPECT_EQ(text(Form::kStart), "1");
    EXPECT_EQ(text(Form::kFinish), "10");
    EXPECT_EQ(qobject_cast<QComboBox*>(control(Form::kPreset))->count(), 13);
    EXPECT_EQ(qobject_cast<QComboBox*>(control(Form::kPreset))->itemText(12), "Custom Size");
    EXPECT_FALSE(control(Form::kStop)->isEnabled());
    EXPECT_TRUE(qobject_cast<QRadioButton*>(control(Form::kCamera))->isChecked());
    struct Case {
        int id;
        const char* typed;
        const char* shown;
        int value;  // the replay's after leaving the edit
    } cases[] = {
        {Form::kStart, "4", "4", 4},
        {Form::kStart, "0", "4", 4},       // full frame 0 is refused
        {Form::kFinish, "12", "10", 10},   // past the sheet
        {Form::kSamples, "40", "25", 25},  // at most 25
        {Form::kWidth, "12", "384", 384},  // 15 or less keeps the size
        {Form::kWidth, "500", "500", 500},
        {Form::kHeight, "9", "288", 288},
    };
    // The cases share one replay and their order matters: start becomes 4 first, so the refused 0
    // brings back 4 and not the initial 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Setting the text alone is not leaving the edit; the focus-out event sent by the helper
        // is what makes the form take or refuse the value.
        type(c.id, c.typed);
        EXPECT_EQ(text(c.id), c.shown);
        const int now = c.id == Form::kStart    ? replay->start()
                        : c.id == Form::kFinish ? replay->finish()
                        : c.id == Form::kSamples ? replay->samples()
                        : c.id == Form::kWidth   ? replay->width()
                                                 : replay->height();
        EXPECT_EQ(now, c.value);
    }
    // Start is still 4 from the cases above, so seeing 1 again shows that the button restores the
    // full range.
    frame->form().button_pressed(Form::kAll);
    EXPECT_EQ(text(Form::kStart), "1");
    EXPECT_EQ(text(Form::kFinish), "10");

    // The handlers are called directly, so this checks what reaches the replay, not the look of
    // the buttons.
    frame->form().radio_selected(Form::kAntiAlias, 1);
    frame->form().radio_selected(Form::kCamera, 1);
    frame->form().radio_selected(Form::kNormal, 1);
    frame->form().tick_box_changed(Form::kSound, false);
    EXPECT_TRUE(replay->fast());
    EXPECT_FALSE(replay->camera_view());
    EXPECT_TRUE(replay->restricted());
    EXPECT_TRUE(replay->sound_off());
}

// Goes from a fixed preset to Custom Size and back to a fixed one, so the edits are seen both
// unlocking and locking again.
TEST_F(ReplayPanel, OnlyCustomSizeEnablesTheSizeEdits) {
    frame->form().combo_selection_changed(Form::kPreset, 0, 0);
    EXPECT_EQ(text(Form::kWidth), "768");
    EXPECT_EQ(text(Form::kHeight), "576");
    EXPECT_FALSE(control(Form::kWidth)->isEnabled());
    // Index 12 is the last of the 13 entries, counted from zero.
    frame->form().combo_selection_changed(Form::kPreset, 12, 0);
    EXPECT_EQ(text(Form::kWidth), "768") << "Custom Size keeps the size";
    EXPECT_TRUE(control(Form::kWidth)->isEnabled());
    EXPECT_TRUE(control(Form::kHeight)->isEnabled());
    frame->form().combo_selection_changed(Form::kPreset, 3, 0);
    EXPECT_FALSE(control(Form::kWidth)->isEnabled());
    EXPECT_FALSE(control(Form::kHeight)->isEnabled());
}

// Covers the lock with a callback that only records control states, then closes the frame during a
// real generation and shows it again.
TEST_F(ReplayPanel, GeneratingLocksTheFormAndClosingStopsAndHides) {
    // Custom Size is chosen first so that the width edit is enabled beforehand; its return
    // afterwards then means something.
    frame->form().combo_selection_changed(Form::kPreset, 12, 0);
    std::map<int, bool> during;
    // The states must be read inside this callback, because the controls are unlocked again by the
    // time button_pressed returns.
    frame->set_replay_window(replay.get(), [&] {
        for (int id : {Form::kPreset, Form::kWidth, Form::kSamples, Form::kCamera, Form::kStart, Form::kFinish,
                       Form::kSound, Form::kAll, Form::kGenerate, Form::kStop})
            during[id] = control(id)->isEnabled();
    });
    frame->form().button_pressed(Form::kGenerate);
    for (auto [id, on] : during) EXPECT_EQ(on, id == Form::kStop) << id;
    EXPECT_FALSE(control(Form::kStop)->isEnabled());
    EXPECT_TRUE(control(Form::kGenerate)->isEnabled());
    EXPECT_TRUE(control(Form::kWidth)->isEnabled()) << "still Custom Size";

    // A real generation through the frame's services, the frame closed while
    // the third frame is shown: it stops after that frame.
    QMdiSubWindow* sub = frame->frame();
    ReplayMovie::Services closing = frame->services();
    closing.choose_path = [this](const std::string&) { return dir.file("closed.avi"); };
    closing.open = [](const std::string&) { return true; };
    int shown = 0;
    // The init capture copies the frame's own show before the assignment replaces it; calling
    // closing.show from inside would reach this lambda instead.
    closing.show = [&, show = closing.show](const QORPixmap& p) {
        show(p);
        // Closing comes after the frame was displayed, so the third frame still counts: 3 of the
        // scene's 10 are written.
        if (++shown == 3) sub->close();
    };
    ReplayMovie movie(&scene, closing, std::make_unique<CountingFrameSource>(log));
    frame->set_replay_window(&movie);
    frame->form().button_pressed(Form::kGenerate);
    EXPECT_EQ(movie.frames_written(), 3);
    EXPECT_EQ(text(Form::kFrame).toStdString(), "3");
    // The local movie ends with this test while the frame lives until TearDown, so the frame must
    // be pointed back at the fixture's replay first.
    frame->set_replay_window(replay.get());
    pump_events_for(0);
    EXPECT_FALSE(frame->shown());
    EXPECT_NE(frame->thumbnail()->pixmap(), nullptr);
    frame->show();
    EXPECT_EQ(frame->frame(), sub) << "the same frame comes back";
    EXPECT_TRUE(frame->shown());
}

// Runs a whole generation with one and with three samples a frame; extra samples must neither add
// movie frames nor keep the progress from ending at 100%.
TEST_F(ReplayPanel, AFinishedReplayShowsItsWholeProgress) {
    for (int samples : {1, 3}) {
        SCOPED_TRACE(samples);
        std::vector<std::string> seen;  // the progress as each frame is shown
        ReplayMovie::Services s = frame->services();
        s.choose_path = [this](const std::string&) { return dir.file("whole.avi"); };
        s.open = [](const std::string&) { return true; };
        s.show = [&, show = s.show](const QORPixmap& p) {
            show(p);
            // Read inside the callback, since the text after the run would not tell whether 100%
            // was reached with the last frame or only later.
            seen.push_back(text(Form::kProgress).toStdString());
        };
        ReplayMovie movie(&scene, s, std::make_unique<CountingFrameSource>(log));
        movie.set_samples(samples);
        frame->set_replay_window(&movie);
        frame->form().button_pressed(Form::kGenerate);
        EXPECT_EQ(movie.frames_written(), 10) << "one movie frame per scene frame";
        ASSERT_EQ(seen.size(), 10u);
        EXPECT_EQ(seen.back(), "100%") << "as the last frame reaches the movie";
        EXPECT_EQ(text(Form::kProgress).toStdString(), "100%");
        EXPECT_EQ(text(Form::kFrame).toStdString(), "10");
        // The movie dies at the end of each pass, so the frame must let go of it here.
        frame->set_replay_window(replay.get());
    }
}

// Checks that the form's canvas control hosts the frame's own canvas, then saves a picture of the
// panel. The size limits are lower bounds only, so a larger panel passes.
TEST_F(ReplayPanel, Screenshot) {
    auto* host = dynamic_cast<CanvasHostWidget*>(control(Form::kCanvas));
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->graphic_canvas(), frame->canvas());
    frame->form().show_progress();
    pump_events_for(50);
    const QImage shot = frame->frame()->grab().toImage();
    const std::string out = KALDRA_TEST_OUTPUT;
    std::filesystem::create_directories(out);
    ASSERT_TRUE(shot.save(QString::fromStdString(out + "/replay_panel.png")));
    EXPECT_GE(shot.width(), 320);
    EXPECT_GE(shot.height(), 596);
}

}  // namespace

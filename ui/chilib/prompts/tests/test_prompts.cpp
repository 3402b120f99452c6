/*
 * Runs the prompts and checks their answers, titles and kept state. The string and integer tests
 * go through a real modal dialog: answer_with_keys() queues the keystrokes first, because ask()
 * does not return until the dialog ends. The orientation and info tests install a
 * FakeDialogRunner, whose script stands in for the modal loop and returns the result. The
 * orientation panel and the registered colour service last for the whole process, so their tests
 * expect to find them untouched at the start.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "AlertHandler.h"
#include "ColourChooserService.h"
#include "DialogTemplate.h"
#include "FakeDialogRunner.h"
#include "IPCreationPanel.h"
#include "InfoWindow.h"
#include "IntegerPrompt.h"
#include "QORMessage.h"
#include "RecordingAlerts.h"
#include "StringPrompt.h"

namespace {

// A person at the keyboard: once the modal dialog runs, each step types its
// text into the focused field and presses its key.
struct KeyStep {
    const char* typed;
    Qt::Key key;
};

// Has to be called before the prompt runs. The zero timer fires inside the dialog's event loop; if
// no modal window is up yet it queues itself again, up to 100 more times, and then gives the keys
// up.
void answer_with_keys(std::vector<KeyStep> steps, int tries = 100) {
    QTimer::singleShot(0, [steps, tries] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) {
            if (tries > 0) answer_with_keys(steps, tries - 1);
            return;
        }
        for (const KeyStep& s : steps) {
            // Looked up anew for each step, since a key or a refused value can move the focus.
            QWidget* at = dialog->focusWidget() ? dialog->focusWidget() : dialog;
            // A field's text is replaced by what is typed.
            if (auto* e = qobject_cast<QLineEdit*>(at); e && s.typed) e->selectAll();
            // A null typed leaves the field as it stands and sends the key alone.
            if (s.typed) QTest::keyClicks(at, s.typed);
            QTest::keyClick(at, s.key);
        }
    });
}

}  // namespace

TEST(StringPrompt, AnswersByKeys) {
    const struct {
        const char* default_text;
        std::vector<KeyStep> keys;
        const char* answer;  // null: cancelled
    } cases[] = {
        {"", {{nullptr, Qt::Key_Escape}}, nullptr},
        {"", {{nullptr, Qt::Key_Return}}, ""},
        {"old", {{nullptr, Qt::Key_Return}}, "old"},
        {"old", {{"Scene 2", Qt::Key_Return}}, "Scene 2"},
        {"old", {{"Scene 2", Qt::Key_Escape}}, nullptr},
    };
    for (const auto& c : cases) {
        // A new prompt each round, so no text carries over from the last case.
        StringPrompt prompt;
        answer_with_keys(c.keys);
        std::unique_ptr<QORString> got = prompt.ask(QORMessage("base/Quit"), QORString(c.default_text));
        if (!c.answer) {
            EXPECT_EQ(got, nullptr) << c.default_text;
            continue;
        }
        ASSERT_NE(got, nullptr) << c.default_text;
        EXPECT_FALSE(got->c_str() == nullptr);
        EXPECT_EQ(std::string(got->c_str()), c.answer);
        EXPECT_EQ(prompt.dialog().windowTitle().toStdString(), QORMessage("base/Quit").text.c_str());
        EXPECT_EQ(QString::fromStdString(prompt.dialog().item_text(StringPrompt::kPrompt)), prompt.dialog().windowTitle());
    }
}

TEST(IntegerPrompt, RefusesOutOfRangeAndKeepsTheDialogOpen) {
    RecordingAlerts alerts;
    ScopedAlertHandler scoped(&alerts);
    IntegerPrompt prompt(QORMessage("base/Alert"), QORMessage("base/Quit"));
    // All three steps go to one dialog run: 7 is above 5 and 0 below 1, so both are refused, and 3
    // ends it.
    answer_with_keys({{"7", Qt::Key_Return}, {"0", Qt::Key_Return}, {"3", Qt::Key_Return}});
    EXPECT_EQ(prompt.ask(2, 1, 5), 3);
    const std::string refused = QORMessage("chilib/IntegerRange", MessageText("1"), MessageText("5")).text.c_str();
    EXPECT_EQ(refused, "Please enter an integer between 1 and 5.");
    EXPECT_EQ(alerts.texts, (std::vector<std::string>{refused, refused}));
    EXPECT_EQ(prompt.dialog().windowTitle().toStdString(), QORMessage("base/Alert").text.c_str());

    answer_with_keys({{"4", Qt::Key_Escape}});
    EXPECT_EQ(prompt.ask(2, 1, 5), 2) << "Cancel answers the value given";
    // The field opens with the single digit 2, so one Backspace empties it; Return then adds the
    // third alert and 5 is accepted.
    answer_with_keys({{nullptr, Qt::Key_Backspace}, {nullptr, Qt::Key_Return}, {"5", Qt::Key_Return}});
    EXPECT_EQ(prompt.ask(2, 1, 5), 5);
    EXPECT_EQ(alerts.texts.size(), 3u) << "an empty field is refused too";
}

TEST(ImageOrientation, ButtonsCheckOneAndGiveTheirCode) {
    const struct {
        int button, orientation, code;
    } cases[] = {{IPCreationPanel::kBottom, 1, 1},
                 {IPCreationPanel::kTop, 2, 0},
                 {IPCreationPanel::kLeft, 3, 2},
                 {IPCreationPanel::kRight, 4, 3}};
    IPCreationPanel& panel = image_orientation_panel();
    EXPECT_EQ(&panel, &image_orientation_panel());
    // True only while nothing has clicked another button of the shared panel before this test.
    EXPECT_EQ(panel.dialog().check(IPCreationPanel::kBottom), TickState::kTicked);
    FakeDialogRunner runner;
    ScopedDialogRunner scoped(&runner);
    for (const auto& c : cases) {
        int result_after_click = -1;
        runner.script = [&](RealisedDialog& d) {
            // The dialog is reused, so the result of the previous round is cleared before the
            // click is judged.
            d.setResult(0);
            d.item_as<QPushButton>(c.button)->click();
            result_after_click = d.result();
            d.item_as<QPushButton>(dialog_results::kOK)->click();
            return d.result();
        };
        EXPECT_TRUE(panel.run());
        EXPECT_EQ(result_after_click, 0) << "a choice does not end the dialog";
        EXPECT_EQ(panel.orientation(), c.orientation);
        EXPECT_EQ(panel.orientation_code(), c.code);
        for (int id : {IPCreationPanel::kTop, IPCreationPanel::kRight, IPCreationPanel::kBottom, IPCreationPanel::kLeft})
            EXPECT_EQ(panel.dialog().check(id), id == c.button ? TickState::kTicked : TickState::kUnticked);
    }
    // Both neighbours of the valid range 1 to 4; set_orientation() stores them unchecked.
    for (int bad : {0, 5}) {
        panel.set_orientation(bad, false);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(panel.orientation_code(), 4);
        const std::string err = ::testing::internal::GetCapturedStderr();
        // rfind from position 0 matches only a prefix; the line number between the two pieces is
        // left unchecked.
        EXPECT_EQ(err.rfind("IPCreationPanel_WIN32(", 0), 0u) << err;
        EXPECT_NE(err.find("): Default case reached.\n"), std::string::npos) << err;
    }
}

TEST(InfoWindow, ThreeLinesAndDismiss) {
    InfoWindow info;
    info.set_name_line("Kaldra");
    info.set_version_line("Kaldra 1.0");
    info.set_date_line("Dec 16 2026 11:00:00");
    EXPECT_EQ(info.version_line(), "Kaldra 1.0");
    EXPECT_EQ(info.dialog().windowTitle(), "Info");
    FakeDialogRunner runner;
    ScopedDialogRunner scoped(&runner);
    QString dismiss;
    runner.script = [&](RealisedDialog& d) {
        dismiss = QString::fromStdString(d.item_text(dialog_results::kCancel));
        return dialog_results::kCancel;
    };
    info.run();
    EXPECT_EQ(runner.runs, 1);
    EXPECT_EQ(dismiss, "Dismiss");
}

TEST(ColourChooserService, TheFirstRegistrationStays) {
    struct Picker : ColourChooserService {};
    // Static, because the registry keeps the pointer after the test has returned.
    static Picker first, second;
    // Holds only if nothing in this process registered a service earlier, as a registration cannot
    // be taken back.
    EXPECT_EQ(colour_chooser_service(), nullptr);
    register_colour_chooser_service(&first);
    register_colour_chooser_service(&second);
    EXPECT_EQ(colour_chooser_service(), &first);
}

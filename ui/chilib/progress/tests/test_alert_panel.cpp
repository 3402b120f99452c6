/*
 * Drives the alert panel through a fake dialog runner: each test gives it a script that receives
 * the filled-in dialog, inspects or clicks it, and returns the result a modal run would have
 * given. That result passes through AlertPanel::run and the handler, so the tests check the answer
 * the caller of an alert sees. The last two tests do without the fixture, and so without an
 * application.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "AlertPanel.h"
#include "AppTestSupport.h"
#include "DialogTemplate.h"
#include "FakeDialogRunner.h"
#include "QORApp_PBC.h"
#include "QORMessage.h"

namespace {

// The order of the members matters: the scoped objects point at runner and handler, so they are
// declared after them and destroyed before them, which takes both out of use while they still
// exist.
struct AppWithPanel : ::testing::Test {
    ScopedPrefsHome home;
    QORApp_PBC app;
    AlertPanelHandler handler;
    FakeDialogRunner runner;
    ScopedDialogRunner scoped{&runner};
    ScopedAlertHandler installed{&handler};
    void SetUp() override { app.initialise(); }

    QPushButton* button(RealisedDialog& d, int id) { return d.item_as<QPushButton>(id); }
};

std::string text(const char* key) { return QORMessage(key).text.c_str(); }

}  // namespace

TEST_F(AppWithPanel, MessageAloneHasTheAlertTitleAndOneOKButtonAndEscapeAnswersZero) {
    std::string title, only;
    // These start as true, so the checks for false below fail if the script never ran.
    bool alternate_shown = true, other_shown = true;
    runner.script = [&](RealisedDialog& d) {
        title = d.windowTitle().toStdString();
        only = button(d, AlertPanel::kDefault)->text().toStdString();
        // Asks whether the button itself was hidden. isVisible would also be false for a shown
        // button while its dialog is not on screen.
        alternate_shown = !button(d, AlertPanel::kAlternate)->isHidden();
        other_shown = !button(d, AlertPanel::kOther)->isHidden();
        return dialog_results::kCancel;
    };
    QORMessage quit("base/Quit");
    EXPECT_EQ(current_alert_handler()->show(&quit, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(title, text("base/Alert"));
    EXPECT_EQ(only, text("base/OK"));
    EXPECT_FALSE(alternate_shown);
    EXPECT_FALSE(other_shown);
}

TEST_F(AppWithPanel, EachButtonAnswersItsNumber) {
    const struct {
        int id, answer;
    } cases[] = {{AlertPanel::kDefault, 1}, {AlertPanel::kAlternate, 0}, {AlertPanel::kOther, -1}};
    // Yes, No and Cancel fill the default, alternate and other buttons in that order, so clicking
    // them must give 1, 0 and -1.
    for (const auto& c : cases) {
        QStringList shown;
        runner.script = [&](RealisedDialog& d) {
            for (int id : {AlertPanel::kDefault, AlertPanel::kAlternate, AlertPanel::kOther})
                if (!button(d, id)->isHidden()) shown << button(d, id)->text();
            button(d, c.id)->click();
            // The click has set the dialog's result to the button's id, and run translates that id
            // into the answer.
            return d.result();
        };
        EXPECT_EQ(alert5(QORMessage("base/Quit"), QORMessage("base/Alert"), QORMessage("base/Yes"),
                         QORMessage("base/No"), QORMessage("base/Cancel")),
                  c.answer);
        EXPECT_EQ(shown.size(), 3);
    }
}

TEST_F(AppWithPanel, LineFeedsBreakTheMessage) {
    int lines = 0;
    runner.script = [&](RealisedDialog& d) {
        // The text document starts a new block at each line feed, so two lines make two blocks.
        lines = d.item_as<QPlainTextEdit>(AlertPanel::kMessage)->document()->blockCount();
        return dialog_results::kCancel;
    };
    QORMessage two(nullptr);
    two.text = "first line\nsecond line";
    alert(two);
    EXPECT_EQ(lines, 2);
}

TEST_F(AppWithPanel, DigitsOnTheDefaultButtonDoNothing) {
    // Neither a button id nor the 0 expected below, so a script that did not run is noticed.
    int result_after_digit = -7;
    runner.script = [&](RealisedDialog& d) {
        QPushButton* b = button(d, AlertPanel::kDefault);
        d.show();
        QApplication::setActiveWindow(&d);
        (void)QTest::qWaitForWindowActive(&d);
        // The keys must reach the default button itself, because the digit filter is installed on
        // that button alone.
        b->setFocus();
        QTest::keyClick(b, Qt::Key_1);
        result_after_digit = d.result();
        // Space presses the focused button as usual, giving the answer 1, so the filter holds back
        // the digit without blocking other keys.
        QTest::keyClick(b, Qt::Key_Space);
        d.hide();
        return d.result();
    };
    EXPECT_EQ(alert_choice3(QORMessage("base/Quit"), QORMessage("base/Alert"), QORMessage("base/OK"),
                            QORMessage("base/Cancel")),
              1);
    EXPECT_EQ(result_after_digit, 0) << "a digit ended the alert";
}

TEST_F(AppWithPanel, UpdatesPendingIsClearedWhileTheAlertRuns) {
    // Both starting values are tried, because a handler that always left the flag false would pass
    // with false alone.
    for (bool pending : {true, false}) {
        app.set_updates_pending(pending);
        bool during = true;
        runner.script = [&](RealisedDialog&) {
            during = app.updates_pending();
            return dialog_results::kCancel;
        };
        alert(QORMessage("base/Quit"));
        EXPECT_FALSE(during);
        EXPECT_EQ(app.updates_pending(), pending);
    }
}

TEST_F(AppWithPanel, EscapeDeclinesWhereTheAlternateGoesAhead) {
    const struct {
        const char *first, *second, *third;
        int escape;
    } cases[] = {
        {"base/OK", nullptr, nullptr, 0},
        {"base/Update", "base/Cancel", nullptr, 0},
        {"base/Lengthen", "base/Ignore", nullptr, 0},
        {"base/OK", "base/OKAll", nullptr, 0},
        {"base/No", "base/Yes", nullptr, 1},  // replacing a model
        {"drawpal/CreateNew", "drawpal/Discard", "base/Cancel", -1},
        {"base/Yes", "base/Remove", "base/Cancel", -1},
    };
    // "Remove" goes ahead and "Cancel" declines, so Escape gives -1. With "OKAll" as the alternate
    // nothing offered declines, so the answer stays 0.
    for (const auto& c : cases) {
        QORMessage first(c.first);
        // A missing choice is passed on as a null pointer, not as an empty message.
        std::unique_ptr<QORMessage> second(c.second ? new QORMessage(c.second) : nullptr);
        std::unique_ptr<QORMessage> third(c.third ? new QORMessage(c.third) : nullptr);
        EXPECT_EQ(AlertPanelHandler::escape_answer(&first, second.get(), third.get()), c.escape) << c.second;
        // kCancel is the result for which run gives the escape answer, so the same number must
        // also come back through show.
        runner.script = [](RealisedDialog&) { return dialog_results::kCancel; };
        QORMessage m("base/Quit");
        EXPECT_EQ(handler.show(&m, nullptr, &first, second.get(), third.get()), c.escape);
    }
}

// An alert raised while another runs (say from a timer the first one's event
// loop serves) gets a panel of its own: the first keeps its panel, its text
// and its buttons, and answers the button pressed on it.
TEST_F(AppWithPanel, AnAlertRaisedWhileAnotherRunsLeavesTheFirstItsPanel) {
    int depth = 0, inner = -7;
    QString outer_message_after, outer_title_after;
    AlertPanel* inner_panel = nullptr;
    bool outer_is_running = false;
    runner.script = [&](RealisedDialog& d) {
        // The inner alert calls this same script again. Depth 1 is the outer dialog, which raises
        // the inner one and looks at itself only after that has ended; depth 2 just presses the
        // default button.
        if (++depth == 1) {
            inner = alert_choice3(QORMessage("base/Update"), QORMessage("base/Update"), QORMessage("base/OK"),
                                  QORMessage("base/Cancel"));
            outer_message_after = d.item_as<QPlainTextEdit>(AlertPanel::kMessage)->toPlainText();
            outer_title_after = d.windowTitle();
            // The inner panel has left the stack by now, so panel() must give the outer one again.
            outer_is_running = handler.panel() != nullptr && &handler.panel()->dialog() == &d;
            button(d, AlertPanel::kAlternate)->click();
        } else {
            inner_panel = handler.panel();
            button(d, AlertPanel::kDefault)->click();
        }
        --depth;
        return d.result();
    };
    QORMessage quit("base/Quit"), title("base/Alert"), yes("base/Yes"), no("base/No");
    EXPECT_EQ(handler.show(&quit, &title, &yes, &no, nullptr), 0);
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(outer_message_after.toStdString(), text("base/Quit"));
    EXPECT_EQ(outer_title_after.toStdString(), text("base/Alert"));
    EXPECT_TRUE(outer_is_running);
    // The panel shown last is the first one's, which ended last.
    ASSERT_NE(handler.panel(), nullptr);
    // Only the address is compared: the inner panel was destroyed when the outer one took its
    // place as the last shown.
    EXPECT_NE(handler.panel(), inner_panel);
    EXPECT_EQ(handler.panel()->dialog().windowTitle().toStdString(), text("base/Alert"));
}

TEST(AlertPanelHandler, WithoutAnApplicationWritesTheMessageAndAnswersDefault) {
    // The handler takes the console path only when no application exists, so the test stops here
    // if one does.
    ASSERT_EQ(QORApp_PBC::instance(), nullptr);
    AlertPanelHandler handler;
    FakeDialogRunner runner;
    ScopedDialogRunner scoped(&runner);
    QORMessage m(nullptr);
    m.text = "early";
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(handler.show(&m, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "early\n");
    // The fake runner was never asked to run a dialog.
    EXPECT_EQ(runner.runs, 0);
}

TEST(AlertPanelHandler, InstalledAsTheAlertHandler) {
    // The current handler is shared by the whole program, so it is put back at the end for the
    // tests that follow.
    AlertHandler* saved = current_alert_handler();
    install_alert_panel_handler();
    EXPECT_NE(dynamic_cast<AlertPanelHandler*>(current_alert_handler()), nullptr);
    current_alert_handler() = saved;
}

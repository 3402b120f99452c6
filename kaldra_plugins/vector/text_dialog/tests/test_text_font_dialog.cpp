// The text and font dialog run modally and answered at the keyboard: its
// defaults, the font lists of both kinds, Cancel, and a size that is not a
// whole number.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "DialogTemplate.h"
#include "PSFontFixtures.h"
#include "PSFontFiles.h"
#include "Settings.h"
#include "TextFontDialog.h"
#include "TextFontPrompt.h"

namespace {

// Once the modal dialog runs, the step acts on it (a person at the keyboard).
void answer(std::function<void(RealisedDialog&)> step, int tries = 100) {
    // The timer must be set before the call that opens the dialog, since that call blocks until
    // the dialog ends. The step then fires from the dialog's own event loop. If no modal dialog is
    // up yet, it is queued again, up to 100 more times.
    QTimer::singleShot(0, [step, tries] {
        auto* d = dynamic_cast<RealisedDialog*>(QApplication::activeModalWidget());
        if (!d) {
            if (tries > 0) answer(step, tries - 1);
            return;
        }
        step(*d);
    });
}

void press(RealisedDialog& d, int id) { QTest::mouseClick(d.item_as<QPushButton>(id), Qt::LeftButton); }

// A font folder of two Type 1 files whose names sort first (without regard to case).
class TextFontDialogTest : public ::testing::Test {
protected:
    // The files are written before each test body, so the names are there when a dialog loads its
    // list. "aaaFirst" and "AAB" differ first at the third letter, a before b, which puts
    // "aaaFirst" in row 0.
    void SetUp() override {
        fonts.write("b.pfa", "/FontName /AAB def\n");
        fonts.write("a.pfa", "/FontName /aaaFirst def\n");
    }
    ps_font_fixtures::FontFolder fonts;
};

TEST_F(TextFontDialogTest, ConfirmingUnchangedGivesEmptyTextFirstFontAndTwentyFour) {
    // The starting values differ from all three expected answers, so a match proves that OK wrote
    // each output. It also shows that the caller's values don't seed the dialog, which opens with
    // an empty text and 24.
    QORString text("old"), font("Helvetica-Bold");
    int size = 48;
    answer([](RealisedDialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Text & Size");
        EXPECT_EQ(d.item_text(TextFontDialog::kText), "");
        EXPECT_EQ(d.item_text(TextFontDialog::kSize), "24");
        EXPECT_EQ(d.list_cursor(TextFontDialog::kFonts), 0);
        press(d, dialog_results::kOK);
    });
    ask_text(text, font, size, 0);
    EXPECT_STREQ(text.c_str(), "");
    EXPECT_STREQ(font.c_str(), "aaaFirst");
    EXPECT_EQ(size, 24);
}

TEST_F(TextFontDialogTest, TypedAnswersAndTheChosenFontComeBack) {
    QORString text, font;
    int size = 0;
    answer([](RealisedDialog& d) {
        QTest::keyClicks(d.item(TextFontDialog::kText), "Hello (world)");
        auto* size_edit = d.item_as<QLineEdit>(TextFontDialog::kSize);
        // Selecting the preset 24 makes the typed digits replace it; otherwise they would be added
        // to it.
        size_edit->selectAll();
        QTest::keyClicks(size_edit, "36");
        auto* list = d.item_as<QListWidget>(TextFontDialog::kFonts);
        ASSERT_GE(list->count(), 2);
        EXPECT_EQ(list->item(1)->text().toStdString(), "AAB");
        // Row 1 is chosen because row 0 is already selected at the start and would not show that
        // the choice counts.
        list->setCurrentRow(1);
        press(d, dialog_results::kOK);
    });
    ask_text(text, font, size, 0);
    EXPECT_STREQ(text.c_str(), "Hello (world)");
    EXPECT_STREQ(font.c_str(), "AAB");
    EXPECT_EQ(size, 36);
}

TEST_F(TextFontDialogTest, CancelAndEscapeLeaveTheAnswers) {
    for (bool escape : {false, true}) {
        // None of these values is a dialog default, so a stray write on either way out would show
        // up below.
        QORString text("kept"), font("KeptFont");
        int size = 17;
        answer([escape](RealisedDialog& d) {
            QTest::keyClicks(d.item(TextFontDialog::kText), "typed");
            if (escape) QTest::keyClick(&d, Qt::Key_Escape);
            else press(d, dialog_results::kCancel);
        });
        ask_text(text, font, size, 0);
        EXPECT_STREQ(text.c_str(), "kept");
        EXPECT_STREQ(font.c_str(), "KeptFont");
        EXPECT_EQ(size, 17);
    }
}

TEST_F(TextFontDialogTest, ASizeThatIsNoNumberKeepsTheDialogOpen) {
    QORString text, font;
    int size = 5;
    bool stayed_open = false;
    answer([&stayed_open](RealisedDialog& d) {
        // An empty size fails the number check, so the first OK must leave the dialog running. The
        // visibility is noted between the two clicks, and the second OK, with 12, ends the run so
        // that ask_text() can return.
        d.set_item_text(TextFontDialog::kSize, "");
        press(d, dialog_results::kOK);
        stayed_open = d.isVisible();
        d.set_item_text(TextFontDialog::kSize, "12");
        press(d, dialog_results::kOK);
    });
    ask_text(text, font, size, 0);
    EXPECT_TRUE(stayed_open);
    EXPECT_EQ(size, 12);
}

TEST_F(TextFontDialogTest, TrueTypeKindListsTrueTypeNames) {
    if (access("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", R_OK) != 0)
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    // The fixture's fonts are Type 1 and DejaVuSans is TrueType, so each name must appear for one
    // kind and be absent for the other.
    for (int kind : {1, 0}) {
        std::vector<std::string> listed;
        // The rows are copied while the dialog is up; listed is complete by the time run_modal()
        // returns.
        answer([&listed](RealisedDialog& d) {
            auto* list = d.item_as<QListWidget>(TextFontDialog::kFonts);
            for (int i = 0; i < list->count(); ++i) listed.push_back(list->item(i)->text().toStdString());
            // When the variable is set, its value is the path the dialog's picture is saved to.
            if (std::getenv("TEXT_DIALOG_SHOT")) d.grab().save(std::getenv("TEXT_DIALOG_SHOT"));
            press(d, dialog_results::kCancel);
        });
        TextFontDialog dialog(kind);
        dialog.run_modal();
        auto has = [&](const char* n) { return std::find(listed.begin(), listed.end(), n) != listed.end(); };
        EXPECT_EQ(has("DejaVuSans"), kind == 1);
        EXPECT_EQ(has("aaaFirst"), kind == 0);
    }
}

}  // namespace

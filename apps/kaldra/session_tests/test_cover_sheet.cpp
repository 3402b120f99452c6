// The scene's cover-sheet window in the program: opened from the View menu,
// its lengths typed on the Camera page reach the exposure sheet as undo
// steps, refused trims are answered, a locked cover sheet is read only, and
// the Title page's "Web Page" hands the desktop a checked web address.
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <string>
#include <vector>

#include "ChangeManager.h"
#include "CoverSheet.h"
#include "CoverSheetPages.h"
#include "MFCCoverSheetWindow.h"
#include "ProcessEnv.h"
#include "ProgramSession.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "SceneController.h"
#include "SceneWindowSet.h"
#include "Settings.h"
#include "ShellOpener.h"
#include "XSheet.h"

namespace {

constexpr int kCoverSheetItem = 51076;

// Records what the program asks the desktop to open.
struct RecordingOpener : ShellOpener {
    // Targets in the order they were asked for; the Web Page test reads both their number and the
    // first text.
    std::vector<std::string> opened;
    bool open(const std::string& target) override {
        // Reporting success without starting anything keeps the desktop out of the test.
        opened.push_back(target);
        return true;
    }
};

}  // namespace

// Each helper looks the window or cover sheet up again through the app, so a scene must be open
// before cover() is called and the window must exist before edit().
class CoverSheetInProgram : public ProgramSession {
protected:
    MFCCoverSheetWindow* cover_window() const {
        SceneWindowSet* set = app->scene_window_set();
        // The cast gives null for a missing window as well as for one of another type, so a single
        // null check covers both.
        return set != nullptr ? dynamic_cast<MFCCoverSheetWindow*>(set->cover_sheet_seam()) : nullptr;
    }
    CoverSheet* cover() const { return app->current_scene()->cover_sheet(); }
    QLineEdit* edit(MFCCoverSheetWindow::Page p, int id) const {
        // A control that is not a line edit comes back as null.
        return qobject_cast<QLineEdit*>(cover_window()->page(p)->control(id));
    }
    // Types over an edit's text and leaves the edit, as the user does.
    void type(QLineEdit* e, const char* text) {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        // Tab takes the focus away, and a line edit that loses focus emits editingFinished. The
        // focus set above is needed for that, and settle() then lets the result reach the pages.
        QTest::keyClick(e, Qt::Key_Tab);
        settle();
    }
};

TEST_F(CoverSheetInProgram, TheViewMenuOpensItAndTypedLengthsAreUndoSteps) {
    ASSERT_TRUE(open(sample_copy()));
    settle();
    EXPECT_EQ(menu_item(kCoverSheetItem).substr(0, 1), "+");
    choose(kCoverSheetItem);
    MFCCoverSheetWindow* w = cover_window();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->frame(), nullptr);
    EXPECT_TRUE(w->frame()->isVisible());
    EXPECT_EQ(w->frame()->windowTitle(), "Cover Sheet");
    EXPECT_EQ(w->sheet()->currentIndex(), 0) << "it opens on Camera Settings";
    const QImage shot = w->frame()->grab().toImage();
#ifdef KALDRA_TEST_OUTPUT
    shot.save(KALDRA_TEST_OUTPUT "/cover_sheet.png");
#endif
    EXPECT_GT(shot.width(), 100);

    XSheet* sheet = app->current_scene()->xsheet();
    // Later lengths are reckoned from this count, so the checks do not depend on how long the
    // sample is.
    const int length = sheet->frame_count();
    cover()->set_length_unit(0);
    w->refresh_lengths();
    // The history starts empty here, so the undo steps below come from the typed lengths alone.
    SceneController::app_change_manager().clear();

    type(edit(MFCCoverSheetWindow::kCamera, 3055), "3");
    EXPECT_EQ(cover()->trim_start(), 3);
    EXPECT_EQ(edit(MFCCoverSheetWindow::kCamera, 3056)->text().toStdString(), std::to_string(length - 3));
    // With a start trim of 3 and no end trim, an active length of length + 2 makes a scene of
    // length + 2 + 3 = length + 5 frames.
    type(edit(MFCCoverSheetWindow::kCamera, 3056), std::to_string(length + 2).c_str());
    EXPECT_EQ(sheet->frame_count(), length + 5) << "the active length and both trims";
    EXPECT_EQ(edit(MFCCoverSheetWindow::kCamera, 3058)->text().toStdString(), std::to_string(length + 5));

    // Refused: trims longer than the scene, negative trims, no length.
    alerts.texts.clear();
    // An end trim of length + 5 equals the whole scene, and the start trim of 3 already takes part
    // of it, so the two cannot fit.
    type(edit(MFCCoverSheetWindow::kCamera, 3057), std::to_string(length + 5).c_str());
    type(edit(MFCCoverSheetWindow::kCamera, 3057), "-2");
    type(edit(MFCCoverSheetWindow::kCamera, 3058), "0");
    EXPECT_EQ(cover()->trim_end(), 0);
    EXPECT_EQ(sheet->frame_count(), length + 5);
    EXPECT_EQ(edit(MFCCoverSheetWindow::kCamera, 3057)->text(), "0") << "the shown trim comes back";
    // The count must hold before the three alerts are indexed; they come in the order of the typed
    // entries.
    ASSERT_EQ(alerts.texts.size(), 3u);
    EXPECT_EQ(alerts.texts[0], QORMessage("coversheet/TrimScene").text.c_str());
    EXPECT_EQ(alerts.texts[1], QORMessage("coversheet/TrimScene").text.c_str());
    EXPECT_EQ(alerts.texts[2], QORMessage("coversheet/CantShorten").text.c_str());

    // The refused entries left no step behind, so the first undo goes straight to the length
    // change and the second to the start trim.
    choose(kEditUndo);
    EXPECT_EQ(sheet->frame_count(), length);
    EXPECT_EQ(cover()->trim_start(), 3);
    choose(kEditUndo);
    EXPECT_EQ(cover()->trim_start(), 0) << "each typed length was one step";

    // Seconds at the scene's rate.
    cover()->set_frame_rate(25);
    QComboBox* unit = qobject_cast<QComboBox*>(w->page(MFCCoverSheetWindow::kCamera)->control(3016));
    ASSERT_NE(unit, nullptr);
    unit->setCurrentIndex(1);
    // Setting the index from code does not emit activated, which Qt keeps for a user's choice, so
    // it is emitted by hand.
    Q_EMIT unit->activated(1);
    // At 25 frames a second 0.48 is 0.48 * 25 = 12 frames, and 12 / 25 is shown again with six
    // decimals.
    type(edit(MFCCoverSheetWindow::kCamera, 3055), "0.48");
    EXPECT_EQ(cover()->trim_start(), 12);
    EXPECT_EQ(edit(MFCCoverSheetWindow::kCamera, 3055)->text(), "0.480000");
}

TEST_F(CoverSheetInProgram, ALockedCoverSheetRefusesEditsFromItsPages) {
    ASSERT_TRUE(open(sample_copy()));
    settle();
    choose(kCoverSheetItem);
    MFCCoverSheetWindow* w = cover_window();
    ASSERT_NE(w, nullptr);
    // The text and the approval are set before the lock, so there is a known value to find
    // unchanged afterwards.
    cover()->set_text(QORString("Before"), 3);
    w->set_approval(4, true);
    cover()->set_read_only(true);
    for (int i = 0; i < CoverSheet::kApprovalCount; ++i) w->refresh_approval(i);
    w->show_page(MFCCoverSheetWindow::kTitle);
    QLineEdit* scene = edit(MFCCoverSheetWindow::kTitle, 3054);
    EXPECT_FALSE(scene->isEnabled());
    // Even a value that reaches the page is not taken.
    scene->setText("After");
    // setText alone does not emit editingFinished, so the signal is sent by hand to bring the new
    // text to the page despite the disabled edit.
    Q_EMIT scene->editingFinished();
    EXPECT_STREQ(cover()->text(3).c_str(), "Before");
    w->show_page(MFCCoverSheetWindow::kCamera);
    EXPECT_FALSE(edit(MFCCoverSheetWindow::kCamera, 3055)->isEnabled());
    w->show_page(MFCCoverSheetWindow::kApproval);
#ifdef KALDRA_TEST_OUTPUT
    w->frame()->grab().toImage().save(KALDRA_TEST_OUTPUT "/cover_sheet_locked_approval.png");
#endif
    cover()->set_read_only(false);
}

TEST_F(CoverSheetInProgram, WebPageOpensTheEncodedRequestThroughTheDesktop) {
    // The & and = in the file name would split the query into extra items if they were not
    // encoded.
    ASSERT_TRUE(open(sample_copy("odd&name=1.scene")));
    settle();
    choose(kCoverSheetItem);
    MFCCoverSheetWindow* w = cover_window();
    ASSERT_NE(w, nullptr);
    RecordingOpener opener;
    set_shell_opener(&opener);
    w->show_page(MFCCoverSheetWindow::kTitle);
    QWidget* button = w->page(MFCCoverSheetWindow::kTitle)->control(1053);
    ASSERT_NE(button, nullptr);
    {
        ScopedDefault service("*.KuvraCGIURL", "https://tracker.example/cgi");
        QTest::mouseClick(button, Qt::LeftButton);
        // Settling inside the block lets the click be handled while this service setting is still
        // in place.
        settle();
    }
    {
        // An address that is not a web one must open nothing and raise an alert instead.
        ScopedDefault service("*.KuvraCGIURL", "file:///bin/sh");
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    // The local opener is detached before it goes out of scope; its record is still read below.
    set_shell_opener(nullptr);
    ASSERT_EQ(opener.opened.size(), 1u) << "only the web address";
    // Strict parsing rejects a malformed address where the tolerant mode would repair it, so the
    // encoding has to be right already.
    const QUrl url(QString::fromStdString(opener.opened[0]), QUrl::StrictMode);
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(url.scheme(), "https");
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue("action"), "OpenCoverSheet");
    // Full decoding turns %26 back into &, which the default form may leave encoded. The name
    // arrives whole and without its .scene ending.
    EXPECT_EQ(query.queryItemValue("param", QUrl::FullyDecoded), "odd&name=1");
    EXPECT_EQ(query.queryItemValue("user", QUrl::FullyDecoded).toStdString(), user_name().c_str());
    // The exact count shows that the & in the name added no item of its own.
    EXPECT_EQ(query.queryItems().size(), 4);
    EXPECT_EQ(alerts.texts.back(), QORMessage("chilib/NoWebCGIScript").text.c_str());
}

// The cover-sheet window: times read and written in each unit, the edits of
// its pages and their refusals, and the tabbed sheet's controls (offscreen).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <string>
#include <vector>

#include "AlertHandler.h"
#include "CoverSheet.h"
#include "CoverSheetPages.h"
#include "CoverSheetTimes.h"
#include "MFCCoverSheetWindow.h"
#include "QORMessage.h"

namespace {

// Answers every alert with a scripted choice and records its text.
class ScriptedAnswers : public AlertHandler {
public:
    int show(const QORMessage* message, const QORMessage*, const QORMessage*, const QORMessage*,
             const QORMessage*) override {
        // A missing message or text is recorded as an empty string, so the number of entries still
        // equals the number of alerts.
        texts.push_back(message != nullptr && message->text.text() != nullptr ? message->text.text() : "");
        return answer;
    }
    // Compares the shown text with the one the key stands for, because show() receives messages
    // and not keys.
    int count(const char* key) const {
        const std::string text = QORMessage(key).text.c_str();
        int n = 0;
        for (const std::string& t : texts) n += t == text;
        return n;
    }
    std::vector<std::string> texts;
    int answer = 1;
    // Declared last, so the texts and the answer are built before the handler is handed out and
    // outlive it on destruction.
    ScopedAlertHandler scope{this};
};

// The portable window with each refresh counted.
class CountingWindow : public CoverSheetWindow {
public:
    using CoverSheetWindow::CoverSheetWindow;
    // The overrides only count, so a test can tell whether an edit led to a refresh without
    // creating a widget.
    void refresh_approval(int) override { ++refreshes; }
    void refresh_text(int) override { ++refreshes; }
    void refresh_lengths() override { ++refreshes; }
    void refresh_time_unit() override { ++refreshes; }
    void refresh_scene_stamp() override { ++refreshes; }
    void refresh_cover_sheet_stamp() override { ++refreshes; }
    void refresh_frame_rate() override { ++refreshes; }
    void refresh_field_size() override { ++refreshes; }
    void refresh_field_chart_ratio_preset() override { ++refreshes; }
    void refresh_field_chart_type() override { ++refreshes; }
    void refresh_field_chart_ratio() override { ++refreshes; }
    void refresh_camera_ratio() override { ++refreshes; }
    void refresh_centre_offset() override { ++refreshes; }
    int refreshes = 0;
};

// Covers both kinds of edit on the pages. Another widget, or null, gives an empty string, so a
// wrong id shows up as a failed comparison.
QString text_of(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return m->toPlainText();
    return QString();
}

}  // namespace

TEST(CoverSheetTimes, ReadAndWrittenInEachUnit) {
    struct Read {
        const char* text;
        int unit, fps, frames;
    };
    // Feet are counted at 16 frames: 3'4 is 3 * 16 + 4 = 52, and 3.25 * 16 is 52 too. In 3'-2 the
    // negative frame part counts as 0, which leaves 48. Only eight characters are read, so
    // 12345678901 becomes 12345678. The result for 99999999 feet is 100000000 * 16, the value that
    // number has in single precision.
    const Read reads[] = {
        {"3'4", 2, 24, 52},      {"3 4", 2, 24, 52},     {"3.25", 2, 24, 52},  {"3'-2", 2, 24, 48},
        {"3'", 2, 24, 48},       {"-1.5", 2, 24, -24},   {"feet", 2, 24, 0},   {"0.48", 1, 25, 12},
        {"1", 1, 0, 24},         {"-0.48", 1, 25, -11},  {"1e308", 1, 24, 2147483647},
        {"12345678901", 0, 24, 12345678}, {"99999999", 2, 24, 1600000000}, {"  17x", 0, 24, 17},
        {"", 0, 24, 0},          {"nan", 1, 24, 0},
    };
    for (const Read& r : reads)
        EXPECT_EQ(parse_cover_time(r.text, r.unit, r.fps), r.frames) << r.text << " unit " << r.unit;
    EXPECT_EQ(parse_cover_time(nullptr, 0, 24), 0);

    struct Write {
        int frames, unit, fps;
        const char* text;
    };
    // 12 frames at 25 per second are 0.48 seconds, and rates of 0 and -5 count as 24, so 48 frames
    // make 2 seconds. For -20 frames both parts carry the sign, as C++ division and remainder give
    // -1 and -4. The unknown unit 5 is written as plain frames.
    const Write writes[] = {{12, 1, 25, "0.480000"}, {48, 1, 0, "2.000000"}, {48, 1, -5, "2.000000"},
                            {20, 2, 24, "1' 4"},     {-20, 2, 24, "-1' -4"}, {16, 2, 24, "1' 0"},
                            {120, 0, 24, "120"},     {7, 5, 24, "7"}};
    for (const Write& w : writes)
        EXPECT_STREQ(format_cover_time(w.frames, w.unit, w.fps).c_str(), w.text) << w.frames << " unit " << w.unit;
}

TEST(CoverSheetWindowEdits, RatesTextsAndApprovalsAndTheirRefusals) {
    ScriptedAnswers alerts;
    CoverSheet cover;
    // No window set is needed here, and no Qt widget is made: this exercises the rules of the base
    // class alone.
    CountingWindow window(&cover, nullptr);
    window.attach(&cover);
    EXPECT_EQ(cover.window(), &window);
    // 18 texts, 9 approvals, and the 11 other refreshes with the camera ratio counted a second
    // time.
    EXPECT_EQ(window.refreshes, 18 + 9 + 12) << "every value is shown once, the camera ratio twice";

    // Rates are clamped to 1 through 999 and not refused, so 0 gives 1 and 5000 gives 999.
    for (const auto& [typed, kept] : std::vector<std::pair<int, int>>{{0, 1}, {-7, 1}, {5000, 999}, {30, 30}}) {
        window.set_frame_rate(typed);
        EXPECT_EQ(cover.frame_rate(), kept) << typed;
    }

    cover.set_text(QORString("Kite"), 3);
    // Counter and modified flag are cleared after the direct change to the cover sheet, so the
    // checks below see only what the window does.
    window.refreshes = 0;
    cover.clear_modified();
    window.set_text(QORString("Kite"), 3);
    EXPECT_EQ(window.refreshes, 0) << "the same text changes nothing";
    EXPECT_FALSE(cover.is_modified());
    window.set_text(QORString("Kite 2"), 3);
    EXPECT_STREQ(cover.text(3).c_str(), "Kite 2");
    EXPECT_EQ(window.refreshes, 1);
    EXPECT_TRUE(cover.is_modified());

    // Negative trims never reach the sheet; the lengths are shown again.
    window.refreshes = 0;
    window.set_trim_start(-3);
    // The refusal applies to a typed time as well as to a number: each of the two calls raises its
    // own alert.
    window.set_trim_end_text(QORString("-1"));
    EXPECT_EQ(alerts.count("coversheet/TrimScene"), 2);
    EXPECT_EQ(cover.trim_start(), 0);
    EXPECT_EQ(window.refreshes, 2);
    window.set_scene_length(0);
    EXPECT_EQ(alerts.count("coversheet/CantShorten"), 1);

    // Given before the lock, so that there is an approval the locked window could wrongly take
    // away.
    window.set_approval(4, true);
    EXPECT_TRUE(cover.approval(4));
    // A locked cover sheet takes no edit.
    cover.set_read_only(true);
    window.refreshes = 0;
    window.set_approval(4, false);
    window.set_text(QORString("Other"), 3);
    window.set_frame_rate(12);
    window.set_time_unit(0);
    window.set_field_chart_ratio_preset(0);
    EXPECT_TRUE(cover.approval(4));
    EXPECT_STREQ(cover.text(3).c_str(), "Kite 2");
    EXPECT_EQ(cover.frame_rate(), 30);
    // A refused edit must not even refresh; this also covers the unit and the preset, which are
    // not read back above.
    EXPECT_EQ(window.refreshes, 0);
}

class CoverSheetPages : public ::testing::Test {
protected:
    CoverSheetPages() {
        // Both texts are set before the window exists, so seeing them on the pages proves that
        // attaching reads the cover sheet.
        cover.set_text(QORString("Studio"), 0);
        cover.set_text(QORString("Painter A"), 15);
        // Without an MDI area the frame stays a parentless widget, which is enough for these
        // tests.
        window = std::make_unique<MFCCoverSheetWindow>(&cover, nullptr, nullptr);
    }
    QWidget* control(MFCCoverSheetWindow::Page p, int id) const { return window->page(p)->control(id); }
    QComboBox* list(int id) const { return qobject_cast<QComboBox*>(control(MFCCoverSheetWindow::kCamera, id)); }

    // The order matters on destruction: the window goes first, then the cover sheet it points to,
    // and the alert handler last.
    ScriptedAnswers alerts;
    CoverSheet cover;
    std::unique_ptr<MFCCoverSheetWindow> window;
};

TEST_F(CoverSheetPages, FivePagesOpenOnTheCameraPageWithTheCoverSheetsValues) {
    QTabWidget* sheet = window->sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(window->frame()->windowTitle(), "Cover Sheet");
    const char* captions[] = {"Camera Settings", "Personnel", "Special Instructions", "Title", "Approval"};
    ASSERT_EQ(sheet->count(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(sheet->tabText(i), captions[i]);
    EXPECT_EQ(sheet->currentIndex(), 0);
    EXPECT_EQ(list(3009)->currentIndex(), cover.field_chart_type());
    EXPECT_EQ(list(3011)->currentIndex(), cover.chart_units());
    EXPECT_EQ(list(3016)->currentIndex(), cover.length_unit());
    EXPECT_EQ(list(3009)->count(), 14);
    EXPECT_EQ(list(3011)->itemText(1), "5000 Center");
    EXPECT_EQ(text_of(control(MFCCoverSheetWindow::kCamera, 3058)),
              QString::fromUtf8(window->format_time(cover.frame_count()).c_str()));
    // Controls carry their id as object name, which the lock test below relies on to find them.
    EXPECT_EQ(window->sheet()->findChild<QWidget*>("3051"), control(MFCCoverSheetWindow::kTitle, 3051));

    // A page that is not current shows its values when it is next activated.
    window->show_page(MFCCoverSheetWindow::kPersonnel);
    // Leaves the personnel page, so that the refresh below reaches a page that is not current.
    window->show_page(MFCCoverSheetWindow::kCamera);
    cover.set_text(QORString("Painter B"), 15);
    window->refresh_text(15);
    EXPECT_EQ(text_of(control(MFCCoverSheetWindow::kPersonnel, 3015)), "Painter A");
    window->show_page(MFCCoverSheetWindow::kPersonnel);
    EXPECT_EQ(text_of(control(MFCCoverSheetWindow::kPersonnel, 3015)), "Painter B");
    window->show_page(MFCCoverSheetWindow::kTitle);
    EXPECT_EQ(text_of(control(MFCCoverSheetWindow::kTitle, 3051)), "Studio");
}

TEST_F(CoverSheetPages, UserDefinedRatiosEnableTheirEditsAndTypedValuesReachTheCoverSheet) {
    struct Case {
        int list, edit, preset;
        bool enabled;
    };
    // Each list is tried with preset 0, which opens its edit, and with another preset, which
    // closes it. The last case leaves the camera type at 3 for the check after the loop.
    for (const Case& c : {Case{3009, 3000, 0, true}, Case{3009, 3000, 2, false}, Case{3013, 3004, 0, true},
                          Case{3013, 3004, 3, false}}) {
        list(c.list)->setCurrentIndex(c.preset);
        // setCurrentIndex() does not emit activated, which Qt reserves for a choice by the user,
        // so the test emits it itself.
        Q_EMIT list(c.list)->activated(c.preset);
        EXPECT_EQ(control(MFCCoverSheetWindow::kCamera, c.edit)->isEnabled(), c.enabled) << c.list << " " << c.preset;
    }
    EXPECT_EQ(cover.camera_type(), 3);

    auto type = [&](int id, const char* text) {
        auto* edit = qobject_cast<QLineEdit*>(control(MFCCoverSheetWindow::kCamera, id));
        edit->setText(text);
        // setText() does not emit editingFinished either; the signal stands for the user pressing
        // Enter or leaving the edit.
        Q_EMIT edit->editingFinished();
    };
    type(3006, "25");
    EXPECT_EQ(cover.frame_rate(), 25);
    // The fraction is cut off and not rounded.
    type(3001, "16.7");
    EXPECT_EQ(cover.field_size(), 16);
    type(3001, "1");
    EXPECT_EQ(cover.field_size(), 16) << "a field size below 2 is ignored";
    type(3004, "1.85");
    EXPECT_DOUBLE_EQ(cover.camera_ratio(), 1.85);
    // Typing a ratio switches the camera from preset 3 to "User Defined".
    EXPECT_EQ(cover.camera_type(), 0);
    type(3004, "-2");
    EXPECT_DOUBLE_EQ(cover.camera_ratio(), 1.85) << "a ratio must be positive";
    list(3016)->setCurrentIndex(2);
    Q_EMIT list(3016)->activated(2);
    EXPECT_EQ(cover.length_unit(), 2);
    // 100 = 6 * 16 + 4, so changing the unit rewrites the length at once on the current page.
    EXPECT_EQ(text_of(control(MFCCoverSheetWindow::kCamera, 3058)), "6' 4") << "100 frames in feet";
}

TEST_F(CoverSheetPages, RevokingAnApprovalAsksAndNoKeepsIt) {
    window->show_page(MFCCoverSheetWindow::kApproval);
    auto* box = qobject_cast<QCheckBox*>(control(MFCCoverSheetWindow::kApproval, 3037));  // approval 4, "Camera"
    ASSERT_NE(box, nullptr);
    // Ticking an empty box approves without a question; the alert count of 1 further down confirms
    // that only the revoking click asked.
    box->click();
    EXPECT_TRUE(cover.approval(4));
    const QString name = text_of(control(MFCCoverSheetWindow::kApproval, 3035));
    const QString date = text_of(control(MFCCoverSheetWindow::kApproval, 3036));
    EXPECT_FALSE(date.isEmpty());
    EXPECT_EQ(name.toStdString(), cover.approval_record(4)->user.c_str()) << "the login of the account";

    // An answer other than 1 must undo the click: the box is ticked again, and name and date keep
    // their values.
    alerts.answer = 0;  // "base/No"
    box->click();
    EXPECT_EQ(alerts.count("coversheet/RevokeQuery"), 1);
    EXPECT_TRUE(cover.approval(4));
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(text_of(control(MFCCoverSheetWindow::kApproval, 3035)), name);
    EXPECT_EQ(text_of(control(MFCCoverSheetWindow::kApproval, 3036)), date);

    alerts.answer = 1;  // "base/Yes"
    box->click();
    EXPECT_FALSE(cover.approval(4));
    EXPECT_TRUE(text_of(control(MFCCoverSheetWindow::kApproval, 3035)).isEmpty());
}

TEST_F(CoverSheetPages, ALockedCoverSheetDisablesEveryEditableControlButTheTitleButtons) {
    cover.set_read_only(true);
    // The lock is set directly on the cover sheet, so the approval rows are refreshed here to take
    // it up; the pages pick it up when shown.
    for (int i = 0; i < CoverSheet::kApprovalCount; ++i) window->refresh_approval(i);
    for (int p = 0; p < MFCCoverSheetWindow::kPageCount; ++p) {
        window->show_page(static_cast<MFCCoverSheetWindow::Page>(p));
        for (QWidget* w : window->page(static_cast<MFCCoverSheetWindow::Page>(p))->findChildren<QWidget*>()) {
            bool number = false;
            const int id = w->objectName().toInt(&number);
            // Widgets without a numeric name are labels or inner parts of other widgets, not
            // controls of the page.
            if (!number) continue;
            auto* edit = qobject_cast<QLineEdit*>(w);
            // Read-only edits take no input in either state, so they are left out of the check.
            if (edit != nullptr && edit->isReadOnly()) continue;
            const bool button = id == 1053 || id == 1054;
            EXPECT_EQ(w->isEnabled(), button) << "control " << id << " on page " << p;
        }
    }
}

TEST_F(CoverSheetPages, AStoredPlacementMovesTheFrameAndKeepsItsSize) {
    EXPECT_FALSE(window->is_resizable());
    const QSize size = window->frame()->size();
    // Asks for a frame 300 wider and 200 higher; the position is applied, while the fixed size
    // wins over the requested one.
    window->set_placement(WindowRect{30, 40, size.width() + 300, size.height() + 200}, true);
    EXPECT_EQ(window->frame()->pos(), QPoint(30, 40));
    EXPECT_EQ(window->frame()->size(), size);
}

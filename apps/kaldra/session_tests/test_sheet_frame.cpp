// The exposure-sheet window's frame in the program: the Edit menu on keys and
// columns through the sheet's clipboard, the header form, the Find dialog,
// the dialog bar, a level dropped with a digit held, the motion-data import
// and two printed pages with their labels.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "CanvasHostWidget.h"
#include "ChangeManager.h"
#include "ClipboardService.h"
#include "Column.h"
#include "CoverSheet.h"
#include "ColumnView.h"
#include "KeyCell.h"
#include "LevelDropPayload.h"
#include "MFCXSheetHeader.h"
#include "NumericSubColumn.h"
#include "ProgramSession.h"
#include "QORFrameWin.h"
#include "QORMessage.h"
#include "SceneController.h"
#include "SubColumn.h"
#include "SubColumnView.h"
#include "XSheet.h"
#include "XSheetCanvas.h"
#include "XSheetClipboard.h"
#include "XSheetDialogBar.h"
#include "XSheetDropTarget.h"
#include "XSheetFindDialog.h"
#include "XSheetFinder.h"
#include "XSheetPrinting.h"
#include "XSheetSelection.h"
#include "XSheetView.h"
#include "XSheetWindow_WIN32.h"

namespace {

constexpr int kCut = 57635, kCopy = 57634, kPaste = 57637, kDelete = 51002, kFind = 57636,
              kShowHeader = 51021, kLoadMotion = 51053;

std::vector<int> frames_of(const SubColumn& s) {
    std::vector<int> out;
    for (BaseCell* c = s.keys().head(); c != nullptr; c = c->next()) out.push_back(c->frame());
    return out;
}

std::string run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(20000)) return {};
    return p.readAllStandardOutput().toStdString();
}

}  // namespace

class SheetFrameInProgram : public ProgramSession {
protected:
    void SetUp() override {
        ProgramSession::SetUp();
        XSheetClipboard::instance().clear();
    }
    void TearDown() override {
        XSheetClipboard::instance().clear();
        XSheetFinder::instance().dialog()->hide();
        ProgramSession::TearDown();
    }
    // The sample open, its sheet window the active child.
    XSheetWindow_WIN32* open_sheet() {
        if (!open(sample_copy())) return nullptr;
        settle();
        XSheetWindow_WIN32* w = sheet_window();
        if (w == nullptr) return nullptr;
        QMdiSubWindow* child = w->frame()->frame();
        child->mdiArea()->setActiveSubWindow(child);
        settle();
        return w;
    }
    // The first track with a view whose type passes, with at least `keys` keys.
    SubColumnView* track(XSheetView& root, bool (*wanted)(const SubColumn&), int keys = 0) {
        for (SubColumn* s : root.xsheet()->all_sub_columns()) {
            SubColumnView* v = SubColumnView::view_of(s);
            if (v != nullptr && !s->is_column() && wanted(*s) && s->keys().count() >= keys) return v;
        }
        return nullptr;
    }
    bool enabled(int id) {
        app->on_update_menu(app->main_frame()->menu_model());
        return app->main_frame()->menu_model().is_enabled(id);
    }
    // The widget point over the middle of the view's row at the frame.
    QPoint point_at(XSheetWindow_WIN32& w, SubColumnView& v, int frame) {
        QORRectangle row;
        v.inq_row_rect(row, frame);
        const QORRectangle d = w.xsheet_canvas()->device_rect_from_world(row);
        const int h = w.frame()->canvas_view()->height();
        return QPoint(static_cast<int>((d.min_x() + d.max_x()) / 2), h - static_cast<int>((d.min_y() + d.max_y()) / 2));
    }
    ChangeManager& history() { return SceneController::app_change_manager(); }
};

// Edit > Copy and Paste put a key's copy at the current frame of another
// track of its kind, Cut and Delete take keys out: each one undo step; on a
// read-only sheet none of them does anything.
TEST_F(SheetFrameInProgram, EditMenuCutsCopiesPastesAndDeletesKeys) {
    XSheetWindow_WIN32* w = open_sheet();
    ASSERT_NE(w, nullptr);
    XSheetView& root = *w->root_view();
    SubColumnView* v = track(root, [](const SubColumn& s) { return s.type_code() == 2; }, 2);
    ASSERT_NE(v, nullptr) << "the sample has a drawing track with keys";
    SubColumn& s = *v->subcolumn();
    const std::vector<int> before = frames_of(s);
    const int free = s.frame_count();
    ASSERT_LT(before.back(), free) << "the last frame is free";
    KeyCell* first = s.first_key_cell();
    root.select_key(first, true);
    for (int id : {kCut, kCopy, kPaste, kDelete}) EXPECT_TRUE(enabled(id)) << id;
    choose(kCopy);
    EXPECT_EQ(XSheetClipboard::instance().kind(), XSheetClipboard::kKeys);
    root.deselect_keys();
    root.set_current(free, v, false);
    choose(kPaste);
    EXPECT_TRUE(alerts.texts.empty()) << "one key fits at the last frame";
    std::vector<int> pasted = before;
    pasted.push_back(free);
    EXPECT_EQ(frames_of(s), pasted);
    choose(kUndo);
    EXPECT_EQ(frames_of(s), before) << "the paste is one step";

    root.select_key(s.find_key(before[1]), true);
    choose(kCut);
    std::vector<int> cut = before;
    cut.erase(cut.begin() + 1);
    EXPECT_EQ(frames_of(s), cut);
    choose(kUndo);
    EXPECT_EQ(frames_of(s), before);
    root.select_key(s.find_key(before[1]), true);
    choose(kDelete);
    EXPECT_EQ(frames_of(s), cut);
    choose(kUndo);
    EXPECT_EQ(frames_of(s), before);

    // Read-only: the items are disabled, and chosen anyway change nothing.
    root.select_key(s.find_key(before[1]), true);
    w->xsheet()->set_read_only(true);
    for (int id : {kCut, kCopy, kPaste, kDelete}) {
        EXPECT_FALSE(enabled(id)) << id;
        w->frame()->command_hook(id, 0);
    }
    EXPECT_EQ(frames_of(s), before);
    w->xsheet()->set_read_only(false);
}

// The header form: a length the sheet refuses comes back as it was, a
// fraction is cut to whole frames, and typing a frame moves the cursor.
TEST_F(SheetFrameInProgram, HeaderFormSetsLengthAndFrame) {
    XSheetWindow_WIN32* w = open_sheet();
    ASSERT_NE(w, nullptr);
    choose(kShowHeader);
    MFCXSheetHeader* form = w->frame()->header();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->isVisible());
    const int length = w->xsheet()->frame_count();
    EXPECT_EQ(form->edit(MFCXSheetHeader::kLength)->text().toInt(), length);
    int last_key = 0;
    for (KeyCell* k : w->xsheet()->list_key_cells()) last_key = std::max(last_key, k->frame());
    ASSERT_GT(last_key, 2);

    struct Case {
        std::string typed;
        int length;        // the sheet's length after
        bool refused;      // "xsheet/CantShorten" shown
    };
    const Case cases[] = {
        {std::to_string(last_key - 1), length, true},
        {"0", length, true},
        {"-5", length, true},
        {"nan", length, false},
        {"lots", length, false},
        {std::to_string(length + 3) + ".9", length + 3, false},
    };
    QLineEdit* box = form->edit(MFCXSheetHeader::kLength);
    for (const Case& c : cases) {
        alerts.texts.clear();
        const int shown = w->xsheet()->frame_count();
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString::fromStdString(c.typed));
        QTest::keyClick(box, Qt::Key_Tab);
        settle();
        EXPECT_EQ(w->xsheet()->frame_count(), c.length) << c.typed;
        EXPECT_EQ(alerts.texts.size(), c.refused ? 1u : 0u) << c.typed;
        if (c.refused && !alerts.texts.empty()) {
            EXPECT_EQ(alerts.texts[0], QORMessage("xsheet/CantShorten").text.c_str());
        }
        if (c.length == shown) {
            EXPECT_EQ(box->text().toInt(), shown) << c.typed << ": the old number again";
        }
    }
    choose(kUndo);
    EXPECT_EQ(w->xsheet()->frame_count(), length) << "the length change is one step";

    QLineEdit* frame = form->edit(MFCXSheetHeader::kFrame);
    frame->setFocus();
    frame->selectAll();
    QTest::keyClicks(frame, "7");
    QTest::keyClick(frame, Qt::Key_Return);
    settle();
    EXPECT_EQ(w->root_view()->current_frame(), 7);

    // Leaving "Production" stores the text in the cover sheet and jumps no frame.
    QLineEdit* production = form->edit(MFCXSheetHeader::kProduction);
    production->setFocus();
    production->selectAll();
    QTest::keyClicks(production, "Spring");
    QTest::keyClick(production, Qt::Key_Tab);
    settle();
    EXPECT_EQ(std::string(w->inq_cover_sheet()->text(1).c_str()), "Spring");
    EXPECT_EQ(w->root_view()->current_frame(), 7);
    std::filesystem::create_directories(KALDRA_TEST_OUTPUT);
    w->frame()->frame()->grab().save(KALDRA_TEST_OUTPUT "/sheet_frame_header.png");
}

// Find: the dialog's direction and switches reach the search as option bits.
TEST_F(SheetFrameInProgram, FindDialogHandsItsOptionsToTheSearch) {
    XSheetWindow_WIN32* w = open_sheet();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(enabled(kFind));
    choose(kFind);
    XSheetFindDialog* d = XSheetFinder::instance().dialog();
    ASSERT_TRUE(d->isVisible());
    d->text_box()->setText("zz-no-such-text");
    for (int id : {XSheetFindDialog::kSearchCollapsed, XSheetFindDialog::kWholeWord, XSheetFindDialog::kHeadersOnly})
        d->box(id)->setChecked(true);
    d->backwards_button()->setChecked(true);
    QTest::mouseClick(d->findChild<QPushButton*>(QString::number(XSheetFindDialog::kFindNext)), Qt::LeftButton);
    EXPECT_EQ(XSheetFinder::instance().options(), 14) << "backwards clears bit 0";
    EXPECT_EQ(std::string(XSheetFinder::instance().text().c_str()), "zz-no-such-text");
    d->findChild<QRadioButton*>(QString::number(XSheetFindDialog::kDirection))->setChecked(true);
    d->find_next();
    EXPECT_EQ(XSheetFinder::instance().options(), 15);
    std::filesystem::create_directories(KALDRA_TEST_OUTPUT);
    d->grab().save(KALDRA_TEST_OUTPUT "/sheet_frame_find.png");
}

// The dialog bar's list sets the window's display mode (1 to 3) and its tick
// the insert mode.
TEST_F(SheetFrameInProgram, DialogBarSetsDisplayAndInsertMode) {
    XSheetWindow_WIN32* w = open_sheet();
    ASSERT_NE(w, nullptr);
    XSheetDialogBar* bar = w->frame()->dialog_bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    for (int index : {2, 1, 0}) {
        bar->mode_box()->setCurrentIndex(index);
        EXPECT_EQ(w->display_mode(), index + 1);
    }
    QTest::mouseClick(bar->insert_box(), Qt::LeftButton);
    EXPECT_TRUE(w->xsheet()->insert_mode());
}

// Drawings of a level dropped on its drawing track land spaced by the digit
// held; a drop naming another level, or off a drawing track, is refused.
TEST_F(SheetFrameInProgram, LevelDropSpacesDrawingsByTheHeldDigit) {
    XSheetWindow_WIN32* w = open_sheet();
    ASSERT_NE(w, nullptr);
    XSheetView& root = *w->root_view();
    SubColumnView* v = track(root, [](const SubColumn& s) { return s.type_code() == 2; }, 1);
    ASSERT_NE(v, nullptr);
    SubColumn& s = *v->subcolumn();
    const std::string level = v->inq_drop_name().c_str();
    ASSERT_FALSE(level.empty());
    // The level inspector's part: one drawing key per drawing at 1, 2, 3.
    std::vector<KeyCell*> drawings;
    for (int f = 1; f <= 3; ++f) {
        auto* k = static_cast<KeyCell*>(s.first_key_cell()->clone());
        k->set_frame(f);
        drawings.push_back(k);
    }
    XSheetClipboard::instance().set_level_keys(w->xsheet(), static_cast<Column*>(s.parent()), &s, drawings);
    // Room after the last key for drawings on threes.
    ASSERT_TRUE(w->set_length(s.last_key_frame() + 20));
    settle();
    const int drop_frame = s.last_key_frame() + 2;
    ASSERT_LE(drop_frame + 6, s.frame_count());
    CanvasHostWidget* canvas = w->frame()->canvas_view();
    const QPoint p = point_at(*w, *v, drop_frame);
    auto mime = [](const std::vector<unsigned char>& payload) {
        auto* m = new QMimeData;
        m->setData(QString::fromStdString(format_mime_type(kLevelDropFormat)),
                   QByteArray(reinterpret_cast<const char*>(payload.data()), static_cast<qsizetype>(payload.size())));
        return m;
    };
    auto drop = [&](QMimeData* data) {
        QDragEnterEvent over(p, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &over);
        const bool accepted_over = over.isAccepted();
        QDropEvent e(p, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &e);
        settle();
        delete data;
        return accepted_over;
    };
    const std::vector<int> before = frames_of(s);
    EXPECT_FALSE(drop(mime(level_drop_payload("another level")))) << "another level";
    EXPECT_FALSE(drop(mime(level_drop_payload(level + std::string(5000, 'x'))))) << "over 4 KiB";
    auto* plain = new QMimeData;
    plain->setText(QString::fromStdString(level));
    EXPECT_FALSE(drop(plain)) << "no level format";
    EXPECT_EQ(frames_of(s), before);

    QTest::keyPress(canvas, Qt::Key_2);
    QTest::keyPress(canvas, Qt::Key_3);
    EXPECT_TRUE(drop(mime(level_drop_payload(level))));
    QTest::keyRelease(canvas, Qt::Key_2);
    QTest::keyRelease(canvas, Qt::Key_3);
    std::vector<int> after = before;
    for (int f : {drop_frame, drop_frame + 3, drop_frame + 6}) after.push_back(f);
    EXPECT_EQ(frames_of(s), after) << "on threes";
    choose(kUndo);
    EXPECT_EQ(frames_of(s), before) << "one step";
    EXPECT_EQ(XSheetDropTarget::held_spacing(), 1) << "nothing held now";
}

// File > Load Motion Data into the one numeric track selected.
TEST_F(SheetFrameInProgram, MotionDataGoesIntoTheSelectedTrack) {
    XSheetWindow_WIN32* w = open_sheet();
    ASSERT_NE(w, nullptr);
    XSheetView& root = *w->root_view();
    SubColumnView* v = track(root, [](const SubColumn& s) {
        return dynamic_cast<const NumericSubColumn*>(&s) != nullptr &&
               (s.type_code() == 3 || s.type_code() == 21 || s.type_code() == 22);
    });
    ASSERT_NE(v, nullptr) << "the sample has a position track";
    auto& s = *static_cast<NumericSubColumn*>(v->subcolumn());
    root.inq_column_selection()->add(&s);
    std::string records[2] = {"4", "9"};
    for (int i = 0; i < s.components(); ++i) records[0] += " 5060", records[1] += " 4940";
    const std::string file = home.write("pan.motion", "Un-named Data:\n" + records[0] + "\n" + records[1] + "\n");
    dialogs.path = QString::fromStdString(file);
    ASSERT_TRUE(enabled(kLoadMotion));
    choose(kLoadMotion);
    EXPECT_TRUE(alerts.texts.empty()) << (alerts.texts.empty() ? "" : alerts.texts[0]);
    ASSERT_NE(s.find_key(4), nullptr);
    EXPECT_EQ(s.find_key(4)->frame(), 4);
    EXPECT_NEAR(s.value(0, 4), 36.0, 1e-4);
    EXPECT_NEAR(s.value(0, 9), -36.0, 1e-4);
    choose(kUndo);
    EXPECT_TRUE(s.find_key(4) == nullptr || s.find_key(4)->frame() != 4) << "one step";
}

// Two printed pages, each labelled in its band with its sheet page and the
// scene's name.
TEST_F(SheetFrameInProgram, PrintedPagesCarryTheirLabels) {
    XSheetWindow_WIN32* w = open_sheet();
    ASSERT_NE(w, nullptr);
    const std::string pdf = home.file("sheet.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    ASSERT_TRUE(print_sheet(*w->root_view(), printer));
    const std::string info = run("pdfinfo", {QString::fromStdString(pdf)});
    int pages = 0;
    if (auto at = info.find("Pages:"); at != std::string::npos) pages = std::atoi(info.c_str() + at + 6);
    EXPECT_GE(pages, 2) << info;
    const std::string text = run("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    // Each page names its place in the grid: the first "1A", the next down
    // "2A" or the next across "1B".
    EXPECT_NE(text.find("Sheet 1A : sample.scene : "), std::string::npos) << text.substr(0, 400);
    EXPECT_TRUE(text.find("Sheet 2A : sample.scene : ") != std::string::npos ||
                text.find("Sheet 1B : sample.scene : ") != std::string::npos) << text;
    int labels = 0;
    for (std::size_t at = text.find(" : sample.scene : "); at != std::string::npos; at = text.find(" : sample.scene : ", at + 1))
        ++labels;
    EXPECT_EQ(labels, pages);
}

// The length and trims the window takes: a length of no frames or trims
// below 0 are refused with a message, and nothing changes.
TEST_F(SheetFrameInProgram, NegativeTrimsAndEmptyLengthsAreRefused) {
    XSheetWindow_WIN32* w = open_sheet();
    ASSERT_NE(w, nullptr);
    CoverSheet* cover = w->inq_cover_sheet();
    ASSERT_NE(cover, nullptr);
    const int length = w->xsheet()->frame_count(), start = cover->trim_start(), end = cover->trim_end();
    struct Case {
        int frames, start, end;
        const char* alert;
    };
    const Case cases[] = {
        {0, start, end, "xsheet/CantShorten"},
        {-4, start, end, "xsheet/CantShorten"},
        {length, -1, end, "xsheet/NegativeTrim"},
        {length, start, -3, "xsheet/NegativeTrim"},
    };
    for (const Case& c : cases) {
        alerts.texts.clear();
        EXPECT_FALSE(w->set_length_and_trim(c.frames, c.start, c.end)) << c.frames << " " << c.start << " " << c.end;
        EXPECT_EQ(alerts.texts, std::vector<std::string>{QORMessage(c.alert).text.c_str()});
        EXPECT_EQ(w->xsheet()->frame_count(), length);
        EXPECT_EQ(cover->trim_start(), start);
        EXPECT_EQ(cover->trim_end(), end);
    }
}

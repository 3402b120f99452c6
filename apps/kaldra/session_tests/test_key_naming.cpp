// New keys of the sample's drawing column named from the Properties window's
// column page: "Naming Panel..." asks, runs the naming dialog and makes the
// keys in one undo step; a cancelled question makes none.
#include <QApplication>
#include <QPushButton>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <string>
#include <vector>

#include "CNodeGraph.h"
#include "CNodeInkPaint.h"
#include "DopingCellData.h"
#include "DopingColumnInspectors.h"
#include "DopingKeyCell.h"
#include "DopingSubColumn.h"
#include "InspectorWindow.h"
#include "NamingWindow_WIN32.h"
#include "ProgramSession.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "SubColumnView.h"
#include "XSheetSelection.h"
#include "XSheetView.h"
#include "XSheetWindow_WIN32.h"

namespace {

// Flattens each key to "frame:name", so comparing two results checks positions and drawing names
// together: a key at frame 12 showing drawing 7 becomes "12:7". A key without cell data keeps its
// frame and gets an empty name.
std::vector<std::string> key_naming_keys(DopingSubColumn& track) {
    std::vector<std::string> out;
    for (KeyCell* k : track.list_key_cells()) {
        DopingCellData* d = static_cast<DopingKeyCell*>(k)->doping_data();
        out.push_back(std::to_string(k->frame()) + ":" + (d != nullptr ? d->drawing_name().c_str() : ""));
    }
    return out;
}

}  // namespace

class KeyNamingProgram : public ProgramSession {
protected:
    void SetUp() override {
        ProgramSession::SetUp();
        w = open_sample_sheet();
        ASSERT_NE(w, nullptr);
        // The null test on track ends the walk at the first painted node whose sub-column 1 is a
        // drawing track. A failed cast leaves track null, so the search moves on to the next node.
        for (QORLinkOb* l = app->current_scene()->graph()->nodes().head(); l != nullptr && track == nullptr; l = l->next())
            if (auto* ball = dynamic_cast<CNodeInkPaint*>(static_cast<CNode*>(l->object())))
                track = dynamic_cast<DopingSubColumn*>(ball->get_sub_column(1));
        ASSERT_NE(track, nullptr) << "the sample has a painted level";
        ASSERT_NE(SubColumnView::view_of(track), nullptr);
        // Properties has to be open before the column is selected and the windows updated, as
        // naming_button() looks only among the pages the window holds at that moment.
        ASSERT_TRUE(show_properties());
        // The level's column alone selected, as a click on its header selects it.
        select_sheet_columns({track->parent()});
        settle();
        app->update_all_windows();
        settle();
    }
    // The page's "Naming Panel..." button as the Properties window shows it.
    QPushButton* naming_button() {
        InspectorWindow& window = inspector_window();
        // The page is recognised by identity with the shared inspector instance, not by its tab
        // title. Null comes back when that page is not shown or has no such button, so callers
        // assert on the result first.
        for (int i = 0; i < window.page_count(); ++i)
            if (window.page_at(i) == &DopingColumnInspector::instance())
                return window.page_at(i)->page_widget()->findChild<QPushButton*>(
                    QString::number(MFCDopingColumnInspector::kNamingPanel));
        return nullptr;
    }

    XSheetWindow_WIN32* w = nullptr;
    DopingSubColumn* track = nullptr;
};

TEST_F(KeyNamingProgram, NamingPanelMakesTheNamedKeysInOneStep) {
    QPushButton* button = naming_button();
    ASSERT_NE(button, nullptr) << "the drawing column's page is in the Properties window";
#ifdef KALDRA_TEST_OUTPUT
    inspector_window().frame()->grab().save(QString(KALDRA_TEST_OUTPUT "/key_naming_column_page.png"));
#endif
    const std::vector<std::string> before = key_naming_keys(*track);
    // OK to the question; then whatever further questions come, their first choice.
    alerts.script = {1, 1, 1};
    std::vector<std::string> named;
    // Queued before the click because the click does not return while the modal dialog runs; the
    // handler then fires from the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* setup = dynamic_cast<SetupNamesDialog*>(QApplication::activeModalWidget());
        if (setup == nullptr) return;
        if (auto* count = dynamic_cast<QLineEdit*>(setup->control(SetupNamesDialog::kCount))) count->setText("2");
        // Called by hand because setText() does not emit the textEdited or editingFinished signals
        // that typing would.
        setup->count_changed();
        // The names around the run are shown in parentheses.
        for (const QORString& e : setup->shown_entries())
            if (e.c_str()[0] != '(') named.push_back(e.c_str());
        // Accepting ends the modal loop, so the shown names have to be collected before this.
        setup->accept();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    ASSERT_FALSE(alerts.texts.empty());
    EXPECT_EQ(alerts.texts[0], QORMessage("kalinkpaint/SetupNamingBody").text.c_str());
    // With no names collected, the size check would pass on an unchanged track and the loop below
    // would test nothing.
    ASSERT_FALSE(named.empty()) << "the naming dialog ran";
    const std::vector<std::string> after = key_naming_keys(*track);
    EXPECT_EQ(after.size(), before.size() + named.size()) << testing::PrintToString(alerts.texts);
    // Each name of the dialog is the drawing name of one new key.
    for (const std::string& n : named)
        EXPECT_EQ(std::count_if(after.begin(), after.end(),
                                [&](const std::string& k) { return k.substr(k.find(':') + 1) == n; }) -
                      std::count_if(before.begin(), before.end(),
                                    [&](const std::string& k) { return k.substr(k.find(':') + 1) == n; }),
                  1)
            << n;
    EXPECT_TRUE(undo_names("kalinkpaint/UndoNaming"));
    choose(kUndo);
    settle();
    EXPECT_EQ(key_naming_keys(*track), before) << "one step";
}

TEST_F(KeyNamingProgram, CancelledQuestionMakesNoKeys) {
    QPushButton* button = naming_button();
    ASSERT_NE(button, nullptr);
    const std::vector<std::string> before = key_naming_keys(*track);
    alerts.script = {0};  // Cancel
    bool dialog = false;
    // Should the dialog open despite the cancel, accepting it lets the click return, and the flag
    // makes the test fail instead of hang.
    QTimer::singleShot(0, [&] {
        if (auto* setup = dynamic_cast<SetupNamesDialog*>(QApplication::activeModalWidget())) {
            dialog = true;
            setup->accept();
        }
    });
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    EXPECT_FALSE(dialog);
    EXPECT_EQ(key_naming_keys(*track), before);
    EXPECT_FALSE(undo_names("kalinkpaint/UndoNaming"));
}

// The Properties window's pages for the exposure sheet's selection in the
// program: keys clicked in the sheet window show the "Timing" page, whose
// controls change the keys as one undo step each; a node column (its node
// selected) shows the "Node" page, whose Enabled and Disabled are undo steps too.
#include <QAbstractButton>
#include <QComboBox>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTest>
#include <string>
#include <vector>

#include "BaseCell.h"
#include "ChangeManager.h"
#include "CNode.h"
#include "CNodeGraph.h"
#include "CanvasHostWidget.h"
#include "Column.h"
#include "ColumnView.h"
#include "Fairing.h"
#include "InspectorManager.h"
#include "InspectorWindow.h"
#include "KeyCell.h"
#include "KeyCellTimingInspector_WIN32.h"
#include "MFCKeyCellTimingInspector.h"
#include "MFCNodeColumnInspector.h"
#include "NodeColumnUI.h"
#include "ProgramSession.h"
#include "PropertySheetWidget.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "SceneController.h"
#include "SceneWindowSet.h"
#include "SubColumn.h"
#include "XSheetSelection.h"
#include "XSheet.h"
#include "XSheetCanvas.h"
#include "XSheetView.h"
#include "XSheetWindow_WIN32.h"

namespace {

InspectorWindow& inspector_frame() { return inspector_window(); }

// The tab titles the Properties window shows, in order.
std::string page_tabs() {
    auto* sheet = static_cast<QTabWidget*>(inspector_frame().sheet());
    std::string out;
    for (int i = 0; i < inspector_frame().page_count(); ++i)
        out += (out.empty() ? "" : ",") +
               sheet->tabText(sheet->indexOf(inspector_frame().page_at(i)->page_widget())).toStdString();
    return out;
}

// The shown page's control of the id (its object name).
template <class W>
W* page_control(InspectorPage* page, int id) {
    return page != nullptr ? page->page_widget()->findChild<W*>(QString::number(id)) : nullptr;
}

}  // namespace

class InspectorPagesInProgram : public ProgramSession {
protected:
    void SetUp() override {
        ProgramSession::SetUp();
        ASSERT_TRUE(open(sample_copy()));
        settle();
        ASSERT_NE(sheet_window(), nullptr);
        canvas = sheet_window()->frame()->canvas_view();
        SceneController::app_change_manager().clear();
    }
    // Clicks the two first keys of a keyed sub-column (the second with Shift)
    // and opens Properties; the page shown first.
    InspectorPage* select_two_keys() {
        SubColumnView* view = sheet_keyed_view(2, true);
        if (view == nullptr) return nullptr;
        a = static_cast<KeyCell*>(view->subcolumn()->keys().head());
        b = a->next_key();
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, sheet_cell_point(view, a->frame()));
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::ShiftModifier, sheet_cell_point(view, b->frame()));
        settle();
        choose(kOpenProperties);
        settle();
        return inspector_frame().page_count() > 0 ? inspector_frame().page_at(0) : nullptr;
    }

    CanvasHostWidget* canvas = nullptr;
    KeyCell* a = nullptr;
    KeyCell* b = nullptr;
};

TEST_F(InspectorPagesInProgram, SelectedKeysShowTheTimingPageWhoseControlsAreUndoSteps) {
    InspectorPage* page = select_two_keys();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page_tabs().substr(0, 6), "Timing") << page_tabs();
    EXPECT_EQ(page, shared_timing_inspector(true).inspector_page());
    ASSERT_TRUE(inspector_frame().frame()->isVisible());

    // Hold, then Undo: both keys back as they were.
    const int mode_a = a->mode(), mode_b = b->mode();
    auto* hold = page_control<QAbstractButton>(page, 3131);
    auto* between = page_control<QAbstractButton>(page, 3132);
    ASSERT_TRUE(hold && between);
    EXPECT_TRUE(between->isEnabled());
    between->click();
    settle();
    EXPECT_EQ(a->mode(), kKeyInterpolate);
    EXPECT_EQ(b->mode(), kKeyInterpolate);
    EXPECT_TRUE(between->isChecked());
    if (mode_a != kKeyInterpolate || mode_b != kKeyInterpolate) {
        EXPECT_TRUE(ProgramSession::undo_names("xsheet/UndoInterpChange"));
        choose(kEditUndo);
        settle();
        EXPECT_EQ(a->mode(), mode_a) << "one step for both keys";
        EXPECT_EQ(b->mode(), mode_b);
        between->click();
        settle();
    }
    hold->click();
    settle();
    EXPECT_EQ(a->mode(), kKeyHold);
    EXPECT_TRUE(ProgramSession::undo_names("xsheet/UndoInterpChange"));
    choose(kEditUndo);
    settle();
    EXPECT_EQ(a->mode(), kKeyInterpolate);

    // Twos, then a preset from the library, each one step.
    page_control<QAbstractButton>(page, 3134)->click();
    settle();
    EXPECT_EQ(a->fairing()->step(), 2);
    EXPECT_TRUE(ProgramSession::undo_names("xsheet/UndoChangeSampleRate"));
    auto* presets = page_control<QComboBox>(page, 3153);
    ASSERT_NE(presets, nullptr);
    ASSERT_TRUE(presets->isEnabled());
    Fairing slowout(4);
    slowout.set_preset(Fairing::kSlowOut);
    presets->setCurrentIndex(presets->findText("Slowout"));
    settle();
    EXPECT_DOUBLE_EQ(a->fairing()->inq_y(0.5), slowout.inq_y(0.5));
    EXPECT_TRUE(ProgramSession::undo_names("xsheet/UndoChangeTiming"));
    EXPECT_EQ(presets->currentText(), "Timing Library");
    choose(kEditUndo);
    settle();
    EXPECT_NE(a->fairing()->inq_y(0.5), slowout.inq_y(0.5));

    inspector_frame().frame()->resize(520, 440);
    settle();
    const QString out = QString::fromUtf8(KALDRA_TEST_OUTPUT) + "/timing_page.png";
    inspector_frame().frame()->grab().save(out);
}

TEST_F(InspectorPagesInProgram, ANodeColumnShowsTheNodePageWhoseButtonsAreUndoSteps) {
    // A column whose node type has no page of its own (raster image columns have theirs).
    CNode* node = nullptr;
    const QORLinkedList& columns = app->scene_window_set()->scene()->xsheet()->tracks();
    for (QORLinkOb* l = columns.head(); l != nullptr && node == nullptr; l = l->next()) {
        CNode* n = static_cast<SubColumn*>(l->object())->column_node();
        if (n != nullptr && make_node_column_ui(n->class_name()) == make_node_column_ui("XSNode")) node = n;
    }
    ASSERT_NE(node, nullptr);
    // The column's node selected in the scene graph stands for the column.
    node->set_selected(true);
    node->graph()->selection_changed();
    settle();
    choose(kOpenProperties);
    settle();
    EXPECT_NE(page_tabs().find("Node"), std::string::npos) << page_tabs();
    InspectorPage* page = nullptr;
    for (int i = 0; i < inspector_frame().page_count(); ++i)
        if (page_control<QAbstractButton>(inspector_frame().page_at(i), 3149) != nullptr) page = inspector_frame().page_at(i);
    ASSERT_NE(page, nullptr) << page_tabs();
    inspector_frame().set_active_page(page);
    settle();
    auto* enabled = page_control<QAbstractButton>(page, 3147);
    auto* disabled = page_control<QAbstractButton>(page, 3149);
    ASSERT_FALSE(node->disabled());
    EXPECT_TRUE(enabled->isChecked());
    disabled->click();
    settle();
    EXPECT_TRUE(node->disabled());
    EXPECT_TRUE(disabled->isChecked());
    EXPECT_TRUE(ProgramSession::undo_names("scenegraph/UndoDisableNodes"));
    choose(kEditUndo);
    settle();
    EXPECT_FALSE(node->disabled()) << "Undo enables the node again";
    EXPECT_TRUE(enabled->isChecked());
}

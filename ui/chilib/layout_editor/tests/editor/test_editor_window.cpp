// The editor's own window offscreen: opened by the first builder once
// "LayoutEditting" is on, its work area showing a small panel that is open in
// a panel window, which follows a label typed on the work area.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QWidget>

#include "AlertHandler.h"
#include "CanvasRedrawQueue.h"
#include "GraphicCanvas.h"
#include "GraphicKeyEvent.h"
#include "LayoutBuilder.h"
#include "LayoutEditor.h"
#include "LayoutEditorIds.h"
#include "LayoutEditorWindow.h"
#include "LayoutGlyphs.h"
#include "LayoutRegistry.h"
#include "PanelCanvasWindow.h"
#include "PanelFormWindow.h"
#include "QtPanelPeer.h"
#include "QtTestEnv.h"
#include "RecordingAlerts.h"
#include "Settings.h"

using namespace layout_window_ids;

namespace {

void describe_small_panel() {
    LayoutBuilder l("Small Panel");
    l.add_frame(1000, "LIST_FRAME", "Items");
    l.add_list(1001, "LIST", true);
    l.add_button(1002, "ADD_BUTTON", "Add");
    l.add_tickbox(1003, "KEEP_TICK", "Keep");
    l.add_resizing(1000, 5, 5, 200, 150, -1, HCT_LEFT, VCT_TOP);
    l.add_resizing(1001, 12, 22, 186, 100, 1000, HCT_FILL, VCT_FILL);
    l.add_resizing(1002, 215, 10, 70, 24, -1, HCT_RIGHT, VCT_TOP);
    l.add_resizing(1003, 215, 40, 70, 23, -1, HCT_RIGHT, VCT_TOP);
    l.define_initial_size(300, 165);
    l.release_layout();
}

TEST(LayoutEditorWindow, OpensOnceAndEditsAnOpenPanel) {
    test_app();
    RecordingAlerts alerts;
    ScopedAlertHandler answering(&alerts);
    ScopedDefault editing("*.LayoutEditting", "1");
    LayoutBuilder::reset_editor_opened();
    describe_small_panel();
    LayoutEditor* editor = layout_editor();
    ASSERT_NE(editor, nullptr);
    PanelCanvasWindow* window = layout_editor_window();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(editor->work_area(), nullptr);
    ASSERT_NE(layout_registry().find("Work Area"), nullptr);
    // Later builders leave it alone.
    describe_work_area();
    EXPECT_EQ(layout_editor(), editor);

    PanelFormWindow* panel = make_panel_window();
    PanelClient client;
    ASSERT_TRUE(panel->attach_panel("Small", "Small Panel", &client));
    panel->fit();
    panel->frame()->show();
    pump_events_for(20);  // the editor's window takes its size

    auto* own = static_cast<QtPanelPeer*>(editor->peer());
    auto* layouts = qobject_cast<QListWidget*>(own->control(kLayoutList));
    ASSERT_NE(layouts, nullptr);
    // Opened while "Small Panel" was being built: the refresh button lists it.
    EXPECT_LT(layouts->count(), layout_registry().count());
    editor->on_button(kRefreshButton);
    EXPECT_EQ(layouts->count(), layout_registry().count());
    const int row = layout_registry().index_of("Small Panel");
    layouts->setCurrentRow(row);  // as the user picks it
    editor->on_list_select(kLayoutList, row);
    ASSERT_EQ(editor->current_layout(), layout_registry().find("Small Panel"));

    // Label mode; the button selected from the tab list; typed on the work area.
    editor->on_radio(kModeLayout, LayoutEditor::kLabelMode);
    editor->on_list_select(kTabList, 2);
    for (int c : {'G', 'o'}) {
        GraphicKeyEvent e;
        e.kind = GraphicKeyEvent::kKeyDown;
        e.key_code = c;
        e.character = c;
        editor->work_area()->key_pressed(e);
    }
    auto* button = qobject_cast<QAbstractButton*>(static_cast<QtPanelPeer*>(client.peer())->control(1002));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Go");
    // A nudge moves the open panel's control in place, without rebuilding it.
    const QRect was = button->geometry();
    GraphicKeyEvent right;
    right.kind = GraphicKeyEvent::kKeyDown;
    right.key_code = 21;
    editor->work_area()->key_pressed(right);
    EXPECT_EQ(static_cast<QtPanelPeer*>(client.peer())->control(1002), button);
    EXPECT_EQ(button->geometry(), was.translated(1, 0));

    // The application's idle work would flush the canvases' repaints.
    editor->work_area()->damage();
    CanvasRedrawQueue::instance().flush();
    pump_events_for(50);
    const QImage shot = window->frame()->grab().toImage();
    QDir().mkpath(KALDRA_TEST_OUTPUT);
    EXPECT_TRUE(shot.save(QStringLiteral(KALDRA_TEST_OUTPUT "/layout_editor.png")));
    EXPECT_TRUE(panel->frame()->grab().toImage().save(QStringLiteral(KALDRA_TEST_OUTPUT "/layout_editor_panel.png")));
    EXPECT_TRUE(alerts.texts.empty());
    panel->detach_panel(&client, false);
    delete panel;
}

}  // namespace

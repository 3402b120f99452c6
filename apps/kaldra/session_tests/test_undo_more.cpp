// The program in the test process: Enable and Disable Selected and Load
// Sound are named undo steps of the Edit menu, and a scene closed while one of
// its edits was still uncommitted leaves the other scenes' steps undoable.
#include <QImage>

#include <string>
#include <vector>

#include "CNode.h"
#include "CNodeGraph.h"
#include "CanvasHostWidget.h"
#include "Change.h"
#include "ChangeManager.h"
#include "Column.h"
#include "InspectorManager.h"
#include "NodeGlyph.h"
#include "NodeGraphCanvas.h"
#include "ProgramSession.h"
#include "QORFileDialog.h"
#include "QORFrameWin.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "QtMenuModel.h"
#include "SceneGraphWindow.h"
#include "SceneSetGraphWindow.h"
#include "SceneWindowSet.h"
#include "SoundSubColumn.h"
#include "XSheet.h"

namespace {

constexpr int kEnableSelected = 51059, kDisableSelected = 51060, kLoadSound = 51051,
              kDopeFromSoundtrack = 51099,
              kCloseScene = 57602;


// An edit with nothing to put back.
struct NoEdit : Change {
    void apply() override {}
    void revert() override {}
};

class UndoMore : public ProgramSession {
protected:
    static std::string text_of(const char* key, const char* p0 = nullptr) {
        return (p0 ? QORMessage(key, QORString(p0)) : QORMessage(key)).text.c_str();
    }
    static std::string undo_text(const char* key) { return "+" + text_of("base/NTMenuUndo", text_of(key).c_str()); }
    static std::string redo_text(const char* key) { return "+" + text_of("base/NTMenuRedo", text_of(key).c_str()); }

    void TearDown() override {
        ProgramSession::TearDown();
        SceneController::app_change_manager().clear();
    }
    SceneGraphWindow& graph_window() const {
        auto* view = dynamic_cast<SceneSetGraphWindow*>(app->scene_window_set()->graph_view());
        EXPECT_NE(view, nullptr);
        return view->window();
    }
    // The text and enabled state of a menu item, as the menu shows it after an update.
    std::string item(int id) {
        QtMenuModel& m = app->main_frame()->menu_model();
        app->on_update_menu(m);
        for (int menu = 0; menu < m.menu_count(); ++menu)
            for (int pos = 0; pos < m.item_count(menu); ++pos)
                if (m.item_id(menu, pos) == id) return (m.is_enabled(id) ? "+" : "-") + m.item_text(menu, pos);
        return "(none)";
    }

};

}  // namespace

// Enable and Disable Selected are one named step each: Undo gives the node
// its flag back and the window draws it as before; Redo flips it again.
TEST_F(UndoMore, EnableAndDisableSelectedAreNamedSteps) {
    const struct {
        int command;
        bool disabled_before;
        const char* step;
    } cases[] = {
        {kDisableSelected, false, "scenegraph/UndoDisableNodes"},
        {kEnableSelected, true, "scenegraph/UndoEnableNodes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        ASSERT_TRUE(open(sample_copy()));
        CNode* node = select_first_node();
        ASSERT_NE(node, nullptr);
        // The frame's bar and scroll bars leave the canvas too small for the whole graph.
        graph_window().canvas_view().scroll_to_show(*static_cast<NodeGlyph*>(node->graph_glyph()));
        node->set_disabled(c.disabled_before);
        graph_window().refresh_view();
        const QImage picture = graph_window().widget()->front().copy();

        choose(c.command);
        EXPECT_EQ(node->disabled(), !c.disabled_before);
        EXPECT_EQ(item(kUndo), undo_text(c.step));
        graph_window().refresh_view();
        EXPECT_NE(graph_window().widget()->front(), picture);

        choose(kUndo);
        EXPECT_EQ(node->disabled(), c.disabled_before);
        EXPECT_EQ(item(kRedo), redo_text(c.step));
        EXPECT_EQ(graph_window().widget()->front(), picture) << "the window draws the node as it was";

        choose(kRedo);
        EXPECT_EQ(node->disabled(), !c.disabled_before);
        EXPECT_EQ(item(kUndo), undo_text(c.step));

        alerts.script = {1};  // discard the changes
        choose(kCloseScene);
        ASSERT_TRUE(app->window_sets().empty());
    }
}

// Load Sound is one named step: Undo takes the sound column out of the sheet,
// Redo puts the same column back.
TEST_F(UndoMore, LoadSoundIsANamedStep) {
    ASSERT_TRUE(open(sample_copy()));
    QORScene* scene = app->current_scene();
    const int before = sound_columns(scene);
    dialogs.path = QString::fromStdString(home.write("voice.wav", wav_bytes(8000)));

    choose(kLoadSound);
    ASSERT_EQ(sound_columns(scene), before + 1);
    auto* track = static_cast<SoundSubColumn*>(scene->xsheet()->tracks_of_type(5).back());
    SubColumn* column = track->parent();
    EXPECT_EQ(item(kUndo), undo_text("xsheet/UndoAddColumn"));

    InspectorManager& inspector = *app->scene_window_set()->inspector_manager();
    ASSERT_EQ(inspector.column_selection(), std::vector<SubColumn*>{column});

    choose(kUndo);
    EXPECT_EQ(sound_columns(scene), before);
    EXPECT_EQ(column->parent(), nullptr) << "the column is out of the sheet";
    EXPECT_TRUE(inspector.column_selection().empty()) << "nor selected: the history may delete it";
    EXPECT_EQ(item(kRedo), redo_text("xsheet/UndoAddColumn"));

    choose(kRedo);
    ASSERT_EQ(sound_columns(scene), before + 1);
    EXPECT_EQ(scene->xsheet()->tracks_of_type(5).back(), track);
    EXPECT_EQ(column->parent(), scene->xsheet());
    EXPECT_EQ(item(kUndo), undo_text("xsheet/UndoAddColumn"));

    // Undone, then a new step: the history deletes the column, and a command
    // that reads the column selection finds none.
    choose(kUndo);
    ASSERT_NE(select_first_node(), nullptr);
    choose(kDisableSelected);
    ASSERT_EQ(item(kRedo)[0], '-');
    alerts.texts.clear();
    choose(kDopeFromSoundtrack);
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(alerts.texts[0], text_of("xsheet/SelectOneDrawingCol"));
}

// A scene closed with an edit filed but never committed: the step of the
// scene still open stays undoable.
TEST_F(UndoMore, ClosingASceneWithAnUncommittedEditLeavesUndoUsable) {
    ASSERT_TRUE(open(sample_copy("first.scene")));
    ASSERT_NE(select_first_node(), nullptr);
    choose(kDisableSelected);
    ASSERT_EQ(item(kUndo), undo_text("scenegraph/UndoDisableNodes"));

    ASSERT_TRUE(open(sample_copy("second.scene")));
    app->current_scene()->graph()->add_change(new NoEdit);
    EXPECT_EQ(item(kUndo)[0], '-') << "no undo while a step is open";
    choose(kCloseScene);
    ASSERT_EQ(app->window_sets().size(), 1u);

    EXPECT_FALSE(SceneController::app_change_manager().is_recording());
    EXPECT_EQ(item(kUndo), undo_text("scenegraph/UndoDisableNodes"));
    choose(kUndo);
    EXPECT_EQ(item(kRedo), redo_text("scenegraph/UndoDisableNodes"));
}

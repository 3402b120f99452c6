// The window set's change recorder: whatever files an edit (the exposure
// sheet, the scene graph, a window through the set) gives one named step of
// the application's history and marks the scene changed; a set that goes
// takes its steps and its uncommitted changes with it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Change.h"
#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "CNodeGraph.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "SceneController.h"
#include "SceneWindowSet.h"
#include "XSheet.h"

namespace {

// Sets a value when done, clears it when undone; counts its deletion.
struct Flag : Change {
    // Refers to a local of the test, so apply and revert may run only while that local lives. The
    // destructor does not touch it.
    int& value;
    // May be null, in which case the deletion is not counted.
    int* deleted;
    // The value is set on construction, as the edit is already done when its change is filed.
    Flag(int& v, int* d = nullptr) : value(v), deleted(d) { value = 1; }
    ~Flag() override {
        if (deleted) ++*deleted;
    }
    void apply() override { value = 1; }
    void revert() override { value = 0; }
};

QORMessage named(const char* text) {
    QORMessage m(nullptr);
    m.text = text;
    return m;
}

// The Undo item's text.
std::string undo_item() {
    // can_undo writes the item's text into the message, which is why it is passed by address.
    QORMessage m("base/NTMenuUndo");
    return SceneController::app_change_manager().can_undo(&m) ? m.text.c_str() : "(none)";
}

// Builds the expected text from the same menu message, so the tests do not depend on its wording.
std::string undo_item(const char* name) { return QORMessage("base/NTMenuUndo", QORString(name)).text.c_str(); }

// The history belongs to the application, not to a test; steps left behind would upset the next
// test's count.
struct WindowSetChanges : ::testing::Test {
    void TearDown() override { SceneController::app_change_manager().clear(); }
};

}  // namespace

// Files the same change by three routes and expects the same result from each, through undo and
// redo.
TEST_F(WindowSetChanges, EveryFilerGivesOneNamedStepThatMarksTheScene) {
    ChangeManager& history = SceneController::app_change_manager();
    const struct {
        const char* filer;
        std::function<void(QORScene&, SceneWindowSet&, Change*)> file;
    } filers[] = {
        {"exposure sheet", [](QORScene& s, SceneWindowSet&, Change* c) {
             s.xsheet()->add_change(c);
             s.xsheet()->commit_changes(named("Set Sound Offset"));
         }},
        {"scene graph", [](QORScene& s, SceneWindowSet&, Change* c) {
             s.graph()->add_change(c);
             // The graph takes the bare text where the sheet and the set take the whole message.
             s.graph()->commit_changes(named("Set Sound Offset").text);
         }},
        {"window set", [](QORScene&, SceneWindowSet& w, Change* c) {
             w.record_change(c);
             w.commit_changes(named("Set Sound Offset"));
         }},
    };
    for (const auto& f : filers) {
        SCOPED_TRACE(f.filer);
        QORScene scene;
        SceneWindowSet set(&scene, nullptr);
        ASSERT_EQ(set.change_manager(), &history);
        // Cleared once the set is built, so only the edit can raise these flags again.
        scene.clear_modified();
        set.xsheet_window().edited = false;
        int value = 0;
        f.file(scene, set, new Flag(value));
        EXPECT_EQ(undo_item(), undo_item("Set Sound Offset"));
        EXPECT_TRUE(scene.is_modified());
        EXPECT_TRUE(set.xsheet_window().edited);
        // Cleared a second time, so that the undo itself has to mark the scene.
        scene.clear_modified();
        history.undo();
        EXPECT_EQ(value, 0);
        EXPECT_TRUE(scene.is_modified()) << "an undone edit is a change too";
        history.redo();
        EXPECT_EQ(value, 1);
    }
}

TEST_F(WindowSetChanges, ASetThatGoesTakesItsStepsAndDropsWhatWasNotCommitted) {
    ChangeManager& history = SceneController::app_change_manager();
    QORScene scene;
    int kept = 0, pending = 0, deleted = 0;
    ASSERT_EQ(history.count(), 0);
    {
        SceneWindowSet set(&scene, nullptr);
        ASSERT_EQ(scene.xsheet()->recorder(), set.change_recorder());
        ASSERT_EQ(scene.graph()->change_recorder(), set.change_recorder());
        set.record_change(new Flag(kept, &deleted));
        set.commit_changes(named("Add Column"));
        // Never committed, so it is still pending when the set goes.
        set.record_change(new Flag(pending, &deleted));
    }
    // One deletion comes from the committed step, the other from the pending change.
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(pending, 1) << "dropped, not reverted";
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(scene.xsheet()->recorder(), nullptr);
    EXPECT_EQ(scene.graph()->change_recorder(), nullptr);
    EXPECT_EQ(history.count(), 0) << "the set's step left the history";

    // Detached, the set files nothing; attached again, it has a new recorder.
    SceneWindowSet set(&scene, nullptr);
    history.clear();
    set.detach_scene();
    EXPECT_EQ(set.change_recorder(), nullptr);
    EXPECT_EQ(scene.graph()->change_recorder(), nullptr);
    // With no recorder the change is deleted at once, taking the count from 2 to 3.
    set.record_change(new Flag(kept, &deleted));
    EXPECT_EQ(deleted, 3);
    set.attach_scene(&scene, nullptr);
    ASSERT_NE(set.change_recorder(), nullptr);
    // Filed through the graph, to show that attaching connected it to the new recorder.
    scene.graph()->add_change(new Flag(kept));
    scene.graph()->commit_changes(named("Move Nodes").text);
    EXPECT_EQ(undo_item(), undo_item("Move Nodes"));
}

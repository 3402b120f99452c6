// Edits of many keys from the Timing menu in the program: repeating a track's
// keys to the end of the scene and retiming them on 2's, each one step of the
// Edit menu's undo whose undo and redo tell the track's watchers of every
// frame they changed.
#include <algorithm>
#include <iterator>
#include <vector>

#include "BaseCell.h"
#include "ChangeManager.h"
#include "KeyCell.h"
#include "ProgramSession.h"
#include "SceneController.h"
#include "SubColumn.h"
#include "SubColumnView.h"
#include "SubColumnWatcher.h"
#include "XSheet.h"
#include "XSheetWindow_WIN32.h"

namespace {

constexpr int kKeyBatchesRepeatToEnd = 51096, kKeyBatchesRetimeOnTwos = 51079;

std::vector<int> key_batches_frames(SubColumn* s) {
    std::vector<int> out;
    for (BaseCell* c = s->keys().head(); c != nullptr; c = c->next()) out.push_back(c->frame());
    return out;
}

}  // namespace

class KeyBatchesInProgram : public ProgramSession {};

TEST_F(KeyBatchesInProgram, RepeatToTheEndAndRetimingUndoAndRedoTellEveryChangedFrame) {
    struct Case {
        const char* name;
        int command;
        const char* undo_name;
    };
    const Case cases[] = {
        // Each on what the one before left: the retimed keys leave room to repeat.
        {"retime on 2's", kKeyBatchesRetimeOnTwos, "xsheet/UndoColumnTiming"},
        {"repeat to the end", kKeyBatchesRepeatToEnd, "xsheet/UndoRepeat"},
    };
    XSheetWindow_WIN32* w = open_sample_sheet();
    ASSERT_NE(w, nullptr);
    SubColumnView* view = sheet_keyed_view(2);
    ASSERT_NE(view, nullptr);
    SubColumn* s = view->subcolumn();
    // The track selected alone: the commands take all its keys.
    view->set_selected(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneController::app_change_manager().clear();
        const std::vector<int> before = key_batches_frames(s);
        SubColumnWatcher watcher(s, next_column_watcher_id(), nullptr);
        s->add_watcher(&watcher);
        alerts.script = {1};  // "base/Continue" should the keys need a longer scene
        choose(c.command);
        const std::vector<int> after = key_batches_frames(s);
        ASSERT_NE(after, before) << "the keys moved or were copied";
        EXPECT_TRUE(undo_names(c.undo_name));
        // The frames that start a key on one side of the edit only changed.
        std::vector<int> changed;
        std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(),
                                      std::back_inserter(changed));
        for (int command : {kEditUndo, kEditRedo}) {
            watcher.changed_frames().clear();
            choose(command);
            EXPECT_EQ(key_batches_frames(s), command == kEditUndo ? before : after);
            EXPECT_FALSE(s->in_batch());
            for (int f : changed) {
                if (f > s->xsheet()->frame_count()) continue;
                EXPECT_TRUE(watcher.changed_frames().contains(f)) << (command == kEditUndo ? "undo" : "redo") << ": " << f;
            }
        }
        s->remove_watcher(&watcher);
    }
}

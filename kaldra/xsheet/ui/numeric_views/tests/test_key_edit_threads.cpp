// Key edits from the user-interface thread under the evaluation lock while
// the render worker reads the edited track as a node's evaluation does, one
// step at a time under the same lock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "EvaluationLock.h"
#include "NumericKeyEdit.h"
#include "NumericSheet.h"

TEST(NumericKeyEditThreads, EditsAndCommitsWhileAWorkerEvaluatesTheTrack) {
    auto* track = new NumericSubColumn(1);
    NumericSheet n(track, 40);
    NumericSheet::key_at(*track, 1, 0.0);
    n.t.refresh();
    std::atomic<bool> stop{false};
    std::atomic<long> steps{0};
    double seen = 0.0;
    std::thread worker([&] {
        while (!stop.load()) {
            // One generate step: the parameter at every frame.
            EvaluationLockHold hold;
            for (int f = 1; f <= 40; ++f) seen += track->value_at(f).value(0);
            steps.fetch_add(1);
        }
    });
    // Drags of ten steps, nine uncommitted and one committed, over 20 frames.
    for (int i = 0; i < 1000; ++i) {
        const int frame = 1 + (i / 10) % 20;
        const bool last = i % 10 == 9;
        ASSERT_TRUE(set_numeric_key_undoable(track, frame, 0.0, i + 1.0, last, last ? "xsheet/UndoNumberEdit" : ""));
    }
    while (steps.load() == 0) std::this_thread::yield();
    stop.store(true);
    worker.join();
    EXPECT_GT(steps.load(), 0);
    EvaluationLockHold hold;
    EXPECT_DOUBLE_EQ(NumericSheet::value(*track, 20), 1000.0);
    EXPECT_TRUE(n.undo_step_is("xsheet/UndoNumberEdit"));
    n.manager.undo();
    EXPECT_DOUBLE_EQ(NumericSheet::value(*track, 20), 0.0) << "back to the old value the last drag gave";
}

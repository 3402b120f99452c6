// Key edits that editors outside the sheet window make through the seam: a
// value at a frame becomes a key and one undo step, a drag files one step,
// an empty message leaves the commit to the caller, and move columns take a
// position in the tracks of their mode.
#include <gtest/gtest.h>

#include <cmath>

#include "MoveColumn.h"
#include "MoveColumnView.h"
#include "NumericKeyEdit.h"
#include "NumericSheet.h"
#include "NumericSubColumn.h"

// value() gives NaN when no key starts at frame 5, so the single undo has to remove the key itself
// and not merely reset its number. Redo must then make the key again with 3.5 in it.
TEST(KeyEdits, ValueAtFrameWithoutKeyMakesTheKeyAndOneUndoTakesBothBack) {
    auto* track = new NumericSubColumn(1);
    NumericSheet n(track);
    NumericSheet::key_at(*track, 1, 2.0);
    n.t.refresh();
    ASSERT_TRUE(set_numeric_key_undoable(track, 5, 0.0, 3.5, true, "multiplane/UndoRotate"));
    EXPECT_DOUBLE_EQ(NumericSheet::value(*track, 5), 3.5);
    EXPECT_TRUE(n.undo_step_is("multiplane/UndoRotate"));
    n.manager.undo();
    EXPECT_TRUE(std::isnan(NumericSheet::value(*track, 5))) << "the key made for the value goes too";
    EXPECT_FALSE(n.manager.can_undo());
    n.manager.redo();
    EXPECT_DOUBLE_EQ(NumericSheet::value(*track, 5), 3.5);
}

TEST(KeyEdits, DragOfUncommittedStepsAndOneCommittedCallIsOneUndoStep) {
    auto* track = new NumericSubColumn(1);
    NumericSheet n(track);
    NumericSheet::key_at(*track, 3, 1.0);
    n.t.refresh();
    // Step i goes from i to 1 + i, so the ten uncommitted calls carry the key from 1.0 to 11.0 and
    // leave the history empty.
    for (int i = 1; i <= 10; ++i) {
        ASSERT_TRUE(set_numeric_key_undoable(track, 3, 1.0 + i - 1, 1.0 + i, false, "multiplane/UndoRotate"));
        EXPECT_DOUBLE_EQ(NumericSheet::value(*track, 3), 1.0 + i) << "the value follows the drag";
        EXPECT_FALSE(n.manager.can_undo());
    }
    // The committing call names 1.0 as the old value, not the 11.0 the drag had reached. That
    // makes the one undo step span the whole drag from 1.0 to 12.0.
    ASSERT_TRUE(set_numeric_key_undoable(track, 3, 1.0, 12.0, true, "multiplane/UndoRotate"));
    EXPECT_EQ(n.steps(), 1);
    n.manager.undo();
    EXPECT_DOUBLE_EQ(NumericSheet::value(*track, 3), 1.0) << "back to the value before the drag";
}

// Both calls pass true for the commit, yet the empty message keeps their changes pending until
// commit_changes() closes them under one name. The pair call writes (3, 4), the second replaces
// component 0 with 5, and so redo must give (5, 4).
TEST(KeyEdits, PairWithEmptyMessageCommitsOnlyWhenTheCallerDoes) {
    auto* track = new NumericTSubColumn;
    NumericSheet n(track);
    ASSERT_TRUE(edit_numeric_key_pair(track, 4, Vector2(0.0, 0.0), Vector2(3.0, 4.0), true, ""));
    EXPECT_DOUBLE_EQ(NumericSheet::value(*track, 4, 0), 3.0);
    EXPECT_DOUBLE_EQ(NumericSheet::value(*track, 4, 1), 4.0);
    EXPECT_FALSE(n.manager.can_undo()) << "nothing committed yet";
    ASSERT_TRUE(set_numeric_key_undoable(track, 4, 3.0, 5.0, true, "")) << "the caller adds to the same step";
    n.t.s.sheet.commit_changes(QORMessage("multiplane/UndoMove"));
    EXPECT_EQ(n.steps(), 1);
    n.manager.undo();
    EXPECT_TRUE(std::isnan(NumericSheet::value(*track, 4)));
    n.manager.redo();
    EXPECT_DOUBLE_EQ(NumericSheet::value(*track, 4, 0), 5.0);
    EXPECT_DOUBLE_EQ(NumericSheet::value(*track, 4, 1), 4.0);
}

TEST(KeyEdits, KeyDataAndDeleteKeyAt) {
    auto* track = new NumericSubColumn(1);
    NumericSheet n(track);
    BaseCell* made = key_data_at(track, 7);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->frame(), 7);
    EXPECT_EQ(key_data_at(track, 7), made) << "an existing key is answered, not made again";
    // The creation is committed apart from the deletion, so the single undo at the end brings the
    // key back without also taking back its making.
    n.t.s.sheet.commit_changes(QORMessage("xsheet/UndoCreateKey"));
    EXPECT_FALSE(delete_key_at(track, 8)) << "no key starts there";
    EXPECT_TRUE(delete_key_at(track, 7));
    EXPECT_TRUE(std::isnan(NumericSheet::value(*track, 7)));
    n.t.s.sheet.commit_changes(QORMessage("xsheet/UndoDeleteKey"));
    n.manager.undo();
    EXPECT_FALSE(std::isnan(NumericSheet::value(*track, 7))) << "undo puts the deleted key back";
}

TEST(KeyEdits, SetMoveWritesThePositionInTheTracksOfEachMode) {
    struct Case {
        int mode;
        // Track id and component, with the values expected before and after.
        struct Expect {
            int id, component;
            double after;
        };
        std::vector<Expect> expect;
    };
    // The direction is expected in degrees: atan2(4, 3) is about 53.13. The distance expected
    // beside it is sqrt(9 + 16) = 5.
    const double direction = std::atan2(4.0, 3.0) * 180.0 / 3.141592653589793;
    const std::vector<Case> cases = {
        {MoveColumn::kCombined, {{MoveColumn::kXYId, 0, 3.0}, {MoveColumn::kXYId, 1, 4.0}}},
        {MoveColumn::kSeparate, {{MoveColumn::kXId, 0, 3.0}, {MoveColumn::kYId, 0, 4.0}}},
        {MoveColumn::kPolar, {{MoveColumn::kDistanceId, 0, 5.0}, {MoveColumn::kDirectionId, 0, direction}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto* column = new MoveColumn;
        NumericSheet n(column);
        // A mode change files a step of its own beneath the move. The single undo further down
        // therefore takes back the position only, and the column stays in the mode under test.
        if (c.mode != column->mode()) {
            ASSERT_TRUE(n.move_view()->apply_mode(c.mode));
        }
        ASSERT_NE(column->find_sub_column(c.expect[0].id), nullptr);
        ASSERT_TRUE(set_move_undoable(column, 6, Vector2(0.0, 0.0), Vector2(3.0, 4.0), true));
        for (const auto& e : c.expect)
            EXPECT_NEAR(NumericSheet::value(*column->find_sub_column(e.id), 6, e.component), e.after, 1e-9);
        EXPECT_TRUE(n.undo_step_is("xsheet/UndoMove"));
        // The position is read back through the column, which has to combine the tracks of its
        // mode: in polar mode 5 at about 53.13 degrees must come out as (3, 4) again.
        EXPECT_NEAR(column->position(6).x, 3.0, 1e-9);
        EXPECT_NEAR(column->position(6).y, 4.0, 1e-9);
        n.manager.undo();
        EXPECT_NEAR(column->position(6).x, 0.0, 1e-9);
        EXPECT_NEAR(column->position(6).y, 0.0, 1e-9);
    }
    auto* path = new MoveColumn;
    NumericSheet n(path);
    ASSERT_TRUE(n.move_view()->apply_mode(MoveColumn::kPath));
    // One undo empties the history, which shows that the mode change is exactly one step. It is
    // then applied again, so the refused move below can be told by the count staying at 1.
    n.manager.undo();
    ASSERT_FALSE(n.manager.can_undo());
    ASSERT_TRUE(n.move_view()->apply_mode(MoveColumn::kPath));
    EXPECT_FALSE(set_move_undoable(path, 6, Vector2(0.0, 0.0), Vector2(3.0, 4.0), true)) << "a path changes nothing";
    // steps() undoes the whole history to count it and then redoes the same number, so the column
    // ends in path mode as before.
    EXPECT_EQ(n.steps(), 1) << "only the mode change";
}

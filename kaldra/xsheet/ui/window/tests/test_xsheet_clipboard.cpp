// Cut, copy, paste and delete of keys and columns through the exposure
// sheet's clipboard, on a sheet of two columns with three tracks each.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "ColumnView.h"
#include "KeyBundle.h"
#include "KeyCell.h"
#include "NumericSubColumn.h"
#include "QORMessage.h"
#include "RecordingAlerts.h"
#include "SubColumnView.h"
#include "XSheetClipboard.h"
#include "XSheetSelection.h"
#include "XSheetViewTestSupport.h"

namespace {

// A track that stands for the frame-number kind.
class FrameTrack : public SubColumn {
public:
    SubColumn* clone() const override { return new FrameTrack(*this); }
    // The type code is the only thing that sets this track apart from a plain one, and the paste
    // table below relies on it to get keys that a paste turns away.
    int type_code() const override { return 7; }
};

// Builds the expected alert from its message key, so the tests compare the same text the clipboard
// shows. The characters are copied into the string before the temporary message is gone.
std::string text_of(const char* key) { return QORMessage(key).text.c_str(); }

// Tracks 1 and 2 plain, 3 numeric, 4 frame numbers, in each of two columns.
struct ClipSheet {
    // Builds each column's tracks in number order, lays the sheet out once and only then attaches
    // the recorder, so the history holds nothing from the setup when a test starts.
    ClipSheet() : s(100, 2) {
        for (int c = 0; c < 2; ++c) {
            SubColumn* tracks[] = {new SubColumn, new SubColumn, new NumericSubColumn(1), new FrameTrack};
            SubColumn* after = nullptr;
            for (SubColumn* t : tracks) {
                t->make_header_cells();
                // Each track goes in after the one before it, and the first after null, so that
                // the numbers 1 to 4 follow the order of the array.
                s.column(c).add_sub_column(t, after);
                after = t;
                s.view(c).add_child_for(t, false);
            }
        }
        s.relayout();
        s.sheet.set_recorder(&recorder);
        scoped = std::make_unique<ScopedAlertHandler>(&alerts);
        // The clipboard is one instance shared by the whole test program, so whatever an earlier
        // test copied has to go before this one begins.
        XSheetClipboard::instance().clear();
    }
    ~ClipSheet() {
        XSheetClipboard::instance().clear();
        // Members are destroyed in reverse order, so the recorder goes before the sheet; detaching
        // it here keeps the sheet from holding a pointer to a dead recorder.
        s.sheet.set_recorder(nullptr);
    }
    // The column must have a track of this number, 1 to 4, since the result is dereferenced
    // unchecked.
    SubColumn& track(int column, int number) { return *s.column(column).find_sub_column(number); }
    SubColumnView& view(int column, int number) { return *SubColumnView::view_of(&track(column, number)); }
    // Keys put in outside the history.
    void keys(int column, int number, std::vector<int> frames) {
        // With no recorder attached the keys leave no undo step, so a later can_undo or a single
        // undo speaks only of the clipboard command under test.
        s.sheet.set_recorder(nullptr);
        for (int f : frames) view(column, number).ensure_key(f);
        s.sheet.set_recorder(&recorder);
    }
    void select(int column, int number, std::vector<int> frames) {
        // The keys must be there already. Each call has to add to the selection, since tests
        // select several frames, and several tracks, one after another.
        for (int f : frames) s.root->select_key(track(column, number).find_key(f), true);
    }
    // The views of keys (header cells have views too).
    std::size_t key_views(int column, int number) {
        std::size_t n = 0;
        for (const auto& [cell, v] : view(column, number).cell_views()) n += cell->is_key() && v != nullptr ? 1 : 0;
        return n;
    }
    std::vector<int> frames(int column, int number) {
        std::vector<int> out;
        // Follows the key list in its own order without sorting, so comparing the result also
        // checks that pasted keys were linked in at the right place.
        for (BaseCell* c = track(column, number).keys().head(); c != nullptr; c = c->next()) out.push_back(c->frame());
        return out;
    }
    void current(int column, int number, int frame) { s.root->set_current(frame, &view(column, number), false); }
    XSheetClipboard& board() { return XSheetClipboard::instance(); }

    TestSheet s;
    // Declared before the recorder, which is built on it and must not outlive it.
    ChangeManager manager{10};
    ChangeRecorder recorder{manager};
    RecordingAlerts alerts;
    std::unique_ptr<ScopedAlertHandler> scoped;
};

using Frames = std::vector<int>;

}  // namespace

// Where copied keys land, and what refuses them.
TEST(XSheetClipboard, PastedKeysGoToTheCurrentOrSameNumberedTracks) {
    struct Source {
        int column, number;
        Frames frames;
    };
    struct Landing {
        int column, number;
        Frames frames;
    };
    struct Case {
        const char* what;
        std::vector<Source> copied;
        // A column of -1 means that no track is made current; the track number is then unused.
        int column, number, frame, spacing;
        const char* alert;  // null: pasted
        std::vector<Landing> expected;
    };
    // The earliest copied key lands on the current frame and the others keep their distance: 1, 2,
    // 5 at 10 give 10, 11, 14. Across tracks the earliest key is shared, so 3 on the second track
    // lands at 22 when 1 on the first lands at 20. Spacing adds frames to the gaps instead of
    // multiplying them: 4, 6 at 10 with spacing 3 give 10 and 10 + 2 + 2 = 14, not 16.
    const Case cases[] = {
        {"one track into the current one", {{0, 1, {1, 2, 5}}}, 1, 2, 10, 1, nullptr, {{1, 2, {10, 11, 14}}}},
        {"two tracks into the current track's column, by number",
         {{0, 1, {1, 2}}, {0, 2, {3}}}, 1, 1, 20, 1, nullptr, {{1, 1, {20, 21}}, {1, 2, {22}}}},
        {"spacing 2", {{0, 1, {1, 2, 3}}}, 1, 1, 30, 2, nullptr, {{1, 1, {30, 32, 34}}}},
        {"spacing 3 puts two frames more after each key", {{0, 1, {4, 6}}}, 1, 1, 10, 3, nullptr, {{1, 1, {10, 14}}}},
        {"plain keys into a numeric track", {{0, 1, {1, 2}}}, 1, 3, 10, 1, "xsheet/WrongKeyType", {{1, 3, {}}}},
        {"frame-number keys stay behind", {{0, 4, {1, 2}}}, 1, 1, 10, 1, "xsheet/NoKeys", {{1, 1, {}}}},
        {"no current track", {{0, 1, {1}}}, -1, 0, 10, 1, "xsheet/NoSubColumn", {}},
        {"keys of both columns go to the same columns",
         {{0, 1, {1}}, {1, 2, {2}}}, 0, 3, 40, 1, nullptr, {{0, 1, {40}}, {1, 2, {41}}}},
    };
    for (const Case& c : cases) {
        ClipSheet k;
        for (const Source& src : c.copied) {
            k.keys(src.column, src.number, src.frames);
            k.select(src.column, src.number, src.frames);
        }
        k.board().copy_command(k.s.root.get());
        // The paste must work from the clipboard alone, so the selection it was copied from is
        // dropped first.
        k.s.root->deselect_keys();
        if (c.column >= 0) k.current(c.column, c.number, c.frame);
        else k.s.root->set_current(c.frame, nullptr, false);
        k.board().paste(k.s.root.get(), c.spacing);
        if (c.alert != nullptr) {
            // An assertion rather than an expectation, because the next line reads the first text
            // and needs it to exist.
            ASSERT_EQ(k.alerts.texts.size(), 1u) << c.what;
            EXPECT_EQ(k.alerts.texts[0], text_of(c.alert)) << c.what;
            // A refused paste must leave no empty step in the history.
            EXPECT_FALSE(k.manager.can_undo()) << c.what;
        } else {
            EXPECT_TRUE(k.alerts.texts.empty()) << c.what << ": " << (k.alerts.texts.empty() ? "" : k.alerts.texts[0]);
        }
        for (const Landing& l : c.expected) {
            // Where a landing track is also a source, its own frames go in front: copied 1 and
            // landing 40 give 1, 40. This stays in order because the landing frames in such cases
            // lie after the copied ones.
            Frames want = l.frames;
            // The source track keeps its own keys too.
            for (const Source& src : c.copied)
                if (src.column == l.column && src.number == l.number) want.insert(want.begin(), src.frames.begin(), src.frames.end());
            EXPECT_EQ(k.frames(l.column, l.number), want) << c.what << " track " << l.column << "." << l.number;
        }
    }
}

TEST(XSheetClipboard, AMultiColumnCopyWantsColumnsOfTheSameNumbers) {
    ClipSheet k;
    k.keys(0, 1, {1});
    k.keys(1, 1, {2});
    k.select(0, 1, {1});
    k.select(1, 1, {2});
    k.board().copy_command(k.s.root.get());
    // Renumbering after the copy leaves the clipboard with a column number that the sheet no
    // longer has.
    k.s.column(1).set_id(77);
    // Column 0 still matches, so a paste that checked columns one at a time would already have put
    // a key there before refusing.
    k.current(0, 1, 10);
    k.board().paste(k.s.root.get(), 1);
    ASSERT_EQ(k.alerts.texts.size(), 1u);
    EXPECT_EQ(k.alerts.texts[0], text_of("xsheet/MissingColumns"));
    EXPECT_EQ(k.frames(0, 1), Frames{1}) << "nothing pasted before the refusal";
}

TEST(XSheetClipboard, KeysPastTheEndAskToLengthenTheScene) {
    ClipSheet k;
    k.keys(0, 1, {1, 2, 3, 4, 5});
    k.select(0, 1, {1, 2, 3, 4, 5});
    k.board().copy_command(k.s.root.get());
    // Five keys from frame 100 end at 104, four past the last frame of the sheet, and 104 is the
    // length the question names.
    k.current(1, 1, 100);
    k.alerts.answer = 0;  // "base/Cancel"
    k.board().paste(k.s.root.get(), 1);
    ASSERT_EQ(k.alerts.texts.size(), 1u);
    EXPECT_EQ(k.alerts.texts[0], QORMessage("xsheet/PasteLengthen", "104").text.c_str());
    EXPECT_EQ(k.s.sheet.frame_count(), 100);
    EXPECT_TRUE(k.frames(1, 1).empty());

    k.alerts.answer = 1;  // "base/Lengthen"
    // The cancelled paste left the clipboard as it was, so the same keys go in without another
    // copy.
    k.board().paste(k.s.root.get(), 1);
    EXPECT_EQ(k.s.sheet.frame_count(), 104);
    EXPECT_EQ(k.frames(1, 1), (Frames{100, 101, 102, 103, 104}));
    k.manager.undo();
    EXPECT_EQ(k.s.sheet.frame_count(), 100) << "lengthening and keys are one step";
    EXPECT_TRUE(k.frames(1, 1).empty());
}

TEST(XSheetClipboard, LaterKeysMoveDownWhenTheUserAgrees) {
    ClipSheet k;
    k.keys(0, 1, {1, 2, 3});
    k.select(0, 1, {1, 2, 3});
    k.board().copy_command(k.s.root.get());
    // Put in after the copy and outside the history, so the undo at the end must bring back
    // exactly these frames.
    k.keys(1, 1, {5, 11, 30});
    // The pasted block takes 10 to 12. The first key in its way is at 11 and has to start at 13,
    // so the keys from there on move by 2 and 30 becomes 32, while 5 lies before the block and
    // stays.
    k.current(1, 1, 10);
    k.alerts.answer = 0;  // "base/No"
    k.board().paste(k.s.root.get(), 1);
    ASSERT_EQ(k.alerts.texts.size(), 1u);
    EXPECT_EQ(k.alerts.texts[0], QORMessage("xsheet/SpaceMove", QORMessage("xsheet/ManyFrames", "2")).text.c_str());
    EXPECT_EQ(k.frames(1, 1), (Frames{5, 11, 30}));
    k.alerts.answer = 1;
    k.board().paste(k.s.root.get(), 1);
    EXPECT_EQ(k.frames(1, 1), (Frames{5, 10, 11, 12, 13, 32}));
    k.manager.undo();
    EXPECT_EQ(k.frames(1, 1), (Frames{5, 11, 30}));
}

// Lengthening moves no keys: a clone that lands on a key of another track
// stays out, and undo and redo leave that track's key and views as they were.
TEST(XSheetClipboard, ACloneOnAnExistingKeyIsLeftOut) {
    ClipSheet k;
    k.keys(0, 1, {1, 2});
    k.keys(0, 2, {1, 2});
    k.select(0, 1, {1, 2});
    k.select(0, 2, {1, 2});
    k.board().copy_command(k.s.root.get());
    k.keys(1, 2, {100});
    // Kept as a pointer to show that the very same key survives, not just some key at frame 100.
    KeyCell* kept = k.track(1, 2).find_key(100);
    k.current(1, 1, 100);
    // Both tracks would receive 100 and 101. Track 2 already has a key at 100, so only its 101 is
    // added, and the sheet grows by one frame.
    k.board().paste(k.s.root.get(), 1);
    EXPECT_EQ(k.s.sheet.frame_count(), 101);
    EXPECT_EQ(k.frames(1, 1), (Frames{100, 101}));
    EXPECT_EQ(k.frames(1, 2), (Frames{100, 101}));
    EXPECT_EQ(k.track(1, 2).find_key(100), kept);
    // The second pass repeats undo and redo on the state the first one left, which would show a
    // view dropped or doubled on the way.
    for (int pass = 0; pass < 2; ++pass) {
        k.manager.undo();
        EXPECT_EQ(k.frames(1, 2), Frames{100});
        EXPECT_EQ(k.key_views(1, 2), 1u);
        k.manager.redo();
        EXPECT_EQ(k.frames(1, 2), (Frames{100, 101}));
        EXPECT_EQ(k.key_views(1, 2), 2u);
        EXPECT_EQ(k.track(1, 2).find_key(100), kept);
    }
}

TEST(XSheetClipboard, CopyWithNothingSelectedKeepsTheClipboard) {
    ClipSheet k;
    k.keys(0, 1, {3});
    k.select(0, 1, {3});
    k.board().copy_command(k.s.root.get());
    ASSERT_EQ(k.board().kind(), XSheetClipboard::kKeys);
    // Comparing the pointer later shows that the bundle was not even replaced by an equal one.
    XSheetKeyBundle* bundle = k.board().key_bundle();
    k.s.root->deselect_keys();
    EXPECT_EQ(k.board().classify_selection(k.s.root.get()), XSheetClipboard::kEmpty);
    k.board().copy_command(k.s.root.get());
    EXPECT_EQ(k.board().kind(), XSheetClipboard::kKeys);
    EXPECT_EQ(k.board().key_bundle(), bundle);
    // A null view counts as nothing selected.
    k.board().copy_command(nullptr);
    EXPECT_EQ(k.board().key_bundle(), bundle);
}

// Cut and Delete of keys: one step each; the clipboard keeps what was cut.
TEST(XSheetClipboard, CutAndDeleteRemoveTheSelectedKeys) {
    // Both commands must remove the same keys in one undoable step; they differ only in what the
    // clipboard holds afterwards.
    for (bool cut : {true, false}) {
        ClipSheet k;
        k.keys(0, 1, {1, 4, 9});
        k.select(0, 1, {4, 9});
        if (cut) k.board().cut(k.s.root.get());
        else k.board().erase(k.s.root.get());
        EXPECT_EQ(k.frames(0, 1), Frames{1}) << cut;
        EXPECT_EQ(k.key_views(0, 1), 1u) << cut;
        // The removed keys must leave the selection too, or it would go on pointing at cells no
        // longer in the track.
        EXPECT_EQ(k.s.root->inq_key_selection()->count(), 0) << cut;
        EXPECT_EQ(k.board().kind(), cut ? XSheetClipboard::kKeys : XSheetClipboard::kEmpty) << cut;
        k.manager.undo();
        EXPECT_EQ(k.frames(0, 1), (Frames{1, 4, 9})) << cut;
        EXPECT_FALSE(k.manager.can_undo()) << cut;
        // Delete put nothing on the clipboard, so there is nothing to paste.
        if (!cut) continue;
        k.current(1, 2, 50);
        k.board().paste(k.s.root.get(), 1);
        // The cut keys 4 and 9 keep their distance of 5. They come from the clipboard's own
        // copies, as the undo has put the originals back in their track.
        EXPECT_EQ(k.frames(1, 2), (Frames{50, 55})) << "pasted again and again";
        k.current(1, 2, 70);
        k.board().paste(k.s.root.get(), 1);
        EXPECT_EQ(k.frames(1, 2), (Frames{50, 55, 70, 75}));
    }
}

// A column without a node is copied, pasted as a new column and deleted
// through the clipboard, each one undo step.
TEST(XSheetClipboard, ColumnsWithoutANodeCopyPasteAndDelete) {
    ClipSheet k;
    k.keys(0, 1, {2, 6});
    Column* first = &k.s.column(0);
    k.s.root->inq_column_selection()->add(first);
    EXPECT_EQ(k.board().classify_selection(k.s.root.get()), XSheetClipboard::kColumns);
    k.board().copy_command(k.s.root.get());
    ASSERT_NE(k.board().column_copies(), nullptr);
    EXPECT_EQ(k.board().column_copies()->count(), 1);
    k.board().paste(k.s.root.get(), 1);
    ASSERT_EQ(k.s.sheet.track_count(), 3);
    // A pasted column joins at the end of the track list, so the tail is the new one.
    auto* pasted = static_cast<Column*>(k.s.sheet.tracks().tail()->object());
    EXPECT_NE(pasted->id(), first->id()) << "numbered afresh";
    EXPECT_EQ(pasted->list_key_cells().size(), 2u);
    EXPECT_NE(SubColumnView::view_of(pasted), nullptr);
    k.manager.undo();
    EXPECT_EQ(k.s.sheet.track_count(), 2);

    // The column selection made at the start still holds the first column, so that is the one
    // deleted.
    k.board().erase(k.s.root.get());
    EXPECT_EQ(k.s.sheet.track_count(), 1);
    // Looks for the column among the root's child views by its address, since the sheet's list and
    // the views must change together.
    auto shown = [&] {
        for (SubColumnView* v : k.s.root->children())
            if (v->subcolumn() == first) return true;
        return false;
    };
    EXPECT_FALSE(shown());
    k.manager.undo();
    ASSERT_EQ(k.s.sheet.track_count(), 2);
    // Undo has to put back the same column object, not a copy of it.
    EXPECT_NE(k.s.sheet.tracks().find_link(first), nullptr);
    EXPECT_TRUE(shown());
}

// The level inspector's drawings: one bundle of the given cells at 1 to n.
TEST(XSheetClipboard, LevelKeysPasteAsOneTrack) {
    ClipSheet k;
    std::vector<KeyCell*> cells;
    for (int f = 1; f <= 3; ++f) {
        auto* c = new KeyCell(nullptr, f);
        cells.push_back(c);
    }
    // Fills the clipboard directly from a list of cells, without any selection in the sheet.
    k.board().set_level_keys(&k.s.sheet, &k.s.column(0), &k.track(0, 1), cells);
    ASSERT_NE(k.board().key_bundle(), nullptr);
    EXPECT_EQ(k.board().key_bundle()->count(), 3);
    EXPECT_EQ(k.board().key_bundle()->first_frame(), 1);
    EXPECT_EQ(k.board().key_bundle()->last_frame(), 3);
    // The bundle was made for track 1 of column 0, yet it lands in the current track.
    k.current(1, 2, 20);
    // Spacing 3 adds two frames after each key, so the adjacent frames 1, 2, 3 become 20, 23, 26.
    k.board().paste(k.s.root.get(), 3);
    EXPECT_EQ(k.frames(1, 2), (Frames{20, 23, 26}));
}

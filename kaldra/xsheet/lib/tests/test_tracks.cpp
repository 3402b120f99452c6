/*
 * Checks how a track places, moves, shifts, retimes, removes, pastes and finds its keys. The tests
 * add keys labelled with the frames they start on, run an operation, then walk the key list:
 * frames_of shows where keys ended up, and labels_of shows which key went there. Lengths are
 * compared with the distance to the next key or to the end of the track. The last test moves keys
 * there and back and compares snapshots of their whole state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "CellData.h"
#include "Fairing.h"
#include "IntBuffer.h"
#include "KeyCell.h"
#include "SlotList.h"
#include "XSheetTestSupport.h"

namespace {

using xstest::add_keys;
using xstest::TestTrack;

// Follows the linked list from its head, so the result also shows whether the list is still in
// frame order after an operation.
std::vector<int> frames_of(const SubColumn& t) {
    std::vector<int> f;
    for (BaseCell* c = t.keys().head(); c; c = c->next()) f.push_back(c->frame());
    return f;
}

// The label of the key at each frame, in order: who went where.
std::vector<std::string> labels_of(const SubColumn& t) {
    std::vector<std::string> l;
    for (BaseCell* c = t.keys().head(); c; c = c->next()) l.push_back(c->stored_data()->label()->c_str());
    return l;
}

std::unique_ptr<SlotList> make_slots(std::initializer_list<int> frames) {
    auto s = std::make_unique<SlotList>();
    for (int f : frames) s->add_slot(f);
    return s;
}
// Variadic because the preprocessor splits slots({4, 5}) at the comma, braces or not, and
// __VA_ARGS__ joins the pieces again. The list belongs to a temporary unique_ptr that dies at the
// end of the full expression, so use it only as an argument of a call and never bind it to a
// reference.
#define slots(...) (*make_slots(__VA_ARGS__))

TEST(Tracks, FreeTrackDefaultsAndHeaderCells) {
    SubColumn free_track;
    EXPECT_EQ(free_track.frame_count(), 1000000);
    EXPECT_EQ(free_track.header_rows(), 7);
    EXPECT_EQ(free_track.extra_rows(), 5);
    EXPECT_EQ(free_track.name(), nullptr);
    EXPECT_EQ(free_track.full_name(), QORString(""));
    EXPECT_EQ(free_track.xsheet(), nullptr);
    free_track.make_header_cells();
    ASSERT_EQ(free_track.headers().count(), 1);
    EXPECT_STREQ(free_track.header_cell()->class_name(), "ColumnHeaderCell");
    EXPECT_EQ(free_track.header_cell()->frame(), 0);
    free_track.set_name("Leg");
    EXPECT_STREQ(free_track.name()->c_str(), "Leg");
    TestTrack parent;
    parent.make_header_cells();
    parent.set_name("Body");
    // Under a parent the track takes the parent's frame count, 100 here, in place of the 1000000 a
    // free track reports.
    free_track.set_parent(&parent);
    EXPECT_EQ(free_track.full_name(), QORString(" - Leg"));
    EXPECT_EQ(free_track.frame_count(), 100);
    // The parent is declared after free_track and so is destroyed first. Letting go of it here
    // keeps free_track from holding a pointer to a dead parent.
    free_track.set_parent(nullptr);
}

TEST(Tracks, WhereKeysMayGo) {
    TestTrack t(100);
    add_keys(t, {5});
    struct Case {
        int frame;
        bool ok;
    };
    // Keys may go on free frames from 1 to the frame count, both included: 0 and 101 are outside,
    // and 5 is taken.
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{5, false}, Case{100, true}, Case{101, false}})
        EXPECT_EQ(t.can_add_key(c.frame), c.ok) << c.frame;
    // The gap counts free frames from the given one up to the next key or the end: 2, 3 and 4 make
    // 3, and 6 to 100 make 95.
    EXPECT_EQ(t.gap_at(2), 3);
    EXPECT_EQ(t.gap_at(6), 95);
    EXPECT_EQ(t.title(), QORString("..."));
    EXPECT_TRUE(t.is_past_last_key(5));
    EXPECT_FALSE(t.is_past_last_key(4));
    // The range starts inside out, so the first key met sets both ends; with one key at 5 both
    // become 5.
    int first = 1000, last = -1;
    t.widen_key_range(first, last);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(last, 5);
    // Two frames are the same when one key covers both, as key 5 does for 6 and 50, or when both
    // come before the first key.
    EXPECT_TRUE(t.same_at(6, 50));
    EXPECT_TRUE(t.same_at(1, 2));
    EXPECT_FALSE(t.same_at(1, 5));
}

TEST(Tracks, MovingAKeyOntoAnotherPushesItBack) {
    struct Case {
        const char* what;
        int from;
        int to;
        std::vector<int> frames;
        std::vector<std::string> labels;
    };
    // The key already on the target frame gives way towards the side the mover came from. Moving 2
    // onto 8 sends the old 8 to 7, while moving 10 onto 8 sends it to 9.
    const Case cases[] = {
        {"later onto 8", 2, 8, {7, 8, 10}, {"8", "2", "10"}},
        {"earlier onto 8", 10, 8, {2, 8, 9}, {"2", "10", "8"}},
        {"onto a free frame", 2, 5, {5, 8, 10}, {"2", "8", "10"}},
    };
    for (const Case& c : cases) {
        TestTrack t(100);
        add_keys(t, {2, 8, 10});
        t.move_key(static_cast<KeyCell*>(t.keys().at(c.from)), c.to);
        EXPECT_EQ(frames_of(t), c.frames) << c.what;
        EXPECT_EQ(labels_of(t), c.labels) << c.what;
        // Every key still reaches up to the next one.
        for (BaseCell* k = t.keys().head(); k && k->next(); k = k->next())
            EXPECT_EQ(static_cast<KeyCell*>(k)->length(), k->next()->frame() - k->frame() - 1) << c.what;
        // A length counts the frames held after the key's own. The last key runs to the end of the
        // track, so there is no next key to subtract: a key on 10 of 100 has length 90.
        EXPECT_EQ(t.last_key_cell()->length(), 100 - t.last_key_frame()) << c.what;
    }
}

TEST(Tracks, ShiftingKeys) {
    struct Case {
        const char* what;
        bool inserting;
        std::initializer_list<int> moved;
        int offset;
        std::vector<int> frames;
        std::vector<std::string> labels;
    };
    // In insert mode a run trades places with the keys it passes and the set of frames stays as it
    // was. Taking 5, 6, 7 back by 2 puts them on 3, 4, 5 and sends 3 and 4 to 6 and 7. Slots that
    // are not a run, such as 3 and 5, move nothing. Without insert mode only the listed keys
    // change frame.
    const Case cases[] = {
        {"insert mode, earlier", true, {5, 6, 7}, -2, {3, 4, 5, 6, 7}, {"5", "6", "7", "3", "4"}},
        {"insert mode, later", true, {3, 4}, 2, {3, 4, 5, 6, 7}, {"5", "6", "3", "4", "7"}},
        {"insert mode, not a run", true, {3, 5}, 1, {3, 4, 5, 6, 7}, {"3", "4", "5", "6", "7"}},
        {"plain, later", false, {6, 7}, 3, {3, 4, 5, 9, 10}, {"3", "4", "5", "6", "7"}},
    };
    for (const Case& c : cases) {
        TestTrack t(100);
        add_keys(t, {3, 4, 5, 6, 7});
        t.inserting = c.inserting;
        t.shift_keys(*make_slots(c.moved), c.offset);
        EXPECT_EQ(frames_of(t), c.frames) << c.what;
        EXPECT_EQ(labels_of(t), c.labels) << c.what;
    }
    TestTrack t(10);
    add_keys(t, {3, 4, 5, 9});
    // Without insert mode a target may be taken only by a key that moves too: 4 and 5 by 1 land on
    // 5 and 6, and 5 is leaving. Keys 3 and 4 by 1 would hit 5, which stays. Targets must also lie
    // on the track, which rules out 3 - 3 = 0 and 9 + 2 = 11 of 10.
    EXPECT_TRUE(t.can_shift_keys(slots({4, 5}), 1));
    EXPECT_FALSE(t.can_shift_keys(slots({3, 4}), 1));
    EXPECT_FALSE(t.can_shift_keys(slots({4}), 1));
    EXPECT_FALSE(t.can_shift_keys(slots({3}), -3));
    EXPECT_FALSE(t.can_shift_keys(slots({9}), 2));
    t.inserting = true;
    EXPECT_TRUE(t.can_shift_keys(slots({4}), 1));
    EXPECT_FALSE(t.can_shift_keys(slots({3, 5}), 1));
    std::vector<KeyCell*> run;
    // A run means neighbours in the key list, not neighbouring frames: 4, 5, 9 is one because no
    // key lies between 5 and 9, while 3, 9 skips two keys. An empty list is no run.
    EXPECT_TRUE(t.is_key_run(slots({4, 5, 9}), &run));
    EXPECT_EQ(run.size(), 3u);
    EXPECT_FALSE(t.is_key_run(slots({3, 9})));
    EXPECT_FALSE(t.is_key_run(slots({})));
}

TEST(Tracks, RetimingARunSetsFramesAndLengths) {
    TestTrack t(100);
    add_keys(t, {2, 4, 6});
    IntBuffer old_frames, new_frames;
    for (int f : {4, 6}) old_frames.append(f);
    for (int f : {10, 20}) new_frames.append(f);
    // Old and new frames pair up by position, 4 with 10 and 6 with 20. The lengths follow from the
    // new frames: 20 - 10 - 1 = 9, and 100 - 20 = 80 for the last key.
    t.retime_keys(old_frames, new_frames);
    EXPECT_EQ(frames_of(t), (std::vector<int>{2, 10, 20}));
    EXPECT_EQ(static_cast<KeyCell*>(t.keys().at(10))->length(), 9);
    EXPECT_EQ(static_cast<KeyCell*>(t.keys().at(20))->length(), 80);
    // The key before the run is the caller's to re-time.
    EXPECT_EQ(static_cast<KeyCell*>(t.keys().at(2))->length(), 1);
}

TEST(Tracks, RemovingAndPastingKeys) {
    TestTrack t(100);
    add_keys(t, {2, 8});
    // Removing hands the key to the caller, hence the unique_ptr. The key before it takes over the
    // freed frames, so its length becomes 100 - 2 = 98.
    std::unique_ptr<KeyCell> gone(t.remove_key_cell(static_cast<KeyCell*>(t.keys().at(8))));
    EXPECT_EQ(static_cast<KeyCell*>(t.keys().at(2))->length(), 98);
    EXPECT_EQ(t.keys().index_of(gone.get()), -1);

    KeyCell* a = static_cast<KeyCell*>(gone->clone());
    KeyCell* b = static_cast<KeyCell*>(gone->clone());
    a->set_frame(1);
    b->set_frame(4);
    b->set_id(0);
    KeyCell* cells[] = {a, b};
    // a lands on 2, which is taken, and is left to the caller.
    t.paste_keys(2, cells, 2);
    EXPECT_EQ(frames_of(t), (std::vector<int>{2, 5}));
    // A pasted cell belongs to the track from then on. The refused one has no track and must be
    // deleted here.
    EXPECT_EQ(b->subcolumn(), &t);
    EXPECT_EQ(a->subcolumn(), nullptr);
    delete a;

    // Shortening the track to 3 frames drops the key on 5, which would lie past the end.
    t.adopt_frame_count(3);
    EXPECT_EQ(frames_of(t), (std::vector<int>{2}));
}

TEST(Tracks, Searching) {
    TestTrack t(100);
    add_keys(t, {2, 8});
    t.keys().at(2)->stored_data()->set_label("x");
    t.keys().at(8)->stored_data()->set_label("x");
    t.make_header_cells();
    t.set_name("Head");
    struct Case {
        const char* text;
        int frame;
        int flags;
        int expected;
    };
    // The result is the frame of the match, 0 for none and -1 for a match in the header. Without
    // kSearchForward the search goes back from the given frame: from 5 it finds 2, and from 1
    // nothing. Header text matches whatever its case.
    const Case cases[] = {
        {"x", 10, 0, 8}, {"x", 5, 0, 2}, {"x", 1, 0, 0}, {"x", 1, kSearchForward, 2},
        {"x", 3, kSearchForward, 8}, {"x", 9, kSearchForward, 0}, {"head", 1, kSearchHeaders, -1},
        {"arm", 1, kSearchHeaders, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(t.find_text(c.text, c.frame, c.flags), c.expected) << c.frame << " " << c.flags;
    // A narrow track is passed over unless the search asks for narrow ones with kSearchNarrow.
    t.make_narrow();
    EXPECT_EQ(t.find_text("x", 10, 0), 0);
    EXPECT_EQ(t.find_text("x", 10, kSearchNarrow), 8);
    EXPECT_FALSE(t.has_modified_cells());
    EXPECT_EQ(t.display(), 0);
}

}  // namespace

namespace {

// Frame, label, length and timing-curve length (-1 for none) of every key.
using KeyState = std::tuple<int, std::string, int, int>;
// Copies labels and numbers out of the keys, so a snapshot stays as it was while the keys
// themselves are moved.
std::vector<KeyState> key_states(const SubColumn& t) {
    std::vector<KeyState> out;
    for (BaseCell* c = t.keys().head(); c; c = c->next()) {
        auto* k = static_cast<KeyCell*>(c);
        out.emplace_back(k->frame(), k->stored_data()->label()->c_str(), k->length(),
                         k->fairing() != nullptr ? k->fairing()->length() : -1);
    }
    return out;
}

IntBuffer buffer_of(const std::vector<int>& frames) {
    IntBuffer b;
    for (int f : frames) b.append(f);
    return b;
}

}  // namespace

TEST(Tracks, MovingKeysToFramesOfTheirOwn) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        int mode;
        std::vector<int> from, to;
        std::vector<std::string> labels;  // in frame order afterwards
    };
    // Entries of from and to pair up by position. A target may be a frame another listed key is
    // still on, as when 2 goes to 3 while 3 goes to 5, so the moves must act as one and not push
    // each other aside. Order may change too: 5 to 12 passes the key on 9.
    const Case cases[] = {
        {"a whole track on 2's", {1, 2, 3, 4}, kKeyHold, {1, 2, 3, 4}, {1, 3, 5, 7}, {"1", "2", "3", "4"}},
        {"a run between its neighbours", {1, 4, 5, 6, 20}, kKeyHold, {4, 5, 6}, {3, 6, 9}, {"1", "4", "5", "6", "20"}},
        {"interpolating keys", {1, 5, 9}, kKeyInterpolate, {5, 9}, {7, 13}, {"1", "5", "9"}},
        {"keys that are not neighbours", {1, 3, 5, 7}, kKeyHold, {1, 5}, {2, 6}, {"1", "3", "5", "7"}},
        {"a key past its neighbour", {1, 5, 9}, kKeyHold, {5}, {12}, {"1", "9", "5"}},
        {"reversed", {1, 4, 10}, kKeyHold, {1, 4, 10}, {10, 4, 1}, {"10", "4", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestTrack t(30);
        for (int f : c.keys) add_keys(t, {f}, c.mode);
        const std::vector<KeyState> before = key_states(t);
        // Forgets the ranges recorded while the keys were added, so that only notices of the move
        // itself can satisfy the check below.
        t.changes.clear();
        t.move_keys(buffer_of(c.from), buffer_of(c.to));
        EXPECT_EQ(labels_of(t), c.labels);
        // Every key holds to the next one (the last to the end), its curve as long.
        for (BaseCell* k = t.keys().head(); k; k = k->next()) {
            // On this track of 30 frames, keys on 1, 3, 5 and 7 give lengths 1, 1, 1 and 30 - 7 =
            // 23.
            const int natural = k->next() ? k->next()->frame() - k->frame() - 1 : 30 - k->frame();
            EXPECT_EQ(static_cast<KeyCell*>(k)->length(), natural) << "key at " << k->frame();
            if (Fairing* f = static_cast<KeyCell*>(k)->fairing()) {
                EXPECT_EQ(f->length(), natural);
            }
        }
        // Both the frames left and the frames reached are told.
        for (const std::vector<int>* frames : {&c.from, &c.to})
            for (int f : *frames) {
                // Recorded ranges include both ends. One range covering the frame is enough,
                // however the notices are split.
                const bool told = std::any_of(t.changes.begin(), t.changes.end(),
                                              [f](const auto& r) { return r.first <= f && f <= r.second; });
                EXPECT_TRUE(told) << "frame " << f;
            }
        // Moving back restores every key as it was.
        t.move_keys(buffer_of(c.to), buffer_of(c.from));
        EXPECT_EQ(key_states(t), before);
    }
}

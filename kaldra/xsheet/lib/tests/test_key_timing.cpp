/*
 * Checks how long keys run, which cell shows at a frame, and how timing is copied, split and
 * searched. The tests use a free track whose length they set themselves and place labelled keys on
 * it; the track refits lengths as keys, modes and limits change. Looking up a frame between
 * interpolating keys makes an in-between cell that is kept until it is flushed, so a test that
 * alters a curve flushes before reading again. The mid-frame setting and the store controller are
 * shared by the whole process and have to be put back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "CellData.h"
#include "Fairing.h"
#include "KeyCell.h"
#include "XSheetStoreController.h"
#include "XSheetTestSupport.h"

namespace {

using xstest::add_keys;
using xstest::TestTrack;

KeyCell* key_at(SubColumn& t, int f) { return static_cast<KeyCell*>(t.keys().at(f)); }

TEST(KeyTiming, LengthsFollowModeNextKeyAndHoldLimit) {
    TestTrack t(100);
    add_keys(t, {5});
    KeyCell* k = key_at(t, 5);
    // Length counts the frames after the key's own, so a last key at 5 in a 100-frame sheet gets
    // 100 - 5 = 95.
    EXPECT_EQ(k->length(), 95);
    EXPECT_EQ(t.cell_at(100), k);
    k->set_hold_length(3);
    EXPECT_EQ(k->length(), 3);
    EXPECT_EQ(k->hold_length(), 3);
    // A limit of 3 covers frames 6, 7 and 8; from 9 on nothing shows.
    EXPECT_EQ(t.cell_at(8), k);
    EXPECT_EQ(t.cell_at(9), nullptr);
    // The natural length clears the limit again.
    k->set_hold_length(95);
    // -1 stands for no limit, so the key again follows the sheet's end or the next key.
    EXPECT_EQ(k->hold_length(), -1);
    EXPECT_EQ(k->length(), 95);
    // Interpolating with no next key behaves as a hold.
    k->set_interpolation_mode(kKeyInterpolate);
    EXPECT_EQ(k->interpolation_mode(), kKeyHold);
    EXPECT_EQ(t.cell_at(60), k);
    // Zero hold: the key shows on its own frame only.
    k->set_hold_length(0);
    EXPECT_EQ(k->mode(), kKeyOwnFrame);
    EXPECT_EQ(k->length(), 0);
    EXPECT_EQ(t.cell_at(5), k);
    EXPECT_EQ(t.cell_at(6), nullptr);

    add_keys(t, {20});
    k->set_interpolation_mode(kKeyHold);
    // Frames 6 to 19 lie between the two keys, which makes 14.
    EXPECT_EQ(k->length(), 14);
    // set_frames() only changes what frame_count() answers; adopt_frame_count() makes the keys
    // refit, so both calls are needed. The last key then gets 50 - 20 = 30.
    t.set_frames(50);
    t.adopt_frame_count(50);
    EXPECT_EQ(key_at(t, 20)->length(), 30);
}

TEST(KeyTiming, UnplacedKeyStoresItsModeOnly) {
    TestTrack t(100);
    KeyCell* k = t.new_key();
    k->set_interpolation_mode(kKeyInterpolate);
    EXPECT_EQ(k->mode(), kKeyInterpolate);
    ASSERT_NE(k->fairing(), nullptr);
    // Without a track there is no next key or sheet end to measure against, so the length stays 0
    // and no frames are reported as changed.
    EXPECT_EQ(k->length(), 0);
    EXPECT_TRUE(t.changes.empty());
    delete k;
}

TEST(KeyTiming, InbetweensAreMadeOnceAndFlushed) {
    TestTrack t(100);
    add_keys(t, {1, 5}, kKeyInterpolate);
    KeyCell* k = key_at(t, 1);
    BaseCell* c = t.cell_at(3);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->is_inbetween());
    auto* in = static_cast<InbetweenCell*>(c);
    // An in-between counts its frame from its key: absolute frame 3 is 2 frames after key 1, and 2
    // of the 4 steps to key 5 give the ratio 0.5.
    EXPECT_EQ(in->frame(), 2);
    EXPECT_EQ(in->absolute_frame(), 3);
    EXPECT_DOUBLE_EQ(in->ratio(), 0.5);
    EXPECT_STREQ(in->class_name(), "BaseCell");
    EXPECT_EQ(in->previous_cell(), k);
    EXPECT_EQ(in->next_cell(), key_at(t, 5));
    // The same pointer on a second look-up shows that the cell was kept and not made again.
    EXPECT_EQ(t.cell_at(3), c);
    EXPECT_NE(in->data(), nullptr);
    t.changes.clear();
    k->flush_inbetweens();
    EXPECT_TRUE(k->inbetweens()->is_empty());
    ASSERT_EQ(t.changes.size(), 1u);
    // Flushing reports just the frames between the keys, 2 to 4, since the keys themselves look
    // the same as before.
    EXPECT_EQ(t.changes[0], std::make_pair(2, 4));
}

TEST(KeyTiming, MiddleInbetweenOfLinearTiming) {
    TestTrack t(100);
    add_keys(t, {1, 5}, kKeyInterpolate);
    KeyCell* k = key_at(t, 1);
    ASSERT_EQ(k->length(), 3);
    std::vector<bool> middle;
    // The argument counts from the key: 0 is the key, 4 the next key, and only 2 lies halfway.
    for (int i = 0; i <= 4; ++i) middle.push_back(k->is_middle_inbetween(i));
    EXPECT_EQ(middle, (std::vector<bool>{false, false, true, false, false}));
}

TEST(KeyTiming, StateAtEveryKindOfFrame) {
    TestTrack t(100);
    add_keys(t, {3, 8}, kKeyInterpolate);
    add_keys(t, {12});
    key_at(t, 12)->set_hold_length(2);
    struct Case {
        int frame;
        int state;
    };
    // State 1 is a key, 2 an in-between, 3 a held frame and 4 nothing. Key 12 holds two frames, so
    // 13 and 14 give 3 and 15 gives 4.
    const Case cases[] = {{1, 4}, {3, 1}, {5, 2}, {8, 1}, {9, 2}, {12, 1}, {13, 3}, {14, 3}, {15, 4}};
    // Key 8 interpolates towards 12; key 12 holds two frames.
    key_at(t, 8)->set_interpolation_mode(kKeyInterpolate);
    for (const Case& c : cases) EXPECT_EQ(t.cell_state_at(c.frame), c.state) << c.frame;
}

// The frames a look-up says show the cell it found show that cell under
// either mid-frame setting (readers keep it over them); held and own-frame
// keys give such frames everywhere.
TEST(KeyTiming, ShownSpansShowOneCellThroughout) {
    // everywhere is true when each frame read has to come with a span; otherwise a look-up may
    // answer first > last, meaning that it vouches for no span.
    const struct {
        const char* what;
        void (*make)(TestTrack&);
        bool everywhere;
    } cases[] = {
        {"no keys", [](TestTrack&) {}, true},
        {"held from 5", [](TestTrack& t) { add_keys(t, {5}); }, true},
        {"two held keys", [](TestTrack& t) { add_keys(t, {5, 12}); }, true},
        {"hold limited to 3", [](TestTrack& t) { add_keys(t, {5}); key_at(t, 5)->set_hold_length(3); }, true},
        {"own frame, then held",
         [](TestTrack& t) {
             add_keys(t, {5, 12});
             key_at(t, 5)->set_interpolation_mode(kKeyOwnFrame);
         },
         true},
        {"stored length below zero",
         [](TestTrack& t) {
             add_keys(t, {5, 12});
             key_at(t, 5)->set_stored_length(-2);
         },
         true},
        {"stored length past the next key",
         [](TestTrack& t) {
             add_keys(t, {5, 12});
             key_at(t, 5)->set_stored_length(20);
         },
         true},
        {"interpolated run, then a limited hold",
         [](TestTrack& t) {
             add_keys(t, {3, 8, 12}, kKeyInterpolate);
             key_at(t, 12)->set_hold_length(2);
         },
         false},
        {"own frame with a stored length",
         [](TestTrack& t) {
             add_keys(t, {5, 12});
             key_at(t, 5)->set_interpolation_mode(kKeyOwnFrame);
             key_at(t, 5)->set_stored_length(3);
         },
         true},
        {"interpolated key cut short",
         [](TestTrack& t) {
             add_keys(t, {3, 12}, kKeyInterpolate);
             key_at(t, 3)->set_stored_length(2);
         },
         false},
        {"two keys on one frame",
         [](TestTrack& t) {
             add_keys(t, {5, 12});
             t.keys().insert_at(t.new_key(), 5);
             // No cursor: the next look-up walks from the head.
             BaseCell* spare = t.new_key();
             t.keys().insert_at(spare, 20);
             delete t.keys().remove(spare);
         },
         false},
    };
    for (const auto& c : cases) {
        TestTrack t(30);
        c.make(t);
        // Frames 0, 31 and 32 lie outside the 30-frame sheet, so both ends are read too.
        for (int f = 0; f <= 32; ++f) {
            int first = 0, last = 0;
            BaseCell* shown = t.cell_at(f, first, last);
            EXPECT_EQ(shown, t.cell_at(f)) << c.what << " at " << f;
            if (first > last) {
                EXPECT_FALSE(c.everywhere) << c.what << ": none at " << f;
                continue;
            }
            EXPECT_TRUE(first <= f && f <= last) << c.what << " at " << f << ": " << first << " to " << last;
            // The span is walked under both settings, clipped to frames -2 to 34 so that wide
            // bounds do not make the loop long.
            for (bool mid : {false, true}) {
                set_fairing_mid_frame(mid);
                // Other readers leave the list's cursor on either side.
                for (int g = std::max(first, -2); g <= std::min(last, 34); ++g)
                    for (int from : {g - 1, g + 1}) {
                        (void)t.cell_at(from);
                        EXPECT_EQ(t.cell_at(g), shown) << c.what << " at " << g << " read at " << f << ", mid " << mid;
                    }
            }
            // The setting is process-wide, so it goes back to false before the next frame is
            // looked up.
            set_fairing_mid_frame(false);
        }
    }
}

// Progress of the sheet at a frame: keys at a (0) and c (1), with a key b in
// between whose value is the progress it was made at.
double progress(SubColumn& t, int f, const std::vector<std::pair<int, double>>& keys) {
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        if (f >= keys[i].first && f <= keys[i + 1].first) {
            if (f == keys[i].first) return keys[i].second;
            if (f == keys[i + 1].first) return keys[i + 1].second;
            BaseCell* c = t.cell_at(f);
            // Progress lies between 0 and 1, so -1 makes a missing in-between fail the comparison
            // instead of passing for a value.
            if (c == nullptr || !c->is_inbetween()) return -1;
            auto* cell = static_cast<InbetweenCell*>(c);
            return keys[i].second + cell->ratio() * (keys[i + 1].second - keys[i].second);
        }
    }
    return -1;
}

TEST(KeyTiming, MakingAKeyInsideAnInterpolationKeepsEveryFrame) {
    TestTrack t(100);
    add_keys(t, {1, 21}, kKeyInterpolate);
    KeyCell* a = key_at(t, 1);
    // The parts add up to the 19 frames between the keys: 4 + 8 + 7.
    a->fairing()->make_ease(4, 8, 7);
    // Cells made under the old curve would otherwise still be shown.
    a->flush_inbetweens();
    std::vector<double> before;
    for (int f = 1; f <= 21; ++f) before.push_back(progress(t, f, {{1, 0.0}, {21, 1.0}}));
    // before[0] belongs to frame 1, so frame 8 is at index 7.
    const double at_b = before[8 - 1];

    KeyCell* b = t.make_key_at(8);
    ASSERT_EQ(key_at(t, 8), b);
    EXPECT_EQ(b->mode(), kKeyInterpolate);
    ASSERT_NE(b->fairing(), nullptr);
    // The run of 19 is split around frame 8: frames 2 to 7 make 6, and 9 to 20 make 12.
    EXPECT_EQ(a->length(), 6);
    EXPECT_EQ(b->length(), 12);
    // The two halves carry parts of one curve. Scaled to 0 up to at_b and at_b up to 1, they have
    // to give the old progress at each frame.
    for (int f = 1; f <= 21; ++f)
        EXPECT_NEAR(progress(t, f, {{1, 0.0}, {8, at_b}, {21, 1.0}}), before[f - 1], 1e-9) << f;
}

TEST(KeyTiming, MakingAKeyOnAHeldFrameCopiesTheHeldData) {
    TestTrack t(100);
    add_keys(t, {2});
    key_at(t, 2)->stored_data()->set_flag(true);
    KeyCell* k = t.make_key_at(6);
    ASSERT_NE(k->stored_data(), nullptr);
    ASSERT_NE(k->stored_data()->label(), nullptr);
    EXPECT_STREQ(k->stored_data()->label()->c_str(), "2");
    // The label is copied into data of the new key's own, but the flag set above is left behind.
    EXPECT_FALSE(k->stored_data()->flag());
    EXPECT_NE(k->stored_data(), key_at(t, 2)->stored_data());
    EXPECT_EQ(key_at(t, 2)->length(), 3);
    EXPECT_EQ(k->length(), 94);
}

TEST(KeyTiming, CopyingTimingAndKeys) {
    TestTrack t(100);
    add_keys(t, {1, 11}, kKeyInterpolate);
    add_keys(t, {30, 40});
    KeyCell* src = key_at(t, 1);
    src->fairing()->make_ease(2, 3, 4);
    src->set_step(2);
    KeyCell* dst = key_at(t, 30);
    // The answer tells whether anything changed, so the same copy made a second time gives false.
    EXPECT_TRUE(dst->copy_timing(*src));
    EXPECT_EQ(dst->mode(), kKeyInterpolate);
    EXPECT_EQ(dst->step(), 2);
    ASSERT_NE(dst->fairing(), nullptr);
    EXPECT_TRUE(dst->fairing()->inq_equal(*src->fairing()));
    EXPECT_EQ(dst->fairing()->length(), dst->length());
    EXPECT_FALSE(dst->copy_timing(*src));

    std::unique_ptr<KeyCell> copy(static_cast<KeyCell*>(src->clone()));
    // A clone belongs to no track, yet keeps length and timing; its data is a copy that names the
    // clone as owner.
    EXPECT_EQ(copy->subcolumn(), nullptr);
    EXPECT_EQ(copy->length(), src->length());
    EXPECT_EQ(copy->step(), 2);
    EXPECT_TRUE(copy->fairing()->inq_equal(*src->fairing()));
    EXPECT_NE(copy->stored_data(), src->stored_data());
    EXPECT_EQ(copy->stored_data()->owner(), copy.get());
    KeyCell bare;
    std::unique_ptr<BaseCell> bare_copy(bare.clone());
    EXPECT_EQ(bare_copy->stored_data(), nullptr);
}

TEST(KeyTiming, ChangesAreMarkedOnlyWhileTracked) {
    auto& controller = XSheetStoreController::instance();
    TestTrack t(100);
    add_keys(t, {1});
    KeyCell* k = key_at(t, 1);
    // Key and track both start unmarked, so a mark found later can only come from the label
    // changes below.
    k->clear_modified();
    t.clear_modified();
    EXPECT_EQ(k->flags() & 1, 0);
    EXPECT_FALSE(t.is_modified());
    // Mode 0 turns tracking off. The controller is a single shared instance, so tracking is
    // switched on again further down, which later tests need.
    controller.set_mode(0);
    k->stored_data()->set_label("x");
    EXPECT_EQ(k->flags() & 1, 0);
    EXPECT_FALSE(t.is_modified());
    controller.set_mode(XSheetStoreController::kTrackChanges);
    k->stored_data()->set_label("y");
    EXPECT_EQ(k->flags() & 1, 1);
    EXPECT_TRUE(t.is_modified());
}

TEST(KeyTiming, TextMatchRules) {
    BaseCell cell(4, 0);
    cell.set_data(cell.make_data());
    cell.stored_data()->set_label("Walk Cycle");
    struct Case {
        const char* text;
        int flags;
        int expected;
    };
    // A match answers the cell's frame, here 4, and 0 means no match. The header cell below sits
    // on frame 0, so its match is answered with -1.
    const Case cases[] = {
        {"walk", 0, 4},       {"walk", kSearchWholeText, 0},      {"walk cycle", kSearchWholeText, 4},
        {"walk", kSearchCaseSensitive, 0}, {"Walk", kSearchCaseSensitive, 4},
        {"Walk cycle", kSearchWholeText | kSearchCaseSensitive, 0},
        {"Walk Cycle", kSearchWholeText | kSearchCaseSensitive, 4}, {"run", 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(cell.match_text(c.text, 1, c.flags), c.expected) << c.text << c.flags;
    BaseCell header(0, 0);
    header.set_data(header.make_data());
    header.stored_data()->set_label("Name");
    EXPECT_EQ(header.match_text("name", 1, 0), -1);
    BaseCell empty(3, 0);
    EXPECT_EQ(empty.match_text("", 1, 0), 0);
    // Searching a cell without data must not create any and so mark the cell.
    EXPECT_FALSE(empty.is_modified());

    TestTrack t(100);
    add_keys(t, {2});
    // A forward search from a later frame skips the key.
    EXPECT_EQ(t.first_key_cell()->match_text("2", 5, kSearchForward), 0);
    EXPECT_EQ(t.first_key_cell()->match_text("2", 5, 0), 2);
}

}  // namespace

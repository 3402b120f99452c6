// Checking levels against their drawing columns: how a column's keys compare
// with the level's drawings, the questions asked, the reload as one undo
// step, and that a cancelled question never reloads.
#include <gtest/gtest.h>

#include "ColumnView.h"
#include "DrawingColumnTestSupport.h"
#include "LevelChecker.h"
#include "LevelNameLists.h"
#include "ProgressPanel.h"
#include "XSheet.h"

using namespace drawingcols;

namespace {

// The maker set below is a lambda without captures, so it reads the level from here.
dopingtest::FakeLevel* level_check_level = nullptr;

// Reloaded columns find the stand-in level as the test's tracks do.
struct LevelCheckReloads {
    explicit LevelCheckReloads(dopingtest::FakeLevel* level) {
        level_check_level = level;
        set_reload_column_maker([](const DopingSubColumn&) -> DopingSubColumn* {
            return new dopingtest::LevelTrack(level_check_level, 30);
        });
    }
    // Takes the maker out again, so that a later test cannot build columns over a level that is
    // gone.
    ~LevelCheckReloads() { set_reload_column_maker(nullptr); }
};

// A panel that never shows, pressing Stop at the poll given (0: never).
struct LevelCheckPanel {
    explicit LevelCheckPanel(int stop_at = 0) : panel(services(stop_at)) {}
    ProgressPanel::Services services(int stop_at) {
        ProgressPanel::Services s;
        s.now_seconds = [] { return 0LL; };
        // The pump keeps a pointer to this object, so the panel has to stay where it was
        // constructed.
        s.pump = [this, stop_at](QWidget*) {
            // The first poll counts as 1, so a stop_at of 0 is never met.
            if (++polls == stop_at) panel.press_stop();
        };
        s.idle = [](int) { return 0; };
        s.pump_interval_ms = 0;
        return s;
    }
    // Declared before panel, and so set to zero before the panel is constructed with services that
    // use it.
    int polls = 0;
    ProgressPanel panel;
};

// The drawing columns of the sheet, in order.
std::vector<DopingSubColumn*> level_check_columns(DrawingSheet& e) {
    std::vector<DopingSubColumn*> out;
    // The dynamic_cast drops tracks of other kinds, so an index into the result is a place among
    // the drawing columns, not among all tracks.
    for (const QORLinkOb* l = e.t.s.column(0).tracks().head(); l != nullptr; l = l->next())
        if (auto* d = dynamic_cast<DopingSubColumn*>(static_cast<SubColumn*>(l->object()))) out.push_back(d);
    return out;
}

// A second track of the same level in the first column.
dopingtest::LevelTrack* level_check_second_track(DrawingSheet& e) {
    auto* second = new dopingtest::LevelTrack(e.level.get(), 30);
    second->make_header_cells();
    // Goes in right after the first track, which therefore stays first in level_check_columns().
    e.t.s.column(0).add_sub_column(second, e.track);
    e.t.s.view(0).add_child_for(second, true);
    e.t.s.relayout();
    return second;
}

void level_check_run(DrawingSheet& e, LevelCheckPanel& p) {
    LevelChecker& checker = LevelChecker::instance();
    // The checker is a single shared instance, so columns added by an earlier run are cleared
    // first.
    checker.clear();
    for (DopingSubColumn* c : level_check_columns(e)) checker.add(c);
    checker.run(e.t.s.sheet, p.panel);
}

}  // namespace

// The kind depends on which side has names the other lacks. Drawings without keys alone give
// kMoreDrawings, and unmatched names on both sides give kChanged, even where the counts are equal
// as with 1, 2, 5 against three drawings.
TEST(LevelCheck, KeysAgainstDrawingsGiveTheKind) {
    struct Case {
        std::vector<std::string> keys;  // drawing names on frames 1, 2, ...
        int drawings;                   // "A 1" .. "A n"
        int prefix;                     // 0 first, 1 after, 2 none
        LevelChecker::Kind kind;
        // When both sides differ, the names come from the longer one, or from the keys if the
        // counts are equal: keys 1 and 7 against three drawings list A 2 and A 3, while 1, 2, 5
        // against three list A 5.
        std::vector<std::string> differing;
    } cases[] = {
        {{"1", "2", "3"}, 4, 0, LevelChecker::kMoreDrawings, {"A 4"}},
        {{"1", "2", "5"}, 3, 0, LevelChecker::kChanged, {"A 5"}},
        {{"1", "2", "3", "4"}, 3, 0, LevelChecker::kMoreKeys, {"A 4"}},
        {{"1", "2", "3"}, 3, 0, LevelChecker::kMatched, {}},
        // A key for a drawing the level lacks, with more drawings than keys.
        {{"1", "7"}, 3, 0, LevelChecker::kChanged, {"A 2", "A 3"}},
        // Two keys of one drawing still match every drawing.
        {{"1", "1", "2"}, 2, 0, LevelChecker::kMoreKeys, {}},
        // Wherever the prefix goes, the keys stand for the drawings' full names.
        {{"1", "2", "3"}, 3, 1, LevelChecker::kMatched, {}},
        {{"1", "2", "3"}, 3, 2, LevelChecker::kMatched, {}},
        {{"1", "2", "3"}, 4, 1, LevelChecker::kMoreDrawings, {"A 4"}},
    };
    for (const Case& c : cases) {
        // Packs the case into one number for the trace: three keys, four drawings and prefix 1
        // give 30 + 4 + 100 = 134.
        SCOPED_TRACE(c.keys.size() * 10 + static_cast<std::size_t>(c.drawings) + 100 * c.prefix);
        DrawingSheet e(static_cast<int>(c.keys.size()));
        e.rename(c.keys);
        // The keys were made and named from the sheet's first drawings; the level is filled anew
        // only now, so that the two can disagree.
        e.level->drawings.clear();
        e.level->number_drawings(c.drawings);
        if (c.prefix == 1) e.track->set_prefix_first(false);
        if (c.prefix == 2) e.track->set_prefix(QORString(""));
        std::vector<QORString> differing;
        EXPECT_EQ(LevelChecker::classify(*e.track, differing), c.kind);
        std::vector<std::string> names;
        for (const QORString& n : differing) names.push_back(n.c_str());
        EXPECT_EQ(names, c.differing);
    }
}

TEST(LevelCheck, NameSetCountsEachStringOnce) {
    NameSet set;
    set.insert("A 1");
    set.insert("A 1");
    set.insert("A 2");
    EXPECT_TRUE(set.contains("A 1"));
    EXPECT_TRUE(set.contains("A 1"));
    // Two inserts and two finds of A 1 count once each, so A 2 is still open.
    EXPECT_FALSE(set.all_matched());
    // A string that was not inserted is a miss and leaves the count alone.
    EXPECT_FALSE(set.contains("A 3"));
    EXPECT_TRUE(set.contains("A 2"));
    EXPECT_TRUE(set.all_matched());
}

TEST(LevelCheck, ReloadGivesTheLevelsKeysInOneUndoStep) {
    // 1 reloads; 0, which cancelling answers too, leaves the column alone.
    for (int answer : {1, 0}) {
        SCOPED_TRACE(answer);
        DrawingSheet e(3);
        LevelCheckReloads reloads(e.level.get());
        // Numbering 0 drawings adds none and keeps the three that are there, so with A 4 the level
        // has four drawings against three keys.
        e.level->number_drawings(0);
        e.level->drawings.push_back({"A 4", 104, -1});
        ScriptedAnswers alerts;
        alerts.script = {answer};
        LevelCheckPanel p;
        level_check_run(e, p);
        // A single column has no others to apply the answer to, so only one question comes.
        ASSERT_EQ(alerts.asked.size(), 1u);
        EXPECT_EQ(alerts.asked[0].text, msg("kalinkpaint/MoreDrawingsThanKeys", "A"));
        EXPECT_EQ(alerts.asked[0].title, msg("base/Alert"));
        EXPECT_EQ(alerts.asked[0].first, msg("base/Reload"));
        EXPECT_EQ(alerts.asked[0].second, msg("base/Ignore"));
        const std::vector<DopingSubColumn*> columns = level_check_columns(e);
        ASSERT_EQ(columns.size(), 1u);
        if (answer == 0) {
            EXPECT_EQ(columns[0], e.track);
            EXPECT_EQ(e.keys(), "1:1 2:2 3:3 ");
            EXPECT_FALSE(e.manager.can_undo());
            continue;
        }
        EXPECT_NE(columns[0], e.track);
        // The level's node finds its drawing track by id.
        EXPECT_EQ(columns[0]->id(), e.track->id());
        EXPECT_EQ(DrawingSheet::keys_of(*columns[0]), "1:1 2:2 3:3 4:4 ");
        EXPECT_NE(SubColumnView::view_of(columns[0]), nullptr);
        EXPECT_NE(e.undo_name().find(msg("kalinkpaint/UndoReplaceLevel")), std::string::npos);
        e.manager.undo();
        // Compares pointers: undo has to bring back the very same track, not an equal copy, so
        // that older steps in the history still refer to a live column.
        EXPECT_EQ(level_check_columns(e), std::vector<DopingSubColumn*>{e.track});
        EXPECT_EQ(e.keys(), "1:1 2:2 3:3 ");
        // The old view was kept while its column was out, and it has to hang under the same column
        // view again.
        EXPECT_EQ(SubColumnView::view_of(e.track)->inq_parent(), &e.t.s.view(0));
        e.manager.redo();
        EXPECT_EQ(DrawingSheet::keys_of(*level_check_columns(e)[0]), "1:1 2:2 3:3 4:4 ");
    }
}

TEST(LevelCheck, TwoColumnsOfALevelShareTheAnswerWhenAsked) {
    struct Case {
        std::deque<int> script;
        int reloaded;  // columns reloaded
        int questions;
    } cases[] = {
        // Reload, and yes to the others: both in one step.
        {{1, 1}, 2, 2},
        // Reload, cancelled "apply to others": the second is asked on its own.
        {{1, 0, 0}, 1, 3},
        {{0, 1}, 0, 2},
    };
    for (const Case& c : cases) {
        DrawingSheet e(3);
        LevelCheckReloads reloads(e.level.get());
        level_check_second_track(e);
        e.rename({"1", "2", "5"});
        ScriptedAnswers alerts;
        alerts.script = c.script;
        // A question beyond the script is answered 0, so it cannot reload a column but still shows
        // up in the count.
        alerts.fallback = 0;
        LevelCheckPanel p;
        const std::vector<DopingSubColumn*> before = level_check_columns(e);
        ASSERT_EQ(before.size(), 2u);
        level_check_run(e, p);
        EXPECT_EQ(static_cast<int>(alerts.asked.size()), c.questions);
        EXPECT_EQ(alerts.asked[0].text, msg("kalinkpaint/LevelChanged", "A"));
        if (alerts.asked.size() > 1) {
            EXPECT_EQ(alerts.asked[1].text, msg("kalinkpaint/ApplyToOther"));
            EXPECT_EQ(alerts.asked[1].title, "A");
        }
        const std::vector<DopingSubColumn*> after = level_check_columns(e);
        int reloaded = 0;
        // A reloaded column is a new object in the old one's place, so each pointer that differs
        // at the same index adds 1.
        for (std::size_t i = 0; i < after.size(); ++i) reloaded += after[i] != before[i];
        EXPECT_EQ(reloaded, c.reloaded);
        if (c.reloaded == 0) continue;
        e.manager.undo();
        // One undo is enough even where both columns were reloaded, and it leaves the history
        // empty.
        EXPECT_EQ(level_check_columns(e), before);
        EXPECT_FALSE(e.manager.can_undo());
    }
}

TEST(LevelCheck, StopOnThePanelEndsTheRunAfterTheCurrentColumn) {
    DrawingSheet e(3);
    LevelCheckReloads reloads(e.level.get());
    level_check_second_track(e);
    e.rename({"1", "2", "5"});
    ScriptedAnswers alerts;
    // Answering 0 to "apply to others" means the second column would get its own question if the
    // run went on, so its absence shows that Stop took effect.
    alerts.fallback = 0;
    LevelCheckPanel p(2);
    level_check_run(e, p);
    // The first column was asked about, the second never.
    EXPECT_EQ(alerts.texts(), (std::vector<std::string>{msg("kalinkpaint/LevelChanged", "A"),
                                                         msg("kalinkpaint/ApplyToOther")}));
}

TEST(LevelCheck, AfterLoadAsksFirstUnlessAlways) {
    struct Case {
        bool always;
        std::deque<int> script;
        std::vector<std::string> asked;
    } cases[] = {
        {false, {1, 0}, {msg("kalinkpaint/CheckQuestion"), msg("kalinkpaint/MoreDrawingsThanKeys", "A")}},
        // "No", and cancelling, compare nothing.
        {false, {0}, {msg("kalinkpaint/CheckQuestion")}},
        {true, {0}, {msg("kalinkpaint/MoreDrawingsThanKeys", "A")}},
    };
    for (const Case& c : cases) {
        DrawingSheet e(2);
        e.level->number_drawings(0);
        e.level->drawings.push_back({"A 3", 103, -1});
        ScriptedAnswers alerts;
        alerts.script = c.script;
        check_levels_after_load(e.t.s.sheet, c.always);
        EXPECT_EQ(alerts.texts(), c.asked);
        if (!c.always) {
            EXPECT_EQ(alerts.asked[0].first, msg("base/Yes"));
        }
        // The question about the drawings is either answered 0 or not reached, so the keys stay as
        // they were in each case.
        EXPECT_EQ(e.keys(), "1:1 2:2 ");
    }
}

TEST(LevelCheck, ALevelWithoutDrawingListIsSkipped) {
    DrawingSheet e(2);
    e.level->has_list = false;
    ScriptedAnswers alerts;
    // Passing true skips the opening question, so an empty list of alerts can only mean that the
    // level itself was passed over.
    check_levels_after_load(e.t.s.sheet, true);
    EXPECT_TRUE(alerts.asked.empty());
}

/*
 * Checks drawing cells through a test column that is both their track and their host: the text
 * they show, what they report when changed, how they look up their drawing, and where their
 * pegging is kept. Keys put into the column call back into it, and it counts the lookups and notes
 * the changed frames, which the tests then compare. The pegging tests that need loadable drawings
 * create the drawing access double first, since it is installed only for its own lifetime. Names
 * without a drawing keep their pegging in a dictionary shared by the cells, keyed by level path
 * and name.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CommaLocale.h"
#include "Dict.h"
#include "DopingTestSupport.h"
#include "Settings.h"

using dopingtest::FakeDrawings;
using dopingtest::TestDrawingColumn;

TEST(DopingCells, DisplayTextFollowsThePrefix) {
    struct Case {
        const char* prefix;
        bool first;
        const char* expected;
    } cases[] = {{"", true, "12a"}, {"A", true, "A 12a"}, {"A", false, "12a A"}};
    for (const auto& c : cases) {
        // A new column for each case, with prefix and placement set before the key is made, so the
        // label is right from the start. An empty prefix must add no blank.
        TestDrawingColumn column;
        column.prefix_text = c.prefix;
        column.first = c.first;
        DopingKeyCell* key = column.named_key(3, "12a");
        EXPECT_EQ(*key->doping_data()->label(), c.expected);
    }
}

TEST(DopingCells, RenamingTellsTheColumnUnlessQuiet) {
    TestDrawingColumn column;
    column.drawings = {{"4", 40}};
    DopingKeyCell* key = column.named_key(3, "3");
    DopingCellData* data = key->doping_data();
    // Cleared so that reports from inserting the key do not count as reports of the renaming.
    column.changed_frames.clear();
    data->set_drawing_name("3");  // the same name: nothing happens
    EXPECT_TRUE(column.changed_frames.empty());
    data->set_drawing_name("4");
    EXPECT_FALSE(column.changed_frames.empty());
    EXPECT_EQ(*data->label(), "4");

    data->set_drawing_id(40);
    EXPECT_EQ(data->drawing_id(), 40);
    column.is_quiet = true;
    column.changed_frames.clear();
    // Quiet holds back the report, not the change: the id becomes 41 here, which is why setting 41
    // again further down counts as unchanged.
    data->set_drawing_id(41);
    data->set_drawing_name("5");
    // Only the key's own frame, 3, must be missing from the reports; an empty list passes too.
    for (int f : column.changed_frames) EXPECT_NE(f, 3) << "the key's frame was reported while quiet";
    column.is_quiet = false;
    column.changed_frames.clear();
    data->set_drawing_id(41);  // unchanged id: no note
    EXPECT_TRUE(column.changed_frames.empty());
}

TEST(DopingCells, KeysFindTheirDrawings) {
    TestDrawingColumn column;
    column.drawings = {{"5", 50}};
    // The new data takes its name from the key's frame: frame 5 gives "5", which the table maps to
    // 50, while frame 9 gives "9", which has no entry and ends as -1.
    DopingKeyCell* key = column.insert_key(5);
    EXPECT_EQ(key->doping_data()->drawing_id(), 50);
    DopingKeyCell* missing = column.insert_key(9);
    EXPECT_EQ(missing->doping_data()->drawing_id(), -1);
    EXPECT_EQ(*missing->doping_data()->label(), "9");  // a missing drawing still shows its name

    // Joining a column with a level refreshes the text and looks the drawing up again.
    column.prefix_text = "A";
    const int finds = column.finds;
    key->set_subcolumn(&column);
    EXPECT_EQ(column.finds, finds + 1);
    EXPECT_EQ(*key->doping_data()->label(), "A 5");
    column.level = false;
    key->set_subcolumn(&column);
    // Without a level the joining does no lookup, so the count stays where the first joining left
    // it.
    EXPECT_EQ(column.finds, finds + 1);

    // Reading finds the drawing, and never stops the load.
    EXPECT_FALSE(key->doping_data()->file_check());
    // Two more than at the start: one from joining with a level, one from file_check, which looks
    // the drawing up although has_level is still false here.
    EXPECT_EQ(column.finds, finds + 2);
}

TEST(DopingCells, KeysHoldOrShowTheirFrameOnly) {
    TestDrawingColumn column;
    DopingKeyCell* key = column.named_key(3, "1");
    column.named_key(8, "2");
    EXPECT_EQ(key->type_code(), 2);
    EXPECT_FALSE(key->allows_interpolation(kKeyInterpolate));
    EXPECT_TRUE(key->allows_interpolation(kKeyHold));
    EXPECT_TRUE(key->allows_interpolation(kKeyOwnFrame));
    // The key at 3 answers for frames 3 to 7, up to the next key at 8.
    for (int f = 3; f < 8; ++f) EXPECT_EQ(key->cell_at_frame(f), key) << f;
    EXPECT_EQ(key->make_inbetween(1), nullptr);

    std::unique_ptr<BaseCell> copy(key->clone());
    auto* typed = dynamic_cast<DopingKeyCell*>(copy.get());
    ASSERT_NE(typed, nullptr);
    ASSERT_NE(typed->doping_data(), nullptr);
    EXPECT_EQ(typed->doping_data()->drawing_name(), "1");
}

TEST(DopingCells, DuplicateCarriesNameAndId) {
    TestDrawingColumn column;
    column.drawings = {{"6", 60}};
    DopingKeyCell* key = column.named_key(2, "6");
    key->doping_data()->set_flag(true);
    std::unique_ptr<CellData> copy(key->doping_data()->clone());
    auto* d = dynamic_cast<DopingCellData*>(copy.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->drawing_name(), "6");
    EXPECT_EQ(d->drawing_id(), 60);
    EXPECT_TRUE(d->flag());
    // The copy belongs to no cell, unlike its source, whose owner is the key.
    EXPECT_EQ(d->owner(), nullptr);
}

// The pegging goes to the alignment record when the drawing loads (id 10), to the prescan
// attribute as text when the drawing is known but cannot be loaded (id 20), and to the dictionary
// when the name has no drawing ("3").
TEST(DopingPegging, ThreePlacesByDrawingState) {
    FakeDrawings drawings;
    drawings.loadable[10] = 2.5;
    TestDrawingColumn column;
    column.drawings = {{"1", 10}, {"2", 20}};  // drawing 20 cannot be loaded
    DopingCellData* loaded = column.named_key(1, "1")->doping_data();
    DopingCellData* unloadable = column.named_key(2, "2")->doping_data();
    DopingCellData* none = column.named_key(3, "3")->doping_data();

    EXPECT_EQ(loaded->drawing_status(), 1);
    EXPECT_EQ(loaded->pegging(), 2.5);
    loaded->set_pegging(-1.25);
    EXPECT_EQ(drawings.loadable[10], -1.25);
    EXPECT_EQ(drawings.info_marked, 1);

    EXPECT_EQ(unloadable->drawing_status(), -1);
    // No attribute has been written yet, and the empty text reads as zero.
    EXPECT_EQ(unloadable->pegging(), 0.0);
    unloadable->set_pegging(3.0);
    EXPECT_EQ(drawings.attributes[20], "3.000000");
    EXPECT_EQ(unloadable->pegging(), 3.0);

    EXPECT_EQ(none->pegging(), 0.0);
    none->set_pegging(0.75);
    EXPECT_EQ(none->pegging(), 0.75);
    EXPECT_NE(DopingCellData::pegging_dictionary().find(DopingCellData::pegging_key("/levels/A", "3")), nullptr);

    // The key reads its drawing's alignment record only.
    auto* key = static_cast<DopingKeyCell*>(column.find_key(1));
    EXPECT_EQ(key->pegging(), -1.25);
    // The data of this key gives 0.75 from the dictionary, but the key itself looks only at the
    // alignment record and so reads zero.
    EXPECT_EQ(static_cast<DopingKeyCell*>(column.find_key(3))->pegging(), 0.0);
    column.changed_frames.clear();
    key->set_pegging(4.0);
    EXPECT_EQ(drawings.loadable[10], 4.0);
    EXPECT_FALSE(column.changed_frames.empty());
}

TEST(DopingPegging, SkippedChecksAndReducedSheetsReadZero) {
    FakeDrawings drawings;
    drawings.loadable[10] = 2.5;
    TestDrawingColumn column;
    column.drawings = {{"1", 10}};
    DopingCellData* data = column.named_key(1, "1")->doping_data();
    {
        ScopedDefault skip("*.SkipLoadChecks", "true");
        // The record holds 2.5, yet a read gives zero while the setting is on. The 6.0 written
        // under the same setting shows up once the block has ended.
        EXPECT_EQ(data->pegging(), 0.0);
        data->set_pegging(6.0);  // writing is not skipped
    }
    EXPECT_EQ(data->pegging(), 6.0);
    column.reduced = true;
    EXPECT_EQ(data->pegging(), 0.0);
}

// Joined without a separator, both pairs would give "/L/A12" and share one entry. Neither name has
// a drawing, so both values go to the dictionary.
TEST(DopingPegging, DictionaryKeysOfDifferentLevelsNeverCollide) {
    // Level "/L/A1" with drawing "2" and level "/L/A" with drawing "12".
    TestDrawingColumn one;
    one.path = "/L/A1";
    TestDrawingColumn other;
    other.path = "/L/A";
    DopingCellData* a = one.named_key(1, "2")->doping_data();
    DopingCellData* b = other.named_key(1, "12")->doping_data();
    a->set_pegging(1.5);
    EXPECT_EQ(b->pegging(), 0.0);
    b->set_pegging(-2.0);
    EXPECT_EQ(a->pegging(), 1.5);
}

// Reading stops at the first character that does not fit, so "4.5 rest" gives 4.5 and "1,5" gives
// 1. Text with no number, a doubled sign, nan, inf and the overflowing "1e999" give zero.
TEST(DopingPegging, StoredTextsReadInTheCForm) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"1.500000", 1.5}, {"  -2.25", -2.25}, {"+3", 3.0}, {"4.5 rest", 4.5}, {"1e2", 100.0},
        {"", 0.0},         {"abc", 0.0},       {"nan", 0.0}, {"inf", 0.0},     {"1e999", 0.0},
        {"1,5", 1.0},      {"+-1", 0.0},
    };
    // Under this locale a parser that followed it would read "1,5" as 1.5, and the writer would
    // put a comma into "-1.250000".
    ScopedCommaLocale comma;  // a decimal comma must change nothing
    for (const auto& c : cases) EXPECT_EQ(parse_pegging(c.text), c.value) << c.text;
    EXPECT_EQ(pegging_text(-1.25), "-1.250000");
}

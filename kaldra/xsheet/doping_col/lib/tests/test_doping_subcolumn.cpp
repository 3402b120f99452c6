/*
 * Checks the drawing track: how imported names become keys, how the track binds to a level, how it
 * edits and copies itself, and how it is stored. Most tests set a track over a fake level, the
 * level declared first so that it outlives the track. Names pass through a name source into the
 * import, which gives each a frame, and the track then finds drawing ids by prefix and name in the
 * level. The stream tests write current tracks as they are and compose older or damaged ones by
 * hand, member by member in stored order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CapturedStderr.h"
#include "DopingLevelSupport.h"
#include "DopingTestSupport.h"
#include "IntBuffer.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "QORStringList.h"
#include "StreamRoundTrip.h"

using dopingtest::FakeLevel;
using dopingtest::LengtheningServices;
using dopingtest::LevelTrack;
using dopingtest::message;
using dopingtest::RecordingAlerts;

namespace {

QORStringList string_list(const std::vector<std::string>& names) {
    QORStringList list;
    for (const auto& n : names) list.add(QORString(n.c_str()));
    return list;
}

void import_names(LevelTrack& track, const std::vector<std::string>& names) {
    const QORStringList list = string_list(names);
    // With false the names are handed over whole, so dropping a prefix such as "Level " is left to
    // the import itself.
    track.import_drawings(StringListNames(list, false));
}

// The report line of a drawing name left out, the name as shown.
std::string left_out(const std::string& shown) {
    // The caller passes the name already escaped: a backslash or quote gets a backslash before it,
    // and a newline appears as \x0a.
    return "Drawing name left out, it cannot name a drawing file: \"" + shown + "\"\n";
}


}  // namespace

// Names are sorted by number, then letter, and a name whose frame is taken moves on to the next.
// "3B" has no letter that counts, so it ties with "3", keeps its lead and takes 3, which leaves 4
// for "3". A number too large for an int counts as none, and the name goes before the numbered
// ones, at frame 1.
TEST(DopingImport, NamesPlaceKeysByTheirNumbers) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<int> frames;
        std::vector<std::string> keys;
        // Empty unless a case sets it: names that are accepted must print nothing.
        std::string reported = "";
    } cases[] = {
        {"numbers", {"1", "2", "4"}, {1, 2, 4}, {"1", "2", "4"}},
        {"letters follow their number", {"3", "3a", "3b"}, {3, 4, 5}, {"3", "3a", "3b"}},
        {"sorted by number", {"5", "2"}, {2, 5}, {"2", "5"}},
        {"no numbers", {"A", "B"}, {1, 2}, {"A", "B"}},
        {"equal places keep their order", {"Z", "Y", "X"}, {1, 2, 3}, {"Z", "Y", "X"}},
        {"upper-case letter is no letter", {"3B", "3"}, {3, 4}, {"3B", "3"}},
        {"prefix before a blank is dropped", {"Level 7a"}, {7}, {"7a"}},
        {"number too large for an int", {"99999999999", "2"}, {1, 2}, {"99999999999", "2"}},
        {"names no file can carry are left out, one line each",
         {"1", "../2", "3", "", "a\\b", "..", "4\n5", "x/\"y"},
         {1, 3},
         {"1", "3"},
         left_out("../2") + left_out("") + left_out("a\\\\b") + left_out("..") + left_out("4\\x0a5") +
             left_out("x/\\\"y")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeLevel level;
        LevelTrack track(&level, 10);
        // The whole output is compared, so a missing, extra or misplaced line fails.
        EXPECT_EQ(stderr_of([&] { import_names(track, c.names); }), c.reported);
        EXPECT_EQ(track.key_frames_list(), c.frames);
        EXPECT_EQ(track.key_names(), c.keys);
    }
}

TEST(DopingImport, TakenFramesPushNamesOnAndFindTheirDrawings) {
    FakeLevel level;
    level.number_drawings(3);
    LevelTrack track(&level, 10);
    track.set_prefix(QORString("A"));
    import_names(track, {"2"});
    import_names(track, {"2", "3"});
    // The first import put "2" at frame 2. In the second, "2" finds that frame taken and goes to
    // 3, which pushes "3" on to 4.
    EXPECT_EQ(track.key_frames_list(), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(track.drawing_at(2), 102);
    // The key keeps its name when it is pushed on: at frame 3 it is still "2", found in the level
    // as "A 2" with id 102.
    EXPECT_EQ(track.drawing_at(3), 102);
    EXPECT_EQ(track.drawing_at(4), 103);
    EXPECT_EQ(*track.find_key(2)->stored_data()->label(), "A 2");
}

// A run of blanks counts as one break, and the word ends at the next blank. A name without a blank
// gives an empty word but still counts, so the positions match the list.
TEST(DopingImport, FirstWordSourceTakesTheWordAfterTheFirstBlank) {
    const QORStringList list = string_list({"A 12a extra", "A   7", "none"});
    StringListNames words(list, true);
    ASSERT_EQ(words.count(), 3);
    EXPECT_EQ(words.name_at(0), "12a");
    EXPECT_EQ(words.name_at(1), "7");
    EXPECT_EQ(words.name_at(2), "");
}

// Frame -1 means no usable number, as for 2147483648, one more than a 32-bit int holds. The letter
// is the character code less 96, so 'a' gives 1, and anything below 'a', such as '_' at 95, gives
// 0. The byte 0xe9 must be taken as unsigned: 233 - 96 = 137, where a signed char would go
// negative.
TEST(DopingImport, PlacesReadLikeACLocaleScan) {
    struct Case {
        const char* name;
        long long frame;
        int letter;
    } cases[] = {{"12", 12, 0},  {"12a", 12, 1}, {"12b", 12, 2},       {" 4c", 4, 3},  {"-3", -3, 0},
                 {"+5", 5, 0},   {"x", -1, 0},   {"2147483648", -1, 0}, {"7 b", 7, 2}, {"9\xe9", 9, 0xe9 - 96},
                 {"", -1, 0},    {"8_", 8, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DrawingPlace p = drawing_place(QORString(c.name));
        EXPECT_EQ(p.frame, c.frame);
        EXPECT_EQ(p.letter, c.letter);
    }
}

// The sheet has 10 frames, so 12 drawings leave 2 beyond it. Answer 1 lengthens the sheet to 12
// and answer 0 leaves it at 10. Without services nothing can lengthen it, so the alert only
// informs and its answer of 1 changes nothing.
TEST(DopingImport, ALevelLongerThanTheSheetAsksOrReports) {
    struct Case {
        const char* what;
        int drawings;
        bool services;
        int answer;
        int frames_after;
        const char* count_key;
    } cases[] = {
        {"ignored", 12, true, 0, 10, "kalinkpaint/ManyDrawings"},
        {"lengthened", 12, true, 1, 12, "kalinkpaint/ManyDrawings"},
        {"one beyond", 11, true, 0, 10, "kalinkpaint/OneDrawing"},
        {"no services", 12, false, 1, 10, "kalinkpaint/ManyDrawings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeLevel level;
        level.number_drawings(c.drawings);
        LevelTrack track(&level, 10);
        RecordingAlerts alerts(c.answer);
        // Made anew for each case and destroyed at its end, so a case without services does not
        // find those of the case before.
        std::unique_ptr<LengtheningServices> services(c.services ? new LengtheningServices : nullptr);
        track.import_drawings(LevelDrawingNames(level));
        // Must stop the test on failure, because the next line takes the first alert.
        ASSERT_EQ(alerts.alerts.size(), 1u);
        const auto& a = alerts.alerts[0];
        const std::string beyond = std::to_string(c.drawings - 10);
        // The message for a single drawing takes no number; the one for several gets the count
        // beyond the sheet, such as "2".
        const QORMessage count = c.drawings - 10 == 1 ? QORMessage(c.count_key)
                                                      : QORMessage(c.count_key, MessageText(beyond.c_str()));
        EXPECT_EQ(a.title, message("kalinkpaint/ImportLongLevel"));
        if (c.services) {
            const std::string m = std::to_string(c.drawings);
            // The arguments are the level's name, the length the sheet would need, and the count
            // message nested as a whole.
            EXPECT_EQ(a.text, QORMessage("kalinkpaint/LevelLengthenIgnore", MessageText("A"), MessageText(m.c_str()),
                                         count)
                                  .text.c_str());
            EXPECT_EQ(a.first, message("base/Lengthen"));
            EXPECT_EQ(a.second, message("base/Ignore"));
        } else {
            EXPECT_EQ(a.text, QORMessage("kalinkpaint/LevelIgnore", MessageText("A"), count).text.c_str());
        }
        EXPECT_EQ(track.frame_count(), c.frames_after);
        // The drawings are numbered from 1 without gaps, so there is one key for each frame of the
        // sheet, and names beyond its end have made no key.
        EXPECT_EQ(static_cast<int>(track.list_key_cells().size()), c.frames_after);
        EXPECT_EQ(track.last_key_frame(), c.frames_after);
    }
}

TEST(DopingImport, MessagesOfTheImportAreInTheCatalogue) {
    for (const char* key : {"kalinkpaint/ImportLongLevel", "kalinkpaint/OneDrawing", "kalinkpaint/ManyDrawings",
                            "kalinkpaint/LevelLengthenIgnore", "kalinkpaint/LevelIgnore", "base/Lengthen",
                            "base/Ignore", "kalinkpaint/UndoSetNewPalette"}) {
        SCOPED_TRACE(key);
        // A key the catalogue lacks shows up as a text containing "[Unknown".
        EXPECT_EQ(message(key).find("[Unknown"), std::string::npos);
    }
}

TEST(DopingImport, FramesNeededCoversTheLastNameAndTheKeysAlready) {
    FakeLevel level;
    LevelTrack track(&level, 20);
    // With no keys yet, the last name's number decides. Asking places nothing: a key left at 9
    // would make the answers below larger.
    EXPECT_EQ(track.frames_needed(StringListNames(string_list({"1", "9"}), false)), 9);
    import_names(track, {"5"});
    // Two names after the key at 5 need 7 frames, more than the last name's 3.
    EXPECT_EQ(track.frames_needed(StringListNames(string_list({"1", "3"}), false)), 7);
    // The last name's frame is taken: it moves on to the next free one.
    EXPECT_EQ(track.frames_needed(StringListNames(string_list({"5"}), false)), 6);
}

// Binding happens when the track gets its parent. A track that is not doped still takes the name,
// prefix and paper orientation from the level, but gets no keys.
TEST(DopingTrack, BindingNamesTheColumnAndImportsADopedLevel) {
    for (bool doped : {true, false}) {
        SCOPED_TRACE(doped);
        FakeLevel level;
        level.drawings = {{"A 1", 11, -1}, {"A 2", 12, 3}, {"A 4", 14, 0}};
        SubColumn sheet;
        SubColumn column;
        column.make_header_cells();
        column.set_parent(&sheet);
        LevelTrack track(&level, 10, doped);
        track.set_parent(&column);
        ASSERT_NE(column.name(), nullptr);
        EXPECT_EQ(*column.name(), "A");
        EXPECT_EQ(track.prefix(), "A");
        // The first drawing has no orientation to give, so the second one's 3 is used; the 0 of
        // the last does not replace it.
        EXPECT_EQ(track.paper_orientation(), 3);
        if (doped) {
            EXPECT_EQ(track.key_frames_list(), (std::vector<int>{1, 2, 4}));
            EXPECT_EQ(track.drawing_at(1), 11);
            // Frame 3 has no key of its own and shows the drawing held from frame 2.
            EXPECT_EQ(track.drawing_at(3), 12);
            EXPECT_EQ(track.drawing_at(4), 14);
            EXPECT_EQ(*track.find_key(4)->stored_data()->label(), "A 4");
        } else {
            EXPECT_TRUE(track.key_frames_list().empty());
        }
    }
}

TEST(DopingTrack, WithoutALevelNothingIsBoundOrFound) {
    FakeLevel level;
    level.has_list = false;
    level.number_drawings(2);
    // The cast gives both list elements the same type, without which the list would not compile.
    // The second level does hold two drawings, but has_list is off, so they must not be used.
    for (FakeLevel* l : {static_cast<FakeLevel*>(nullptr), &level}) {
        SubColumn sheet;
        SubColumn column;
        column.make_header_cells();
        column.set_parent(&sheet);
        LevelTrack track(l, 10);
        track.set_parent(&column);
        EXPECT_TRUE(track.key_frames_list().empty());
        EXPECT_EQ(track.paper_orientation(), DopingSubColumn::kNoOrientation);
        track.set_text_at(QORString("1"), 1);
        EXPECT_EQ(track.drawing_at(1), -1);
        EXPECT_FALSE(track.create_missing_drawings());
        EXPECT_EQ(track.text_source(), "");
    }
}

TEST(DopingTrack, MissingDrawingsAreMadeInNameOrderWithTheirPegging) {
    dopingtest::FakeDrawings access;
    FakeLevel level;
    level.drawings = {{"A 1", 11, -1}, {"A 10", 20, -1}};
    LevelTrack track(&level, 20);
    track.set_prefix(QORString("A"));
    import_names(track, {"1", "3", "10"});
    ASSERT_EQ(track.drawing_at(3), -1);
    // Set while the name has no drawing yet, so the value has to be carried over once the drawing
    // is made.
    static_cast<DopingKeyCell*>(track.find_key(3))->set_pegging(2.5);
    // A name that reached the track another way is never made a file.
    track.set_text_at(QORString("12"), 12);
    static_cast<DopingCellData*>(track.find_key(12)->stored_data())->set_drawing_name(QORString("a/b"));
    // The first drawing the level makes gets id 500. The access double refuses to write to an id
    // it does not know, so the entry must be there beforehand.
    access.loadable[500] = 0.0;
    EXPECT_EQ(stderr_of([&] { EXPECT_TRUE(track.create_missing_drawings()); }), left_out("a/b"));
    EXPECT_EQ(level.created, (std::vector<std::string>{"A 3"}));
    ASSERT_EQ(level.drawings.size(), 3u);
    // In natural order 3 comes before 10, so the new drawing goes between the two. Plain text
    // order would have put it after "A 10".
    EXPECT_EQ(level.drawings[1].name, "A 3");
    EXPECT_EQ(track.drawing_at(3), 500);
    EXPECT_DOUBLE_EQ(access.loadable[500], 2.5);
    // "A 3" now exists and "a/b" is still refused, so there is nothing left to make.
    EXPECT_FALSE(track.create_missing_drawings());
}

// A second text at frame 5 renames the key there instead of adding another, so its drawing becomes
// 103. The refused name leaves no key at 7.
TEST(DopingTrack, LipSyncKeysHoldAndCheckTheirNames) {
    FakeLevel level;
    level.number_drawings(3);
    LevelTrack track(&level, 10);
    track.set_prefix(QORString("A"));
    track.set_text_at(QORString("2"), 5);
    track.set_text_at(QORString("3"), 5);
    EXPECT_EQ(stderr_of([&] { track.set_text_at(QORString("../3"), 7); }), left_out("../3"));
    EXPECT_EQ(track.key_frames_list(), (std::vector<int>{5}));
    EXPECT_EQ(track.find_key(5)->interpolation_mode(), kKeyHold);
    EXPECT_EQ(track.drawing_at(5), 103);
}

// The whole label is compared, prefix included: "A 2" matches, while "3" does not match the key
// shown as "A 3", which stays.
TEST(DopingTrack, KeysAreRemovedByTheirShownText) {
    FakeLevel level;
    LevelTrack track(&level, 10);
    track.set_prefix(QORString("A"));
    import_names(track, {"1", "2", "3"});
    track.remove_keys_named(string_list({"A 2", "3"}));
    EXPECT_EQ(track.key_names(), (std::vector<std::string>{"1", "3"}));
}

TEST(DopingTrack, PrefixPlacementChangesEveryLabel) {
    FakeLevel level;
    LevelTrack track(&level, 10);
    import_names(track, {"1", "2"});
    // The keys exist already, so their labels have to be made again when the prefix or its place
    // changes.
    track.set_prefix(QORString("Lvl"));
    EXPECT_EQ(*track.find_key(2)->stored_data()->label(), "Lvl 2");
    track.set_prefix_first(false);
    EXPECT_EQ(*track.find_key(2)->stored_data()->label(), "2 Lvl");
}

TEST(DopingTrack, RetimingMovesEachKeyToItsNewFrame) {
    FakeLevel level;
    LevelTrack track(&level, 10);
    import_names(track, {"1", "2", "3"});
    IntBuffer from, to;
    for (int f : {2, 3}) from.append(f);
    for (int f : {5, 8}) to.append(f);
    // The two lists are paired by position: 2 goes to 5 and 3 to 8. The key at 1 is not listed and
    // stays.
    track.retime_keys(from, to);
    EXPECT_EQ(track.key_frames_list(), (std::vector<int>{1, 5, 8}));
    EXPECT_EQ(track.key_names(), (std::vector<std::string>{"1", "2", "3"}));
}

TEST(DopingTrack, CopiesRememberTheSourceLevelAndRelink) {
    FakeLevel level;
    SubColumn sheet;
    SubColumn column;
    column.set_parent(&sheet);
    LevelTrack track(&level, 10);
    track.set_parent(&column);
    track.set_pegging_display(DopingSubColumn::kPegLetters);
    // The qualified call runs this class's own clone without virtual dispatch. The copy is in no
    // sheet, so it has to carry the level's path and the relink mark itself.
    std::unique_ptr<DopingSubColumn> copy(static_cast<DopingSubColumn*>(track.DopingSubColumn::clone()));
    EXPECT_TRUE(copy->relink());
    EXPECT_EQ(copy->stored_path(), "/levels/A.lvl");
    EXPECT_EQ(copy->pegging_display(), DopingSubColumn::kPegLetters);
    EXPECT_EQ(copy->prefix(), "A");
    // A copy of a copy outside any sheet keeps the first source's path.
    std::unique_ptr<DopingSubColumn> again(static_cast<DopingSubColumn*>(copy->clone()));
    EXPECT_EQ(again->stored_path(), "/levels/A.lvl");
    // Taking the mark also clears it, so the second call gives false.
    EXPECT_TRUE(again->take_relink());
    EXPECT_FALSE(again->take_relink());
}

// Numbers compare by value, case is ignored, letters come before digits, and a name comes before
// its own extension, as "12" before "12a".
TEST(DopingTrack, CompareNamesIsTheNaturalOrder) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {{"9", "10", -1}, {"a", "A", 0}, {"a", "1", -1}, {"12", "12a", -1}, {"A 10", "A 3", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.b);
        const int r = DopingSubColumn::compare_names(QORString(c.a), QORString(c.b));
        // Reduces the result to -1, 0 or 1, since only its sign matters.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
    }
}

// ---- stored forms

namespace {

// Each flag says whether the version stored that member. The flags stand in the order in which the
// members are written, which the positional rows of the cases rely on.
struct OldFields {
    int version;
    bool orientation, asset, extra_int, pegging, relink, colour;
};

// A stored DopingSubColumn of the version: an empty track part, prefix "P",
// postfix, then the members that version has, and a marker after it.
std::string old_track(bool binary, const OldFields& f) {
    SubColumn empty;
    QORColour red(1.0, 0.0, 0.0, 1.0, false);
    roundtrip::Record r(DopingSubColumn::descriptor(), [&](QOROStream& o) {
        empty.storer(o);
        store_string(o, QORString("P"));
        // The 0 places the prefix after the name, so the tests expect prefix_first() to be false.
        o << 0;
        if (f.orientation) o << 2;
        // The asset index is written as a long, unlike the int members around it.
        if (f.asset) o << 7L;
        // No getter shows this integer. If the reader failed to step over it, the members after it
        // and the marker would come out wrong.
        if (f.extra_int) o << 4242;
        // The pegging display first, then its units.
        if (f.pegging) o << 0 << 3;
        if (f.relink) {
            o << 1;
            store_string(o, QORString("/old/L"));
        }
        if (f.colour) o << static_cast<const QORObject*>(&red);
    });
    QORString marker("end");
    return roundtrip::write(
        binary, [&](QOROStream& o) { o << static_cast<const QORObject*>(&r) << static_cast<const QORObject*>(&marker); },
        f.version);
}

}  // namespace

// The stored track is read back as a plain DopingSubColumn with no level behind it, so what it
// shows can come only from the stream. The colour parts are exact in binary, so none is rounded on
// the way.
TEST(DopingTrackStreams, CurrentFormRoundTripsByteForByte) {
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        FakeLevel level;
        LevelTrack track(&level, 10);
        import_names(track, {"1", "3b"});
        track.set_prefix(QORString("Lev"));
        track.set_prefix_first(false);
        track.set_pegging_display(DopingSubColumn::kPegNumeric);
        track.set_pegging_units(3);
        track.set_asset_index(6);
        track.set_colour(QORColour(0.25, 0.5, 0.75, 1.0, false));
        const std::string bytes = roundtrip::write_object(binary, &track);
        auto back = roundtrip::read_object<DopingSubColumn>(bytes);
        ASSERT_EQ(back.error, 0);
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(back.object->prefix(), "Lev");
        EXPECT_FALSE(back.object->prefix_first());
        EXPECT_EQ(back.object->pegging_display(), DopingSubColumn::kPegNumeric);
        EXPECT_EQ(back.object->pegging_units(), 3);
        EXPECT_EQ(back.object->asset_index(), 6);
        EXPECT_TRUE(back.object->doped());
        EXPECT_FLOAT_EQ(back.object->colour_value().blue(), 0.75f);
        EXPECT_EQ(static_cast<int>(back.object->list_key_cells().size()), 2);
        // Writing the read track again also catches a member that is lost but has no check above.
        EXPECT_EQ(roundtrip::write_object(binary, back.object.get()), bytes);
    }
}

// A member the version lacks must get its default: orientation 1, asset 0, pegging display 2 with
// 8 units, no relink and no path, and an opaque colour without red. The values written differ from
// these, so a member that was skipped shows. The extra integer is gone from 135 on, and relink
// comes with 137.
TEST(DopingTrackStreams, OlderVersionsReadTheMembersTheyHave) {
    const OldFields cases[] = {
        {80, false, false, false, false, false, false},  {83, true, false, false, false, false, false},
        {90, true, true, false, false, false, false},    {100, true, true, true, false, false, false},
        {120, true, true, true, false, false, false},    {123, true, true, true, true, false, false},
        {133, true, true, true, true, false, true},      {135, true, true, false, true, false, true},
        {137, true, true, false, true, true, true},
    };
    for (bool binary : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.version) + (binary ? " binary" : " text"));
            roundtrip::Reading reading(old_track(binary, c));
            std::unique_ptr<QORObject> ob(reading.in.read_object(DopingSubColumn::descriptor()));
            // Comes out as "end" only if the track's reader took exactly its own members.
            std::unique_ptr<QORObject> marker(reading.in.read_object(QORString::descriptor()));
            ASSERT_EQ(reading.in.error(), 0);
            auto* t = dynamic_cast<DopingSubColumn*>(ob.get());
            ASSERT_NE(t, nullptr);
            auto* m = dynamic_cast<QORString*>(marker.get());
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(*m, "end");
            EXPECT_EQ(t->prefix(), "P");
            EXPECT_FALSE(t->prefix_first());
            EXPECT_EQ(t->paper_orientation(), c.orientation ? 2 : 1);
            EXPECT_EQ(t->asset_index(), c.asset ? 7 : 0);
            EXPECT_EQ(t->pegging_display(), c.pegging ? 0 : 2);
            EXPECT_EQ(t->pegging_units(), c.pegging ? 3 : 8);
            EXPECT_EQ(t->relink(), c.relink);
            EXPECT_EQ(t->stored_path().is_null(), !c.relink);
            EXPECT_FLOAT_EQ(t->colour_value().red(), c.colour ? 1.0f : 0.0f);
            EXPECT_FLOAT_EQ(t->colour_value().alpha(), 1.0f);
            EXPECT_TRUE(t->doped());
        }
    }
}

TEST(DopingTrackStreams, DamagedFormsGiveTheStreamsErrorAndNoTrack) {
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        FakeLevel level;
        LevelTrack track(&level, 10);
        import_names(track, {"1", "2"});
        track.set_prefix(QORString("Lev"));
        const std::string bytes = roundtrip::write_object(binary, &track);
        // Every cut of the stored form is refused, never half read (the last
        // two bytes close the stream, not the track).
        for (std::size_t n = 0; n + 2 < bytes.size(); ++n) {
            auto back = roundtrip::read_object<DopingSubColumn>(bytes.substr(0, n));
            // One failure is enough: stopping here keeps a broken reader from reporting each
            // further cut.
            if (back.object) {
                ADD_FAILURE() << "a track from " << n << " of " << bytes.size() << " bytes";
                break;
            }
        }
        // A colour member that is not a colour.
        QORString not_a_colour("red");
        roundtrip::Record r(DopingSubColumn::descriptor(), [&](QOROStream& o) {
            SubColumn empty;
            empty.storer(o);
            store_string(o, QORString("P"));
            // In stored order: prefix first, orientation, asset index as a long, pegging display,
            // units, and no relink. An empty path follows.
            o << 1 << 0 << 0L << 2 << 8 << 0;
            store_string(o, QORString());
            // A well-formed object of the wrong class, so the reader has to check the type and not
            // just whether reading worked.
            o << static_cast<const QORObject*>(&not_a_colour);
        });
        // Written as version 137 because the body has that version's members; under another number
        // it could fail for a different reason.
        auto wrong = roundtrip::read_object<DopingSubColumn>(roundtrip::write_object(binary, &r, 137));
        EXPECT_NE(wrong.error, 0);
        EXPECT_EQ(wrong.object, nullptr);
    }
}

// The settings go from one track through stored preferences into a second, fresh one. Neither
// needs a level.
TEST(DopingTrackStreams, PreferencesCarryTheDisplaySettings) {
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        LevelTrack track(nullptr, 10);
        track.set_prefix_first(false);
        track.set_pegging_display(DopingSubColumn::kPegLetters);
        track.set_pegging_units(5);
        std::unique_ptr<SubColPrefs> prefs(track.make_prefs());
        auto back = roundtrip::round_trip<DopingSubColPrefs>(binary, prefs.get());
        ASSERT_EQ(back.error, 0);
        ASSERT_NE(back.object, nullptr);
        LevelTrack other(nullptr, 10);
        other.apply_prefs(*back.object);
        EXPECT_FALSE(other.prefix_first());
        EXPECT_EQ(other.pegging_display(), DopingSubColumn::kPegLetters);
        EXPECT_EQ(other.pegging_units(), 5);
        // Before they carried the pegging, preferences give its defaults.
        roundtrip::Record old(DopingSubColPrefs::descriptor(), [](QOROStream& o) { o << 0; });
        // At version 110 the preferences held one integer, the prefix placement. The 0 still has
        // to be read as such, while display and units fall back to none and 8.
        auto read_old = roundtrip::read_object<DopingSubColPrefs>(roundtrip::write_object(binary, &old, 110));
        ASSERT_NE(read_old.object, nullptr);
        EXPECT_FALSE(read_old.object->prefix_first());
        EXPECT_EQ(read_old.object->pegging_display(), DopingSubColumn::kPegNone);
        EXPECT_EQ(read_old.object->pegging_units(), 8);
    }
}

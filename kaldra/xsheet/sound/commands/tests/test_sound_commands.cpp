/*
 * Runs the sound commands against a FakeSoundWindow, which supplies the files, the selected column
 * and the dialog's answers and records the commits. The tests cover building key cells from a
 * soundtrack, loading sound files as columns, and reaching both through the application's command
 * codes. RecordingAlerts catches the messages, which are compared with the catalogue texts that
 * msg looks up. Refused or cancelled work must leave keys and commits untouched.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "FakeSoundWindow.h"
#include "MainMenu.h"
#include "QORApp_PBC.h"
#include "RecordingAlerts.h"
#include "SoundCommands.h"
#include "SoundSubColumn.h"
#include "TempFolder.h"

namespace {

std::string msg(const char* key) { return QORMessage(key).text.c_str(); }

// A sound column of the window's sheet from a ".sndtrk" folder.
SoundSubColumn* add_sound(FakeSoundWindow& w, const std::string& folder, const char* name) {
    // The column gets its header cells and name first, then joins the window, and the sound is
    // added to it last.
    auto* column = new Column();
    column->make_header_cells();
    column->set_name(QORString(name));
    w.add_column(column);
    auto* track = new SoundSubColumn(QORString(folder.c_str()));
    w.add_sub_column(column, track);
    return track;
}

}  // namespace

// The alerts the commands raise must have catalogue texts, not the marked
// "[Unknown: ...]" stand-in the user would otherwise read.
TEST(SoundCommands, AlertTextsAreInTheCatalogue) {
    for (const char* key : {"xsheet/SoundFailed", "xsheet/SelectOneDrawingCol", "xsheet/NoMappingKnown",
                            "xsheet/NoMapping", "xsheet/NoSoundtrack"}) {
        const std::string text = msg(key);
        EXPECT_EQ(text.find("[Unknown"), std::string::npos) << text;
        EXPECT_FALSE(text.empty()) << key;
    }
}

TEST(DopeFromSoundtrack, RefusesWithoutAColumnMappingOrSoundtrack) {
    // Each case lacks one thing the command needs. A mapping text of "-" is reported differently
    // from an empty one, while "A^" is accepted.
    struct Case {
        bool column;
        const char* mapping;
        bool sound;
        const char* key;
    } cases[] = {
        {false, "A^", true, "xsheet/SelectOneDrawingCol"},
        {true, "-", true, "xsheet/NoMappingKnown"},
        {true, "", true, "xsheet/NoMapping"},
        {true, "A^", false, "xsheet/NoSoundtrack"},
    };
    TempFolder dir;
    const std::string folder = make_sound_folder(dir.path, "voice", 1.0, "AA 120");
    for (const Case& c : cases) {
        FakeSoundWindow w;
        FakeLipSyncColumn column;
        column.text = QORString(c.mapping);
        column.keys[3] = {"old", 1};
        if (c.column) w.selected = &column;
        if (c.sound) add_sound(w, folder, "voice");
        RecordingAlerts alerts;
        ScopedAlertHandler handler(&alerts);
        dope_from_soundtrack(w);
        ASSERT_EQ(alerts.texts.size(), 1u) << c.key;
        EXPECT_EQ(alerts.texts[0], msg(c.key));
        EXPECT_EQ(alerts.titles[0], msg("base/Alert"));
        // The refusals come before the dialog, so the user isn't asked for a range that couldn't
        // be used.
        EXPECT_EQ(w.dialog_runs, 0) << c.key;
        EXPECT_EQ(column.layout(), "3:old") << c.key;
        EXPECT_TRUE(w.commits.empty());
    }
}

TEST(DopeFromSoundtrack, DialogRangesAndOneUndoStep) {
    TempFolder dir;
    const std::string plain = dir.write("plain.wav", soundtest::wav(soundtest::WavShape{}));
    const std::string folder = make_sound_folder(dir.path, "voice", 1.0, "AA 120 M 80");
    FakeSoundWindow w;
    w.fps = 25;
    // The dialog counts frames without the head and tail: full frame = dialog frame + 2. The keys
    // at 5 and 9 therefore show as 3 and 7, and the last frame offered is 2 + 3 below the sheet's
    // count.
    w.head = 2;
    w.tail = 3;
    add_sound(w, plain, "no phonemes");
    add_sound(w, folder, "voice");
    FakeLipSyncColumn column;
    column.keys[5] = {"old", 1};
    column.keys[9] = {"old", 1};
    w.selected = &column;

    w.dialog_ok = false;
    dope_from_soundtrack(w);
    // The column loaded from plain.wav has no phonemes and so isn't offered.
    EXPECT_EQ(w.seen.names, (std::vector<QORString>{QORString("voice")}));
    EXPECT_EQ(w.seen.from, 1);
    EXPECT_EQ(w.seen.to, w.xsheet.frame_count() - 5);
    EXPECT_EQ(w.seen.keys_first, 3);  // trimmed
    EXPECT_EQ(w.seen.keys_last, 7);
    EXPECT_EQ(column.layout(), "5:old 9:old");  // cancelled: nothing changes
    EXPECT_TRUE(w.commits.empty());

    w.dialog_ok = true;
    w.pick_from = 1;  // full frame 3
    dope_from_soundtrack(w);
    // Comparing the whole list also proves that the cancelled run and this one left a single
    // commit between them.
    EXPECT_EQ(w.commits, (std::vector<std::string>{msg("xsheet/UndoApplyLipLibrary")}));
    // The sound's frames 1..6 written from full frame 3 on; the key at 9 is past the sound's end.
    const std::string layout = column.layout();
    // Searching backwards from position 0 can match just there, so this means that the layout
    // starts with the key at 3.
    EXPECT_EQ(layout.rfind("3:", 0), 0u) << layout;
    EXPECT_EQ(layout.find("5:old"), std::string::npos) << layout;
    EXPECT_NE(layout.find("9:old"), std::string::npos) << layout;
}

// A range whose full frame numbers lie past what an int numbers is refused
// with an alert; nothing changes.
TEST(DopeFromSoundtrack, ARangePastTheLastFrameNumberIsRefused) {
    // With a head of 10, the range 1 to 2147483647 begins at full frame 11, which fits, and ends
    // at 2147483657, which is reported. In the second case the start, 2147483646 + 10, is already
    // too large, so it is named instead of the end.
    struct Case {
        int from, to;
        const char* reported;  // the first full frame past the numbering
    } cases[] = {{1, 2147483647, "frame 2147483657,"}, {2147483646, 2147483647, "frame 2147483656,"}};
    TempFolder dir;
    const std::string folder = make_sound_folder(dir.path, "voice", 1.0, "AA 120 M 80");
    for (const Case& c : cases) {
        FakeSoundWindow w;
        w.head = 10;
        add_sound(w, folder, "voice");
        FakeLipSyncColumn column;
        column.keys[12] = {"old", 1};
        w.selected = &column;
        w.pick_from = c.from;
        w.pick_to = c.to;
        RecordingAlerts alerts;
        ScopedAlertHandler handler(&alerts);
        dope_from_soundtrack(w);
        EXPECT_EQ(column.layout(), "12:old") << c.from;
        EXPECT_EQ(column.edits, 0) << c.from;
        EXPECT_TRUE(w.commits.empty()) << c.from;
        EXPECT_EQ(alerts.texts.size(), 1u) << c.from;
        if (alerts.texts.size() != 1) continue;
        EXPECT_EQ(alerts.texts[0].find("[Unknown"), std::string::npos) << alerts.texts[0];
        EXPECT_NE(alerts.texts[0].find(c.reported), std::string::npos) << alerts.texts[0];
    }
}

TEST(LoadSound, MakesOneColumnPerFileAndAlertsTheBadOnes) {
    TempFolder dir;
    soundtest::WavShape w8;
    w8.data = soundtest::dc(100, 2, 16, 7);
    FakeSoundWindow w;
    // The broken file stands in the middle to show that loading goes on after a failure: one
    // alert, and columns for the files on either side.
    w.files = {QORString(dir.write("hello.wav", soundtest::wav(w8)).c_str()),
               QORString(dir.write("broken.wav", "RIFF nonsense").c_str()),
               QORString(make_sound_folder(dir.path, "voice", 0.5, "AA 100").c_str())};
    RecordingAlerts alerts;
    ScopedAlertHandler handler(&alerts);
    load_sound(w);
    EXPECT_EQ(alerts.count(msg("xsheet/SoundFailed")), 1);
    std::vector<std::string> names;
    for (SubColumn* s : w.xsheet.tracks_of_type(5)) {
        // The cast relies on type 5 marking sound sub-columns.
        auto* sound = static_cast<SoundSubColumn*>(s);
        EXPECT_NE(sound->track(), nullptr);
        names.push_back(sound->parent()->name()->c_str());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"hello", "voice"}));
    // Only the column loaded last is left selected.
    ASSERT_EQ(w.selected_columns.size(), 1u);
    EXPECT_EQ(*w.selected_columns[0]->name(), QORString("voice"));
    EXPECT_EQ(sound_columns_with_phonemes(w.xsheet).size(), 1u);
}

// The columns of one Load Sound are one step: Undo takes them all out and
// Redo puts them back; a run that adds nothing commits nothing.
TEST(LoadSound, IsOneUndoStep) {
    TempFolder dir;
    soundtest::WavShape w8;
    w8.data = soundtest::dc(100, 2, 16, 7);
    // Declared before the window and the recorder, so it is destroyed after them.
    ChangeManager manager(10);
    FakeSoundWindow w;
    ChangeRecorder recorder(manager);
    w.xsheet.set_recorder(&recorder);
    RecordingAlerts alerts;
    ScopedAlertHandler handler(&alerts);
    w.files = {QORString(dir.write("broken.wav", "RIFF nonsense").c_str())};
    load_sound(w);
    EXPECT_TRUE(w.commits.empty());
    EXPECT_FALSE(manager.can_undo());

    w.files = {QORString(dir.write("one.wav", soundtest::wav(w8)).c_str()),
               QORString(dir.write("two.wav", soundtest::wav(w8)).c_str())};
    load_sound(w);
    EXPECT_EQ(w.commits, std::vector<std::string>{msg("xsheet/UndoAddColumn")});
    ASSERT_EQ(w.xsheet.tracks_of_type(5).size(), 2u);
    // Kept as pointers: Redo must bring back the same objects, not newly loaded ones.
    const std::vector<SubColumn*> tracks = w.xsheet.tracks_of_type(5);
    manager.undo();
    EXPECT_TRUE(w.xsheet.tracks_of_type(5).empty());
    // Nothing is left to undo after one step, so both columns were recorded together.
    EXPECT_FALSE(manager.can_undo());
    manager.redo();
    EXPECT_EQ(w.xsheet.tracks_of_type(5), tracks);
    manager.undo();
    // The recorder is destroyed before the window, so the sheet has to let go of it first.
    w.xsheet.set_recorder(nullptr);
}

namespace {

struct PortableApp : QORApp_PBC {
    bool open_document(const QORString&) override { return true; }
};

// Globals, because the callbacks registered below capture nothing.
FakeSoundWindow* g_window = nullptr;
int g_imports = 0;

}  // namespace

TEST(SoundCommands, RegisteredCodesReachTheirCommands) {
    PortableApp app;
    // Merging the table gives the command ids their codes, which command_code_for_id looks up.
    app.merge_command_table(main_command_pairs().data());
    FakeSoundWindow w;
    register_sound_commands(app, [](QORApp_PBC&) -> SoundCommandWindow* { return g_window; });
    SoundCommand::set_pencil_test_import([](SoundCommandWindow&) { ++g_imports; });
    struct Case {
        int id, code;
    } cases[] = {{51051, 712}, {51099, 714}, {51052, 732}};
    for (const Case& c : cases) EXPECT_EQ(app.command_code_for_id(c.id), c.code) << c.id;
    // Code 713 is registered too, though no id is checked for it above.
    for (int code : {712, 713, 714, 732}) {
        auto* command = dynamic_cast<SoundCommand*>(app.find_command(code));
        ASSERT_NE(command, nullptr) << code;
        EXPECT_EQ(command->code(), code);
    }
    RecordingAlerts alerts;
    ScopedAlertHandler handler(&alerts);
    app.find_command(714)->execute(app);  // no window: nothing happens
    EXPECT_TRUE(alerts.texts.empty());
    g_window = &w;
    app.find_command(713)->execute(app);
    EXPECT_TRUE(alerts.texts.empty());
    // The window has no selected column, so the alert shows that 714 reached dope_from_soundtrack.
    app.find_command(714)->execute(app);
    EXPECT_EQ(alerts.count(msg("xsheet/SelectOneDrawingCol")), 1);
    app.find_command(732)->execute(app);
    EXPECT_EQ(g_imports, 1);
    // Both settings outlast the test, and g_window would otherwise point to a window that is gone.
    g_window = nullptr;
    SoundCommand::set_pencil_test_import(nullptr);
}

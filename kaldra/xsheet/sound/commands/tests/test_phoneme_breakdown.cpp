/*
 * Checks how a track's timed phonemes become key cells in a drawing column. The tests write their
 * input into a temporary folder, load or build a SoundTrack from it and run
 * apply_phoneme_breakdown on a FakeLipSyncColumn. The column's layout string, key flags or edit
 * count are then compared with what is expected. Input that can't be used must return false,
 * report why and leave the column as it was.
 */
#include <gtest/gtest.h>

#include <memory>

#include "CapturedStderr.h"
#include "FakeSoundWindow.h"
#include "PhoneToKeyMap.h"
#include "PhonemeBreakdown.h"
#include "PhonemeTables.h"
#include "RecordingAlerts.h"
#include "TempFolder.h"

namespace {

// The drawing the fake column's default map gives a symbol: one letter per group.
std::string drawing(const char* symbol) {
    // A negative group counts as 0, so a symbol without a group gets the letter A.
    return std::string(1, static_cast<char>('A' + std::max(phonemes::lipsync_group(symbol), 0)));
}

std::string sub(std::string pattern) {
    for (const char* s : {"AA", "OW", "M", "B"}) {
        const std::string tag = std::string("<") + s + ">";
        for (std::size_t at; (at = pattern.find(tag)) != std::string::npos;) pattern.replace(at, tag.size(), drawing(s));
    }
    return pattern;
}

}  // namespace

TEST(PhonemeBreakdown, WalksPhonemesIntoKeyCells) {
    // At 25 fps a frame lasts 40 ms: AA 120 fills frames 1 to 3, M 80 fills 4 and 5, and a closing
    // key at 6 repeats the last drawing. At 24 fps a frame is about 41.7 ms, so frame 2 of the
    // shared case holds 18.3 ms of AA, 10 of B and 13.3 of M: AA keeps it and B gets no key. An
    // offset of 0.5 s is 12 frames, which puts the first key at 13.
    struct Case {
        const char* what;
        double fps;
        float offset;
        const char* phonemes;
        // Both ends are inclusive: with last at 3 the closing key lands on 3, the old key at 2
        // goes and the one at 10 stays.
        int first, last;
        const char* mapping;  // null: one letter per group
        const char* before;   // keys before, "frame" each at drawing "old"
        std::string after;
    } cases[] = {
        {"whole frames", 25, 0, "AA 120\nM 80\n", 1, 100, nullptr, "", sub("1:<AA> 4:<M> 6:<M>")},
        {"shared frame goes to the largest share", 24, 0, "AA 60 B 10 M 200", 1, 100, nullptr, "",
         sub("1:<AA> 3:<M> 7:<M>")},
        {"equal drawings make one key", 25, 0, "AA 120 M 80 OW 80", 1, 100, "", "", "1:1"},
        {"an early end closes at the last frame; later keys stay", 25, 0, "AA 120 M 80", 1, 3, nullptr, "2 10",
         sub("1:<AA> 3:<AA> 10:old")},
        {"a range starting inside a phoneme", 25, 0, "AA 120 M 80", 3, 100, nullptr, "",
         sub("3:<AA> 4:<M> 6:<M>")},
        {"an unknown symbol takes group 0", 25, 0, "QQQ 120", 1, 100, nullptr, "", "1:A 4:A"},
        {"the offset delays the first key", 24, 0.5f, "AA 125", 1, 100, nullptr, "", sub("13:<AA> 16:<AA>")},
        {"a range past the column's frames", 25, 0, "AA 120 M 80", 1, 100, nullptr, "", sub("1:<AA> 4:<M> 5:<M>")},
    };
    TempFolder dir;
    int n = 0;
    for (const Case& c : cases) {
        const std::string folder = make_sound_folder(dir.path, "v" + std::to_string(n++), 1.0, c.phonemes, c.offset);
        std::unique_ptr<SoundTrack> track(SoundTrack::load(QORString(folder.c_str())));
        ASSERT_NE(track, nullptr) << c.what;
        FakeLipSyncColumn column;
        // The case is picked by its description, so rewording that text would lose the 5-frame
        // limit that pulls the closing key from 6 to 5.
        if (std::string(c.what).find("past the column") != std::string::npos) column.frames = 5;
        for (int f : {2, 10})
            if (std::string(c.before).find(std::to_string(f)) != std::string::npos) column.keys[f] = {"old", 1};
        const PhoneToKeyMap map(c.mapping ? QORString(c.mapping) : column.text);
        EXPECT_TRUE(apply_phoneme_breakdown(track.get(), column, map, c.first, c.last, c.fps)) << c.what;
        EXPECT_EQ(column.layout(), c.after) << c.what;
    }
}

TEST(PhonemeBreakdown, HeldFlagDropsBetweenClosingAndOpeningShapes) {
    // "D" (index 10..27) before "AA" (33..51) is written with the flag 0.
    ASSERT_GE(phonemes::lipsync_index("D"), 10);
    ASSERT_LE(phonemes::lipsync_index("D"), 27);
    ASSERT_GE(phonemes::lipsync_index("AA"), 33);
    TempFolder dir;
    std::unique_ptr<SoundTrack> track(
        SoundTrack::load(QORString(make_sound_folder(dir.path, "h", 1.0, "D 80 AA 80").c_str())));
    FakeLipSyncColumn column;
    ASSERT_TRUE(apply_phoneme_breakdown(track.get(), column, PhoneToKeyMap(column.text), 1, 100, 25));
    // Checked before indexing, since [] can create a missing entry whose flag of 0 would look like
    // the expected one.
    ASSERT_TRUE(column.keys.count(1));
    EXPECT_EQ(column.keys[1].second, 0);
    EXPECT_EQ(column.keys[3].second, 1);
}

TEST(PhonemeBreakdown, MissingPhonemesAreToldOnStderrAndWriteNothing) {
    TempFolder dir;
    FakeLipSyncColumn column;
    column.keys[4] = {"old", 1};
    const PhoneToKeyMap map(column.text);
    soundtest::WavShape w;
    w.data = soundtest::dc(800, 2, 16, 1);
    SoundTrack plain(dir.write("plain.wav", soundtest::wav(w)).c_str());
    EXPECT_EQ(stderr_of([&] { EXPECT_FALSE(apply_phoneme_breakdown(&plain, column, map, 1, 10, 24)); }),
              "No phoneme file.\n");
    // A relative name is looked up beside the sound file, as the folder in the expected message
    // shows.
    plain.set_phoneme_file_name(QORString("gone.phn"));
    EXPECT_EQ(stderr_of([&] { EXPECT_FALSE(apply_phoneme_breakdown(&plain, column, map, 1, 10, 24)); }),
              "Couldn't open " + dir.path + "/gone.phn\n");
    EXPECT_EQ(column.layout(), "4:old");
    EXPECT_EQ(column.edits, 0);
}

// A phoneme file or offset that reaches past the frames an int numbers is
// refused with an alert, and nothing is written: no frame number wraps.
TEST(PhonemeBreakdown, FramesPastWhatASheetNumbersAreRefused) {
    // At 24 fps 50000000000 ms make 1200000000 frames, which an int still holds; the second such
    // phoneme brings the sum to 2400000000, past 2147483647. So the running total has to be
    // checked as well as each length. The range 1 to 100 doesn't excuse the later frames.
    struct Case {
        const char* what;
        float offset;
        const char* phonemes;
    } cases[] = {
        {"a phoneme of thirty years", 0, "AA 120 M 999999999999 B 80"},
        {"phonemes that add up past the last frame", 0, "AA 50000000000 M 50000000000 B 80"},
        {"an offset of thirty years", 1.0e9f, "AA 120 M 80"},
        {"a phoneme that runs thirty years back", 0, "AA 120 M -999999999999 B 80"},
    };
    TempFolder dir;
    int n = 0;
    for (const Case& c : cases) {
        const std::string folder = make_sound_folder(dir.path, "x" + std::to_string(n++), 1.0, c.phonemes, c.offset);
        std::unique_ptr<SoundTrack> track(SoundTrack::load(QORString(folder.c_str())));
        ASSERT_NE(track, nullptr) << c.what;
        FakeLipSyncColumn column;
        column.keys[4] = {"old", 1};
        RecordingAlerts alerts;
        ScopedAlertHandler handler(&alerts);
        EXPECT_FALSE(apply_phoneme_breakdown(track.get(), column, PhoneToKeyMap(column.text), 1, 100, 24)) << c.what;
        EXPECT_EQ(column.layout(), "4:old") << c.what;
        EXPECT_EQ(column.edits, 0) << c.what;
        EXPECT_EQ(alerts.texts.size(), 1u) << c.what;
        // EXPECT_EQ doesn't end the test, so this keeps texts[0] from being read when there is no
        // alert.
        if (alerts.texts.size() != 1) continue;
        EXPECT_EQ(alerts.texts[0].find("[Unknown"), std::string::npos) << alerts.texts[0];
        EXPECT_NE(alerts.texts[0].find("2147483647"), std::string::npos) << alerts.texts[0];
    }
}

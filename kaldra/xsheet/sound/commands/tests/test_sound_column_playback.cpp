/*
 * Plays a sound column's track through a NullAudioSink and then takes the track away, once by
 * reloading and once by deleting the column. In both cases the player must end up stopped, without
 * a track and out of the playing count.
 */
#include <gtest/gtest.h>

#include <memory>

#include "AudioSink.h"
#include "DirectSoundPlayer.h"
#include "FakeSoundWindow.h"
#include "NullAudioSink.h"
#include "SoundSubColumn.h"
#include "TempFolder.h"

namespace {

std::unique_ptr<AudioSink> manual_sink() { return std::make_unique<NullAudioSink>(false); }

}  // namespace

// A player of a column's track never outlives the track: reloading the
// column or deleting it stops the player before the track goes.
TEST(SoundColumnPlayback, ReloadingOrDeletingTheColumnStopsItsPlayer) {
    // The factory is shared state, so the old one is kept here and put back at the end.
    const AudioSinkFactory saved = audio_sink_factory();
    audio_sink_factory() = &manual_sink;
    TempFolder dir;
    soundtest::WavShape w;
    w.data = soundtest::dc(22050 * 2, 2, 16, 40);
    const std::string path = dir.write("voice.wav", soundtest::wav(w));
    for (bool reload : {true, false}) {
        FakeSoundWindow window;
        auto* column = new Column();
        column->make_header_cells();
        window.add_column(column);
        auto* sound = new SoundSubColumn(QORString(path.c_str()));
        window.add_sub_column(column, sound);
        ASSERT_NE(sound->track(), nullptr);
        DirectSoundPlayer player(sound->track());
        // Counts are compared with this starting value, so other players don't disturb the check.
        const int before = playing_count();
        player.play();
        ASSERT_EQ(playing_count(), before + 1);
        if (reload) {
            // A result of false goes together with a track being present afterwards.
            EXPECT_FALSE(sound->reload());
            EXPECT_NE(sound->track(), nullptr);
        } else {
            // The removed column belongs to the caller, and deleting it takes its track along.
            delete window.xsheet.remove_column(column);
        }
        EXPECT_EQ(player.track(), nullptr) << reload;
        EXPECT_EQ(player.state(), SoundPlayer::kStopped);
        EXPECT_EQ(playing_count(), before);
        EXPECT_EQ(player.refill(), 0);  // a late tick reads nothing
    }
    audio_sink_factory() = saved;
}

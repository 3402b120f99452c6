// How the sound column's view and inspector reach the sound player without
// depending on it: the playback library installs a maker of players and the
// calls over all of them. Without one installed no column plays.
#pragma once
#include <memory>

class SoundTrack;

class SoundColumnPlayer {
public:
    virtual ~SoundColumnPlayer() = default;
    virtual void play() = 0;
    virtual void stop() = 0;
};

struct SoundPlayerServices {
    // A player for the track, in the program's list of players; null when the
    // track cannot be played.
    std::unique_ptr<SoundColumnPlayer> (*make)(SoundTrack& track) = nullptr;
    void (*stop_all)() = nullptr;
    int (*playing_count)() = nullptr;
    // The listener told when the last playing player stops (null to clear).
    void (*set_end_listener)(void (*listener)()) = nullptr;
};

void install_sound_player_services(const SoundPlayerServices& services);
const SoundPlayerServices& sound_player_services();

std::unique_ptr<SoundColumnPlayer> make_sound_column_player(SoundTrack& track);
void stop_all_sound_columns();
int sound_columns_playing();
void set_sound_columns_end_listener(void (*listener)());

/*
 * Holds one process-wide table of sound player functions and guards each forwarded call, so that a
 * null entry gives no player, a count of zero or no action.
 */
#include "SoundPlayerSeam.h"

namespace {
SoundPlayerServices& services() {
    // Built on first use, so a call during static initialisation also finds a constructed table.
    static SoundPlayerServices s;
    return s;
}
}  // namespace

void install_sound_player_services(const SoundPlayerServices& s) { services() = s; }
const SoundPlayerServices& sound_player_services() { return services(); }

std::unique_ptr<SoundColumnPlayer> make_sound_column_player(SoundTrack& track) {
    return services().make != nullptr ? services().make(track) : nullptr;
}

void stop_all_sound_columns() {
    if (services().stop_all != nullptr) services().stop_all();
}

int sound_columns_playing() { return services().playing_count != nullptr ? services().playing_count() : 0; }

void set_sound_columns_end_listener(void (*listener)()) {
    if (services().set_end_listener != nullptr) services().set_end_listener(listener);
}

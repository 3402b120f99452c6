// Lip-sync: a sound track's phoneme breakdown written into a drawing column
// as key cells, one drawing per mouth shape, over a frame range.
#pragma once

class LipSyncColumn;
class PhoneToKeyMap;
class SoundTrack;

// Writes the exposures of frames first .. last (full numbers) from the
// track's phoneme file at frames_per_second. False (nothing written) when the
// track has no phoneme file or it does not open, both told on stderr, or when
// its offset or phonemes reach a frame that lip_sync_frame_in_range refuses.
bool apply_phoneme_breakdown(SoundTrack* track, LipSyncColumn& column, const PhoneToKeyMap& map, int first, int last,
                             double frames_per_second);

// True when a full frame number fits the sheet's numbering (an int, either
// sign); otherwise alerts that lip sync would reach it, and false.
bool lip_sync_frame_in_range(double frame);

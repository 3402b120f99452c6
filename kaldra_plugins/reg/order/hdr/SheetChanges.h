// Filing edits of a track with the exposure sheet it belongs to: the change is
// already applied; a track outside any sheet keeps no undo record.
#pragma once

class Change;
class SubColumn;
class XSheet;

XSheet* sheet_of_track(SubColumn* track);
// Hands the applied change to the track's sheet, or deletes it.
void file_track_change(SubColumn* track, Change* change);
// Commits the sheet's pending changes as one undo step named by the key.
void commit_track_changes(SubColumn* track, const char* message_key);

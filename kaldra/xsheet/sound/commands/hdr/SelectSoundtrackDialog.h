// The "Select Soundtrack" dialog of Dope from Soundtrack: the sound columns
// that have a phoneme breakdown, and the From and to frames with the All and
// Keys buttons that fill them.
#pragma once

struct SoundtrackChoice;

class SelectSoundtrackDialog {
public:
    enum { kId = 6502, kList = 1026, kFrom = 1025, kTo = 1022, kAll = 1023, kKeys = 1024 };
    // Runs the dialog through the program's dialog runner; on OK the choice
    // holds the edits (text that is not a number counts as 0) and the
    // selected name. False when cancelled or nothing is selected.
    static bool run(SoundtrackChoice& choice);
};

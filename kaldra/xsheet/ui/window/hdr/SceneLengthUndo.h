// The undoable change of a scene's length together with its trims at start
// and end, so that undo restores all three and the window shows them again.
#pragma once
#include "Change.h"

class CoverSheet;
class XSheet;

class SceneLengthUndo : public Change {
public:
    // Made done: the creator's toggle puts the new values in place. The old
    // ones are read now (trims 0 without a cover sheet).
    SceneLengthUndo(XSheet* sheet, CoverSheet* trims, int new_length);
    SceneLengthUndo(XSheet* sheet, CoverSheet* trims, int new_length, int new_start, int new_end);
    void apply() override { set_length_and_trims(sheet_, trims_, old_length_, old_start_, old_end_); }
    void revert() override { set_length_and_trims(sheet_, trims_, new_length_, new_start_, new_end_); }

    // The sheet's views hear of the change and its window shows the new length.
    static void set_length_and_trims(XSheet* sheet, CoverSheet* trims, int length, int start, int end);

private:
    XSheet* sheet_;
    CoverSheet* trims_;
    int old_length_, new_length_;
    int old_start_, new_start_;
    int old_end_, new_end_;
};

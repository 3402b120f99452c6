// The undoable choice of a frame-number column's format: the cells' texts
// are rebuilt, the view takes the width the longest one needs, and the
// inspectors hear of it through the sheet's column selection.
#pragma once
#include "Change.h"

class FrameNumberSubColumn;

class FrameFormatChange : public Change {
public:
    // Sets the format at once.
    FrameFormatChange(FrameNumberSubColumn* track, int format);
    void apply() override { set(new_); }
    void revert() override { set(old_); }

private:
    void set(int format);
    FrameNumberSubColumn* track_;
    int new_, old_;
};

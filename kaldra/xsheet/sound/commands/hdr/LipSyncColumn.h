// What lip-sync needs of the drawing column it dopes: the level's mapping
// text, its frames and key cells, and undoable key edits made through the
// column's view in the exposure-sheet window.
#pragma once
#include <vector>

#include "QORString.h"

class LipSyncColumn {
public:
    virtual ~LipSyncColumn() = default;
    // The "PhoneMap" text of a drawing column's level; "" for other columns.
    virtual QORString mapping_text() const = 0;
    virtual int frame_count() const = 0;
    // Full frame numbers (1-based) at which key cells start, in order.
    virtual std::vector<int> key_frames() const = 0;
    // Removes the key cell that starts at the frame, as an undoable edit.
    virtual void remove_key(int frame) = 0;
    // Makes a key cell start at the frame (an undoable add when none does)
    // and sets its drawing; drawing columns ignore the held flag.
    virtual void set_key_drawing(int frame, const QORString& drawing, int held) = 0;
};

// The undoable edits of colour columns made in their inspectors: the space
// colours are mixed in, the view's display type and a key's colour. Each is
// made done (its creator applies it first) and redraws what it changed.
#pragma once
#include "Change.h"
#include "QORColour.h"

class ColourSubColumn;
class KeyCell;

class ColourInterpolationChange : public Change {
public:
    // Sets the space at once.
    ColourInterpolationChange(ColourSubColumn* track, int space);
    void apply() override { set(new_); }
    void revert() override { set(old_); }

private:
    void set(int space);
    ColourSubColumn* track_;
    int new_, old_;
};

// The display type belongs to the view; the record finds the view of the
// sub-column each time, so a view made again after a re-layout still follows.
class ColourDisplayChange : public Change {
public:
    ColourDisplayChange(ColourSubColumn* track, int type);
    void apply() override { set(new_); }
    void revert() override { set(old_); }

private:
    void set(int type);
    ColourSubColumn* track_;
    int new_, old_;
};

class KeyColourChange : public Change {
public:
    KeyColourChange(KeyCell* key, const QORColour& colour);
    void apply() override { set(new_); }
    void revert() override { set(old_); }

private:
    void set(const QORColour& colour);
    KeyCell* key_;
    QORColour new_, old_;
};

// The colour of a key, or all zero when it holds none.
QORColour key_colour(const KeyCell& key);

// The undoable moves of a sub-column's keys in time: retiming (each key to
// a frame of its own) and moving (all by one shift).
#pragma once
#include <vector>

#include "Change.h"
#include "IntBuffer.h"

class SubColumnView;

class RetimeKeysUndo : public Change {
public:
    // Made done; the creator's first toggle moves the keys.
    RetimeKeysUndo(SubColumnView* view, const std::vector<int>& before, const std::vector<int>& after);
    void apply() override { move(after_, before_); }
    void revert() override { move(before_, after_); }

private:
    void move(const IntBuffer& from, const IntBuffer& to);
    SubColumnView* view_;
    // In the form the sub-column takes, made once: undo and redo copy nothing.
    IntBuffer before_, after_;
};

// The undoable move of keys by a number of frames: the keys that start at
// the listed frames move by the shift, and back.
class MoveKeysUndo : public Change {
public:
    // Made done; the creator's first toggle moves the keys.
    MoveKeysUndo(SubColumnView* view, std::vector<int> frames, int shift)
        : Change(true), view_(view), frames_(std::move(frames)), shift_(shift) {}
    void apply() override { move(shift_, -shift_); }
    void revert() override { move(0, shift_); }

private:
    // The keys at the frames plus `at` move by `by`.
    void move(int at, int by);
    SubColumnView* view_;
    std::vector<int> frames_;
    int shift_;
};

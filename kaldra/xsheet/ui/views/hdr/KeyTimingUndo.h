// The undoable timing edits of one key: its timing curve (kind 1), its
// interpolation mode (kind 2) or its sampling (kind 3). Made done, so that
// the creator's first toggle puts the new value in place.
#pragma once
#include <memory>
#include <vector>

#include "Change.h"

class BaseCell;
class Fairing;
class KeyCell;

class KeyTimingUndo : public Change {
public:
    enum Kind { kCurve = 1, kMode = 2, kSampling = 3 };
    // The key's curve becomes a copy of the given one.
    KeyTimingUndo(KeyCell* key, const Fairing& curve);
    // The key's mode or sampling becomes the value.
    KeyTimingUndo(KeyCell* key, Kind kind, int value);
    ~KeyTimingUndo() override;
    void apply() override;
    void revert() override;

private:
    void set(bool to_new);

    KeyCell* key_;
    Kind kind_;
    std::unique_ptr<Fairing> new_curve_, old_curve_;
    int new_value_ = 0, old_value_ = 0;
};

// Rings or unrings cells: either direction toggles the ring mark of each.
class RingCellsUndo : public Change {
public:
    // The cells are not owned. Made clear, so that the first toggle rings them.
    explicit RingCellsUndo(std::vector<BaseCell*> cells);
    void apply() override { toggle_marks(); }
    void revert() override { toggle_marks(); }

private:
    void toggle_marks();
    std::vector<BaseCell*> cells_;
};

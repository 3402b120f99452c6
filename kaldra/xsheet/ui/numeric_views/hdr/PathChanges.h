// The undo records of path edits: a path track's curve exchanged (or taken
// out), a path key bound to a bead of the curves, and a path key's position
// along its path. Each is toggled once when filed by its filing routine.
#pragma once
#include "Change.h"

class NumericSubColumn;
class PathKeyCell;
class SetSquidge;
class Squidge;

class MovePathChange : public Change {
public:
    // Holds a copy of the curve (none when remove is set): the first toggle
    // puts it in place of the path's curve of the same id.
    MovePathChange(NumericSubColumn* path, const Squidge* curve, bool remove);
    ~MovePathChange() override;
    void apply() override { exchange(); }
    void revert() override { exchange(); }
    long curve_id() const { return id_; }

private:
    void exchange();
    SetSquidge* held_ = nullptr;  // owned
    long id_ = 0;
    NumericSubColumn* path_;
};

class PathKeyBeadChange : public Change {
public:
    // The key is bound to the bead, or unbound (bead 0) when bind is clear.
    PathKeyBeadChange(NumericSubColumn* path, PathKeyCell* key, long bead, bool bind);
    void apply() override { exchange(); }
    void revert() override { exchange(); }

private:
    void exchange();
    NumericSubColumn* path_;
    PathKeyCell* key_;
    long bead_;
};

class PathKeyPositionChange : public Change {
public:
    PathKeyPositionChange(PathKeyCell* key, double old_position, double new_position);
    void apply() override { set(new_position_); }
    void revert() override { set(old_position_); }

private:
    void set(double d);
    PathKeyCell* key_;
    double new_position_;
    double old_position_;
};

// Each builds its record, toggles it once and files it with the sheet of the
// path track; nothing is committed. False when the record has no sheet.
bool file_move_path_change(NumericSubColumn* path, const Squidge* curve, bool remove);
bool file_path_key_bead_change(NumericSubColumn* path, PathKeyCell* key, long bead, bool bind);
bool file_path_key_position_change(PathKeyCell* key, double old_position, double new_position);

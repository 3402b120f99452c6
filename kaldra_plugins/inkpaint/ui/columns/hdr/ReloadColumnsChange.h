// The undoable replacement of drawing columns by columns bound to their
// levels anew, views included. Made done (the replacement in place); the
// columns and views it holds out of the sheet are its own.
#pragma once
#include <vector>

#include "Change.h"

class DopingSubColumn;
class SubColumnView;

// `out` leaves its column and `in` takes its place, with its view (made the
// first time); the level node is invalidated and the column view relaid out.
// Returns the view `in` has, or null when it could not join.
SubColumnView* swap_drawing_track(DopingSubColumn* out, DopingSubColumn* in);

class ReloadColumnsChange : public Change {
public:
    // Pairs in order: new_columns[i] takes the place of old_columns[i].
    ReloadColumnsChange(std::vector<DopingSubColumn*> new_columns, std::vector<DopingSubColumn*> old_columns);
    ~ReloadColumnsChange() override;
    void apply() override;
    void revert() override;

private:
    std::vector<DopingSubColumn*> new_columns_, old_columns_;
    bool applied_ = false;
};

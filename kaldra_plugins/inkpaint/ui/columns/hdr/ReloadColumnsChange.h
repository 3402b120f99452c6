// The undoable replacement of drawing columns by columns bound to their
// levels anew, views included. Made done (the replacement in place); the
// columns and views it holds out of the sheet are its own.
#pragma once
#include <vector>

#include "Change.h"

class DopingSubColumn;
class SubColumnView;

class ReloadColumnsChange : public Change {
public:
    // Pairs in order: new_columns[i] takes the place of old_columns[i].
    ReloadColumnsChange(std::vector<DopingSubColumn*> new_columns, std::vector<DopingSubColumn*> old_columns);
    ~ReloadColumnsChange() override;
    void apply() override;
    void revert() override;

private:
    // `out` leaves its column and `in` takes its place, with its view.
    static void swap_in(DopingSubColumn* out, DopingSubColumn* in);
    std::vector<DopingSubColumn*> new_columns_, old_columns_;
    bool applied_ = false;
};

#include "FilterSettingChange.h"

#include "SubColumn.h"

void FilterSettingChange::put(bool to_new) {
    set_(to_new);
    if (column_ == nullptr) return;
    if (invalidates_all_) column_->invalidate_all();
    else column_->changed_at(1);
    column_->refresh();
}

/*
 * Undoes and redoes an edit of a ratio link by copying one of two owned snapshots into the live
 * data, which is borrowed and must outlive the change.
 */
#include "RatioValuesChange.h"

#include "NumericKeyCell.h"
#include "NumericSubColumn.h"
#include "RatioLink.h"

RatioValuesChange::RatioValuesChange(std::unique_ptr<RatioKeyCellData> before, std::unique_ptr<RatioKeyCellData> after,
                                     RatioKeyCellData* data)
    : Change(false), before_(std::move(before)), after_(std::move(after)), data_(data) {}

RatioValuesChange::~RatioValuesChange() = default;

void RatioValuesChange::apply() {
    if (after_) put(*after_);
}

void RatioValuesChange::revert() {
    if (before_) put(*before_);
}

void RatioValuesChange::put(const RatioKeyCellData& state) {
    if (data_ == nullptr) return;
    data_->copy_from(state);
    // Runs after the copy so that it works on the restored values; the track is refreshed last to
    // show the result.
    data_->apply();
    if (NumericKeyCell* key = data_->key(); key != nullptr && key->numeric_track() != nullptr)
        key->numeric_track()->refresh();
}

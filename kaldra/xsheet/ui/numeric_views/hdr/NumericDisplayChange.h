// The undo record of a numeric track's display settings: its unit type, its
// view's display code or its decimal places, set to the new value by apply
// and back to the old one by revert, the view measured and laid out again.
// Made clear, so that the creator's first toggle applies it.
#pragma once
#include "Change.h"

class NumericSubColumn;
class NumericSubColumnView;

class NumericDisplayChange : public Change {
public:
    enum Kind { kUnit = 1, kCode = 2, kDecimals = 3 };
    NumericDisplayChange(NumericSubColumnView* view, Kind kind, int new_value, int old_value);
    void apply() override { set(new_value_); }
    void revert() override { set(old_value_); }

private:
    void set(int v);
    // The track rather than its view: the view is found again when the record
    // toggles, and a display code without a view has nothing to show.
    NumericSubColumn* track_;
    Kind kind_;
    int new_value_;
    int old_value_;
};

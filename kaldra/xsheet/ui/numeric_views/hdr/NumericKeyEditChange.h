// The undo record of one component of one numeric key: the old and the new
// value, put in place by apply and taken back by revert, after which the
// track's view measures its values again and redraws. Made clear, so that the
// creator's first toggle applies it.
#pragma once
#include "Change.h"

class NumericKeyCell;

class NumericKeyEditChange : public Change {
public:
    NumericKeyEditChange(NumericKeyCell* key, double old_value, double new_value, int component);
    void apply() override { set(new_value_); }
    void revert() override { set(old_value_); }

    NumericKeyCell* key() const { return key_; }
    double old_value() const { return old_value_; }
    double new_value() const { return new_value_; }
    int component() const { return component_; }

private:
    void set(double v);

    // The key rather than its view: the history outlives the window's views,
    // and the view is found again through the track when the record toggles.
    NumericKeyCell* key_;
    double old_value_;
    double new_value_;
    int component_;
};

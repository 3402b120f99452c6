// The undo record of a numeric key made ratioed (its value following another
// track through ratio data) or plain again: the data taken away is kept, and
// given back when the key is made ratioed once more.
#pragma once
#include "Change.h"

class NumericKeyCell;
class RatioKeyCellData;

class KeyRatioedChange : public Change {
public:
    // The first toggle makes the key ratioed (true) or plain (false).
    KeyRatioedChange(NumericKeyCell* key, bool ratioed);
    ~KeyRatioedChange() override;
    void apply() override { set(ratioed_); }
    void revert() override { set(!ratioed_); }

private:
    void set(bool ratioed);
    NumericKeyCell* key_;
    RatioKeyCellData* data_ = nullptr;  // owned while the key is plain
    bool ratioed_;
};

// The inspector back-end of numeric keys: the one selected key's value as
// text, typed back into it, and its "Ratioed" switch, each one undo step.
#pragma once
#include <vector>

#include "KeyCellInspector.h"
#include "QORString.h"

class NumericKeyCell;

class NumericKeyCellInspector : public KeyCellInspector {
public:
    // One for the program, made on first use.
    static NumericKeyCellInspector& instance();

    void refresh() override {}
    // The inspected keys of the numeric kinds.
    std::vector<NumericKeyCell*> keys() const;
    // The one key's components as shown, separated by a space (two at most);
    // empty unless exactly one key is inspected.
    QORString inq_value_text() const;
    // Whether the value may be typed: fewer than three components, no path, not ratioed.
    bool value_editable() const;
    // The text typed into the one key: a value, or two separated by a space.
    void apply_value_text(const QORString& text);
    // The one key ratioed or plain, one undo step.
    void set_ratioed(bool on);

private:
    NumericKeyCellInspector() = default;
    NumericKeyCell* single_key() const;
};

// The order key cell's inspector back-end: the list of input names in stacking
// order with Up, Down, Top and Bottom, kept as the page's state (entries,
// selection, button enables) for the page widget to show. One, made on first use.
#pragma once
#include <vector>

#include "KeyCellInspector.h"
#include "QORString.h"

class OrderKeyCell;

class OrderInspector : public KeyCellInspector {
public:
    enum Button { kUp = 0, kDown = 1, kTop = 2, kBottom = 3 };

    static OrderInspector& instance();
    // Forgets the singleton's state (the interface registrar starts afresh).
    static void reset_instance();

    // The single inspected order key, or null when none or several are inspected.
    OrderKeyCell* inspected_cell() const;
    void refresh() override;
    void update_buttons();
    // how: 0 up, 1 down, 2 top, 3 bottom; nothing without a cell or a selection.
    void move(int how);

    const std::vector<QORString>& entries() const { return entries_; }
    int selection() const { return selection_; }
    // -1 for none; out of range is none.
    void select(int row);
    bool enabled(Button b) const { return enabled_[b]; }

private:
    std::vector<QORString> entries_;
    int selection_ = -1;
    bool enabled_[4] = {false, false, false, false};
};

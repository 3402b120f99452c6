// The registration key cell's inspector back-end: the inputs of the cell's
// track twice (the "Reg" list picks the input registered to, the "Reg To"
// list the registered drawing), the cell's links, and Add Link and Remove
// Link, kept as the page's state for the page widget to show. One, made on first use.
#pragma once
#include <vector>

#include "KeyCellInspector.h"
#include "QORString.h"

class RegKeyCell;

class RegKeyCellInspector : public KeyCellInspector {
public:
    static RegKeyCellInspector& instance();
    // Forgets the singleton (the interface registrar starts afresh).
    static void reset_instance();

    // The single inspected registration key, or null when none or several are inspected.
    RegKeyCell* inspected_cell() const;
    void refresh() override;
    // Only for no item or the cell shown at the last look.
    void refresh_item(KeyCell* item) override;
    bool can_link(int to, int from) const;
    void update_buttons();
    // Each one undo step on the inspected cell; nothing without one.
    void add_link(int to, int from);
    void remove_link(int i);

    const std::vector<QORString>& inputs() const { return inputs_; }
    const std::vector<QORString>& links() const { return links_; }
    // -1 for none; out of range is none.
    void select(int reg, int reg_to, int link);
    int reg_selection() const { return reg_; }
    int reg_to_selection() const { return reg_to_; }
    int link_selection() const { return link_; }
    bool add_enabled() const { return add_enabled_; }
    bool remove_enabled() const { return remove_enabled_; }

private:
    std::vector<QORString> inputs_;
    std::vector<QORString> links_;
    int reg_ = -1, reg_to_ = -1, link_ = -1;
    bool add_enabled_ = false, remove_enabled_ = false;
    RegKeyCell* last_ = nullptr;
};

// The key-cell inspectors' back-end base, and the inspector manager's list of
// the key cells they show, which the window installs.
#pragma once
#include <vector>

class KeyCell;

class KeyCellInspector {
public:
    virtual ~KeyCellInspector() = default;
    // Reads the inspected cells again.
    virtual void refresh() = 0;
    virtual void refresh_item(KeyCell*) { refresh(); }
    // Set when a change outside the inspector wants it refreshed.
    void set_needs_refresh(bool b) { needs_refresh_ = b; }
    bool needs_refresh() const { return needs_refresh_; }

private:
    bool needs_refresh_ = false;
};

// The cells the key-cell inspectors show; empty until the window installs its list.
using InspectedKeyCells = std::vector<KeyCell*> (*)();
void install_inspected_key_cells(InspectedKeyCells list);
std::vector<KeyCell*> inspected_key_cells();

// The base of the key-cell inspector back-ends, and the inspector manager's
// list of the key cells they show, which the manager installs.
#pragma once
#include <vector>

#include "InspectorClient.h"

class KeyCell;

class KeyCellInspector : public InspectorClient {
public:
    // Hands the inspected key cells to refresh_page.
    void inspect() override;
    QORString item_kind() const override { return QORString("Key"); }
    // Refills the page from the items; nothing here.
    virtual void refresh_page(const std::vector<KeyCell*>& /*items*/) {}
    // Back-ends whose page is a panel of their own answer none.
    InspectorPage* inspector_page() override { return nullptr; }
    ControlResizer* page_resizer() override { return nullptr; }

    // Reads the inspected cells again.
    virtual void refresh() { inspect(); }
    virtual void refresh_item(KeyCell*) { refresh(); }
    // Set when a change outside the inspector wants it refreshed.
    void set_needs_refresh(bool b) { needs_refresh_ = b; }
    bool needs_refresh() const { return needs_refresh_; }

private:
    bool needs_refresh_ = false;
};

// The cells the key-cell inspectors show; empty until the manager installs its list.
using InspectedKeyCells = std::vector<KeyCell*> (*)();
void install_inspected_key_cells(InspectedKeyCells list);
std::vector<KeyCell*> inspected_key_cells();

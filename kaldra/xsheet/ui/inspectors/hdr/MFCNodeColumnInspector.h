// The "Node" page of plain node columns: Enabled and Disabled switch the
// nodes of the inspected columns, and the page shows their common state.
// PlainNodeColumnUI is its back-end, the node-column UI of every node class
// without one of its own (registered under "XSNode").
#pragma once
#include <memory>

#include "InspectorClientPage.h"
#include "NodeColumnUI.h"

class PlainNodeColumnUI;

class MFCNodeColumnInspector : public InspectorClientPage {
public:
    enum Id { kEnabled = 3147, kDisabled = 3149, kGroup = 1043, kReference = 1044 };

    explicit MFCNodeColumnInspector(PlainNodeColumnUI& ui);
    // Marks the button of the common disabled flag: neither below 0 (none or mixed).
    void show_flag(int flag);

private:
    void on_set_active() override { activated(kReference); }
    void clicked(bool disabled);

    PlainNodeColumnUI& ui_;
};

class PlainNodeColumnUI : public XSNodeColumnUI {
public:
    PlainNodeColumnUI();
    InspectorPage* inspector_page() override { return page_.get(); }
    ControlResizer* page_resizer() override { return page_->resizer(); }
    using XSNodeColumnUI::refresh_page;
    // Shows the common disabled flag of the inspected node columns.
    void refresh_page() override;
    MFCNodeColumnInspector& page() const { return *page_; }

    // The one instance, made on first use and kept for the run.
    static PlainNodeColumnUI& instance();
    // Makes it the node-column UI of "XSNode".
    static void register_ui();

private:
    std::unique_ptr<MFCNodeColumnInspector> page_;
};

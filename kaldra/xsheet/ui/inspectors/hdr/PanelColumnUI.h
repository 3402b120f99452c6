// A node-column UI whose page is a toolkit panel built from a named layout:
// modules make one with make_panel_column_ui and hand it out from their
// node-column UI factory. The page shows the panel from the start, takes it
// down when the inspector window lets the page go and puts it up again at
// the next refresh.
#pragma once
#include <memory>

#include "InspectorPage.h"
#include "NodeColumnUI.h"
#include "PanelPropertyPage.h"
#include "QORString.h"

class NodeColumnPanel;

class PanelColumnUI : public XSNodeColumnUI, public InspectorPage, public PanelPageOwner {
public:
    // The panel is the caller's.
    PanelColumnUI(NodeColumnPanel* panel, QORString layout_name);
    ~PanelColumnUI() override;

    // The inspector back-end.
    void page_shown() override;
    void page_removing() override;
    InspectorPage* inspector_page() override { return this; }
    // The resizer of the window that shows the panel; null while it has none.
    ControlResizer* page_resizer() override;
    using XSNodeColumnUI::refresh_page;
    // The panel reads the inspected columns, whatever list was given.
    void refresh_page() override;

    // The page the inspector window holds.
    QWidget* page_widget() override;
    void refresh() override { refresh_page(); }
    ControlResizer* resizer() const override { return const_cast<PanelColumnUI*>(this)->page_resizer(); }
    void removed() override;
    void page_activated() override;
    void page_deactivated() override {}

    NodeColumnPanel* panel() const { return panel_; }
    const QORString& layout_name() const { return layout_name_; }

private:
    NodeColumnPanel* panel_;
    QORString layout_name_;
    std::unique_ptr<PanelPropertyPage> page_;
};

// A PanelColumnUI that shows the panel with the named layout; null without a panel.
PanelColumnUI* make_panel_column_ui(NodeColumnPanel* panel, QORString layout_name);

// The column interface of the registration nodes in the inspector frame: the
// node page (the RegNodePanel over the one RegNodeColumnUI) for the inspected
// node columns, registered for "CNodeReg" and "CNodeReg2".
#pragma once
#include <memory>

#include "InspectorPage.h"
#include "NodeColumnUI.h"
#include "PanelPropertyPage.h"
#include "RegNodePanel.h"

class RegNodeColumnPage : public XSNodeColumnUI, public InspectorPage, public PanelPageOwner {
public:
    // One for both node classes, kept until the process ends.
    static RegNodeColumnPage& instance();
    ~RegNodeColumnPage() override;

    InspectorPage* inspector_page() override { return this; }
    ControlResizer* page_resizer() override { return resizer(); }
    using XSNodeColumnUI::refresh_page;
    void refresh_page() override { refresh(); }

    QWidget* page_widget() override { return page_.get(); }
    // The back-end reads the inspected node again and the controls show it.
    void refresh() override;
    ControlResizer* resizer() const override;
    void page_activated() override;
    void page_deactivated() override {}

private:
    RegNodeColumnPage();
    RegNodePanel panel_;
    std::unique_ptr<PanelPropertyPage> page_;
};

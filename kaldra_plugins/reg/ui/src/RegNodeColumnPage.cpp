/*
 * Puts the registration node panel into the inspector window as one page, created on first use and
 * never deleted. The constructor tells RegNodeColumnUI where to find the inspected nodes and
 * registers the layout before attaching the panel by that layout's name. refresh updates the
 * shared state first, since show_state merely copies it to the controls.
 */
#include "RegNodeColumnPage.h"

#include "InspectorWindow.h"
#include "RegNodeColumnUI.h"
#include "CNodeRegBase.h"
#include "SubColumn.h"

namespace {
// The registration nodes of the inspected node columns.
std::vector<CNodeRegBase*> inspected_reg_nodes() {
    std::vector<CNodeRegBase*> nodes;
    // Null columns and nodes of another kind are left out.
    for (SubColumn* column : inspected_columns())
        if (auto* node = dynamic_cast<CNodeRegBase*>(column != nullptr ? column->column_node() : nullptr))
            nodes.push_back(node);
    return nodes;
}
}  // namespace

RegNodeColumnPage& RegNodeColumnPage::instance() {
    static RegNodeColumnPage* one = new RegNodeColumnPage;
    return *one;
}

RegNodeColumnPage::RegNodeColumnPage() : panel_(RegNodeColumnUI::instance()) {
    RegNodeColumnUI::install_inspected_nodes(&inspected_reg_nodes);
    RegNodePanel::register_layout();
    page_.reset(make_panel_page(this));
    page_->attach_panel(QORString(""), QORString(RegNodePanel::kLayout), &panel_);
}

RegNodeColumnPage::~RegNodeColumnPage() { page_->detach_panel(&panel_, false); }

void RegNodeColumnPage::refresh() {
    RegNodeColumnUI::instance().refresh();
    panel_.show_state();
}

ControlResizer* RegNodeColumnPage::resizer() const { return page_->resizer(); }

void RegNodeColumnPage::page_activated() { inspector_page_activated(this); }

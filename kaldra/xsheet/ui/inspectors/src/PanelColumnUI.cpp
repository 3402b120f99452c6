/*
 * Shows a node's panel within an inspector page, attaching and detaching it as the page comes and
 * goes. Whether the panel has a peer is the state the methods go by: page_shown() attaches only
 * without one and page_removing() detaches only with one, so repeated calls do no harm. A null
 * panel is accepted throughout and leaves the page empty.
 */
#include "PanelColumnUI.h"

#include "InspectorWindow.h"
#include "NodeColumnPanel.h"
#include "PanelPeer.h"

PanelColumnUI::PanelColumnUI(NodeColumnPanel* panel, QORString layout_name)
    : panel_(panel), layout_name_(std::move(layout_name)), page_(make_panel_page(this)) {
    // Attaching goes through page_, so this waits until the initialisers have made it.
    page_shown();
}

// removed() may have detached the panel already; the peer test in page_removing() allows for that.
PanelColumnUI::~PanelColumnUI() { page_removing(); }

void PanelColumnUI::page_shown() {
    if (panel_ == nullptr) return;
    if (panel_->peer() == nullptr) page_->attach_panel(QORString(""), QORString(layout_name_), panel_);
    panel_->refresh();
}

void PanelColumnUI::page_removing() {
    if (panel_ != nullptr && panel_->peer() != nullptr) page_->detach_panel(panel_, false);
}

// Null while the panel is detached, since the resizer belongs to the panel's peer.
ControlResizer* PanelColumnUI::page_resizer() {
    PanelPeer* peer = panel_ != nullptr ? panel_->peer() : nullptr;
    return peer != nullptr ? peer->resizer() : nullptr;
}

void PanelColumnUI::refresh_page() {
    if (panel_ == nullptr) return;
    // Taken down when the window last let the page go: up again first.
    if (panel_->peer() == nullptr) return page_shown();
    panel_->refresh();
}

QWidget* PanelColumnUI::page_widget() { return page_.get(); }

void PanelColumnUI::page_activated() { inspector_page_activated(this); }

void PanelColumnUI::removed() {
    page_removing();
    InspectorPage::removed();
}

PanelColumnUI* make_panel_column_ui(NodeColumnPanel* panel, QORString layout_name) {
    return panel != nullptr ? new PanelColumnUI(panel, std::move(layout_name)) : nullptr;
}

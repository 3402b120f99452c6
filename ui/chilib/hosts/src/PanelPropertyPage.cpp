/*
 * Hosts a panel directly in a widget used as a property page, so the page itself is the parent of
 * the controls. Attaching measures the panel's resizer at the layout's initial size and keeps it,
 * and each later resize of the page runs it. Changes of activation are passed on to the owner, if
 * there is one.
 */
#include "PanelPropertyPage.h"

#include "ControlResizer.h"
#include "PanelClient.h"
#include "PanelLayout.h"
#include "QtLayoutRealiser.h"

PanelPropertyPage::PanelPropertyPage(PanelPageOwner* owner, QWidget* parent) : QWidget(parent), owner_(owner) {}

PanelPropertyPage::~PanelPropertyPage() {
    while (peer_count() > 0 && peer_at(0)->client() != nullptr) detach_panel(peer_at(0)->client(), true);
}

std::unique_ptr<PanelRealiser> PanelPropertyPage::make_realiser() {
    return std::make_unique<QtLayoutRealiser>(this, this);
}

void PanelPropertyPage::panel_attached(PanelPeer* peer) {
    ControlResizer* r = peer->resizer();
    if (r == nullptr) return;
    const Vector2 size = peer->layout() ? peer->layout()->initial_size() : Vector2{0, 0};
    r->measure_with_size(static_cast<int>(size.x), static_cast<int>(size.y));
    resizer_ = r;
}

void PanelPropertyPage::detach_panel(PanelClient* client, bool keep_window) {
    // Cleared before the base class detaches, so a resize during or after that cannot run the
    // leaving panel's resizer.
    resizer_ = nullptr;
    PanelHostWindow::detach_panel(client, keep_window);
}

void PanelPropertyPage::set_active(bool active) {
    if (owner_ == nullptr) return;
    if (active) owner_->page_activated();
    else owner_->page_deactivated();
}

void PanelPropertyPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (resizer_) resizer_->apply();
}

PanelPropertyPage* make_panel_page(PanelPageOwner* owner) { return new PanelPropertyPage(owner); }

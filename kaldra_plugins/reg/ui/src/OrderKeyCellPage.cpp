/*
 * Joins the order inspector to its panel controls in both directions. Button presses and list
 * clicks go to the inspector, whose entries, selection and enables are then copied back into the
 * controls. The page object owns the panel page, attaches the panel to it by layout name, and
 * stays chained into the order change hook while it lives.
 */
#include "OrderKeyCellPage.h"

#include "InspectorWindow.h"
#include "LayoutBuilder.h"
#include "LayoutItem.h"
#include "OrderInspector.h"
#include "PanelPeer.h"

void MFCOrderKeyCellInspector::register_layout() {
    static bool done = false;
    if (done) return;
    done = true;
    LayoutBuilder b(kLayout);
    b.add_list(kList, "ORDER_LIST", true);
    b.add_frame(kMoveGroup, "MOVE_GROUP", "Move Selection");
    b.add_button(kUp, "UP", "Up");
    b.add_button(kTop, "TOP", "Top");
    b.add_button(kDown, "DOWN", "Down");
    b.add_button(kBottom, "BOTTOM", "Bottom");
    // The list stretches with the page; the group stays centred and keeps its
    // distance from the bottom; the buttons keep their place in the group.
    b.add_resizing(kList, 8, 10, 216, 137, -1, HCT_FILL, VCT_FILL);
    // Button positions are in page coordinates, not relative to the group: Up at 39,171 sits 6
    // right of and 18 below the group's corner at 33,153.
    b.add_resizing(kMoveGroup, 33, 153, 166, 68, -1, HCT_CENTRE, VCT_BOTTOM);
    b.add_resizing(kUp, 39, 171, 75, 23, kMoveGroup, HCT_LEFT, VCT_TOP, true);
    b.add_resizing(kTop, 118, 171, 75, 23, kMoveGroup, HCT_LEFT, VCT_TOP, true);
    b.add_resizing(kDown, 39, 193, 75, 23, kMoveGroup, HCT_LEFT, VCT_TOP, true);
    b.add_resizing(kBottom, 118, 193, 75, 23, kMoveGroup, HCT_LEFT, VCT_TOP, true);
    b.define_initial_size(232, 227);
    b.release_layout();
}

void MFCOrderKeyCellInspector::show_buttons() {
    enable(kUp, inspector_.enabled(OrderInspector::kUp));
    enable(kTop, inspector_.enabled(OrderInspector::kTop));
    enable(kDown, inspector_.enabled(OrderInspector::kDown));
    enable(kBottom, inspector_.enabled(OrderInspector::kBottom));
}

void MFCOrderKeyCellInspector::show_state() {
    if (peer() == nullptr) return;
    // Must be set before the list is cleared: a selection change reported from here would
    // otherwise reach select() and overwrite the selection that is read further down.
    showing_ = true;
    list_clear(kList);
    const auto& entries = inspector_.entries();
    for (size_t i = 0; i < entries.size(); ++i) list_add(kList, entries[i], static_cast<int>(i));
    list_select(kList, inspector_.selection());
    show_buttons();
    showing_ = false;
}

// Control ids and the inspector's move codes are separate enums, so they are mapped by name; other
// ids change nothing.
void MFCOrderKeyCellInspector::button_pressed(int id) {
    int how = -1;
    switch (id) {
        case kUp: how = OrderInspector::kUp; break;
        case kDown: how = OrderInspector::kDown; break;
        case kTop: how = OrderInspector::kTop; break;
        case kBottom: how = OrderInspector::kBottom; break;
        default: return;
    }
    inspector_.move(how);
    show_state();
}

void MFCOrderKeyCellInspector::list_selection_changed(int id, int index, int) {
    if (showing_ || id != kList) return;
    inspector_.select(index);
    // A new selection leaves the entries as they are, so only the enables are shown again.
    show_buttons();
}

OrderKeyCellPage::OrderKeyCellPage(OrderInspector& inspector) : inspector_(inspector), panel_(inspector) {
    // The layout has to be registered before attach_panel asks for it by name.
    MFCOrderKeyCellInspector::register_layout();
    page_.reset(make_panel_page(this));
    page_->attach_panel(QORString(""), QORString(MFCOrderKeyCellInspector::kLayout), &panel_);
    previous_hook_ = OrderChangeHook::installed();
    OrderChangeHook::install(this);
}

OrderKeyCellPage::~OrderKeyCellPage() {
    // Unhooks only while this page is still the installed hook, so one installed later is not
    // thrown out.
    if (OrderChangeHook::installed() == this) OrderChangeHook::install(previous_hook_);
    page_->detach_panel(&panel_, false);
}

// The earlier hook runs first, then the inspector is marked before the page is activated.
void OrderKeyCellPage::ordering_changed(OrderCellData& data) {
    if (previous_hook_ != nullptr) previous_hook_->ordering_changed(data);
    inspector_.set_needs_refresh(true);
    activate();
}

void OrderKeyCellPage::refresh() {
    inspector_.refresh();
    panel_.show_state();
}

ControlResizer* OrderKeyCellPage::resizer() const { return page_->resizer(); }

void OrderKeyCellPage::page_activated() { inspector_page_activated(this); }

/*
 * Stands between the controls of a panel and its client: control events come in by id and go on to
 * the client, or are dropped when there is none. The peer also enters itself as a user of the
 * layout it shows, and has to leave it before it dies because the layout holds a plain pointer.
 * Detaching lets go of the client, the controls, the host and the layout, in that order.
 */
#include "PanelPeer.h"

#include "PanelClient.h"
#include "PanelLayout.h"

PanelPeer::~PanelPeer() {
    // The client may have been given another peer since, so its pointer is cleared only while it
    // still names this one.
    if (client_ != nullptr && client_->peer() == this) client_->set_peer(nullptr);
    leave_layout();
}

void PanelPeer::bind_layout(PanelLayout* layout) {
    leave_layout();
    layout_ = layout;
    if (layout_ != nullptr) layout_->add_user(this);
}

void PanelPeer::leave_layout() {
    if (layout_ != nullptr) layout_->remove_user(this);
    layout_ = nullptr;
}

void PanelPeer::detach() {
    if (client_ != nullptr && client_->peer() == this) client_->set_peer(nullptr);
    // Cleared before the controls go, so an event raised by their destruction finds no client.
    // host_ stays set until destroy_controls has returned.
    client_ = nullptr;
    destroy_controls();
    host_ = nullptr;
    leave_layout();
}

void PanelPeer::button_pressed(int id) {
    if (client_) client_->button_pressed(id);
}
void PanelPeer::list_selection_changed(int id, int index, int data) {
    if (client_) client_->list_selection_changed(id, index, data);
}
void PanelPeer::list_double_clicked(int id, int index, int data) {
    if (client_) client_->list_double_clicked(id, index, data);
}
void PanelPeer::multi_list_selection_changed(int id) {
    if (client_) client_->multi_list_selection_changed(id);
}
void PanelPeer::multi_list_double_clicked(int id) {
    if (client_) client_->multi_list_double_clicked(id);
}
void PanelPeer::slider_moved(int id, int position) {
    if (client_) client_->slider_moved(id, position);
}
void PanelPeer::real_entered(int id, double value) {
    if (client_) client_->real_entered(id, value);
}
void PanelPeer::integer_entered(int id, int value) {
    if (client_) client_->integer_entered(id, value);
}
void PanelPeer::text_entered(int id, const QORString& text) {
    if (client_) client_->text_entered(id, text);
}
void PanelPeer::combo_selection_changed(int id, int index, int data) {
    if (client_) client_->combo_selection_changed(id, index, data);
}
void PanelPeer::radio_selected(int first_id, int index) {
    // The group is updated first, and even without a client, so a client that is called already
    // finds the new choice in place.
    set_radio_selection(first_id, index);
    if (client_) client_->radio_selected(first_id, index);
}
void PanelPeer::colour_changed(int id, const QORColour& colour, bool in_drag) {
    if (client_) client_->colour_changed(id, colour, in_drag);
}
void PanelPeer::tick_box_changed(int id, bool checked) {
    if (client_) client_->tick_box_changed(id, checked);
}
bool PanelPeer::may_close() { return client_ == nullptr || client_->may_close(); }
void PanelPeer::canvas_attached(GraphicCanvas* canvas) {
    if (client_) client_->canvas_attached(canvas);
}
void PanelPeer::panel_attached() {
    if (client_) client_->panel_attached();
}

/*
 * Passes a client's requests on to the controls of the peer it is attached to. Attaching sets the
 * peer pointer, which the client does not own; while it is null, setters return without effect and
 * queries give a neutral answer. Nothing is stored for later, so values set before attachment are
 * lost and have to be set again once panel_attached arrives.
 */
#include "PanelClient.h"

#include "PanelPeer.h"

// Only the link is cut: the peer and its controls stay with the host, and later control events
// reach no client. A peer that has already been given another client, or none, is left as it is.
PanelClient::~PanelClient() {
    // A client that goes first leaves no dangling client in its peer.
    if (peer_ != nullptr && peer_->client() == this) peer_->set_client(nullptr);
}

void PanelClient::list_add(int id, const QORString& text, int data) {
    if (peer_) peer_->list_add(id, text, data);
}
void PanelClient::list_clear(int id) {
    if (peer_) peer_->list_clear(id);
}
void PanelClient::list_select(int id, int index) {
    if (peer_) peer_->list_select(id, index);
}
// While detached, data is not written, so the caller must test for -1 before reading it.
int PanelClient::list_selection(int id, int* data) { return peer_ ? peer_->list_selection(id, data) : -1; }
void PanelClient::set_static_text(int id, const QORString& text) {
    if (peer_) peer_->set_static_text(id, text);
}
void PanelClient::set_frame_label(int id, const QORString& text) {
    if (peer_) peer_->set_frame_label(id, text);
}
void PanelClient::set_button_label(int id, const QORString& text) {
    if (peer_) peer_->set_button_label(id, text);
}
void PanelClient::set_radio_label(int id, const QORString& text) {
    if (peer_) peer_->set_radio_label(id, text);
}
void PanelClient::set_radio_selection(int first_id, int index) {
    if (peer_) peer_->set_radio_selection(first_id, index);
}
void PanelClient::set_real_text(int id, double value, int decimals) {
    if (peer_) peer_->set_real_text(id, value, decimals);
}
void PanelClient::set_integer_text(int id, int value) {
    if (peer_) peer_->set_integer_text(id, value);
}
void PanelClient::set_edit_text(int id, const QORString& text) {
    if (peer_) peer_->set_edit_text(id, text);
}
void PanelClient::set_tick_box_label(int id, const QORString& text) {
    if (peer_) peer_->set_tick_box_label(id, text);
}
void PanelClient::set_tick_box(int id, bool checked) {
    if (peer_) peer_->set_tick_box(id, checked);
}
void PanelClient::set_tick_box_state(int id, TickState state) {
    if (peer_) peer_->set_tick_box_state(id, state);
}
void PanelClient::set_tick_box_three_state(int id, bool three_state) {
    if (peer_) peer_->set_tick_box_three_state(id, three_state);
}
// A detached client answers kNone, which is distinct from kUnticked, so callers can tell a missing
// box from a clear one.
TickState PanelClient::tick_box_state(int id) const { return peer_ ? peer_->tick_box_state(id) : TickState::kNone; }
void PanelClient::combo_add(int id, const QORString& text, int data) {
    if (peer_) peer_->combo_add(id, text, data);
}
void PanelClient::combo_clear(int id) {
    if (peer_) peer_->combo_clear(id);
}
void PanelClient::combo_select(int id, int index) {
    if (peer_) peer_->combo_select(id, index);
}
void PanelClient::set_colour(int id, const QORColour& colour) {
    if (peer_) peer_->set_colour(id, colour);
}
// Goes through set_colour, so it too does nothing while detached.
void PanelClient::clear_colour(int id) { set_colour(id, QORColour(0.0, 0.0, 0.0)); }
void PanelClient::enable(int id, bool on) {
    if (peer_) peer_->enable(id, on);
}
void PanelClient::show(int id, bool on) {
    if (peer_) peer_->show(id, on);
}
// The canvas is looked up through the peer on each call, and null has to be expected whenever the
// client may be detached.
GraphicCanvas* PanelClient::graphic_canvas(int id) { return peer_ ? peer_->graphic_canvas(id) : nullptr; }

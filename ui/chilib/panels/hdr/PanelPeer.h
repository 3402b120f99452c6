// The platform part of one realised panel: it owns the panel's controls and
// their resizer, addresses the controls by control id and turns their events
// into callbacks of the bound client. This base has no controls: every
// operation does nothing and every query answers -1, empty or null, as for an
// id that names no control.
#pragma once
#include "LayoutRealiser.h"
#include "QORColour.h"
#include "QORObject.h"
#include "QORString.h"
#include "TickState.h"

class ControlResizer;
class GraphicCanvas;
class PanelClient;
class PanelHostWindow;
class PanelLayout;
class QWidget;

class PanelPeer : public QORObject {
public:
    explicit PanelPeer(PanelHostWindow* host) : host_(host) {}
    PanelPeer(const PanelPeer&) = delete;
    PanelPeer& operator=(const PanelPeer&) = delete;
    // Leaves its layout's users when detach has not.
    ~PanelPeer() override;

    PanelHostWindow* host() const { return host_; }
    PanelLayout* layout() const { return layout_; }
    PanelClient* client() const { return client_; }
    // Records the layout and enters the peer in its users.
    void bind_layout(PanelLayout* layout);
    void set_client(PanelClient* client) { client_ = client; }

    virtual void list_add(int id, const QORString& text, int data) { (void)id, (void)text, (void)data; }
    virtual void list_clear(int id) { (void)id; }
    virtual void list_select(int id, int index) { (void)id, (void)index; }
    // The selected index or -1; its data is stored when there is one.
    virtual int list_selection(int /*id*/, int* /*data*/) { return -1; }
    virtual void multi_list_add(int id, const QORString& text, int data) { list_add(id, text, data); }
    virtual void multi_list_clear(int id) { list_clear(id); }
    virtual void multi_list_deselect_all(int id) { (void)id; }
    virtual void multi_list_select(int id, int index) { (void)id, (void)index; }
    // Up to max selected indices (and their data when data is given); the count.
    virtual int multi_list_selection(int /*id*/, int /*max*/, int* /*indices*/, int* /*data*/) { return 0; }
    virtual void set_static_text(int id, const QORString& text) { (void)id, (void)text; }
    virtual void set_frame_label(int id, const QORString& text) { (void)id, (void)text; }
    virtual void set_button_label(int id, const QORString& text) { (void)id, (void)text; }
    virtual void set_radio_label(int id, const QORString& text) { (void)id, (void)text; }
    // Checks button index of the group starting at first_id, clears the others.
    virtual void set_radio_selection(int first_id, int index) { (void)first_id, (void)index; }
    virtual void set_real_text(int id, double value, int decimals) { (void)id, (void)value, (void)decimals; }
    virtual void set_integer_text(int id, int value) { (void)id, (void)value; }
    virtual void set_edit_text(int id, const QORString& text) { (void)id, (void)text; }
    // The text of an edit field (single or multi-line); empty for other ids.
    virtual QORString edit_text(int /*id*/) const { return QORString(""); }
    virtual void set_h_slider_range(int id, int min, int max) { (void)id, (void)min, (void)max; }
    virtual void set_h_slider_tick_frequency(int id, int frequency) { (void)id, (void)frequency; }
    virtual void set_h_slider_position(int id, int position) { (void)id, (void)position; }
    virtual void set_v_slider_range(int id, int min, int max) { (void)id, (void)min, (void)max; }
    virtual void set_v_slider_tick_frequency(int id, int frequency) { (void)id, (void)frequency; }
    virtual void set_v_slider_position(int id, int position) { (void)id, (void)position; }
    virtual void set_tick_box_label(int id, const QORString& text) { (void)id, (void)text; }
    virtual void set_tick_box(int id, bool checked) {
        set_tick_box_state(id, checked ? TickState::kTicked : TickState::kUnticked);
    }
    // Any of the three states; setting reports nothing to the client, and the
    // partly ticked state makes the box three-state. kNone changes nothing.
    virtual void set_tick_box_state(int id, TickState state) { (void)id, (void)state; }
    virtual TickState tick_box_state(int /*id*/) const { return TickState::kNone; }
    // Whether clicks pass through the partly ticked state (as they do at first)
    // or go between ticked and unticked only.
    virtual void set_tick_box_three_state(int id, bool three_state) { (void)id, (void)three_state; }
    virtual void combo_add(int id, const QORString& text, int data) { (void)id, (void)text, (void)data; }
    virtual void combo_clear(int id) { (void)id; }
    virtual void combo_select(int id, int index) { (void)id, (void)index; }
    virtual int combo_selection(int /*id*/, int* /*data*/) { return -1; }
    virtual void set_colour(int id, const QORColour& colour) { (void)id, (void)colour; }
    virtual int map_id(int id) { return id; }
    // Unbinds the client, destroys the controls, forgets the host and leaves the
    // layout's users.
    virtual void detach();
    virtual void enable(int id, bool on) { (void)id, (void)on; }
    virtual void show(int id, bool on) { (void)id, (void)on; }
    virtual GraphicCanvas* graphic_canvas(int /*id*/) { return nullptr; }
    virtual GraphicCanvas* glyph_canvas(int id) { return graphic_canvas(id); }
    // The resizer that places the controls when the host's size changes; null
    // for a peer without controls and once detached.
    virtual ControlResizer* resizer() const { return nullptr; }
    // Paints the panel's area again (after its controls were moved).
    virtual void redraw() {}
    // The platform's own control of an id (a widget on Qt), for Qt code that
    // hands it to a widget class of its own; null for an id that names none.
    virtual QWidget* native_control(int /*id*/) const { return nullptr; }

    // Control events, forwarded unchanged to the bound client (nothing without one).
    void button_pressed(int id);
    void list_selection_changed(int id, int index, int data);
    void list_double_clicked(int id, int index, int data);
    void multi_list_selection_changed(int id);
    void multi_list_double_clicked(int id);
    void slider_moved(int id, int position);
    void real_entered(int id, double value);
    void integer_entered(int id, int value);
    void text_entered(int id, const QORString& text);
    void combo_selection_changed(int id, int index, int data);
    // Applies the selection to the group first, then reports it.
    void radio_selected(int first_id, int index);
    void colour_changed(int id, const QORColour& colour, bool in_drag);
    void tick_box_changed(int id, bool checked);
    // True without a client.
    bool may_close();
    void canvas_attached(GraphicCanvas* canvas);
    void panel_attached();

protected:
    // Destroys every control of the panel and its resizing rules.
    virtual void destroy_controls() {}

private:
    void leave_layout();
    PanelHostWindow* host_ = nullptr;
    PanelLayout* layout_ = nullptr;
    PanelClient* client_ = nullptr;
};

// Realises a layout into a new peer for one host: the items make their
// controls through it, then the host takes the peer.
class PanelRealiser : public LayoutRealiser {
public:
    // The peer the controls were made in; the caller owns it.
    virtual PanelPeer* take_peer() = 0;
};

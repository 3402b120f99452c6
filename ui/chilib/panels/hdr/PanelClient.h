// The program's object behind a panel: one callback per kind of control event,
// each by control id, and forwarders that reach the controls through its peer
// while it is attached (and do nothing otherwise).
#pragma once
#include "QORColour.h"
#include "QORObject.h"
#include "QORString.h"
#include "TickState.h"

class GraphicCanvas;
class PanelPeer;

class PanelClient : public QORObject {
public:
    PanelClient() = default;
    PanelClient(const PanelClient&) = delete;
    PanelClient& operator=(const PanelClient&) = delete;
    ~PanelClient() override;

    // Callbacks; the defaults do nothing, and may_close allows closing.
    virtual void button_pressed(int id) { (void)id; }
    virtual void list_selection_changed(int id, int index, int data) { (void)id, (void)index, (void)data; }
    virtual void list_double_clicked(int id, int index, int data) { (void)id, (void)index, (void)data; }
    virtual void multi_list_selection_changed(int id) { (void)id; }
    virtual void multi_list_double_clicked(int id) { (void)id; }
    virtual void slider_moved(int id, int position) { (void)id, (void)position; }
    virtual void real_entered(int id, double value) { (void)id, (void)value; }
    virtual void integer_entered(int id, int value) { (void)id, (void)value; }
    virtual void text_entered(int id, const QORString& text) { (void)id, (void)text; }
    virtual void combo_selection_changed(int id, int index, int data) { (void)id, (void)index, (void)data; }
    // first_id: the group's first button.
    virtual void radio_selected(int first_id, int index) { (void)first_id, (void)index; }
    virtual void colour_changed(int id, const QORColour& colour, bool in_drag) { (void)id, (void)colour, (void)in_drag; }
    virtual void tick_box_changed(int id, bool checked) { (void)id, (void)checked; }
    virtual bool may_close() { return true; }
    virtual void canvas_attached(GraphicCanvas* canvas) { (void)canvas; }
    virtual void panel_attached() {}

    // Null while detached.
    PanelPeer* peer() const { return peer_; }
    void set_peer(PanelPeer* peer) { peer_ = peer; }

    void list_add(int id, const QORString& text, int data);
    void list_clear(int id);
    void list_select(int id, int index);
    // -1 while detached.
    int list_selection(int id, int* data);
    void set_static_text(int id, const QORString& text);
    void set_frame_label(int id, const QORString& text);
    void set_button_label(int id, const QORString& text);
    void set_radio_label(int id, const QORString& text);
    void set_radio_selection(int first_id, int index);
    void set_real_text(int id, double value, int decimals);
    void set_integer_text(int id, int value);
    void set_edit_text(int id, const QORString& text);
    void set_tick_box_label(int id, const QORString& text);
    void set_tick_box(int id, bool checked);
    void set_tick_box_state(int id, TickState state);
    void set_tick_box_three_state(int id, bool three_state);
    // kNone while detached.
    TickState tick_box_state(int id) const;
    void combo_add(int id, const QORString& text, int data);
    void combo_clear(int id);
    void combo_select(int id, int index);
    void set_colour(int id, const QORColour& colour);
    // Opaque black.
    void clear_colour(int id);
    void enable(int id, bool on);
    void show(int id, bool on);
    // Null while detached.
    GraphicCanvas* graphic_canvas(int id);

private:
    PanelPeer* peer_ = nullptr;
};

// The Qt peer of a realised panel: it owns the panel's Qt controls inside the
// host's widget and their resizer, carries out the panel operations on them
// by control id, and receives their events. Only the peers, their Qt hosts
// and tests see this header: window code reaches a panel through PanelPeer.
#pragma once
#include <QPointer>
#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

#include "ControlResizer.h"
#include "PanelPeer.h"
#include "PanelControlGeometry.h"

class QtPanelPeer : public PanelPeer {
public:
    // parent: the host's widget, which parents the controls.
    QtPanelPeer(PanelHostWindow* host, QWidget* parent);
    ~QtPanelPeer() override;

    QWidget* parent_widget() const { return geometry_.owner(); }
    ControlResizer* resizer() const override { return resizer_.get(); }
    QWidget* control(int id) const { return geometry_.control(id); }
    QWidget* native_control(int id) const override { return control(id); }
    void redraw() override;
    int control_count() const { return static_cast<int>(controls_.size()); }

    // Used by the realiser: enters the control under its id with one edge
    // rule for it.
    void add_control(int id, QWidget* control, int anchor, int h_mode, int v_mode);
    // The group whose first button has that id: its size, or -1 when told by
    // a member (which leaves the group as it is).
    void set_radio_group(int first_id, int size);

    void list_add(int id, const QORString& text, int data) override;
    void list_clear(int id) override;
    void list_select(int id, int index) override;
    int list_selection(int id, int* data) override;
    void multi_list_deselect_all(int id) override;
    void multi_list_select(int id, int index) override;
    int multi_list_selection(int id, int max, int* indices, int* data) override;
    void set_static_text(int id, const QORString& text) override;
    void set_frame_label(int id, const QORString& text) override;
    void set_button_label(int id, const QORString& text) override;
    void set_radio_label(int id, const QORString& text) override;
    void set_radio_selection(int first_id, int index) override;
    void set_real_text(int id, double value, int decimals) override;
    void set_integer_text(int id, int value) override;
    void set_edit_text(int id, const QORString& text) override;
    QORString edit_text(int id) const override;
    void set_h_slider_range(int id, int min, int max) override;
    void set_h_slider_tick_frequency(int id, int frequency) override;
    void set_h_slider_position(int id, int position) override;
    void set_v_slider_range(int id, int min, int max) override;
    void set_v_slider_tick_frequency(int id, int frequency) override;
    void set_v_slider_position(int id, int position) override;
    void set_tick_box_label(int id, const QORString& text) override;
    void set_tick_box_state(int id, TickState state) override;
    TickState tick_box_state(int id) const override;
    void set_tick_box_three_state(int id, bool three_state) override;
    void combo_add(int id, const QORString& text, int data) override;
    void combo_clear(int id) override;
    void combo_select(int id, int index) override;
    int combo_selection(int id, int* data) override;
    void set_colour(int id, const QORColour& colour) override;
    void enable(int id, bool on) override;
    void show(int id, bool on) override;
    GraphicCanvas* graphic_canvas(int id) override;

protected:
    void destroy_controls() override;

private:
    void set_text(int id, const QORString& text);
    void set_slider_range(int id, int min, int max);
    void set_slider_tick_frequency(int id, int frequency);
    void set_slider_position(int id, int position);

    PanelControlGeometry geometry_;
    std::unique_ptr<ControlResizer> resizer_;
    // In creation order; a control its parent destroyed first is skipped.
    std::vector<QPointer<QWidget>> controls_;
    // Each radio group's first id and size; panels hold few groups.
    std::vector<std::pair<int, int>> radio_groups_;
};

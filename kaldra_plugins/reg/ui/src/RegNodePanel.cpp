/*
 * Lays out the registration node's page and connects its controls to RegNodeColumnUI. show_state
 * copies the state held by page_ to the peer; each handler passes the user's choice to page_ and
 * calls show_state again, so the rows and enables reflect the result. While show_state runs,
 * showing_ makes the list, combo and radio handlers ignore callbacks caused by the filling itself.
 */
#include "RegNodePanel.h"

#include "LayoutBuilder.h"
#include "PanelPeer.h"
#include "RegNodeColumnUI.h"

void RegNodePanel::register_layout() {
    static bool done = false;
    if (done) return;
    done = true;
    LayoutBuilder b(kLayout);
    b.add_list(kInputs, "INPUT_LIST", true);
    b.add_combo(kType, "TYPE_COMBO", 0, nullptr);
    b.add_button(kSave, "SAVE_REG", "Save Reg into Drawings");
    b.add_frame(kState, "STATE_GROUP", "Enabled");
    b.add_radiobutton(kEnabled, "ENABLED", "Enabled", 2);
    // This button joins the group that starts at kEnabled, as its index 1; radio_selected relies
    // on that number.
    b.add_radiobutton(kDisabled, "DISABLED", "Disabled", kEnabled, 1);
    // The list stretches both ways; the combo keeps its left offset and follows
    // the bottom, the button the right and bottom; the radios keep their place.
    b.add_resizing(kState, 129, 0, 84, 60, -1, 0, 0);
    b.add_resizing(kEnabled, 141, 16, 63, 15, -1, 0, 0, true);
    b.add_resizing(kDisabled, 141, 36, 65, 15, -1, 0, 0, true);
    b.add_resizing(kInputs, 10, 66, 312, 150, -1, 3, 3);
    b.add_resizing(kType, 10, 220, 120, 24, -1, 0, 1, true);
    b.add_resizing(kSave, 172, 220, 150, 24, -1, 1, 1, true);
    b.define_initial_size(332, 252);
    b.release_layout();
}

void RegNodePanel::show_state() {
    PanelPeer* p = peer();
    if (p == nullptr) return;
    showing_ = true;
    p->list_clear(kInputs);
    for (size_t i = 0; i < page_.rows().size(); ++i) p->list_add(kInputs, page_.rows()[i], static_cast<int>(i));
    p->list_select(kInputs, page_.selected_row());
    p->combo_clear(kType);
    // A disabled combo is left empty, so entries for an earlier row do not linger.
    if (page_.combo_enabled()) {
        for (size_t i = 0; i < page_.combo_entries().size(); ++i)
            p->combo_add(kType, page_.combo_entries()[i], static_cast<int>(i));
        p->combo_select(kType, page_.combo_selection());
    }
    p->enable(kType, page_.combo_enabled());
    p->enable(kSave, page_.save_enabled());
    // The value is -1 when the inspected nodes disagree, which matches neither button.
    p->set_radio_selection(kEnabled, page_.radio());
    showing_ = false;
}

void RegNodePanel::button_pressed(int id) {
    if (id != kSave) return;
    page_.save();
    // Saving does not refresh the page by itself, so the save enable is read again here.
    page_.refresh();
    show_state();
}

void RegNodePanel::list_selection_changed(int id, int index, int) {
    if (showing_ || id != kInputs) return;
    page_.select(index);
    show_state();
}

void RegNodePanel::combo_selection_changed(int id, int index, int) {
    // A negative index is no choice, yet choose_type would take any nonzero value as the second
    // entry.
    if (showing_ || id != kType || index < 0) return;
    page_.choose_type(index);
    show_state();
}

void RegNodePanel::radio_selected(int first_id, int index) {
    if (showing_ || first_id != kEnabled) return;
    page_.set_disabled(index == 1 ? 1 : 0);
    show_state();
}

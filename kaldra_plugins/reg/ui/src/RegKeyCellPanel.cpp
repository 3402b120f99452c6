/*
 * Shows the links of one registration key cell as three lists and two buttons, and passes the
 * user's edits on to the inspector. show_state copies inputs, links, selections and enables from
 * inspector_ to the peer's controls; the handlers carry choices and clicks the other way. The page
 * keeps no data of its own except showing_, which is set while the controls are being filled so
 * that selection callbacks raised by the filling are not taken for the user's. With no peer
 * attached there is nothing to fill, and show_state returns at once.
 */
#include "RegKeyCellPanel.h"

#include "LayoutBuilder.h"
#include "PanelPeer.h"
#include "RegKeyCellInspector.h"

void RegKeyCellPanel::register_layout() {
    static bool done = false;
    if (done) return;
    done = true;
    LayoutBuilder b(kLayout);
    b.add_frame(kRegGroup, "REG_GROUP", "Reg");
    b.add_list(kRegList, "REG_LIST", true);
    b.add_frame(kRegToGroup, "REG_TO_GROUP", "Reg To");
    b.add_list(kRegToList, "REG_TO_LIST", true);
    b.add_button(kAddLink, "ADD_LINK", "Add Link");
    b.add_frame(kLinksGroup, "LINKS_GROUP", "Regging Links");
    b.add_list(kLinksList, "LINKS_LIST", true);
    b.add_button(kRemoveLink, "REMOVE_LINK", "Remove Link");
    // The two source lists side by side on top; the links list takes the rest
    // and grows with the page; each button keeps its place below its list.
    b.add_resizing(kRegGroup, 10, 6, 158, 82, -1, 0, 0);
    b.add_resizing(kRegList, 20, 22, 140, 60, -1, 0, 0);
    b.add_resizing(kRegToGroup, 178, 6, 160, 82, -1, 0, 0);
    b.add_resizing(kRegToList, 188, 22, 142, 60, -1, 0, 0);
    b.add_resizing(kAddLink, 10, 94, 75, 21, -1, 0, 0, true);
    b.add_resizing(kLinksGroup, 10, 123, 334, 82, -1, 3, 3);
    b.add_resizing(kLinksList, 21, 138, 313, 60, -1, 3, 3);
    b.add_resizing(kRemoveLink, 10, 211, 75, 21, -1, 0, 1, true);
    b.define_initial_size(351, 239);
    b.release_layout();
}

// Without a peer there is no list to ask, and the answer is -1, as for a list with nothing
// selected.
int RegKeyCellPanel::selection(int list) { return peer() != nullptr ? peer()->list_selection(list, nullptr) : -1; }

void RegKeyCellPanel::show_state() {
    PanelPeer* p = peer();
    if (p == nullptr) return;
    showing_ = true;
    for (int list : {kRegList, kRegToList, kLinksList}) p->list_clear(list);
    for (size_t i = 0; i < inspector_.inputs().size(); ++i) {
        // Both source lists carry the same inputs in the same order, so a row number is also the
        // input's index in either of them.
        p->list_add(kRegList, inspector_.inputs()[i], static_cast<int>(i));
        p->list_add(kRegToList, inspector_.inputs()[i], static_cast<int>(i));
    }
    for (size_t i = 0; i < inspector_.links().size(); ++i) p->list_add(kLinksList, inspector_.links()[i], static_cast<int>(i));
    p->list_select(kRegList, inspector_.reg_selection());
    p->list_select(kRegToList, inspector_.reg_to_selection());
    p->list_select(kLinksList, inspector_.link_selection());
    p->enable(kAddLink, inspector_.add_enabled());
    p->enable(kRemoveLink, inspector_.remove_enabled());
    showing_ = false;
}

void RegKeyCellPanel::button_pressed(int id) {
    if (id == kAddLink) {
        inspector_.add_link(inspector_.reg_selection(), inspector_.reg_to_selection());
    } else if (id == kRemoveLink) {
        inspector_.remove_link(inspector_.link_selection());
    } else {
        return;
    }
    // The inspector must read the cell again before show_state, which only copies what the
    // inspector already holds.
    inspector_.refresh();
    show_state();
}

void RegKeyCellPanel::list_selection_changed(int id, int, int) {
    if (showing_ || (id != kRegList && id != kRegToList && id != kLinksList)) return;
    // All three selections go over together, whichever list changed. Afterwards just the two
    // enables are set, so the lists are not refilled while the user is working in them.
    inspector_.select(selection(kRegList), selection(kRegToList), selection(kLinksList));
    if (PanelPeer* p = peer()) {
        p->enable(kAddLink, inspector_.add_enabled());
        p->enable(kRemoveLink, inspector_.remove_enabled());
    }
}

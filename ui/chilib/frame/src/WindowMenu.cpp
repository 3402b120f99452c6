/*
 * Keeps the list of open windows at the end of the "&Window" menu and offers the full list in a
 * modal dialog. Rebuilding works out the wanted entries from the visible titles, compares them
 * with what the menu shows, and touches the menu only on a difference. Menu and dialog share one
 * numbering, window_ids::kFirstWindow plus the position in the title list, so both depend on the
 * order of the titles.
 */
#include "WindowMenu.h"

#include "DialogTemplate.h"
#include "MdiHost.h"
#include "MenuModel.h"

namespace {

constexpr int kFixedItems = 4;

struct Wanted {
    int id;
    std::string text;
    bool separator;
};

}  // namespace

bool rebuild_window_menu(MenuModel& menu, const MdiHost& mdi) {
    int m = -1;
    for (int i = menu.menu_count() - 1; i >= 0 && m < 0; --i)
        if (menu.menu_title(i) == "&Window") m = i;
    if (m < 0) return false;

    std::vector<Wanted> wanted;
    const std::vector<std::string> titles = mdi.visible_titles();
    for (int k = 0; k < static_cast<int>(titles.size()); ++k) {
        // Positions 0 to 7 get numbered items; a ninth title adds the one item that leads to the
        // dialog, and no title after it is listed.
        if (k == 8) {
            wanted.push_back({window_ids::kMoreWindows, "&Windows...", false});
            break;
        }
        if (k == 0) wanted.push_back({0, "", true});
        wanted.push_back({window_ids::kFirstWindow + k, "&" + std::to_string(k + 1) + " " + titles[k], false});
    }
    // Left alone when right already: rebuilding at every idle moment would
    // post events that end the idle state at once.
    bool same = menu.item_count(m) == kFixedItems + static_cast<int>(wanted.size());
    for (int i = 0; same && i < static_cast<int>(wanted.size()); ++i) {
        // A separator is matched by its id alone, so the text a model reports for it does not
        // matter.
        same = menu.item_id(m, kFixedItems + i) == wanted[i].id &&
               (wanted[i].separator || menu.item_text(m, kFixedItems + i) == wanted[i].text);
    }
    if (same) return false;
    menu.truncate(m, kFixedItems);
    for (const Wanted& w : wanted) menu.insert_item(m, menu.item_count(m), w.id, w.text, w.separator);
    if (!titles.empty()) menu.set_checked(window_ids::kFirstWindow, true);
    return true;
}

namespace {

const DialogTemplate& window_list_template() {
    static const DialogTemplate t{101,
                                  "Windows",
                                  243,
                                  135,
                                  {{1, DialogItemKind::kDefaultButton, "OK", 186, 7, 50, 14, 0},
                                   {2, DialogItemKind::kButton, "Cancel", 186, 24, 50, 14, 0},
                                   {1001, DialogItemKind::kListBox, nullptr, 7, 7, 172, 121, 0}}};
    return t;
}

}  // namespace

int run_window_list(const std::vector<std::string>& titles) {
    RealisedDialog dialog(window_list_template());
    for (const std::string& t : titles) dialog.list_add(1001, t);
    if (!titles.empty()) dialog.set_list_cursor(1001, 0);
    const int result = dialog_runner().run_modal(dialog);
    const int chosen = dialog.list_cursor(1001);
    // A cancelled dialog gives -1, and so does a list without a current row.
    if (result != dialog_results::kOK || chosen < 0) return -1;
    return window_ids::kFirstWindow + chosen;
}

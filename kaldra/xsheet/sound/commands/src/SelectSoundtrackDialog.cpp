/*
 * Builds the dialog from a fixed template, runs it modally and copies the result back into the
 * choice. The list and the edits are filled before the runner takes over, and the two range
 * buttons refill the edits while the dialog is open. The choice is written only after an OK with a
 * name selected, so a cancelled dialog leaves it as it was.
 */
#include "SelectSoundtrackDialog.h"

#include <QString>

#include "DialogTemplate.h"
#include "SoundCommandWindow.h"

namespace {

const DialogTemplate& dialog_template() {
    using K = DialogItemKind;
    // Built once, on first use. The items with id -1 are the frame and labels, which the code
    // never addresses.
    static const DialogTemplate t{SelectSoundtrackDialog::kId,
                                  "Select Soundtrack",
                                  182,
                                  112,
                                  {
                                      {SelectSoundtrackDialog::kList, K::kListBox, "", 7, 7, 120, 60, 0},
                                      {-1, K::kGroupBox, "Frame Range", 7, 72, 120, 33, 0},
                                      {-1, K::kStatic, "From", 13, 86, 20, 8, 0},
                                      {SelectSoundtrackDialog::kFrom, K::kEdit, "", 35, 84, 30, 12, 0},
                                      {-1, K::kStatic, "to", 70, 86, 10, 8, 0},
                                      {SelectSoundtrackDialog::kTo, K::kEdit, "", 84, 84, 30, 12, 0},
                                      {dialog_results::kOK, K::kDefaultButton, "OK", 135, 7, 40, 14, 0},
                                      {dialog_results::kCancel, K::kButton, "Cancel", 135, 24, 40, 14, 0},
                                      {SelectSoundtrackDialog::kKeys, K::kButton, "Keys", 135, 72, 40, 14, 0},
                                      {SelectSoundtrackDialog::kAll, K::kButton, "All", 135, 89, 40, 14, 0},
                                  }};
    return t;
}

void fill(RealisedDialog& d, int from, int to) {
    d.set_item_text(SelectSoundtrackDialog::kFrom, std::to_string(from));
    d.set_item_text(SelectSoundtrackDialog::kTo, std::to_string(to));
}

// All and Keys fill the edits in place of ending the dialog.
void make_filler(RealisedDialog& d, int id, int from, int to) {
    // The action keeps a reference to the dialog, so the dialog must outlive it; the range is
    // copied in.
    d.set_item_action(id, [&d, from, to] { fill(d, from, to); });
}

}  // namespace

bool SelectSoundtrackDialog::run(SoundtrackChoice& choice) {
    RealisedDialog d(dialog_template());
    for (int e : {kFrom, kTo}) d.set_edit_integers(e);
    make_filler(d, kAll, choice.all_first, choice.all_last);
    make_filler(d, kKeys, choice.keys_first, choice.keys_last);
    // The edits open on the All range; the incoming from and to are not read.
    fill(d, choice.all_first, choice.all_last);
    // Rows are added in the order of names, because the cursor read back below is stored as an
    // index into names.
    for (const QORString& name : choice.names) d.list_add(kList, name.c_str() ? name.c_str() : "");
    if (!choice.names.empty()) d.set_list_cursor(kList, 0);
    d.focus_item(kFrom);
    const int result = dialog_runner().run_modal(d);
    const int chosen = d.list_cursor(kList);
    // A negative cursor means that no row is selected.
    if (result != dialog_results::kOK || chosen < 0) return false;
    // Text that is not a number counts as 0.
    choice.from = QString::fromStdString(d.item_text(kFrom)).toInt();
    choice.to = QString::fromStdString(d.item_text(kTo)).toInt();
    choice.chosen = chosen;
    return true;
}

#include "SelectSoundtrackDialog.h"

#include <QIntValidator>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "DialogTemplate.h"
#include "SoundCommandWindow.h"

namespace {

const DialogTemplate& dialog_template() {
    using K = DialogItemKind;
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
    d.item_as<QLineEdit>(SelectSoundtrackDialog::kFrom)->setText(QString::number(from));
    d.item_as<QLineEdit>(SelectSoundtrackDialog::kTo)->setText(QString::number(to));
}

// All and Keys fill the edits in place of ending the dialog.
void make_filler(RealisedDialog& d, int id, int from, int to) {
    auto* b = d.item_as<QPushButton>(id);
    QObject::disconnect(b, &QPushButton::clicked, nullptr, nullptr);
    QObject::connect(b, &QPushButton::clicked, &d, [&d, from, to] { fill(d, from, to); });
}

}  // namespace

bool SelectSoundtrackDialog::run(SoundtrackChoice& choice) {
    RealisedDialog d(dialog_template());
    auto* list = d.item_as<QListWidget>(kList);
    auto* from = d.item_as<QLineEdit>(kFrom);
    auto* to = d.item_as<QLineEdit>(kTo);
    for (QLineEdit* e : {from, to}) e->setValidator(new QIntValidator(e));
    make_filler(d, kAll, choice.all_first, choice.all_last);
    make_filler(d, kKeys, choice.keys_first, choice.keys_last);
    fill(d, choice.all_first, choice.all_last);
    for (const QORString& name : choice.names) list->addItem(QString::fromUtf8(name.c_str()));
    if (list->count() > 0) list->setCurrentRow(0);
    from->setFocus();
    if (dialog_runner().run_modal(d) != dialog_results::kOK || list->currentRow() < 0) return false;
    choice.from = from->text().toInt();
    choice.to = to->text().toInt();
    choice.chosen = list->currentRow();
    return true;
}

/*
 * Builds the Find dialog and hands its settings to a searcher, which does the actual search.
 * update_data moves values between the controls and the public fields, true reading the controls
 * and false filling them. A click on Find next stores the fields, passes text and options on and
 * starts the search; the dialog stays open for the next one.
 */
#include "XSheetFindDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "QORString.h"
#include "XSheetFinder.h"

XSheetFindDialog::XSheetFindDialog() : QDialog(nullptr) {
    setWindowTitle("Find");
    setObjectName("318");
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Find what:"), 0, 0);
    text_ = new QLineEdit;
    text_->setObjectName(QString::number(kFindText));
    grid->addWidget(text_, 0, 1, 1, 2);
    // Both radio buttons share this box as parent, and Qt then lets only one of them be on.
    auto* direction_box = new QGroupBox("Direction");
    auto* dl = new QVBoxLayout(direction_box);
    forwards_ = new QRadioButton("Forwards");
    forwards_->setObjectName(QString::number(kDirection));
    backwards_ = new QRadioButton("Backwards");
    dl->addWidget(forwards_);
    dl->addWidget(backwards_);
    grid->addWidget(direction_box, 1, 0, 3, 1);
    collapsed_ = new QCheckBox("Search collapsed columns");
    collapsed_->setObjectName(QString::number(kSearchCollapsed));
    whole_ = new QCheckBox("Match whole word only");
    whole_->setObjectName(QString::number(kWholeWord));
    headers_ = new QCheckBox("Search headers only");
    headers_->setObjectName(QString::number(kHeadersOnly));
    grid->addWidget(collapsed_, 1, 1);
    grid->addWidget(whole_, 2, 1);
    grid->addWidget(headers_, 3, 1);
    auto* find = new QPushButton("Find next");
    find->setObjectName(QString::number(kFindNext));
    // As the default button it also answers the Enter key.
    find->setDefault(true);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName(QString::number(kCancel));
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(find);
    buttons->addWidget(cancel);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 3, 4, 1);
    connect(find, &QPushButton::clicked, this, [this] { find_next(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Shows the fields' starting values in the new controls.
    update_data(false);
}

// Gives the check box for a control id, and null for any other id, including those of the text and
// the direction.
QCheckBox* XSheetFindDialog::box(int id) const {
    switch (id) {
    case kSearchCollapsed: return collapsed_;
    case kWholeWord: return whole_;
    case kHeadersOnly: return headers_;
    default: return nullptr;
    }
}

void XSheetFindDialog::update_data(bool save) {
    if (save) {
        find_text = text_->text();
        // Stored as 1 for backwards and 0 for forwards; find_next turns these into -1 and 1 for
        // the searcher.
        direction = backwards_->isChecked() ? 1 : 0;
        search_collapsed = collapsed_->isChecked();
        whole_word = whole_->isChecked();
        headers_only = headers_->isChecked();
        return;
    }
    text_->setText(find_text);
    (direction == 1 ? backwards_ : forwards_)->setChecked(true);
    collapsed_->setChecked(search_collapsed);
    whole_->setChecked(whole_word);
    headers_->setChecked(headers_only);
}

void XSheetFindDialog::find_next() {
    update_data(true);
    // Without a searcher the fields are still up to date, but no search is made.
    if (searcher == nullptr) return;
    searcher->set_text(QORString(find_text.toUtf8().constData()));
    // The options are built afresh on each click and carry no direction; the searcher adds that
    // itself from the argument of find_next.
    searcher->set_options((search_collapsed ? XSheetFinder::kCollapsed : 0) | (whole_word ? XSheetFinder::kWholeWord : 0) |
                          (headers_only ? XSheetFinder::kHeadersOnly : 0));
    searcher->find_next(direction == 1 ? -1 : 1);
}

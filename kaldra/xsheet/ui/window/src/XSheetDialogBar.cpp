/*
 * Builds a fixed bar with a display mode list and an insert mode tick box, and passes the user's
 * choices to the owning window. update_data carries values between the controls and the fields:
 * true reads the controls, false fills them. Each handler reads the controls first, then tells the
 * owner if there is one.
 */
#include "XSheetDialogBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>

#include "DialogTemplate.h"
#include "FlexRules.h"
#include "XSheetWindow.h"

XSheetDialogBar::XSheetDialogBar(QWidget* parent)
    : FlexDialogBar(QString(), dialog_units_to_pixels(0, 0, 142, 14).size(), parent) {
    setObjectName(QString::number(kBarId));
    setFeatures(QDockWidget::NoDockWidgetFeatures);
    // An empty widget of no size takes the place of the title bar that a dock widget would
    // otherwise show.
    auto* no_title = new QWidget(this);
    no_title->setFixedSize(0, 0);
    setTitleBarWidget(no_title);
    const QRect list = dialog_units_to_pixels(2, 1, 70, 12);
    const QRect tick = dialog_units_to_pixels(76, 2, 64, 10);
    mode_ = new QComboBox(pane());
    mode_->setObjectName(QString::number(kDisplayMode));
    mode_->addItems({"All frames", "Breakdown", "Keys only"});
    mode_->setGeometry(list);
    insert_ = new QCheckBox("Insert Mode Editing", pane());
    insert_->setObjectName(QString::number(kInsertMode));
    insert_->setGeometry(tick);
    set_control(kDisplayMode, mode_);
    set_control(kInsertMode, insert_);
    add_rule(kDisplayMode, FlexHorizontalRule::keep(), FlexVerticalRule::keep());
    add_rule(kInsertMode, FlexHorizontalRule(1.0f, 1.0f), FlexVerticalRule::keep());
    pane()->setMinimumHeight(pane()->height());
    QObject::connect(mode_, &QComboBox::currentIndexChanged, this, [this] { display_mode_changed(); });
    QObject::connect(insert_, &QCheckBox::clicked, this, [this] { insert_mode_clicked(); });
    update_data(false);
}

void XSheetDialogBar::update_data(bool save) {
    if (save) {
        display_index = mode_->currentIndex();
        insert_mode = insert_->isChecked();
        return;
    }
    // Without the blockers, setting the index would emit currentIndexChanged and run
    // display_mode_changed as if the user had chosen. An index out of range shows the first entry.
    const QSignalBlocker a(mode_), b(insert_);
    mode_->setCurrentIndex(display_index >= 0 && display_index < mode_->count() ? display_index : 0);
    insert_->setChecked(insert_mode);
}

void XSheetDialogBar::display_mode_changed() {
    update_data(true);
    // The list counts from 0 and the owner's modes from 1, so "Keys only" at index 2 is sent as 3.
    if (owner != nullptr) owner->set_display_mode(display_index + 1);
}

void XSheetDialogBar::insert_mode_clicked() {
    update_data(true);
    if (owner != nullptr) owner->set_insert_mode(insert_mode);
}

#include "FlexDialog.h"

#include <QResizeEvent>
#include <QShowEvent>

FlexDialog::FlexDialog(QWidget* parent, std::intptr_t commit_data)
    : QDialog(parent), geometry_(this), layout_(&geometry_), commit_data_(commit_data) {
    setSizeGripEnabled(true);
}

void FlexDialog::enable_apply(bool on) {
    apply_enabled_ = on;
    if (QWidget* apply = geometry_.control(kApplyId)) apply->setEnabled(on);
}

void FlexDialog::apply_pressed() {
    if (save_data() && commit(commit_data_)) enable_apply(false);
}

void FlexDialog::ok_pressed() {
    if (save_data() && commit(commit_data_)) accept();
}

void FlexDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (initialised_) return;
    initialised_ = true;
    setMinimumSize(size());
    layout_.set_reference_size(width(), height());
    enable_apply(false);
}

void FlexDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (isMinimized() || !initialised_) return;
    layout_.follow(event->size().width(), event->size().height());
    update();
}

/*
 * The first showing fixes the current size as both the minimum and the layout's reference; resizes
 * before it are not followed and later ones move the controls.
 */
#include "FlexDialog.h"

#include <QResizeEvent>
#include <QShowEvent>

FlexDialog::FlexDialog(QWidget* parent, std::intptr_t commit_data)
    : QDialog(parent), controls_(this), commit_data_(commit_data) {
    setSizeGripEnabled(true);
}

void FlexDialog::enable_apply(bool on) {
    apply_enabled_ = on;
    if (QWidget* apply = controls_.control(kApplyId)) apply->setEnabled(on);
}

void FlexDialog::apply_pressed() {
    // commit runs only once save_data has succeeded; a false from either leaves Apply as it was.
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
    controls_.set_reference_size(size());
    enable_apply(false);
}

void FlexDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (initialised_ && controls_.follow(event->size())) update();
}

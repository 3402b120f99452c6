/*
 * Passes each resize to the flex layout and calls followed() unless minimised; the reference is
 * set at construction, so following need not wait for a first showing.
 */
#include "FlexPane.h"

#include <QResizeEvent>

FlexPane::FlexPane(const QSize& reference, QWidget* parent) : QWidget(parent), controls_(this) {
    controls_.set_reference_size(reference);
    resize(reference);
}

void FlexPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (controls_.follow(event->size())) followed();
}

FlexDialogBar::FlexDialogBar(const QString& title, const QSize& reference, QWidget* parent)
    : QDockWidget(title, parent), pane_(new FlexPane(reference)) {
    setWidget(pane_);
}

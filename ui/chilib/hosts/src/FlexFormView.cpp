#include "FlexFormView.h"

void FlexMDIChildWindow::take_size_as_minimum() {
    min_track_ = size();
    setMinimumSize(min_track_);
}

FlexFormView::FlexFormView(const QSize& template_size, QWidget* parent)
    : FlexPane(template_size, parent), template_size_(template_size) {}

void FlexFormView::showEvent(QShowEvent* event) {
    FlexPane::showEvent(event);
    if (!first_update_pending_) return;
    first_update_pending_ = false;
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (frame == nullptr) return;
    // The frame grows or shrinks to hold the whole form; a flex frame then
    // keeps that as its smallest size.
    const QSize border = frame->size() - frame->contentsRect().size();
    frame->resize(template_size_ + border);
    if (auto* flex = dynamic_cast<FlexMDIChildWindow*>(frame)) flex->take_size_as_minimum();
}

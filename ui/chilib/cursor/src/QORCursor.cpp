/*
 * Shows a cursor on a window and records that window; the record is made for a null window or a
 * missing handle too.
 */
#include "QORCursor.h"

#include "QORClass.h"

QOR_DEFINE_ABSTRACT_CLASS(QORCursor, "QORObject", -1)

CursorView::~CursorView() = default;

QORCursor::QORCursor(std::optional<QCursor> handle) : handle_(std::move(handle)) {}

void QORCursor::set_for(const CursorView* view) {
    if (view != nullptr) set(view->cursor_window());
}

void QORCursor::set(QWidget* window) {
    window_ = window;
    has_been_set_ = true;
    if (handle_ && window != nullptr) window->setCursor(*handle_);
}

/*
 * Wraps a widget as a window with a layout name, and on destruction unregisters it before
 * detaching the platform window.
 */
#include "LayoutMemberWindow.h"

#include "QtWindowPrimitives.h"
#include "WindowLayoutManager.h"

LayoutMemberWindow::LayoutMemberWindow(QWidget* widget, const QORString& layout_name)
    : platform_(std::make_unique<QtWindowPrimitives>(widget)), layout_name_(layout_name) {
    name = layout_name;
    set_platform_window(platform_.get());
}

LayoutMemberWindow::~LayoutMemberWindow() {
    forget_layout(*this);
    set_platform_window(nullptr);
}

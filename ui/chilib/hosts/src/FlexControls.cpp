/*
 * Hands a new size to the layout unless the widget or any parent is minimised, which an MDI child
 * can be by itself.
 */
#include "FlexControls.h"

#include <QWidget>

bool in_minimised_window(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget())
        if (w->windowState() & Qt::WindowMinimized) return true;
    return false;
}

bool FlexControls::follow(const QSize& size) {
    if (in_minimised_window(geometry_.owner())) return false;
    layout_.follow(size.width(), size.height());
    return true;
}

#include "NoCloseBars.h"

NoCloseToolBar::NoCloseToolBar(const QString& title, QWidget* parent) : QToolBar(title, parent) {
    connect(this, &QToolBar::topLevelChanged, this, [this] { strip_close_box(); });
}

bool NoCloseToolBar::has_close_box() const {
    return isFloating() && windowFlags().testFlag(Qt::WindowCloseButtonHint);
}

void NoCloseToolBar::strip_close_box() {
    // Only a floating bar has a frame of its own; a docked one changes nothing.
    if (!isFloating() || !windowFlags().testFlag(Qt::WindowCloseButtonHint)) return;
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    if (shown) show();  // changing the flags hides a top-level window
}

NoCloseDialogBar::NoCloseDialogBar(const QString& title, QWidget* parent) : QDockWidget(title, parent) {
    strip_close_box();
    connect(this, &QDockWidget::topLevelChanged, this, [this] { strip_close_box(); });
}

void NoCloseDialogBar::strip_close_box() {
    if (has_close_box()) setFeatures(features() & ~QDockWidget::DockWidgetClosable);
}

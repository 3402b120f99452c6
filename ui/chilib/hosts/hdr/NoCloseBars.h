// A tool bar and a dock bar that can be docked or floated but never closed:
// whenever they move between docked and floating, the close box is taken away.
#pragma once
#include <QDockWidget>
#include <QToolBar>

class NoCloseToolBar : public QToolBar {
public:
    explicit NoCloseToolBar(const QString& title, QWidget* parent = nullptr);
    // True when its floating window shows no close box.
    bool has_close_box() const;

private:
    void strip_close_box();
};

class NoCloseDialogBar : public QDockWidget {
public:
    explicit NoCloseDialogBar(const QString& title, QWidget* parent = nullptr);
    bool has_close_box() const { return features().testFlag(QDockWidget::DockWidgetClosable); }

private:
    void strip_close_box();
};

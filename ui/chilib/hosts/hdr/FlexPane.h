// A widget whose child controls follow its size by flex rules, measured from
// the size it was made with; and a dock bar whose contents are such a pane.
#pragma once
#include <QDockWidget>
#include <QWidget>

#include "FlexControls.h"

class FlexPane : public QWidget {
public:
    // The pane starts at, and measures growth from, the reference size.
    explicit FlexPane(const QSize& reference, QWidget* parent = nullptr);

    void set_control(int id, QWidget* control) { controls_.set_control(id, control); }
    void add_rule(int id, const FlexRule& horizontal, const FlexRule& vertical) {
        controls_.add_rule(id, horizontal, vertical);
    }
    FlexLayout& flex_layout() { return controls_.flex_layout(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    // After the controls followed a size change.
    virtual void followed() {}

private:
    FlexControls controls_;
};

class FlexDialogBar : public QDockWidget {
public:
    // The bar's contents are made at the reference size.
    FlexDialogBar(const QString& title, const QSize& reference, QWidget* parent = nullptr);

    // The widget that parents the bar's controls.
    FlexPane* pane() const { return pane_; }
    void set_control(int id, QWidget* control) { pane_->set_control(id, control); }
    void add_rule(int id, const FlexRule& horizontal, const FlexRule& vertical) {
        pane_->add_rule(id, horizontal, vertical);
    }

private:
    FlexPane* pane_;
};

// A form whose controls follow its size by flex rules and which, when first
// shown, fits its MDI frame to itself; and the MDI frame that can take its
// size as its minimum.
#pragma once
#include <QMdiSubWindow>

#include "FlexPane.h"

class FlexMDIChildWindow : public QMdiSubWindow {
public:
    explicit FlexMDIChildWindow(QWidget* parent = nullptr) : QMdiSubWindow(parent) {}
    // The frame's current size becomes the smallest it can be made.
    void take_size_as_minimum();
    QSize min_track_size() const { return min_track_; }

private:
    QSize min_track_{0, 0};
};

class FlexFormView : public FlexPane {
public:
    // The form's size is that of its template.
    explicit FlexFormView(const QSize& template_size, QWidget* parent = nullptr);
    bool first_update_pending() const { return first_update_pending_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QSize template_size_;
    bool first_update_pending_ = true;
};

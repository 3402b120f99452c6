// The controls of one resizable widget, entered by id, and the flex layout
// that moves them when the widget changes size.
#pragma once
#include <QSize>

#include "FlexLayout.h"
#include "QtControlGeometry.h"

class QWidget;

class FlexControls {
public:
    explicit FlexControls(QWidget* owner) : geometry_(owner), layout_(&geometry_) {}
    FlexControls(const FlexControls&) = delete;
    FlexControls& operator=(const FlexControls&) = delete;

    void set_control(int id, QWidget* control) { geometry_.add(id, control); }
    QWidget* control(int id) const { return geometry_.control(id); }
    void add_rule(int id, const FlexRule& horizontal, const FlexRule& vertical) {
        layout_.add_rule(id, horizontal, vertical);
    }
    void set_reference_size(const QSize& size) { layout_.set_reference_size(size.width(), size.height()); }
    // Follows the owner's new client size; false, nothing moved, while the
    // owner or a window holding it is minimised.
    bool follow(const QSize& size);
    FlexLayout& flex_layout() { return layout_; }

private:
    QtControlGeometry geometry_;
    FlexLayout layout_;
};

// Whether the widget or any widget holding it is minimised.
bool in_minimised_window(const QWidget* widget);

// A toolkit window over a platform window made elsewhere (an MDI child), so
// that the layout manager stores and places it under a fixed layout name; it
// leaves the manager when it goes.
#pragma once
#include <memory>

#include "QORWindow.h"

class QWidget;
class QtWindowPrimitives;

class LayoutMemberWindow : public QORWindow {
public:
    // The widget is not owned and must outlive this window.
    LayoutMemberWindow(QWidget* widget, const QORString& layout_name);
    ~LayoutMemberWindow() override;
    LayoutMemberWindow(const LayoutMemberWindow&) = delete;
    LayoutMemberWindow& operator=(const LayoutMemberWindow&) = delete;

    QORString layout_name() const override { return layout_name_; }

private:
    std::unique_ptr<QtWindowPrimitives> platform_;
    QORString layout_name_;
};

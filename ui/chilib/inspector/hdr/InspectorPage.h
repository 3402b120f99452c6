// The object behind one inspector page: which window holds it and where, its
// page widget, and what the window asks of it (refresh, its resizer, being
// removed). MessagePage is the page that shows one text.
#pragma once
#include <memory>

#include "QORString.h"

class ControlResizer;
class InspectorWindow;
class QLabel;
class QWidget;

class InspectorPage {
public:
    virtual ~InspectorPage();
    InspectorWindow* window() const { return window_; }
    int index() const { return index_; }
    void set_place(InspectorWindow* window, int index) {
        window_ = window;
        index_ = index;
    }

    // The page's own title, shown on its tab; empty when the window names it.
    virtual QORString title() const { return QORString(""); }
    virtual QWidget* page_widget() = 0;
    virtual void refresh() {}
    // The resizer that lays the page out, or null.
    virtual ControlResizer* resizer() const { return nullptr; }
    virtual void removed() { window_ = nullptr; }
    // Marks the window for a refresh and returns it.
    InspectorWindow* activate();

private:
    InspectorWindow* window_ = nullptr;
    int index_ = -1;
};

class MessagePage : public InspectorPage {
public:
    // The name is also the text shown.
    explicit MessagePage(const QORString& name);
    ~MessagePage() override;
    QORString title() const override { return name_; }
    QWidget* page_widget() override;
    void set_text(const QORString& text);
    QORString text() const;
    QLabel* label() const { return label_; }

private:
    QORString name_;
    std::unique_ptr<QWidget> page_;
    QLabel* label_;
};

// The one "Properties" window: an MDI child holding the "Inspector" sheet of
// up to 32 inspector pages, or the text "Nothing Selected" when there are
// none. It tells its listeners which page became active, refreshes the
// current page at update time, and grows to the active page's minimum size.
#pragma once
#include <QMdiSubWindow>
#include <memory>
#include <vector>

#include "InspectorPage.h"
#include "QORWindow.h"

class QLabel;
class QMdiArea;
class PropertySheetWidget;
class QtWindowPrimitives;

class InspectorListener {
public:
    virtual ~InspectorListener() = default;
    virtual void page_changed(InspectorPage* page) = 0;
};

class InspectorWindow : public QORWindow, public InspectorListener {
public:
    static constexpr int kMaxPages = 32;

    // The frame goes into the area when one is given.
    explicit InspectorWindow(QMdiArea* area = nullptr);
    ~InspectorWindow() override;

    QORString layout_name() const override { return QORString("InspectorWindow"); }

    // Pages are the inspectors'; the window only refers to them.
    // False, nothing changed, when 32 pages are held already or the page is null.
    bool insert_page(InspectorPage* page, const QORString& title);
    void clear_pages();
    virtual void add_page(InspectorPage* page, const QORString& title);
    virtual void remove_page(InspectorPage* page);
    virtual void set_active_page(InspectorPage* page);
    virtual void show_empty();
    void add_listener(InspectorListener* l);
    void remove_listener(InspectorListener* l);

    // The update the registry calls.
    void update() override { refresh(); }
    void refresh();
    // The sheet's current page changed.
    void page_changed(InspectorPage* page) override;
    // A page became active (its own activation calls this).
    void page_activated(InspectorPage* page);

    int page_count() const { return count_; }
    InspectorPage* page_at(int i) const { return i >= 0 && i < count_ ? pages_[i] : nullptr; }
    int current_index() const { return current_; }
    bool refresh_pending() const { return refresh_pending_; }
    bool fit_pending() const { return fit_pending_; }
    void set_refresh_pending() { refresh_pending_ = true; }
    // Real pages in the sheet (the placeholder not counted).
    int sheet_page_count() const { return sheet_count_; }

    QMdiSubWindow* frame() const { return frame_; }
    PropertySheetWidget* sheet() const { return sheet_; }
    QLabel* empty_text() const { return empty_; }
    MessagePage& placeholder() { return *placeholder_; }
    // The frame's minimum size: the active page's resizer, or 120 by 120.
    QSize minimum_size() const;
    // Grows the frame to the minimum size when it is smaller.
    void fit();

private:
    class Frame;
    void tell_listeners(InspectorPage* page);

    std::vector<InspectorListener*> listeners_;
    bool refresh_pending_ = false;
    InspectorPage* pages_[kMaxPages] = {};
    int count_ = 0;
    int current_ = 0;
    PropertySheetWidget* sheet_ = nullptr;
    QLabel* empty_ = nullptr;
    QMdiSubWindow* frame_ = nullptr;
    std::unique_ptr<MessagePage> placeholder_;
    std::unique_ptr<QtWindowPrimitives> platform_;
    InspectorPage* active_ = nullptr;
    int sheet_count_ = 0;
    bool fit_pending_ = false;
};

// The one inspector window, made on first use (in the area given then).
InspectorWindow& inspector_window(QMdiArea* area = nullptr);
// Called by every inspector page when it becomes active.
void inspector_page_activated(InspectorPage* page);

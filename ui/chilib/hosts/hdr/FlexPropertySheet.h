// A resizable property sheet: its own controls (the tab control and the
// buttons) follow its size by flex rules and the active page is laid out
// inside the tab control; its pages follow their own size by flex rules; and
// a scroll view that shows a sheet at least as large as the view.
#pragma once
#include <QDialog>
#include <QScrollArea>
#include <cstdint>
#include <vector>

#include "FlexPane.h"

class QPushButton;
class QTabBar;

class FlexPropertyPage : public FlexPane {
public:
    explicit FlexPropertyPage(const QSize& reference, QWidget* parent = nullptr) : FlexPane(reference, parent) {}
    // Takes the data from the controls; false keeps the sheet as it is.
    virtual bool save_data() { return true; }
    void set_modified(bool on) { modified_ = on; }
    bool modified() const { return modified_; }

protected:
    void followed() override { update(); }

private:
    bool modified_ = false;
};

class FlexPropertySheet : public QDialog {
public:
    static constexpr int kOkId = 1;
    static constexpr int kCancelId = 2;
    static constexpr int kTabControlId = 12320;
    static constexpr int kApplyId = 12321;
    explicit FlexPropertySheet(QWidget* parent = nullptr, std::intptr_t commit_data = 0);

    // Takes the page; the first page added is active.
    void add_page(FlexPropertyPage* page, const QString& title);
    int page_count() const { return static_cast<int>(pages_.size()); }
    FlexPropertyPage* page(int index) const { return pages_[index]; }
    FlexPropertyPage* active_page() const;
    void set_active_page(int index);

    // The tab control, the buttons (entered under their ids) and any others.
    void set_control(int id, QWidget* control) { controls_.set_control(id, control); }
    QWidget* control(int id) const { return controls_.control(id); }
    void add_rule(int id, const FlexRule& horizontal, const FlexRule& vertical) {
        controls_.add_rule(id, horizontal, vertical);
    }
    FlexLayout& flex_layout() { return controls_.flex_layout(); }

    // Stores the data; false keeps the sheet open.
    virtual bool commit(std::intptr_t data) { (void)data; return true; }
    // The sheet's size when first shown becomes its minimum size and the
    // reference of its layout; until then the pages are not laid out.
    QSize min_track_size() const { return min_track_; }
    // Places the active page inside the tab control, below its tabs.
    bool layout_active_page();

    void apply_pressed();
    void ok_pressed();
    void cancel_pressed() { reject(); }

    QWidget* tab_control() const { return tab_control_; }
    QTabBar* tab_bar() const { return tab_bar_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    FlexControls controls_;
    QSize min_track_{0, 0};
    std::intptr_t commit_data_;
    QWidget* tab_control_;
    QTabBar* tab_bar_;
    std::vector<FlexPropertyPage*> pages_;
};

class FlexPropertySheetView : public QScrollArea {
public:
    explicit FlexPropertySheetView(QWidget* parent = nullptr);
    // Takes the sheet, shown as a child of the view.
    void set_sheet(FlexPropertySheet* sheet);
    FlexPropertySheet* sheet() const { return sheet_; }
    // The scrolled extent: the sheet is never made smaller than this.
    void set_total_size(const QSize& size) { total_ = size; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    FlexPropertySheet* sheet_ = nullptr;
    QSize total_{0, 0};
};

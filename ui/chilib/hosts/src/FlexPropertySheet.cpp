/*
 * Resizing runs in a chain: the flex rules move the sheet's own controls, the active page is
 * placed from the tab control's new geometry, and the page's resize then moves its own controls.
 * None of this starts before the first showing sets the reference size. The tab bar's current
 * index is the record of which page is active.
 */
#include "FlexPropertySheet.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QTabBar>

#include <algorithm>

FlexPropertySheet::FlexPropertySheet(QWidget* parent, std::intptr_t commit_data)
    : QDialog(parent), controls_(this), commit_data_(commit_data), tab_control_(new QWidget(this)),
      tab_bar_(new QTabBar(tab_control_)) {
    setSizeGripEnabled(true);
    controls_.set_control(kTabControlId, tab_control_);
    const std::pair<int, const char*> buttons[] = {{kOkId, "OK"}, {kCancelId, "Cancel"}, {kApplyId, "Apply"}};
    for (const auto& [id, label] : buttons) controls_.set_control(id, new QPushButton(tr(label), this));
    connect(static_cast<QPushButton*>(control(kOkId)), &QPushButton::clicked, this, [this] { ok_pressed(); });
    connect(static_cast<QPushButton*>(control(kCancelId)), &QPushButton::clicked, this, [this] { cancel_pressed(); });
    connect(static_cast<QPushButton*>(control(kApplyId)), &QPushButton::clicked, this, [this] { apply_pressed(); });
    connect(tab_bar_, &QTabBar::currentChanged, this, [this](int index) { set_active_page(index); });
}

void FlexPropertySheet::add_page(FlexPropertyPage* page, const QString& title) {
    page->setParent(this);
    // Stored before the tab is added: the first addTab makes its tab current and signals
    // set_active_page(0), which would otherwise find the index out of range.
    pages_.push_back(page);
    tab_bar_->addTab(title);
    tab_bar_->resize(tab_bar_->sizeHint());
    set_active_page(tab_bar_->currentIndex());
}

FlexPropertyPage* FlexPropertySheet::active_page() const {
    const int i = tab_bar_->currentIndex();
    return i >= 0 && i < page_count() ? pages_[i] : nullptr;
}

void FlexPropertySheet::set_active_page(int index) {
    if (index < 0 || index >= page_count()) return;
    if (tab_bar_->currentIndex() != index) tab_bar_->setCurrentIndex(index);  // comes back here
    for (int i = 0; i < page_count(); ++i) pages_[i]->setVisible(i == index);
    layout_active_page();
}

bool FlexPropertySheet::layout_active_page() {
    if (min_track_.width() <= 0) return true;
    FlexPropertyPage* page = active_page();
    if (page == nullptr) return true;
    // Edges exclusive: the page sits below the current tab, inset from the
    // tab control's border.
    const QRect t = tab_control_->geometry();
    // tabRect is relative to the tab bar, so it is shifted into the tab control; t is in the
    // sheet's coordinates, as the page is. With t at (7, 7) sized 300 by 200 and a 22 high tab at
    // 0, top is 29 and the page gets (11, 31), 292 by 173.
    const QRect item = tab_bar_->tabRect(tab_bar_->currentIndex()).translated(tab_bar_->pos());
    const int top = t.y() + item.y() + item.height();
    page->setGeometry(t.x() + 4, top + 2, t.width() - 8, t.y() + t.height() - top - 5);
    return true;
}

void FlexPropertySheet::apply_pressed() {
    FlexPropertyPage* page = active_page();
    // A sheet without pages has nothing to save and goes straight to commit.
    if ((page == nullptr || page->save_data()) && commit(commit_data_))
        for (FlexPropertyPage* p : pages_) p->set_modified(false);
}

void FlexPropertySheet::ok_pressed() {
    FlexPropertyPage* page = active_page();
    if ((page == nullptr || page->save_data()) && commit(commit_data_)) accept();
}

void FlexPropertySheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A width above 0 records the first showing, so later ones keep the minimum and reference.
    if (min_track_.width() > 0) return;
    min_track_ = size();
    setMinimumSize(min_track_);
    controls_.set_reference_size(size());
    layout_active_page();
}

void FlexPropertySheet::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Before the first showing there is no reference to follow from.
    if (min_track_.width() <= 0 || !controls_.follow(event->size())) return;
    layout_active_page();
    if (min_track_.width() > 0) tab_control_->update();
    update();
}

FlexPropertySheetView::FlexPropertySheetView(QWidget* parent) : QScrollArea(parent) {
    // resizeEvent sizes the sheet itself, so the scroll area must not.
    setWidgetResizable(false);
    setFocusPolicy(Qt::StrongFocus);
}

void FlexPropertySheetView::set_sheet(FlexPropertySheet* sheet) {
    sheet_ = sheet;
    setWidget(sheet);
}

void FlexPropertySheetView::focusInEvent(QFocusEvent* event) {
    QScrollArea::focusInEvent(event);
    if (sheet_) sheet_->setFocus();
}

void FlexPropertySheetView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    if (sheet_ == nullptr || in_minimised_window(this)) return;
    // A total 600 wide in a 400 wide view keeps the sheet at 600, to be scrolled; a 900 wide view
    // stretches it to 900.
    sheet_->resize(std::max(total_.width(), width()), std::max(total_.height(), height()));
}

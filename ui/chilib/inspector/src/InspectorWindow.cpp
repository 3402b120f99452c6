/*
 * Keeps a table of inspector pages and a tabbed sheet in step inside one MDI child window.
 * insert_page puts a page first in both and makes it active. An activation, from code or from a
 * tab, goes through inspector_page_activated to page_activated, which tells the listeners and
 * leaves the fitting to a later refresh(). The window holds plain pointers to its pages, so a page
 * has to be removed before it is destroyed.
 */
#include "InspectorWindow.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMdiArea>
#include <algorithm>

#include "ControlResizer.h"
#include "ProgramError.h"
#include "PropertySheetWidget.h"
#include "QtControlGeometry.h"
#include "QtWindowPrimitives.h"
#include "WindowLayoutManager.h"

// The MDI child: closing only hides it; focus goes to the sheet.
class InspectorWindow::Frame : public QMdiSubWindow {
public:
    explicit Frame(InspectorWindow* owner) : owner_(owner) {}
    InspectorWindow* owner() const { return owner_; }

protected:
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        hide();
    }
    void focusInEvent(QFocusEvent*) override {
        if (owner_->sheet_) owner_->sheet_->setFocus();
    }

private:
    InspectorWindow* owner_;
};

InspectorWindow::InspectorWindow(QMdiArea* area) {
    frame_ = new Frame(this);
    frame_->setWindowTitle("Properties");
    // The destructor deletes the frame, so Qt must not delete it on a close.
    frame_->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* client = new QWidget;
    auto* grid = new QGridLayout(client);
    grid->setContentsMargins(0, 0, 0, 0);
    sheet_ = new PropertySheetWidget(client);
    sheet_->setObjectName("Inspector");
    placeholder_ = std::make_unique<MessagePage>(QORString("Test"));
    sheet_->insert_quietly(0, placeholder_->page_widget(), "Test");
    empty_ = new QLabel("Nothing Selected", client);
    empty_->setAlignment(Qt::AlignCenter);
    // The text lies over the sheet; one of them shows at a time.
    grid->addWidget(sheet_, 0, 0);
    grid->addWidget(empty_, 0, 0);
    frame_->setWidget(client);
    frame_->resize(frame_->sizeHint());
    // With no area the frame has no parent and is a top-level window.
    if (area) area->addSubWindow(frame_);
    frame_->hide();
    sheet_->set_activated([this](QWidget* w, int index) {
        InspectorPage* page = page_at(index);
        // Table and sheet can differ for a moment, and the placeholder is not in the table, so the
        // page counts only if its widget is the one shown.
        if (page && page->page_widget() == w) {
            active_ = page;
            inspector_page_activated(page);
        }
    });
    platform_ = std::make_unique<QtWindowPrimitives>(frame_);
    set_platform_window(platform_.get());
    show_empty();
    restore_layout(*this);
}

InspectorWindow::~InspectorWindow() {
    forget_layout(*this);
    set_platform_window(nullptr);
    // The callback captures this and reads the page table, so it goes before the tabs are taken
    // out.
    sheet_->set_activated(nullptr);
    // Pages belong to their inspectors: take their widgets out first.
    for (int i = 0; i < count_; ++i) {
        sheet_->remove_quietly(pages_[i]->page_widget());
        pages_[i]->page_widget()->setParent(nullptr);
        pages_[i]->removed();
    }
    sheet_->remove_quietly(placeholder_->page_widget());
    placeholder_->page_widget()->setParent(nullptr);
    // Qt deletes child widgets with their parent: the sheet and the empty text go here, while the
    // widgets unparented above survive.
    delete frame_;
}

bool InspectorWindow::insert_page(InspectorPage* page, const QORString& title) {
    if (!page) return false;
    if (count_ >= kMaxPages) {
        program_error_stream(__FILE__, __LINE__) << "The inspector holds " << kMaxPages << " pages already.\n";
        return false;
    }
    // Moves from the end so that no entry is overwritten: with b, a in the table and c coming in,
    // a goes to 2, b to 1, and c takes 0.
    for (int i = count_; i > 0; --i) {
        pages_[i] = pages_[i - 1];
        pages_[i]->set_place(this, i);
    }
    pages_[0] = page;
    page->set_place(this, 0);
    ++count_;
    current_ = 0;
    // add_page takes the tab position from page->index(), so the place has to be set first.
    add_page(page, title);
    set_active_page(page);
    return true;
}

// Taking the last page each time leaves no others to shift.
void InspectorWindow::clear_pages() {
    while (count_ > 0) remove_page(pages_[count_ - 1]);
    count_ = 0;
    current_ = 0;
}

void InspectorWindow::add_page(InspectorPage* page, const QORString& title) {
    if (!page) return;
    empty_->hide();
    sheet_->show();
    const QORString own = page->title();
    // A page's own title wins over the one passed in.
    const QORString shown = own.is_empty() ? title : own;
    // The sheet keeps the order of the page table.
    sheet_->insert_quietly(std::clamp(page->index(), 0, sheet_->count()), page->page_widget(),
                           QString::fromUtf8(shown.c_str() ? shown.c_str() : ""));
    // The placeholder goes after the first real tab is in, so the sheet is not left without a
    // page.
    if (sheet_count_ == 0) sheet_->remove_quietly(placeholder_->page_widget());
    ++sheet_count_;
}

void InspectorWindow::remove_page(InspectorPage* page) {
    if (!page) return;
    // A page that is not in the table gives at == count_, and the table is then left as it is.
    const int at = std::find(pages_, pages_ + count_, page) - pages_;
    // A sheet always keeps one page.
    if (sheet_count_ == 1) sheet_->insert_quietly(0, placeholder_->page_widget(), "Test");
    if (sheet_count_ > 0) --sheet_count_;
    if (at < count_) {
        // The table is closed up: a removed page is never reached again.
        for (int i = at; i + 1 < count_; ++i) {
            pages_[i] = pages_[i + 1];
            pages_[i]->set_place(this, i);
        }
        pages_[--count_] = nullptr;
        // With three pages and current_ at 2, a removal leaves count_ 2 and current_ 1; with no
        // page left it is 0.
        if (current_ >= count_) current_ = std::max(0, count_ - 1);
    }
    // Otherwise set_active_page would take the same page, inserted again, for the active one and
    // return early.
    if (active_ == page) active_ = nullptr;
    page->removed();
    sheet_->remove_quietly(page->page_widget());
    page->page_widget()->setParent(nullptr);
}

void InspectorWindow::set_active_page(InspectorPage* page) {
    if (!page || active_ == page) return;
    sheet_->set_current_quietly(page->page_widget());
    // Set before the announcement, so a nested call for the same page returns at once.
    active_ = page;
    inspector_page_activated(page);
    fit();
}

void InspectorWindow::show_empty() {
    empty_->show();
    sheet_->hide();
}

void InspectorWindow::add_listener(InspectorListener* l) {
    if (l && std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
}

void InspectorWindow::remove_listener(InspectorListener* l) { std::erase(listeners_, l); }

void InspectorWindow::tell_listeners(InspectorPage* page) {
    // A listener may add or remove listeners while it is told; one removed during the round is
    // still called in it.
    const std::vector<InspectorListener*> copy = listeners_;
    for (InspectorListener* l : copy) l->page_changed(page);
}

void InspectorWindow::page_activated(InspectorPage* page) {
    page->activate();
    current_ = std::clamp(page->index(), 0, std::max(0, count_ - 1));
    tell_listeners(page);
    fit_pending_ = true;
}

// The argument is ignored: the sheet's current tab decides which page is meant.
void InspectorWindow::page_changed(InspectorPage*) {
    InspectorPage* page = page_at(sheet_->currentIndex());
    if (!page) return;
    current_ = page->index();
    set_active_page(page);
    refresh_pending_ = true;
    tell_listeners(page);
}

void InspectorWindow::refresh() {
    if (refresh_pending_ && count_ > 0) {
        if (InspectorPage* page = page_at(current_)) page->refresh();
    }
    refresh_pending_ = false;
    if (fit_pending_) {
        fit();
        fit_pending_ = false;
    }
}

QSize InspectorWindow::minimum_size() const {
    InspectorPage* page = active_ ? active_ : page_at(current_);
    ControlResizer* r = page ? page->resizer() : nullptr;
    if (!r) return {120, 120};
    QtControlGeometry g(frame_);
    int w = 0, h = 0;
    r->min_track_size(g, w, h);
    // A resizer width of 99 or 100 gives 120, and 130 gives 150; the height gets 40 more and has
    // no floor.
    return {w < 100 ? 120 : w + 20, h + 40};
}

void InspectorWindow::fit() {
    const QSize min = minimum_size();
    frame_->setMinimumSize(min);
    const QSize now = frame_->size();
    // Grows but does not shrink: 300 x 100 with a minimum of 200 x 180 becomes 300 x 180.
    if (now.width() < min.width() || now.height() < min.height()) frame_->resize(now.expandedTo(min));
}

InspectorWindow& inspector_window(QMdiArea* area) {
    // Made on the first call, whose area counts; later areas are ignored. The window is not
    // deleted at exit, since the static is a plain pointer.
    static InspectorWindow* window = new InspectorWindow(area);
    return *window;
}

void inspector_page_activated(InspectorPage* page) {
    if (page && page->window()) page->window()->page_activated(page);
}

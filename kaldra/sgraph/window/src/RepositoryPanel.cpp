/*
 * Creates the repository window on first use and keeps its frame in the MDI area that the callback
 * names. Asking for the window also joins its frame to the area, hidden at first; building the
 * library and bringing the panel to the front both start that way. Leaving undoes the join and
 * runs again on destruction, before the window goes.
 */
#include "RepositoryPanel.h"

#include <QMdiArea>

#include "FileUtils.h"
#include "LayoutMemberWindow.h"
#include "MacroLibrary.h"
#include "NodePanel.h"
#include "RepositoryWindow.h"
#include "WindowLayoutManager.h"

RepositoryPanel::RepositoryPanel(std::function<QMdiArea*()> area) : area_(std::move(area)) {}

RepositoryPanel::~RepositoryPanel() { leave_frame(); }

QORWindow* RepositoryPanel::window() {
    if (window_ == nullptr) {
        window_ = std::make_unique<RepositoryWindow>();
        window_->set_up();
    }
    join_area();
    return window_.get();
}

// Needs window_ to exist, so callers go through window() first. The stored layout is restored just
// when the frame enters a different area, so repeated calls leave its placement alone.
NodePanelFrame* RepositoryPanel::join_area() {
    QMdiArea* area = area_ ? area_() : nullptr;
    NodePanelFrame* f = window_->frame();
    if (area == nullptr || f == nullptr) return nullptr;
    if (f->mdiArea() != area) {
        area->addSubWindow(f);
        f->hide();
        if (LayoutMemberWindow* l = window_->layout_window()) restore_layout(*l);
    }
    return f;
}

NodePanelFrame* RepositoryPanel::frame() const { return window_ != nullptr ? window_->frame() : nullptr; }

void RepositoryPanel::build_library() {
    window();
    built_ = true;
    MacroLibrary& library = MacroLibrary::build(window_.get());
    // A library built before the window (by a drop) fills it now.
    if (window_->category_index(QORString("Macros")) < 0 && library.folder_count() > 0)
        library.scan(window_.get(), QORString(data_directory()));
}

void RepositoryPanel::to_front() {
    window();
    NodePanelFrame* f = join_area();
    if (f == nullptr) return;
    // The form fits the frame to its small template when first shown; the
    // placement the frame was given (stored or default) is kept.
    const bool first = f->form() != nullptr && f->form()->first_update_pending();
    const QRect placed = f->geometry();
    f->showNormal();
    if (first) f->setGeometry(placed);
    f->raise();
    f->mdiArea()->setActiveSubWindow(f);
    window_->layout();
}

void RepositoryPanel::leave_frame() {
    NodePanelFrame* f = window_ != nullptr ? window_->frame() : nullptr;
    if (f == nullptr || f->mdiArea() == nullptr) return;
    if (LayoutMemberWindow* l = window_->layout_window()) forget_layout(*l);
    f->hide();
    f->mdiArea()->removeSubWindow(f);
    // Without a parent the frame is no longer deleted along with the area; the repository window
    // deletes it.
    f->setParent(nullptr);
}

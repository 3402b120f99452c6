#include "RepositoryPanel.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "FileUtils.h"
#include "MacroLibrary.h"
#include "RepositoryWindow.h"

RepositoryPanel::RepositoryPanel(std::function<QMdiArea*()> area) : area_(std::move(area)) {}

RepositoryPanel::~RepositoryPanel() {
    leave_frame();
    if (frame_ != nullptr) {
        // The form's widget belongs to the window: hand it back first.
        frame_->setWidget(nullptr);
        if (window_ != nullptr && window_->widget() != nullptr) window_->widget()->setParent(nullptr);
        delete frame_;
    }
}

QORWindow* RepositoryPanel::window() {
    if (window_ == nullptr) {
        window_ = std::make_unique<RepositoryWindow>();
        window_->set_up();
    }
    return window_.get();
}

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
    QMdiArea* area = area_ ? area_() : nullptr;
    if (area == nullptr) return;
    if (frame_ == nullptr) {
        frame_ = new QMdiSubWindow;
        frame_->setAttribute(Qt::WA_DeleteOnClose, false);
        frame_->setWidget(window_->widget());
        frame_->setWindowTitle(window_->widget()->windowTitle());
        frame_->resize(380, 360);
    }
    if (frame_->mdiArea() != area) area->addSubWindow(frame_);
    frame_->show();
    frame_->raise();
    area->setActiveSubWindow(frame_);
    window_->layout();
}

void RepositoryPanel::leave_frame() {
    if (frame_ == nullptr || frame_->mdiArea() == nullptr) return;
    frame_->hide();
    frame_->mdiArea()->removeSubWindow(frame_);
    frame_->setParent(nullptr);
}

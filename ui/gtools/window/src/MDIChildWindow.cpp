/*
 * Puts a view widget and an optional status bar into a QMdiSubWindow and ties that frame to an
 * owner window. The view may arrive before or after create(), which builds the frame, the content
 * widget and the layout; the status bar needs that layout. Commands reaching the frame go to the
 * owner's controller first and to command_hook() last.
 */
#include "MDIChildWindow.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QVBoxLayout>

#include "ChildCommandTarget.h"
#include "QtStatusPanes.h"
#include "QtWindowPrimitives.h"
#include "ToolbarPeer.h"
#include "WindowController.h"

namespace {
// One id for the whole process, 0 while no menu is loaded. The first non-zero id wins: after
// create() with 128, a child created with 129 leaves it at 128 until reset_shared_menu().
int& loaded_menu_id() {
    static int id = 0;
    return id;
}
}  // namespace

class MDIChildWindow::Frame : public QMdiSubWindow, public ChildCommandTarget {
public:
    explicit Frame(MDIChildWindow* child) : child_(child) {}
    bool route_command(int command_id, int source) override { return child_->route_command(command_id, source); }
    bool takes_command(int command_id) const override { return child_->command_enabled(command_id); }

protected:
    // Document windows are closed by their owners; the close box hides.
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        hide();
    }

private:
    MDIChildWindow* child_;
};

MDIChildWindow::MDIChildWindow(QMdiArea* area) : area_(area) {}

MDIChildWindow::~MDIChildWindow() {
    // The primitives and the status panes were built on the frame and its status bar, so both are
    // let go before the frame is deleted.
    set_platform_window(nullptr);
    set_own_status_bar(nullptr);
    if (!frame_) delete view_;  // a view never placed in a frame
    delete frame_.data();
}

int MDIChildWindow::shared_menu_id() { return loaded_menu_id(); }
void MDIChildWindow::reset_shared_menu() { loaded_menu_id() = 0; }

bool MDIChildWindow::create(const QORString& title, const WindowRect& placement) {
    return create(nullptr, title, 0, placement);
}

bool MDIChildWindow::create(QORWindow* owner, const QORString& title, int menu_id, const WindowRect& placement) {
    if (frame_) return false;
    owner_ = owner ? owner : this;
    if (menu_id != 0 && loaded_menu_id() == 0) loaded_menu_id() = menu_id;
    auto* frame = new Frame(this);
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    content_ = new QWidget;
    layout_ = new QVBoxLayout(content_);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    if (view_) layout_->addWidget(view_, 1);
    frame->setWidget(content_);
    frame_ = frame;
    QObject::connect(frame, &QMdiSubWindow::aboutToActivate, frame, [this] { frame_activated(); });
    platform_ = std::make_unique<QtWindowPrimitives>(frame);
    set_platform_window(platform_.get());
    if (area_) area_->addSubWindow(frame);
    set_title(title);
    frame->setGeometry(placement.x, placement.y, placement.width, placement.height);
    frame->show();
    // Set last: an activation signalled while the frame is being added or shown does not reach the
    // owner.
    created_ = true;
    return true;
}

void MDIChildWindow::frame_activated() {
    if (owner_ && created_) owner_->activate();
}

void MDIChildWindow::set_view(QWidget* view) {
    // Without this check, deleting the old view would destroy the very widget being set.
    if (view == view_) return;
    delete view_;
    view_ = view;
    // Index 0 keeps a late view above a status bar already in the layout.
    if (layout_ && view_) layout_->insertWidget(0, view_, 1);
}

void MDIChildWindow::create_status_bar(const int*, int) {
    if (!layout_ || status_) return;
    status_ = new QStatusBar;
    status_->setObjectName(QString::number(kStatusBarId));
    layout_->addWidget(status_);
    set_own_status_bar(std::make_unique<QtStatusPanes>(status_));
}

bool MDIChildWindow::route_command(int id, int source) {
    if (source != kMenu && source != kAccelerator) return false;
    auto* controller = owner_ ? dynamic_cast<WindowController*>(owner_->controller()) : nullptr;
    if (controller && controller->handle_command(id)) return true;
    // Reached only when no controller took the id; with a controller it counts as handled even if
    // there is no toolbar.
    if (source == kAccelerator && id == kToolbarStateCommand) {
        if (!controller) return false;
        if (ToolbarPeer* bar = controller->toolbar()) bar->show_states(*controller);
        return true;
    }
    return command_hook(id, source);
}

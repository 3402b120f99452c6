/*
 * Enters a toolkit window in the host's list of open windows and passes showing, placing and title
 * calls on to its platform window. Construction adds the window to the host; destruction removes
 * it and clears the host's active and current pointers where they name it. The host and the
 * platform window may both be absent, and the steps that need them are then skipped or give an
 * empty value.
 */
#include "QORWindow.h"

#include "ControllerTool.h"
#include "QORClass.h"
#include "ToolController.h"
#include "WindowCursors.h"
#include "WindowHost.h"

QOR_DEFINE_ABSTRACT_CLASS(QORWindow, "QORWindow_PBC", 80)

QORWindow::QORWindow() {
    if (WindowHost* host = window_host()) host->add_window(this);
}

// Reads in the order storer writes: the base part, the status text, then reserved_. The two must
// change together.
QORWindow::QORWindow(QORIStream& in) : QORWindow_PBC(in), status_text_(in) {
    in >> reserved_;
    if (WindowHost* host = window_host()) host->add_window(this);
}

void QORWindow::storer(QOROStream& out) const {
    QORWindow_PBC::storer(out);
    out.store(status_text_);
    out << reserved_;
}

QORWindow::~QORWindow() {
    if (WindowHost* host = window_host()) {
        // Out of the list first: a subclass has already destroyed its platform
        // window, which finding the active window would look at.
        host->remove_window(this);
        if (host->active_window() == this) host->set_active_window(nullptr);
        if (host->current_window() == this) host->set_current_window(nullptr);
    }
}

WindowRect QORWindow::placement() const { return platform_ ? platform_->placement() : WindowRect{}; }

bool QORWindow::is_visible() const { return platform_ && platform_->is_visible(); }

void QORWindow::set_placement(const WindowRect& r, bool visible) {
    if (!platform_) return;
    // A window that is not resizable keeps its size: only x and y of the rectangle are used.
    if (is_resizable())
        platform_->set_placement(r);
    else
        platform_->move_to(r.x, r.y);
    if (visible)
        platform_->show_no_activate();
    else
        platform_->hide();
}

void QORWindow::set_title(const QORString& t) {
    if (!platform_) return;
    // Null and empty compare equal.
    if (platform_->title() == t.c_str()) return;
    platform_->set_title(t.c_str());
}

QORString QORWindow::title() const { return platform_ ? QORString(platform_->title().c_str()) : QORString(""); }

void QORWindow::update_cursor() {
    if (!platform_) return;
    if (precise_cursor) {
        apply_window_cursor(platform_, shared_cursor(4));
        return;
    }
    const ControllerTool* tool = controller() ? controller()->tool() : nullptr;
    apply_window_cursor(platform_, tool ? tool->inq_cursor() : nullptr);
}

void QORWindow::show_no_activate() {
    if (platform_) platform_->show_no_activate();
}

// Takes the active place only when it is empty. With window A active, activating B makes B
// current, leaves A active and returns A; make_active replaces A regardless.
QORWindow* QORWindow::activate() {
    WindowHost* host = window_host();
    if (!host) return nullptr;
    host->set_current_window(this);
    if (!host->active_window()) host->set_active_window(this);
    return host->active_window();
}

void QORWindow::deactivate() {
    WindowHost* host = window_host();
    if (!host) return;
    // Cleared whichever window was current, while the active one is cleared only if it is this
    // window.
    host->set_current_window(nullptr);
    if (host->active_window() == this) host->set_active_window(nullptr);
}

void QORWindow::make_active() {
    if (WindowHost* host = window_host()) host->set_active_window(this);
}

void QORWindow::clear_active() {
    if (WindowHost* host = window_host()) host->set_active_window(nullptr);
}

void QORWindow::set_status_text(const QORString& text) {
    status_text_ = text;
    // The window's own bar comes before the main frame's. The text is kept in status_text_ even
    // when there is no bar to show it.
    StatusPanes* bar = own_status_ ? own_status_.get() : (window_host() ? window_host()->main_status() : nullptr);
    if (bar) bar->set_message(text.c_str());
}

void QORWindow::raise_no_activate() {
    if (platform_) platform_->raise_no_activate();
}
void QORWindow::hide() {
    if (platform_) platform_->hide();
}
void QORWindow::enable(bool on) {
    if (platform_) platform_->enable(on);
}
void QORWindow::bring_to_front() {
    if (platform_) platform_->bring_to_front();
}
void QORWindow::minimise() {
    if (platform_) platform_->minimise();
}
void QORWindow::show_normal() {
    if (platform_) platform_->show_normal();
}

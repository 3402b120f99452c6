/*
 * Puts the application object on a Qt main frame and ties it to the platform's message pump.
 * create_main_frame() initialises the base, builds the frame and attaches timers, menus and the
 * stored layout to it. finish_start_up() has to come later, because initialise() turns updates off
 * and this turns them on. Around each message, before_dispatch() and after_dispatch() share the
 * seen flags to decide whether windows are brought up to date, and idle() adds one more update in
 * the first quiet moment after a trigger.
 */
#include <QMdiArea>
#include <QMdiSubWindow>

#include "AlertHandler.h"
#include "CommandToolBar.h"
#include "DynamicMenuManager.h"
#include "MainMenu.h"
#include "QORApp.h"
#include "QORFrameWin.h"
#include "QORMessage.h"
#include "QORWindow.h"
#include "QtLayoutFrame.h"
#include "WindowPrimitives.h"
#include "ScreenInfo.h"
#include "ShellOpener.h"
#include "ToolkitServices.h"
#include "WindowLayoutManager.h"

QORApp::QORApp(PlatformApp* platform) : platform_(platform) {
    if (platform_) platform_->set_pump_listener(this);
    install_toolkit_services();
}

QORApp::~QORApp() {
    if (platform_) platform_->set_pump_listener(nullptr);
    // The menu model goes with the frame.
    if (frame_) DynamicMenuManager::instance().set_ready(nullptr);
    if (layout_frame_) window_layout_manager().attach(nullptr, nullptr);
    frame_.reset();
}

QORApp::WaitCursorHook& QORApp::wait_cursor_hook() {
    static WaitCursorHook hook = nullptr;
    return hook;
}

bool QORApp::create_main_frame(const QORString& menu_name) {
    initialise();
    menu_name_ = menu_name;
    // Tested after initialise(), so an application without a frame still has its mapping, commands
    // and input fallback.
    if (no_frame_) return false;
    frame_ = std::make_unique<QORFrameWin>(this, QString::fromUtf8(app_name().c_str()));
    // Comes before the periodic timer is started, since timers run on the main frame.
    attach_toolkit_services(frame_.get());
    start_periodic_timer();
    DynamicMenuManager::instance().set_ready(&frame_->menu_model());
    // Placed as layout set 0 says (maximised when nothing is stored).
    layout_frame_ = std::make_unique<QtLayoutFrame>(frame_.get());
    window_layout_manager().attach(layout_frame_.get(), &qt_screen_info());
    window_layout_manager().restore_frame(0);
    return true;
}

void QORApp::finish_start_up() {
    merge_command_table(main_command_pairs().data());
    set_updates_pending(true);
    for (const InsertionPointEntry& p : main_insertion_points())
        DynamicMenuManager::instance().add_point(p.key, p.menu, p.offset);
}

int QORApp::run() { return platform_ ? platform_->run() : 0; }

void QORApp::post_quit() {
    if (platform_) platform_->post_quit(0);
}

void QORApp::beep() {
    if (platform_) platform_->beep();
}

void QORApp::set_wait_cursor(bool on) {
    // The hook is called only on a change of state. Qt stacks override cursors, so a repeated true
    // would otherwise need as many restores.
    if (on != wait_cursor_on() && wait_cursor_hook()) wait_cursor_hook()(on);
    QORApp_PBC::set_wait_cursor(on);
}

QMdiArea* QORApp::main_mdi_area() {
    auto* app = dynamic_cast<QORApp*>(QORApp_PBC::instance());
    return app != nullptr && app->main_frame() != nullptr ? app->main_frame()->mdi_area() : nullptr;
}

bool QORApp::open_document(const QORString& path) {
    if (!frame_) return false;
    set_wait_cursor(true);
    if (!shell_opener().open(path.c_str())) alert(QORMessage("chilib/URLOpenFail", MessageText(path)));
    set_wait_cursor(false);
    return true;
}

void QORApp::screen_size(int& width, int& height) const {
    width = qt_screen_info().width();
    height = qt_screen_info().height();
}

void QORApp::probe_display(const ScreenInfo& screen) {
    if (screen.depth() < 24) alert(QORMessage("base/TrueColourReq"));
}

void QORApp::fatal_abort() {
    alert2(QORMessage("chilib/FatalAbort"), QORMessage("chilib/FatalAbortTitle"));
    flush_all_streams();
    process_exit()(1);
}

void QORApp::minimise_all_windows() {
    // Minimising may lead to a window being added or removed, which would invalidate iterators
    // into windows_; the loop therefore walks a copy.
    const std::vector<QORWindow*> copy = windows_;
    for (QORWindow* w : copy) w->minimise();
}

void QORApp::restore_all_windows() {
    const std::vector<QORWindow*> copy = windows_;
    for (QORWindow* w : copy) w->show_normal();
}

void QORApp::post_to_ui(std::function<void()> fn) {
    if (platform_) platform_->post_to_ui(std::move(fn));
}

QORWindow* QORApp::active_window() const {
    if (!frame_) return QORApp_PBC::active_window();
    QMdiSubWindow* active = frame_->mdi_area()->activeSubWindow();
    if (!active) return nullptr;
    // Qt knows only the subwindow, so its owner is found by comparing native windows. A subwindow
    // that belongs to no listed window gives null.
    for (QORWindow* w : windows_) {
        const WindowPrimitives* p = w->platform_window();
        if (p && p->native_window() == active) return w;
    }
    return nullptr;
}

void QORApp::add_window(QORWindow* w) {
    for (QORWindow* x : windows_)
        if (x == w) return;
    windows_.push_back(w);
}

void QORApp::remove_window(QORWindow* w) {
    std::erase(windows_, w);
    if (QORApp_PBC::active_window() == w) QORApp_PBC::set_active_window(nullptr);
    if (current_window() == w) set_current_window(nullptr);
}

StatusPanes* QORApp::main_status() const { return frame_ ? &frame_->status_panes() : nullptr; }

bool QORApp::command_enabled(int code) {
    const QORAppCommand* c = find_command(code);
    return !c || c->is_enabled();
}

void QORApp::before_dispatch(PumpEventKind kind) {
    // Looked at before dispatch, as the pump peeks at the next message.
    const bool pending = kind != PumpEventKind::kOther && updates_pending();
    trigger_seen_ = pending && kind == PumpEventKind::kTrigger;
    paint_seen_ = pending && kind == PumpEventKind::kPaint;
}

void QORApp::after_dispatch(PumpEventKind kind) {
    if (kind == PumpEventKind::kTrigger) idle_count_ = 0;
    // A paint brings windows up to date only when a canvas painted.
    if ((trigger_seen_ || (paint_seen_ && canvas_painted_)) && updates_pending()) {
        update_all_windows();
        canvas_painted_ = false;
    }
    trigger_seen_ = paint_seen_ = false;
}

// Passes the old count: the first idle call after a trigger gives 0 and updates, the next gives 1
// and does not.
void QORApp::idle() { on_idle(idle_count_++); }

int QORApp::on_idle(int count) {
    if (count == 0 && updates_pending()) update_all_windows();
    if (frame_) {
        frame_->rebuild_window_menu();
        frame_->refresh_indicators();
        CommandToolBar::idle_update_all();
    }
    return 0;
}

// The application object on Qt: creates the main frame, runs the event loop
// with the update rules of the message pump and idle time, keeps the list of
// open toolkit windows, opens documents through the desktop, and probes the
// display at start-up.
#pragma once
#include <memory>
#include <vector>

#include "FrameClient.h"
#include "PlatformApp.h"
#include "QORApp_PBC.h"

class LayoutFrame;
class QORFrameWin;
class ScreenInfo;

class QMdiArea;

class QORApp : public QORApp_PBC, public FrameClient, public PumpListener {
public:
    // The platform application must exist first (a QtApplication).
    explicit QORApp(PlatformApp* platform = current_platform_app());
    ~QORApp() override;

    // Initialises, makes the frame (titled with the application name), starts
    // the periodic timer, readies the dynamic menus, shows the frame
    // maximised. False with the no-frame flag set.
    virtual bool create_main_frame(const QORString& menu_name);
    // After the frame: the identifier-to-code table, updates pending, the
    // insertion points, after_init and the display probe. The program's own
    // registrations go between the points and after_init.
    void finish_start_up();
    QORFrameWin* main_frame() const { return frame_.get(); }
    // The MDI area of the running application's main frame; null without one.
    static QMdiArea* main_mdi_area();
    void set_no_frame(bool on) { no_frame_ = on; }
    bool no_frame() const { return no_frame_; }
    void set_menu_name(const QORString& name) { menu_name_ = name; }
    const QORString& menu_name() const { return menu_name_; }

    int run();
    void post_quit() override;
    void beep() override;
    void set_wait_cursor(bool on) override;
    bool open_document(const QORString& path) override;
    // Screen width and height in pixels.
    void screen_size(int& width, int& height) const;
    // "base/TrueColourReq" below 24 bits per pixel; start-up goes on.
    void probe_display(const ScreenInfo& screen);
    // An alert, then the process ends with code 1 (through process_exit).
    void fatal_abort();
    void minimise_all_windows();
    void restore_all_windows();
    // Runs fn on the user-interface thread, from a queued event of the loop.
    void post_to_ui(std::function<void()> fn);

    // WindowHost: the active window is the one whose MDI child is active.
    QORWindow* active_window() const override;
    void add_window(QORWindow* w) override;
    void remove_window(QORWindow* w) override;
    const std::vector<QORWindow*>& windows() const { return windows_; }
    bool in_drag() const override { return drag_; }
    void set_in_drag(bool on) override { drag_ = on; }
    void set_canvas_painted() { canvas_painted_ = true; }
    bool canvas_painted() const { return canvas_painted_; }
    StatusPanes* main_status() const override;

    // FrameClient.
    int command_code_for_id(int id) const override { return QORApp_PBC::command_code_for_id(id); }
    void do_command(int code) override { QORApp_PBC::do_command(code); }
    bool command_enabled(int code) override;
    bool may_quit() override { return QORApp_PBC::may_quit(); }
    void quit() override { QORApp_PBC::quit(); }
    void set_updates_pending(bool on) override { QORApp_PBC::set_updates_pending(on); }
    void on_activate_app(bool) override {}

    // PumpListener: one pump call around each event from the loop, and idle.
    void before_dispatch(PumpEventKind kind) override;
    void after_dispatch(PumpEventKind kind) override;
    void idle() override;
    // Idle processing with the count since the last message; 0 when done.
    int on_idle(int count);

    // How the wait cursor is shown (the cursor module fills it in).
    using WaitCursorHook = void (*)(bool on);
    static WaitCursorHook& wait_cursor_hook();

private:
    PlatformApp* platform_;
    std::unique_ptr<QORFrameWin> frame_;
    std::unique_ptr<LayoutFrame> layout_frame_;
    std::vector<QORWindow*> windows_;
    QORString menu_name_;
    bool no_frame_ = false;
    bool drag_ = false;
    bool canvas_painted_ = false;
    bool trigger_seen_ = false;
    bool paint_seen_ = false;
    int idle_count_ = 0;
};

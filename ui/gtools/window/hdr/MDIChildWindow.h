// The MDI child frame that a document window lives in: a sub-window of the
// main frame's MDI area showing one view, with an optional status bar at its
// bottom. Menu and accelerator commands that reach it go to its owner's
// controller first; activating it activates the owner; every frame shares
// the one menu loaded by the first frame created with a menu id.
#pragma once
#include <QPointer>
#include <memory>

#include "QORMDIWindow.h"

class QMdiArea;
class QMdiSubWindow;
class QStatusBar;
class QVBoxLayout;
class QWidget;
class QtWindowPrimitives;

class MDIChildWindow : public QORMDIWindow {
public:
    static constexpr int kStatusBarId = 59393;
    // Asks the active window's controller to show its toolbar states.
    static constexpr int kToolbarStateCommand = 50000;
    enum Source { kMenu = 0, kAccelerator = 1 };

    explicit MDIChildWindow(QMdiArea* area = nullptr);
    ~MDIChildWindow() override;
    MDIChildWindow(const MDIChildWindow&) = delete;
    MDIChildWindow& operator=(const MDIChildWindow&) = delete;

    bool create(const QORString& title, const WindowRect& placement) override;
    // The owner is the window whose controller takes the commands (this one
    // when null); a menu id other than 0 loads the shared menu when it is
    // still empty.
    bool create(QORWindow* owner, const QORString& title, int menu_id, const WindowRect& placement);
    // The status bar (id 59393) with the message pane and the lock indicators.
    void create_status_bar(const int* indicator_ids, int count) override;

    // The frame's content, taken over; replaces any earlier view.
    void set_view(QWidget* view);
    // A command from a menu or an accelerator; true when handled here, false
    // when the frame's default routing goes on.
    bool route_command(int command_id, int source);
    // Commands the owner's controller did not take; none by default.
    virtual bool command_hook(int /*command_id*/, int /*source*/) { return false; }
    // Whether the frame's menu item for a command of the current window is enabled.
    virtual bool command_enabled(int /*command_id*/) const { return true; }

    QORWindow* owner() const { return owner_; }
    bool is_created() const { return created_; }
    QMdiSubWindow* frame() const { return frame_; }
    QStatusBar* status_bar() const { return status_; }

    // The menu id every frame shows: the first one loaded, 0 while none is.
    static int shared_menu_id();
    // For tests: no menu loaded.
    static void reset_shared_menu();

private:
    class Frame;
    void frame_activated();

    QPointer<QMdiSubWindow> frame_;
    QWidget* content_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    // Goes with the frame once placed in it, which its area may delete first.
    QPointer<QWidget> view_;
    QStatusBar* status_ = nullptr;
    QMdiArea* area_;
    QORWindow* owner_ = nullptr;
    bool created_ = false;
    std::unique_ptr<QtWindowPrimitives> platform_;
};

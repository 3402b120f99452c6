// The toolbar shared by all windows of one family: docks in the main frame,
// shows the active controller's button states, and pops up as a floating
// palette (the same actions) under the pointer.
#pragma once
#include "ToolbarController.h"
#include "ToolbarDescription.h"
#include "ToolbarPeer.h"

#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QToolBar>
#include <QWidget>

#include <memory>
#include <vector>

class QAction;
class ToolbarReleaseFilter;

class CommandToolBar : public ToolbarPeer {
public:
    CommandToolBar(const ToolbarController* controller, const ToolbarDescription* description, bool start_floating);
    ~CommandToolBar() override;
    CommandToolBar(const CommandToolBar&) = delete;
    CommandToolBar& operator=(const CommandToolBar&) = delete;

    // Builds the bar in the frame (null: the main frame), hidden. False, with
    // nothing docked, when the toolbar picture cannot be loaded.
    bool create(QMainWindow* frame);

    // Each button with a record takes its checked state and is enabled when the
    // record is and the controller is active; null disables every button.
    void show_states(const ToolbarController* controller);

    // What a window controller tells its family's bar: a tool or action's
    // button checked or enabled at once, every button off while the controller
    // is inactive, and the states of its whole key table.
    void set_checked(int id, bool checked) override;
    void set_enabled(int id, bool enabled) override;
    void set_active(bool active) override;
    void show_states(const WindowController& controller) override;
    // Asks the family's active window for its states; unanswered, every button
    // is disabled.
    void idle_update();

    // Shows the bar as a palette centred under the screen point; negative
    // coordinates reuse the last point. A visible docked bar is left alone.
    bool pop_up_at(int x, int y) override;
    bool pop_up_again() { return pop_up_at(-1, -1); }
    // A mouse button went up over the palette: a popped-up bar goes back.
    void mouse_released();
    // Floats the palette with its top-left corner at the point.
    void float_at(QPoint top_left);

    // 0 none, 1 was hidden, 2 was floating.
    int pop_up_state() const { return pop_up_state_; }
    QToolBar* docked_bar() const { return bar_; }
    QWidget* palette() const { return palette_; }
    // The action of a button (null for separators and before create).
    QAction* action_at(int index) const;
    bool is_wrapped(int index) const;

    // The frame used by create(null), and the family router of every bar.
    static void set_main_frame(QMainWindow* frame);
    static void set_router(ToolbarRouter* router);
    // A router for this bar alone, in place of the shared one (null: the shared one).
    void set_own_router(ToolbarRouter* router) { own_router_ = router; }
    // Idle work of every created bar.
    static void idle_update_all();

private:
    void lay_out_rows();

    ToolbarRouter* own_router_ = nullptr;
    const ToolbarController* controller_;
    const ToolbarDescription* description_;
    bool start_floating_;
    bool unanswered_ = false;
    QPointer<QMainWindow> frame_;
    QPointer<QToolBar> bar_;
    QPointer<QWidget> palette_;
    // Per button; null for separators, and once the frame took the bar with it.
    std::vector<QPointer<QAction>> actions_;
    std::vector<bool> wrapped_;
    int pop_up_state_ = 0;
    QPoint floating_corner_;
    std::unique_ptr<ToolbarReleaseFilter> release_filter_;
};

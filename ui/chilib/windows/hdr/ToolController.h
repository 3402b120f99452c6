// The event and tool logic of a window: forwards pointer and key events to the
// current tool, switches tools by mouse button and held modifier keys, and
// runs actions and toggles around the tool's deactivation.
#pragma once
#include <memory>

#include "GraphicEvent.h"
#include "GraphicKeyEvent.h"

class ControllerTool;
class QORWindow_PBC;
class ToolbarPeer;
class WindowPrimitives;

class ToolController {
public:
    enum Row { kLeftRow = 0, kMiddleRow = 1, kRightRow = 2 };
    // Columns of the tool table: the first modifier held, in this order.
    enum Column { kNoModifier = 0, kShiftColumn, kControlColumn, kLeftAltColumn, kRightAltColumn };

    ToolController();
    virtual ~ToolController();
    ToolController(const ToolController&) = delete;
    ToolController& operator=(const ToolController&) = delete;

    // When enabled: installs the tool create_tool makes for the id; false
    // when none is made (the current tool stays).
    virtual bool select_tool(int id);
    // When enabled and no drag is in progress, around the tool's deactivation.
    virtual void run_action(int id);
    virtual void run_toggle(int id);
    virtual void set_enabled_item(int id, bool enabled);
    virtual void set_active(bool active);
    virtual void set_enabled(bool enabled);
    bool is_active() const { return enabled_ && active_; }
    bool is_enabled() const { return enabled_; }

    // The canvases' event entry points; nothing happens while disabled.
    virtual void button_down(GraphicEvent& e);
    virtual void drag(GraphicEvent& e);
    virtual void button_up(GraphicEvent& e);
    virtual void pointer_move(GraphicEvent& e);
    virtual void wheel(GraphicEvent& e);
    virtual void pointer_leave();
    virtual bool key_down(GraphicKeyEvent& e);
    virtual bool key_up(GraphicKeyEvent& e);
    virtual void modifier_change(GraphicKeyEvent& e);

    // -1 turns middle-button switching off; any other id turns it on.
    virtual void set_middle_button_tool(int id);
    virtual ControllerTool* create_tool(int id) = 0;
    virtual void do_action(int) {}
    // The toggle's new state.
    virtual bool toggle_state(int) { return false; }
    virtual bool key_down_hook(GraphicKeyEvent&) { return false; }
    virtual bool key_up_hook(GraphicKeyEvent&) { return false; }
    virtual void forward_key(GraphicKeyEvent& e);
    virtual void refresh();

    // The override replaces the scratch record; otherwise a fresh record.
    void set_event_override(GraphicEvent* e);
    GraphicEvent* scratch_event();

    void set_window(QORWindow_PBC* window) { window_ = window; }
    QORWindow_PBC* window() const { return window_; }
    // The platform window that shows the cursor of a window-less controller.
    void set_view(WindowPrimitives* view) { view_ = view; }
    WindowPrimitives* view() const { return view_; }
    virtual void update_cursor_self() {}
    // Deactivates and deletes the previous tool, activates the new one (when
    // enabled) and updates the cursor.
    virtual void set_tool(ControllerTool* tool);
    virtual void set_checked(int id, bool checked);

    void set_tool_entry(int row, int column, int id) { table_[row][column] = id; }
    int tool_entry(int row, int column) const { return table_[row][column]; }
    // The tool for a button row and modifier flags: the row's entry, else the
    // left row's unmodified entry, else the current tool.
    int tool_for(int row, int modifiers) const;
    static int column_for(int modifiers);

    ControllerTool* tool() const { return tool_; }
    int current_tool_id() const { return current_id_; }
    int last_modifiers() const { return last_modifiers_; }
    void set_toolbar(ToolbarPeer* peer) { peer_ = peer; }
    ToolbarPeer* toolbar() const { return peer_; }

protected:
    static bool in_drag();

private:
    ControllerTool* tool_ = nullptr;
    WindowPrimitives* view_ = nullptr;
    QORWindow_PBC* window_ = nullptr;
    bool enabled_ = true, active_ = true;
    ToolbarPeer* peer_ = nullptr;
    int current_id_ = -1;
    int table_[3][5];
    bool middle_switching_ = false;
    int last_modifiers_ = 0;
    std::unique_ptr<GraphicEvent> scratch_;
    GraphicEvent* override_ = nullptr;
};

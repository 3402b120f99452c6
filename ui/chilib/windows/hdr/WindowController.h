// A tool controller with a toolbar: a key table maps each button's command
// identifier to an action, a tool or a toggle, and keeps its checked and
// enabled state.
#pragma once
#include <vector>

#include "ToolController.h"
#include "ToolbarDescription.h"


class WindowController : public ToolController {
public:
    enum Kind { kAction = 0, kTool = 1, kToggle = 2 };
    struct KeyRecord {
        int command_id;
        int target;
        int kind;
        bool checked = false;
        bool enabled = true;
    };

    void set_key_table(const ToolbarDescription* description);
    const std::vector<KeyRecord>& key_table() const { return keys_; }

    void set_enabled_item(int id, bool enabled) override;
    void set_checked(int id, bool checked) override;
    void update_cursor_self() override;

    void show_toolbar_state();
    // The window's toolbar shows this controller's states again.
    void update_delegate() { show_toolbar_state(); }
    // Runs the record's action, tool or toggle; false when no record has the id.
    bool handle_command(int command_id);
    bool button_state(int command_id, bool& checked, bool& enabled) const;
    // The tool whose cursor stands for a drag (-1: none chosen).
    void set_drag_cursor(int tool_id) { drag_cursor_ = tool_id; }
    int drag_cursor() const { return drag_cursor_; }

private:
    std::vector<KeyRecord> keys_;
    int drag_cursor_ = -1;
};

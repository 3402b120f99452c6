// What a window that embeds a scene-graph window may add to its frame: a
// dialog bar template of its own, a control in the bar's placeholder and the
// state of its own commands. The scene windows of a scene have no owner.
#pragma once

class QAction;
class SceneGraphDialogBar;

class SceneGraphWindowOwner {
public:
    virtual ~SceneGraphWindowOwner() = default;
    // Puts the owner's control where the bar's hidden placeholder is.
    virtual void fill_placeholder(SceneGraphDialogBar& bar, int placeholder_id) = 0;
    // Handed to the dialog bar, which keeps it.
    virtual int frame_flag() const { return 1; }
    // The bar's template name; null for the scene-graph bar's own.
    virtual const char* dialog_template_name() const { return nullptr; }
    // A command of the owner's range (6200 to 6299): true when it took it.
    virtual bool command_hook(int command_id, int source, void* data) = 0;
    // Whether the owner's command is enabled.
    virtual bool update_command(int command_id) const = 0;
};

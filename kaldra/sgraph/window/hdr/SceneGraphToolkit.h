// The scene-graph window's controller: its three tools (select, break
// connection, pan) on a toolbar shared by all scene-graph windows, its keys
// (view levels, re-attach, delete) and the view frame of the overview level.
#pragma once
#include <memory>

#include "GraphicToolkit.h"

class DragRunner;
class NodeDragFiller;
class SceneGraphWindow;
struct ToolbarDescription;

class SceneGraphToolkit : public GraphicToolkit {
public:
    enum : int { kSelect = 200, kBreak = 210, kPan = 123 };
    enum : int { kSelectCommand = 50052, kBreakCommand = 50051, kPanCommand = 50050, kNoBreakCommand = 50010 };
    // Key codes the window takes.
    enum : int { kLevelOut = 22, kLevelIn = 23, kReattach = 27, kDelete = 60, kBackspace = 61 };

    explicit SceneGraphToolkit(SceneGraphWindow* window);
    ~SceneGraphToolkit() override;

    void button_down(GraphicEvent& e) override;
    void select_default_tool() override { select_tool(kSelect); }
    GraphicTool* make_tool(int id) override;
    bool handle_key(GraphicKeyEvent& e) override;
    // Cut, Copy, Paste and Delete work on nodes, through the pasteboard.
    void do_action(int id) override;
    GraphicCanvas* canvas() const override;

    // Installs the key table of an editable or a read-only graph and the
    // family's toolbar for it.
    void set_up_toolbar();
    bool read_only_table() const { return read_only_table_; }
    void set_drag_source(std::unique_ptr<NodeDragFiller> source);
    NodeDragFiller* drag_source() const { return drag_source_.get(); }
    // The drag loop of node drags; the platform's when not set (tests set one).
    void set_drag_runner(DragRunner* runner) { drag_runner_ = runner; }

    static const ToolbarDescription& editable_toolbar();
    static const ToolbarDescription& read_only_toolbar();
    // The toolkit that took the last press or was made last: it gets the
    // shared toolbar's commands.
    static SceneGraphToolkit* active();
    // Docks the editable graph's toolbar in the main frame at start-up, so
    // that opening a scene leaves the frame's work area as it was.
    static void install_toolbar();

private:
    SceneGraphWindow* view_;
    std::unique_ptr<NodeDragFiller> drag_source_;
    DragRunner* drag_runner_ = nullptr;
    bool read_only_table_ = false;
};

// The repository window's one tool and its controller: a press on a
// prototype's glyph drags its node type (and a macro's path) out under the
// node format, for a scene-graph window to drop.
#pragma once
#include "GraphicTool.h"
#include "GraphicToolkit.h"

class CNode;
class DragRunner;
class RepositoryWindow;

class NodeDragOutTool : public GraphicTool {
public:
    static constexpr int kToolId = 300;
    explicit NodeDragOutTool(RepositoryWindow* window) : window_(window) {}
    int inq_tool_id() const override { return kToolId; }
    void press(GraphicEvent& e) override;

    // The drag text of a prototype: its class name, then a blank and the
    // macro scene's path for a macro.
    static QORString drag_text(const CNode& prototype);

private:
    RepositoryWindow* window_;
};

class RepositoryToolkit : public GraphicToolkit {
public:
    explicit RepositoryToolkit(RepositoryWindow* window) : window_(window) {}
    // Whatever tool is asked for.
    GraphicTool* make_tool(int) override;
    void select_default_tool() override { select_tool(NodeDragOutTool::kToolId); }
    GraphicCanvas* canvas() const override;
    bool handle_key(GraphicKeyEvent&) override { return false; }
    // The drag loop; the platform's when not set (tests set one).
    void set_drag_runner(DragRunner* runner) { runner_ = runner; }
    DragRunner* drag_runner() const { return runner_; }

private:
    RepositoryWindow* window_;
    DragRunner* runner_ = nullptr;
};

// The drop target of a scene-graph window's canvas: takes node types and
// macro scenes from the repository and node panel, and parameter nodes from
// another scene-graph window of this process, and hands the window a
// placeholder of the node with the drop point in world coordinates.
#pragma once
#include <memory>

#include "QORString.h"

class CNodeDescriptor;
class DragData;
class QORDropTarget;
class SceneGraphWindow;
class StandInCNode;

// Asked before a parameter-node drop is taken.
class NodeDropHandler {
public:
    virtual ~NodeDropHandler() = default;
    virtual bool accepts_drag() = 0;
    virtual bool allows_drop() = 0;
};

class SceneGraphDropTarget {
public:
    explicit SceneGraphDropTarget(SceneGraphWindow* owner);
    ~SceneGraphDropTarget();
    SceneGraphDropTarget(const SceneGraphDropTarget&) = delete;
    SceneGraphDropTarget& operator=(const SceneGraphDropTarget&) = delete;

    // Every dropped node type must derive from the kind; macros only when set.
    void set_kind(const QORString& kind, bool accept_macros);
    void set_handler(NodeDropHandler* handler) { handler_ = handler; }
    // Takes the two formats on the window's widget, moving or copying.
    void enable(bool move);

    // The drop effect a drag over the window would have (0 refuses it).
    int drag_over();
    // The drop at a point of the window (y down); false when it failed.
    bool drop(int x, int y);

    QORDropTarget& system_target() const { return *target_; }
    const QORString& kind() const { return kind_; }
    bool accepts_macros() const { return accept_macros_; }

private:
    enum class Outcome { kNothing, kNode, kFailed };
    Outcome prototype(std::unique_ptr<StandInCNode>& made);
    bool takes_type(const CNodeDescriptor& d) const;

    SceneGraphWindow* owner_;
    QORString kind_{"CNode"};
    bool accept_macros_ = true;
    NodeDropHandler* handler_ = nullptr;
    int effect_ = 1;
    std::unique_ptr<QORDropTarget> target_;
};

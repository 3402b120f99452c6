// The rubber wire dragged out of a channel (or the loose end of a wire):
// follows the pointer, looks for a channel under it, asks the graph whether
// the connection is allowed, snaps to the slot of an allowed channel and
// says why one is refused; and the drag that resizes a node box by a handle.
#pragma once
#include "Vector.h"

class CNodeChannel;
class CNodeConnection;
class GraphicCanvas;
class GraphicCanvasPainter;
class NodeGlyphBody;
class SceneGraphGlyphManager;
class SceneGraphSelectTool;

class ConnectionDrag {
public:
    ConnectionDrag(SceneGraphGlyphManager* manager, CNodeChannel* fixed, const Vector2& start, const Vector2& end,
                   CNodeConnection* existing);

    void drag(SceneGraphSelectTool& tool);
    void draw(GraphicCanvasPainter& painter) const;

    CNodeChannel* target_channel() const { return target_; }
    int target_slot() const { return slot_; }
    bool accepted() const { return accepted_; }
    bool target_seen() const { return target_seen_; }
    bool dragging() const { return dragging_; }
    const Vector2& end() const { return end_; }
    const Vector2& start() const { return start_; }

private:
    void check(SceneGraphSelectTool& tool, CNodeChannel* output, CNodeChannel* input, CNodeChannel* candidate);
    void refuse(SceneGraphSelectTool& tool, const char* key);
    void macro_warning();
    void show(const char* key);

    SceneGraphGlyphManager* manager_;
    CNodeChannel* fixed_;
    CNodeConnection* existing_;
    Vector2 start_;
    Vector2 end_;
    CNodeChannel* target_ = nullptr;
    int slot_ = 0;
    bool target_seen_ = false;
    bool accepted_ = false;
    bool dragging_ = false;
    CNodeChannel* last_candidate_ = nullptr;
    bool tree_ok_ = true;
    bool types_ok_ = true;
    bool no_loop_ = true;
    bool single_ = true;
};

// Follows the pointer's x with the box's requested extent while the body
// is in its resize state; its end clears the state.
class NodeResizeDrag {
public:
    NodeResizeDrag(SceneGraphGlyphManager* manager, NodeGlyphBody* body);
    ~NodeResizeDrag();
    NodeResizeDrag(const NodeResizeDrag&) = delete;
    NodeResizeDrag& operator=(const NodeResizeDrag&) = delete;

    void drag(SceneGraphSelectTool& tool);
    double start_extent() const { return start_extent_; }
    const Vector2& start_position() const { return start_position_; }

private:
    SceneGraphGlyphManager* manager_;
    NodeGlyphBody* body_;
    Vector2 handle_;
    double start_extent_;
    Vector2 start_position_;
};

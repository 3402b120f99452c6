// The undoable edits of the scene-graph window: inserting or removing a
// node, moving a node, moving and resizing it, making or breaking a wire,
// moving a wire's end and collapsing a group. Each knows the area it touches.
#pragma once
#include "Change.h"
#include "Vector.h"

class CNode;
class CNodeChannel;
class CNodeConnection;
class GraphicCanvas;
class NodeGlyph;
class SceneGraphGlyphManager;

// revert inserts the node, apply removes it; a removed node belongs to the change.
class NodeInsertChange : public Change {
public:
    NodeInsertChange(SceneGraphGlyphManager* manager, CNode* node, bool done);
    ~NodeInsertChange() override;
    void apply() override;
    void revert() override;
    bool owns_node() const { return owns_node_; }
    CNode* node() const { return node_; }

private:
    SceneGraphGlyphManager* manager_;
    CNode* node_;
    bool owns_node_ = false;
};

// Both directions exchange the node's position with the stored one.
class NodeMoveChange : public Change {
public:
    NodeMoveChange(NodeGlyph* glyph, const Vector2& position);
    void apply() override { exchange(); }
    void revert() override { exchange(); }

private:
    void exchange();
    CNode* node_;
    Vector2 position_;
};

// The same with the box's requested extent along x.
class NodeResizeChange : public Change {
public:
    NodeResizeChange(NodeGlyph* glyph, const Vector2& position, double extent);
    void apply() override { exchange(); }
    void revert() override { exchange(); }

private:
    void exchange();
    CNode* node_;
    Vector2 position_;
    double extent_;
};

// revert makes the connection, apply breaks it. A break that finds the
// recorded ends no longer naming one connection does nothing, and so does
// the make that would reverse it.
class ConnectionChange : public Change {
public:
    ConnectionChange(SceneGraphGlyphManager* manager, CNodeChannel* output, int output_index, CNodeChannel* input,
                     int input_index, bool done, bool new_connection);
    void apply() override;
    void revert() override;
    CNodeConnection* connection() const { return connection_; }

private:
    void reevaluate_input_side();
    SceneGraphGlyphManager* manager_;
    CNodeChannel* output_;
    int output_index_;
    CNodeChannel* input_;
    int input_index_;
    CNodeConnection* connection_ = nullptr;
    bool new_connection_;
    bool skipped_break_ = false;
};

// Moves one end of a wire from (old channel, index) to (new channel, index);
// both directions are the same exchange.
class ConnectionRerouteChange : public Change {
public:
    ConnectionRerouteChange(SceneGraphGlyphManager* manager, CNodeChannel* from, int from_index, CNodeChannel* to,
                            int to_index, bool reevaluate);
    void apply() override { exchange(); }
    void revert() override { exchange(); }
    int to_index() const { return to_index_; }

private:
    void exchange();
    SceneGraphGlyphManager* manager_;
    CNodeChannel* from_;
    int from_index_;
    CNodeChannel* to_;
    int to_index_;
    bool reevaluate_;
};

// Marks the start or the end of a group's collapse: the group state follows
// its hidden members, so toggling only lays the group's glyph out again.
class GroupCollapseChange : public Change {
public:
    GroupCollapseChange(CNode* node, bool done) : Change(done), node_(node) {}
    void apply() override { refresh(); }
    void revert() override { refresh(); }

private:
    void refresh();
    CNode* node_;
};

// Shows (apply) or hides (revert) one node's glyph in a collapsed group:
// hidden, the node keeps its place and wires and loses its glyph; shown, it
// gets a new one. Made done to hide, so that the first toggle hides.
class NodeVisibilityChange : public Change {
public:
    NodeVisibilityChange(SceneGraphGlyphManager* manager, GraphicCanvas* canvas, CNode* node, CNode* group, bool hide);
    void apply() override;
    void revert() override;

private:
    void grow_union(const BoundRect& r);

    CNode* node_;
    CNode* group_;
    GraphicCanvas* canvas_;
    SceneGraphGlyphManager* manager_;
};

// Auto layout of a scene graph as layered trees: each node gets a row by its
// longest distance from the sources, rows hang below the root, and feeding
// nodes spread side by side under the node they feed. It only moves nodes;
// every move is a node move change the caller commits as one undo step.
#pragma once
#include <memory>
#include <unordered_map>
#include <vector>

#include "Rectangle.h"
#include "Vector.h"

class CNode;
class CNodeGraph;
class GraphicCanvas;
class NodeGlyph;
class LayoutLayer;

class LayoutNode {
public:
    explicit LayoutNode(CNode* node);

    int layer_index() const;

    CNode* node;
    NodeGlyph* glyph;
    LayoutLayer* layer = nullptr;
    std::size_t place = 0;  // the index in the layer's list
    std::vector<LayoutNode*> children;
    double slot;
    bool moved = false;
    Vector2 new_position;
    Vector2 old_position;
};

class LayoutLayer {
public:
    explicit LayoutLayer(int index) : index(index) {}
    // The largest box width plus both channel stubs among the layer's nodes.
    double thickness() const;

    int index;
    std::vector<LayoutNode*> nodes;
};

// One layout of one root's set of nodes; the root comes first in the set.
class AutoLayout {
public:
    explicit AutoLayout(const std::vector<CNode*>& set);
    AutoLayout(const AutoLayout&) = delete;
    AutoLayout& operator=(const AutoLayout&) = delete;

    // Places the nodes, moves them (with a canvas) and gives the areas
    // before and after the moves.
    void run(bool migrate_up, GraphicCanvas* canvas, bool record, BoundRect& old_area, BoundRect& new_area);

    const std::vector<std::unique_ptr<LayoutNode>>& nodes() const { return nodes_; }
    const std::vector<std::unique_ptr<LayoutLayer>>& layers() const { return layers_; }
    const std::vector<LayoutNode*>& sources() const { return sources_; }
    LayoutNode* find(const CNode* node) const;

private:
    std::vector<LayoutNode*> feeders(const LayoutNode& n) const;
    std::vector<LayoutNode*> consumers(const LayoutNode& n) const;
    void find_sources();
    void move_to_layer(LayoutNode& n, int index);
    void propagate(LayoutNode& n);
    void migrate();
    void place_vertically();
    void choose_parents();
    void compute_slot(LayoutNode& n);
    void settle_slot(LayoutNode& n);
    void place_children(LayoutNode& n);
    static void set_new_position(LayoutNode& n, const Vector2& p);
    void apply(GraphicCanvas& canvas, bool record);
    BoundRect area(bool at_new) const;

    std::vector<std::unique_ptr<LayoutLayer>> layers_;
    std::vector<LayoutNode*> sources_;
    std::vector<std::unique_ptr<LayoutNode>> nodes_;
    std::unordered_map<const CNode*, LayoutNode*> lookup_;
    LayoutNode* root_ = nullptr;
};

// The roots of a graph in layout order: its output node first, then the
// other nodes whose outputs feed nothing, then the universal transmitters.
std::vector<CNode*> layout_roots(const CNodeGraph& graph);
// The node's upstream closure without hidden nodes, each node once, the
// node itself first.
std::vector<CNode*> layout_set(CNode* root);

// Lays out every root of the graph; the area to redraw. Without a canvas the
// layout is computed and nothing moves; without record the moves are made
// and not handed to the graph's change recorder.
BoundRect auto_layout_graph(CNodeGraph* graph, bool migrate_up, GraphicCanvas* canvas, bool record);
// Lays out the node's upstream closure with the node as root.
BoundRect auto_layout_node(CNode* node, bool migrate_up, GraphicCanvas* canvas, bool record);
BoundRect auto_layout_nodes(const std::vector<CNode*>& nodes, bool migrate_up, GraphicCanvas* canvas);

// The "AutoLayout" setting, read once per run; the reset makes the next
// call read it again (for tests).
bool auto_layout_setting();
void reset_auto_layout_setting();

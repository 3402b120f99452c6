// The drag sources of nodes: what fills the drag record for a node of a view,
// and the scene-graph window's filler.
#pragma once
#include <cstdint>

#include "DragRecord.h"
#include "NodeDragToken.h"

class NodeDragFiller {
public:
    virtual ~NodeDragFiller() = default;
    // Starts a drag in the record for the view and, when node_class is not
    // null, for its node; the token the drag's payload carries.
    virtual NodeDragToken fill(std::uint64_t view_handle, const char* node_class, int node_serial) = 0;
};

// Writes "SourceType" "Scene2D", "NodeGraph" the view's token and, for a node,
// "NodeType" its class name and "NodeLabel" its serial (4 bytes).
class SceneGraphDragSource : public NodeDragFiller {
public:
    static constexpr const char* kSourceType = "Scene2D";

    explicit SceneGraphDragSource(DragRecord& record = DragRecord::instance()) : record_(record) {}
    NodeDragToken fill(std::uint64_t view_handle, const char* node_class, int node_serial) override;

private:
    DragRecord& record_;
};

// The drop side of a parameter-node drag: its payload names the source view
// only if it was made by this process, for the latest drag, as recorded, and
// the view is still open.
#pragma once
#include <cstddef>

#include "DragRecord.h"
#include "LiveViewRegistry.h"
#include "NodeDragToken.h"

enum class NodeDragRefusal {
    kNone,
    kMalformed,     // not one token in one drag block
    kOtherProcess,  // made by another process
    kOldSerial,     // made for an earlier drag than the record's
    kNotRecorded,   // not the token the record holds for this drag
    kClosedView,    // its view was closed
};

// The source view of the token, or the reason it is refused (view is null then).
NodeDragRefusal check_node_drag_token(const NodeDragToken& token, const DragRecord& record,
                                      const LiveViewRegistry& views, void*& view);
// The same for the payload bytes of a parameter-node drop.
NodeDragRefusal check_param_node_payload(const unsigned char* block, std::size_t size, const DragRecord& record,
                                         const LiveViewRegistry& views, void*& view);

/*
 * Starts a drag in the record and returns the token for its payload. begin_drag must come before
 * the fields, because it empties the record and supplies the serial. The encoded token stored
 * under kNodeGraph is what the drop check later compares with the one it receives.
 */
#include "SceneGraphDragSource.h"

#include <unistd.h>

#include <cstring>

NodeDragToken SceneGraphDragSource::fill(std::uint64_t view_handle, const char* node_class, int node_serial) {
    NodeDragToken token;
    token.process_id = static_cast<std::uint32_t>(::getpid());
    token.drag_serial = record_.begin_drag();
    token.view_handle = view_handle;
    record_.set_field(DragRecord::kSourceType, kSourceType, static_cast<int>(std::strlen(kSourceType)));
    const PayloadBytes bytes = encode_node_drag_token(token);
    record_.set_field(DragRecord::kNodeGraph, bytes.data(), static_cast<int>(bytes.size()));
    if (node_class) {
        record_.set_field(DragRecord::kNodeType, node_class, static_cast<int>(std::strlen(node_class)));
        unsigned char label[4];
        const auto serial = static_cast<std::uint32_t>(node_serial);
        // Low byte first: 0x01020304 is stored as 04 03 02 01.
        for (int i = 0; i < 4; ++i) label[i] = static_cast<unsigned char>(serial >> (8 * i));
        record_.set_field(DragRecord::kNodeLabel, label, 4);
    }
    return token;
}

// What a node drag carries to name its source view: this process's id, the
// drag's serial and the view's handle in the registry of live views. Never an
// address: the bytes may come from another process or an earlier drag.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "ObjectPayload.h"

struct NodeDragToken {
    std::uint32_t process_id = 0;
    std::uint64_t drag_serial = 0;
    std::uint64_t view_handle = 0;
    bool operator==(const NodeDragToken&) const = default;
};

// The encoded token: a tag, then the three numbers, little-endian.
constexpr std::size_t kNodeDragTokenBytes = 24;

PayloadBytes encode_node_drag_token(const NodeDragToken& token);
// Nothing unless the bytes are exactly one encoded token.
std::optional<NodeDragToken> decode_node_drag_token(const unsigned char* data, std::size_t size);

// The token as the drag block of the parameter-node format, and back through
// the bounded drag-block reader.
PayloadBytes make_param_node_payload(const NodeDragToken& token);
std::optional<NodeDragToken> read_param_node_payload(const unsigned char* block, std::size_t size);

/*
 * Turns a drag token into 24 bytes and back: four tag bytes, then the process id, drag serial and
 * view handle at offsets 4, 8 and 16. Numbers go low byte first whatever the host's order. The
 * param-node payload is the same bytes in a drag block, which puts 4 bytes in front.
 */
#include "NodeDragToken.h"

namespace {
const unsigned char kTag[4] = {'K', 'N', 'D', 'T'};

void put(PayloadBytes& out, std::uint64_t v, int bytes) {
    // With bytes = 4, 0x01020304 goes out as 04 03 02 01.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

std::uint64_t get(const unsigned char* in, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    return v;
}
}  // namespace

PayloadBytes encode_node_drag_token(const NodeDragToken& token) {
    PayloadBytes out(kTag, kTag + 4);
    put(out, token.process_id, 4);
    put(out, token.drag_serial, 8);
    put(out, token.view_handle, 8);
    return out;
}

std::optional<NodeDragToken> decode_node_drag_token(const unsigned char* data, std::size_t size) {
    // The exact size is settled first, which keeps the fixed offsets below in range.
    if (data == nullptr || size != kNodeDragTokenBytes) return std::nullopt;
    for (int i = 0; i < 4; ++i)
        if (data[i] != kTag[i]) return std::nullopt;
    NodeDragToken token;
    token.process_id = static_cast<std::uint32_t>(get(data + 4, 4));
    token.drag_serial = get(data + 8, 8);
    token.view_handle = get(data + 16, 8);
    return token;
}

PayloadBytes make_param_node_payload(const NodeDragToken& token) {
    const PayloadBytes bytes = encode_node_drag_token(token);
    return make_drag_block(bytes.data(), bytes.size());
}

std::optional<NodeDragToken> read_param_node_payload(const unsigned char* block, std::size_t size) {
    const auto bytes = drag_block_bytes(block, size);
    // The block must hold the token and nothing after it.
    if (!bytes || size != bytes->size() + 4) return std::nullopt;
    return decode_node_drag_token(bytes->data(), bytes->size());
}

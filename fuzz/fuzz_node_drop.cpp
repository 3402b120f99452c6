// Reads arbitrary bytes as what a node drop carries from another program:
// the first byte picks the format ("QOR Kaldra node" text or a
// "QOR Kaldra param node" token) and whether the rest is a drag block with
// its length prefix; for a parameter node, the bytes after the token are the
// drag record's "NodeType" field. Whatever the bytes, the parse must give
// nothing or a bounded class name without NULs, accept no macro path while
// the macro library lists none, and accept a token only for the current drag
// of this process and a live view; never a crash, a hang or a read outside
// the payload.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "DragRecord.h"
#include "LiveViewRegistry.h"
#include "NodeDragCheck.h"
#include "NodeDropPayload.h"
#include "ObjectPayload.h"

namespace {

void check_text(const QORString& s) {
    const std::size_t n = std::strlen(s.c_str());
    if (n == 0 || n > kMaxNodeDropText) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned choice = data[0];
    const std::uint8_t* rest = data + 1;
    std::size_t length = size - 1;
    PayloadBytes bytes(rest, rest + length);
    if ((choice & 1) != 0) {
        const std::optional<PayloadBytes> inner = drag_block_bytes(rest, length);
        if (!inner) return 0;
        bytes = *inner;
    }
    if ((choice & 2) == 0) {
        const std::optional<NodeDropText> text = parse_node_payload(bytes.data(), bytes.size());
        if (!text) return 0;
        check_text(text->class_name);
        if (std::strchr(text->class_name.c_str(), ' ') != nullptr) __builtin_trap();
        if (is_listed_macro_path(text->macro_path, listed_macro_paths())) __builtin_trap();
        return 0;
    }
    static DragRecord record;
    static LiveViewRegistry views;
    static int live = 0;
    if (views.count() == 0) views.add(&live);
    const std::size_t token_bytes = bytes.size() < kNodeDragTokenBytes ? bytes.size() : kNodeDragTokenBytes;
    record.begin_drag();
    record.set_field(QORString(DragRecord::kNodeType), bytes.data() + token_bytes,
                     static_cast<int>(bytes.size() - token_bytes));
    if (auto token = decode_node_drag_token(bytes.data(), token_bytes)) {
        void* view = nullptr;
        const NodeDragRefusal refusal = check_node_drag_token(*token, record, views, view);
        if ((refusal == NodeDragRefusal::kNone) != (view == &live)) __builtin_trap();
    }
    const unsigned char* field = nullptr;
    int n = 0;
    if (record.get_field(QORString(DragRecord::kNodeType), field, n)) {
        if (auto name = parse_record_text(field, static_cast<std::size_t>(n))) check_text(*name);
    }
    return 0;
}

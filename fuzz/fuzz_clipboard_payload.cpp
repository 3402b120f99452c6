// Reads arbitrary bytes as clipboard and drag payloads from another process:
// the first byte picks the format's class, the requested base and the channel
// (a drag block with its length prefix, or clipboard bytes with the trailing
// zero the clipboard adds); the rest is the payload. Whatever the bytes, the
// reader must give nothing or one object of a class derived from the base,
// never a crash, a hang, a read outside the payload or a library load. A drag
// block is also read as a node drag's token: one that reads must write back
// to the same bytes, and the drop check must refuse it or name a live view.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "ClassDescriptor.h"
#include "NodeDragCheck.h"
#include "ObjectPayload.h"

namespace {
const char* const kFormats[] = {"QORColour",   "QORStringSet", "QORRectangle", "Vector2",
                                "QOROrdering", "QORDLLInfo",   "QORString",    "NoSuchClass"};
const char* const kBases[] = {"QORObject", nullptr, "QORColour", "BaseVector"};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned choice = data[0];
    const char* format = kFormats[choice & 7];
    const char* base = kBases[(choice >> 3) & 3];
    if (base == nullptr) base = format;
    const bool drag = (choice & 0x20) != 0;
    PayloadBytes bytes;
    if (drag) {
        if (auto token = read_param_node_payload(data + 1, size - 1)) {
            const PayloadBytes again = make_param_node_payload(*token);
            if (again.size() != size - 1 || !std::equal(again.begin(), again.end(), data + 1)) __builtin_trap();
        }
        static DragRecord record;
        static LiveViewRegistry views;
        static int live = 0;
        if (views.count() == 0) views.add(&live);
        void* view = nullptr;
        const NodeDragRefusal refusal = check_param_node_payload(data + 1, size - 1, record, views, view);
        if ((refusal == NodeDragRefusal::kNone) != (view == &live)) __builtin_trap();
        auto inner = drag_block_bytes(data + 1, size - 1);
        if (!inner) return 0;
        bytes = *inner;
    } else {
        bytes.assign(data + 1, data + size);
        bytes.push_back(0);
    }
    auto ob = read_object_payload(bytes.data(), bytes.size(), QORString(format), QORString(base));
    if (ob) {
        ClassDescriptor* d = ob->class_descriptor();
        if (d == nullptr || !d->is_derived_from(QORString(base)) || !d->is_derived_from(QORString(format)))
            __builtin_trap();
    }
    return 0;
}

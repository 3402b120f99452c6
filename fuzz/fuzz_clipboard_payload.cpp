// Reads arbitrary bytes as clipboard and drag payloads from another process:
// the first byte picks the format's class, the requested base and the channel
// (a drag block with its length prefix, or clipboard bytes with the trailing
// zero the clipboard adds); the rest is the payload. Whatever the bytes, the
// reader must give nothing or one object of a class derived from the base,
// never a crash, a hang, a read outside the payload or a library load.
#include <cstddef>
#include <cstdint>

#include "ClassDescriptor.h"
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

// Reads arbitrary bytes as an object stream holding a drawing's colour-model
// map. The read must finish; a map it answers lists only slots 0 .. 254, in
// increasing order, and stores back as it reads.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ByteReader.h"
#include "ColModMap.h"
#include "HeaderIStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteReader source(data, static_cast<int>(size));
    HeaderIStream in(&source, false);
    if (in.error() != 0) return 0;
    QORObject* ob = in.read_object(ColModMap::descriptor());
    if (ob && in.error() != 0) __builtin_trap();
    std::unique_ptr<QORObject> owned(in.last_read_was_back_reference() ? nullptr : ob);
    auto* m = dynamic_cast<ColModMap*>(ob);
    if (!m) return 0;
    int last = -1;
    for (ColModMap::Iterator it(*m); it.valid(); it.next()) {
        if (it.slot() <= last || it.slot() > 254 || m->model(it.slot()) == ColModMap::kFree) __builtin_trap();
        last = it.slot();
    }
    const int slot = m->add_model(7, 0);
    if (slot != 255 && (slot < 1 || m->model(slot) != 7)) __builtin_trap();
    return 0;
}

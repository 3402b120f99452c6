// Reads arbitrary bytes as an object stream holding a PalArrangeMap. Whatever the
// bytes, the read must finish, and an object it answers must be whole.
#include <cstddef>
#include <cstdint>

#include "ByteReader.h"
#include "HeaderIStream.h"
#include "PalPalette.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteReader source(data, static_cast<int>(size));
    HeaderIStream in(&source, false);
    if (in.error() != 0) return 0;
    QORObject* ob = in.read_object(PalArrangeMap::descriptor());
    if (ob && in.error() != 0) __builtin_trap();
    if (auto* p = dynamic_cast<PalPalette*>(ob)) {
        if (p->inq_count() > 256) __builtin_trap();
    }
    if (auto* t = dynamic_cast<PalTemplate*>(ob)) {
        if (t->slots().count() > 256) __builtin_trap();
    }
    if (!in.last_read_was_back_reference()) delete ob;
    return 0;
}

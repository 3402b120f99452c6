// The shared body of the palette-file fuzz targets: arbitrary bytes read as an
// object stream holding an object of the requested class. Whatever the bytes,
// the read must finish, and an object it answers must be whole.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ByteReader.h"
#include "HeaderIStream.h"
#include "PalPalette.h"

inline int fuzz_palette_stream(const std::uint8_t* data, std::size_t size, ClassDescriptor* requested) {
    ByteReader source(data, static_cast<int>(size));
    HeaderIStream in(&source, false);
    if (in.error() != 0) return 0;
    QORObject* ob = in.read_object(requested);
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

// Reads arbitrary bytes as the exchange bytes of an attribute selection, as
// they come from the clipboard of another program: the read must finish with
// at most 256 attributes, each at a placed grid cell.
#include <cstddef>
#include <cstdint>

#include "ByteReader.h"
#include "VisAttSelection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteReader source(data, static_cast<int>(size));
    VisAttSelection s(source);
    if (s.palette().inq_count() > 256) __builtin_trap();
    const PalLColSet used = s.palette().inq_used_indices();
    for (PalLColSetIterator it(used); it.valid(); it.next())
        if (!s.own_map().is_placed(it.index())) __builtin_trap();
    return 0;
}

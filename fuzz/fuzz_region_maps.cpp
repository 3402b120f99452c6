// Reads arbitrary bytes as an object stream holding a region colour map, in
// the coded form or (by the stream's version) the older numbered records. The
// read must finish; a map it answers must keep its counters exact and give out
// only unused numbers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>

#include "ByteReader.h"
#include "DrawRegionLColourMap.h"
#include "HeaderIStream.h"
#include "RegionRenumbering.h"

namespace {
void check(const DrawRegionLColourMap& m) {
    std::set<int> seen;
    int unpainted = 0;
    for (int n : m.numbers()) {
        if (!seen.insert(n).second || n >= m.next_region() || n < 0) __builtin_trap();
        if (m.colour_of(n) == 0) ++unpainted;
    }
    if (unpainted != m.unpainted_count() || static_cast<int>(seen.size()) != m.count()) __builtin_trap();
    if (m.next_region() > DrawRegionLColourMap::kFull) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteReader source(data, static_cast<int>(size));
    HeaderIStream in(&source, false);
    if (in.error() != 0) return 0;
    QORObject* ob = in.read_object(DrawRegionLColourMap::descriptor());
    if (ob && in.error() != 0) __builtin_trap();
    std::unique_ptr<QORObject> owned(in.last_read_was_back_reference() ? nullptr : ob);
    auto* m = dynamic_cast<DrawRegionLColourMap*>(ob);
    if (!m) return 0;
    check(*m);
    DrawRegionLColourMap copy(*m);
    check(copy);
    auto table = copy.compaction_map();
    copy.renumber(*table, *table);
    check(copy);
    const int fresh = copy.add_new(IntRect(), 0);
    if (fresh >= 0 && fresh < m->count()) __builtin_trap();
    check(copy);
    return 0;
}

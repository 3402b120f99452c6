// Reads arbitrary bytes as an object stream holding a region layer. The read
// must finish; a layer it answers must have whole rows exactly as wide as the
// layer, a colour map, and bounds inside the layer for the regions the runs hold.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ByteReader.h"
#include "DrawRegionLColourMap.h"
#include "HeaderIStream.h"
#include "RegionLayer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteReader source(data, static_cast<int>(size));
    HeaderIStream in(&source, false);
    if (in.error() != 0) return 0;
    QORObject* ob = in.read_object(RegionLayer::descriptor());
    if (ob && in.error() != 0) __builtin_trap();
    std::unique_ptr<QORObject> owned(in.last_read_was_back_reference() ? nullptr : ob);
    auto* l = dynamic_cast<RegionLayer*>(ob);
    if (!l) return 0;
    if (!l->colour_map()) __builtin_trap();
    int runs = 0;
    for (int y = 0; y < l->row_count(); ++y) {
        const RegionRow& r = l->row(y);
        long sum = 0;
        const RegionRun* end = r.advance(&runs);
        for (const RegionRun* run = r.first(); run != end; ++run) sum += run->length;
        if (sum != l->width()) __builtin_trap();
    }
    if (runs != l->run_count()) __builtin_trap();
    const IntRect all(l->row_count(), 0, 0, l->width());
    for (int n : l->colour_map()->numbers()) {
        // Regions the runs hold get their bounds from the runs; the others are
        // marked absent and keep what the map stored.
        const IntRect b = l->colour_map()->bounds_of(n);
        if (l->colour_map()->colour_of(n) != 255 && !b.is_empty() && !all.contains_rect(b)) __builtin_trap();
    }
    return 0;
}

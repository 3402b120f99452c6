/*
 * Caches tables that turn a coverage byte into the premultiplied colour, packed in 16-bit fields
 * with red lowest so that many can be summed at once.
 */
#include "CoverageSums.h"

const std::uint64_t* CoverageSumTable::get(const RenderColour& c, const std::uint8_t* clamps) {
    for (Entry& e : entries_)
        if (e.valid && e.colour == c && e.clamps == clamps) return e.values.data();
    // Entries are replaced in turn, so a returned pointer holds only until its entry is reused.
    Entry& e = entries_[static_cast<std::size_t>(next_)];
    next_ = (next_ + 1) % static_cast<int>(entries_.size());
    e.colour = c;
    e.clamps = clamps;
    e.valid = true;
    for (int t = 0; t < 256; ++t) {
        const int g = clamps ? clamps[t] : t;
        const int a = g == 255 ? c.a : c.a * g / 255;
        e.values[static_cast<std::size_t>(t)] =
            static_cast<std::uint64_t>(c.r * a / 255) | static_cast<std::uint64_t>(c.g * a / 255) << 16 |
            static_cast<std::uint64_t>(c.b * a / 255) << 32 | static_cast<std::uint64_t>(a) << 48;
    }
    return e.values.data();
}

/*
 * Open-addressed map from colour code to ColourStrip pointer over 256 slots; insert and find
 * follow the same upward probe path, wrapping from slot 255 to 0.
 */
#include "StripHashTable.h"

#include "ColourStrip.h"
#include "ProgramError.h"

namespace {
constexpr const char* kSource = "riredidava\\tprender\\render\\src\\StripHashTable";
}

bool StripHashTable::insert(ColourStrip* strip) {
    int slot = hash(strip->code());
    for (int probes = 0; probes < 256; ++probes, slot = (slot + 1) & 255) {
        if (!slots_[static_cast<std::size_t>(slot)]) {
            slots_[static_cast<std::size_t>(slot)] = strip;
            ++count_;
            return true;
        }
    }
    program_error_stream(kSource, 90) << "Table full.\n";
    return false;
}

ColourStrip* StripHashTable::find(int code) const {
    int slot = hash(code);
    for (int probes = 0; probes < 256; ++probes, slot = (slot + 1) & 255) {
        ColourStrip* s = slots_[static_cast<std::size_t>(slot)];
        // insert would have taken this empty slot, so nothing lies beyond it on this path;
        // removing a strip would break that.
        if (!s) return nullptr;
        if (s->code() == (code & 0xffff)) return s;
    }
    return nullptr;
}

/*
 * Keeps a table of models by slot, each with a small flag, and stores it as a list of the occupied
 * slots. One reserved model value marks a slot as free. The same value ends the stored list, and
 * both the iterator and the search for an unused slot test for it.
 */
#include "ColModMap.h"

#include <algorithm>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "ElementTraits.h"
#include "QORIStream.h"
#include "QOROStream.h"

QOR_DEFINE_CLASS(ColModMap, "DirtyableOb", 55)

ColModMap::ColModMap() {
    std::fill(std::begin(models_), std::end(models_), kFree);
    std::fill(std::begin(flags_), std::end(flags_), 0);
}

ColModMap::ColModMap(QORIStream& in) : DirtyableOb(in) {
    std::fill(std::begin(models_), std::end(models_), kFree);
    std::fill(std::begin(flags_), std::end(flags_), 0);
    // Each entry costs the stream bytes, so a stream that never ends the list
    // runs out and fails.
    for (;;) {
        int model = kFree;
        in >> model;
        if (in.error() != 0 || model == kFree) return;
        int slot = 0;
        int flag = 0;
        in >> slot >> flag;
        if (in.error() != 0) return;
        // A slot outside 0 to 255 would index past the tables, so the entries read so far are
        // dropped as well.
        if (slot < 0 || slot > 255) {
            std::fill(std::begin(models_), std::end(models_), kFree);
            std::fill(std::begin(flags_), std::end(flags_), 0);
            collection_read_error(in);
            return;
        }
        models_[slot] = model;
        flags_[slot] = flag != 0 ? 1 : 0;
    }
}

void ColModMap::storer(QOROStream& out) const {
    DirtyableOb::storer(out);
    for (Iterator it(*this); it.valid(); it.next()) out << models_[it.slot()] << it.slot() << int{flags_[it.slot()]};
    out << kFree;
}

// The slot is cut to its low byte, so 257 writes slot 1. Passing the free value as the model
// empties the slot.
void ColModMap::set_slot(int slot, int model, int flag) {
    models_[slot & 0xff] = model;
    flags_[slot & 0xff] = static_cast<std::uint8_t>(flag);
    set_dirty(true);
}

int ColModMap::add_model(int model, int flag) {
    // The search starts at 1, so slot 0 is filled only by set_slot or by reading. A full table is
    // left unchanged.
    for (int slot = 1; slot < kNoSlot; ++slot) {
        if (models_[slot] != kFree) continue;
        set_slot(slot, model, flag);
        return slot;
    }
    return kNoSlot;
}

void ColModMap::Iterator::start() {
    slot_ = 0;
    skip_free();
}

void ColModMap::Iterator::next() {
    if (slot_ < kNoSlot) ++slot_;
    skip_free();
}

void ColModMap::Iterator::skip_free() {
    while (slot_ < kNoSlot && map_.models_[slot_] == kFree) ++slot_;
}
